// Matrices of the object path.
#include "engine/render/DrawableNode.h"

namespace Kestra {

// Builds the column-major 4 x 4 matrices OpenGL takes for the object path.
// RendererWin::drawObjects chains the two functions: worldMatrix for each node, then view x world,
// whose result is loaded as the model-view matrix.
void worldMatrix(const Transform& t, float out[16])
{
    const Quaternion& q = t.rotation;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Each row written here is one column of the matrix. A quarter turn about z (z = w = 0.7071)
    // makes the first (0, 1, 0) times scale.x.
    const float m[16] = {
        (1 - 2 * (yy + zz)) * t.scale.x, 2 * (xy + wz) * t.scale.x,       2 * (xz - wy) * t.scale.x,       0,
        2 * (xy - wz) * t.scale.y,       (1 - 2 * (xx + zz)) * t.scale.y, 2 * (yz + wx) * t.scale.y,       0,
        2 * (xz + wy) * t.scale.z,       2 * (yz - wx) * t.scale.z,       (1 - 2 * (xx + yy)) * t.scale.z, 0,
        t.position.x,                    t.position.y,                    t.position.z,                    1,
    };
    for (int i = 0; i < 16; ++i)
        out[i] = m[i];
}

void multiplyMatrices(const float a[16], const float b[16], float out[16])
{
    // Gathered locally, so out may be the same array as a or b.
    float r[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

}  // namespace Kestra
