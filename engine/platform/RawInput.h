// Raw keyboard and mouse state as the window shell records it, and the pointer as the window sees it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

struct SDL_Window;

namespace Kestra {

// Raw key and button states.
enum RawState : uint8_t { RawUp = 0, RawPressed = 1, RawReleased = 2, RawHeld = 3 };

// One notch of the wheel in the accumulator's units.
inline constexpr int32_t WheelNotch = 120;

// Written by the window shell as events arrive; the input manager turns it into events once a frame.
struct RawInput {
    uint8_t keys[256] = {};
    uint8_t buttons[8] = {};
    // For each key's and button's last press (its hold and release go with it): how many frames
    // had been presented before it was made (Platform::framesPresented).
    uint64_t keyMadeAfter[256] = {};
    uint64_t buttonMadeAfter[8] = {};
    // The same for each whole notch in wheel, oldest first: the turn that completed it.
    std::deque<uint64_t> wheelNotchMadeAfter;
    float rawX = 0.0f;  // where the last motion or button event happened, pixels of the game's picture
    float rawY = 0.0f;
    // rawX and rawY come from an event (until then they hold the desktop position of the start).
    bool pointerKnown = false;
    int32_t wheel = 0;  // 120 a notch, forward positive

    // A turn of the wheel (120 a notch, forward positive) made after that many frames were
    // presented. A turn back takes back the latest notches still waiting.
    void turnWheel(int32_t amount, uint64_t madeAfter)
    {
        const int32_t before = wheel / WheelNotch;
        wheel += amount;
        const int32_t after = wheel / WheelNotch;
        if ((after < 0) != (before < 0))
            wheelNotchMadeAfter.clear();
        const std::size_t whole = std::size_t(after < 0 ? -after : after);
        while (wheelNotchMadeAfter.size() > whole)
            wheelNotchMadeAfter.pop_back();
        while (wheelNotchMadeAfter.size() < whole)
            wheelNotchMadeAfter.push_back(madeAfter);
    }
    // Takes the oldest whole notch out of wheel: +1 forward, -1 back, 0 when less than a notch
    // waits. madeAfter gets its label (0 for a notch written into wheel directly).
    int takeWheelNotch(uint64_t& madeAfter)
    {
        if (wheel > -WheelNotch && wheel < WheelNotch)
            return 0;
        madeAfter = 0;
        if (!wheelNotchMadeAfter.empty()) {
            madeAfter = wheelNotchMadeAfter.front();
            wheelNotchMadeAfter.pop_front();
        }
        const int direction = wheel > 0 ? 1 : -1;
        wheel -= direction * WheelNotch;
        return direction;
    }
};

namespace Platform {

struct PointerSample {
    bool focused = false;  // the window has the mouse focus
    float x = 0.0f;        // pixels of the game's picture (scaled in the window) from its top-left corner
    float y = 0.0f;
    int width = 0;  // the picture's size in the same pixels
    int height = 0;
};

// The pointer over the window; only a window with the mouse focus knows where it is.
PointerSample samplePointer(SDL_Window* window);
// The pointer on the desktop.
void desktopPointer(float& x, float& y);

}  // namespace Platform
}  // namespace Kestra
