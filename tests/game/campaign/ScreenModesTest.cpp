// The campaign map's screen modes and army orders without a window: the split, merge and peek
// screens opened through the registered makers and what each mode does when the map is back; the
// attack road (computers' battles resolved at once with their favoured side, capture and removals;
// a human's battle pushed with the armies in the battle screen's order); the army interaction's
// clicks and menus, and the follow-up after a move.
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/campaign/ArmyCommandsImpl.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/campaign/MapBackground.h"
#include "game/framework/TuningParams.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "tests/game/campaign/CampaignFixture.h"
#include "tests/support/IdleScreen.h"

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// A sub-screen that does nothing; the maker remembers what it was given.
using RecordingScreen = TestSupport::IdleScreen;

struct Recorded {
    std::vector<CampaignSubScreens::ArmiesManagementArgs> management;
    std::vector<std::pair<Army*, uint8_t>> spy;
    struct Battle {
        Army* first;
        Army* second;
        bool hotSeat;
    };
    std::vector<Battle> battles;
    struct Resolution {
        int side, chance;
        bool operator==(const Resolution&) const = default;
    };
    std::vector<Resolution> resolutions;
};

// Computer 3 (id 0), human 8 (id 1), computer 5 (id 2); the human plays.
class ScreenModesTest : public CampaignFixture {
protected:
    ScreenModesTest()
    {
        openNationsMap({3, 8, 5}, rules, screen, background, scroller);
        CampaignSubScreens::Makers makers;
        makers.armiesManagement = [this](const CampaignSubScreens::ArmiesManagementArgs& args,
                                         std::unique_ptr<Army>) {
            record.management.push_back(args);
            return new RecordingScreen;
        };
        makers.armiesSpy = [this](Army* army, uint8_t fromCity) {
            record.spy.emplace_back(army, fromCity);
            return new RecordingScreen;
        };
        CampaignSubScreens::setMakers(std::move(makers));
        AttackMode::BattleHooks hooks;
        hooks.makeScreen = [this](Army* first, Army* second, std::unique_ptr<BattleGroundCreator>, bool hotSeat) {
            record.battles.push_back({first, second, hotSeat});
            return new RecordingScreen;
        };
        AttackMode::setBattleHooks(std::move(hooks));
    }
    ~ScreenModesTest() override
    {
        CampaignSubScreens::setMakers({});
        AttackMode::setBattleHooks({});
        TuningParams::setDefaults();
        screen.reset();
        GameStateStack::instance()->lockInput(false);
    }
    void begin()
    {
        screen->turns().beginWithHumanPlayers(PlayersManager::instance()->playerByKey(GameData::TribeKey(8)), nullptr);
        screen->enterDefaultMode();
    }
    // The resolution records its arguments, then `loser` (0 attacker, 1 defender) loses every unit.
    void resolveWithLoser(int loser)
    {
        AttackMode::BattleHooks hooks;
        hooks.resolve = [this, loser](Army* attacker, Army* defender, int side, int chance, unsigned) {
            record.resolutions.push_back({side, chance});
            (loser == 0 ? attacker : defender)->clearUnits(false);
        };
        hooks.makeScreen = [this](Army* first, Army* second, std::unique_ptr<BattleGroundCreator>, bool hotSeat) {
            record.battles.push_back({first, second, hotSeat});
            return new RecordingScreen;
        };
        AttackMode::setBattleHooks(std::move(hooks));
    }
    // The attack through the queue: a frame to turn the camera, one to fight, one to pop it.
    void attack(Army* attacker, uint16_t target)
    {
        screen->armyCommands()->queueAttack(attacker, target);
        for (int i = 0; i < 3; ++i)
            screen->stepFrame();
        ASSERT_TRUE(screen->actionQueue().empty());
    }
    const CampaignAction* lastQueued()
    {
        const ActionQueue& q = screen->actionQueue();
        return q.empty() ? nullptr : q.at(q.size() - 1);
    }
    void clearQueue() { const_cast<ActionQueue&>(screen->actionQueue()).clear(); }
    static void loadTexts()
    {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
                                "<textgroup id=\"8\" count=\"9\"><text id=\"3\">Hurrians</text><text id=\"5\">Lydians</text>"
                                "<text id=\"8\">Achaeans</text></textgroup>"
                                "<textgroup id=\"11\" count=\"72\"><text id=\"0\">War on the %ls, place %d?</text>"
                                "<text id=\"61\">Attack the %ls?</text>"
                                "<text id=\"71\">Attack %ls of the %ls?</text></textgroup></texts>\n";
        ASSERT_TRUE(TextsManager::instance()->textStore().parse(xml.data(), xml.size()));
    }

    CampaignRules rules;
    std::unique_ptr<CampaignMapScreen> screen;
    std::unique_ptr<MapBackground> background;
    std::unique_ptr<MapScroller> scroller;
    Recorded record;
};

TEST_F(ScreenModesTest, SplitMergeAndPeekOpenTheirScreensAndHandOverWhenTheMapIsBack)
{
    City* city = addCity(8, hex(4, 3));
    for (int i = 0; i < 4; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    Army* field = addArmy(8, hex(1, 1), {0, 1});
    begin();
    SplitArmiesMode& split = screen->splitMode();

    // A field army's split: the management screen gets the army and the mode's empty new army.
    screen->enterSplitArmiesMode(field, 0);
    ASSERT_EQ(record.management.size(), 1u);
    const CampaignSubScreens::ArmiesManagementArgs args = record.management.back();
    EXPECT_EQ(args.first, field);
    EXPECT_EQ(args.second, split.newArmy());
    EXPECT_EQ(args.splitMode, &split);
    EXPECT_EQ(args.merge, 0);
    EXPECT_EQ(args.recruitType, 29);
    EXPECT_EQ(args.fromMap, 1);
    EXPECT_EQ(screen->currentMode(), &split);
    // One unit moved on the screen: the new army is positioned and the field army's turn is spent.
    split.newArmy()->addUnit(field->removeUnit(field->units().back().get(), {.deleteIt = false, .notify = false}), false);
    screen->currentMode()->onReturn();
    EXPECT_EQ(screen->currentMode(), &screen->positioningMode());
    EXPECT_EQ(field->movementLeft(), 0);
    screen->positioningMode().cancel();
    EXPECT_EQ(field->unitCount(), 2u);

    // The garrison's split that moves nothing: back to the city with automatic management, the
    // unused new army gone.
    GameModeSettings::instance()->setAutoCityManagement(true);
    clearQueue();
    screen->enterSplitArmiesMode(&city->garrison(), 1);
    EXPECT_EQ(record.management.back().placement, 1);
    screen->currentMode()->onReturn();
    EXPECT_NE(dynamic_cast<const SetCityModeAction*>(lastQueued()), nullptr);
    EXPECT_EQ(split.newArmy(), nullptr);

    // Merging into a recruiting city names the unit in production; the emptied field army leaves
    // the map, the garrison never does.
    PlayersManager::instance()->playerByKey(GameData::TribeKey(8))->setGold(60000);
    ASSERT_TRUE(city->startRecruiting(4, {.repeat = false, .ai = false}));
    screen->enterMergeArmiesMode(field, &city->garrison(), 1);
    EXPECT_EQ(record.management.back().recruitType, 4);
    EXPECT_EQ(record.management.back().merge, 1);
    EXPECT_EQ(record.management.back().placement, 1);
    for (auto& unit : field->releaseUnits())
        city->garrison().addUnit(std::move(unit), false);
    screen->currentMode()->onReturn();
    EXPECT_FALSE(isRegisteredArmy(WorldServices::fromSingletons(), field));
    EXPECT_TRUE(isLiveArmy(WorldServices::fromSingletons(), &city->garrison()));
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    // A full garrison has no place for the recruit.
    Army* other = addArmy(8, hex(4, 2), {0});
    screen->enterMergeArmiesMode(other, &city->garrison(), 1);
    EXPECT_EQ(record.management.back().recruitType, 29);
    screen->currentMode()->onReturn();

    // Peeking at the garrison, then the city again in view-only mode.
    clearQueue();
    screen->enterPeekArmiesModeWith(&city->garrison(), 1);
    ASSERT_EQ(record.spy.size(), 1u);
    EXPECT_EQ(record.spy.back(), std::make_pair(&city->garrison(), uint8_t(1)));
    screen->currentMode()->onReturn();
    const auto* reopen = dynamic_cast<const SetCityModeAction*>(lastQueued());
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(reopen->value(), 1);

    // No screen to open: the default mode at once, the army untouched.
    CampaignSubScreens::setMakers({});
    screen->enterSplitArmiesMode(other, 0);
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    EXPECT_EQ(other->unitCount(), 1u);
    EXPECT_GT(other->movementLeft(), 0);
    screen->enterPeekArmiesMode(other);
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
}

TEST_F(ScreenModesTest, ComputersFightAtOnceWithTheFavouredSideOfTheirStrengthAndTheClaimedCity)
{
    // Computer 3 at (2, 2) next to computer 5's armies and its city at (3, 2).
    City* claimed = addCity(5, hex(3, 2));
    claimed->garrison().addUnit(std::make_unique<UnitLite>(5, 0, 0, 10), true);
    begin();
    PlayersManager* players = PlayersManager::instance();
    AIPlayer* attackerAI = players->aiPlayerById(0);
    AIPlayer* defenderAI = players->aiPlayerById(2);
    ASSERT_TRUE(attackerAI && defenderAI);
    GameModeSettings* settings = GameModeSettings::instance();
    struct Case {
        const char* name;
        bool claimedCity;
        int attackerCities;  // the defender has one
        int difficulty;
        uint8_t normalChance;
        Recorded::Resolution expected;
    } const cases[] = {
        {"claimed city, though the attacker is stronger", true, 2, 1, 85, {1, 100}},
        {"stronger attacker", false, 2, 1, 85, {0, 85}},
        {"equal nations favour the defender", false, 1, 1, 85, {1, 85}},
        {"easy", false, 2, 0, 85, {0, 70}},
        {"hard", false, 2, 2, 85, {0, 100}},
        {"another difficulty", false, 2, 3, 85, {0, 85}},
        {"tuned normal chance", false, 2, 1, 77, {0, 77}},
    };
    std::vector<City*> attackerCities;
    int freeRow = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (int(attackerCities.size()) < c.attackerCities)
            attackerCities.push_back(addCity(3, hex(0, freeRow--)));
        while (int(attackerCities.size()) > c.attackerCities) {
            CitiesManager::instance()->transferCity(8, attackerCities.back());
            attackerCities.pop_back();
        }
        settings->setDifficulty(c.difficulty);
        TuningParams::current().BATTLE_BEST_AI_VS_OTHER_AI_HIT_CHANCE_NORMAL = c.normalChance;
        defenderAI->cityAI().setMarkedCity(c.claimedCity ? claimed : nullptr);
        defenderAI->cityAI().setMarkedPlayer(c.claimedCity ? attackerAI : nullptr);
        // The attacker loses, so the city and the defender stay for the next case.
        resolveWithLoser(0);
        record.resolutions.clear();
        Army* attacker = addArmy(3, hex(2, 2), {0});
        attack(attacker, hex(3, 2));
        ASSERT_EQ(record.resolutions.size(), 1u);
        EXPECT_EQ(record.resolutions.back(), c.expected);
        EXPECT_FALSE(isRegisteredArmy(WorldServices::fromSingletons(), attacker));
    }
    EXPECT_TRUE(record.battles.empty()) << "no battle screen between computers";
}

TEST_F(ScreenModesTest, AComputersBattleCapturesAndRemovesWithinTheAttackAndLeavesTheDefaultMode)
{
    City* city = addCity(5, hex(3, 2));
    city->garrison().addUnit(std::make_unique<UnitLite>(5, 0, 0, 10), true);
    addCity(5, hex(7, 5));
    addCity(3, hex(0, 5));
    Army* taker = addArmy(3, hex(2, 2), {0, 1});
    Army* fieldDefender = addArmy(5, hex(5, 2), {0});
    Army* loser = addArmy(3, hex(6, 2), {0});
    Army* winner = addArmy(3, hex(4, 2), {0});
    begin();
    const std::vector<UnitLite*> moving = {taker->units()[0].get(), taker->units()[1].get()};
    // The strength ranking as it stood, not in the registry's order.
    PlayersManager* players = PlayersManager::instance();
    const std::vector<Player*> ranking = {players->playerByKey(GameData::TribeKey(5)),
                                          players->playerByKey(GameData::TribeKey(8)),
                                          players->playerByKey(GameData::TribeKey(3))};
    ASSERT_TRUE(ArmiesManager::instance()->restoreStrengthRanking(ranking, true));

    // The garrison beaten: the city changes hands, the attacker's units are its garrison, the
    // attacker itself is gone, and the map is back in the default mode within the attack.
    resolveWithLoser(1);
    attack(taker, hex(3, 2));
    EXPECT_EQ(city->ownerKey(), 3);
    ASSERT_EQ(city->garrisonSize(), 2u);
    EXPECT_EQ(city->garrison().units()[0].get(), moving[0]);
    EXPECT_EQ(city->garrison().units()[1].get(), moving[1]);
    EXPECT_FALSE(isRegisteredArmy(WorldServices::fromSingletons(), taker));
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    // The battle only marks the ranking for sorting again: nations of equal strength keep the
    // places they had.
    EXPECT_EQ(ArmiesManager::instance()->strengthRanking(), ranking);
    EXPECT_FALSE(ArmiesManager::instance()->isStrengthRankingSorted());

    // An emptied attacker, then an emptied field defender, leave the map.
    resolveWithLoser(0);
    attack(loser, hex(5, 2));
    EXPECT_FALSE(isRegisteredArmy(WorldServices::fromSingletons(), loser));
    EXPECT_TRUE(isRegisteredArmy(WorldServices::fromSingletons(), fieldDefender));
    resolveWithLoser(1);
    attack(winner, hex(5, 2));
    EXPECT_FALSE(isRegisteredArmy(WorldServices::fromSingletons(), fieldDefender));
    EXPECT_TRUE(isRegisteredArmy(WorldServices::fromSingletons(), winner));
    EXPECT_TRUE(record.battles.empty());
    EXPECT_EQ(GameStateStack::instance()->size(), 0u);
}

TEST_F(ScreenModesTest, AHumansAttackAsksFirstAndPushesTheBattleWithTheComputersArmyFirst)
{
    loadTexts();
    addCity(3, hex(0, 0));
    addCity(8, hex(7, 5));
    Army* own = addArmy(8, hex(2, 2), {0});
    Army* enemy = addArmy(3, hex(3, 2), {0});
    begin();
    BattleGroundsManager* grounds = BattleGroundsManager::instance();
    grounds->bindMap(map.get());
    grounds->add(0, new BattleGroundRecord{});
    AIManager* ai = AIManager::instance();
    RUSureDialog* dialog = RUSureDialog::instance();

    // Card 61 names the defender; Cancel: no war, no battle, the default mode.
    size_t cards = dialog->requests().size();
    attack(own, hex(3, 2));
    ASSERT_EQ(dialog->requests().size(), cards + 1);
    const RUSureDialogRequest& ask = dialog->requests().back();
    EXPECT_EQ(static_cast<const BasicTextCard&>(*ask.card).text(), L"Attack the Hurrians?");
    ask.cancelCallback();
    EXPECT_NE(ai->relationState(1, 0), 1);
    EXPECT_TRUE(record.battles.empty());
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());

    // OK: war, and, once the war's card is read, the battle screen with the computer's army
    // first, not hot seat.
    own->startTurn();
    attack(own, hex(3, 2));
    const RUSureDialogRequest& again = dialog->requests().back();
    again.okCallback();
    EXPECT_EQ(ai->relationState(1, 0), 1);
    ASSERT_TRUE(dialog->requests().back().okCallback);
    dialog->requests().back().okCallback();
    ASSERT_EQ(record.battles.size(), 1u);
    EXPECT_EQ(record.battles[0].first, enemy);
    EXPECT_EQ(record.battles[0].second, own);
    EXPECT_FALSE(record.battles[0].hotSeat);
    EXPECT_EQ(screen->currentMode(), &screen->attackMode());
    // The battle popped: the map is entered again and the attack mode finishes.
    screen->attackMode().onReturn();
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());

    // Two humans: hot seat.
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerByKey(GameData::TribeKey(3)));
    cards = dialog->requests().size();
    own->startTurn();
    attack(own, hex(3, 2));
    ASSERT_EQ(dialog->requests().size(), cards + 1);
    dialog->requests().back().okCallback();
    ASSERT_EQ(record.battles.size(), 2u);
    EXPECT_TRUE(record.battles[1].hotSeat);
    screen->attackMode().onReturn();

    // No battleground for the hex: fought out at once, neither side favoured.
    grounds->clear();
    resolveWithLoser(1);
    own->startTurn();
    attack(own, hex(3, 2));
    dialog->requests().back().okCallback();
    ASSERT_EQ(record.resolutions.size(), 1u);
    EXPECT_EQ(record.resolutions[0], (Recorded::Resolution{AttackMode::kNoFavouredSide, 0}));
    EXPECT_FALSE(isRegisteredArmy(WorldServices::fromSingletons(), enemy));
    EXPECT_EQ(record.battles.size(), 2u);
}

// A human's attack on a nation at peace begins a war: it is told once, over the map as the attack is
// chosen, and the battle opens once that card is read; at war already, the battle opens at once.
TEST_F(ScreenModesTest, AWarAnAttackBeginsIsToldOverTheMapBeforeItsBattleOpens)
{
    loadTexts();
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>"
                            "<textgroup id=\"11\" count=\"72\"><text id=\"30\">War with the %ls.</text></textgroup></texts>\n";
    ASSERT_TRUE(TextsManager::instance()->textStore().parse(xml.data(), xml.size()));
    addCity(3, hex(0, 0));
    addCity(8, hex(7, 5));
    Army* own = addArmy(8, hex(2, 2), {0});
    addArmy(3, hex(3, 2), {0});
    begin();
    BattleGroundsManager* grounds = BattleGroundsManager::instance();
    grounds->bindMap(map.get());
    grounds->add(0, new BattleGroundRecord{});
    RUSureDialog* dialog = RUSureDialog::instance();
    const auto text = [](const RUSureDialogRequest& r) { return static_cast<const BasicTextCard&>(*r.card).text(); };
    const auto told = [&] {
        return std::count_if(dialog->requests().begin(), dialog->requests().end(),
                             [&](const RUSureDialogRequest& r) { return text(r) == L"War with the Hurrians."; });
    };

    attack(own, hex(3, 2));
    dialog->requests().back().okCallback();
    EXPECT_EQ(AIManager::instance()->relationState(1, 0), 1);
    ASSERT_EQ(told(), 1) << "the war is told once";
    EXPECT_TRUE(record.battles.empty()) << "the battle opened before the war was told, and its card stands over the battle";
    EXPECT_EQ(text(dialog->requests().back()), L"War with the Hurrians.");
    dialog->requests().back().okCallback();
    ASSERT_EQ(record.battles.size(), 1u) << "the battle opens once the war is read";
    EXPECT_EQ(told(), 1);
    screen->attackMode().onReturn();

    // At war already: nothing more to tell, the battle opens as the attack is chosen.
    own->startTurn();
    const size_t cards = dialog->requests().size();
    attack(own, hex(3, 2));
    dialog->requests().back().okCallback();
    EXPECT_EQ(dialog->requests().size(), cards + 1) << "only the attack's own question";
    EXPECT_EQ(record.battles.size(), 2u);
    screen->attackMode().onReturn();
}

TEST_F(ScreenModesTest, TheAttackCardNamesTheCityAttackedOrTheNationOfTheArmy)
{
    // The human's army stands next to a Hurrian army, the Lydian city of Kalhu and the Hurrian city
    // of Babylon: a city is asked for by its name, an army by its nation.
    loadTexts();
    addCity(3, hex(0, 0));
    City* kalhu = addCity(5, hex(1, 3), {}, "Kalhu");
    kalhu->garrison().addUnit(std::make_unique<UnitLite>(5, 0, 0, 10), true);
    City* babylon = addCity(3, hex(2, 3), {}, "Babylon");
    babylon->garrison().addUnit(std::make_unique<UnitLite>(3, 0, 0, 10), true);
    addCity(8, hex(7, 5));
    Army* own = addArmy(8, hex(2, 2), {0});
    addArmy(3, hex(3, 2), {0});
    begin();
    RUSureDialog* dialog = RUSureDialog::instance();
    struct Case {
        uint16_t target;
        const wchar_t* card;
    } const cases[] = {
        {hex(3, 2), L"Attack the Hurrians?"},
        {hex(1, 3), L"Attack Kalhu of the Lydians?"},
        {hex(2, 3), L"Attack Babylon of the Hurrians?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        own->startTurn();
        const size_t cards = dialog->requests().size();
        attack(own, c.target);
        ASSERT_EQ(dialog->requests().size(), cards + 1);
        const RUSureDialogRequest& ask = dialog->requests().back();
        EXPECT_EQ(static_cast<const BasicTextCard&>(*ask.card).text(), c.card);
        ask.cancelCallback();
        EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    }
}

TEST_F(ScreenModesTest, APositioningOffersOnlyFreeOpenNeighboursAndAnUnplacedSplitCostsNothing)
{
    // Around (2, 2): (1, 2) blocked, (3, 2) closed, (1, 1) an army, (2, 1) a city; (1, 3) closed
    // but opening, (2, 3) free.
    Army* source = addArmy(8, hex(2, 2), {0, 1});
    addArmy(3, hex(1, 1), {0});
    addCity(3, hex(2, 1));
    node(1, 2).setTerrain(5);
    node(3, 2).setFlag(HexNode::FlagClosed, true);
    node(1, 3).setFlag(HexNode::FlagClosed, true);
    node(1, 3).setFlag(HexNode::FlagOpening, true);
    begin();
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setActionLimit(5);
    const int actions = settings->actionsLeft();
    source->clearMovementLeft();
    SplitArmiesMode& split = screen->splitMode();
    split.setArmies(source, 8, 0);
    split.newArmy()->addUnit(source->removeUnit(source->units().back().get(), {.deleteIt = false, .notify = false}), false);
    TutorialHintsManager::instance()->resetAll();
    TutorialHintsManager::instance()->setEnabled(true);
    split.onReturn();
    ASSERT_EQ(screen->currentMode(), &screen->positioningMode());
    EXPECT_TRUE(TutorialHintsManager::instance()->wasShown(unsigned(TextId::Tutorial::PlacingArmy)))
        << "the hint on placing a new army comes with the placing";
    std::vector<uint16_t> candidates;
    for (const HexNode* n : screen->positioningMode().candidates())
        candidates.push_back(n->position());
    std::sort(candidates.begin(), candidates.end());
    EXPECT_EQ(candidates, (std::vector<uint16_t>{hex(1, 3), hex(2, 3)}));
    // A press elsewhere: the unit is back, no action spent, and the army that had moved gets no
    // movement back.
    screen->positioningMode().pressAt(&node(5, 5));
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());
    EXPECT_EQ(source->unitCount(), 2u);
    EXPECT_EQ(source->movementLeft(), 0);
    EXPECT_EQ(settings->actionsLeft(), actions);
    settings->setActionLimit(0);
}

// The human's army at (2, 2) with its neighbours: an own army (3, 2), an own city (1, 2), a
// computer's army (2, 1) and a computer's city (2, 3).
class ArmyInteractionTest : public ScreenModesTest {
protected:
    ArmyInteractionTest()
    {
        ContextMenuManager::instance();
        loadTexts();
        own = addArmy(8, hex(2, 2), {0, 0});
        friendly = addArmy(8, hex(3, 2), {0, 0});
        ownCity = addCity(8, hex(1, 2));
        enemy = addArmy(3, hex(2, 1), {0});
        enemyCity = addCity(3, hex(2, 3));
        enemyCity->garrison().addUnit(std::make_unique<UnitLite>(3, 0, 0, 10), true);
        addCity(3, hex(7, 0));
        begin();
    }
    ~ArmyInteractionTest() override { ContextMenuManager::destroy(); }
    ArmyInteractionMode& mode() { return screen->interaction().armyInteraction(); }
    void select(Army* army)
    {
        screen->interaction().resetInteraction(nullptr);
        screen->interaction().clickNode(map->nodeAtPos(army->position()), true);
        ASSERT_EQ(screen->interaction().currentInteraction(), &mode());
    }
    size_t cards() { return RUSureDialog::instance()->requests().size(); }

    Army *own = nullptr, *friendly = nullptr, *enemy = nullptr;
    City *ownCity = nullptr, *enemyCity = nullptr;
};

TEST_F(ArmyInteractionTest, SecondaryClicksOfferTheOrdersOfWhatTheHexHolds)
{
    using Id = ArmyInteractionMode::ActionId;
    // The army's own menu by its units and whether it has moved.
    struct OwnCase {
        size_t units;
        bool moved;
        std::vector<int> rows;
    } const ownCases[] = {
        {1, true, {Id::View}}, {1, false, {Id::Reinforce}}, {2, true, {Id::Split}}, {2, false, {Id::Split, Id::Reinforce}}};
    for (const OwnCase& c : ownCases) {
        SCOPED_TRACE(testing::Message() << c.units << " units, moved " << c.moved);
        Army* army = addArmy(8, hex(6, 5), std::vector<int>(c.units, 0));
        if (c.moved)
            army->spendMovement(1);
        select(army);
        screen->interaction().clickNode(map->nodeAtPos(army->position()), false);
        EXPECT_EQ(mode().menuActions(), c.rows);
        EXPECT_EQ(ContextMenuManager::instance()->topLevel()->rowCount(), c.rows.size() + 1) << "and cancel";
        mode().reset();
        ArmiesManager::instance()->removeArmy(army);
    }

    // Neighbours: each offers the order its primary click would give.
    select(own);
    uint16_t emptyMarked = 0;
    for (uint16_t position : map->neighbours(hex(2, 2)))
        if (!map->nodeAtPos(position)->army() && !map->nodeAtPos(position)->city())
            emptyMarked = position;
    ASSERT_TRUE(map->nodeAtPos(emptyMarked)->isMarked());
    for (uint16_t position : {emptyMarked, hex(3, 2), hex(1, 2), hex(2, 1), hex(2, 3)}) {
        SCOPED_TRACE(position);
        screen->interaction().clickNode(map->nodeAtPos(position), false);
        EXPECT_EQ(mode().menuActions().size(), 1u);
        EXPECT_EQ(mode().menuActions()[0], position == emptyMarked ? int(Id::MoveAndWait) : int(Id::ClickOrder));
        EXPECT_EQ(screen->interaction().currentInteraction(), &mode());
    }
    // The cancel row closes the menu and forgets the order; the selection stays.
    ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
    level->row(level->rowCount() - 1)->choice();
    EXPECT_FALSE(mode().hasAction(Id::ClickOrder));
    EXPECT_EQ(mode().army(), own);
    // An own army out of reach: selected with its menu open.
    Army* far = addArmy(8, hex(6, 5), {0, 0});
    screen->interaction().clickNode(map->nodeAtPos(hex(6, 5)), false);
    EXPECT_EQ(mode().army(), far);
    EXPECT_EQ(mode().menuActions(), (std::vector<int>{Id::Split, Id::Reinforce}));
}

TEST_F(ArmyInteractionTest, PrimaryClicksSplitMergeAndAttackAndARowAnsweredLateDoesNothing)
{
    using Id = ArmyInteractionMode::ActionId;
    AIManager* ai = AIManager::instance();
    // On the army itself with two units: the split screen.
    select(own);
    screen->interaction().clickNode(map->nodeAtPos(hex(2, 2)), true);
    EXPECT_EQ(screen->currentMode(), &screen->splitMode());
    screen->currentMode()->cancel();

    // An adjacent own army with room: everything joins it, it has used its turn, the map is back
    // in the default mode.
    select(own);
    screen->interaction().clickNode(map->nodeAtPos(hex(3, 2)), true);
    EXPECT_FALSE(isRegisteredArmy(WorldServices::fromSingletons(), own));
    EXPECT_EQ(friendly->unitCount(), 4u);
    EXPECT_EQ(friendly->movementLeft(), 0);
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());

    // A city recruiting into a garrison of 2 has room for 3: four units go through the screen.
    PlayersManager::instance()->playerByKey(GameData::TribeKey(8))->setGold(60000);
    for (int i = 0; i < 2; ++i)
        ownCity->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    ASSERT_TRUE(ownCity->startRecruiting(4, {.repeat = false, .ai = false}));
    Army* four = addArmy(8, hex(2, 2), {0, 0, 0, 0});
    select(four);
    screen->interaction().clickNode(map->nodeAtPos(hex(1, 2)), true);
    EXPECT_EQ(screen->currentMode(), &screen->mergeMode());
    EXPECT_EQ(record.management.back().second, &ownCity->garrison());
    screen->currentMode()->cancel();

    // At peace: card 0 names the nation and its place; Cancel leaves the plain interaction.
    Army* attacker = addArmy(8, hex(3, 1), {0});
    ArmiesManager::instance()->removeArmy(four);
    select(attacker);
    size_t before = cards();
    screen->interaction().clickNode(map->nodeAtPos(hex(2, 1)), true);
    ASSERT_EQ(cards(), before + 1);
    const RUSureDialogRequest& war = RUSureDialog::instance()->requests().back();
    EXPECT_EQ(static_cast<const BasicTextCard&>(*war.card).text().substr(0, 16), L"War on the Hurri");
    war.cancelCallback();
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
    EXPECT_TRUE(screen->actionQueue().empty());
    // The card's OK after the interaction was reset: the order is gone, nothing is queued.
    war.okCallback();
    EXPECT_TRUE(screen->actionQueue().empty());

    // At war: the attack is queued at once; an army that has moved cannot attack.
    ai->setRelationState(0, 1, 1);
    attacker->spendMovement(1);
    select(attacker);
    screen->interaction().clickNode(map->nodeAtPos(hex(2, 1)), true);
    EXPECT_TRUE(screen->actionQueue().empty());
    attacker->startTurn();
    select(attacker);
    before = cards();
    screen->interaction().clickNode(map->nodeAtPos(hex(2, 1)), true);
    EXPECT_EQ(cards(), before);
    ASSERT_EQ(screen->actionQueue().size(), 1u);
    EXPECT_NE(dynamic_cast<const AttackAction*>(screen->actionQueue().at(0)), nullptr);
    EXPECT_FALSE(mode().hasAction(Id::Attack));
    clearQueue();

    // In a co-operative game another human's army is never a target.
    GameModeSettings::instance()->setCooperative(true);
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerByKey(GameData::TribeKey(3)));
    select(attacker);
    screen->interaction().clickNode(map->nodeAtPos(hex(2, 1)), true);
    EXPECT_TRUE(screen->actionQueue().empty());
    EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
    GameModeSettings::instance()->setCooperative(false);
}

TEST_F(ArmyInteractionTest, AMoveWithNothingToActOnKeepsTheArmySelectedWithoutAMenu)
{
    // The decision after a move to a hex with no neighbour to act on: the army is selected again
    // where it stands, its reach marked, and no order menu opens under the pointer.
    select(own);
    screen->interaction().resetInteraction(nullptr);
    ContextMenuManager::instance()->closeAll();
    Wait4DecisionAction decision(screen->services(), screen->interaction(), own->position(), {}, own);
    EXPECT_TRUE(decision.execute());
    EXPECT_EQ(screen->interaction().currentInteraction(), &mode());
    EXPECT_EQ(mode().selectedNode(), map->nodeAtPos(own->position()));
    int marked = 0;
    for (uint8_t row = 0; row < 5; ++row)
        for (uint8_t column = 0; column < 5; ++column)
            marked += map->nodeAtPos(hex(column, row))->isMarked() ? 1 : 0;
    EXPECT_GT(marked, 0) << "the reach is marked";
    EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
}

TEST_F(ArmyInteractionTest, AMoveChosenFromTheMenuLeavesTheArmySelectedWhereItArrives)
{
    // Far from everything: a right click on a free hex in reach and the menu's move row.
    Army* walker = addArmy(8, hex(6, 4), {0});
    select(walker);
    HexNode& target = *map->nodeAtPos(hex(5, 4));
    ASSERT_TRUE(target.isMarked());
    screen->interaction().clickNode(&target, false);
    ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
    ASSERT_NE(level, nullptr);
    level->row(0)->choice();
    // The move starts, the walk is brought to its end, and the decision after it runs.
    screen->stepFrame();
    map->finishArmyMove();
    for (int i = 0; i < 4 && !screen->actionQueue().empty(); ++i)
        screen->stepFrame();
    ASSERT_EQ(walker->position(), hex(5, 4));
    EXPECT_EQ(screen->interaction().currentInteraction(), &mode()) << "the army is no longer selected";
    EXPECT_EQ(mode().army(), walker);
    EXPECT_EQ(screen->interaction().selectedNode(), &target);
    EXPECT_FALSE(map->nodeAtPos(hex(6, 4))->flags() & HexNode::FlagSelected) << "the hex it left is still selected";
}

TEST_F(ArmyInteractionTest, AWalkWaitsWhileANewArmyIsPlacedAndEndsOnceItIs)
{
    // The map steps a walk in its default mode only. A new army raised while another army walks:
    // the walker stands still while the new army is placed, then walks on, and the queue behind
    // the walk ends.
    Army* walker = addArmy(8, hex(6, 4), {0});
    select(walker);
    screen->interaction().clickNode(map->nodeAtPos(hex(5, 4)), false);
    ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
    ASSERT_NE(level, nullptr);
    level->row(0)->choice();
    screen->stepFrame();
    ASSERT_EQ(map->movingArmy(), walker);
    auto raised = std::make_unique<Army>(8, false, 0);
    raised->addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    ASSERT_TRUE(screen->enterArmyPositioningMode(std::move(raised), ownCity->position()));
    const auto frames = [this](int count) {
        for (int frame = 0; frame < count; ++frame) {
            timer.step(16);
            screen->stepFrame();
        }
    };
    const MapPoint standing = map->walkingPoint();
    frames(10);
    EXPECT_TRUE(map->walkingPoint() == standing) << "the walk went on while the new army was placed";
    EXPECT_EQ(map->movingArmy(), walker);

    screen->positioningMode().pressAt(screen->positioningMode().candidates().front());
    ASSERT_EQ(screen->currentMode(), &screen->defaultMode());
    frames(10);
    EXPECT_FALSE(map->walkingPoint() == standing) << "the walk waits still";
    map->finishArmyMove();
    frames(4);
    EXPECT_EQ(walker->position(), hex(5, 4));
    EXPECT_TRUE(screen->actionQueue().empty());
}

TEST_F(ArmyInteractionTest, AMoveQueuesItsFollowUpWhoseClicksMergeAttackOrEndIt)
{
    // Moving next to the enemy: the move, then the decision listing the neighbours to act on,
    // never the moving army's old hex.
    Army* mover = addArmy(8, hex(4, 1), {0});
    select(mover);
    ASSERT_TRUE(map->nodeAtPos(hex(3, 1))->isMarked());
    screen->interaction().clickNode(map->nodeAtPos(hex(3, 1)), true);
    ASSERT_EQ(screen->actionQueue().size(), 2u);
    EXPECT_NE(dynamic_cast<const MoveArmyAction*>(screen->actionQueue().at(0)), nullptr);
    const auto* decision = dynamic_cast<const Wait4DecisionAction*>(screen->actionQueue().at(1));
    ASSERT_NE(decision, nullptr);
    std::vector<uint16_t> listed = decision->hexes();
    std::sort(listed.begin(), listed.end());
    std::vector<uint16_t> expected = {hex(2, 1), hex(3, 2)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    clearQueue();
    // No path (no movement left to reach it): nothing queued at all.
    select(mover);
    mover->clearMovementLeft();
    EXPECT_FALSE(mode().moveTo(*map->nodeAtPos(hex(3, 0))));
    EXPECT_TRUE(screen->actionQueue().empty());

    // The follow-up: the direct merge when both armies' units make six at most; a recruit in
    // production waits for room as it does after any merge.
    const Army& two = *friendly;
    Army three(8, false, 0), four(8, false, 0);
    for (int i = 0; i < 3; ++i)
        three.addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    for (int i = 0; i < 4; ++i)
        four.addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    EXPECT_TRUE(ActionPositionInteractionMode::fitsDirectly(four, two));
    EXPECT_FALSE(ActionPositionInteractionMode::fitsDirectly(four, three));
    for (int i = 0; i < 2; ++i)
        ownCity->garrison().addUnit(std::make_unique<UnitLite>(8, 0, 0, 10), true);
    EXPECT_TRUE(ActionPositionInteractionMode::fitsDirectly(four, ownCity->garrison()));
    PlayersManager::instance()->playerByKey(GameData::TribeKey(8))->setGold(60000);
    ASSERT_TRUE(ownCity->startRecruiting(4, {.repeat = false, .ai = false}));
    EXPECT_TRUE(ActionPositionInteractionMode::fitsDirectly(four, ownCity->garrison()));

    // Offered hexes: a primary click on the own army merges directly, the menu row through the
    // screen; on the enemy it attacks. Any other hex ends the follow-up with what stands there.
    ActionPositionInteractionMode& follow = screen->interaction().actionPositionInteraction();
    const std::vector<uint16_t> offered = {hex(2, 1), hex(3, 2)};
    struct Click {
        uint16_t at;
        bool primary;
        const char* queued;  // "direct merge", "screen merge", "attack" or "" (nothing)
        CampaignInteractionMode* next;
    } const clicks[] = {
        {hex(3, 2), true, "direct merge", &screen->interaction()},
        {hex(2, 1), true, "attack", &screen->interaction()},
        {hex(1, 2), true, "", &screen->interaction().cityInteraction()},
        {hex(2, 3), true, "", &screen->interaction().cityInteraction()},
        {hex(5, 5), true, "", &screen->interaction()},
        {hex(2, 2), true, "", &mode()},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.at);
        clearQueue();
        screen->interaction().chooseActionPosition(hex(3, 1), offered, own);
        ASSERT_EQ(screen->interaction().currentInteraction(), &follow);
        EXPECT_TRUE(map->nodeAtPos(hex(3, 2))->isMarked()) << "an occupied offered hex is marked";
        screen->interaction().clickNode(map->nodeAtPos(c.at), c.primary);
        const std::string queued = c.queued;
        const CampaignAction* action = lastQueued();
        if (queued.empty()) {
            EXPECT_EQ(action, nullptr);
        } else if (queued == "attack") {
            // At peace with the enemy: the war is asked first, as from the selected army, and its
            // OK sends the army.
            EXPECT_EQ(action, nullptr) << "the attack went before the war was asked";
            ASSERT_FALSE(RUSureDialog::instance()->requests().empty());
            const RUSureDialogRequest& war = RUSureDialog::instance()->requests().back();
            EXPECT_EQ(static_cast<const BasicTextCard&>(*war.card).text().substr(0, 16), L"War on the Hurri");
            const RUSureDialogRequest::Callback ok = war.okCallback;
            RUSureDialog::instance()->withdraw(war.owner);
            ok();
            EXPECT_NE(dynamic_cast<const AttackAction*>(lastQueued()), nullptr);
        } else {
            const auto* merge = dynamic_cast<const MergeAction*>(action);
            ASSERT_NE(merge, nullptr);
            EXPECT_EQ(merge->isDirect(), queued == "direct merge");
        }
        EXPECT_EQ(screen->interaction().currentInteraction(), c.next);
        if (c.next != &mode()) {
            EXPECT_FALSE(map->nodeAtPos(hex(3, 2))->isMarked()) << "the offer is withdrawn";
        }
    }
    // The menu row merges through the screen even when everything fits.
    clearQueue();
    screen->interaction().chooseActionPosition(hex(3, 1), offered, own);
    screen->interaction().clickNode(map->nodeAtPos(hex(3, 2)), false);
    follow.runMenuOrder();
    const auto* merge = dynamic_cast<const MergeAction*>(lastQueued());
    ASSERT_NE(merge, nullptr);
    EXPECT_FALSE(merge->isDirect());
    // Answered again after the clean-up: nothing more.
    follow.runMenuOrder();
    EXPECT_EQ(screen->actionQueue().size(), 1u);
}

// An army given hexes to approach its target from: the offered hexes are marked; a click on one
// moves the army there and then attacks the target, or merges with it when it is the army's own;
// a click elsewhere withdraws the offer and selects the army again.
TEST_F(ArmyInteractionTest, AnApproachHexChosenMovesTheArmyThenAttacksOrMergesWithTheTarget)
{
    Army* mover = addArmy(8, hex(4, 1), {0});
    AttackPositionInteractionMode& choosing = screen->interaction().attackPositionInteraction();
    struct Case {
        const char* what;
        bool useSecondList;
        uint16_t target;
        bool mergeAll;
        uint16_t clicked;
        const char* queued;  // "attack", "direct merge", "screen merge" or "" (nothing)
    } const cases[] = {
        {"attack the enemy army", false, hex(2, 1), false, hex(3, 1), "attack"},
        {"merge with the own army, units and all", false, hex(3, 2), true, hex(3, 1), "direct merge"},
        {"merge through the screen", false, hex(3, 2), false, hex(3, 1), "screen merge"},
        {"the second list offered", true, hex(2, 1), false, hex(3, 0), "attack"},
        {"a hex not offered", false, hex(2, 1), false, hex(5, 5), ""},
        {"the first list's hex, the second offered", true, hex(2, 1), false, hex(3, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearQueue();
        screen->interaction().resetInteraction(nullptr);
        screen->interaction().chooseAttackPosition({.useSecondList = c.useSecondList,
                                                    .firstList = {hex(3, 1)},
                                                    .secondList = {hex(3, 0)},
                                                    .targets = {c.target},
                                                    .target = c.target,
                                                    .army = mover,
                                                    .mergeAll = c.mergeAll});
        ASSERT_EQ(screen->interaction().currentInteraction(), &choosing);
        const uint16_t offered = c.useSecondList ? hex(3, 0) : hex(3, 1);
        EXPECT_TRUE(map->nodeAtPos(offered)->isMarked());
        EXPECT_FALSE(map->nodeAtPos(c.useSecondList ? hex(3, 1) : hex(3, 0))->isMarked()) << "the other list";
        screen->interaction().clickNode(map->nodeAtPos(c.clicked), true);
        EXPECT_TRUE(choosing.hexes().empty()) << "the offer is withdrawn";
        const std::string queued = c.queued;
        if (queued.empty()) {
            EXPECT_TRUE(screen->actionQueue().empty());
            // Its reach marked again, as a selected army's is.
            EXPECT_EQ(screen->interaction().currentInteraction(), &mode()) << "the army is selected again";
            continue;
        }
        EXPECT_FALSE(map->nodeAtPos(offered)->isMarked()) << "the offer is withdrawn";
        ASSERT_EQ(screen->actionQueue().size(), 2u);
        const auto* move = dynamic_cast<const MoveArmyAction*>(screen->actionQueue().at(0));
        ASSERT_NE(move, nullptr) << "the army moves first";
        if (queued == "attack") {
            EXPECT_NE(dynamic_cast<const AttackAction*>(lastQueued()), nullptr);
        } else {
            const auto* merge = dynamic_cast<const MergeAction*>(lastQueued());
            ASSERT_NE(merge, nullptr);
            EXPECT_EQ(merge->isDirect(), queued == "direct merge");
        }
        EXPECT_EQ(screen->interaction().currentInteraction(), &screen->interaction());
    }
}

}  // namespace
