// The tactical AI's hit-probability table and the battleground registry.
#include "game/battle/BattleGroundsManager.h"
#include "game/battle/TacticalAI.h"

#include <gtest/gtest.h>

namespace {

TEST(BinomialTable, HoldsTheChanceOfExactlyKHitsInNRollsAtSixtyPercent)
{
    // The table is filled by this explicit call, so it has to come before the first binomial()
    // lookup.
    TacticalAI::buildBinomialTable();
    struct Case {
        int n;
        int k;
        float expected;
    };
    // Each value is C(n, k) × 0.6^k × 0.4^(n-k). For n = 3, k = 2 that is 3 × 0.36 × 0.4 = 0.432.
    const Case cases[] = {
        {0, 0, 1.0f},
        {1, 0, 0.39999998f},
        {1, 1, 0.6f},
        {2, 1, 0.48f},
        {3, 2, 0.432f},
        {14, 14, 0.0f},  // 0.6^14 = 0.00078, below the cut
        {14, 9, 0.20659761f},
        {15, 15, 0.0f},
        {15, 0, 0.0f},  // 0.4^15, far below the cut
        {5, 6, 0.0f},   // more hits than rolls
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TacticalAI::binomial(c.n, c.k), c.expected, 1e-5f) << "P[" << c.n << "][" << c.k << "]";
    for (int n = 0; n < TacticalAI::kRolls; ++n) {
        float sum = 0.0f;
        // k runs past n on purpose: those entries must read zero, or the row would add up to more
        // than 1.
        for (int k = 0; k < TacticalAI::kRolls; ++k) {
            const float p = TacticalAI::binomial(n, k);
            EXPECT_TRUE(p == 0.0f || p > 0.001f) << "P[" << n << "][" << k << "] = " << p;
            sum += p;
        }
        EXPECT_NEAR(sum, 1.0f, 0.01f) << "row " << n << " (only the cut-off values are missing)";
    }
}

TEST(BattleGrounds, AKeyKeepsItsFirstRecordAndClearFreesThemAll)
{
    BattleGroundsManager grounds;
    auto* first = new BattleGroundRecord{1, true, {{4, 60, 0, 0, 1}}};
    grounds.add(3, first);
    // The test keeps no pointer to this record and never deletes one, so add() takes ownership
    // even of a record it turns down.
    grounds.add(3, new BattleGroundRecord{0, false, {}});
    grounds.add(7, new BattleGroundRecord{});
    grounds.add(9, nullptr);
    // Keys 3 and 7 count; the duplicate and the null record add nothing.
    EXPECT_EQ(grounds.size(), 2u);
    EXPECT_EQ(grounds.find(3), first);
    EXPECT_EQ(grounds.find(9), nullptr);
    grounds.clear();
    EXPECT_EQ(grounds.size(), 0u);
    EXPECT_EQ(grounds.find(3), nullptr);
}

}  // namespace
