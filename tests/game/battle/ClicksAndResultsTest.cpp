// The player's clicks on a fixture board, the guards of the selection, the registry's creators,
// the battleground data rule, the write-back of a board battle and a pinned army resolution.
#include "BattleFixtures.h"
#include "ScriptedBattle.h"
#include "engine/core/GameRandom.h"
#include "game/app/Game.h"
#include "game/battle/AutoResolve.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleRandom.h"
#include "game/data/RuleTables.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/UnitLite.h"

#include <gtest/gtest.h>

using namespace BattleFixtures;

namespace {

TEST(BattleClicks, TheClickStateMachine)
{
    // The settings object is shared by all tests in the process, so the difficulty is set here and
    // not taken from whatever ran before.
    GameModeSettings::instance()->setDifficulty(0);
    struct Case {
        int targetRow, targetColumn;  // the second click
        bool moving, shooting, attacking;
        const char* what;
    };
    // Own archer on row 2 column 1 with movement 2 and range 3; enemies on (2, 4) and far away on
    // (5, 6); for the melee case one alongside on (1, 1), which takes the archer's range away.
    // (4, 5) is out of reach.
    const Case cases[] = {
        {4, 5, false, false, false, "an unreachable empty hex cancels, the cursor stays there"},
        {2, 2, true, false, false, "a reachable empty hex away from enemies: a plain move"},
        {2, 3, true, false, false, "an empty hex next to an enemy: move then attack"},
        {5, 6, false, false, false, "an enemy out of range two or more away cancels"},
        {2, 4, false, true, false, "an enemy in range: a shot"},
        {1, 1, false, false, true, "an adjacent enemy: melee, even with arrows"},
    };
    for (const Case& c : cases) {
        BattleBoard board(0, false);
        board.clock().instant = true;
        BattleUnit* mine = put(board, 1, 2, 1, {.movement = 2, .range = 3, .ammunition = 2});
        put(board, 0, 2, 4);
        // This enemy is added only for the melee case. Standing alongside, it would take the
        // archer's range to 0 and turn the shot case into something else.
        if (c.attacking)
            put(board, 0, 1, 1);
        put(board, 0, 5, 6);
        board.beginTurn(1);
        board.onHexClicked(*mine->hex, 1);
        // The second click means something only while a unit is selected with its reach shown, so
        // a failure here ends the test instead of producing misleading results below.
        ASSERT_EQ(board.selection().clickState(), 1) << c.what;
        ASSERT_TRUE(board.hexAt(2, 2)->highlighted);
        BattleHex& target = *board.hexAt(c.targetRow, c.targetColumn);
        board.onHexClicked(target, 1);
        // No update() runs after the click, so the order is still in progress when it is checked.
        // A melee attack keeps the mover busy just as a move does, while a shot occupies only the
        // missile.
        EXPECT_EQ(board.mover().idle(), !c.moving && !c.attacking) << c.what;
        EXPECT_EQ(!board.missile().idle(), c.shooting) << c.what;
        if (c.shooting) {
            // From column 1 to column 4 of the same row is 3 steps, exactly the archer's range, so
            // the limit itself still counts as in range.
            EXPECT_EQ(board.selection().shotDistance(), 3) << c.what;
        }
        if (!c.moving && !c.shooting && !c.attacking) {
            EXPECT_EQ(board.selection().selectedHex(), nullptr) << c.what;
            // Both cancelling cases drop the selection, but the cursor is checked only for the
            // empty hex; the case of the distant enemy leaves it open.
            if (!target.unit) {
                EXPECT_EQ(board.selection().cursorHex(), &target) << c.what;
            }
        }
    }
}

TEST(BattleClicks, SelectionGuardsAndTheTooltip)
{
    BattleBoard board(0, false);
    // moveCursor takes the column first and the row second, the reverse of hexAt: (7, 0) here is
    // hexAt(0, 7) below.
    board.moveCursor(7, 1);
    EXPECT_EQ(board.selection().cursorHex(), nullptr) << "column 7 of an odd row is no hex";
    board.moveCursor(7, 0);
    EXPECT_EQ(board.selection().cursorHex(), board.hexAt(0, 7));

    BattleUnit* only = put(board, 1, 2, 2);
    BattleUnit* dead = put(board, 1, 2, 4);
    // A unit without men still stands on its hex, so the cycle has to pass over it by its men
    // count. The spent unit then gets itself back, which means a caller cannot take a non-null
    // result as a unit that can act.
    dead->men = 0;
    only->setSpent(true);
    EXPECT_EQ(board.nextUnit(only, false), only) << "none other can act";
    EXPECT_EQ(board.nextUnit(put(board, 0, 0, 0), false), nullptr) << "the computer's side cycles nothing";

    // The name alone is longer than the limit, so the 49 characters show that the text is cut and
    // not rejected.
    const std::string name(80, 'x');
    const std::string tooltip = board.hexTooltip(*only->hex, name, "Plain");
    EXPECT_EQ(tooltip.size(), 49u) << "the tooltip is bounded";
    // With no name the separating space stays in front of the terrain.
    EXPECT_EQ(board.hexTooltip(*board.hexAt(0, 3), "", "Plain"), " Plain");
    BattleHex bridge;
    bridge.terrain = kTerrainBridge;
    BattleHex river;
    river.terrain = kTerrainRiver;
    river.impassable = 1;
    river.setEdge(3);
    BattleHex hills;
    hills.terrain = 3;
    EXPECT_EQ(BattleBoard::terrainLabel(bridge), 72);
    EXPECT_EQ(BattleBoard::terrainLabel(river), 66);
    EXPECT_EQ(BattleBoard::terrainLabel(hills), 63);
}

TEST(BattleClicks, TheDeploymentDragSwapsMovesAndReturns)
{
    BattleBoard board(0, false);
    // The second argument of setZone is the zone mark: 0 is where side 1 may deploy, 1 is where it
    // may not. Columns without a call are not used by this test.
    for (int r = 0; r < 6; ++r) {
        board.hexAt(r, 0)->setZone(1, 0);  // side 1's zone on the left
        board.hexAt(r, 5)->setZone(1, 1);  // side 0's on the right
    }
    BattleUnit* a = put(board, 1, 0, 0);
    BattleUnit* b = put(board, 1, 2, 0);
    // One function serves both halves of a drag: the first press picks a unit up and the next one
    // drops it. The point lies low in the hex because the hit area is the lower part of the
    // picture.
    auto press = [&](int row, int column) {
        const BattleHex& hex = *board.hexAt(row, column);
        return board.handleDeploymentPress(1, hex.x + 0.5f * board.hexWidth(), hex.y + 0.8f * board.hexHeight());
    };
    EXPECT_TRUE(press(0, 0));
    board.dragFollow(0.3f, 0.2f);
    // While dragged, the picture is centred under the pointer, half a hex width to its left. Only
    // the drop changes which hex the unit stands on.
    EXPECT_EQ(a->x, 0.3f - 0.5f * board.hexWidth());
    press(2, 0);
    EXPECT_EQ(a->hex, board.hexAt(2, 0)) << "a drop on an own unit swaps";
    EXPECT_EQ(b->hex, board.hexAt(0, 0));
    // The swapped unit's picture has to move along with its hex, or it would be drawn where it no
    // longer stands.
    EXPECT_EQ(b->x, board.hexAt(0, 0)->x);
    // After the swap it is unit a that stands on (2, 0), so this press picks up the same unit
    // again.
    EXPECT_TRUE(press(2, 0));
    press(3, 5);
    EXPECT_EQ(a->hex, board.hexAt(2, 0)) << "the other side's zone sends it back";
    // The refused drop must undo the drag on screen as well, so the picture returns to the hex the
    // unit never left.
    EXPECT_EQ(a->x, board.hexAt(2, 0)->x);
    EXPECT_TRUE(press(2, 0));
    press(4, 0);
    EXPECT_EQ(a->hex, board.hexAt(4, 0)) << "an empty hex of its zone takes it";
    EXPECT_EQ(board.hexAt(2, 0)->unit, nullptr);
    EXPECT_EQ(board.selection().cursorHex(), board.hexAt(4, 0));
}

TEST(BattleGroundData, RecordsTheGameCannotGenerateAreNamed)
{
    struct Case {
        SchemaBattleGround ground;
        bool fault;
    };
    // The shares of the good record add up to 70 + 30 = 100, while 60 + 50 = 110 is refused, as is
    // a record without quotas. The last three add up to 100, so there the terrain numbers 7, 5 and
    // 12 are the fault.
    const Case cases[] = {
        {{0, 1, 1, {{0, 70, false, false}, {11, 30, false, true}}}, false},
        {{0, 0, 0, {}}, true},
        {{0, 0, 0, {{0, 60, false, false}, {1, 50, false, false}}}, true},
        {{0, 0, 0, {{7, 100, false, false}}}, true},
        {{0, 0, 0, {{5, 10, false, false}, {0, 90, false, false}}}, true},
        {{0, 0, 0, {{12, 100, false, false}}}, true},
    };
    // The trace names the terrain of the last quota, or -1 for the record without any, as back()
    // on an empty list is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(battleGroundFault(c.ground) != nullptr, c.fault) << (c.ground.quotas.empty() ? -1 : c.ground.quotas.back().terrain);
}

TEST(BattleGroundData, ACreatorNeedsAMapAHexAndARecord)
{
    BattleGroundsManager grounds;
    EXPECT_EQ(grounds.createForHex(0), nullptr) << "no map bound";
    HexMap map(4, 4);
    map.nodeAt(1, 2)->setTerrain(3);
    grounds.bindMap(&map);
    // The hex key holds the first map coordinate in the low byte and the second in the high byte,
    // so (1, 2) becomes 1 + 2 × 256 = 513.
    EXPECT_EQ(grounds.createForHex(uint16_t(1 | (2 << 8))), nullptr) << "no record for terrain 3";
    // The key of the record is the terrain number given to the map node above; that match is what
    // lets the creator find it.
    grounds.add(3, new BattleGroundRecord{0, false, {{3, 100, 0, 0, 0}}});
    EXPECT_NE(grounds.createForHex(uint16_t(1 | (2 << 8))), nullptr);
    EXPECT_EQ(grounds.createForHex(uint16_t(9 | (9 << 8))), nullptr) << "no hex there";
    grounds.clear();
    EXPECT_EQ(grounds.createForHex(uint16_t(1 | (2 << 8))), nullptr);
}

TEST(BattleResults, TheDeadLeaveTheRightArmyAndSurvivorsGoBack)
{
    ScriptedBattle::adoptShippedUnitTypes();
    Army human(1, false, 0);
    Army computer(2, false, 0);
    human.addUnit(std::make_unique<UnitLite>(1, 6, 0, 10), true);
    human.addUnit(std::make_unique<UnitLite>(1, 6, 4, 10), true);
    computer.addUnit(std::make_unique<UnitLite>(2, 1, 0, 10), true);
    // Plain pointers are kept because the write-back changes the army's list. Afterwards humanDead
    // may no longer point to a living object, so it is used only for comparing addresses before
    // that.
    UnitLite* humanDead = human.units()[0].get();
    UnitLite* humanLives = human.units()[1].get();
    UnitLite* computerLives = computer.units()[0].get();
    {
        BattleController controller(&computer, &human, nullptr, false, false);
        controller.enter();
        controller.endDeployment();
        BattleBoard& board = controller.board();
        ASSERT_EQ(board.allUnits().size(), 3u);
        // The board units are matched by their source pointer, so the test does not depend on the
        // order in which the two armies were deployed.
        for (BattleUnit* unit : board.allUnits()) {
            if (unit->source == humanDead)
                unit->men = 0;
            if (unit->source == humanLives) {
                // Twelve men is more than the ten the unit came with, which lets the write-back's
                // cap show in the result.
                unit->men = 12;
                unit->kills = 2;
            }
            if (unit->source == computerLives)
                unit->men = 3;
        }
        controller.writeResults();
    }
    ASSERT_EQ(human.units().size(), 1u);
    EXPECT_EQ(human.units()[0].get(), humanLives);
    EXPECT_EQ(humanLives->men, 10);
    // The unit starts with 4 experience and its 2 kills add one each.
    EXPECT_EQ(humanLives->experience, 6);
    ASSERT_EQ(computer.units().size(), 1u);
    EXPECT_EQ(computerLives->men, 3);
}

TEST(AutoResolve, ArmyModeOutcomeForAFixedSeed)
{
    ScriptedBattle::adoptShippedUnitTypes();
    auto run = [](uint32_t seed) {
        Army a(3, false, 0);
        Army b(4, false, 0);
        for (int type : {6, 23, 20})
            a.addUnit(std::make_unique<UnitLite>(3, type, 0, 10), true);
        for (int type : {0, 25, 13})
            b.addUnit(std::make_unique<UnitLite>(4, type, 0, 10), true);
        // The battle draws from two generators, and both need the seed. With only one set, the
        // outcome would depend on the tests that ran earlier.
        Kestra::GameRandom::seed(seed);
        ShuffleRandom::shared().seed(seed);
        autoResolveBattle(&a, &b, nullptr, nullptr, 2, 0, 666, 0, false);
        std::string out;
        // Each survivor is printed as type/men/experience and each army closes with a bar.
        // "20/10/3 | | " is thus one unit of type 20 in the first army and nobody left in the
        // second.
        for (Army* army : {&a, &b}) {
            for (const auto& unit : army->units())
                out += std::to_string(unit->type) + "/" + std::to_string(unit->men) + "/" +
                       std::to_string(unit->experience) + " ";
            out += "| ";
        }
        return out;
    };
    EXPECT_EQ(run(0), "20/10/3 | | ") << "the cavalry won alone: three kills";
    EXPECT_EQ(run(1), "6/10/0 20/10/2 | | ");
    // A second run in the same process must match the first, so no state besides the two seeds may
    // leak from one battle into the next.
    EXPECT_EQ(run(0), run(0));
}

TEST(AutoResolve, TheComputersAttackFavoursTheDefenderOfAClaimedCity)
{
    ScriptedBattle::adoptShippedUnitTypes();
    auto armies = [] {
        auto a = std::make_unique<Army>(3, false, 0);
        auto b = std::make_unique<Army>(4, false, 0);
        for (int type : {20, 21, 8})
            a->addUnit(std::make_unique<UnitLite>(3, type, 0, 10), true);
        for (int type : {1, 22})
            b->addUnit(std::make_unique<UnitLite>(4, type, 0, 10), true);
        return std::make_pair(std::move(a), std::move(b));
    };
    auto survivors = [](const Army& army) { return army.units().size(); };
    GameModeSettings::instance()->setDifficulty(1);
    for (uint32_t seed = 0; seed < 20; ++seed) {
        // Resolving a battle uses the armies up, so each of the two routes gets its own identical
        // pair.
        auto [a1, b1] = armies();
        auto [a2, b2] = armies();
        Kestra::GameRandom::seed(seed);
        ShuffleRandom::shared().seed(seed);
        resolveComputerAttack(*a1, *b1, 2, {.claimedCity = true, .attackerStronger = true});
        // Seeding again puts the second route at the same point of both streams; any difference
        // then comes from the arguments, not from the dice.
        Kestra::GameRandom::seed(seed);
        ShuffleRandom::shared().seed(seed);
        autoResolveBattle(a2.get(), b2.get(), nullptr, nullptr, kClaimedCityFavouredSide, 100, 666, 2, false);
        // Only the number of surviving units is compared, not their men or experience.
        EXPECT_EQ(survivors(*a1), survivors(*a2)) << seed;
        EXPECT_EQ(survivors(*b1), survivors(*b2)) << seed;
    }
    // Puts the shared setting back for later tests. A failed EXPECT does not leave the test, so
    // this line is still reached after one.
    GameModeSettings::instance()->setDifficulty(0);
}

}  // namespace
