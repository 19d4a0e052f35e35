// Sprite panels.
#include "game/framework/SpritePanel.h"

#include "engine/graphics2d/Scene2D.h"

#include <algorithm>

// Keeps a group of owned sprites in step, with origin, extent and scale held as shared state that
// adding, moving and resizing work from. The two append calls derive a position from the last item
// and pass it to add, where the extent grows. A resize first undoes the current scale and then
// applies the new one, so it always starts from unscaled offsets.
void SpritePanel::add(std::unique_ptr<SpriteHandle> sprite, float x, float y)
{
    if (!sprite)
        return;
    sprite->moveTo(x, y);
    // With the origin at 10, a sprite 20 wide placed at x 30 needs 30 + 20 - 10 = 40; a larger
    // extent already reached is kept.
    width_ = std::max(width_, x + sprite->width() - originX);
    height_ = std::max(height_, y + sprite->height() - originY);
    items.push_back(std::move(sprite));
}

void SpritePanel::appendRight(std::unique_ptr<SpriteHandle> sprite)
{
    if (items.empty()) {
        add(std::move(sprite), originX, originY);
        return;
    }
    const SpriteHandle& last = *items.back();
    add(std::move(sprite), last.x() + last.width(), originY);
}

void SpritePanel::appendBelow(std::unique_ptr<SpriteHandle> sprite)
{
    if (items.empty()) {
        add(std::move(sprite), originX, originY);
        return;
    }
    const SpriteHandle& last = *items.back();
    add(std::move(sprite), originX, last.y() + last.height());
}

SpriteHandle* SpritePanel::item(uint8_t index) const
{
    return index < items.size() ? items[index].get() : nullptr;
}

void SpritePanel::moveTo(float x, float y)
{
    // The step is taken from the old origin, so it has to be worked out before originX and originY
    // are overwritten below.
    const float dx = x - originX, dy = y - originY;
    for (const auto& sprite : items)
        sprite->node()->move(dx, dy);
    originX = x;
    originY = y;
}

void SpritePanel::resize(float width, float height)
{
    // The extent and the new scale both become divisors, here or in a later resize, so a zero in
    // either has to stop the call.
    if (items.empty() || width_ == 0.0f || height_ == 0.0f || width == 0.0f || height == 0.0f)
        return;
    for (const auto& sprite : items) {
        sprite->node()->setScale(1.0f, 1.0f);
        // Dividing by the old scale restores the unscaled offset. At scale 2 an item 80 from the
        // origin goes back to 40, and a new scale of 0.5 then puts it at 20.
        sprite->moveTo(originX + (sprite->x() - originX) / scaleX_, originY + (sprite->y() - originY) / scaleY_);
    }
    width_ /= scaleX_;
    height_ /= scaleY_;
    // The extent is unscaled at this point: 200 at scale 2 became 100, so a requested width of 50
    // gives a scale of 0.5.
    scaleX_ = width / width_;
    scaleY_ = height / height_;
    for (const auto& sprite : items) {
        sprite->node()->setScale(scaleX_, scaleY_);
        sprite->moveTo(originX + scaleX_ * (sprite->x() - originX), originY + scaleY_ * (sprite->y() - originY));
    }
    width_ *= scaleX_;
    height_ *= scaleY_;
}

void SpritePanel::setVisible(bool visible)
{
    for (const auto& sprite : items)
        sprite->setVisible(visible);
}

void SpritePanel::setColour(uint32_t colour)
{
    // The casts keep the low byte of each shift: 0x80FF4020 gives red 0x20, green 0x40, blue 0xFF
    // and alpha 0x80.
    const Kestra::ColourRGBA c{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    for (const auto& sprite : items)
        if (Kestra::Material* material = sprite->material())
            material->colour = c;
}

void SpritePanel::addToScene(Kestra::Graphics2D::Scene2D& scene) const
{
    for (const auto& sprite : items)
        scene.addChild(sprite->node());
}

void SpritePanel::clear()
{
    items.clear();
}
