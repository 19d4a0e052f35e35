// A sprite panel: an owned group of sprites moved, scaled, tinted and put on a layer together.
#pragma once
#include "game/framework/SpriteHandle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kestra::Graphics2D {
class Scene2D;
}

// Positions are camera units. The extent is the largest right and bottom edge of the items,
// measured from the origin. A panel put on a layer must be taken off it (or the layers cleared)
// before it goes, or its quads stay drawn.
class SpritePanel {
public:
    SpritePanel(float x = 0.0f, float y = 0.0f) : originX(x), originY(y) {}
    // Frees every item.
    ~SpritePanel() { clear(); }
    SpritePanel(const SpritePanel&) = delete;
    SpritePanel& operator=(const SpritePanel&) = delete;

    // Moves the sprite to (x, y) (not relative to the origin), takes it over and grows the
    // extent. A null sprite is not added.
    void add(std::unique_ptr<SpriteHandle> sprite, float x, float y);
    // At the last item's right edge on the origin's line; at the origin when the panel is empty.
    void appendRight(std::unique_ptr<SpriteHandle> sprite);
    // At the origin's x below the last item; at the origin when the panel is empty.
    void appendBelow(std::unique_ptr<SpriteHandle> sprite);

    // Null when the index is not below the number of items.
    SpriteHandle* item(uint8_t index) const;
    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    float x() const { return originX; }
    float y() const { return originY; }
    float width() const { return width_; }
    float height() const { return height_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }

    // Moves every item by the origin's move; the extent and the offsets stay.
    void moveTo(float x, float y);
    // Scales the items about the origin so that the extent becomes (width, height). Does nothing
    // to a panel without extent (an empty one) or for a size of 0, which would leave a scale no
    // later resize could undo.
    void resize(float width, float height);
    void setVisible(bool visible);
    // Red from bits 0-7, green 8-15, blue 16-23, alpha 24-31, into every item's own material
    // (items sharing an appearance have none and keep their look).
    void setColour(uint32_t colour);
    void addToScene(Kestra::Graphics2D::Scene2D& scene) const;
    // Frees every item; origin, extent and scale stay.
    void clear();

private:
    float originX;
    float originY;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    std::vector<std::unique_ptr<SpriteHandle>> items;
};
