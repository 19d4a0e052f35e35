// The city panels' docking and slide.
#include "game/screens/CityStatsPanel.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/screens/ScreenRenders.h"

// Slides a docked panel between its shown place at the right or left screen edge and a parked
// place beyond that edge. layout() works out the shown place from the side and the background's
// width, and place() moves the background and, through placeParts(), whatever the derived panel
// adds. The position is kept as an offset from the shown place, 0 when shown. hidden_ changes when
// a slide ends, so a layout() in mid-slide still goes by the state before it.
float CityStatsPanel::backgroundWidth() const
{
    return services_.atlases.frameSize(AtlasesManager::kInterface, backgroundFrame_).x;
}

void CityStatsPanel::makeBackground(uint8_t layer)
{
    layer_ = layer;
    background_ = services_.atlases.createSprite(AtlasesManager::kInterface, backgroundFrame_, 0);
    if (background_)
        services_.layers.addSprite(layer, background_.get());
}

void CityStatsPanel::dropBackground()
{
    removeSprite(background_.get());
    background_.reset();
}

void CityStatsPanel::removeSprite(const SpriteHandle* sprite) const
{
    // The layers manager is looked up through existing() because a panel may be cleared when there
    // is none, and the removal is then skipped.
    if (sprite)
        if (LayersManager* layers = LayersManager::existing())
            layers->removeSprite(layer_, sprite);
}

float CityStatsPanel::hiddenOffset() const
{
    const float d = ScreenLayout::dx(kHiddenOffset);
    return swapped_ ? -d : d;
}

void CityStatsPanel::layout()
{
    const LayersManager* layers = &services_.layers;
    originX_ = swapped_ ? layers->leftEdge() : layers->rightEdge() - backgroundWidth();
    originY_ = ScreenLayout::py(30) * 1.875f - ScreenLayout::py(300);
    place(hidden_ ? hiddenOffset() : 0.0f);
}

void CityStatsPanel::place(float offset)
{
    offset_ = offset;
    const float x = originX_ + offset;
    if (background_)
        background_->moveTo(x, originY_);
    placeParts(x);
}

void CityStatsPanel::animate()
{
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    animate(timer ? timer->frameDelta() : 0.0f);
}

void CityStatsPanel::animate(float milliseconds)
{
    if (state_ == Resting)
        return;
    const LayersManager* layers = &services_.layers;
    const float step = milliseconds * kSlideSpeed;
    // The end tests read where the panel stands now, so a slide turned back half-way simply reverses.
    if (state_ == SlidingIn) {
        // SlidingIn takes the panel out of view: the offset grows when docked right and falls when
        // docked left.
        place(offset_ + (swapped_ ? -step : step));
        const float x = originX_ + offset_;
        if (x > layers->rightEdge() || x < layers->leftEdge() - ScreenLayout::dx(kHiddenOffset)) {
            // layout() reads hidden_, so both fields are set first; it then replaces the overshoot
            // of the last step with the exact parked place.
            state_ = Resting;
            hidden_ = true;
            layout();
        }
        return;
    }
    place(offset_ + (swapped_ ? step : -step));
    const float x = originX_ + offset_;
    if ((swapped_ && x > layers->leftEdge()) || (!swapped_ && x < layers->rightEdge() - backgroundWidth())) {
        state_ = Resting;
        hidden_ = false;
        layout();
    }
}

bool CityStatsPanel::contains(float x, float y) const
{
    if (state_ != Resting || !background_)
        return false;
    return x >= background_->x() && x <= background_->x() + background_->width() && y >= background_->y() &&
           y <= background_->y() + background_->height();
}

void CityStatsPanel::swap()
{
    // layout() puts the panel at a resting place, so a call that changes no side must not reach it
    // and cut a slide short.
    if (swapped_)
        return;
    swapped_ = true;
    layout();
}

void CityStatsPanel::unswap()
{
    if (!swapped_)
        return;
    swapped_ = false;
    layout();
}
