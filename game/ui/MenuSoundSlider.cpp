// Value sliders.
#include "game/ui/MenuSoundSlider.h"

#include "game/framework/InputAction.h"
#include "game/framework/LayersManager.h"

#include <algorithm>
#include <utility>

// Maps a value to a knob offset and back, and reports changes through a callback. Keys change the
// value first and then place the knob from it; a press works out the offset first and derives the
// value from that. Shapes are optional throughout: visibility, focus and value are kept in the
// slider and applied when attach makes the sprites.
MenuSoundSlider::MenuSoundSlider(const GameServices& services, Setup setup)
    : services_(services), frameX_(setup.frameX), frameY_(setup.frameY), x_(setup.x), y_(setup.y), w_(setup.w),
      h_(setup.h), minimum_(setup.minimum), maximum_(setup.maximum), step_(setup.step), value_(setup.value),
      onChange_(std::move(setup.onChange))
{
}

MenuSoundSlider::~MenuSoundSlider() = default;

float MenuSoundSlider::travel() const
{
    return w_ - services_.layers.designX(15.0f);
}

void MenuSoundSlider::attach(uint8_t layer, std::unique_ptr<SpriteHandle> frame, std::unique_ptr<SpriteHandle> knob,
                             std::unique_ptr<SpriteHandle> knobHighlight)
{
    releaseVisuals();
    site_ = {nullptr, layer};
    // A missing sprite becomes an empty handle, so the lines below can use all three without a
    // check.
    const auto orEmpty = [](std::unique_ptr<SpriteHandle> sprite) {
        return sprite ? std::move(sprite) : std::make_unique<SpriteHandle>(nullptr, Kestra::FrameRect{}, 0.0f, 0.0f);
    };
    frame_ = orEmpty(std::move(frame));
    frame_->moveTo(frameX_, frameY_);
    knob_ = orEmpty(std::move(knob));
    knob_->moveTo(x_, y_);
    knobHighlight_ = orEmpty(std::move(knobHighlight));
    knobHighlight_->moveTo(x_, y_);
    Toolkit::modulate(*knobHighlight_);
    Toolkit::setColour(*knobHighlight_, 255, 255, 255, 127);
    // Applies the focus and visibility that were set before the sprites existed.
    showShapes();
    site_.add(frame_.get());
    site_.add(knob_.get());
    site_.add(knobHighlight_.get());
    // Comes last to replace the provisional position at (x, y) with the one for the current value,
    // 7 design units higher.
    placeKnob();
}

void MenuSoundSlider::releaseVisuals()
{
    site_.remove(frame_.get());
    site_.remove(knob_.get());
    site_.remove(knobHighlight_.get());
    frame_.reset();
    knob_.reset();
    knobHighlight_.reset();
}

void MenuSoundSlider::showShapes()
{
    // Both flags are needed for frame and highlight; the knob follows visible_ alone, so an
    // unfocused slider still shows its value.
    const bool shown = visible_ && focused_;
    if (frame_)
        frame_->setVisible(shown);
    if (knobHighlight_)
        knobHighlight_->setVisible(shown);
    if (knob_)
        knob_->setVisible(visible_);
}

void MenuSoundSlider::setVisible(bool visible)
{
    visible_ = visible;
    showShapes();
}

void MenuSoundSlider::setRange(float minimum, float maximum, float value)
{
    minimum_ = minimum;
    maximum_ = maximum;
    value_ = value;
    placeKnob();
}

void MenuSoundSlider::setValue(float value)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a reversed range gives the minimum.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    placeKnob();
}

void MenuSoundSlider::moveKnob(float offset)
{
    const float top = y_ - services_.layers.designY(7.0f);
    if (knob_)
        knob_->moveTo(x_ + offset, top);
    if (knobHighlight_)
        knobHighlight_->moveTo(x_ + offset, top);
}

void MenuSoundSlider::placeKnob()
{
    // A range of no width has no knob position: the knob stays at the start.
    const float range = maximum_ - minimum_;
    // With a range of 0 to 1, a travel of 200 and a value of 0.25, the knob stands 50 from the
    // start.
    moveKnob(range != 0.0f ? travel() * value_ / range : 0.0f);
}

void MenuSoundSlider::setAlpha(float alpha)
{
    if (knobHighlight_)
        Toolkit::setWhiteAlpha(*knobHighlight_, alpha);
}

void MenuSoundSlider::setFocused(bool focused)
{
    focused_ = focused;
    showShapes();
}

void MenuSoundSlider::activate()
{
    // From a copy: the action may delete the slider.
    if (const Action run = onChange_)
        run();
}

bool MenuSoundSlider::hitTest(float px, float py) const
{
    return x_ <= px && px <= x_ + w_ && y_ <= py && py <= y_ + h_;
}

void MenuSoundSlider::press(float px, float, bool)
{
    const float length = travel();
    // The 15 units taken off here match those travel leaves out. If they measure 15, a press 65
    // right of x gives offset 50, and with travel 200 and a range of 0 to 1 the value 0.25.
    // Presses beyond either end stop at that end.
    const float offset = std::clamp(px - x_ - services_.layers.designX(15.0f), 0.0f, std::max(0.0f, length));
    // A track no longer than the 15 units has no travel to divide by, so the value stays as it
    // was.
    if (length > 0.0f)
        value_ = std::clamp((maximum_ - minimum_) * offset / length, minimum_, std::max(minimum_, maximum_));
    moveKnob(offset);
}

void MenuSoundSlider::onAction(uint8_t action)
{
    switch (InputAction(action)) {
    case InputAction::Right:
        // A step that would pass the end stops on it: 0.95 plus 0.1 gives 1 when the maximum is 1.
        // The callback below runs even if the value was already there.
        value_ = std::min(value_ + step_, maximum_);
        break;
    case InputAction::Left:
        value_ = std::max(value_ - step_, minimum_);
        break;
    case InputAction::Up:
        // Returns at once, since a focus move changes no value and must not run the callback.
        previousLatch_ = 1;
        return;
    case InputAction::Down:
        nextLatch_ = 1;
        return;
    default:
        return;
    }
    placeKnob();
    // Last, because the callback may delete the slider.
    activate();
}

bool MenuSoundSlider::takeFocusNext()
{
    // Reads and clears in one step, so a latch moves the focus once, however often the key set it
    // before.
    return std::exchange(nextLatch_, 0) != 0;
}

bool MenuSoundSlider::takeFocusPrevious()
{
    return std::exchange(previousLatch_, 0) != 0;
}
