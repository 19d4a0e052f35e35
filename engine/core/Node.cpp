// Scene nodes.
#include "engine/core/Node.h"

#include <utility>

namespace Kestra {

// Links Node to IObject in the type tree and stores children, ignoring null ones.
KESTRA_DEFINE_TYPE(Node, IObject)

Node::Node(std::string name) : name(std::move(name)) {}

Node::~Node() = default;

void Node::addChild(Node* child)
{
    if (child)
        children.emplace_back(child);
}

}  // namespace Kestra
