// The interface of the menu widgets that a MenuWidgetGroup moves its focus over.
#pragma once
#include <cstdint>

// Only the group calls these. Positions are camera units. A widget is made in its screen's create
// step and added to the group at once, before its shapes exist: setFocused and setAlpha only store
// what they are told until the shapes are made, which then show it.
class IMenuWidget {
public:
    enum Kind : int { Slider = 1, ListKind = 2, ButtonLike = 3 };

    virtual ~IMenuWidget() = default;
    // The group's pulse for the focus highlight, 0 to 1.
    virtual void setAlpha(float alpha) = 0;
    virtual void setFocused(bool focused) = 0;
    virtual bool isFocused() const = 0;
    // The widget's action; its callback runs last, so the widget may be gone afterwards.
    virtual void activate() = 0;
    virtual bool hitTest(float x, float y) const = 0;
    // The pointer this frame (lists hover their rows).
    virtual void pointerMove(float, float) {}
    // Held is false on the frame of the press, true while the button stays down.
    virtual void press(float x, float y, bool held) = 0;
    // A release over the widget activates it.
    virtual bool isArmed() const = 0;
    // A navigation action of GInputManager: 1 to 4 the directions, 9 and 10 the wheel.
    virtual void onAction(uint8_t action) = 0;
    // Each returns its latch and clears it.
    virtual bool takeFocusNext() = 0;
    virtual bool takeFocusPrevious() = 0;
    virtual IMenuWidget* takeFocusAfter() { return nullptr; }
    virtual IMenuWidget* takeFocusBefore() { return nullptr; }
    virtual int kind() const { return ButtonLike; }
};
