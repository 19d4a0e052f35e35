// Menu widget groups.
#include "game/ui/MenuWidgetGroup.h"

#include "game/framework/GInputManager.h"
#include "game/framework/SoundsManager.h"

#include <algorithm>

// Turns each frame's key and pointer input into focus moves and widget activations over a list of
// borrowed widgets. The focus is one index: direct moves go through moveFocusTo, and relative ones
// reach it through moveFocusBeside. Keys are tried as Escape, activation, then navigation; the
// pointer step runs the move first, then at most one of press, hold and release, which share
// tapIndex_. A widget's callback may delete the group, so a watch taken before such a call is
// checked before members are touched again, or the method returns at once.
void MenuWidgetGroup::add(IMenuWidget* widget)
{
    if (!widget || widgets_.size() >= kNone)
        return;
    if (widgets_.empty())
        widget->setFocused(true);
    widgets_.push_back(widget);
}

IMenuWidget* MenuWidgetGroup::focused() const
{
    // The bounds check also covers an empty group, where focusedIndex_ is 0 but no widget exists.
    return focusedIndex_ < widgets_.size() ? widgets_[focusedIndex_] : nullptr;
}

uint8_t MenuWidgetGroup::pollNavigation() const
{
    const GInputManager& input = services_.input;
    for (InputAction action : {InputAction::WheelForward, InputAction::WheelBack, InputAction::Up, InputAction::Down,
                               InputAction::Left, InputAction::Right})
        if (input.isPressed(action))
            return actionCode(action);
    return kNoAction;
}

bool MenuWidgetGroup::handleKeys()
{
    // Tested before the focused widget is looked up, so Escape works in an empty group too, and
    // counts as used even with no back callback set.
    if (services_.input.isPressed(InputAction::Escape)) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        // Run from a copy: it may pop the screen with this group.
        if (BackAction run = back_)
            run();
        return true;
    }
    IMenuWidget* widget = focused();
    if (!widget)
        return false;
    if (enterActivates_ && services_.input.choosePressed()) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        // The callback runs last and may pop the screen with this group.
        widget->activate();
        return true;
    }
    const uint8_t action = pollNavigation();
    if (action == kNoAction)
        return false;
    services_.sounds.playEffect(SoundEffect::Hover);
    // Taken before the call, because alive_ is a member and cannot be asked once the group is
    // deleted.
    const Liveness::Watch watch = alive_.watch();
    widget->onAction(action);
    // A slider's step runs its callback, which may have popped the screen.
    if (!*watch)
        return true;
    // One request is followed per action: the first that answers ends the chain, and the later
    // ones are not asked.
    if (widget->takeFocusNext())
        focusNext();
    else if (widget->takeFocusPrevious())
        focusPrevious();
    else if (IMenuWidget* before = widget->takeFocusBefore())
        focusBefore(before);
    else if (IMenuWidget* after = widget->takeFocusAfter())
        focusAfter(after);
    return true;
}

bool MenuWidgetGroup::handlePointer()
{
    const GInputManager& input = services_.input;
    const Liveness::Watch watch = alive_.watch();
    onPointerMove(input.pointerPosition.x, input.pointerPosition.y);
    // Hovering a list row runs the row's callback.
    if (!*watch)
        return false;
    const Kestra::Vec2 at = input.buttonPosition;
    if (input.leftPressed())
        return onPress(at.x, at.y);
    if (input.leftHeld())
        return onHold(at.x, at.y);
    if (input.leftReleased())
        return onRelease(at.x, at.y);
    // A frame with no left button event forgets the press, so a later release cannot count as a
    // tap.
    tapIndex_ = kNone;
    return false;
}

void MenuWidgetGroup::onPointerMove(float x, float y)
{
    // Advanced before the early return, so the pulse keeps running even while the group is empty.
    pulse_.advance();
    if (widgets_.empty())
        return;
    // A pointer that has not moved since the screen (or a card over it) came up has no hover point
    // and marks nothing: it was left there for what the screen showed before.
    const bool moved = (!pointerKnown_ || x != pointerX_ || y != pointerY_) && services_.input.hoverPoint();
    pointerKnown_ = true;
    pointerX_ = x;
    pointerY_ = y;

    const Liveness::Watch watch = alive_.watch();
    for (size_t i = 0; i < widgets_.size(); ++i) {
        IMenuWidget* widget = widgets_[i];
        // Lists hear of the pointer before the hit test, so they are also told when it is outside
        // them.
        if (widget->kind() == IMenuWidget::ListKind) {
            widget->pointerMove(x, y);
            if (!*watch)
                return;
        }
        if (!widget->hitTest(x, y))
            continue;
        // Both the index and the widget's own flag must agree; a widget that lost its flag can be
        // focused again by a moving pointer.
        const bool focusedHere = i == focusedIndex_ && widget->isFocused();
        if (!focusedHere && moved) {
            moveFocusTo(int(i));
            services_.sounds.playEffect(SoundEffect::Hover);
            widget->setAlpha(pulse_.alpha());
        } else if (focusedHere) {
            widget->setAlpha(pulse_.alpha());
        }
        // The first widget hit ends the step, even if nothing changed, so lists added after it get
        // no pointerMove in this frame.
        return;
    }
    // Off the widgets the focus stays where it is, or goes home, marked at rest.
    if (moved && home_ && home_ != focused())
        focus(home_);
    IMenuWidget* widget = focused();
    if (widget && moved && widget->isFocused())
        widget->setAlpha(kRestingAlpha);
}

int MenuWidgetGroup::widgetAt(float x, float y) const
{
    // Where widgets overlap, the one added first wins.
    for (size_t i = 0; i < widgets_.size(); ++i)
        if (widgets_[i]->hitTest(x, y))
            return int(i);
    return -1;
}

void MenuWidgetGroup::moveFocusTo(int i)
{
    // The old widget loses the focus before the new one gets it, so moving to the widget already
    // focused leaves it focused. The index i must be valid; callers check for -1 first.
    if (IMenuWidget* widget = focused())
        widget->setFocused(false);
    focusedIndex_ = uint8_t(i);
    widgets_[size_t(i)]->setFocused(true);
    widgets_[size_t(i)]->setAlpha(kRestingAlpha);
}

bool MenuWidgetGroup::onPress(float x, float y)
{
    const int i = widgetAt(x, y);
    // Cleared before the lookup, so a press beside the widgets leaves no tap behind.
    tapIndex_ = kNone;
    if (i < 0)
        return false;
    IMenuWidget* widget = widgets_[size_t(i)];
    const Liveness::Watch watch = alive_.watch();
    // A list's press may select a row and run the row's callback.
    widget->press(x, y, false);
    if (!*watch)
        return true;
    if (!widget->isFocused())
        moveFocusTo(i);
    tapIndex_ = uint8_t(i);
    services_.sounds.playEffect(SoundEffect::Confirm);
    return true;
}

bool MenuWidgetGroup::onHold(float x, float y)
{
    // A held frame ends the chance of a quick tap; from here the release depends on the widget
    // being armed.
    tapIndex_ = kNone;
    const int i = widgetAt(x, y);
    if (i < 0)
        return false;
    IMenuWidget* widget = widgets_[size_t(i)];
    const Liveness::Watch watch = alive_.watch();
    widget->press(x, y, true);
    if (!*watch)
        return true;
    if (widget->isFocused()) {
        // An armed slider is activated on each held frame, so its value can follow the drag
        // instead of waiting for the release.
        if (widget->kind() == IMenuWidget::Slider && widget->isArmed())
            widget->activate();
        return true;
    }
    moveFocusTo(i);
    services_.sounds.playEffect(SoundEffect::Hover);
    return true;
}

bool MenuWidgetGroup::onRelease(float x, float y)
{
    // Copied and cleared first, since activate may delete the group and nothing can be written
    // afterwards.
    const uint8_t tapped = tapIndex_;
    tapIndex_ = kNone;
    const int i = widgetAt(x, y);
    if (i < 0)
        return false;
    IMenuWidget* widget = widgets_[size_t(i)];
    // A press on widget 3 followed by a release on 3 is a tap, a release on 4 is not. kNone (255)
    // never matches, as the highest index is 254.
    const bool tap = tapped == i && widget->kind() == IMenuWidget::ButtonLike && widget->isFocused();
    if (widget->isArmed() || tap)
        widget->activate();
    return true;
}

int MenuWidgetGroup::indexOf(const IMenuWidget* widget) const
{
    const auto found = std::find(widgets_.begin(), widgets_.end(), widget);
    return found == widgets_.end() ? -1 : int(found - widgets_.begin());
}

void MenuWidgetGroup::moveFocusBeside(int i, int step)
{
    if (widgets_.empty() || i < 0)
        return;
    const int count = int(widgets_.size());
    // Adding count keeps the sum from going negative: with 4 widgets, stepping back from 0 gives
    // (0 - 1 + 4) % 4 = 3, and stepping on from 3 gives 8 % 4 = 0.
    moveFocusTo((i + step + count) % count);
}

void MenuWidgetGroup::focus(IMenuWidget* widget)
{
    if (const int i = indexOf(widget); i >= 0)
        moveFocusTo(i);
}

void MenuWidgetGroup::focusNext()
{
    moveFocusBeside(focusedIndex_, 1);
}

void MenuWidgetGroup::focusPrevious()
{
    moveFocusBeside(focusedIndex_, -1);
}

void MenuWidgetGroup::focusAfter(IMenuWidget* widget)
{
    moveFocusBeside(indexOf(widget), 1);
}

void MenuWidgetGroup::focusBefore(IMenuWidget* widget)
{
    moveFocusBeside(indexOf(widget), -1);
}
