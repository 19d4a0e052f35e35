// The clocks the frame timer reads: a high-resolution counter and a wrapping millisecond tick count.
#pragma once
#include <cstdint>

namespace Kestra::Platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t counterFrequency() const = 0;  // counts per second
    virtual uint64_t counter() const = 0;
    virtual uint32_t tickCount() const = 0;  // milliseconds; wraps after about 49.7 days
};

// The monotonic system clock.
Clock& systemClock();

}  // namespace Kestra::Platform
