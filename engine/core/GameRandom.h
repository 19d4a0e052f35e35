// The game's random generator: two 16-bit multiply-with-carry halves, shared by campaign, battle and AI.
#pragma once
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

    static uint16_t value1() { return words[0]; }
    static uint16_t carry1() { return words[1]; }
    static uint16_t value2() { return words[2]; }
    static uint16_t carry2() { return words[3]; }

private:
    static inline uint16_t words[4] = {0, 0, 0, 0};
};

}  // namespace Kestra
