// The orthographic camera every 2D scene is drawn through, fitted to the screen's aspect.
#pragma once
#include "engine/core/Camera.h"

#include <string>

namespace Kestra {

// The centred orthographic extents for a screen of the given aspect (width / height): the shorter
// side spans one unit, the origin is the centre and y grows downwards (bottom is positive). A zero,
// negative or non-finite aspect counts as 1.
struct OrthoExtents {
    float left;
    float right;
    float bottom;
    float top;
    float near;
    float far;
};
OrthoExtents orthoExtents(float aspect);

// The matrix glOrtho multiplies by, column-major, computed as OpenGL does (in double precision).
void orthoMatrix(float out[16], double left, double right, double bottom, double top, double near,
                 double far);

class CameraOrtho : public Camera {
    KESTRA_DECLARE_TYPE()

public:
    // Fitted to the aspect at once (a square unless told); the renderer fits its 2D camera to its
    // own size (Renderer::fitCamera).
    explicit CameraOrtho(std::string name, float aspect = 1.0f);

    void updateView() override {}
    // Computes the projection from the extents (near and far planes -1 and 1). The renderer loads
    // it when it draws the 2D layers.
    void updateProjection() override;

    // Sets the extents from the aspect (width / height), then updates the projection. Called
    // again whenever the display changes.
    void fitToAspect(float aspect);

    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    float near = 0.0f;
    float far = 0.0f;
};

}  // namespace Kestra
