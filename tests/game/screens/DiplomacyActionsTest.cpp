// The diplomacy screen's actions over real players in the game's window: the action menu and spy
// menu each target and treasury get, spy missions with a set draw, war and peace with their cards,
// and the tribute panel's bounds, keys and payment, with screenshots of the menu and the panel, and
// the list, the menus and the panel whole inside the window.
#include "engine/core/GameRandom.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Presentation.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/DiplomacyScreen.h"
#include "game/screens/Relation.h"
#include "game/screens/TributePanel.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/List.h"
#include "game/ui/MenuSoundSlider.h"
#include "game/ui/ShapeSite.h"
#include "game/ui/TexButton.h"
#include "game/world/CampaignRules.h"
#include "game/world/Player.h"
#include "tests/game/framework/ReadingClockKit.h"
#include "tests/game/screens/ArmyScreensKit.h"
#include "tests/game/screens/WindowEdgesKit.h"
// Last of the game's headers: it brings the X server's, whose macros (None) would clash with them.
#include "tests/game/framework/PlayerPointerKit.h"

#include <SDL_hints.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using TestSupport::Rgb;

// Key 3 (the viewer, human) holds Tarsa; 5, a computer nation, holds Ossa and a field army; 9, a
// second human, holds a field army.
class DiplomacyActions : public ArmyScreens::Fixture {
protected:
    static constexpr int kComputer = 5, kHuman = 9;

    void SetUp() override
    {
        ArmyScreens::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        players().addPlayer(kHuman, true);
        ossa = CitiesManager::instance()->addCity(kComputer, std::make_unique<City>("Ossa", kComputer), 0x0807);
        computerArmy = ArmiesManager::instance()->addArmy(army({1}, kComputer), 0x0909);
        humanArmy = ArmiesManager::instance()->addArmy(army({2}, kHuman), 0x0A0A);
        viewer = players().playerByKey(GameData::TribeKey(kKey));
        players().makeHuman(viewer);
        players().makeHuman(players().playerByKey(GameData::TribeKey(kHuman)));
        for (int key : {kKey, kComputer, kHuman})
            CitiesManager::instance()->playerCities(key).goldCap = 60000;
        setGold(kKey, 1000);
        GameModeSettings::instance()->setCooperative(false);
        AIManager::instance()->resetRelationTables();
    }
    void TearDown() override
    {
        GameModeSettings::instance()->setCooperative(false);
        ArmyScreens::Fixture::TearDown();
    }
    static PlayersManager& players() { return *PlayersManager::instance(); }
    static uint8_t idOf(int key) { return PlayersManager::instance()->idOfKey(GameData::TribeKey(key)); }
    static void setGold(int key, uint16_t gold) { CitiesManager::instance()->playerCities(key).gold = gold; }
    static uint16_t gold(int key) { return CitiesManager::instance()->playerCities(key).gold; }
    static float attitude(int key) { return AIManager::instance()->attitude(idOf(key), idOf(kKey)); }
    template <typename... Args>
    static std::wstring message(TextId::Message id, Args... arguments)
    {
        wchar_t buffer[256] = {};
        TextsManager::instance()->formatMessage(buffer, 256, id, arguments...);
        return buffer;
    }

    DiplomacyScreen* openDiplomacy()
    {
        auto* screen = open(new DiplomacyScreen(services(), viewer, &rules, nullptr));
        for (int i = 0; i < 5 && !RUSureDialog::instance()->requests().empty(); ++i)
            answer(true);
        return screen;
    }
    const Relation& rowOf(DiplomacyScreen& screen, int key)
    {
        for (const auto& row : screen.rows())
            if (row->player()->tribeKey() == key)
                return *row;
        ADD_FAILURE() << "no row for " << key;
        return *screen.rows().front();
    }
    // The viewer's gold as the panel shows it.
    static std::wstring treasuryLine(const DiplomacyScreen& screen)
    {
        const std::wstring& text = screen.panel()->text(16)->text();
        return text.substr(0, text.find(L'\n'));
    }
    // The pointer moves onto the nation's row (hovering marks it) and a click releases there.
    void clickRow(DiplomacyScreen& screen, int key)
    {
        const Relation& row = rowOf(screen, key);
        pointTo(row.x + row.w / 2, row.y + row.h / 4);
        moveFrame();
        pointTo(row.x + row.w / 2, row.y + row.h / 2);
        moveFrame();
        pressFrame();
        releaseFrame();
    }
    // The rows of the menu's top level as (group 0 text id, choosable), the ids looked up by text.
    static std::vector<std::pair<int, bool>> menuRows()
    {
        std::vector<std::pair<int, bool>> rows;
        const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
        if (!level)
            return rows;
        for (const auto& row : level->rows) {
            int id = -1;
            for (int candidate : {1, 27, 28, 29, 38, 39, 40, 41, 42})
                if (row->text()->text() == TextsManager::instance()->uiText(TextId::Ui(candidate)))
                    id = candidate;
            rows.emplace_back(id, (row->flags & ContextMenuOption::Choosable) != 0);
        }
        return rows;
    }
    // The next draw of the game's generator, modulo 100, made the wanted one.
    static void nextDrawIs(uint32_t wanted)
    {
        for (uint16_t value = 1; value < 1000; ++value) {
            Kestra::GameRandom::setState(4242, 17, value, 3);
            if (Kestra::GameRandom::next() % 100 == wanted) {
                Kestra::GameRandom::setState(4242, 17, value, 3);
                return;
            }
        }
        FAIL() << "no state draws " << wanted;
    }

    Player* viewer = nullptr;
    City* ossa = nullptr;
    Army* computerArmy = nullptr;
    Army* humanArmy = nullptr;
    CampaignRules rules;
};

TEST_F(DiplomacyActions, TheActionMenuOffersWhatTheTargetAndTheTreasuryAllow)
{
    using Rows = std::vector<std::pair<int, bool>>;
    const struct {
        const char* name;
        bool cooperative;
        int target;
        bool atWar;
        uint16_t gold;
        bool allKnown;
        Rows rows;
    } cases[] = {
        {"computer at peace", false, kComputer, false, 100, false, {{38, true}, {28, true}, {29, true}, {1, true}}},
        {"computer at war, no gold", false, kComputer, true, 0, false, {{38, true}, {28, false}, {27, true}, {1, true}}},
        {"human rival", false, kHuman, false, 100, false, {{38, true}, {28, true}, {1, true}}},
        {"co-operative human", true, kHuman, false, 100, false, {{28, true}, {1, true}}},
        {"co-operative computer", true, kComputer, false, 100, false, {{38, true}, {1, true}}},
        // Last: what is revealed stays revealed.
        {"everything known", false, kComputer, false, 100, true, {{38, false}, {28, true}, {29, true}, {1, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameModeSettings::instance()->setCooperative(c.cooperative);
        setGold(kKey, c.gold);
        if (c.atWar)
            AIManager::instance()->declareWar(idOf(kKey), idOf(c.target), false);
        if (c.allKnown) {
            players().playerByKey(GameData::TribeKey(c.target))->revealCitiesTo(viewer);
            players().playerByKey(GameData::TribeKey(c.target))->revealArmiesTo(viewer);
        }
        auto* screen = openDiplomacy();
        clickRow(*screen, c.target);
        ASSERT_TRUE(ContextMenuManager::instance()->isOpen()) << "a release on the selected row opens the menu";
        EXPECT_EQ(screen->target()->tribeKey(), c.target);
        EXPECT_EQ(menuRows(), c.rows);
        keyFrame(12);
        EXPECT_EQ(top(), screen) << "Esc closes the menu first";
        GameStateStack::instance()->pop(1);
        AIManager::instance()->resetRelationTables();
    }
}

TEST_F(DiplomacyActions, TheSpyMenuOffersTheMissionsTheGoldExceeds)
{
    using Rows = std::vector<std::pair<int, bool>>;
    const struct {
        uint16_t gold;
        bool citiesKnown;
        Rows rows;
    } cases[] = {
        // -1: the line under the missions that says what the treasury holds, while gold holds one back.
        {0, false, {{39, false}, {40, false}, {41, false}, {42, false}, {-1, false}}},
        {75, false, {{39, false}, {40, false}, {41, false}, {42, false}, {-1, false}}},
        {76, false, {{39, false}, {40, false}, {41, true}, {42, false}, {-1, false}}},
        {150, false, {{39, false}, {40, false}, {41, true}, {42, false}, {-1, false}}},
        {151, false, {{39, true}, {40, false}, {41, true}, {42, false}, {-1, false}}},
        {501, false, {{39, true}, {40, true}, {41, true}, {42, true}}},
        {501, true, {{39, false}, {40, false}, {41, true}, {42, true}}},
    };
    auto* screen = openDiplomacy();
    clickRow(*screen, kComputer);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gold << (c.citiesKnown ? " cities known" : ""));
        setGold(kKey, c.gold);
        if (c.citiesKnown)
            ossa->addSpiedBy(viewer);
        ContextMenuManager::instance()->closeAll();
        screen->openActionMenu();
        screen->spyMenu();
        ASSERT_EQ(ContextMenuManager::instance()->levelCount(), 2u);
        EXPECT_EQ(menuRows(), c.rows);
        const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
        EXPECT_EQ(level->row(0)->secondText()->text(), L"150");
        EXPECT_EQ(level->row(3)->secondText()->text(), L"500");
    }
}

// A one-city treasury holds 120 gold and the city missions ask more than 150: when a mission is out
// of reach for its gold alone, a last line of the submenu says what the treasury holds and how it
// grows; when gold is not what holds a mission back, no such line.
TEST_F(DiplomacyActions, TheSpyMenuSaysWhyAMissionIsOutOfReachOfTheTreasury)
{
    const struct {
        uint16_t gold;
        bool note;
    } cases[] = {{120, true}, {500, true}, {501, false}};
    auto* screen = openDiplomacy();
    clickRow(*screen, kComputer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gold);
        setGold(kKey, c.gold);
        ContextMenuManager::instance()->closeAll();
        screen->openActionMenu();
        screen->spyMenu();
        const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
        ASSERT_TRUE(level);
        std::wstring last = level->rows.back()->text()->text();
        const bool named = last.find(std::to_wstring(c.gold)) != std::wstring::npos && last.find(L"Vault") != std::wstring::npos;
        EXPECT_EQ(named, c.note) << std::string(last.begin(), last.end());
        if (c.note)
            EXPECT_FALSE(level->rows.back()->flags & ContextMenuOption::Choosable) << "a line to read, not to choose";
    }
}

struct SpyCase {
    const char* name;
    DiplomacyScreen::SpyMission mission;
    int target;
    uint32_t draw;
    bool succeeds;
    float attitudeAfter;
};
// A case shows as its name in the test's output, not as its bytes.
void PrintTo(const SpyCase& c, std::ostream* out) { *out << c.name; }

class SpyMissions : public DiplomacyActions, public testing::WithParamInterface<SpyCase> {};

TEST_P(SpyMissions, PayDrawAndReport)
{
    const SpyCase& c = GetParam();
    auto* screen = openDiplomacy();
    clickRow(*screen, c.target);
    ContextMenuManager::instance()->closeAll();
    ASSERT_TRUE(screen->isSpyMissionOffered(c.mission));
    switch (c.mission) {
    case DiplomacyScreen::OneCity: screen->chooseCityToSpy(); break;
    case DiplomacyScreen::AllCities: screen->confirmSpyAllCities(); break;
    case DiplomacyScreen::OneArmy: screen->chooseArmyToSpy(); break;
    case DiplomacyScreen::AllArmies: screen->confirmSpyAllArmies(); break;
    }
    moveFrame();
    nextDrawIs(c.draw);
    answer(true);
    const uint16_t cost = DiplomacyScreen::kSpyMissions[c.mission].cost;
    EXPECT_EQ(gold(kKey), 1000 - cost);
    EXPECT_EQ(treasuryLine(*screen), std::to_wstring(1000 - cost));
    EXPECT_EQ(frontCard(), message(c.succeeds ? TextId::Message::SpySucceeded : TextId::Message::SpyCaught));
    const Player* target = players().playerByKey(GameData::TribeKey(c.target));
    const Army* army = c.target == kComputer ? computerArmy : humanArmy;
    const bool wide = DiplomacyScreen::kSpyMissions[c.mission].wide;
    const bool cities = c.mission == DiplomacyScreen::OneCity || c.mission == DiplomacyScreen::AllCities;
    EXPECT_EQ(cities ? ossa->isKnownTo(viewer) : army->isKnownTo(viewer), c.succeeds);
    EXPECT_EQ(cities ? target->revealsCitiesTo(viewer) : target->revealsArmiesTo(viewer), c.succeeds && wide);
    EXPECT_FLOAT_EQ(attitude(c.target), c.attitudeAfter) << "only a computer owner minds";
    EXPECT_EQ(rowOf(*screen, c.target).attitudeText()->text(), std::to_wstring(int(c.attitudeAfter)));
}

INSTANTIATE_TEST_SUITE_P(Draws, SpyMissions,
    testing::Values(SpyCase{"OneCity74", DiplomacyScreen::OneCity, 5, 74, true, 0.0f},
                    SpyCase{"OneCity75", DiplomacyScreen::OneCity, 5, 75, false, -10.0f},
                    SpyCase{"AllCities59", DiplomacyScreen::AllCities, 5, 59, true, 0.0f},
                    SpyCase{"AllCities60", DiplomacyScreen::AllCities, 5, 60, false, -15.0f},
                    SpyCase{"OneArmy74", DiplomacyScreen::OneArmy, 5, 74, true, 0.0f},
                    SpyCase{"AllArmies60", DiplomacyScreen::AllArmies, 5, 60, false, -15.0f},
                    SpyCase{"HumansArmy75", DiplomacyScreen::OneArmy, 9, 75, false, 0.0f},
                    SpyCase{"AllOfAHumansArmies59", DiplomacyScreen::AllArmies, 9, 59, true, 0.0f}),
    [](const testing::TestParamInfo<SpyCase>& info) { return std::string(info.param.name); });

TEST_F(DiplomacyActions, AMissionWithNothingChosenOrTooLittleGoldTakesNothing)
{
    auto* screen = openDiplomacy();
    clickRow(*screen, kComputer);
    ContextMenuManager::instance()->closeAll();
    // Every city of the target known: the card's list is empty and chooses nothing.
    ossa->addSpiedBy(viewer);
    screen->chooseCityToSpy();
    moveFrame();
    answer(true);
    EXPECT_EQ(screen->spiedCity(), nullptr);
    EXPECT_EQ(gold(kKey), 1000);
    EXPECT_TRUE(RUSureDialog::instance()->requests().empty()) << "no result card";
    // The treasury fell to the cost between the question and its answer.
    screen->confirmSpyAllArmies();
    moveFrame();
    setGold(kKey, 500);
    answer(true);
    EXPECT_EQ(gold(kKey), 500);
    EXPECT_TRUE(RUSureDialog::instance()->requests().empty());
    EXPECT_FALSE(computerArmy->isKnownTo(viewer));
    // Cancel costs nothing either.
    setGold(kKey, 1000);
    screen->confirmSpyAllCities();
    moveFrame();
    answer(false);
    EXPECT_EQ(gold(kKey), 1000);
}

TEST_F(DiplomacyActions, WarIsAskedThenDeclaredAndPeaceIsAnswered)
{
    auto* screen = openDiplomacy();
    clickRow(*screen, kComputer);
    ContextMenuManager::instance()->closeAll();
    const uint8_t us = idOf(kKey), them = idOf(kComputer);
    const wchar_t* nation = TextsManager::instance()->nationName(kComputer);

    screen->confirmWar();
    moveFrame();
    EXPECT_EQ(frontCard(), message(TextId::Message::DeclareWarOn, nation, int(ArmiesManager::instance()->strengthRank(players().playerById(GameData::PlayerId(them)))) + 1));
    answer(false);
    EXPECT_EQ(AIManager::instance()->relationState(us, them), 0) << "Cancel declares nothing";

    EXPECT_FALSE(screen->panel()->showsWar());
    screen->confirmWar();
    moveFrame();
    answer(true);
    EXPECT_EQ(AIManager::instance()->relationState(us, them), 1);
    EXPECT_EQ(frontCard(), message(TextId::Message::WarDeclaredByYou, nation));
    EXPECT_TRUE(screen->panel()->showsWar()) << "the icon turns to war";
    EXPECT_EQ(rowOf(*screen, kComputer).attitudeText()->text(), std::to_wstring(int(std::floor(attitude(kComputer)))));
    answer(true);

    // Just after a war the computer refuses, and likes the proposer less: the card says so, and
    // when it will hear of peace.
    const float before = attitude(kComputer);
    screen->proposePeace();
    EXPECT_EQ(AIManager::instance()->relationState(us, them), 1);
    EXPECT_LT(attitude(kComputer), before);
    moveFrame();
    const int cooldown = players().aiPlayerById(them)->warCooldown(us);
    ASSERT_GT(cooldown, 0);
    EXPECT_EQ(frontCard(), message(TextId::Message::PeaceRefused) + L"\n" +
                               message(TextId::Message::PeaceRefusedTooSoon, cooldown) + L"\n" +
                               message(TextId::Message::PeaceRefusalCost, 10));
    answer(true);
    // One that offered peace itself accepts.
    players().aiPlayerById(them)->setPeaceOfferTurn(us, 3);
    screen->proposePeace();
    EXPECT_EQ(AIManager::instance()->relationState(us, them), 0);
    EXPECT_FALSE(screen->panel()->showsWar()) << "the icon turns to peace";
    moveFrame();
    EXPECT_EQ(frontCard(), message(TextId::Message::PeaceAccepted));
    answer(true);
}

// A refused offer of peace says, from the rule the nation answered by, why and what peace would
// take: more cities, the turns until it hears of peace, the feeling it needs and the tribute that
// would lift it there; then what the refusal cost of its feeling, and how long it now hears none.
TEST_F(DiplomacyActions, ARefusedPeaceSaysWhyAndWhatPeaceWouldTake)
{
    const uint8_t us = idOf(kKey), them = idOf(kComputer);
    AIPlayer& computer = *players().aiPlayerById(them);
    // The end of the computer's turns (its last phase) until its war cooldown is over.
    const auto waitOut = [&] {
        for (int turn = 0; turn < 20 && computer.warCooldown(us) > 0; ++turn) {
            computer.setPhase(17);
            computer.endTurn();
        }
        ASSERT_EQ(computer.warCooldown(us), 0);
    };
    auto* screen = openDiplomacy();
    clickRow(*screen, kComputer);
    ContextMenuManager::instance()->closeAll();
    const std::wstring refused = message(TextId::Message::PeaceRefused);
    const std::wstring cost = message(TextId::Message::PeaceRefusalCost, 10);
    const Difficulty difficulty = GameModeSettings::instance()->difficultyLevel();
    GameModeSettings::instance()->setDifficulty(Difficulty::Normal);

    // Dislike: the feeling below the floor of -40, and the tribute that lifts it there.
    AIManager::instance()->declareWar(us, them, false);
    ASSERT_NO_FATAL_FAILURE(waitOut());
    AIManager::instance()->setAttitude(us, them, -80.0f);
    screen->proposePeace();
    moveFrame();
    const int feeling = int(std::floor(AIManager::instance()->attitude(us, them)));
    EXPECT_EQ(feeling, -90) << "the refusal cost 10";
    const uint16_t tribute = AIManager::instance()->tributeForAttitude(us, them, -40.0f);
    ASSERT_LT(tribute, 65535);
    std::wstring last = cost;
    if (const int next = computer.warCooldown(us); next > 0)
        last += L" " + message(TextId::Message::PeaceNextOffer, next);
    EXPECT_EQ(frontCard(), refused + L"\n" + message(TextId::Message::PeaceRefusedHatred, feeling, -40, int(tribute)) + L"\n" + last);
    keep(shot(), "diplomacy-peace-refused");
    answer(true);

    // Three cities fewer than the nation: no peace from it above the easy level.
    ASSERT_NO_FATAL_FAILURE(waitOut());
    AIManager::instance()->setAttitude(us, them, 0.0f);
    for (uint16_t hex : {0x0107, 0x0207, 0x0307})
        CitiesManager::instance()->addCity(kComputer, std::make_unique<City>("Pella", kComputer), hex);
    ASSERT_EQ(players().playerById(GameData::PlayerId(them))->cities().size(), 4u);
    screen->proposePeace();
    moveFrame();
    last = cost;
    if (const int next = computer.warCooldown(us); next > 0)
        last += L" " + message(TextId::Message::PeaceNextOffer, next);
    EXPECT_EQ(frontCard(), refused + L"\n" + message(TextId::Message::PeaceRefusedMuchSmaller, 1, 4) + L"\n" + last);
    answer(true);
    EXPECT_EQ(AIManager::instance()->relationState(us, them), 1);
    GameModeSettings::instance()->setDifficulty(difficulty);
}

// One click on a nation's row, made through the X server as a player makes it, opens its actions
// with the menu's corner where the pointer is: on the row the screen marked as it came up and on
// one the pointer has just come onto. A second click on the row was met as the one that closed
// the menu the first had opened away from the pointer.
TEST_F(DiplomacyActions, OneClickOnARowOpensItsActionsWhereThePointerIs)
{
    TutorialHintsManager::instance()->setEnabled(false);
    const PlayerPointer::Pointer pointer([&] { TestSupport::ScreenTest::screen().run(game, 1); });
    ASSERT_TRUE(pointer.ok()) << "no X window under the engine's";
    ASSERT_TRUE(pointer.moveTo(1000, 20));
    auto* screen = openDiplomacy();
    ContextMenuManager* menus = ContextMenuManager::instance();
    for (const int key : {kComputer, kHuman}) {
        SCOPED_TRACE(key == kComputer ? "the row marked first" : "another row");
        const Relation& row = rowOf(*screen, key);
        const int x = pixelX(row.x + row.w * 0.6f), y = pixelY(row.y + row.h * 0.5f);
        ASSERT_TRUE(pointer.moveTo(x, y));
        PlayerPointer::Pointer::click();
        ASSERT_TRUE(pointer.until([&] { return menus->isOpen() && menus->topLevel()->row(0); }))
            << "one click on the row opened no menu";
        shot();
        const ContextMenuLevel& level = *menus->topLevel();
        const int menuX = pixelX(level.row(0)->background()->x()), menuY = pixelY(level.y);
        keep(shot(), std::string("diplomacy-one-click-") + std::to_string(key));
        // The rows' rounded caps stand left of the point a menu opens at.
        EXPECT_LE(menuX, x) << "the menu starts right of the pointer";
        EXPECT_GE(menuX, x - 24) << "the menu's left edge is not at the pointer";
        EXPECT_NEAR(menuY, y, 2) << "the menu's top is not at the pointer";
        EXPECT_EQ(screen->panel()->shownPlayer(), row.player()) << "the clicked row is not the marked one";
        menus->closeAll();
        shot();
    }
}

// The actions menu the player's own click opens on the row is his own gesture, as a menu his
// right-click opens: its rows take a click from half the reaction interval on, not the full one,
// which was felt as a second click that did nothing. Before that half they take none.
TEST_F(DiplomacyActions, TheActionsMenuAClickOpensTakesAClickAsSoonAsARightClicksMenuWould)
{
    // The player's reaction interval, which these screens' tests otherwise go without, on a clock
    // that stands still until the test moves it; both set back however the test ends.
    ReadingClock::StillReadingClock clock(500);
    auto* screen = openDiplomacy();
    clickRow(*screen, kComputer);
    ASSERT_TRUE(ContextMenuManager::instance()->isOpen());
    const uint32_t half = GInputManager::reactionIntervalMs() / 2;
    // This fixture draws no frame to the window: each frame is put on the screen here.
    const auto shownFrame = [&] {
        moveFrame();
        Kestra::Platform::framePresented();
    };
    Kestra::Platform::framePresented();
    shownFrame();
    clock.pass(half - 50);
    shownFrame();
    shownFrame();
    EXPECT_FALSE(input().takingInput()) << "the menu's rows took input before half the interval";
    clock.pass(100);
    shownFrame();
    shownFrame();
    EXPECT_TRUE(input().takingInput()) << "the menu the player's click opened still waits " << half + 50
                                       << " ms after it showed, past a right-click menu's wait";
}

TEST_F(DiplomacyActions, AQuestionLeftWhenTheTurnTimerClosesTheScreenIsWithdrawn)
{
    auto* screen = openDiplomacy();
    clickRow(*screen, kComputer);
    ContextMenuManager::instance()->closeAll();
    screen->confirmWar();
    ASSERT_EQ(RUSureDialog::instance()->requests().size(), 1u);
    GameModeSettings::instance()->setTurnTimeLimit(60);
    GameModeSettings::instance()->setTurnTimeLeft(0.0f);
    screen->update();
    GameModeSettings::instance()->setTurnTimeLimit(0);
    EXPECT_NE(top(), screen);
    EXPECT_TRUE(RUSureDialog::instance()->requests().empty()) << "its OK would reach a closed screen";
    EXPECT_EQ(AIManager::instance()->relationState(idOf(kKey), idOf(kComputer)), 0);
}

class Tribute : public DiplomacyActions {
protected:
    // The screen on the computer nation's row with the tribute panel open through the menu.
    DiplomacyScreen* openTribute()
    {
        auto* screen = openDiplomacy();
        clickRow(*screen, kComputer);
        const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
        EXPECT_TRUE(level);
        if (!level)
            return screen;
        pointTo(*level->row(1)->background()->item(0));
        moveFrame();
        pressFrame();
        releaseFrame();
        EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
        EXPECT_TRUE(screen->tributePanel()->isOpen());
        // The frame after a menu's choice is kept from the screen.
        moveFrame();
        return screen;
    }
    static std::wstring amountText(const TributePanel& panel) { return panel.amountText()->text(); }
};

TEST_F(Tribute, TheAmountStaysWithinTheGoldAndTheAttitudeCap)
{
    // At -90 the receiver reaches 100 for much more than 30 gold: the treasury bounds the amount.
    AIManager::instance()->setAttitude(idOf(kComputer), idOf(kKey), -90.0f);
    setGold(kKey, 30);
    auto* screen = openTribute();
    TributePanel& panel = *screen->tributePanel();
    EXPECT_EQ(panel.maximum(), 30);
    EXPECT_EQ(amountText(panel), L"0/30");
    const struct {
        uint8_t action;
        int amount;
    } steps[] = {{10, 10}, {10, 20}, {10, 30}, {10, 30}, {3, 29}, {4, 30}, {4, 30}, {9, 20}, {9, 10}, {9, 0}, {9, 0}, {3, 0}};
    for (const auto& s : steps) {
        keyFrame(s.action);
        EXPECT_EQ(panel.amount(), s.amount) << int(s.action);
    }
    keyFrame(4);
    EXPECT_EQ(amountText(panel), L"1/30");

    // Near 100 the receiver's cap bounds it.
    keyFrame(12);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(top(), screen) << "Esc closes the panel, not the screen";
    AIManager::instance()->setAttitude(idOf(kComputer), idOf(kKey), 99.5f);
    screen->refreshAttitudes();
    setGold(kKey, 1000);
    screen->openTribute();
    const uint16_t cap = AIManager::instance()->tributeForAttitude(idOf(kKey), idOf(kComputer), 100.0f);
    EXPECT_LT(cap, 1000);
    EXPECT_EQ(panel.maximum(), cap);
    keyFrame(12);
    keyFrame(12);
    EXPECT_NE(top(), screen);
}

TEST_F(Tribute, ConfirmingPaysTheAmountWithinTheTreasuries)
{
    const struct {
        const char* name;
        int wheelSteps;
        uint16_t payerGoldAtConfirm;
        uint16_t receiverGold;
        uint16_t receiverCap;
        int paid;
        uint16_t receiverAfter;
    } cases[] = {
        {"100 paid", 10, 1000, 100, 60000, 100, 200},
        {"beyond the receiver's cap it is lost", 10, 1000, 100, 150, 100, 150},
        {"nothing", 0, 1000, 100, 60000, 0, 100},
        {"no more than the treasury holds now", 10, 40, 100, 60000, 40, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setGold(kKey, 1000);
        setGold(kComputer, c.receiverGold);
        CitiesManager::instance()->playerCities(kComputer).goldCap = c.receiverCap;
        auto* screen = openTribute();
        TributePanel& panel = *screen->tributePanel();
        for (int i = 0; i < c.wheelSteps; ++i)
            keyFrame(10);
        ASSERT_EQ(panel.amount(), c.wheelSteps * 10);
        setGold(kKey, c.payerGoldAtConfirm);
        const float gain = AIManager::instance()->attitudeGainForTribute(idOf(kKey), idOf(kComputer), uint32_t(c.paid));
        const size_t cards = RUSureDialog::instance()->requests().size();
        click(*panel.okButton()->face());
        EXPECT_FALSE(panel.isOpen());
        // A card says what was paid, when anything was.
        ASSERT_EQ(RUSureDialog::instance()->requests().size(), cards + (c.paid > 0 ? 1 : 0));
        if (c.paid > 0) {
            const auto& card = static_cast<const BasicTextCard&>(*RUSureDialog::instance()->requests().back().card);
            EXPECT_NE(card.text().find(std::to_wstring(c.paid)), std::wstring::npos);
            RUSureDialog::instance()->withdraw(RUSureDialog::instance()->requests().back().owner);
        }
        EXPECT_EQ(gold(kKey), c.payerGoldAtConfirm - c.paid);
        EXPECT_EQ(gold(kComputer), c.receiverAfter);
        EXPECT_FLOAT_EQ(attitude(kComputer), gain);
        EXPECT_EQ(rowOf(*screen, kComputer).attitudeText()->text(), std::to_wstring(int(std::floor(gain))));
        EXPECT_EQ(treasuryLine(*screen), std::to_wstring(c.payerGoldAtConfirm - c.paid));
        GameStateStack::instance()->pop(1);
        AIManager::instance()->resetRelationTables();
    }
}

// At -100 the heart's bar is empty: what the bar and the amount are is said under the pointer.
// Beside the hearts the panel reads the attitude now and what the amount would make it, as the
// nation's row shows it: at -91 a tribute of 10 moves it by half a point, which the row, showing
// whole points, does not show; the preview says so before the gold is paid.
TEST_F(Tribute, ThePanelPreviewsTheAttitudeTheAmountWouldLeave)
{
    AIManager::instance()->setAttitude(idOf(kComputer), idOf(kKey), -91.0f);
    setGold(kKey, 1000);
    auto* screen = openTribute();
    TributePanel& panel = *screen->tributePanel();
    ASSERT_NE(panel.previewText(), nullptr);
    EXPECT_EQ(std::wstring(panel.previewText()->text()), L"-91 to -91") << "nothing offered yet";
    for (int i = 0; i < 10; ++i)
        keyFrame(4);
    ASSERT_EQ(panel.amount(), 10);
    EXPECT_EQ(std::wstring(panel.previewText()->text()), L"-91 to -91") << "ten gold moves it by less than a point";
    const uint16_t toMinus90 = AIManager::instance()->tributeForAttitude(idOf(kKey), idOf(kComputer), -90.0f);
    for (int i = 0; i < 70000 && panel.amount() < toMinus90; ++i)
        keyFrame(4);
    ASSERT_GE(panel.amount(), toMinus90) << "the key stopped raising the amount";
    EXPECT_EQ(std::wstring(panel.previewText()->text()), L"-91 to -90");
    keyFrame(11);
    EXPECT_EQ(int(std::floor(AIManager::instance()->attitude(idOf(kComputer), idOf(kKey)))), -90) << "paid as previewed";
}

TEST_F(Tribute, TheHeartsBarAndTheAmountSayWhatTheyAreUnderThePointer)
{
    AIManager::instance()->setAttitude(idOf(kComputer), idOf(kKey), -100.0f);
    auto* screen = openTribute();
    TributePanel& panel = *screen->tributePanel();
    EXPECT_LT(panel.attitudeBar()->width(), LayersManager::instance()->toCameraX(2)) << "an empty bar at -100";
    const struct {
        const char* what;
        float x, y;
        const wchar_t* says;
    } cases[] = {
        {"the empty bar", panel.attitudeBar()->x() + LayersManager::instance()->toCameraX(60),
         panel.attitudeBar()->y() + LayersManager::instance()->toCameraY(8), L"friendship"},
        {"the amount", panel.amountText()->position().x + LayersManager::instance()->toCameraX(100),
         panel.amountText()->position().y + LayersManager::instance()->toCameraY(17), L"the most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pointTo(c.x, c.y);
        moveFrame();
        EXPECT_TRUE(panel.isOpen());
        const std::wstring tip = tooltip();
        EXPECT_NE(tip.find(c.says), std::wstring::npos) << std::string(tip.begin(), tip.end());
    }
}

TEST_F(Tribute, TheSliderAndTheButtonsSetTheAmount)
{
    setGold(kKey, 200);
    auto* screen = openTribute();
    TributePanel& panel = *screen->tributePanel();
    ASSERT_EQ(panel.maximum(), 200);
    click(*panel.plusButton()->face());
    click(*panel.plusButton()->face());
    EXPECT_EQ(amountText(panel), L"2/200");
    click(*panel.minusButton()->face());
    EXPECT_EQ(amountText(panel), L"1/200");
    // Dragged to the middle of the track, then to its start.
    const SpriteHandle& track = *panel.slider()->frame();
    pointTo(track.x() + layers().toCameraX(2), track.y() + track.height() / 2);
    pressFrame();
    pointTo(track.x() + track.width() / 2, track.y() + track.height() / 2);
    holdFrame();
    EXPECT_NEAR(panel.amount(), 100, 10);
    EXPECT_EQ(amountText(panel), std::to_wstring(panel.amount()) + L"/200");
    pointTo(track.x() + layers().toCameraX(2), track.y() + track.height() / 2);
    holdFrame();
    EXPECT_EQ(amountText(panel), L"0/200");
    releaseFrame();
    // Cancel pays nothing.
    keyFrame(4);
    click(*panel.cancelButton()->face());
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(gold(kKey), 200);
}

TEST_F(Tribute, ScreenshotsOfTheMenuAndThePanelAtBothHeights)
{
    AIManager::instance()->setAttitude(idOf(kComputer), idOf(kKey), 0.0f);
    const auto red = [](const Rgb& c) { return c.r > 248 && c.g < 6 && c.b < 6; };
    const auto green = [](const Rgb& c) { return c.r < 6 && c.g > 248 && c.b < 6; };
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        // The menus read the view's edges when reset: a game keeps its height, this test does not.
        ContextMenuManager::instance()->reset();
        auto* screen = openDiplomacy();
        clickRow(*screen, kComputer);
        screen->spyMenu();
        const TestSupport::Frame menu = shot();
        keep(menu, "diplomacy-actions-" + std::to_string(height));
        // The menu stands below and right of the row it was opened on.
        const Relation& row = rowOf(*screen, kComputer);
        const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
        ASSERT_TRUE(level);
        const SpriteHandle& first = *level->row(0)->background()->item(0);
        EXPECT_GT(first.x(), row.x);
        EXPECT_GT(first.y(), row.y);
        const auto white = [](const Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; };
        const auto& caption = *level->row(0)->text();
        EXPECT_TRUE(menu.boundingBox(white, {pixelX(caption.position().x), pixelY(caption.position().y),
                                             pixelX(caption.position().x) + 120, pixelY(caption.position().y) + 30}))
            << TestSupport::saveFailedFrame(menu);
        ContextMenuManager::instance()->closeAll();
        moveFrame();

        setGold(kKey, 1000);
        screen->openTribute();
        for (int i = 0; i < 10; ++i)
            keyFrame(10);
        const TestSupport::Frame frame = shot();
        keep(frame, "tribute-" + std::to_string(height));
        TributePanel& panel = *screen->tributePanel();
        const SpriteHandle& bar = *panel.attitudeBar();
        // At 0 the red bar is trunc(100 x 137 / 200) = 68 pixels long; the green gain follows it.
        const TestSupport::Box around = {pixelX(bar.x()) - 3, pixelY(bar.y()) - 3, pixelX(bar.x()) + 200,
                                         pixelY(bar.y() + bar.height()) + 3};
        const auto redBox = frame.boundingBox(red, around);
        ASSERT_TRUE(redBox) << TestSupport::saveFailedFrame(frame);
        EXPECT_NEAR(redBox->right - redBox->left + 1, 68, 1);
        EXPECT_NEAR(redBox->bottom - redBox->top + 1, 16, 1);
        const auto greenBox = frame.boundingBox(green, around);
        ASSERT_TRUE(greenBox) << TestSupport::saveFailedFrame(frame);
        const float gain = AIManager::instance()->attitudeGainForTribute(idOf(kKey), idOf(kComputer), 100);
        EXPECT_NEAR(greenBox->right - greenBox->left + 1, int(gain * 117 / 200), 1);
        EXPECT_NEAR(greenBox->left, redBox->right + 1, 1);
        // The amount in white in its box.
        const auto& amount = *panel.amountText();
        EXPECT_TRUE(frame.boundingBox(white, {pixelX(amount.position().x), pixelY(amount.position().y),
                                              pixelX(amount.position().x) + 200, pixelY(amount.position().y) + 35}))
            << TestSupport::saveFailedFrame(frame);
        keyFrame(12);
        GameStateStack::instance()->pop(1);
    }
}

// The open tribute panel hides the screen behind it: drawn over the screen and over white, its
// inside the same.
TEST_F(Tribute, ThePanelHidesWhatIsBehindIt)
{
    auto* screen = openTribute();
    TributePanel& panel = *screen->tributePanel();
    ASSERT_TRUE(panel.isOpen());
    const SpriteHandle& back = *panel.background();
    // The pointer on the panel's title, off its buttons: nothing on it pulses.
    pointTo(back.x() + back.width() / 2, back.y() + layers().toCameraY(20));
    moveFrame();
    const TestSupport::Frame overScreen = shot();
    const TestSupport::Frame overWhite = drawnOverWhite([&] { return shot(); });
    keep(overWhite, "tribute-over-white");
    const int most = mostInside(back, [&](int x, int y) {
        const Rgb p = overScreen.at(x, y), q = overWhite.at(x, y);
        return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    });
    EXPECT_LE(most, 3) << TestSupport::saveFailedFrame(overWhite);
    keyFrame(12);
    GameStateStack::instance()->pop(1);
}

// At both display heights, with more living nations than the list shows: the list, the action
// menu with its spy menu open on a row, and the tribute panel each stand whole inside the window,
// every row, button, bar and line, with no letters on its edge. Written as
// "screenshots/diplomacy-edges-*.png".
TEST_F(Tribute, TheListTheMenusAndThePanelStandWholeInsideTheWindow)
{
    for (int key : {1, 2, 4, 6, 7, 8}) {
        players().addPlayer(key, true);
        ArmiesManager::instance()->addArmy(army({1}, key), uint16_t(0x0300 + key));
    }
    // The menus open below and right of their row: on the list's first row and on its last shown.
    const struct {
        const char* name;
        bool menus, tribute;
        size_t row;
    } states[] = {{"list", false, false, 0}, {"menus", true, false, 0}, {"menus-last-row", true, false, 3}, {"tribute", false, true, 0}};
    for (int height : {768, 600})
        for (const auto& state : states) {
            SCOPED_TRACE(std::to_string(height) + " " + state.name);
            useHeight(height);
            ContextMenuManager::instance()->reset();
            auto* screen = openDiplomacy();
            ASSERT_GE(screen->rows().size(), 8u);
            if (state.menus) {
                clickRow(*screen, screen->rows()[state.row]->player()->tribeKey());
                screen->spyMenu();
                ASSERT_EQ(ContextMenuManager::instance()->levelCount(), 2u);
            }
            if (state.tribute) {
                screen->openTribute();
                ASSERT_TRUE(screen->tributePanel()->isOpen());
            }
            WindowEdges::expectWholeInside(TestSupport::ScreenTest::screen(), game,
                                           "diplomacy-edges-" + std::to_string(height) + "-" + state.name);
            ContextMenuManager::instance()->closeAll();
            if (state.tribute)
                keyFrame(12);
            GameStateStack::instance()->pop(1);
        }
}

}  // namespace
