// A node of the renderer's object path: positioned by its world transform, drawn by itself.
#pragma once
#include "engine/core/Node.h"

namespace Kestra {

class DrawableNode : public Node {
public:
    using Node::Node;
    // Draws with the model-view matrix of its world transform (seen from the camera) loaded.
    virtual void draw() = 0;
};

// The column-major world matrix of a transform: the rotation of its unit quaternion, each column
// scaled by the matching scale, and the position as translation.
void worldMatrix(const Transform& transform, float out[16]);
// a x b, column-major 4 x 4.
void multiplyMatrices(const float a[16], const float b[16], float out[16]);

}  // namespace Kestra
