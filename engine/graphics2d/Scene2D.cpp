// A 2D scene.
#include "engine/graphics2d/Scene2D.h"

namespace Kestra::Graphics2D {

KESTRA_DEFINE_TYPE(Scene2D, IObject)

}  // namespace Kestra::Graphics2D
