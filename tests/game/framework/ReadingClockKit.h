// The clock a card's or menu's wait to be read runs on, standing still until a test moves it on, and the player's reaction interval the test gives it.
#pragma once
#include "engine/platform/Clock.h"
#include "engine/platform/Presentation.h"

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ReadingClock {

// A presentation clock that stands still until the test moves it on.
class StillClock : public Kestra::Platform::Clock {
public:
    uint32_t ms = 100000;
    uint64_t counterFrequency() const override { return 1000; }
    uint64_t counter() const override { return ms; }
    uint32_t tickCount() const override { return ms; }
};

// While it lives, frames are presented on a still clock, so that what waits to be read waits
// until the test moves the clock on, however slow the machine; with an interval, the player's
// reaction interval is that (the hint SDL reads, as the environment variable would set it). Both
// are set back when it goes.
class StillReadingClock {
public:
    explicit StillReadingClock(std::optional<uint32_t> intervalMs = std::nullopt)
    {
        Kestra::Platform::setPresentationClock(clock);
        if (intervalMs) {
            const char* before = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
            hintBefore = before ? std::optional<std::string>(before) : std::nullopt;
            SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, std::to_string(*intervalMs).c_str());
            hintSet = true;
        }
    }
    ~StillReadingClock()
    {
        if (hintSet) {
            if (hintBefore)
                SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, hintBefore->c_str());
            else
                SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
        }
        Kestra::Platform::setPresentationClock(Kestra::Platform::systemClock());
    }
    StillReadingClock(const StillReadingClock&) = delete;
    StillReadingClock& operator=(const StillReadingClock&) = delete;

    // The clock moves on that many milliseconds.
    void pass(uint32_t ms) { clock.ms += ms; }

private:
    StillClock clock;
    std::optional<std::string> hintBefore;
    bool hintSet = false;
};

}  // namespace ReadingClock
