// The interfaces of the sliding information panels: their content (IStats), their slide on and off
// the screen (IHideable) and, for panels that dock on either side, the swap (ISwapable).
#pragma once
#include <cstdint>

// A panel's sprites and labels on one render layer.
class IStats {
public:
    // Creates the sprites and labels on the layer and lays them out.
    virtual void build(uint8_t layer) = 0;
    // Takes every visual off its layer and frees it; safe to call twice.
    virtual void clear() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;

protected:
    ~IStats() = default;
};

// A panel that slides. The names follow the panel's tab: slideIn sends the panel's body off the
// screen (the tab comes in), slideOut brings the body onto the screen.
class IHideable {
public:
    enum SlideState : int32_t { Resting = 0, SlidingIn = 1, SlidingOut = 2 };

    virtual bool isHidden() const = 0;
    virtual void slideIn() = 0;
    virtual void slideOut() = 0;
    virtual void showNow() = 0;
    virtual void hideNow() = 0;
    // One frame of the slide.
    virtual void animate() = 0;
    virtual bool contains(float x, float y) const = 0;

protected:
    ~IHideable() = default;
};

// A panel that docks on the left or the right of the screen.
class ISwapable {
public:
    virtual void swap() = 0;
    virtual void unswap() = 0;

protected:
    ~ISwapable() = default;
};
