// The 2D model matrix.
#include "engine/graphics2d/ITransformable2D.h"

#include <cmath>

namespace Kestra::Graphics2D {

// Builds the matrix from degrees turned into radians. With rotation 90, scale (2, 1) and position
// (5, 0), the vertex (0, 1) turns to (-1, 0), stretches to (-2, 0) and lands at (3, 0).
void ITransformable2D::modelMatrix(float out[16]) const
{
    const float a = rotation_ * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    const float m[16] = {
        c * scale_.x, s * scale_.y, 0.0f, 0.0f,   //
        -s * scale_.x, c * scale_.y, 0.0f, 0.0f,  //
        0.0f, 0.0f, 1.0f, 0.0f,                   //
        position_.x, position_.y, 0.0f, 1.0f,
    };
    for (int i = 0; i < 16; ++i)
        out[i] = m[i];
}

}  // namespace Kestra::Graphics2D
