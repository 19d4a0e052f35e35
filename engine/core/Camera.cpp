// Cameras: the view and projection matrices.
#include "engine/core/Camera.h"

#include <utility>

namespace Kestra {

KESTRA_DEFINE_TYPE(Camera, Node)

Camera::Camera(std::string name) : Node(std::move(name))
{
    for (int i = 0; i < 16; ++i) {
        view[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        projection[i] = view[i];
    }
}

}  // namespace Kestra
