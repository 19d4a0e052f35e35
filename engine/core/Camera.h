// Cameras: a node with a view and a projection matrix (column-major, as OpenGL takes them).
#pragma once
#include "engine/core/Node.h"

#include <string>

namespace Kestra {

class Camera : public Node {
    KESTRA_DECLARE_TYPE()

public:
    // Both matrices start as the identity; the subclass fills them.
    explicit Camera(std::string name);

    // Refreshes the view.
    void update() override { updateView(); }
    virtual void updateView() = 0;
    virtual void updateProjection() = 0;

    const float* viewMatrix() const { return view; }
    const float* projectionMatrix() const { return projection; }

protected:
    float view[16];
    float projection[16];
};

}  // namespace Kestra
