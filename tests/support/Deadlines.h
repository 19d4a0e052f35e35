// How long end-to-end tests wait for what a program does, and waiting for it by polling.
#pragma once
#include <chrono>
#include <thread>

namespace TestSupport {

// Generous on purpose: a machine running the whole suite in parallel starts and draws the programs
// (with Mesa's software renderer) many times slower than an idle one. A wait ends as soon as what it
// waits for happens, so an idle machine never waits this long.
constexpr int kStartMs = 180000;  // a program's first window, an X server
constexpr int kStepMs = 60000;    // a screen after a key or click, a file a program writes, a program's end

// Polls until the condition holds; false when timeoutMs passed first (the condition is asked at
// least once, and once more at the deadline).
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs, int pollMs = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

}  // namespace TestSupport
