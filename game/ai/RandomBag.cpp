// Random bag picks and weight jitter, drawn from the game's generator.
#include "game/ai/RandomBag.h"

#include "engine/core/GameRandom.h"

#include <cstddef>

bool RandomBag::push(uint8_t cumulativePercent)
{
    // A full bag returns false and stays as it was, so the indices already handed out keep their
    // meaning.
    if (entries_.size() >= capacity_)
        return false;
    entries_.push_back(cumulativePercent);
    return true;
}

uint8_t RandomBag::pick() const
{
    // With entries 30 and 60, a draw of 30 still gives 0, 31 gives 1, and 61 to 99 give 2, the
    // count, which names no entry.
    const uint32_t v = Kestra::GameRandom::next() % 100;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] >= v)
            return uint8_t(i);
    return count();
}

float jitter(float x, float width)
{
    const float hundredths = width * 100.0f;
    // A width of 0.25 gives h = 25, so q runs from 0 to 50 and the shift from +0.25 down to -0.25.
    // A width out of range, or NaN, gives h = 0: x is only clamped, yet one draw is still used up.
    const int32_t h = hundredths > 0.0f && hundredths < 10000.0f ? int32_t(hundredths) : 0;
    const uint32_t q = Kestra::GameRandom::next() % uint32_t(2 * h + 1);
    const float r = float(double(x) + double(h - int32_t(q)) / 100.0);
    if (r <= 0.0f)
        return 0.0f;
    if (r >= 1.0f)
        return 1.0f;
    return r;
}
