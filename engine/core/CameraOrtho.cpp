// The orthographic camera: extents from the aspect, the projection computed on the CPU.
#include "engine/core/CameraOrtho.h"

#include <cmath>
#include <utility>

namespace Kestra {

KESTRA_DEFINE_TYPE(CameraOrtho, Camera)

OrthoExtents orthoExtents(float aspect)
{
    // A renderer without a size (height 0) would give inf or NaN and draw nothing.
    if (!std::isfinite(aspect) || aspect <= 0.0f)
        aspect = 1.0f;
    if (aspect > 1.0f)
        return {-aspect * 0.5f, aspect * 0.5f, 0.5f, -0.5f, -1.0f, 1.0f};
    const float half = 0.5f / aspect;
    return {-0.5f, 0.5f, half, -half, -1.0f, 1.0f};
}

void orthoMatrix(float out[16], double left, double right, double bottom, double top, double near,
                 double far)
{
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    out[0] = static_cast<float>(2.0 / (right - left));
    out[5] = static_cast<float>(2.0 / (top - bottom));
    out[10] = static_cast<float>(-2.0 / (far - near));
    out[12] = static_cast<float>(-(right + left) / (right - left));
    out[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    out[14] = static_cast<float>(-(far + near) / (far - near));
}

CameraOrtho::CameraOrtho(std::string name, float aspect) : Camera(std::move(name))
{
    fitToAspect(aspect);
}

void CameraOrtho::fitToAspect(float aspect)
{
    const OrthoExtents e = orthoExtents(aspect);
    left = e.left;
    right = e.right;
    bottom = e.bottom;
    top = e.top;
    near = e.near;
    far = e.far;
    updateProjection();
}

void CameraOrtho::updateProjection()
{
    // The planes are always -1 and 1, whatever the near and far fields hold.
    orthoMatrix(projection, left, right, bottom, top, -1.0, 1.0);
}

}  // namespace Kestra
