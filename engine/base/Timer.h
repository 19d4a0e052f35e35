// The frame timer: the last frame's duration in milliseconds, from two clocks that check each other.
#pragma once
#include "engine/platform/Clock.h"

#include <cstdint>

namespace Kestra {

class Timer {
public:
    explicit Timer(const Platform::Clock& clock = Platform::systemClock());

    // Measures the time since the previous call. The tick-count delta replaces the counter's
    // when the two differ by more than 100 ms (a stalled or jumping counter).
    void update();
    float frameDelta() const { return delta; }

private:
    const Platform::Clock& clock;
    uint64_t frequency = 0;
    uint64_t lastCounter = 0;
    uint32_t lastTick = 0;
    float delta = 0.0f;
};

}  // namespace Kestra
