// The campaign map's screen modes without a window: the split, merge and peek screens opened
// through the registered makers and what each mode does when the map is back; the attack road
// (computers' battles resolved at once with their favoured side, capture and removals; a human's
// battle pushed with the armies in the battle screen's order).
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/battle/BattleGroundGenerator.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/campaign/ArmyCommands.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/campaign/MapBackground.h"
#include "game/framework/TuningParams.h"
#include "game/ui/BasicTextCard.h"
#include "tests/game/campaign/CampaignFixture.h"

using namespace CampaignTest;
using WorldTest::hex;

namespace {

// A sub-screen that does nothing; the maker remembers what it was given.
class RecordingScreen : public IGameState {
public:
    void create() override {}
    void destroy() override {}
    void enter() override {}
    void leave() override {}
    void handleInput() override {}
    void render() override {}
    void update() override {}
};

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
        inputLocked = false;
        makeMap(8, 6);
        for (int key : {3, 8, 5})
            addPlayer(key);
        AIManager::instance()->resetRelationTables();
        rules.setYears(600, 590);
        screen = std::make_unique<CampaignMapScreen>();
        background = std::make_unique<MapBackground>(8, 6, 9, 1024, 768);
        scroller = std::make_unique<MapScroller>(1024, 768, map.get(), background.get(),
                                                 [this] { return screen->currentPlayer(); });
        screen->setWorld(&rules, map.get(), nullptr, scroller.get());
        GameModeSettings::instance()->setCampaignId(9);
        GameModeSettings::instance()->setAutoSave(false);
        CampaignSubScreens::Makers makers;
        makers.armiesManagement = [this](const CampaignSubScreens::ArmiesManagementArgs& args) {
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
        inputLocked = false;
    }
    void begin()
    {
        screen->beginWithHumanPlayers(PlayersManager::instance()->playerByKey(8), nullptr, false, true);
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
                                "<textgroup id=\"11\" count=\"62\"><text id=\"61\">Attack the %ls?</text></textgroup></texts>\n";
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
    split.newArmy()->addUnit(field->removeUnit(field->units().back().get(), false, false), false);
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
    PlayersManager::instance()->playerByKey(8)->setGold(60000);
    ASSERT_TRUE(city->startRecruiting(4, false, false));
    screen->enterMergeArmiesMode(field, &city->garrison(), 1);
    EXPECT_EQ(record.management.back().recruitType, 4);
    EXPECT_EQ(record.management.back().merge, 1);
    EXPECT_EQ(record.management.back().placement, 1);
    for (auto& unit : field->releaseUnits())
        city->garrison().addUnit(std::move(unit), false);
    screen->currentMode()->onReturn();
    EXPECT_FALSE(isRegisteredArmy(field));
    EXPECT_TRUE(isLiveArmy(&city->garrison()));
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
        EXPECT_FALSE(isRegisteredArmy(attacker));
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

    // The garrison beaten: the city changes hands, the attacker's units are its garrison, the
    // attacker itself is gone, and the map is back in the default mode within the attack.
    resolveWithLoser(1);
    attack(taker, hex(3, 2));
    EXPECT_EQ(city->ownerKey(), 3);
    ASSERT_EQ(city->garrisonSize(), 2u);
    EXPECT_EQ(city->garrison().units()[0].get(), moving[0]);
    EXPECT_EQ(city->garrison().units()[1].get(), moving[1]);
    EXPECT_FALSE(isRegisteredArmy(taker));
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());

    // An emptied attacker, then an emptied field defender, leave the map.
    resolveWithLoser(0);
    attack(loser, hex(5, 2));
    EXPECT_FALSE(isRegisteredArmy(loser));
    EXPECT_TRUE(isRegisteredArmy(fieldDefender));
    resolveWithLoser(1);
    attack(winner, hex(5, 2));
    EXPECT_FALSE(isRegisteredArmy(fieldDefender));
    EXPECT_TRUE(isRegisteredArmy(winner));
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
    ask.cancelCallback(ask.cancelUserData);
    EXPECT_NE(ai->relationState(1, 0), 1);
    EXPECT_TRUE(record.battles.empty());
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());

    // OK: war, and the battle screen with the computer's army first, not hot seat.
    own->startTurn();
    attack(own, hex(3, 2));
    const RUSureDialogRequest& again = dialog->requests().back();
    again.okCallback(again.okUserData);
    EXPECT_EQ(ai->relationState(1, 0), 1);
    ASSERT_EQ(record.battles.size(), 1u);
    EXPECT_EQ(record.battles[0].first, enemy);
    EXPECT_EQ(record.battles[0].second, own);
    EXPECT_FALSE(record.battles[0].hotSeat);
    EXPECT_EQ(screen->currentMode(), &screen->attackMode());
    // The battle popped: the map is entered again and the attack mode finishes.
    screen->attackMode().onReturn();
    EXPECT_EQ(screen->currentMode(), &screen->defaultMode());

    // Two humans: hot seat.
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerByKey(3));
    cards = dialog->requests().size();
    own->startTurn();
    attack(own, hex(3, 2));
    ASSERT_EQ(dialog->requests().size(), cards + 1);
    dialog->requests().back().okCallback(dialog->requests().back().okUserData);
    ASSERT_EQ(record.battles.size(), 2u);
    EXPECT_TRUE(record.battles[1].hotSeat);
    screen->attackMode().onReturn();

    // No battleground for the hex: fought out at once, neither side favoured.
    grounds->clear();
    resolveWithLoser(1);
    own->startTurn();
    attack(own, hex(3, 2));
    dialog->requests().back().okCallback(dialog->requests().back().okUserData);
    ASSERT_EQ(record.resolutions.size(), 1u);
    EXPECT_EQ(record.resolutions[0], (Recorded::Resolution{AttackMode::kNoFavouredSide, 0}));
    EXPECT_FALSE(isRegisteredArmy(enemy));
    EXPECT_EQ(record.battles.size(), 2u);
}

}  // namespace
