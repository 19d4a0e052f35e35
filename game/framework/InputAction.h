// The game's action codes: what a bound key or mouse button means to the screens.
#pragma once
#include <cstdint>

// The key actions are bits of 16-bit sets (codes below 16); the two mouse buttons are pointer
// flags and never enter the sets.
enum class InputAction : uint8_t {
    Up = 1,
    Down = 2,
    Left = 3,
    Right = 4,
    Home = 5,
    End = 6,
    PageUp = 7,
    PageDown = 8,
    WheelForward = 9,
    WheelBack = 10,
    Enter = 11,
    Escape = 12,
    // Space chooses as Enter does, except on a card whose OK destroys a saved game.
    Space = 13,
    LeftButton = 66,
    RightButton = 67,
};

constexpr uint8_t actionCode(InputAction action)
{
    return uint8_t(action);
}
