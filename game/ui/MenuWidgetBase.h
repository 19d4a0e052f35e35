// What the button-like menu widgets share: position and action, the focus highlight, the
// pressed and focused flags and the two focus latches.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "engine/render/Material.h"
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/IMenuWidget.h"
#include "game/ui/ShapeSite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// A button is armed only after a frame in which the left button was held over it with the focus
// (press with held true); the group also fires a quick tap (see MenuWidgetGroup).
class MenuWidgetBase : public IMenuWidget {
public:
    // What activating the widget does, with the data it needs.
    using Action = std::function<void()>;

    // White with alpha × 255 truncated, when the highlight exists.
    void setAlpha(float alpha) override;
    // Stored, and the highlight shown exactly when focused (now, or once the shapes are made).
    void setFocused(bool focused) override;
    bool isFocused() const override { return focused_ != 0; }
    // Runs the action when there is one, from a copy: it may delete the widget.
    void activate() override;
    void press(float x, float y, bool held) override;
    bool isArmed() const override { return pressed_ && focused_; }
    // Up and left set the previous-latch, down and right the next-latch; the rest is ignored.
    void onAction(uint8_t action) override;
    bool takeFocusNext() override;
    bool takeFocusPrevious() override;

    float x() const { return x_; }
    float y() const { return y_; }
    bool isPressed() const { return pressed_ != 0; }
    SpriteHandle* focusHighlight() const { return highlight_.get(); }
    const ShapeSite& site() const { return site_; }
    // The colour of a caption made beside a box from now on (white at first); a screen of light
    // ground asks for a dark one.
    void setCaptionColour(Kestra::ColourRGBA colour) { captionColour_ = colour; }

protected:
    MenuWidgetBase(const GameServices& services, float x, float y, Action action);

    // The highlight at (x, y), modulated, blending, white at alpha 127, shown when focused.
    void takeHighlight(std::unique_ptr<SpriteHandle> highlight);
    // Moves the sprite to (x, y) and makes it the caller's.
    static std::unique_ptr<SpriteHandle> placed(std::unique_ptr<SpriteHandle> sprite, float x, float y);
    static bool inside(const SpriteHandle* sprite, float px, float py);
    // A check box's or radio button's caption at (x, y): the main font, unscaled, in the caption
    // colour, with the default alignment.
    Kestra::CountedRef<Kestra::Graphics2D::String2D> makeCaption(float x, float y, const wchar_t* text) const;

    // The services the widget draws with.
    GameServices services_;
    float x_;
    float y_;
    Action action_;
    std::unique_ptr<SpriteHandle> highlight_;
    uint8_t pressed_ = 0;
    uint8_t focused_ = 0;
    uint8_t nextLatch_ = 0;
    uint8_t previousLatch_ = 0;
    Kestra::ColourRGBA captionColour_{255, 255, 255, 255};
    // Where the shapes went, for taking them off again.
    ShapeSite site_;
};
