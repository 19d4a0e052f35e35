// The camera of the campaign map: its scroll position in pixels, clamped to the background, moved
// towards a target a few pixels a frame by its scroll mode, handed to the hex map and the
// background; it decides whether the camera follows a computer player and tells the AI when it
// has arrived.
#pragma once
#include "game/campaign/CampaignServices.h"
#include "game/world/MapCamera.h"

#include <cstdint>
#include <functional>
#include <memory>

class Army;
class HexMap;
class MapBackground;
class MapScroller;
class Player;

class ScrollMode {
public:
    virtual ~ScrollMode() = default;
    // The moved latch, cleared.
    virtual bool takeMoved() = 0;
    virtual void setTarget(int16_t x, int16_t y) = 0;
    virtual void step() = 0;
    virtual int16_t targetX() const = 0;
    virtual int16_t targetY() const = 0;
    virtual bool isScrolling() const = 0;
};

// Moves up to the step size a frame on each axis. The step size is one value shared by every
// smooth scroll: d = |dx + dy| (the sum, not the sum of the sizes) over 200 makes it 25, over 150
// a quarter of d, and otherwise the last scroll's size stays.
class SmoothScrollMode : public ScrollMode {
public:
    static constexpr int kInitialStep = 10;
    static int stepSize() { return step_; }
    static void resetStepSize() { step_ = kInitialStep; }

    // Starts at the scroller's position, not scrolling, moved.
    // The AI is told when the world is busy and when the camera has arrived.
    SmoothScrollMode(MapScroller& scroller, AIManager& ai);
    bool takeMoved() override;
    // Tells the AI the world is busy.
    void setTarget(int16_t x, int16_t y) override;
    // At the target: the camera-arrived bit for the AI, every resting frame.
    void step() override;
    int16_t targetX() const override { return targetX_; }
    int16_t targetY() const override { return targetY_; }
    bool isScrolling() const override { return scrolling_; }

private:
    static inline int step_ = kInitialStep;
    MapScroller& scroller_;
    AIManager& ai_;
    int16_t targetX_;
    int16_t targetY_;
    bool scrolling_ = false;
    bool moved_ = true;
};

class MapScroller : public MapCamera {
public:
    using CurrentPlayer = std::function<const Player*()>;

    // A camera of no map: a view of 1024 x 768 over nothing, for the world's tests.
    explicit MapScroller(const CampaignServices& services);
    // The view's size in pixels; clamps from the background's size; registers with the hex map.
    MapScroller(const CampaignServices& services, uint16_t viewWidth, uint16_t viewHeight, HexMap* hexMap,
                MapBackground* background, CurrentPlayer currentPlayer);
    ~MapScroller() override;
    MapScroller(const MapScroller&) = delete;
    MapScroller& operator=(const MapScroller&) = delete;

    // A smooth scroll that centres the map point (camera units) in a fresh scroll mode. Unless
    // forced, during a computer player's turn outside the sandbox the move display decides: 1 the
    // camera stays, 2 it follows only when every human is at war with that player, 0 it follows.
    // `army` is the moving army of the hex map's moves; it does not change the scroll.
    void scrollToPoint(float x, float y, Army* army, bool force) override;
    // Clamped to [0, maxX] x [0, maxY].
    void scrollTo(int x, int y);
    // From the target while scrolling and `fromTarget`, else from the position.
    void scrollBy(int dx, int dy, bool fromTarget);
    // One step of the mode; the hex map and the background get the position when it moved (or
    // when forced).
    void update(bool force = false);
    void clearMode();

    int16_t x() const { return x_; }
    int16_t y() const { return y_; }
    void moveBy(int dx, int dy);
    uint16_t maxX() const { return maxX_; }
    uint16_t maxY() const { return maxY_; }
    // Pixels along the view's right edge that a panel covers: the map scrolls that much further
    // right, so that its last columns come out from under the panel.
    void setCoveredRight(uint16_t pixels);
    uint16_t viewWidth() const { return viewWidth_; }
    uint16_t viewHeight() const { return viewHeight_; }
    ScrollMode* mode() const { return mode_.get(); }

private:
    // Whether the camera follows the current (computer) player's moves and attacks.
    bool followsCurrentPlayer() const;

    CampaignServices services_;
    uint16_t viewWidth_ = 1024;
    uint16_t viewHeight_ = 768;
    uint16_t maxX_ = 0;
    uint16_t maxY_ = 0;
    uint16_t coveredRight_ = 0;
    HexMap* hexMap_ = nullptr;
    MapBackground* background_ = nullptr;
    CurrentPlayer currentPlayer_;
    int16_t x_ = 0;
    int16_t y_ = 0;
    std::unique_ptr<ScrollMode> mode_;
};
