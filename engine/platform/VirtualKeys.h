// Keyboard scancodes to the engine's one-byte virtual-key codes.
#pragma once
#include <SDL_scancode.h>
#include <cstdint>

namespace Kestra::Platform {

// The virtual-key code of a key, 0 for keys the game never reads: Alt, F10, and the bracket and
// backslash keys, whose codes (219-221) the input manager reserves for the mouse wheel and buttons.
uint8_t virtualKeyFromScancode(SDL_Scancode scancode);

}  // namespace Kestra::Platform
