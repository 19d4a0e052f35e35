// The focus over a screen's menu widgets: the pointer moves it, a press arms, a release activates,
// the wheel and the direction keys go to the focused widget, Escape runs the back callback.
#pragma once
#include "game/framework/GameServices.h"
#include "game/framework/InputAction.h"
#include "game/ui/HighlightPulse.h"
#include "game/ui/IMenuWidget.h"
#include "game/ui/Liveness.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Screens call handleKeys each frame and, when it returns false, handlePointer. The group owns
// none of its widgets. Callbacks (the back callback, an activation) may pop the screen and delete
// the group: after running one the group returns at once, and the screen's handleInput must too.
//
// Navigation (pollNavigation): the wheel first (9, then 10), then the direction keys 1 to 4 in
// that order; one action a frame goes to the focused widget, whose latches then move the focus.
//
// The focused widget always shows its highlight, so that Enter and the keys act on what the player
// sees: the pulse while the pointer is over it, a steady alpha otherwise (a still screen stays
// still). The pointer takes the focus to the widget it comes onto, only on frames in which it has
// moved, so that a focus moved by keys stays while the pointer rests, and a pointer that has not
// moved since the screen came up takes it nowhere; off the widgets the focus
// stays where it was, or goes back to the group's home widget when it has one (a screen whose
// chosen widget is the one its commands act on). A widget outside the group leaves the focus where
// it is.
//
// A quick tap is a press one frame and a release the next, with no held frame: such a release
// over the button-like widget that took the press activates it, as a press held over it would.
class MenuWidgetGroup {
public:
    // What Escape does, with the data it needs.
    using BackAction = std::function<void()>;
    // No navigation action this frame.
    static constexpr uint8_t kNoAction = 99;
    static constexpr uint8_t kNone = 255;
    static constexpr float kLowAlpha = HighlightPulse::kLow, kHighAlpha = HighlightPulse::kHigh;
    // The highlight of the focused widget while the pointer is not over it (as the widgets make it).
    static constexpr float kRestingAlpha = 0.5f;

    explicit MenuWidgetGroup(const GameServices& services) : services_(services) {}
    MenuWidgetGroup(const MenuWidgetGroup&) = delete;
    MenuWidgetGroup& operator=(const MenuWidgetGroup&) = delete;

    // Appends; the first widget added gets the focus. A group holds at most 255 widgets.
    void add(IMenuWidget* widget);
    void setBackCallback(BackAction action) { back_ = std::move(action); }

    // Escape (sound 1, the back callback), Enter or Space (sound 1, the focused widget activated) or
    // a navigation action (sound 0, to the focused widget); true when a key was used.
    bool handleKeys();
    // A group inside a card leaves Enter and Space to the card dialog, whose OK they answer.
    void leaveEnterToTheDialog() { enterActivates_ = false; }
    // The pointer's move, then this frame's press, hold or release of the left button at its
    // place; true when a widget took the press, hold or release.
    bool handlePointer();
    void onPointerMove(float x, float y);
    bool onPress(float x, float y);
    bool onHold(float x, float y);
    bool onRelease(float x, float y);

    // The focus to that widget, marked at rest; nothing for a widget outside the group.
    void focus(IMenuWidget* widget);
    // The widget the focus goes back to when the pointer moves off every widget; null (the start)
    // leaves the focus where it is.
    void setHome(IMenuWidget* widget) { home_ = widget; }
    void focusNext();
    void focusPrevious();
    void focusAfter(IMenuWidget* widget);
    void focusBefore(IMenuWidget* widget);
    uint8_t pollNavigation() const;

    uint8_t focusedIndex() const { return focusedIndex_; }
    IMenuWidget* focused() const;
    float pulseAlpha() const { return pulse_.alpha(); }
    const std::vector<IMenuWidget*>& widgets() const { return widgets_; }

private:
    // The first widget under the point, or -1.
    int widgetAt(float x, float y) const;
    // The focused widget unfocused, widget i focused and marked at rest.
    void moveFocusTo(int i);
    // The focus to the widget step places after widget i, wrapping round; nothing for no widget i.
    void moveFocusBeside(int i, int step);
    int indexOf(const IMenuWidget* widget) const;

    GameServices services_;
    std::vector<IMenuWidget*> widgets_;
    uint8_t focusedIndex_ = 0;
    HighlightPulse pulse_{kLowAlpha, 1.0f};
    BackAction back_;
    IMenuWidget* home_ = nullptr;
    // Where the pointer was at the last move step; none before the first.
    bool pointerKnown_ = false;
    float pointerX_ = 0.0f;
    float pointerY_ = 0.0f;
    // The widget that took a press on the last pointer step, for a tap's release.
    uint8_t tapIndex_ = kNone;
    bool enterActivates_ = true;
    Liveness alive_;
};
