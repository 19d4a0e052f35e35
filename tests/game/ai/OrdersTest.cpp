// A computer player's joint attacks, its work lists and what it forgets when armies disappear and cities change hands.
#include "AIFixture.h"

#include "game/ai/AITarget.h"
#include "game/campaign/ArmyCommands.h"
#include "game/campaign/CampaignAction.h"
#include "game/campaign/MapScroller.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"

using namespace AITest;

namespace {

class RecordingCommands : public ArmyCommands {
public:
    bool queueMove(HexMap&, Army* army, const std::vector<uint16_t>& path) override
    {
        moved.push_back(army);
        return !path.empty();
    }
    void queueAttack(Army* army, uint16_t) override { attacked.push_back(army); }
    std::vector<Army*> moved, attacked;
};

class TurnSink : public AITurnSink {
public:
    void endAITurn() override { ++ends; }
    int ends = 0;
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
    EXPECT_EQ(ordered, (std::vector<Army*>{weak, strong, medium}));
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
    CitiesManager::instance()->transferCity(1, city, true);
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
    CitiesManager::instance()->transferCity(1, CitiesManager::instance()->cityAt(2), true);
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
    ActionQueue queue;
    struct QueueingCommands : ArmyCommands {
        ActionQueue* queue;
        bool queueMove(HexMap& m, Army* army, const std::vector<uint16_t>& path) override
        {
            queue->push(std::make_unique<MoveArmyAction>(m, army, path));
            return !path.empty();
        }
    } orders;
    orders.queue = &queue;
    CitiesManager::instance()->setArmyCommands(&orders);
    MapScroller camera;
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

}  // namespace
