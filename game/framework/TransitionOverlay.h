// The transition overlay: the busy flag and timer that screen changes and a few game events write.
#pragma once
#include "engine/core/Singleton.h"

#include <cstdint>

// Writers set busy around every push and pop of the game-state stack, around loading and at the
// end of a turn, and reset the timer with it. Nothing is drawn and notifications change nothing.
class TransitionOverlay : public Kestra::Singleton<TransitionOverlay> {
public:
    // Sets the busy flag and resets the timer, as every writer does.
    void setBusy(bool flag)
    {
        busy = flag;
        timer = 0.0f;
    }
    void notify(int32_t) {}
    void refresh() {}

    bool busy = true;
    float timer = 0.0f;
};
