// The dark bronze backing that text laid over a picture stands on, so that it reads on any ground.
#pragma once
#include "engine/render/Material.h"

namespace TextBacking {

constexpr Kestra::ColourRGBA kColour{34, 28, 22, 225};

}  // namespace TextBacking
