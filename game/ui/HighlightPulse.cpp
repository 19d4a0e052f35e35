// The highlight pulse of buttons and menu rows.
#include "game/ui/HighlightPulse.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"

float HighlightPulse::advance()
{
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    return advanceBy(timer ? timer->frameDelta() : 0.0f);
}

float HighlightPulse::advanceBy(float milliseconds)
{
    alpha_ += milliseconds * direction_ * kRate;
    // A start outside the range is pulled in on the first step: from 1.0 falling, 16 ms give
    // 0.9888, which becomes 0.6. A full swing takes about 714 ms.
    if (alpha_ > kHigh) {
        alpha_ = kHigh;
        direction_ = -1.0f;
    } else if (alpha_ < kLow) {
        alpha_ = kLow;
        direction_ = 1.0f;
    }
    return alpha_;
}
