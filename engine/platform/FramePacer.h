// Paces buffer swaps to a fixed rate where the swap interval cannot (no vsync, e.g. under Xvfb).
#pragma once
#include <cstdint>

namespace Kestra::Platform {

class FramePacer {
public:
    explicit FramePacer(double framesPerSecond = 60.0);

    // Sleeps until one frame period has passed since the previous call's frame began.
    void wait();

private:
    uint64_t periodNs;
    uint64_t nextNs = 0;
};

}  // namespace Kestra::Platform
