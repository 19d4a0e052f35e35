// The value slider of the options screen: a frame shown while focused, a knob along a track, and
// the knob's focus highlight.
#pragma once
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/IMenuWidget.h"
#include "game/ui/ShapeSite.h"

#include <cstdint>
#include <functional>
#include <memory>

// (x, y, w, h) is the hit rectangle and the track: the knob travels from x to x + w less 15
// horizontal design units, 7 vertical design units above y. A focused slider is always armed, so
// the group runs its callback on every held frame and on the release; a press only moves the knob.
class MenuSoundSlider : public IMenuWidget {
public:
    // What a change of value does, with the data it needs.
    using Action = std::function<void()>;
    // Where the slider sits and what it holds.
    struct Setup {
        // The frame's top-left corner.
        float frameX = 0.0f, frameY = 0.0f;
        // The hit rectangle and the track.
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        float minimum = 0.0f, maximum = 1.0f, step = 0.1f, value = 0.0f;
        Action onChange{};
    };

    MenuSoundSlider(const GameServices& services, Setup setup);
    ~MenuSoundSlider() override;

    // Frame at (frameX, frameY), knob and knob highlight (modulated, white at alpha 127) onto the
    // layer; frame and highlight show while focused. The sprites are the slider's from now on.
    void attach(uint8_t layer, std::unique_ptr<SpriteHandle> frame, std::unique_ptr<SpriteHandle> knob,
                std::unique_ptr<SpriteHandle> knobHighlight);
    // Off the layer (when it is still there) and deleted; the value stays.
    void releaseVisuals();
    // Hidden: nothing shows. Shown: the knob, and frame and highlight while focused.
    void setVisible(bool visible);
    // Stored as given, unchecked.
    void setRange(float minimum, float maximum, float value);
    // Limited to minimum ... maximum.
    void setValue(float value);
    void placeKnob();

    void setAlpha(float alpha) override;
    void setFocused(bool focused) override;
    bool isFocused() const override { return focused_ != 0; }
    void activate() override;
    bool hitTest(float x, float y) const override;
    void press(float x, float y, bool held) override;
    bool isArmed() const override { return focused_ != 0; }
    // Right and left step the value along the track and run the callback; up and down set the
    // latches, so that they move the focus as they do on the widgets above and below.
    void onAction(uint8_t action) override;
    bool takeFocusNext() override;
    bool takeFocusPrevious() override;
    int kind() const override { return Slider; }

    float value() const { return value_; }
    float minimum() const { return minimum_; }
    float maximum() const { return maximum_; }
    SpriteHandle* frame() const { return frame_.get(); }
    SpriteHandle* knob() const { return knob_.get(); }
    SpriteHandle* knobHighlight() const { return knobHighlight_.get(); }

private:
    // The knob's travel, the track less 15 horizontal design units.
    float travel() const;
    void moveKnob(float offset);
    void showShapes();

    GameServices services_;
    float frameX_, frameY_;
    float x_, y_, w_, h_;
    float minimum_, maximum_, step_, value_;
    std::unique_ptr<SpriteHandle> frame_;
    std::unique_ptr<SpriteHandle> knob_;
    std::unique_ptr<SpriteHandle> knobHighlight_;
    ShapeSite site_;
    Action onChange_;
    uint8_t focused_ = 0;
    uint8_t visible_ = 1;
    uint8_t nextLatch_ = 0;
    uint8_t previousLatch_ = 0;
};
