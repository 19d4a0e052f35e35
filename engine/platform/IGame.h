// The interface the main loop drives the game through, and the platform event record it receives.
#pragma once
#include <cstdint>

namespace Kestra {

// Types sent by the engine: 0 display changed (payload: two int32 width, height, or null after a
// display-mode change), 3 window activated, 4 window deactivated.
struct Event {
    Event(int32_t type, void* payload = nullptr) : type(type), payload(payload) {}
    virtual ~Event() = default;

    int32_t type = 0;
    int32_t subType = 0;
    void* payload = nullptr;
};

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
