// What the battle shows at a place of the screen (a unit, a hex): its current top-left position.
#pragma once
#include "engine/graphics2d/Vec2.h"

// Battle units and battle hexes answer where they are, in camera units, so the army sprites can
// place their markers and hit flashes over them.
class ScreenPlaced {
public:
    virtual Kestra::Vec2 screenPosition() const = 0;

protected:
    ~ScreenPlaced() = default;
};
