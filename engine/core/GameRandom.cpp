// The game's multiply-with-carry random generator.
#include "engine/core/GameRandom.h"

namespace Kestra {

namespace {
void step(uint16_t& value, uint16_t& carry, uint32_t multiplier)
{
    const uint32_t x = multiplier * value + carry;
    value = static_cast<uint16_t>(x & 0xFFFFu);
    carry = static_cast<uint16_t>(x >> 16);
}
}  // namespace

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
    step(words[0], words[1], 18000u);
    step(words[2], words[3], 30903u);
    return (static_cast<uint32_t>(words[0]) << 16) | words[2];
}

}  // namespace Kestra
