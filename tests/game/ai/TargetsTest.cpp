// AI targets: their scores, the registries that own them per player and campaign, and the orders they give an army on the map.
#include "AIFixture.h"

#include "game/ai/AITarget.h"
#include "game/world/ArmyCommands.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"

using namespace AITest;

namespace {

// The orders given, in order, as text: "move a>b>c", "attack h".
class OrderTexts : public ArmyCommands {
public:
    bool queueMove(HexMap&, Army*, const std::vector<uint16_t>& path) override
    {
        std::string text = "move";
        for (uint16_t hex : path)
            text += (text.size() == 4 ? " " : ">") + std::to_string(hex & 0xFF);
        orders.push_back(text);
        return !path.empty();
    }
    void queueAttack(Army*, uint16_t hex) override { orders.push_back("attack " + std::to_string(hex & 0xFF)); }
    std::vector<std::string> orders;
};

class Targets : public AIFixture {
protected:
    Targets() { CitiesManager::instance()->setArmyCommands(&commands); }
    ~Targets() override { CitiesManager::instance()->setArmyCommands(nullptr); }

    OrderTexts commands;
};

TEST_F(Targets, ScoresGainsAndSatisfactionFollowTheAssignedStrength)
{
    addNations(2);
    Army* a = addArmy(0, hex(2, 2), {0, 0});  // strength 12
    Army* b = addArmy(0, hex(3, 2), {0});     // strength 6
    Army* enemy = addArmy(1, hex(9, 2), {0, 0, 0});  // strength 18
    ArmyTarget* target = findOrCreateArmyTarget(*enemy, 0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->requiredStrength(), 18.0f);
    EXPECT_EQ(target->score(), 0.0f);
    EXPECT_EQ(target->scoreGain(18.0f), 100.0f);  // from nothing
    EXPECT_FALSE(target->isSatisfied(services().settings));

    target->assign(*a);
    target->assign(*b);
    EXPECT_EQ(target->assignedCount(), 2);
    EXPECT_EQ(target->score(), 0.5f);  // 18 of 36
    EXPECT_FALSE(target->isSatisfied(services().settings));  // only above one half
    EXPECT_FLOAT_EQ(target->scoreGain(18.0f), (36.0f / 54.0f - 0.5f) / 0.5f);
    EXPECT_EQ(target->assignedStrength(), 18.0f);  // the gain left it as it was
    EXPECT_EQ(a->groupNext(), enemy);  // an army sent against an army is linked to it

    target->unassign(*b);
    EXPECT_EQ(target->assignedCount(), 1);
    EXPECT_EQ(target->assignedStrength(), 12.0f);
    EXPECT_FALSE(b->isInGroup());

    // A reset forgets the strength but keeps the count, and measures the enemy again.
    enemy->units()[0]->men = 5;
    enemy->updateStrength();
    target->reset();
    EXPECT_EQ(target->assignedCount(), 1);
    EXPECT_EQ(target->score(), 0.0f);
    EXPECT_EQ(target->requiredStrength(), 15.0f);

    GameModeSettings::Slot sandbox;
    sandbox.record.sandbox = true;
    GameModeSettings::instance()->setSlot(0, sandbox);
    GameModeSettings::instance()->loadSlot(0, false);
    EXPECT_TRUE(target->isSatisfied(services().settings));
}

TEST_F(Targets, UnassigningAGroupMemberClosesTheRingOverIt)
{
    addNations(2);
    City* city = CitiesManager::instance()->cityAt(1);
    Army* a = addArmy(0, hex(2, 2), {0});
    Army* b = addArmy(0, hex(3, 2), {0});
    Army* c = addArmy(0, hex(4, 2), {0});
    CityTarget* target = findOrCreateCityTarget(*city, 0);
    for (Army* army : {a, b, c})
        target->assign(*army);
    // The ring a -> c -> b -> a.
    a->setGroupNext(c);
    c->setGroupNext(b);
    b->setGroupNext(a);
    target->unassign(*c);
    EXPECT_EQ(a->groupNext(), b);
    EXPECT_EQ(b->groupNext(), a);
    EXPECT_FALSE(c->isInGroup());
    // Out of a pair the partner leaves too.
    target->unassign(*a);
    EXPECT_FALSE(a->isInGroup());
    EXPECT_FALSE(b->isInGroup());
    // A ring that never comes back is given up, the army out of it.
    Army* d = addArmy(0, hex(5, 2), {0});
    target->assign(*d);
    a->setGroupNext(b);
    b->setGroupNext(a);
    d->setGroupNext(a);
    target->unassign(*d);
    EXPECT_FALSE(d->isInGroup());
    EXPECT_EQ(a->groupNext(), b);
}

TEST_F(Targets, RegistriesKeepOneTargetPerKeyAndPlayerAndAreSizedPerCampaign)
{
    addNations(3);
    Army* army = addArmy(2, hex(5, 2), {0});
    City* city = CitiesManager::instance()->cityAt(2);
    ASSERT_EQ(targetRegistrySize(), 3u);
    ArmyTarget* first = findOrCreateArmyTarget(*army, 0);
    EXPECT_EQ(findOrCreateArmyTarget(*army, 0), first);
    EXPECT_NE(findOrCreateArmyTarget(*army, 1), first);
    EXPECT_EQ(findOrCreateCityTarget(*city, 1), findOrCreateCityTarget(*city, 1));
    EXPECT_EQ(findOrCreateDefendPointTarget(hex(6, 1), 1), findOrCreateDefendPointTarget(hex(6, 1), 1));
    EXPECT_EQ(findOrCreateArmyTarget(*army, 3), nullptr);  // no such player
    EXPECT_EQ(targetCount(1), 3u);
    deleteAllCityTargets();
    EXPECT_EQ(targetCount(1), 2u);
    deleteAllArmyTargets();
    deleteAllDefendPointTargets();
    EXPECT_EQ(targetCount(0) + targetCount(1), 0u);

    // The next campaign has more players: the registries follow it.
    findOrCreateArmyTarget(*army, 0);
    AIManager::instance()->clear();
    EXPECT_FALSE(targetRegistriesReady());
    addPlayer(3);
    addPlayer(4);
    CitiesManager::instance()->indexCities();
    AIManager::instance()->initForCampaign(map.get(), nullptr, {});
    EXPECT_EQ(targetRegistrySize(), 5u);
    EXPECT_EQ(targetCount(0), 0u);
    EXPECT_NE(findOrCreateArmyTarget(*army, 4), nullptr);
}

TEST_F(Targets, OrdersDependOnWhatStandsWhereTheArmyStops)
{
    // One row of open ground; armies move 3 hexes, and no way leads past an army.
    struct Case {
        const char* name;
        int kind;  // 0 army, 1 city, 2 point
        int targetX;
        int targetOwner;  // of the army or city at the target; -1 nothing
        int otherX, otherOwner;  // another army on the way; -1 none
        bool moved;  // the mover has its movement
        bool result;
        std::vector<std::string> orders;
        int pendingX;  // -1 none
    };
    const Case cases[] = {
        {"enemy army next to it", 0, 3, 1, -1, -1, true, true, {"attack 3"}, -1},
        {"enemy army two away", 0, 4, 1, -1, -1, true, true, {"move 3"}, 4},
        {"far enemy army", 0, 9, 1, -1, -1, true, true, {"move 3>4>5"}, -1},
        {"own army two away", 0, 4, 0, -1, -1, true, true, {"move 3"}, 4},
        {"foreign city two away", 1, 4, 1, -1, -1, true, true, {"move 3"}, 4},
        {"own city two away", 1, 4, 0, -1, -1, true, true, {"move 3"}, 4},
        {"own city holding an own army", 1, 4, 0, 4, 0, true, true, {"move 3"}, -1},
        {"point held by an enemy army", 2, 4, -1, 4, 1, true, true, {"move 3"}, 4},
        {"point held by an own army", 2, 4, -1, 4, 0, true, true, {"move 3"}, 4},
        {"point behind an army", 2, 6, -1, 4, 1, true, false, {}, -1},
        {"foreign city next to it", 1, 3, 1, -1, -1, true, true, {"attack 3"}, -1},
        {"no movement left", 0, 9, 1, -1, -1, false, true, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMap(16, 1);
        addNations(2, {}, false);
        Army* mover = addArmy(0, hex(2, 0), {0});
        if (!c.moved)
            mover->clearMovementLeft();
        std::unique_ptr<AITarget> target;
        if (c.kind == 0) {
            target = std::make_unique<ArmyTarget>(*addArmy(c.targetOwner, hex(c.targetX, 0), {0}));
        } else if (c.kind == 1) {
            City* city = addCity(c.targetOwner, hex(c.targetX, 0));
            city->garrison().addUnit(std::make_unique<UnitLite>(c.targetOwner, 0, 0, 10), false);
            target = std::make_unique<CityTarget>(*city);
        } else {
            target = std::make_unique<DefendPointTarget>(hex(c.targetX, 0));
        }
        if (c.otherX >= 0)
            addArmy(c.otherOwner, hex(c.otherX, 0), {0});
        commands.orders.clear();
        AIPlayer* player = computer(0);
        player->setPhase(12);
        EXPECT_EQ(target->orderArmy({*player, commands, *map, *mover}), c.result);
        EXPECT_EQ(commands.orders, c.orders);
        if (c.pendingX >= 0) {
            EXPECT_EQ(player->phase(), 13);
            EXPECT_EQ(player->pendingOrderArmy(), mover);
            EXPECT_EQ(player->pendingOrderHex(), hex(c.pendingX, 0));
        } else {
            EXPECT_EQ(player->phase(), 12);
        }
        target.reset();
        map.reset();
        WorldTest::destroyServicesAndAI();
        adoptPlainUnits();
    }
}

TEST_F(Targets, AnUnreachableTargetGivesNoOrder)
{
    makeMap(16, 1);
    addNations(2, {}, false);
    Army* mover = addArmy(0, hex(2, 0), {0});
    node(5, 0).setFlag(HexNode::FlagClosed, true);
    DefendPointTarget target(hex(8, 0));
    EXPECT_FALSE(target.orderArmy({*computer(0), commands, *map, *mover}));
    EXPECT_TRUE(commands.orders.empty());
    // The explorer is left ready for the next search.
    ArmyTarget near(*addArmy(1, hex(3, 0), {0}));
    EXPECT_TRUE(near.orderArmy({*computer(0), commands, *map, *mover}));
    EXPECT_EQ(commands.orders, std::vector<std::string>{"attack 3"});
}

}  // namespace
