// The frame timer.
#include "engine/base/Timer.h"

#include <cmath>

namespace Kestra {

// Takes the starting readings of both clocks, so the first update measures from construction; each
// update then moves both readings forward together.
Timer::Timer(const Platform::Clock& c)
    : clock(c), frequency(c.counterFrequency()), lastCounter(c.counter()), lastTick(c.tickCount())
{
}

void Timer::update()
{
    const uint64_t counter = clock.counter();
    const uint32_t tick = clock.tickCount();
    // Unsigned subtraction stays right across a wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    const float tickMs = static_cast<float>(static_cast<uint32_t>(tick - lastTick));
    const float counterMs = frequency
        ? static_cast<float>(static_cast<double>(counter - lastCounter) * 1000.0 / static_cast<double>(frequency))
        : tickMs;
    delta = std::fabs(tickMs - counterMs) > 100.0f ? tickMs : counterMs;
    lastCounter = counter;
    lastTick = tick;
}

}  // namespace Kestra
