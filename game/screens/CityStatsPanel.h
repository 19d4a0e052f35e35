// What the city screen's two information panels share: docking on the right or the left edge and
// the slide out of view beyond that edge and back.
#pragma once
#include "game/battle/BattleServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/PanelInterfaces.h"

#include <cstdint>
#include <memory>

class CityStatsPanel : public IStats, public IHideable, public ISwapable {
public:
    static constexpr float kSlideSpeed = 0.006f;  // camera units per millisecond
    // Where the hidden panel waits beyond its edge, in design units.
    static constexpr float kHiddenOffset = 200.0f;
    // Where a text line of a panel sits, in pixels from the panel's corner; a width of 0 is the
    // background's.
    struct LineSpec {
        float x, y, width, height;
    };

    bool isHidden() const override { return hidden_; }
    void slideIn() override { state_ = SlidingIn; }
    void slideOut() override { state_ = SlidingOut; }
    void showNow() override {}
    void hideNow() override {}
    // One frame of the slide over the engine's frame time.
    void animate() override;
    void animate(float milliseconds);
    // Inside the background, edges included; never while sliding.
    bool contains(float x, float y) const override;
    void swap() override;
    void unswap() override;

    int32_t state() const { return state_; }
    bool swapped() const { return swapped_; }
    float originX() const { return originX_; }
    float originY() const { return originY_; }
    // The panel's x less its shown x.
    float offset() const { return offset_; }
    SpriteHandle* background() const { return background_.get(); }

protected:
    CityStatsPanel(const BattleServices& services, uint16_t backgroundFrame)
        : services_(services), backgroundFrame_(backgroundFrame) {}
    ~CityStatsPanel() = default;

    float backgroundWidth() const;
    // The background made and put on the layer.
    void makeBackground(uint8_t layer);
    void dropBackground();
    // The shown place by the side, then every part at its place.
    void layout();
    // Every part at its place, the panel offset from its shown place.
    void place(float offset);
    // The panel's own parts, its left edge at x.
    virtual void placeParts(float x) = 0;
    void removeSprite(const SpriteHandle* sprite) const;

    BattleServices services_;
    uint8_t layer_ = 5;
    std::unique_ptr<SpriteHandle> background_;

private:
    float hiddenOffset() const;

    uint16_t backgroundFrame_;
    int32_t state_ = Resting;
    bool hidden_ = true;
    bool swapped_ = false;
    float originX_ = 0.0f, originY_ = 0.0f;
    float offset_ = 0.0f;
};
