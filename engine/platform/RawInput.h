// Raw keyboard and mouse state as the window shell records it, and the pointer as the window sees it.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace Kestra {

// Raw key and button states.
enum RawState : uint8_t { RawUp = 0, RawPressed = 1, RawReleased = 2, RawHeld = 3 };

// Written by the window shell as events arrive; the input manager turns it into events once a frame.
struct RawInput {
    uint8_t keys[256] = {};
    uint8_t buttons[8] = {};
    // For each key's and button's last press (its hold and release go with it), and for the last
    // wheel event: how many frames had been presented before it was made
    // (Platform::framesPresented).
    uint64_t keyMadeAfter[256] = {};
    uint64_t buttonMadeAfter[8] = {};
    uint64_t wheelMadeAfter = 0;
    float rawX = 0.0f;  // where the last motion or button event happened, window pixels
    float rawY = 0.0f;
    // rawX and rawY come from an event (until then they hold the desktop position of the start).
    bool pointerKnown = false;
    int32_t wheel = 0;  // 120 a notch, forward positive
};

namespace Platform {

struct PointerSample {
    bool focused = false;  // the window has the mouse focus
    float x = 0.0f;        // window pixels from the client area's top-left corner
    float y = 0.0f;
    int width = 0;  // client area size in the same pixels
    int height = 0;
};

// The pointer over the window; only a window with the mouse focus knows where it is.
PointerSample samplePointer(SDL_Window* window);
// The pointer on the desktop.
void desktopPointer(float& x, float& y);

}  // namespace Platform
}  // namespace Kestra
