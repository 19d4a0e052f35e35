// The button-like menu widgets' shared part.
#include "game/ui/MenuWidgetBase.h"

#include "game/framework/InputAction.h"
#include "game/framework/LayersManager.h"

#include <utility>

// Holds the state that button-like widgets share and turns input into flags that are read later.
// Press and focus together arm the widget, and direction keys set latches that the takeFocus calls
// consume. Focus can change before the highlight exists; the flag is kept and applied when the
// highlight is taken over.
MenuWidgetBase::MenuWidgetBase(const GameServices& services, float x, float y, Action action)
    : services_(services), x_(x), y_(y), action_(std::move(action))
{
}

void MenuWidgetBase::setAlpha(float alpha)
{
    if (highlight_)
        Toolkit::setWhiteAlpha(*highlight_, alpha);
}

void MenuWidgetBase::setFocused(bool focused)
{
    focused_ = focused;
    if (highlight_)
        highlight_->setVisible(focused);
}

void MenuWidgetBase::activate()
{
    if (Action run = action_)
        run();
}

void MenuWidgetBase::press(float, float, bool held)
{
    // Overwrites the flag, so a press with held false also clears an earlier one.
    pressed_ = held;
}

void MenuWidgetBase::onAction(uint8_t action)
{
    const auto named = InputAction(action);
    if (named == InputAction::Up || named == InputAction::Left)
        previousLatch_ = 1;
    else if (named == InputAction::Down || named == InputAction::Right)
        nextLatch_ = 1;
}

bool MenuWidgetBase::takeFocusNext()
{
    // Reading the latch clears it, so the same key press cannot move the focus twice.
    return std::exchange(nextLatch_, 0) != 0;
}

bool MenuWidgetBase::takeFocusPrevious()
{
    return std::exchange(previousLatch_, 0) != 0;
}

void MenuWidgetBase::takeHighlight(std::unique_ptr<SpriteHandle> highlight)
{
    highlight_ = placed(std::move(highlight), x_, y_);
    Toolkit::modulate(*highlight_);
    Toolkit::setColour(*highlight_, 255, 255, 255, 127);
    // Catches up with a focus given before the shapes were made.
    highlight_->setVisible(focused_);
}

std::unique_ptr<SpriteHandle> MenuWidgetBase::placed(std::unique_ptr<SpriteHandle> sprite, float x, float y)
{
    // A missing sprite is replaced by an empty handle, so callers such as takeHighlight may
    // dereference the result unchecked.
    if (!sprite)
        sprite = std::make_unique<SpriteHandle>(nullptr, Kestra::FrameRect{}, 0.0f, 0.0f);
    sprite->moveTo(x, y);
    return sprite;
}

Kestra::CountedRef<Kestra::Graphics2D::String2D> MenuWidgetBase::makeCaption(float x, float y, const wchar_t* text) const
{
    Kestra::CountedRef<Kestra::Graphics2D::String2D> line = new Kestra::Graphics2D::String2D();
    line->setPosition(x, y);
    line->setFont(services_.layers.mainFont().get());
    line->setColour(captionColour_.r, captionColour_.g, captionColour_.b, captionColour_.a);
    // A null text gives an empty caption that setText can fill later.
    line->setText(text ? text : L"");
    return line;
}

bool MenuWidgetBase::inside(const SpriteHandle* sprite, float px, float py)
{
    // No sprite means no hit, which covers widgets whose shapes are not made. Edges count as
    // inside: x 10 with width 20 takes 10 through 30.
    return sprite && sprite->x() <= px && px <= sprite->x() + sprite->width() && sprite->y() <= py &&
           py <= sprite->y() + sprite->height();
}
