// Army orders and screen modes without a window: an attack on an empty city and on a distant hex,
// unit exchanges, a raised army and the direct merge (run under AddressSanitizer), what each mode
// hands over to when its sub-screen returns, and the turn that ends by itself.
#include "game/campaign/ArmyCommandsImpl.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/MapBackground.h"
#include "game/ui/BasicTextCard.h"
#include "tests/game/campaign/CampaignFixture.h"

#include <typeinfo>

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// Computer 3 (id 0) and human 8 (id 1).
class ArmyOrdersTest : public CampaignFixture {
protected:
    ArmyOrdersTest()
    {
        openNationsMap({3, 8}, rules, screen, background, scroller);
    }
    ~ArmyOrdersTest() override
    {
        screen.reset();
        GameStateStack::instance()->lockInput(false);
    }
    void begin()
    {
        screen->turns().beginWithHumanPlayers(PlayersManager::instance()->playerByKey(GameData::TribeKey(8)), nullptr);
        screen->enterDefaultMode();
    }
    ArmyCommandsImpl& commands() { return *screen->armyCommands(); }
    static bool listed(const Army* army) { return isRegisteredArmy(WorldServices::fromSingletons(), army); }
    static std::vector<UnitLite*> unitsOf(const Army& army)
    {
        std::vector<UnitLite*> list;
        for (const auto& unit : army.units())
            list.push_back(unit.get());
        return list;
    }
    const CampaignAction* queued(size_t i) { return screen->actionQueue().at(i); }

    CampaignRules rules;
    std::unique_ptr<CampaignMapScreen> screen;
    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
};

TEST_F(ArmyOrdersTest, AnAttackReachesOnlyANeighbourAndTakesAnEmptyCityTellingOfItsFormerOwnersEnd)
{
    City* city = addCity(3, hex(3, 2));
    Army* far = addArmy(8, hex(6, 5), {0});
    Army* near = addArmy(8, hex(2, 2), {0, 2});
    begin();
    const std::vector<UnitLite*> moving = unitsOf(*near);
    commands().queueAttack(far, hex(3, 2));
    commands().queueAttack(near, hex(3, 2));
    // The distant attack: a frame to turn the camera, one to act; it only costs the movement.
    screen->stepFrame();
    EXPECT_GT(far->movementLeft(), 0);
    screen->stepFrame();
    EXPECT_EQ(far->movementLeft(), 0);
    EXPECT_EQ(city->ownerKey(), 3);
    screen->stepFrame();  // popped
    screen->stepFrame();  // the near attack turns the camera
    EXPECT_EQ(city->ownerKey(), 3);
    screen->stepFrame();
    EXPECT_EQ(city->ownerKey(), 8);
    // The attacker moved in (the same units) and left the map; the computer, gone, was judged as
    // the former owner: the human has won.
    EXPECT_EQ(unitsOf(city->garrison()), moving);
    EXPECT_FALSE(listed(near));
    ASSERT_TRUE(screen->turns().pendingResult().has_value());
    EXPECT_EQ(*screen->turns().pendingResult(), (CampaignTurnLoop::Result{true, 8, false}));
}

TEST_F(ArmyOrdersTest, AStartedBattleTellsTheComputersOfTheAttack)
{
    // Cities keep both alive whoever loses the battle.
    addCity(3, hex(0, 0));
    addCity(8, hex(7, 5));
    Army* attacker = addArmy(3, hex(2, 2), {0});
    Army* defender = addArmy(8, hex(3, 2), {0});
    begin();
    AIManager* ai = AIManager::instance();
    ai->setRelationState(0, 1, 0);
    ai->setAttitude(0, 1, 0.0f);
    AttackMode& attack = screen->attackMode();
    attack.setBattle(attacker, defender, map->nodeAtPos(hex(3, 2)));
    attack.startBattle();
    EXPECT_EQ(ai->relationState(0, 1), 1) << "at war";
    EXPECT_LT(ai->attitude(0, 1), 0.0f);
}

TEST_F(ArmyOrdersTest, ExchangesRaisedArmiesAndMergesMoveUnitsAndNeverLoseOrCopyThem)
{
    City* city = addCity(8, hex(4, 3));
    for (int type : {0, 1, 2})
        city->garrison().addUnit(std::make_unique<UnitLite>(8, type, 0, 10), true);
    Army* a = addArmy(8, hex(1, 1), {0, 0});
    Army* b = addArmy(8, hex(2, 1), {1, 1, 1});
    Army* big = addArmy(8, hex(2, 0), {1, 1, 1, 1, 1});
    Army* farAway = addArmy(8, hex(6, 5), {0});
    begin();
    ArmiesManager* armies = ArmiesManager::instance();

    // Not neighbours, or more than six on one side: nothing changes.
    EXPECT_FALSE(commands().exchangeUnits(a, farAway, unitsOf(*a), {}));
    EXPECT_FALSE(commands().exchangeUnits(a, big, unitsOf(*a), {}));
    EXPECT_EQ(a->unitCount(), 2u);
    EXPECT_EQ(big->unitCount(), 5u);

    // One unit across: both keep units and have no movement left.
    UnitLite* crossing = a->units().front().get();
    EXPECT_TRUE(commands().exchangeUnits(a, b, {crossing}, {}));
    EXPECT_EQ(b->units().back().get(), crossing);
    EXPECT_EQ(a->movementLeft(), 0);
    EXPECT_EQ(b->movementLeft(), 0);
    // The last one across empties a field army: it leaves the map.
    EXPECT_TRUE(commands().exchangeUnits(b, a, {crossing}, {}));
    EXPECT_TRUE(commands().exchangeUnits(a, b, unitsOf(*a), {}));
    EXPECT_FALSE(listed(a));
    EXPECT_EQ(b->unitCount(), 5u);

    // A garrison emptied into an army beside it stays its city's.
    Army* beside = addArmy(8, hex(3, 3), {4});
    EXPECT_TRUE(commands().exchangeUnits(&city->garrison(), beside, {city->garrison().units()[2].get()}, {}));
    EXPECT_EQ(city->garrisonSize(), 2u);
    EXPECT_EQ(beside->unitCount(), 2u);

    // Raising: the garrison's own units leave it into one new listed army; the turn-start mark
    // gives it its movement.
    const std::vector<UnitLite*> raising = unitsOf(city->garrison());
    const size_t before = armies->allArmies().size();
    city->setFlag(City::FlagGarrisonFresh, true);
    EXPECT_EQ(commands().raiseArmy(city, raising, hex(3, 3)), nullptr) << "an occupied hex";
    Army* raised = commands().raiseArmy(city, raising, hex(5, 3));
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(armies->allArmies().size(), before + 1);
    EXPECT_EQ(unitsOf(*raised), raising);
    EXPECT_TRUE(city->isGarrisonEmpty());
    EXPECT_GT(raised->movementLeft(), 0);

    // The direct merge: every unit joins, the source leaves, the target's turn is over, and the
    // screen is back in its default mode; one that would not fit changes nothing.
    Army* source = addArmy(8, hex(0, 4), {2, 2});
    Army* target = addArmy(8, hex(1, 4), {3});
    screen->enterPeekArmiesMode(target);
    commands().queueMerge(source, target, 0, true);
    commands().queueMerge(big, target, 0, true);
    for (int i = 0; i < 4; ++i)
        screen->stepFrame();
    EXPECT_FALSE(listed(source));
    EXPECT_EQ(target->unitCount(), 3u);
    EXPECT_EQ(target->movementLeft(), 0);
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    EXPECT_EQ(big->unitCount(), 5u);
    EXPECT_TRUE(listed(big));
}

TEST_F(ArmyOrdersTest, EachModeHandsOverAsItsSubScreenReturns)
{
    City* city = addCity(8, hex(4, 3));
    city->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    Army* field = addArmy(8, hex(1, 1), {0, 1});
    begin();
    GameModeSettings* settings = GameModeSettings::instance();
    auto lastQueued = [&]() -> const CampaignAction* {
        const ActionQueue& q = screen->actionQueue();
        return q.empty() ? nullptr : q.at(q.size() - 1);
    };
    ActionQueue& queue = const_cast<ActionQueue&>(screen->actionQueue());

    // City management: raise army → positioning; view garrison → the peek order; close → default;
    // no request → the split order.
    struct CityCase {
        void (CityAction::*request)();
        const char* next;
    } const cityCases[] = {{&CityAction::requestRaiseArmy, "positioning"},
                           {&CityAction::requestViewGarrison, "peek order"},
                           {&CityAction::requestClose, "default"},
                           {&CityAction::clearCloseRequest, "split order"}};
    for (const CityCase& c : cityCases) {
        SCOPED_TRACE(c.next);
        queue.clear();
        if (city->isGarrisonEmpty())
            city->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
        CityManagementMode& mode = screen->cityManagementMode();
        mode.setCityMode(city, 0);
        (mode.*c.request)();
        mode.onReturn();
        const std::string next = c.next;
        if (next == "positioning") {
            EXPECT_EQ(screen->currentMode(), &screen->positioningMode());
            EXPECT_TRUE(city->isGarrisonEmpty());
            screen->positioningMode().cancel();
            EXPECT_EQ(city->garrisonSize(), 1u) << "the units went back";
        } else if (next == "default") {
            EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
            EXPECT_EQ(lastQueued(), nullptr);
        } else {
            const auto* go = dynamic_cast<const GoToGarrisonAction*>(lastQueued());
            ASSERT_NE(go, nullptr);
            EXPECT_EQ(go->isPeek(), next == "peek order");
        }
    }

    // Split: units moved out → positioning (the source, a field army, has used its turn);
    // nothing moved from a city → the city again with automatic management, else default.
    queue.clear();
    SplitArmiesMode& split = screen->splitMode();
    split.setArmies(field, 8, 0);
    split.newArmy()->addUnit(field->removeUnit(field->units().back().get(), {.deleteIt = false, .notify = false}), false);
    split.onReturn();
    EXPECT_EQ(screen->currentMode(), &screen->positioningMode());
    EXPECT_EQ(field->movementLeft(), 0);
    ASSERT_FALSE(screen->positioningMode().candidates().empty());
    screen->positioningMode().pressAt(screen->positioningMode().candidates().front());
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    EXPECT_EQ(ArmiesManager::instance()->armiesOf(8).size(), 2u);
    for (bool automatic : {true, false}) {
        queue.clear();
        settings->setAutoCityManagement(automatic);
        split.setArmies(&city->garrison(), 8, 1);
        split.onReturn();
        EXPECT_EQ(dynamic_cast<const SetCityModeAction*>(lastQueued()) != nullptr, automatic);
        EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    }

    // Peek from a city's garrison reopens the city view-only; otherwise default.
    queue.clear();
    PeekArmiesMode& peek = screen->peekMode();
    peek.setArmy(&city->garrison(), 1);
    peek.onReturn();
    const auto* reopen = dynamic_cast<const SetCityModeAction*>(lastQueued());
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(reopen->value(), 1);

    // Merge: an emptied field army leaves the map, an emptied garrison stays.
    Army* emptied = addArmy(8, hex(6, 0), {0});
    emptied->releaseUnits();
    city->garrison().releaseUnits();
    MergeArmiesMode& merge = screen->mergeMode();
    merge.setArmies(emptied, &city->garrison(), 1);
    merge.onReturn();
    EXPECT_FALSE(listed(emptied));
    EXPECT_TRUE(isLiveArmy(WorldServices::fromSingletons(), &city->garrison()));
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
}

TEST_F(ArmyOrdersTest, APositioningWithoutAFreeNeighbourGivesTheUnitsBackAndTheMovementAsItWas)
{
    // The army at (0, 0) is walled in by others; it has moved this turn (no movement left).
    Army* walled = addArmy(8, hex(0, 0), {0, 1});
    for (uint16_t position : map->neighbours(hex(0, 0)))
        addArmy(3, position, {0});
    begin();
    walled->clearMovementLeft();
    SplitArmiesMode& split = screen->splitMode();
    split.setArmies(walled, 8, 0);
    split.newArmy()->addUnit(walled->removeUnit(walled->units().back().get(), {.deleteIt = false, .notify = false}), false);
    split.onReturn();
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    EXPECT_EQ(walled->unitCount(), 2u);
    EXPECT_EQ(walled->movementLeft(), 0) << "a cancelled split refills no movement";

    // With movement left, the cancel keeps what it had.
    walled->startTurn();
    const uint8_t movement = walled->movementLeft();
    ASSERT_GT(movement, 0);
    split.setArmies(walled, 8, 0);
    split.newArmy()->addUnit(walled->removeUnit(walled->units().back().get(), {.deleteIt = false, .notify = false}), false);
    split.onReturn();
    EXPECT_EQ(walled->unitCount(), 2u);
    EXPECT_EQ(walled->movementLeft(), movement);
}

TEST_F(ArmyOrdersTest, AUsedUpTurnEndsByItselfFromAnyInteractionWithOneCard)
{
    addArmy(8, hex(2, 2), {0});
    begin();
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setTurnTimeLimit(60);
    screen->interaction().clickNode(&node(2, 2), true);
    ASSERT_EQ(screen->interaction().currentInteraction(), &screen->interaction().armyInteraction());
    const size_t cards = RUSureDialog::instance()->requests().size();
    screen->turns().checkTurnLimits();
    EXPECT_EQ(RUSureDialog::instance()->requests().size(), cards) << "time is left";
    settings->setTurnTimeLeft(0);
    screen->turns().checkTurnLimits();
    screen->turns().checkTurnLimits();
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    EXPECT_TRUE(map->markedRecords().empty());
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), cards + 1);
    const RUSureDialogRequest& card = RUSureDialog::instance()->requests().back();
    card.okCallback();
    EXPECT_TRUE(screen->turns().isEndTurnPending());
    // Pending: no second card.
    screen->turns().checkTurnLimits();
    EXPECT_EQ(RUSureDialog::instance()->requests().size(), cards + 1);
    settings->setTurnTimeLimit(0);
}

}  // namespace
