// The count of frames presented and when the last was, and the hold a test build may put on the swap of a frame that shows something new.
#include "engine/platform/Presentation.h"

#include "engine/platform/Clock.h"
#include "engine/platform/WindowShell.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>

namespace Kestra::Platform {

namespace {

SwapHold swapHold = nullptr;
const Clock* presentationClock = nullptr;

const Clock& clockNow()
{
    return presentationClock ? *presentationClock : systemClock();
}

}  // namespace

uint64_t framesPresented()
{
    return windowState().framesPresented;
}

void framePresented()
{
    ++windowState().framesPresented;
    windowState().showsSomethingNew = false;
    windowState().lastPresentedAtMs = clockNow().tickCount();
}

uint32_t lastFramePresentedAtMs()
{
    return windowState().lastPresentedAtMs;
}

uint32_t nowMs()
{
    return clockNow().tickCount();
}

void setPresentationClock(const Clock& clock)
{
    presentationClock = &clock;
}

uint32_t doubleClickTimeMs()
{
    constexpr uint32_t kSdlDefault = 500, kLongest = 2000;
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    if (!hint || !*hint)
        return kSdlDefault;
    char* end = nullptr;
    const long ms = std::strtol(hint, &end, 10);
    if (*end != '\0' || ms < 0)
        return kSdlDefault;
    return uint32_t(std::min<long>(ms, kLongest));
}

void frameShowsSomethingNew()
{
    windowState().showsSomethingNew = true;
}

bool frameShowsSomethingNewNow()
{
    return windowState().showsSomethingNew;
}

void setSwapHold(SwapHold hold)
{
    swapHold = hold;
}

void holdBeforeSwap()
{
    if (swapHold && windowState().showsSomethingNew)
        swapHold();
}

}  // namespace Kestra::Platform
