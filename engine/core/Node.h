// The base of positioned scene objects: a name, local and world transforms, owned children.
#pragma once
#include "engine/core/IObject.h"
#include "engine/core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestra {

class Node : public IObject {
    KESTRA_DECLARE_TYPE()

public:
    explicit Node(std::string name = "Node");
    // Deletes the children.
    ~Node() override;

    // Per-frame hook; empty here.
    virtual void update() {}

    // Takes ownership of child.
    void addChild(Node* child);
    const std::vector<std::unique_ptr<Node>>& getChildren() const { return children; }

    std::string name;
    // No meaning is given to these words yet; they keep their starting values.
    int32_t localState = 1;
    Transform local;
    int32_t worldState = 0;
    // Read by the renderer's object path.
    Transform world;
    int32_t spare[7] = {};

private:
    std::vector<std::unique_ptr<Node>> children;
};

}  // namespace Kestra
