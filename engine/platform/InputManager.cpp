// The input manager's raw state.
#include "engine/platform/InputManager.h"

#include <SDL.h>

namespace Kestra {

// Takes the global mouse position as the starting pointer, then ages the raw key and button states
// by one step per update.
InputManagerWin::InputManagerWin(SDL_Window* w) : window(w)
{
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    startX = rawX = static_cast<float>(x);
    startY = rawY = static_cast<float>(y);
    ready = true;
}

namespace {
void advance(uint8_t& state)
{
    if (state == RawPressed)
        state = RawHeld;
    else if (state == RawReleased)
        state = RawUp;
}
}  // namespace

void InputManagerWin::update()
{
    // Nothing ages on this path: a RawPressed stays RawPressed until an update gets through.
    if (!enabled || !ready)
        return;
    for (uint8_t& k : keys)
        advance(k);
    for (uint8_t& b : buttons)
        advance(b);
}

}  // namespace Kestra
