// A computer player's joint attacks, work lists, orders and unit exchanges, and what it forgets when armies disappear and cities change hands.
#include "AIFixture.h"

#include "game/ai/AITarget.h"
#include "game/ai/ArmyGroups.h"
#include "game/campaign/CampaignAction.h"
#include "game/campaign/MapScroller.h"
#include "game/world/ArmyCommands.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/UnitLite.h"

#include <algorithm>

using namespace AITest;

namespace {

class RecordingCommands : public ArmyCommands {
public:
    bool queueMove(HexMap&, Army* army, const std::vector<uint16_t>& path) override
    {
        moved.push_back(army);
        return !path.empty();
    }
    void queueAttack(Army* army, uint16_t hex) override
    {
        attacked.push_back(army);
        attackedHexes.push_back(hex);
    }
    std::vector<Army*> moved, attacked;
    std::vector<uint16_t> attackedHexes;
};

class Orders : public AIFixture {
protected:
    Orders()
    {
        CitiesManager::instance()->setArmyCommands(&commands);
        ai().setTurnSink(&sink);
    }
    ~Orders() override
    {
        CitiesManager::instance()->setArmyCommands(nullptr);
        ai().setTurnSink(nullptr);
    }

    // One row of 16 hexes: the human 0, computers 1 and 2, cities at 0, 1 and 2.
    AIPlayer* setUp()
    {
        makeMap(16, 1);
        addNations(3, {0});
        return computer(1);
    }

    // A field army of type-0 units with these men, standing on its hex, its turn started.
    static Army* armyOfMen(int owner, uint16_t position, const std::vector<int>& men)
    {
        Army* army = addArmy(owner, position, std::vector<int>(men.size(), 0));
        for (size_t i = 0; i < men.size(); ++i)
            army->units()[i]->men = uint8_t(men[i]);
        return army;
    }
    // The men of each unit, most first.
    static std::vector<int> menOf(const Army& army)
    {
        std::vector<int> men;
        for (const auto& unit : army.units())
            men.push_back(unit->men);
        std::sort(men.rbegin(), men.rend());
        return men;
    }
    // Whether an army of that creation serial is still in the world.
    static bool stillStanding(uint64_t serial)
    {
        const auto& all = ArmiesManager::instance()->allArmies();
        return std::any_of(all.begin(), all.end(), [serial](const Army* army) { return army->serial() == serial; });
    }
    void step(AIPlayer* player)
    {
        ai().setWorldIdle(true);
        ai().stepAI(player);
    }

    static std::vector<Army*> armiesOf(const std::vector<AIPlayer::JointAttack>& pairs)
    {
        std::vector<Army*> armies;
        for (const auto& pair : pairs)
            armies.push_back(pair.first);
        return armies;
    }

    RecordingCommands commands;
    TurnSink sink;
    CampaignRules rules;
};

TEST_F(Orders, AJointAttackNeedsAStrongAttackerReachedFromAHumanTarget)
{
    AIPlayer* player = setUp();
    addArmy(0, hex(8, 0), {0});  // the human target
    Army* attacker = addArmy(1, hex(6, 0), {0, 0, 0, 0, 0});
    Army* strong = addArmy(1, hex(10, 0), {0, 0, 0, 0});
    addArmy(1, hex(9, 0), {0, 0, 0});     // too weak to join
    addArmy(2, hex(7, 0), {0, 0, 0, 0});  // another computer's
    addArmy(1, hex(12, 0), {0, 0, 0, 0}); // beyond the range

    std::vector<Army*> companions;
    EXPECT_TRUE(player->gatherJointAttack(hex(8, 0), attacker, companions));
    EXPECT_EQ(companions, std::vector<Army*>{strong});

    companions.clear();
    player->markBusy(strong);
    EXPECT_FALSE(player->gatherJointAttack(hex(8, 0), attacker, companions));  // nobody idle to join
    EXPECT_FALSE(player->gatherJointAttack(hex(8, 0), strong, companions));    // 4 units are not enough
    EXPECT_FALSE(player->gatherJointAttack(hex(7, 0), attacker, companions));  // a computer's army
    EXPECT_FALSE(player->gatherJointAttack(hex(2, 0), attacker, companions));  // too far away
}

TEST_F(Orders, JointAttacksQueueWeakestFirstAndTheStrongestMovesFirst)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    std::vector<Army*> ordered;
    struct Recorder : RecordingCommands {
        std::vector<Army*>* ordered;
        bool queueMove(HexMap& m, Army* army, const std::vector<uint16_t>& path) override
        {
            ordered->push_back(army);
            return RecordingCommands::queueMove(m, army, path);
        }
        void queueAttack(Army* army, uint16_t) override { ordered->push_back(army); }
    } recorder;
    recorder.ordered = &ordered;
    CitiesManager::instance()->setArmyCommands(&recorder);

    Army* human = addArmy(0, hex(8, 0), {0});
    Army* medium = addArmy(1, hex(7, 0), {0, 0, 0, 0, 0});
    Army* strong = addArmy(1, hex(9, 0), {0, 0, 0, 0, 0, 0});
    Army* weak = addArmy(1, hex(4, 0), {0, 0, 0, 0});
    player->queueJointAttack({medium, strong, weak}, hex(8, 0));
    player->queueJointAttack({medium}, hex(8, 0));  // the same pair once only
    EXPECT_EQ(armiesOf(player->jointAttacks()), (std::vector<Army*>{weak, medium, strong}));
    EXPECT_EQ(player->jointAttacks().front().second, findArmyTarget(*human, 1));
    // A city on the hex is the target.
    player->queueJointAttack({weak}, CitiesManager::instance()->cityAt(2)->position());
    EXPECT_TRUE(player->jointAttacks().back().second->isCity());
    player->queueJointAttack({weak}, hex(15, 0));  // nothing there
    EXPECT_EQ(player->jointAttacks().size(), 4u);

    // Phase 12 gives one order a step from the back; an army met again is busy and dropped.
    player->setPhase(12);
    for (int step = 0; step < 10 && player->phase() != 14; ++step) {
        ai().setWorldIdle(true);
        ai().stepAI(player);
    }
    EXPECT_EQ(player->phase(), 14);
    EXPECT_TRUE(player->jointAttacks().empty());
    // The weak army's move onto the city's hex is followed by its attack there.
    EXPECT_EQ(ordered, (std::vector<Army*>{weak, weak, strong, medium}));
    EXPECT_EQ(player->busyCount(), 3u);
    CitiesManager::instance()->setArmyCommands(&commands);
}

TEST_F(Orders, ARemovedArmyLeavesEveryListAndItsTargetGoes)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    Army* human = addArmy(0, hex(8, 0), {0, 0});
    Army* a = addArmy(1, hex(5, 0), {0});
    Army* b = addArmy(1, hex(6, 0), {0});
    City* city = CitiesManager::instance()->cityAt(2);
    // The turn runs: removing the human army sends it back to planning without its target. It
    // stops before the army planning, which would give the two armies merge targets.
    while (player->phase() < 4) {
        ai().setWorldIdle(true);
        ai().stepAI(player);
    }
    ArmyTarget* atHuman = findOrCreateArmyTarget(*human, 1);
    player->commitAssignment(a, atHuman, 1.0f);
    player->commitAssignment(b, atHuman, 1.0f);
    player->commitAssignment(a, findOrCreateCityTarget(*city, 1), 1.0f);
    player->queueJointAttack({a, b}, hex(8, 0));
    player->markBusy(a);
    EXPECT_EQ(atHuman->assignedCount(), 2);
    EXPECT_EQ(b->groupNext(), human);  // sent against it, linked to it
    ArmiesManager::instance()->removeArmy(human);
    EXPECT_EQ(player->phase(), 2);
    EXPECT_EQ(targetCount(1), 1u);  // the city's
    EXPECT_EQ(player->assignments().size(), 1u);
    EXPECT_TRUE(player->jointAttacks().empty());
    EXPECT_FALSE(b->isInGroup());
    EXPECT_TRUE(player->isBusy(a));
    EXPECT_EQ(player->busyCount(), 1u);

    // Removing an own army takes it out of the busy armies and its assignment off the city.
    CityTarget* cityTarget = findCityTarget(*city, 1);
    ASSERT_NE(cityTarget, nullptr);
    ArmiesManager::instance()->removeArmy(a);
    EXPECT_EQ(player->busyCount(), 0u);
    EXPECT_TRUE(player->assignments().empty());
    EXPECT_EQ(cityTarget->assignedCount(), 0);
}

TEST_F(Orders, ACityChangingHandsMidTurnDropsItsTargetAndReplans)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    Army* a = addArmy(1, hex(5, 0), {0});
    City* city = CitiesManager::instance()->cityAt(2);
    while (player->phase() < 6) {
        ai().setWorldIdle(true);
        ai().stepAI(player);
    }
    player->commitAssignment(a, findOrCreateCityTarget(*city, 1), 1.0f);
    findOrCreateCityTarget(*CitiesManager::instance()->cityAt(0), 1);
    CitiesManager::instance()->transferCity(1, city, {.notifyAI = true});
    EXPECT_EQ(player->phase(), 2);
    EXPECT_EQ(findCityTarget(*city, 1), nullptr);
    EXPECT_NE(findCityTarget(*CitiesManager::instance()->cityAt(0), 1), nullptr);
    EXPECT_TRUE(player->assignments().empty());
}

TEST_F(Orders, ATurnStartsWithNoTargetsAndTheHumanArmiesNearComputerCities)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    // City distances: every hex lies |x - city x| from each city (cities at 0, 1 and 2).
    const auto& cities = CitiesManager::instance()->allCities();
    for (int x = 0; x < 16; ++x) {
        node(x, 0).allocCityDistances(cities.size());
        for (size_t i = 0; i < cities.size(); ++i)
            node(x, 0).setCityDistance(i, uint8_t(std::abs(x - int(cities[i]->position() & 0xFF))));
    }
    Army* near = addArmy(0, hex(4, 0), {0});   // 2 from computer 2's city
    Army* edge = addArmy(0, hex(5, 0), {0});   // 3: not below the radius
    Army* own = addArmy(1, hex(3, 0), {0});
    findOrCreateArmyTarget(*near, 2);          // left over from another turn
    findOrCreateDefendPointTarget(hex(9, 0), 1);
    player->markBusy(own);
    player->queueJointAttack({own}, hex(4, 0));

    ai().setWorldIdle(true);
    ai().stepAI(player);
    EXPECT_EQ(player->phase(), 1);
    EXPECT_EQ(targetCount(1) + targetCount(2), 0u);
    EXPECT_EQ(player->busyCount(), 0u);
    EXPECT_TRUE(player->jointAttacks().empty());
    EXPECT_TRUE(player->isThreatArmy(near));
    EXPECT_FALSE(player->isThreatArmy(edge));
    EXPECT_FALSE(player->isThreatArmy(own));

    // The end of the turn empties everything again.
    findOrCreateCityTarget(*cities[0], 1);
    player->markBusy(own);
    while (sink.ends == 0) {
        ai().setWorldIdle(true);
        ai().stepAI(player);
    }
    EXPECT_EQ(targetCount(1), 0u);
    EXPECT_EQ(player->busyCount(), 0u);
}

TEST_F(Orders, ADeadComputerForgetsARemovedArmyToo)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    Army* human = addArmy(0, hex(8, 0), {0});
    AIPlayer* dead = computer(2);
    findOrCreateArmyTarget(*human, 2);
    CitiesManager::instance()->transferCity(1, CitiesManager::instance()->cityAt(2), {.notifyAI = true});
    ASSERT_FALSE(PlayersManager::instance()->isAlive(dead));
    ArmiesManager::instance()->removeArmy(human);
    EXPECT_EQ(targetCount(2), 0u);
    (void)player;
}

TEST_F(Orders, AJumpOrderLeavesTheWorldIdleAgainAndTheTurnRunsToItsEnd)
{
    // The map's frame without a window: the move display jumps computer armies, the camera rests.
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    GameModeSettings::instance()->setMoveDisplay(1);
    ActionQueue queue(*AIManager::instance());
    struct QueueingCommands : ArmyCommands {
        ActionQueue* queue;
        bool queueMove(HexMap& m, Army* army, const std::vector<uint16_t>& path) override
        {
            queue->push(std::make_unique<MoveArmyAction>(WorldServices::fromSingletons(), m, army, path));
            return !path.empty();
        }
    } orders;
    orders.queue = &queue;
    CitiesManager::instance()->setArmyCommands(&orders);
    MapScroller camera(CampaignServices::fromSingletons());
    addArmy(0, hex(12, 0), {0});
    Army* army = addArmy(1, hex(4, 0), {0, 0, 0, 0, 0});
    auto frame = [&] {
        ai().stepAI(player);
        camera.update();
        queue.pump();
    };

    ai().setWorldIdle(true);
    int frames = 0;
    for (; frames < 100 && player->phase() != 12; ++frames)
        frame();
    player->queueJointAttack({army}, hex(12, 0));
    for (; frames < 200 && sink.ends == 0; ++frames)
        frame();
    EXPECT_EQ(sink.ends, 1);
    EXPECT_EQ(army->position(), hex(7, 0));  // one turn's way toward the human army
    EXPECT_TRUE(queue.empty());
    CitiesManager::instance()->setArmyCommands(&commands);
}

TEST_F(Orders, AnExchangeMovesEveryUnitThatFitsElseSwapsTheStrongestInTurn)
{
    AIPlayer* player = setUp();
    // A city of computer 1 with a planner whose garrison waits no delay.
    City* city = addCity(1, hex(10, 0));
    CitiesManager::instance()->indexCities();
    CityBuildPlanner* planner = player->cityAI().addPlanner(city, false);
    ASSERT_EQ(planner->delay(), 0);

    struct Case {
        const char* name;
        std::vector<int> a, b;  // men of each unit; unit strength follows the men
        bool garrison;
        uint8_t reserve;
        std::vector<int> endA, endB;  // no units left: A is gone
    };
    const Case cases[] = {
        {"a swap by strength, B's turn first", {9, 8, 3, 2, 2, 1}, {7, 6, 5, 5}, false, 0, {8, 6, 2, 1}, {9, 7, 5, 5, 3, 2}},
        {"everything fits into B", {4, 3}, {7, 6, 5}, false, 0, {}, {7, 6, 5, 4, 3}},
        {"two full armies keep their units", {6, 5, 4, 3, 2, 1}, {9, 9, 9, 9, 9, 9}, false, 0, {6, 5, 4, 3, 2, 1}, {9, 9, 9, 9, 9, 9}},
        {"a garrison filled to six", {9, 8}, {7, 6, 5, 4}, true, 0, {}, {9, 8, 7, 6, 5, 4}},
        {"a recruiting garrison keeps a slot", {9, 8}, {7, 6, 5, 4}, true, 1, {8, 6, 4}, {9, 7, 5}},
        {"a recruiting garrison of five", {9, 8, 7}, {6, 5, 4, 3, 2}, true, 1, {9, 8, 7, 6, 4, 2}, {5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Army* a = armyOfMen(1, hex(11, 0), c.a);
        Army* b = nullptr;
        if (c.garrison) {
            b = &city->garrison();
            b->clearUnits(false);
            for (int men : c.b)
                b->addUnit(std::make_unique<UnitLite>(1, 0, 0, uint8_t(men)), true);
        } else {
            b = armyOfMen(1, hex(12, 0), c.b);
        }
        const uint64_t serialA = a->serial();
        player->exchangeInto(a, b, c.reserve);

        EXPECT_EQ(menOf(*b), c.endB);
        EXPECT_EQ(player->isBusy(b), !c.garrison);
        if (c.endA.empty()) {
            EXPECT_FALSE(stillStanding(serialA));
            EXPECT_EQ(player->busyCount(), c.garrison ? 0u : 1u);
        } else {
            EXPECT_EQ(menOf(*a), c.endA);
            EXPECT_TRUE(player->isBusy(a));
            EXPECT_EQ(a->movementLeft(), 0);
            ArmiesManager::instance()->removeArmy(a);
        }
        EXPECT_EQ(planner->delay(), c.garrison ? TuningParams::current().AS_SUMMON_TURN_DELAY : 0);
        if (!c.garrison)
            ArmiesManager::instance()->removeArmy(b);
        ASSERT_EQ(player->busyCount(), 0u);
    }
}

TEST_F(Orders, APendingOrderJoinsWhatIsOwnAndAttacksAnythingElse)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    City* city = addCity(1, hex(10, 0));
    CitiesManager::instance()->indexCities();
    city->setFlag(City::FlagAIRecruit, true);
    for (int i = 0; i < 4; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);
    addArmy(0, hex(13, 0), {0});

    // Into the recruiting city's garrison, which keeps a slot free: a swap instead of a merge.
    Army* a = armyOfMen(1, hex(11, 0), {10, 10});
    player->queuePendingOrder(a, hex(10, 0));
    step(player);
    EXPECT_EQ(player->phase(), 12);
    EXPECT_EQ(city->garrison().unitCount(), 3u);
    EXPECT_EQ(a->unitCount(), 3u);
    EXPECT_TRUE(player->isBusy(a));
    EXPECT_FALSE(player->isBusy(&city->garrison()));
    EXPECT_EQ(player->pendingOrderArmy(), nullptr);
    EXPECT_EQ(player->pendingOrderHex(), 0xFFFF);

    // A human army and an empty hex are attacked.
    Army* b = armyOfMen(1, hex(12, 0), {10});
    Army* c = armyOfMen(1, hex(5, 0), {10});
    player->queuePendingOrder(b, hex(13, 0));
    step(player);
    player->queuePendingOrder(c, hex(6, 0));
    step(player);
    EXPECT_EQ(commands.attacked, (std::vector<Army*>{b, c}));
    EXPECT_EQ(commands.attackedHexes, (std::vector<uint16_t>{hex(13, 0), hex(6, 0)}));
    EXPECT_TRUE(player->isBusy(b) && player->isBusy(c));
    EXPECT_EQ(player->phase(), 12);
}

TEST_F(Orders, AMergeThatEmptiesTheMovingArmyLeavesNoBusyEntryAndTheTurnStillEnds)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    Army* a = armyOfMen(1, hex(5, 0), {10, 10});
    Army* b = armyOfMen(1, hex(6, 0), {10, 10, 10});
    const uint64_t serialA = a->serial();
    for (int steps = 0; steps < 20 && player->phase() != 12; ++steps)
        step(player);
    ASSERT_EQ(player->phase(), 12);
    player->queuePendingOrder(a, hex(6, 0));

    step(player);
    EXPECT_FALSE(stillStanding(serialA));
    EXPECT_EQ(b->unitCount(), 5u);
    EXPECT_EQ(player->busyCount(), 1u);
    EXPECT_TRUE(player->isBusy(b));
    EXPECT_EQ(player->pendingOrderArmy(), nullptr);
    EXPECT_EQ(player->phase(), 2);  // the removal sends the turn back to planning
    for (int steps = 0; steps < 100 && sink.ends == 0; ++steps)
        step(player);
    EXPECT_EQ(sink.ends, 1);
    EXPECT_EQ(player->busyCount(), 0u);
}

TEST_F(Orders, PhaseTwelveGivesJointAttacksThenAssignmentsOneOrderAStep)
{
    // Two rows, so that the joint attack on the second leaves the first free to pass.
    makeMap(16, 2);
    addNations(3, {0});
    AIPlayer* player = computer(1);
    player->initForCampaign(map.get(), &rules);
    Army* human = addArmy(0, hex(15, 0), {0});
    Army* idle = armyOfMen(1, hex(3, 0), {5});
    Army* busy = armyOfMen(1, hex(4, 0), {10});
    Army* tired = armyOfMen(1, hex(5, 0), {10});
    Army* worn = armyOfMen(1, hex(6, 0), {2, 2});  // misses most of its men: rests without a draw
    Army* fresh = armyOfMen(1, hex(7, 0), {10});
    Army* joint = armyOfMen(1, hex(11, 1), {10, 9});
    ArmyTarget* target = findOrCreateArmyTarget(*human, 1);
    for (Army* army : {busy, tired, worn, fresh})
        player->commitAssignment(army, target, 1.0f);
    player->queueJointAttack({joint}, hex(15, 0));
    player->markBusy(busy);
    tired->clearMovementLeft();
    player->setPhase(12);

    struct After {
        size_t moved, assignments;
        int phase;
    };
    const After expected[] = {
        {1, 4, 12},  // the joint attack first
        {1, 3, 12},  // a busy army's entry costs a step and gives no order
        {1, 2, 12},  // so does one whose army cannot move
        {1, 1, 12},  // a worn army rests instead of moving
        {2, 0, 12},
        {2, 0, 14},
        {2, 0, 15},  // idle armies refilled, nothing busy any more
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        step(player);
        EXPECT_EQ(commands.moved.size(), expected[i].moved);
        EXPECT_EQ(player->assignments().size(), expected[i].assignments);
        EXPECT_EQ(player->phase(), expected[i].phase);
    }
    EXPECT_EQ(commands.moved, (std::vector<Army*>{joint, fresh}));
    EXPECT_TRUE(commands.attacked.empty());
    EXPECT_EQ(menOf(*worn), (std::vector<int>{10, 10}));
    EXPECT_EQ(worn->movementLeft(), 0);
    EXPECT_EQ(menOf(*idle), (std::vector<int>{10}));
    EXPECT_EQ(idle->movementLeft(), 0);
    EXPECT_EQ(menOf(*joint), (std::vector<int>{10, 9}));  // busy: not refilled
    EXPECT_EQ(player->busyCount(), 0u);
}

TEST_F(Orders, AGatheringGroupWaitsForItsLeaderThenTheLeaderJoinsItsNearestMember)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    Army* g1 = armyOfMen(1, hex(4, 0), {10});
    Army* leader = armyOfMen(1, hex(6, 0), {10});  // nearest to the members' mean hex
    Army* g3 = armyOfMen(1, hex(8, 0), {10});
    Army* alone = armyOfMen(1, hex(11, 0), {10});
    DefendPointTarget* point = findOrCreateDefendPointTarget(hex(14, 0), 1);
    player->commitAssignment(leader, point, 1.0f);
    player->commitAssignment(alone, point, 1.0f);
    ArmyGroups::instance().link(*g1, *leader);
    ArmyGroups::instance().join(*g3, *g1);  // g1 -> leader -> g3 -> g1
    ASSERT_EQ(ArmyGroups::instance().memberCount(*leader), 3);
    player->setPhase(12);

    step(player);  // the leader is passed over
    EXPECT_EQ(commands.moved, std::vector<Army*>{alone});
    EXPECT_FALSE(player->groupWaitDone());
    step(player);  // only the leader is left: the wait is over, no order
    EXPECT_EQ(commands.moved, std::vector<Army*>{alone});
    EXPECT_TRUE(player->groupWaitDone());
    EXPECT_EQ(player->assignments().size(), 1u);
    step(player);  // the leader goes to its nearest member (the first in link order on a tie)
    EXPECT_EQ(commands.moved, (std::vector<Army*>{alone, leader}));
    EXPECT_EQ(player->phase(), 13);
    EXPECT_EQ(player->pendingOrderArmy(), leader);
    EXPECT_EQ(player->pendingOrderHex(), g3->position());
    EXPECT_TRUE(player->assignments().empty());
}

TEST_F(Orders, ACityTakenMidTurnMovesItsPlannerAndDropsItsTarget)
{
    AIPlayer* player = setUp();
    player->initForCampaign(map.get(), &rules);
    AIPlayer* loser = computer(2);
    City* taken = addCity(2, hex(9, 0));
    City* last = CitiesManager::instance()->cityAt(2);
    CitiesManager::instance()->indexCities();
    loser->cityAI().addPlanner(taken, false);
    Army* a = armyOfMen(1, hex(6, 0), {10, 10, 10, 10, 10});
    for (int steps = 0; steps < 20 && player->phase() != 12; ++steps)
        step(player);
    ASSERT_EQ(player->phase(), 12);
    player->commitAssignment(a, findOrCreateCityTarget(*taken, 1), 1.0f);
    player->queueJointAttack({a}, hex(9, 0));
    const size_t before = player->cityAI().planners().size();

    CitiesManager::instance()->transferCity(1, taken, {.notifyAI = true});
    EXPECT_EQ(player->phase(), 2);
    EXPECT_EQ(loser->phase(), 0);  // not its turn
    EXPECT_EQ(findCityTarget(*taken, 1), nullptr);
    EXPECT_TRUE(player->assignments().empty());
    EXPECT_TRUE(player->jointAttacks().empty());
    ASSERT_EQ(player->cityAI().planners().size(), before + 1);
    ASSERT_NE(player->cityAI().findPlanner(taken), nullptr);
    EXPECT_EQ(player->cityAI().findPlanner(taken)->delay(), TuningParams::current().AS_SUMMON_TURN_DELAY);
    EXPECT_EQ(loser->cityAI().findPlanner(taken), nullptr);
    EXPECT_EQ(loser->cityAI().planners().size(), 1u);

    // Its last city gone, the loser keeps no planner at all.
    CitiesManager::instance()->transferCity(1, last, {.notifyAI = true});
    EXPECT_TRUE(loser->cityAI().planners().empty());
    for (int steps = 0; steps < 100 && sink.ends == 0; ++steps)
        step(player);
    EXPECT_EQ(sink.ends, 1);
}

}  // namespace
