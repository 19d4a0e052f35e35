// The game's random generator: seeding and the multiply-with-carry steps.
#include "engine/core/GameRandom.h"

#include <gtest/gtest.h>

namespace {

using Kestra::GameRandom;

TEST(GameRandom, SeedingSplitsEachSeedIntoValueAndCarry)
{
    GameRandom::seed(0);  // s1 = 15539, s2 = 27612803
    EXPECT_EQ(GameRandom::value1(), 0);
    EXPECT_EQ(GameRandom::carry1(), 15539);
    EXPECT_EQ(GameRandom::value2(), 421);
    EXPECT_EQ(GameRandom::carry2(), 22147);

    // Large times wrap in 32 bits: t = 0xFFFFFFFF gives s1 = 15539 - 1776.
    GameRandom::seed(0xFFFFFFFFu);
    const uint32_t s1 = 15539u - 1776u;
    const uint32_t s2 = s1 * 1776u + 15539u;
    EXPECT_EQ(GameRandom::value1(), s1 >> 16);
    EXPECT_EQ(GameRandom::carry1(), s1 & 0xFFFF);
    EXPECT_EQ(GameRandom::value2(), s2 >> 16);
    EXPECT_EQ(GameRandom::carry2(), s2 & 0xFFFF);
}

TEST(GameRandom, FirstDrawsAfterSeedingAtZero)
{
    GameRandom::seed(0);
    // First half: 18000 * 0 + 15539 = 15539 -> value 15539, carry 0.
    // Second half: 30903 * 421 + 22147 = 13032310 -> value 0xDB76 (56182), carry 0xC6 (198).
    EXPECT_EQ(GameRandom::next(), (15539u << 16) | 56182u);
    EXPECT_EQ(GameRandom::carry1(), 0);
    EXPECT_EQ(GameRandom::carry2(), 198);
    // 18000 * 15539 + 0 = 0x10ABE9F0; 30903 * 56182 + 198 = 0x677C3220.
    EXPECT_EQ(GameRandom::next(), (0xE9F0u << 16) | 0x3220u);
    EXPECT_EQ(GameRandom::carry1(), 0x10AB);
    EXPECT_EQ(GameRandom::carry2(), 0x677C);
}

TEST(GameRandom, SameSeedSameSequence)
{
    GameRandom::seed(1234567);
    uint32_t first[8];
    for (auto& v : first)
        v = GameRandom::next();
    GameRandom::seed(1234567);
    for (auto v : first)
        EXPECT_EQ(GameRandom::next(), v);
}

}  // namespace
