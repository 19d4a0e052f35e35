// Battles with the tactical AI on both sides: the controller's default AI, and a soak over the
// shipped battlegrounds that ends every battle, repeats it exactly and writes the losses back.
#include "ScriptedBattle.h"
#include "engine/core/GameRandom.h"
#include "game/battle/AIBattle.h"
#include "game/battle/BattleRandom.h"
#include "game/world/UnitLite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using ScriptedBattle::SetupRandom;
using ScriptedBattle::UnitRecord;
using ScriptedBattle::adoptShippedUnitTypes;

namespace {

// The second number of each entry is a share, and the shares within a record add up to 100, for
// example 70 + 20 + 10 in the first.
const BattleGroundRecord kGrounds[] = {
    {1, true, {{0, 70, 0, 0, 0}, {1, 20, 0, 0, 0}, {2, 10, 0, 0, 0}}},
    {1, false, {{1, 60, 0, 0, 0}, {0, 25, 0, 0, 0}, {3, 15, 0, 0, 0}}},
    {0, true, {{2, 55, 0, 0, 0}, {0, 25, 0, 0, 0}, {9, 20, 0, 0, 0}}},
    {1, false, {{3, 50, 0, 0, 0}, {10, 20, 0, 0, 0}, {0, 20, 0, 0, 0}, {10, 10, 0, 0, 1}}},
    {0, true, {{4, 50, 0, 0, 0}, {11, 20, 0, 0, 0}, {0, 20, 0, 0, 0}, {4, 10, 0, 0, 1}}},
};

#ifdef MERIDAN_SANITIZED_BUILD
constexpr uint32_t kSeedsPerGround = 8;
#else
// Each seed is one pairing fought twice, so five grounds with 100 seeds make 1000 battles; the
// sanitized build's 8 seeds make 80.
constexpr uint32_t kSeedsPerGround = 100;
#endif

// Every unit takes three draws, in separate statements so that their order is fixed: a type from 0
// to 27, experience from 0 to 7 and 1 to 10 men. An army therefore advances the generator by 18
// draws, and the same starting state rebuilds the same army.
std::unique_ptr<Army> sixUnits(int owner, SetupRandom& random)
{
    auto army = std::make_unique<Army>(owner, false, 0);
    for (int i = 0; i < 6; ++i) {
        const int type = int(random.next() % 28);
        const uint8_t experience = uint8_t(random.next() % 8);
        const uint8_t men = uint8_t(1 + random.next() % 10);
        army->addUnit(std::make_unique<UnitLite>(owner, type, experience, men), true);
    }
    return army;
}

struct Played {
    AIBattleOutcome outcome;
    std::vector<UnitRecord> units;
};

// Both shared generators are seeded before the controller exists, so that nothing left over from
// an earlier battle can change this one. Army b is passed first, which is why units of the board's
// first side are recorded under b.
Played playBoth(const BattleGroundRecord& ground, Army& a, Army& b, uint32_t seed)
{
    Kestra::GameRandom::seed(seed);
    ShuffleRandom::shared().seed(seed);
    Played played;
    BattleController controller(&b, &a, std::make_unique<GeneratedBattleGroundCreator>(&ground), false, false);
    controller.enter();
    played.outcome = playAIBattle(controller);
    BattleBoard& board = controller.board();
    // The records are taken before the results are written back, while each source still holds its
    // experience from before the battle and the fallen are still in their armies.
    for (const BattleUnit* unit : board.allUnits())
        played.units.push_back(UnitRecord{unit->source, unit->side == board.turn().firstSide() ? &b : &a, unit->men,
                                          unit->kills, unit->source ? unit->source->experience : 0});
    controller.writeResults();
    return played;
}

TEST(AIBattle, TheComputerSideGetsATacticalAIExceptInHotSeat)
{
    for (bool hotSeat : {false, true}) {
        BattleController controller(nullptr, nullptr, nullptr, hotSeat, true);
        std::unique_ptr<IBattleAI> ai = controller.aiFactory(controller);
        auto* tactical = dynamic_cast<TacticalAI*>(ai.get());
        EXPECT_EQ(tactical != nullptr, !hotSeat);
        if (tactical) {
            EXPECT_EQ(tactical->side(), controller.computerSide);
        }
    }
}

TEST(AIBattleSoak, EveryBattleEndsRepeatsAndWritesItsLossesBack)
{
    adoptShippedUnitTypes();
    int results[4] = {0, 0, 0, 0};
    for (size_t g = 0; g < std::size(kGrounds); ++g) {
        // One generator runs on through all seeds of a ground, so each seed meets new armies;
        // ground 0 starts from 3, ground 1 from 104732.
        SetupRandom setup{uint32_t(g * 104729 + 3)};
        for (uint32_t seed = 0; seed < kSeedsPerGround; ++seed) {
            // Kept before the armies are drawn, so that the replay can draw the same two again.
            const uint32_t setupState = setup.state;
            auto a = sixUnits(1, setup);
            auto b = sixUnits(2, setup);
            const Played played = playBoth(kGrounds[g], *a, *b, seed);
            const AIBattleOutcome& outcome = played.outcome;
            const std::string where = "ground " + std::to_string(g) + " seed " + std::to_string(seed);
            ASSERT_NE(outcome.result, AIBattleOutcome::Stuck) << where << "\n" << outcome.log;
            ++results[outcome.result];
            EXPECT_NE(outcome.log.find(" moves ("), std::string::npos) << where;

            int kills = 0;
            int deaths = 0;
            size_t survivors[2] = {0, 0};
            for (const UnitRecord& unit : played.units) {
                kills += unit.kills;
                const auto& units = unit.army->units();
                // The source is looked up by address alone and not dereferenced, because a fallen
                // unit is expected to have left its army.
                const auto found = std::find_if(units.begin(), units.end(),
                                                [&](const auto& u) { return u.get() == unit.source; });
                if (unit.men <= 0) {
                    ++deaths;
                    EXPECT_EQ(found, units.end()) << where;
                    continue;
                }
                ++survivors[unit.army == a.get() ? 0 : 1];
                ASSERT_NE(found, units.end()) << where;
                EXPECT_EQ((*found)->men, std::min(unit.men, 10)) << where;
                // Each kill adds one point of experience: a unit with 7 that killed two ends with
                // 9.
                EXPECT_EQ((*found)->experience, std::min(unit.experienceBefore + unit.kills, 20)) << where;
            }
            EXPECT_EQ(played.units.size(), 12u) << where << ": every unit stands on the board once";
            EXPECT_EQ(kills, deaths) << where;
            EXPECT_EQ(a->units().size(), survivors[0]) << where;
            EXPECT_EQ(b->units().size(), survivors[1]) << where;
            // In a decided battle exactly one army is left empty.
            if (outcome.result != AIBattleOutcome::Draw) {
                EXPECT_TRUE(a->units().empty() != b->units().empty()) << where;
            }

            // The first pair now carries its losses, so the repeat needs fresh armies; comparing
            // the whole log catches a difference at any step, not just in the result.
            SetupRandom replay{setupState};
            auto a2 = sixUnits(1, replay);
            auto b2 = sixUnits(2, replay);
            EXPECT_EQ(playBoth(kGrounds[g], *a2, *b2, seed).outcome.log, outcome.log) << where;
        }
    }
    std::printf("side 0 won %d, side 1 won %d, draws at the turn cap %d\n", results[0], results[1], results[2]);
}

}  // namespace
