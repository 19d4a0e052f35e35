// The tactical AI: its probabilities, the reach partition, one decision per tiny board, the
// cycle of steps, a look-ahead that leaves the board alone, and the duel scores.
#include "BattleFixtures.h"
#include "ScriptedBattle.h"
#include "game/battle/DuelScore.h"
#include "game/battle/TacticalAI.h"
#include "game/world/ArmiesManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <tuple>

using namespace BattleFixtures;

namespace {

// Side 0 is the opponent in the boards below. The partition and look-ahead tests also query side
// 0, so they don't depend on which side the AI plays.
constexpr uint8_t kAI = 1;

// With movement 1 it can't walk next to an enemy four hexes away, while range 4 still covers that
// distance. Ammunition must stay above zero, since a unit without it doesn't count as a shooter.
const Stats kShooter{.unitClass = 4, .movement = 1, .attackVsFoot = 1, .attackVsMounted = 1, .defence = 1,
                     .rangedAttack = 5, .range = 4, .ammunition = 3};

// Lets the board finish its animations, as the frames of the battle would.
void settle(BattleBoard& board)
{
    // An instant clock lets a few updates finish a walk or a shot that would otherwise take many
    // frames.
    board.clock().instant = true;
    // The cap of 200 updates stops a stuck animation from hanging the test. Reaching it reports
    // nothing here, so the caller's next expectation has to notice that the board didn't settle.
    for (int i = 0; i < 200 && (!board.mover().idle() || !board.missile().idle()); ++i)
        board.update(kAI);
}

// Steps the AI from the start of its turn to its first order.
const TacticalCandidate& firstOrder(TacticalAI& ai)
{
    // The first kSteps - 1 steps only prepare, and step kSteps gives the order. Fewer steps would
    // return an action without a unit. The result is read from the AI, which must therefore
    // outlive its use.
    ai.beginTurn();
    for (int i = 0; i < TacticalAI::kSteps; ++i)
        ai.step();
    return ai.lastAction();
}

// A board with random terrain (some of it impassable) and 1 to 6 units a side of random kinds.
void randomBoard(BattleBoard& board, ScriptedBattle::SetupRandom& random)
{
    // The numbers are drawn in a fixed sequence. An extra draw or a changed order here gives
    // different boards for the same seed.
    for (int r = 0; r < BattleBoard::kRows; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
            BattleHex& hex = *board.hexAt(r, c);
            hex.terrain = int(random.next() % 5);
            hex.impassable = random.next() % 8 == 0;
        }
    for (uint8_t side : {uint8_t(0), uint8_t(1)}) {
        // The remainder is 0 to 5, so a side gets 1 to 6 units and stays within the limit of six
        // that the AI accepts.
        const int count = 1 + int(random.next() % 6);
        for (int i = 0; i < count; ++i) {
            BattleHex* hex = nullptr;
            // Draws again until the hex is both unoccupied and passable, so two units don't share
            // a hex and none starts on blocked ground.
            while (!hex) {
                const int r = int(random.next() % BattleBoard::kRows);
                // The column is drawn after the row because rows differ in length. Taking the
                // remainder by this row's own size keeps the column inside it.
                BattleHex* h = board.hexAt(r, int(random.next() % unsigned(BattleBoard::rowSize(r))));
                if (!h->unit && !h->impassable)
                    hex = h;
            }
            Stats s;
            s.unitClass = int(random.next() % 5);
            s.movement = uint8_t(1 + random.next() % 4);
            s.attackVsFoot = uint8_t(1 + random.next() % 8);
            s.attackVsMounted = uint8_t(1 + random.next() % 8);
            s.defence = uint8_t(random.next() % 6);
            s.men = int8_t(1 + random.next() % 12);
            // About one unit in three can shoot. Its ammunition may come out as 0, which gives
            // units with a ranged attack that still must not count as shooters.
            if (random.next() % 3 == 0) {
                s.rangedAttack = uint8_t(1 + random.next() % 6);
                s.range = uint8_t(1 + random.next() % 4);
                s.ammunition = uint8_t(random.next() % 4);
            }
            board.placeUnit(*makeUnit(side, s), *hex);
        }
    }
}

TEST(TacticalAIProbabilities, KillsLossesAndTheCutOffRows)
{
    struct Case {
        const char* what;
        float value;
        float expected;
    };
    // The expected values follow from a hit chance of 0.6 a roll. Seven misses give 0.4^7 =
    // 0.0016384, which is kept; eight give about 0.00066, which is cut to zero. Two rolls kill one
    // man with 1 - 0.16 = 0.84. With two men, one loss has chance 0.48 among surviving outcomes of
    // 0.64, hence 0.75. Uncapped losses are 0.48 + 2 * 0.36 = 1.2. With fifteen rolls the kill
    // chance is 0, yet the capped losses are the full number of men.
    const Case cases[] = {
        {"P[7][0] is above the cut", TacticalAI::binomial(7, 0), 0.0016384f},
        {"P[8][0] is below it", TacticalAI::binomial(8, 0), 0.0f},
        {"one roll kills one man", TacticalAI::killProbability(1, 1), 0.6f},
        {"two rolls, one man", TacticalAI::killProbability(2, 1), 0.84f},
        {"more men than rolls", TacticalAI::killProbability(3, 4), 0.0f},
        {"fifteen rolls never kill", TacticalAI::killProbability(15, 1), 0.0f},
        {"survivor of two rolls with two men", TacticalAI::expectedSurvivorLosses(2, 2), 0.75f},
        {"no survivor weights", TacticalAI::expectedSurvivorLosses(15, 3), 0.0f},
        {"capped at the one man", TacticalAI::expectedCappedLosses(2, 1), 0.84f},
        {"uncapped", TacticalAI::expectedCappedLosses(2, 5), 1.2f},
        {"fifteen rolls take every man", TacticalAI::expectedCappedLosses(15, 4), 4.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, 2e-6f) << c.what;
}

TEST(TacticalAINodes, PartitionEveryHexByTheUnitsThatReachIt)
{
    // A fixed seed makes a failure repeatable, and the round number in the messages tells which
    // board it was.
    ScriptedBattle::SetupRandom random{77};
    for (int round = 0; round < 200; ++round) {
        BattleBoard board(kAI, false);
        randomBoard(board, random);
        TacticalAI ai(board, kAI, {});
        for (uint8_t side : {uint8_t(0), uint8_t(1)}) {
            // Nodes are built for both sides by the same AI, so the partition must hold for the
            // opponent's units as well as its own.
            const std::vector<TacticalNode> nodes = ai.buildNodes(side);
            uint64_t covered = 0;
            for (const TacticalNode& node : nodes) {
                // A hex may belong to one node only. An overlap with the nodes already seen would
                // give that hex two different sets of units.
                EXPECT_EQ(covered & node.hexMask, 0u) << "round " << round << " side " << int(side);
                covered |= node.hexMask;
            }
            // The nodes together must fill the whole 64-bit mask, including bits that stand for no
            // hex on the board. This stops the test at once, because the comparison below needs a
            // node for each bit.
            ASSERT_EQ(covered, ~uint64_t(0)) << "round " << round;
            // Recomputes by brute force which units reach the bit and compares that with its node.
            // If the units with side bits 1 and 4 can walk there, moving is 5 and the node must
            // hold exactly 5.
            for (int bit = 0; bit < 64; ++bit) {
                const uint64_t mask = uint64_t(1) << bit;
                uint8_t moving = 0;
                uint8_t shooting = 0;
                for (BattleUnit* unit : board.allUnits()) {
                    if (unit->side != side)
                        continue;
                    if (board.reachableHexes(*unit->hex, unit->movement, unit, false, nullptr, true, true) & mask)
                        moving |= unit->sideBit;
                    // Shooting reach needs both a ranged attack and ammunition left, and it is
                    // measured with the unit's range instead of its movement. A unit can appear in
                    // both masks of a node.
                    if (unit->rangedAttack > 0 && unit->ammunition > 0 &&
                        (board.reachableHexes(*unit->hex, unit->rangeAt(kTerrainOwnHex), unit, true, nullptr, true,
                                              false) &
                         mask))
                        shooting |= unit->sideBit;
                }
                for (const TacticalNode& node : nodes)
                    if (node.hexMask & mask) {
                        EXPECT_EQ(node.moveUnits, moving) << "round " << round << " bit " << bit;
                        EXPECT_EQ(node.rangedUnits, shooting) << "round " << round << " bit " << bit;
                    }
            }
        }
    }
}

TEST(TacticalAIDecisions, OneOrderPerTinyBoard)
{
    // A strong unit strikes the weak enemy beside it.
    {
        BattleBoard board(kAI, false);
        put(board, kAI, 2, 3);
        BattleUnit* weak = put(board, 0, 2, 4, {.men = 1});
        TacticalAI ai(board, kAI, {});
        const TacticalCandidate& order = firstOrder(ai);
        EXPECT_EQ(order.kind, TacticalCandidate::MoveAndAttack);
        EXPECT_EQ(order.target, weak);
    }
    // A shooter out of reach for a strike shoots.
    {
        BattleBoard board(kAI, false);
        BattleUnit* shooter = put(board, kAI, 2, 1, kShooter);
        BattleUnit* enemy = put(board, 0, 2, 5);
        // Checks the premise first: if the enemy were out of range, a missing shot would say
        // nothing about the AI's choice.
        ASSERT_GE(shooter->rangeAt(kTerrainOwnHex), board.hexDistance(*shooter->hex, *enemy->hex));
        TacticalAI ai(board, kAI, {});
        const TacticalCandidate& order = firstOrder(ai);
        EXPECT_EQ(order.kind, TacticalCandidate::Shoot);
        EXPECT_EQ(order.target, enemy);
    }
    // Far from a slow enemy, the unit walks to the reachable hex nearest to it.
    {
        BattleBoard board(kAI, false);
        BattleUnit* unit = put(board, kAI, 0, 0, {.movement = 2});
        // The enemy stands in the opposite corner, too far for a strike this turn, so only walks
        // are left to choose from.
        put(board, 0, 5, 6, {.movement = 1});
        BattleHex* origin = unit->hex;
        TacticalAI ai(board, kAI, {});
        const TacticalCandidate& order = firstOrder(ai);
        ASSERT_EQ(order.kind, TacticalCandidate::Move);
        // The comparison is strict, so staying put or stepping sideways would fail.
        EXPECT_LT(order.hex->distanceSum, origin->distanceSum);
        // Compares the chosen hex with those within two hexes of the start, the unit's movement.
        // None may have a smaller distanceSum, though a tie is accepted.
        for (int r = 0; r < BattleBoard::kRows; ++r)
            for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
                BattleHex* hex = board.hexAt(r, c);
                if (board.hexDistance(*origin, *hex) <= 2) {
                    EXPECT_GE(hex->distanceSum, order.hex->distanceSum) << "(" << r << "," << c << ")";
                }
            }
    }
    // Walled in, with nothing to strike: the first unit stays.
    {
        BattleBoard board(kAI, false);
        // The blocked hexes close off both upper corners, so neither AI unit can leave its hex.
        const char* rows[6] = {".#....#.", "#.....#", "........", ".......", "........", "......."};
        paint(board, rows);
        BattleUnit* first = put(board, kAI, 0, 0);
        put(board, kAI, 0, 7);
        put(board, 0, 5, 3, {.movement = 1});
        TacticalAI ai(board, kAI, {});
        const TacticalCandidate& order = firstOrder(ai);
        EXPECT_EQ(order.kind, TacticalCandidate::Move);
        EXPECT_EQ(order.unit, first);
        // Staying is expressed as a Move to the unit's own hex, so code that handles a Move must
        // accept a walk of no length.
        EXPECT_EQ(order.hex, first->hex);
    }
    // Of the hexes beside the target, the one with the largest net: ground that adds to the
    // unit's attack (class 0 on terrain 2), not the first hex nor the worst.
    {
        BattleBoard board(kAI, false);
        // Only (3,3) has terrain 2. It touches the enemy at (2,4), as do other hexes on plain
        // ground, so the terrain decides between them.
        const char* rows[6] = {"........", ".......", "........", "...2...", "........", "......."};
        paint(board, rows);
        put(board, kAI, 2, 1);
        BattleUnit* enemy = put(board, 0, 2, 4);
        TacticalAI ai(board, kAI, {});
        const TacticalCandidate& order = firstOrder(ai);
        EXPECT_EQ(order.kind, TacticalCandidate::MoveAndAttack);
        EXPECT_EQ(order.target, enemy);
        EXPECT_EQ(order.hex, board.hexAt(3, 3)) << board.dump();
    }
    // A hopeless strike still goes before any walk.
    {
        BattleBoard board(kAI, false);
        // One man with attack 1 meets defence 9, so the strike is expected to lose more than it
        // gains.
        put(board, kAI, 2, 3, {.attackVsFoot = 1, .attackVsMounted = 1, .defence = 0, .men = 1});
        BattleUnit* strong = put(board, 0, 2, 4, {.attackVsFoot = 9, .attackVsMounted = 9, .defence = 9});
        TacticalAI ai(board, kAI, {});
        const TacticalCandidate& order = firstOrder(ai);
        EXPECT_EQ(order.kind, TacticalCandidate::MoveAndAttack);
        EXPECT_EQ(order.target, strong);
        // The negative score shows that the strike was chosen for its kind. Ranking candidates by
        // score alone could let a walk win here.
        EXPECT_LT(order.score, 0.0f);
    }
}

TEST(TacticalAICycle, NineStepsThenEightAnOrderAndTheLastEndsTheTurn)
{
    BattleBoard board(kAI, false);
    BattleUnit* walker = put(board, kAI, 0, 0, {.movement = 2});
    BattleUnit* other = put(board, kAI, 0, 3, {.movement = 1});
    put(board, 0, 5, 6, {.movement = 1});
    int turnEnds = 0;
    TacticalAI ai(board, kAI, [&] { ++turnEnds; });
    ai.beginTurn();
    // Stops one step short of the order. The index starts at 1 and grows by one a step, reaching
    // kSteps when this loop ends.
    for (int i = 1; i < TacticalAI::kSteps; ++i) {
        ai.step();
        ASSERT_EQ(ai.lastAction().unit, nullptr) << "step " << i;
        EXPECT_EQ(ai.stepIndex(), i + 1);
    }
    // The starting hexes are saved before the order, because carrying it out changes the units'
    // hexes.
    BattleHex* origin[2] = {walker->hex, other->hex};
    ai.step();
    BattleUnit* first = ai.lastAction().unit;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ai.lastAction().kind, TacticalCandidate::Move);
    // The comparison serves as an index: 0 when the walker moved first, 1 when the other unit did.
    // The test thus accepts either order of units.
    EXPECT_NE(ai.lastAction().hex, origin[first == other]) << "a walk";
    EXPECT_FALSE(ai.active()) << "waits for the walk";
    // The cycle returns to step 2, not 1, because the first step runs once a turn. Later orders
    // therefore take one step fewer.
    EXPECT_EQ(ai.stepIndex(), 2);
    ai.step();
    EXPECT_EQ(ai.stepIndex(), 2) << "no step while the order is carried out";
    settle(board);
    ASSERT_TRUE(ai.active()) << "the board resumes the AI";
    // These seven steps take the index from 2 to 9 without giving an order, so the last action
    // still names the first unit. The next step gives the second order.
    for (int i = 0; i < TacticalAI::kSteps - 2; ++i)
        ai.step();
    EXPECT_EQ(ai.lastAction().unit, first);
    ai.step();
    EXPECT_EQ(ai.lastAction().unit, first == walker ? other : walker);
    EXPECT_EQ(ai.stepIndex(), 1);
    // The order has been given but its walk is still running. Ending the turn now would cut that
    // walk short, so the callback has to wait for the board.
    EXPECT_EQ(turnEnds, 0);
    settle(board);
    EXPECT_EQ(turnEnds, 1) << "the end of the last order ends the turn";

    // Every unit spent before its turn: no candidate, no order, and the turn still ends.
    walker->spent = other->spent = true;
    // A copy keeps the earlier order for comparison after the next turn has run.
    const TacticalCandidate before = ai.lastAction();
    ai.beginTurn();
    for (int i = 0; i < TacticalAI::kSteps; ++i)
        ai.step();
    EXPECT_EQ(turnEnds, 2);
    EXPECT_EQ(ai.lastAction().unit, before.unit);
    // No order may be left on the board, or it would wait for an action that nobody gave.
    EXPECT_EQ(board.turn().aiAction(), nullptr);
    EXPECT_EQ(ai.stepIndex(), 1);

    // A side without living units ends its turn at the first step.
    walker->men = other->men = 0;
    ai.beginTurn();
    ai.step();
    EXPECT_EQ(turnEnds, 3);
}

TEST(TacticalAILookAhead, LeavesEveryUnitAndHexAsItWas)
{
    ScriptedBattle::SetupRandom random{5};
    for (int round = 0; round < 100; ++round) {
        BattleBoard board(kAI, false);
        randomBoard(board, random);
        using Snapshot = std::tuple<int, int, BattleHex*, bool, uint8_t>;
        // The snapshot holds men, ammunition, hex, spent mark and kills, the values a simulated
        // fight could change. Units are compared by position in the list, so a changed order would
        // fail too.
        std::vector<Snapshot> before;
        for (const BattleUnit* unit : board.allUnits())
            before.emplace_back(unit->men, unit->ammunition, unit->hex, unit->spent, unit->kills);
        for (uint8_t side : {uint8_t(0), uint8_t(1)}) {
            TacticalAI ai(board, side, {});
            ai.beginTurn();
            // Stops before the step that gives an order, since an order may rightly change the
            // board.
            for (int i = 1; i < TacticalAI::kSteps; ++i) {
                ai.step();
                for (int r = 0; r < BattleBoard::kRows; ++r)
                    for (int c = 0; c < BattleBoard::rowSize(r); ++c) {
                        const BattleHex* hex = board.hexAt(r, c);
                        if (hex->unit) {
                            // Checked after each step and not just at the end, so a copy left on a
                            // hex for a single step is also caught. The hex and its unit must
                            // point at each other.
                            ASSERT_EQ(hex->unit->hex, hex) << "a scratch copy stood on a hex, round " << round;
                        }
                    }
            }
        }
        std::vector<Snapshot> after;
        for (const BattleUnit* unit : board.allUnits())
            after.emplace_back(unit->men, unit->ammunition, unit->hex, unit->spent, unit->kills);
        EXPECT_EQ(before, after) << "round " << round;
    }
}

TEST(TacticalAISides, AtMostSixLivingUnitsASide)
{
    BattleBoard board(kAI, false);
    for (int c = 0; c < 7; ++c)
        put(board, kAI, 0, c);
    put(board, kAI, 1, 0, {.men = 0});
    // In a debug build the constructor must die with a message containing "six". With NDEBUG
    // defined the macro merely runs the statement, and the checks below cover what happens then.
    EXPECT_DEBUG_DEATH({ TacticalAI ai(board, kAI, {}); }, "six");
#ifdef NDEBUG
    TacticalAI ai(board, kAI, {});
    EXPECT_EQ(board.allUnits()[5]->sideBit, 1u << 5);
    // Without a bit the unit can't appear in any node's mask, while the sixth keeps bit 32.
    EXPECT_EQ(board.allUnits()[6]->sideBit, 0u) << "a seventh unit is left out";
#endif
}

TEST(DuelScore, OutHittingIsPositiveAndTheScoreAntisymmetric)
{
    ScriptedBattle::SetupRandom random{11};
    for (int i = 0; i < 300; ++i) {
        auto stats = [&random] {
            UnitTypeStats s;
            s.unitClass = int(random.next() % 5);
            s.meleeAttack = uint8_t(random.next() % 10);
            s.secondAttack = uint8_t(random.next() % 10);
            s.defence = uint8_t(random.next() % 8);
            // Attack, range and ammunition can each be zero, so the pairs include units that can't
            // shoot.
            s.rangedAttack = uint8_t(random.next() % 8);
            s.range = uint8_t(random.next() % 4);
            s.ammunition = uint8_t(random.next() % 3);
            return s;
        };
        const UnitTypeStats a = stats();
        const UnitTypeStats b = stats();
        BattleUnit ua;
        // The values not drawn are the same for both units, so the scores differ only through the
        // drawn statistics.
        ua.init(0, 0, a.unitClass, 3, a.meleeAttack, a.secondAttack, a.defence, a.rangedAttack, a.range,
                a.ammunition, 0, 10, nullptr);
        BattleUnit ub;
        ub.init(1, 0, b.unitClass, 3, b.meleeAttack, b.secondAttack, b.defence, b.rangedAttack, b.range,
                b.ammunition, 0, 10, nullptr);
        // Exact equality is intended: swapping the units must give precisely the negated score,
        // with no rounding tolerance.
        EXPECT_EQ(duelScore(ua, ub), -duelScore(ub, ua));
        EXPECT_EQ(unitTypeDuelScore(a, b), duelScore(ua, ub)) << "types and battle units agree";
    }
    // Foot against foot on open ground: 7 - 3 + 3 dice against 3 - 3 + 3.
    BattleUnit strong;
    strong.init(0, 0, 0, 3, 7, 7, 3, 0, 1, 0, 0, 10, nullptr);
    BattleUnit weak;
    weak.init(1, 0, 0, 3, 3, 3, 3, 0, 1, 0, 0, 10, nullptr);
    // That is 7 dice against 3, and the four dice of difference score 2.0.
    EXPECT_EQ(duelScore(strong, weak), 2.0f);

    // By type and tier: a tier adds to the attacks of the first step.
    ScriptedBattle::adoptShippedUnitTypes();
    // These overloads look the types up by number, so the shipped types must be adopted first. A
    // type against itself at the same tier must score zero.
    EXPECT_EQ(unitTypeDuelScore(6, 0, 6, 0), 0.0f);
    EXPECT_EQ(unitTypeDuelScore(6, 1, 6, 0), 0.5f);
}

}  // namespace
