// The campaign map's camera and its smooth scroll.
#include "game/campaign/MapScroller.h"

#include "game/ai/AIManager.h"
#include "game/campaign/MapBackground.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/LayersManager.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <cstdlib>

// Moves a pixel scroll position towards a target and passes it on to the hex map and background.
// The scroll methods of the scroller clamp a target and give it to the mode, which marks the world
// busy for the AI. Each update runs one mode step, which changes the position through moveBy, then
// takes the moved latch to decide whether to publish. The step size is static, so it carries over
// when a mode is replaced.
SmoothScrollMode::SmoothScrollMode(MapScroller& scroller, AIManager& ai)
    : scroller_(scroller), ai_(ai), targetX_(scroller.x()), targetY_(scroller.y())
{
}

bool SmoothScrollMode::takeMoved()
{
    const bool moved = moved_;
    moved_ = false;
    return moved;
}

void SmoothScrollMode::setTarget(int16_t x, int16_t y)
{
    targetX_ = x;
    targetY_ = y;
    ai_.setWorldIdle(false);
    scrolling_ = true;
}

void SmoothScrollMode::step()
{
    // Arrival is seen on the step after the last move, since that move returns with scrolling_
    // still set.
    if (scroller_.x() == targetX_ && scroller_.y() == targetY_) {
        ai_.markReady(AIManager::kReadyCameraArrived);
        scrolling_ = false;
        return;
    }
    int dx = targetX_ - scroller_.x(), dy = targetY_ - scroller_.y();
    // With dx = 120 and dy = 40, d is 160 and the step 40, so both axes move 40; the next d is 80,
    // which keeps 40.
    const int d = std::abs(dx + dy);
    if (d > 200)
        step_ = 25;
    else if (d > 150)
        step_ = d * 25 / 100;
    // Limiting the step to the remaining distance makes each axis land exactly on the target
    // instead of swinging around it.
    dx = std::clamp(dx, -step_, step_);
    dy = std::clamp(dy, -step_, step_);
    scroller_.moveBy(dx, dy);
    moved_ = true;
}

// mode_ is declared after x_ and y_, so the mode's constructor reads them already initialised.
MapScroller::MapScroller(const CampaignServices& services)
    : services_(services), mode_(std::make_unique<SmoothScrollMode>(*this, services.ai))
{
}

MapScroller::MapScroller(const CampaignServices& services, uint16_t viewWidth, uint16_t viewHeight, HexMap* hexMap,
                         MapBackground* background, CurrentPlayer currentPlayer)
    : services_(services), viewWidth_(viewWidth), viewHeight_(viewHeight), hexMap_(hexMap), background_(background),
      currentPlayer_(std::move(currentPlayer))
{
    if (background_) {
        // A background narrower than the view gives 0; without the floor the negative difference
        // would wrap in uint16_t.
        maxX_ = uint16_t(std::max(0, int(background_->width()) - int(viewWidth_)));
        maxY_ = uint16_t(std::max(0, int(background_->height()) - int(viewHeight_)));
    }
    if (hexMap_)
        hexMap_->setScroller(this);
    mode_ = std::make_unique<SmoothScrollMode>(*this, services_.ai);
}

void MapScroller::setCoveredRight(uint16_t pixels)
{
    coveredRight_ = std::min(pixels, viewWidth_);
    if (background_)
        maxX_ = uint16_t(std::max(0, int(background_->width()) - int(viewWidth_) + int(coveredRight_)));
}

MapScroller::~MapScroller()
{
    // Another scroller may have registered since, and its registration must stay.
    if (hexMap_ && hexMap_->scroller() == this)
        hexMap_->setScroller(nullptr);
}

void MapScroller::scrollTo(int x, int y)
{
    if (mode_)
        mode_->setTarget(int16_t(std::clamp(x, 0, int(maxX_))), int16_t(std::clamp(y, 0, int(maxY_))));
}

void MapScroller::scrollBy(int dx, int dy, bool fromTarget)
{
    if (!mode_)
        return;
    // With x at 100 and a target of 300, a dx of 50 leads to 350 from the target, but to 150 from
    // the position.
    if (mode_->isScrolling() && fromTarget)
        scrollTo(int16_t(mode_->targetX() + dx), int16_t(mode_->targetY() + dy));
    else
        scrollTo(int16_t(x_ + dx), int16_t(y_ + dy));
}

void MapScroller::moveBy(int dx, int dy)
{
    x_ = int16_t(x_ + dx);
    y_ = int16_t(y_ + dy);
}

bool MapScroller::followsCurrentPlayer() const
{
    const Player* current = currentPlayer_ ? currentPlayer_() : nullptr;
    const PlayersManager& players = services_.players;
    const GameModeSettings& settings = services_.settings;
    if (!current || players.isHumanId(current->id()) || settings.isSandboxMode())
        return true;
    switch (settings.moveDisplay()) {
    case 1:
        return false;
    case 2:
        return std::all_of(players.humanPlayers().begin(), players.humanPlayers().end(),
                           [&](const Player* human) { return services_.ai.atWar(human->id(), current->id()); });
    default:
        return true;
    }
}

void MapScroller::scrollToPoint(float x, float y, Army*, bool force)
{
    // Replaced before the follow check, so even a refused request ends the running scroll; the new
    // mode rests at the current position.
    mode_ = std::make_unique<SmoothScrollMode>(*this, services_.ai);
    if (!force && !followsCurrentPlayer())
        return;
    const LayersManager& layers = services_.layers;
    scrollTo(layers.toPixelsX(x) - viewWidth_ / 2, layers.toPixelsY(y) - viewHeight_ / 2);
}

void MapScroller::update(bool force)
{
    if (mode_)
        mode_->step();
    // A forced update skips takeMoved, so a set latch survives and the next update publishes
    // again.
    if (force || (mode_ && mode_->takeMoved())) {
        const LayersManager& layers = services_.layers;
        if (hexMap_)
            hexMap_->setScrollOffset({layers.toCameraX(x_), layers.toCameraY(y_)});
        if (background_)
            background_->setScroll(x_, y_);
    }
}

// Without a mode, scrollTo and scrollBy do nothing until scrollToPoint creates one.
void MapScroller::clearMode() { mode_.reset(); }
