// The count of frames presented and when the last was, and the hold a test build may put on the swap of a frame that shows something new.
#include "engine/platform/Presentation.h"

#include "engine/platform/Clock.h"
#include "engine/platform/WindowShell.h"

namespace Kestra::Platform {

namespace {

SwapHold swapHold = nullptr;

}  // namespace

uint64_t framesPresented()
{
    return windowState().framesPresented;
}

void framePresented()
{
    ++windowState().framesPresented;
    windowState().showsSomethingNew = false;
    windowState().lastPresentedAtMs = systemClock().tickCount();
}

uint32_t lastFramePresentedAtMs()
{
    return windowState().lastPresentedAtMs;
}

uint32_t nowMs()
{
    return systemClock().tickCount();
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
