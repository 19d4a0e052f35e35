// The interface the main loop drives the game through.
#pragma once
#include "engine/platform/Event.h"

#include <cstdint>

namespace Kestra {

// Gives the game's callbacks default bodies, so a subclass overrides just what it needs. Calling
// quit stops nothing itself: it clears the flag isRunning returns and keeps the code for
// getExitCode.
class IGame {
public:
    virtual ~IGame() = default;
    virtual void init() {}
    virtual void shutdown() {}
    virtual void render() {}
    virtual void update() {}
    virtual bool isRunning() { return running; }
    virtual void quit(int32_t code)
    {
        running = false;
        exitCode = code;
    }
    virtual void onEvent(Event&) {}

    int32_t getExitCode() const { return exitCode; }

protected:
    bool running = true;
    int32_t exitCode = 0;
};

}  // namespace Kestra
