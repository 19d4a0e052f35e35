// The monotonic system clock.
#include "engine/platform/Clock.h"

#include <chrono>

namespace Kestra::Platform {

namespace {
// Reads std::chrono::steady_clock as nanoseconds for the counter and divides that same reading for
// the millisecond tick count, so both follow one source.
class SteadyClock final : public Clock {
public:
    uint64_t counterFrequency() const override { return 1000000000ull; }
    uint64_t counter() const override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    // The cast keeps the low 32 bits: 4294967296 ms reads as 0.
    uint32_t tickCount() const override { return static_cast<uint32_t>(counter() / 1000000ull); }
};
}  // namespace

Clock& systemClock()
{
    static SteadyClock clock;
    return clock;
}

}  // namespace Kestra::Platform
