// The combat rules: hit values, dice, the exchanges and their replies, range, move costs and the
// write-back into the campaign unit.
#include "BattleFixtures.h"
#include "engine/core/GameRandom.h"
#include "game/battle/BattleRandom.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/UnitLite.h"

#include <gtest/gtest.h>

using namespace BattleFixtures;

namespace {

TEST(CombatRules, HitValuesFollowClassesTerrainsAndClamps)
{
    struct Case {
        int attackerClass, vsFoot, vsMounted, defenderClass, defence, attackerTerrain, defenderTerrain;
        int melee;
        const char* what;
    };
    // Without modifiers the value is attack - defence + 3: 5 - 3 + 3 = 5 in the first row. Against
    // anything but foot the second attack counts, 2 - 3 + 3 = 2, and the rider's extra defence on
    // plain makes that 1. The clamps come last: 0 - 10 + 3 is raised to 1, and 30 - 0 + 3 is
    // lowered to 15.
    const Case cases[] = {
        {0, 5, 2, 0, 3, 0, 0, 5, "foot against foot on plain"},
        {0, 5, 2, 4, 3, 0, 0, 5, "class 4 counts as foot"},
        {0, 5, 2, 2, 3, 0, 0, 1, "mounted: second attack, plain gives the rider +1 defence"},
        {0, 5, 2, 3, 3, 8, 8, 1, "class 3 on terrain 8: +1 defence"},
        {0, 5, 2, 100, 3, 0, 0, 2, "a blank unit is no foot: second attack, no modifiers"},
        {1, 5, 2, 0, 3, 0, 0, 6, "class 1 on plain attacks +1"},
        {0, 5, 2, 0, 3, 1, 0, 4, "class 0 attacks from terrain 1 at -1"},
        {0, 5, 2, 1, 3, 0, 8, 4, "class 1 defends on terrain 8 at +1"},
        {0, 5, 2, 0, 3, 0, 10, 4, "class 0 defends on terrain 10 at +1"},
        {0, 5, 2, 0, 3, kTerrainOwnHex, kTerrainOwnHex, 5, "666: no modifiers"},
        {0, 5, 2, 0, 3, kTerrainImpassable, kTerrainImpassable, 5, "impassable (5): no modifiers"},
        {0, 0, 0, 0, 10, 0, 0, 1, "clamped at 1"},
        {0, 30, 30, 0, 0, 0, 0, 15, "clamped at 15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meleeHitValue(c.attackerClass, c.vsFoot, c.vsMounted, c.defenderClass, c.defence,
                                c.attackerTerrain, c.defenderTerrain),
                  c.melee)
            << c.what;
    // Shots use the same sum with a single attack value: 4 - 2 + 3 is 5, and the shooter's terrain
    // adds 1. In the next line the two bonuses cancel out, (4 + 1) - (2 + 1) + 3 = 5.
    EXPECT_EQ(rangedHitValue(0, 4, 0, 2, 3, 0), 6) << "terrain 3 shoots at +1";
    EXPECT_EQ(rangedHitValue(2, 4, 2, 2, 0, 0), 5) << "rider on plain: +1 shot, target +1 defence";
    EXPECT_EQ(rangedHitValue(0, 0, 0, 9, 0, 0), 1);

    // The hex's battle terrain: a bridge fights as plain, an impassable hex as 5.
    BattleHex bridge;
    bridge.terrain = kTerrainBridge;
    EXPECT_EQ(bridge.battleTerrain(), 0);
    BattleHex blocked;
    // The blocked hex has an ordinary terrain number, yet its impassable flag decides the result.
    blocked.terrain = 3;
    blocked.impassable = 1;
    EXPECT_EQ(blocked.battleTerrain(), kTerrainImpassable);
}

TEST(CombatRules, DiceDrawOneValuePerRollAndAtLeastOneRollIsMade)
{
    {
        // Each draw is taken modulo 100 and hits if it is below the chance: 59 hits, 60 misses,
        // and 159 counts as 59 and hits.
        ScriptedDraws draws({59, 60, 159});
        EXPECT_EQ(rollHits(3, 60), 2);
        EXPECT_EQ(draws.used(), 3u);
    }
    {
        // A count of zero or less returns no hits and takes nothing from the stream, so later
        // rolls are not shifted.
        ScriptedDraws draws({0});
        EXPECT_EQ(rollHits(0, 60), 0);
        EXPECT_EQ(rollHits(-2, 60), 0);
        EXPECT_EQ(draws.used(), 0u);
    }
    // The shared stream at seed 0 draws 86, 0, 56, 19, 99 modulo 100: three hits at 60.
    Kestra::GameRandom::seed(0);
    EXPECT_EQ(rollHits(5, 60), 3);
}

struct ExchangeFixture : ::testing::Test {
    // The difficulty lives in a shared object: the constructor raises it for these tests, and the
    // destructor sets it back to 0 even when a test fails.
    ExchangeFixture() { GameModeSettings::instance()->setDifficulty(2); }
    ~ExchangeFixture() override { GameModeSettings::instance()->setDifficulty(0); }
    BattleBoard board{0, false};
};

TEST_F(ExchangeFixture, MeleeRepliesWithTheSameChanceAndTheDeadDoNotReply)
{
    // Attack 1 against defence 3: one die each way.
    const Stats weak{.attackVsFoot = 1, .attackVsMounted = 1, .defence = 3};
    struct Case {
        uint8_t attackerSide;
        int8_t defenderMen;
        uint32_t attackDie, replyDie;
        int override;
        int attackerMen, defenderMen2, attackerKills, defenderKills;
        size_t draws;
        const char* what;
    };
    // Attack 1 against defence 3 gives 1 - 3 + 3 = 1, hence one die each way. At 74 % a roll of 73
    // hits and 74 misses. The chance follows the side that attacks, so the human's reply in the
    // first two rows is rolled at 74 too, and the computer's reply to the human at 60.
    const Case cases[] = {
        {0, 5, 73, 73, 0, 9, 4, 0, 0, 2, "computer side on hard: 73 hits both ways (74 %)"},
        {0, 5, 74, 74, 0, 10, 5, 0, 0, 2, "74 misses both ways"},
        {1, 5, 60, 60, 0, 10, 5, 0, 0, 2, "the human side rolls at 60: 60 misses"},
        {1, 5, 99, 99, 100, 9, 4, 0, 0, 2, "override 100 hits every roll"},
        {1, 1, 0, 0, 0, 10, 0, 1, 0, 1, "the dead defender does not reply"},
    };
    for (const Case& c : cases) {
        // A new board for each case, so the units and the pending end check of one case cannot
        // carry over into the next.
        BattleBoard fresh{0, false};
        BattleUnit* attacker = put(fresh, c.attackerSide, 2, 3, weak);
        Stats defenderStats = weak;
        defenderStats.men = c.defenderMen;
        BattleUnit* defender = put(fresh, uint8_t(!c.attackerSide), 2, 4, defenderStats);
        // The attack's die is drawn first and the reply's second. Both are always scripted, so the
        // draw count can show that a dead defender left the second one untouched.
        ScriptedDraws draws({c.attackDie, c.replyDie});
        defender->takeMeleeAttack(*attacker, 0, 0, c.override, {.quiet = false, .visual = true});
        EXPECT_EQ(attacker->men, c.attackerMen) << c.what;
        EXPECT_EQ(defender->men, c.defenderMen2) << c.what;
        // Kills count destroyed units, not lost men: a defender going from 5 to 4 gives none, one
        // going from 1 to 0 gives one.
        EXPECT_EQ(attacker->kills, c.attackerKills) << c.what;
        EXPECT_EQ(defender->kills, c.defenderKills) << c.what;
        EXPECT_EQ(draws.used(), c.draws) << c.what;
        // Only a unit's death can end the battle, so the check is requested just in the case where
        // the defender falls to 0 men.
        EXPECT_EQ(fresh.turn().battleEndCheckPending(), c.defenderMen2 == 0) << c.what;
    }
}

TEST_F(ExchangeFixture, ReturnFireNeedsAmmunitionRangeAndNoEnemyAlongside)
{
    const Stats archer{.rangedAttack = 0, .range = 2, .ammunition = 3};
    struct Case {
        uint8_t targetAmmunition, targetRange;
        int distance;
        bool enemyAlongside;
        int8_t targetMen;
        bool firedBack;
        const char* what;
    };
    const Case cases[] = {
        {3, 2, 2, false, 10, true, "in range with arrows"},
        {0, 2, 2, false, 10, false, "no ammunition"},
        {3, 1, 2, false, 10, false, "out of range"},
        {3, 2, 2, true, 10, false, "an enemy alongside: range 0"},
        {3, 2, 2, false, 1, false, "dead targets do not fire back"},
    };
    for (const Case& c : cases) {
        BattleBoard fresh{0, false};
        BattleUnit* shooter = put(fresh, 1, 2, 1, archer);
        Stats targetStats = archer;
        targetStats.ammunition = c.targetAmmunition;
        targetStats.range = c.targetRange;
        targetStats.men = c.targetMen;
        BattleUnit* target = put(fresh, 0, 2, 3, targetStats);
        // This unit belongs to the shooter's side and stands next to the target on (2, 3). The
        // shooter on (2, 1) has no enemy beside it and keeps its own range.
        if (c.enemyAlongside)
            put(fresh, 1, 2, 4);
        // A draw of 0 hits at these chances, so each die rolled costs a man and a reply, if there
        // is one, is sure to show in the shooter's losses.
        ScriptedDraws draws(std::vector<uint32_t>(8, 0));
        EXPECT_EQ(target->takeRangedAttack(*shooter, c.distance, 0, 0, 0, {.quiet = false, .visual = true}), c.firedBack) << c.what;
        // The shooter pays for its shot in all cases, 3 down to 2. The target pays only if it
        // really fires back.
        EXPECT_EQ(shooter->ammunition, 2) << c.what;
        EXPECT_EQ(target->ammunition, c.firedBack ? c.targetAmmunition - 1 : c.targetAmmunition) << c.what;
        EXPECT_EQ(shooter->men, c.firedBack ? 9 : 10) << c.what;
    }
}

TEST(CombatRules, RangeMoveCostAndWriteBack)
{
    BattleUnit unit;
    unit.init(0, 0, 0, 3, 1, 1, 1, 0, 0, 0, 0, 10, nullptr);
    // Terrain 9 lowers the range by 1. For a range of 0 an unsigned byte would wrap round to 255,
    // so the result has to stop at 0.
    EXPECT_EQ(unit.rangeAt(9), 0) << "range 0 at -1 stays 0, not 255";
    unit.range = 2;
    // Terrain 10 adds 1 to the range of 2.
    EXPECT_EQ(unit.rangeAt(10), 3);
    // The range is 2 by now, but without ammunition the unit cannot use it.
    EXPECT_EQ(unit.shootingRange(), 0) << "no ammunition";
    EXPECT_EQ(unit.moveCost(kTerrainImpassable), 255);
    unit.ignoresTerrain = 1;
    // 255 stands for a hex that cannot be entered. Ignoring terrain lowers the cost of rough
    // ground, here from 2 to 1, but does not open a barrier.
    EXPECT_EQ(unit.moveCost(kTerrainRiver), 255) << "ignoring terrain still cannot cross rivers";
    EXPECT_EQ(unit.moveCost(1), 1);
    unit.ignoresTerrain = 0;
    EXPECT_EQ(unit.moveCost(1), 2);

    UnitLite source(3, 4, 18, 10);
    unit.source = &source;
    unit.men = 12;
    unit.kills = 3;
    unit.writeBack();
    // The cap is applied to the board unit as well as to the campaign unit, so both show 10 after
    // the write-back.
    EXPECT_EQ(unit.men, 10);
    EXPECT_EQ(source.men, 10) << "a garrison survivor with 12 men returns with 10";
    EXPECT_EQ(source.experience, 20) << "18 + 3 is capped at 20";

    BattleUnit scratch;
    // After reset() the unit has no campaign unit behind it. writeBack() then leaves even the cap
    // of 10 out, and the men stay at 12.
    scratch.reset();
    scratch.men = 12;
    scratch.writeBack();
    EXPECT_EQ(scratch.men, 12) << "no source: nothing happens";
    scratch.takeFractionalLosses(2.9f);
    // Of 2.9 losses only the 2 whole ones are taken: 12 - 2 = 10.
    EXPECT_EQ(scratch.men, 10);
    scratch.takeFractionalLosses(40.0f);
    // Losses beyond the men left stop at 0, so the count never turns negative.
    EXPECT_EQ(scratch.men, 0);
}

}  // namespace
