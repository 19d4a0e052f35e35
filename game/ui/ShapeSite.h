// Where a toolkit object's shapes are drawn (a scene group, or else a render layer of the screen),
// and the tinting the toolkit gives its highlight and marker sprites.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/IShape2D.h"
#include "engine/graphics2d/Scene2D.h"
#include "game/framework/SpriteHandle.h"

#include <cstdint>

struct ShapeSite {
    // Set: everything goes to the group; null: to render layer layer of LayersManager.
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group;
    uint8_t layer = 0;

    void add(const SpriteHandle* sprite) const;
    void add(Kestra::Graphics2D::IShape2D* shape) const;
    // Takes the shape out of the group or the layer; a layer the screen has already cleared away
    // holds nothing to take out, so nothing is asked of it.
    void remove(const SpriteHandle* sprite) const;
    void remove(Kestra::Graphics2D::IShape2D* shape) const;
};

namespace Toolkit {

// The sprite's texture modulated by its material's colour, drawn with blending; a sprite that
// shares an appearance has neither and keeps its look.
void modulate(SpriteHandle& sprite);
// The material's colour (nothing for a sprite without a material of its own).
void setColour(SpriteHandle& sprite, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// White with alpha × 255 truncated, alpha from 0 to 1.
void setWhiteAlpha(SpriteHandle& sprite, float alpha);
// The material's alpha (255 without a material).
uint8_t alphaOf(const SpriteHandle& sprite);

}  // namespace Toolkit
