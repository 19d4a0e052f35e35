// The scene manager and its root node.
#include "engine/core/SceneManager.h"

#include "engine/core/Node.h"

namespace Kestra {

KESTRA_DEFINE_TYPE(SceneManager, IObject)

SceneManager::SceneManager() : root(new Node("theRootNode")) {}

SceneManager::~SceneManager()
{
    nodes.clear();
    root.reset();
}

}  // namespace Kestra
