// A root node named "theRootNode"; registered at start-up, otherwise unused.
#pragma once
#include "engine/core/IObject.h"

#include <map>
#include <memory>
#include <string>

namespace Kestra {

class Node;

class SceneManager : public IObject {
    KESTRA_DECLARE_TYPE()

public:
    SceneManager();
    // Empties the map, then deletes the root.
    ~SceneManager() override;

    Node* getRoot() const { return root.get(); }

private:
    std::unique_ptr<Node> root;
    // Nothing adds to it yet.
    std::map<std::string, Node*> nodes;
};

}  // namespace Kestra
