// Battles from set-up to the end without a window: sides, zones and deployment, turn order, orders
// on a fixture board, automatic resolution, and soaks of whole battles and army resolutions.
#include "BattleFixtures.h"
#include "ScriptedBattle.h"
#include "engine/core/GameRandom.h"
#include "game/app/Game.h"
#include "game/battle/AutoResolve.h"
#include "game/battle/BattleRandom.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/world/UnitLite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace BattleFixtures;
using namespace ScriptedBattle;

namespace {

// One entry of code 0 with 100 and a closing 0. The crowded record in the deployment test closes
// its entry with 1, and there the board is expected to come out blocked.
const BattleGroundRecord kOpen{0, false, {{0, 100, 0, 0, 0}}};

// Each raw pointer from makeUnit goes straight into a unique_ptr, so the vector owns the units
// until it is handed to enter(). All are made for side 0. The deployment test still counts six on
// each side, so the sides have to come from the controller and not from here.
std::vector<std::unique_ptr<BattleUnit>> battleUnits(int count, const Stats& stats = {})
{
    std::vector<std::unique_ptr<BattleUnit>> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(makeUnit(0, stats));
    return out;
}

// Pins how the constructor derives its sides from two flags. Only a human first argument without
// hot seat gives computerSide 1; the other three combinations give 0. In each row currentSide
// starts as the opposite of computerSide.
TEST(BattleFlow, SidesFollowTheHumanArmyAndHotSeat)
{
    Army a(1, false, 0);
    Army b(2, false, 0);
    struct Case {
        bool armyIsHuman, hotSeat;
        const Army* first;
        int computerSide, currentSide;
    };
    // Row two, for example: a is not human and there is no hot seat, so b becomes the first army,
    // the computer gets side 0 and side 1 is current.
    const Case cases[] = {
        {true, false, &a, 1, 0},
        {false, false, &b, 0, 1},
        {true, true, &a, 0, 1},
        {false, true, &b, 0, 1},
    };
    for (const Case& c : cases) {
        BattleController controller(&a, &b, nullptr, c.hotSeat, c.armyIsHuman);
        EXPECT_EQ(controller.firstArmy, c.first);
        EXPECT_EQ(controller.computerSide, c.computerSide);
        EXPECT_EQ(controller.currentSide, c.currentSide);
        // The board's turn object must agree with the controller, since the board judges the
        // result by its own firstSide.
        EXPECT_EQ(controller.board().turn().firstSide(), c.computerSide);
    }
}

// Deployment is tried where it cannot succeed and where it has room. Reaching the checks at all is
// part of the test: a search for a free hex without a bound would hang here.
TEST(BattleFlow, ZonesAndDeploymentEndOnACrowdedBoard)
{
    // Everything blocked but five hexes: the zones take what exists and deployment still ends.
    const BattleGroundRecord crowded{0, false, {{2, 100, 0, 0, 1}}};
    // The settings are a singleton shared by the tests, so the difficulty is set here and not
    // inherited from whichever test ran before.
    GameModeSettings::instance()->setDifficulty(0);
    Kestra::GameRandom::seed(3);
    BattleController controller(nullptr, nullptr, std::make_unique<GeneratedBattleGroundCreator>(&crowded), false,
                                false);
    BattleBoard& board = controller.board();
    // Opened by hand after the constructor and before the zones are marked, so that marking has a
    // few passable hexes in the top left corner to find.
    for (int c : {0, 1, 2})
        board.hexAt(0, c)->impassable = 0;
    controller.markDeploymentZones();
    EXPECT_TRUE(board.hexAt(0, 0)->inZone);
    controller.enter(battleUnits(6), battleUnits(4));
    int onBoard = 0;
    // Zero is expected although three hexes were opened above: they must not serve as places once
    // enter() has run.
    for (BattleUnit* unit : controller.firstUnits)
        onBoard += unit->hex != nullptr;
    EXPECT_EQ(onBoard, 0) << "a fully blocked board has no hex for anyone";

    // Open ground: 12 hexes a zone, units only inside their own.
    Kestra::GameRandom::seed(3);
    BattleController open(nullptr, nullptr, std::make_unique<GeneratedBattleGroundCreator>(&kOpen), false, false);
    open.enter(battleUnits(6), battleUnits(6));
    open.endDeployment();
    int zone[2] = {0, 0};
    // The null check is an ASSERT because the next lines read the hex; a unit left without one has
    // to stop the test.
    for (BattleUnit* unit : open.board().allUnits()) {
        ASSERT_NE(unit->hex, nullptr);
        ++zone[unit->side];
        // Comparing two booleans checks both directions at once: side 0 must stand in column 5 or
        // beyond, and side 1 must stand in columns 0 to 4.
        EXPECT_EQ(unit->side == 0, unit->hex->column >= 5) << open.board().dump();
    }
    EXPECT_EQ(zone[0], 6);
    EXPECT_EQ(zone[1], 6);
    // The same seed places the same way.
    Kestra::GameRandom::seed(3);
    // The first controller has already taken numbers from the shared stream, so it is seeded again
    // just before this one is built. Any draw added between the seed and the end of deployment on
    // one path only would make the dumps differ.
    BattleController again(nullptr, nullptr, std::make_unique<GeneratedBattleGroundCreator>(&kOpen), false, false);
    again.enter(battleUnits(6), battleUnits(6));
    again.endDeployment();
    EXPECT_EQ(again.board().dump(), open.board().dump());
}

// Covers the hand-over from deployment to the first turn. Against the computer one endDeployment()
// is enough; in hot seat the first call passes the board to the second player and only the second
// call starts the battle.
TEST(BattleFlow, TheComputerMovesFirstAndHotSeatPlayersDeployInTurn)
{
    Kestra::GameRandom::seed(8);
    BattleController single(nullptr, nullptr, std::make_unique<GeneratedBattleGroundCreator>(&kOpen), false, true);
    single.enter(battleUnits(2), battleUnits(2));
    single.endDeployment();
    // The first turn is expected after an update, not directly after endDeployment().
    single.update();
    EXPECT_EQ(single.currentSide, single.computerSide);

    BattleController seat(nullptr, nullptr, std::make_unique<GeneratedBattleGroundCreator>(&kOpen), true, false);
    seat.enter(battleUnits(2), battleUnits(2));
    BattleUnit* second = seat.secondUnits.front();
    seat.endDeployment();
    EXPECT_EQ(seat.state, BattleController::Deployment) << "the second player deploys next";
    EXPECT_NE(second->hex, nullptr);
    EXPECT_EQ(seat.currentSide, 0);
    // The second player cannot pick up the hidden first army's units.
    BattleUnit* first = seat.firstUnits.front();
    BattleBoard& board = seat.board();
    // The point is half a hex across and 0.8 of its height down. The same offsets on the second
    // player's own unit must succeed below, which shows that this refusal is due to the side and
    // not to a missed hex.
    EXPECT_FALSE(board.handleDeploymentPress(0, first->hex->x + 0.5f * board.hexWidth(),
                                             first->hex->y + board.hexHeight() * 0.8f));
    EXPECT_TRUE(board.handleDeploymentPress(0, second->hex->x + 0.5f * board.hexWidth(),
                                            second->hex->y + board.hexHeight() * 0.8f));
    seat.endDeployment();
    seat.update();
    EXPECT_EQ(seat.currentSide, 1) << "the first army's side moves first";
    // Nobody is a computer in hot seat, yet the field still holds 0. Here the side that differs
    // from computerSide begins, the reverse of the battle against the computer above.
    EXPECT_EQ(seat.computerSide, 0);
}

// Three boards in turn: a move that ends in a melee, a player's shot that is answered, and an AI
// shot that is not. The input lock is followed throughout, because it must cover the whole action
// and be released afterwards.
TEST(BattleOrders, MoveThenAttackShotWithReturnFireAndTheResult)
{
    GameModeSettings::instance()->setDifficulty(0);
    BattleBoard board(0, false);
    // With the clock instant the mover finishes within a few updates of 1, so the short capped
    // loops below are enough.
    board.clock().instant = true;
    BattleUnit* mine = put(board, 1, 2, 1, {.movement = 3});
    BattleUnit* enemyA = put(board, 0, 1, 3);
    BattleUnit* enemyB = put(board, 0, 3, 3);
    board.beginTurn(1);
    // Click the unit, then the empty hex between both enemies: a move-then-attack.
    board.onHexClicked(*mine->hex, 1);
    // The click state goes from 1, a unit selected with its reachable hexes lit, to 2, the unit
    // moved and waiting for a target.
    EXPECT_EQ(board.selection().clickState(), 1);
    EXPECT_TRUE(board.hexAt(2, 2)->highlighted);
    board.onHexClicked(*board.hexAt(2, 3), 1);
    EXPECT_TRUE(GameStateStack::instance()->inputLocked());
    // The cap makes a mover that never becomes idle fail the checks below instead of hanging the
    // test.
    for (int i = 0; i < 10 && !board.mover().idle(); ++i)
        board.update(1);
    EXPECT_EQ(mine->hex, board.hexAt(2, 3));
    EXPECT_EQ(board.selection().clickState(), 2);
    EXPECT_EQ(board.selection().targetHexes().size(), 2u);
    EXPECT_TRUE(enemyA->meleeTarget && enemyB->meleeTarget);
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());
    {
        // Declared in a block of its own so that this script is gone before the shot below sets up
        // another.
        ScriptedDraws draws(std::vector<uint32_t>(40, 0));  // every die hits
        board.onHexClicked(*enemyB->hex, 1);
        for (int i = 0; i < 10 && !board.mover().idle(); ++i)
            board.update(1);
    }
    EXPECT_TRUE(mine->spent);
    // Either flag is accepted, since the updates in the loop may already have turned the request
    // into the finished state.
    EXPECT_TRUE(board.turn().allDoneRequested() || board.turn().allDone()) << "the side's last unit has acted";
    EXPECT_LT(enemyB->men, 10);

    // A shot answered by return fire holds the lock until the return missile lands.
    BattleBoard range(0, false);
    range.clock().instant = true;
    const Stats archer{.range = 3, .ammunition = 4};
    // Columns 0 and 3 of one row are 3 apart, exactly the archers' range, so both the shot and the
    // answer are tested at the limit.
    BattleUnit* shooter = put(range, 1, 2, 0, archer);
    BattleUnit* target = put(range, 0, 2, 3, archer);
    range.beginTurn(1);
    range.onHexClicked(*shooter->hex, 1);
    ASSERT_TRUE(target->rangedTarget);
    // High draws, unlike the zeros that hit above, so that the target lives to answer. This object
    // lasts to the end of the test, so the AI shot further down runs under it too.
    ScriptedDraws draws({99, 99, 99, 99, 99, 99, 99, 99});
    range.onHexClicked(*target->hex, 1);
    EXPECT_EQ(range.selection().shotDistance(), 3);
    bool returned = false;
    // Both conditions are needed to stop: the missile may be idle between the shot and its answer
    // while the lock is still held.
    for (int i = 0; i < 40 && !(range.missile().idle() && !GameStateStack::instance()->inputLocked()); ++i) {
        range.update(1);
        // The target began with 4, so 3 means that it has fired its one return shot.
        if (target->ammunition == 3)
            returned = true;
        if (!range.missile().idle()) {
            EXPECT_TRUE(GameStateStack::instance()->inputLocked()) << "frame " << i;
        }
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(shooter->ammunition, 3);
    EXPECT_FALSE(GameStateStack::instance()->inputLocked());

    // An AI shot decides return fire at the true distance: 3 is out of a range of 2.
    BattleBoard ai(1, false);
    ai.clock().instant = true;
    BattleUnit* aiShooter = put(ai, 1, 2, 0, {.range = 3, .ammunition = 2});
    BattleUnit* shortRange = put(ai, 0, 2, 3, {.range = 2, .ammunition = 2});
    // Stands in for the AI and counts how often the board hands control back once the shot is
    // over.
    struct Resume : IResumableAI {
        int resumed = 0;
        void beginTurn() override { ++resumed; }
    } resume;
    ai.aiShoot(*aiShooter->hex, *shortRange->hex, &resume);
    for (int i = 0; i < 40 && !ai.missile().idle(); ++i)
        ai.update(1);
    // The loop stops as soon as the missile is idle; this further update gives the board a chance
    // to notice that and resume the AI.
    ai.update(1);
    EXPECT_EQ(ai.selection().shotDistance(), 3);
    EXPECT_EQ(shortRange->ammunition, 2) << "no return fire";
    // Exactly once: with none the computer's turn would stall, and with two it would be started
    // again on top of itself.
    EXPECT_EQ(resume.resumed, 1);
}

// A death clears the hex but not the unit list, and the result is read from the men left on each
// side, not from who moved last.
TEST(BattleOrders, ADeadUnitFreesItsHexAndTheBannerSpeaksForTheWinner)
{
    BattleBoard board(0, false);
    BattleUnit* dead = put(board, 0, 2, 2);
    dead->men = 0;
    board.onUnitDied(dead->hex);
    EXPECT_EQ(board.hexAt(2, 2)->unit, nullptr);
    // The unit stays in the board's list, so code walking allUnits() must expect units with no
    // men.
    EXPECT_EQ(board.allUnits().size(), 1u);

    struct Case {
        bool firstAlive, otherAlive, hotSeat;
        uint8_t currentSide;
        bool victory;
        uint8_t winner;
    };
    // firstSide 0 is the computer's in a single battle. Two players at one screen see the winner's
    // banner whichever side moved last; both sides gone is a defeat.
    const Case cases[] = {
        {false, true, false, 0, true, 1},  {false, true, false, 1, true, 1}, {true, false, false, 1, false, 0},
        {false, false, false, 1, false, 255}, {false, true, true, 0, true, 1},  {false, true, true, 1, true, 1},
        {true, false, true, 0, true, 0},   {true, false, true, 1, true, 0},  {false, false, true, 0, false, 255},
    };
    // The same survivor can give different banners. With only side 0 alive the single battle shows
    // a defeat and the hot seat a victory, and both name 0 as the winner. A winner of 255 means
    // that no side is left.
    for (const Case& c : cases) {
        BattleBoard b(0, c.hotSeat);
        put(b, 0, 0, 0)->men = c.firstAlive ? 5 : 0;
        put(b, 1, 0, 7)->men = c.otherAlive ? 5 : 0;
        // Asking only records the request; the following update settles it, taking the current
        // side as its argument.
        b.turn().askForBattleEnd();
        b.update(c.currentSide);
        EXPECT_TRUE(b.turn().battleOver());
        EXPECT_EQ(b.turn().victoryShown(), c.victory)
            << c.firstAlive << c.otherAlive << c.hotSeat << int(c.currentSide);
        EXPECT_EQ(b.turn().winnerSide(), c.winner)
            << c.firstAlive << c.otherAlive << c.hotSeat << int(c.currentSide);
    }
}

// Checks the pieces of automatic resolution one by one: the terrain chosen, the favoured side with
// its chance, and the exact order in which an exchange uses its draws.
TEST(AutoResolve, TerrainsFavouredSideAndTheCampaignRule)
{
    struct TerrainCase {
        int battle;
        unsigned campaign;
        int expected;
    };
    // A battle terrain other than 666 is kept, as 3 is here. With 666 the campaign value decides:
    // 4 gives 4, 7 leaves 666, and 0, 5 and 6 give 0.
    const TerrainCase terrains[] = {{666, 0, 0}, {666, 4, 4}, {666, 5, 0}, {666, 6, 0}, {666, 7, 666}, {3, 7, 3}};
    for (const TerrainCase& t : terrains)
        EXPECT_EQ(autoResolveTerrain(t.battle, t.campaign), t.expected);

    struct RuleCase {
        bool claimed, attackerStronger;
        int difficulty;
        FavouredSide expected;
    };
    // A claimed city gives side 1 at 100 whatever the strengths. Otherwise the stronger side is
    // favoured, side 0 being the attacker, at 70, 85 or 100 for difficulty 0, 1 or 2. A difficulty
    // outside these, such as 7, gets the middle figure, 85.
    const RuleCase rules[] = {
        {true, true, 1, {1, 100}},  {true, false, 0, {1, 100}}, {false, true, 0, {0, 70}},
        {false, false, 1, {1, 85}}, {false, true, 2, {0, 100}}, {false, false, 7, {1, 85}},
    };
    EXPECT_EQ(kClaimedCityFavouredSide, 1) << "a claimed city favours the defender";
    for (const RuleCase& r : rules)
        EXPECT_EQ(campaignFavouredSide({.claimedCity = r.claimed, .attackerStronger = r.attackerStronger},
                                       Difficulty(r.difficulty), 70, 85, 100),
                  r.expected);

    // Favoured side 1 at 100: every roll of side 1's exchanges hits, side 0's use 60; and each
    // exchange draws one target and its dice from the battle stream, none for the shuffle.
    BattleUnit a, b;
    a.init(0, 0, 0, 3, 1, 1, 3, 0, 0, 0, 0, 10, nullptr);
    b.init(1, 0, 0, 3, 1, 1, 3, 0, 0, 0, 0, 10, nullptr);
    std::vector<BattleUnit*> sideA{&a}, sideB{&b};
    // The shuffle has its own stream, so it takes nothing from the scripted draws and the count
    // below stays exact.
    ShuffleRandom::shared().seed(1);
    // Round 1, side 0: target 0, die 60 misses (60 %), reply 60 hits at side 0's chance? No: the
    // reply uses the exchange's chance (60): misses. Side 1: target 0, die 99 hits at 100, reply hits.
    ScriptedDraws draws({0, 60, 60, 0, 99, 99});
    std::vector<BattleUnit*> units[2] = {sideA, sideB};
    std::vector<UnitLite*> dead[2];
    // With one man left, side 1's single hit kills a, which ends the fight and gives b its kill.
    a.men = 1;
    fightRounds(units, 1, 100, 0, false, dead);
    EXPECT_EQ(draws.used(), 5u) << "side 0: target, die, reply; side 1: target, die (a dies, no reply)";
    EXPECT_EQ(a.men, 0);
    EXPECT_EQ(b.men, 10);
    EXPECT_EQ(b.kills, 1);
}

// The 45 hexes are filled in reading order with 20 of code 1, 20 of code 0 and 5 of code 3. Code 1
// comes first on the board, so a rule that kept the first code met in a tie would answer 1 and
// fail.
TEST(AutoResolve, ListModeOnTheBoardCountsTheMajorityTerrain)
{
    BattleController controller(nullptr, nullptr, nullptr, false, false);
    BattleBoard& board = controller.board();
    int n = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c, ++n)
            board.hexAt(r, c)->terrain = n < 20 ? 1 : n < 40 ? 0 : 3;
    // 20 of terrain 0, 20 of terrain 1, 5 of terrain 3: the lower code wins.
    EXPECT_EQ(controller.majorityTerrain(), 0);
    put(board, 0, 2, 2);
    put(board, 1, 2, 5);
    controller.autoResolve();
    controller.update();
    EXPECT_TRUE(board.turn().battleOver());
    // The inequality holds only if exactly one side survives; both alive or both gone would fail.
    EXPECT_TRUE(board.sideAlive(0) != board.sideAlive(1));
}

// Armies are resolved without a board. Each unit is remembered by address, men and experience
// beforehand, so that every survivor can be matched to its earlier self.
TEST(AutoResolve, ArmyModeSoakKeepsEveryUnitAccountedFor)
{
    adoptShippedUnitTypes();
    // The armies come from a generator of their own whose state runs on through the loop, so each
    // seed meets new armies and the whole run can still be repeated.
    SetupRandom setup{11};
    for (uint32_t seed = 0; seed < 10000; ++seed) {
        auto attacker = randomArmy(3, setup);
        auto defender = randomArmy(4, setup);
        std::vector<int> experience[2];
        const Army* armies[2] = {attacker.get(), defender.get()};
        // Only the addresses are used after the battle, never what they point to, because the
        // units that fell have left their army by then.
        std::vector<const UnitLite*> before[2];
        for (int s = 0; s < 2; ++s)
            for (const auto& unit : armies[s]->units()) {
                before[s].push_back(unit.get());
                experience[s].push_back(unit->experience);
            }
        std::vector<uint8_t> men[2];
        for (int s = 0; s < 2; ++s)
            for (const auto& unit : armies[s]->units())
                men[s].push_back(unit->men);
        // Resolution uses both the game's stream and the shuffle's, so both must be seeded for a
        // reported seed to reproduce its failure.
        Kestra::GameRandom::seed(seed);
        ShuffleRandom::shared().seed(seed);
        // The remainders vary the settings together and repeat every 24 seeds; seed 5 gives 2, 90
        // and 5. Passing 666 lets the campaign terrain decide, and seed % 8 covers the values 0 to
        // 7.
        autoResolveBattle(attacker.get(), defender.get(), nullptr, nullptr, int(seed % 3), int(seed % 2) * 90,
                          666, seed % 8, false);
        const size_t left[2] = {attacker->units().size(), defender->units().size()};
        ASSERT_TRUE((left[0] == 0) != (left[1] == 0)) << "seed " << seed;
        for (int s = 0; s < 2; ++s)
            for (const auto& unit : armies[s]->units()) {
                // Searched by address, as removing the fallen shifts the survivors' positions in
                // the army.
                const auto at = std::find(before[s].begin(), before[s].end(), unit.get());
                ASSERT_NE(at, before[s].end()) << "seed " << seed;
                const size_t k = size_t(at - before[s].begin());
                EXPECT_EQ(unit->men, men[s][k]) << "survivors keep their men, seed " << seed;
                EXPECT_GE(unit->experience, experience[s][k]) << "seed " << seed;
            }
    }
}

// Plays 1000 seeds on each ground, and each battle twice: once to check the books between the
// board's units and the armies, and once more to compare the logs.
TEST(BattleSoak, ScriptedBattlesOnEveryShippedGroundEndCleanlyAndRepeat)
{
    adoptShippedUnitTypes();
    // The battlegrounds of our rules file.
    const BattleGroundRecord grounds[] = {
        {1, true, {{0, 70, 0, 0, 0}, {1, 20, 0, 0, 0}, {2, 10, 0, 0, 0}}},
        {1, false, {{1, 60, 0, 0, 0}, {0, 25, 0, 0, 0}, {3, 15, 0, 0, 0}}},
        {0, true, {{2, 55, 0, 0, 0}, {0, 25, 0, 0, 0}, {9, 20, 0, 0, 0}}},
        {1, false, {{3, 50, 0, 0, 0}, {10, 20, 0, 0, 0}, {0, 20, 0, 0, 0}, {10, 10, 0, 0, 1}}},
        {0, true, {{4, 50, 0, 0, 0}, {11, 20, 0, 0, 0}, {0, 20, 0, 0, 0}, {4, 10, 0, 0, 1}}},
    };
    int autoResolved = 0;
    for (size_t g = 0; g < std::size(grounds); ++g) {
        SetupRandom setup{uint32_t(g * 7919 + 1)};
        for (uint32_t seed = 0; seed < 1000; ++seed) {
            // Saved before the armies are drawn, since drawing them advances the state; the replay
            // rebuilds the same two armies from it.
            const uint32_t setupState = setup.state;
            auto human = randomArmy(1, setup);
            auto computer = randomArmy(2, setup);
            const Outcome outcome = play(grounds[g], *human, *computer, seed);
            ASSERT_TRUE(outcome.finished) << "ground " << g << " seed " << seed << "\n" << outcome.log;
            autoResolved += outcome.autoResolved;
            int kills = 0;
            int deaths = 0;
            size_t survivors[2] = {0, 0};
            for (const UnitRecord& unit : outcome.units) {
                kills += unit.kills;
                const Army* army = unit.army;
                const auto& units = army->units();
                // A fallen unit's source must no longer be in its army, so it is only compared by
                // address here and not read.
                const auto found = std::find_if(units.begin(), units.end(),
                                                [&](const auto& u) { return u.get() == unit.source; });
                if (unit.men <= 0) {
                    ++deaths;
                    EXPECT_EQ(found, units.end()) << "ground " << g << " seed " << seed;
                    continue;
                }
                ++survivors[army == human.get() ? 0 : 1];
                ASSERT_NE(found, units.end()) << "ground " << g << " seed " << seed;
                // The write-back is capped: 12 men on the board would return as 10, and an
                // experience of 18 with 4 kills as 20.
                EXPECT_EQ((*found)->men, std::min(unit.men, 10));
                EXPECT_EQ((*found)->experience, std::min(unit.experienceBefore + unit.kills, 20));
            }
            // Every death must be credited to exactly one killer, so a kill counted twice or not
            // at all shows up here.
            EXPECT_EQ(kills, deaths) << "ground " << g << " seed " << seed;
            EXPECT_EQ(human->units().size(), survivors[0]) << "ground " << g << " seed " << seed;
            EXPECT_EQ(computer->units().size(), survivors[1]) << "ground " << g << " seed " << seed;
            EXPECT_TRUE(human->units().empty() != computer->units().empty()) << "ground " << g << " seed " << seed;

            // The same battle again gives the same log.
            SetupRandom replay{setupState};
            // The first play wrote its losses into the armies, so fresh ones are needed. They come
            // from a separate generator, which leaves the main one where it was for the next seed.
            auto human2 = randomArmy(1, replay);
            auto computer2 = randomArmy(2, replay);
            EXPECT_EQ(play(grounds[g], *human2, *computer2, seed).log, outcome.log) << "ground " << g << " seed " << seed;
        }
    }
    // Printed for information only; no number of capped battles makes the test fail.
    std::printf("%d of the battles reached the turn cap\n", autoResolved);
}

}  // namespace
