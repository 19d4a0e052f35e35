// The pointer through SDL.
#include "engine/platform/RawInput.h"

#include "engine/platform/WindowShell.h"

#include <SDL.h>

namespace Kestra::Platform {

PointerSample samplePointer(SDL_Window* window)
{
    PointerSample sample;
    if (!window)
        return sample;
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    // The game's picture may be scaled in the window (full screen): the pointer is given in its
    // pixels.
    const WindowState& state = windowState();
    const bool scaled = state.pictureWidth > 0 && state.pictureHeight > 0;
    sample.width = scaled ? state.pictureWidth : windowWidth;
    sample.height = scaled ? state.pictureHeight : windowHeight;
    // SDL knows the position only relative to the window that has the mouse.
    sample.focused = SDL_GetMouseFocus() == window;
    if (sample.focused) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        sample.x = static_cast<float>(x);
        sample.y = static_cast<float>(y);
        windowToPicture(sample.x, sample.y, windowWidth, windowHeight);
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
