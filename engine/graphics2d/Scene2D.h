// A 2D scene: an ordered list of 2D components drawn as one layer.
#pragma once
#include "engine/core/IObject.h"

namespace Kestra::Graphics2D {

class Scene2D : public IObject {
    KESTRA_DECLARE_TYPE()
};

}  // namespace Kestra::Graphics2D
