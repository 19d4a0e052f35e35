// The pointer through SDL.
#include "engine/platform/RawInput.h"

#include <SDL.h>

namespace Kestra::Platform {

PointerSample samplePointer(SDL_Window* window)
{
    PointerSample sample;
    if (!window)
        return sample;
    SDL_GetWindowSize(window, &sample.width, &sample.height);
    // SDL knows the position only relative to the window that has the mouse.
    sample.focused = SDL_GetMouseFocus() == window;
    if (sample.focused) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        sample.x = static_cast<float>(x);
        sample.y = static_cast<float>(y);
    }
    return sample;
}

void desktopPointer(float& x, float& y)
{
    int ix = 0;
    int iy = 0;
    SDL_GetGlobalMouseState(&ix, &iy);
    x = static_cast<float>(ix);
    y = static_cast<float>(iy);
}

}  // namespace Kestra::Platform
