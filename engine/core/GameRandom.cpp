// The game's multiply-with-carry random generator.
#include "engine/core/GameRandom.h"

#include <cstddef>

namespace Kestra {

namespace {

// Steps two independent multiply-with-carry halves and joins their value words into one 32-bit
// number. The state is static, and until seed or setState changes its zero words, next returns 0.
constexpr uint32_t kMultipliers[2] = {18000u, 30903u};

void stepHalf(uint16_t& value, uint16_t& carry, uint32_t multiplier)
{
    // Cannot overflow: 30903 * 65535 + 65535 fits in 32 bits. With multiplier 18000, value 10 and
    // carry 5, x is 180005, giving value 48933 and carry 2.
    const uint32_t x = multiplier * value + carry;
    value = static_cast<uint16_t>(x & 0xFFFFu);
    carry = static_cast<uint16_t>(x >> 16);
}

}  // namespace

uint32_t GameRandom::step(uint16_t (&state)[4])
{
    stepHalf(state[0], state[1], kMultipliers[0]);
    stepHalf(state[2], state[3], kMultipliers[1]);
    return (static_cast<uint32_t>(state[0]) << 16) | state[2];
}

bool GameRandom::standsStill(const std::array<uint16_t, 4>& state)
{
    for (int half = 0; half < 2; ++half) {
        const uint16_t value = state[std::size_t(half) * 2];
        const uint16_t carry = state[std::size_t(half) * 2 + 1];
        // 18000 * 0xFFFF + 17999 equals 17999 * 65536 + 0xFFFF, so a step gives back the same two
        // words.
        if ((value == 0 && carry == 0) || (value == 0xFFFFu && carry == kMultipliers[half] - 1))
            return true;
    }
    return false;
}

void GameRandom::seed(uint32_t time)
{
    const uint32_t s1 = time * 1776u + 15539u;
    const uint32_t s2 = s1 * 1776u + 15539u;
    setState(static_cast<uint16_t>(s1 >> 16), static_cast<uint16_t>(s1 & 0xFFFFu),
             static_cast<uint16_t>(s2 >> 16), static_cast<uint16_t>(s2 & 0xFFFFu));
}

void GameRandom::setState(uint16_t value1, uint16_t carry1, uint16_t value2, uint16_t carry2)
{
    words[0] = value1;
    words[1] = carry1;
    words[2] = value2;
    words[3] = carry2;
}

uint32_t GameRandom::next()
{
    return step(words);
}

}  // namespace Kestra
