// The input manager: raw key, button, wheel and pointer state the window shell writes, advanced per frame.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace Kestra {

// Raw key and button states.
enum RawState : uint8_t { RawUp = 0, RawPressed = 1, RawReleased = 2, RawHeld = 3 };

class InputManager {
public:
    virtual ~InputManager() = default;
    virtual void update() = 0;

    bool enabled = true;
};

class InputManagerWin : public InputManager {
public:
    explicit InputManagerWin(SDL_Window* window);

    // Advances every raw key and button state by one frame: pressed becomes held, released up.
    void update() override;

    bool ready = false;
    uint8_t keys[256] = {};
    uint8_t buttons[8] = {};
    float rawX = 0.0f;
    float rawY = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    int32_t wheel = 0;
    SDL_Window* window = nullptr;
};

}  // namespace Kestra
