// The game's random generator: two 16-bit multiply-with-carry halves, shared by campaign, battle and AI.
#pragma once
#include <array>
#include <cstdint>

namespace Kestra {

class GameRandom {
public:
    // Seeds from a calendar time in seconds: s1 = t * 1776 + 15539, s2 = s1 * 1776 + 15539
    // (unsigned 32-bit); each half takes its value word from the high and its carry from the low 16 bits.
    static void seed(uint32_t time);

    // Sets the four words directly (value and carry of each half).
    static void setState(uint16_t value1, uint16_t carry1, uint16_t value2, uint16_t carry2);

    // Steps both halves and returns first value * 65536 + second value.
    static uint32_t next();

    // One step of a generator of this kind held elsewhere: its four words (value and carry of
    // each half) move on and the value drawn is returned.
    static uint32_t step(uint16_t (&state)[4]);

    // Whether a state has a half that never moves again: value 0 with carry 0, or value 0xFFFF
    // with a carry one below its multiplier. No seed leads there, and a generator in such a
    // state draws the same number for ever.
    static bool standsStill(const std::array<uint16_t, 4>& state);

    static uint16_t value1() { return words[0]; }
    static uint16_t carry1() { return words[1]; }
    static uint16_t value2() { return words[2]; }
    static uint16_t carry2() { return words[3]; }

private:
    static inline uint16_t words[4] = {0, 0, 0, 0};
};

}  // namespace Kestra
