// Starting SDL's video system on a display that shows windows, tried again while it does not answer.
#include "engine/platform/VideoStart.h"

#include <SDL.h>

#include <initializer_list>

namespace Kestra::Platform {

namespace {

// Brings up SDL video and refuses a driver that shows no windows unless the driver hint names one;
// a separate helper repeats a start function after growing waits.
bool showsWindows(const char* videoDriver)
{
    if (!videoDriver)
        return false;
    for (const char* windowless : {"offscreen", "dummy", "evdev"})
        if (SDL_strcmp(videoDriver, windowless) == 0)
            return false;
    return true;
}

bool driverNamed()
{
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return named && *named;
}

}  // namespace

bool startVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (!showsWindows(SDL_GetCurrentVideoDriver()) && !driverNamed()) {
        // Undoes the counted init above. The error is set afterwards, so that the shutdown cannot
        // overwrite it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("there is no display to show the window on");
        return false;
    }
    return true;
}

bool startWhenAnswered(const std::function<bool()>& start)
{
    constexpr int kWaitsMs[] = {50, 100, 200, 400, 800};
    if (start())
        return true;
    // At most six calls, with 1550 ms of waits that block the calling thread.
    for (const int waitMs : kWaitsMs) {
        SDL_Delay(Uint32(waitMs));
        if (start())
            return true;
    }
    return false;
}

}  // namespace Kestra::Platform
