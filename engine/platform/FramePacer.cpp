// Frame pacing by sleeping to the next frame boundary.
#include "engine/platform/FramePacer.h"

#include <chrono>
#include <thread>

namespace Kestra::Platform {

namespace {
uint64_t nowNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
}  // namespace

FramePacer::FramePacer(double fps) : periodNs(static_cast<uint64_t>(1e9 / fps)) {}

void FramePacer::wait()
{
    const uint64_t now = nowNs();
    if (nextNs > now)
        std::this_thread::sleep_for(std::chrono::nanoseconds(nextNs - now));
    // A frame that ran late starts the next period from now instead of catching up.
    nextNs = (nextNs > now ? nextNs : now) + periodNs;
}

}  // namespace Kestra::Platform
