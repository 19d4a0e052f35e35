// The platform event record the window shell and the renderer send to the game.
#pragma once
#include <cstdint>

namespace Kestra {

enum EventType : int32_t {
    // The window was restored or maximised (payload: two int32, the client width and height), or
    // the renderer changed the display mode (no payload).
    EventDisplayChanged = 0,
    EventActivated = 3,
    EventDeactivated = 4,
};

struct Event {
    Event(int32_t type, void* payload = nullptr) : type(type), payload(payload) {}
    virtual ~Event() = default;

    int32_t type = 0;
    int32_t subType = 0;
    void* payload = nullptr;
};

}  // namespace Kestra
