// The X server's pointer over the engine's window, moved and clicked through XTest (xdotool) as a
// player's mouse does, the game's frames run until it has taken what was done.
#pragma once
#include "engine/platform/Display.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "tests/support/Deadlines.h"
#include "tests/support/Processes.h"

#include <SDL_syswm.h>

#include <functional>
#include <string>

namespace PlayerPointer {

class Pointer {
public:
    // frame runs one pass of the engine's main loop, which takes the X server's events.
    explicit Pointer(std::function<void()> frame) : frame_(std::move(frame))
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(Kestra::Platform::display().window(), &info))
            window_ = std::to_string(info.info.x11.window);
    }
    bool ok() const { return !window_.empty(); }
    // The engine's window as xdotool names it.
    const std::string& window() const { return window_; }
    // The pointer to a pixel of the window; true once the game has it there.
    bool moveTo(int x, int y) const
    {
        TestSupport::commandOutput("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " +
                                   std::to_string(y));
        const LayersManager* layers = LayersManager::instance();
        const Kestra::Vec2 wanted = {layers->toCameraX(float(x - 512)), layers->toCameraY(float(y - 384))};
        return until([&] { return GInputManager::instance()->pointerPosition == wanted; });
    }
    // A click of the left button where the pointer is, not moving it.
    static void click() { TestSupport::commandOutput("xdotool click 1"); }
    // Frames until the condition holds; false when it never does.
    bool until(const std::function<bool()>& condition) const
    {
        return TestSupport::waitUntil(
            [&] {
                frame_();
                return condition();
            },
            TestSupport::kStepMs, 5);
    }

private:
    std::function<void()> frame_;
    std::string window_;
};

}  // namespace PlayerPointer
