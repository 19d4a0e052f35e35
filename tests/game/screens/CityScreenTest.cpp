// The city screen over a real city in the game's window: the bottom bar by garrison and task, the
// task line coming and going, stepping between the owner's cities, the view-only flavour, the
// requests the city leaves and the timer's close, the garrison's screens, screenshots of a
// recruiting city with the building popup open at 768 and 600 rows, a pointer left resting where a
// card was answered marking no building nor popup cell under it, and the screen whole inside the
// window with its popups and menus.
#include "engine/render/Renderer.h"
#include "game/campaign/CampaignMapScreenModes.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/screens/CityScreen.h"
#include "game/screens/CityStatsPanels.h"
#include "game/screens/CityView.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "tests/game/screens/CityKit.h"
#include "tests/game/screens/WindowEdgesKit.h"
#include "game/framework/TutorialHintsManager.h"
#include "tests/game/framework/PlayerPointerKit.h"
#include "tests/support/FigureIcons.h"
#include "tests/support/IdleScreen.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using CityScreens::kComputer;
using CityScreens::kHuman;

struct RecordingAction : CityAction {
    void clearCloseRequest() override {}
    void requestViewGarrison() override {}
    void requestClose() override { ++closes; }
    void setCity(City* city) override { cities.push_back(city); }
    void requestRaiseArmy() override { ++raises; }
    int closes = 0, raises = 0;
    std::vector<City*> cities;
};

// Stands for the garrison's screens.
using StandIn = TestSupport::IdleScreen;

class CityScreenTest : public CityScreens::Fixture {
protected:
    void SetUp() override
    {
        CityScreens::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        CampaignSubScreens::Makers makers = CampaignSubScreens::makers();
        makers.armiesManagement = [this](const CampaignSubScreens::ArmiesManagementArgs& args,
                                         std::unique_ptr<Army> newArmy) -> IGameState* {
            managed.push_back(args);
            raised.push_back(std::move(newArmy));
            return new StandIn();
        };
        makers.armiesSpy = [this](Army* army, uint8_t fromCity) -> IGameState* {
            spied.push_back({army, fromCity});
            return new StandIn();
        };
        CampaignSubScreens::setMakers(makers);
    }
    void TearDown() override
    {
        GameStateStack::instance()->clear();
        raised.clear();
        CityScreens::Fixture::TearDown();
    }
    CityScreen* openCity(City* city, bool viewOnly = false)
    {
        auto* screen = open(new CityScreen(services(), city, &action, viewOnly ? 1 : 0, nullptr));
        game.update();
        return screen;
    }
    // The human's city of a level 1 town hall, barracks, a well and houses, 1000 gold in the
    // treasury and, when asked, a unit in its garrison.
    City* builtCity(bool garrison)
    {
        City* city = cityWith(kHuman, {{KindTownHall, 1}, {KindBarracks, 0}, {KindWell, 0}, {KindHouses, 0}});
        if (garrison)
            addUnit(*city, 1);
        setGold(kHuman, 1000);
        return city;
    }
    static bool barShows(int slot) { return BottomMenu::instance()->button(slot)->isVisible(); }
    static void press(int slot) { BottomMenu::instance()->button(slot)->click(); }

    RecordingAction action;
    std::vector<CampaignSubScreens::ArmiesManagementArgs> managed;
    std::vector<std::unique_ptr<Army>> raised;
    std::vector<std::pair<Army*, uint8_t>> spied;
};

TEST_F(CityScreenTest, TheBarOffersTheGarrisonAndTheCancelOnlyWhenThereIsSomethingToDo)
{
    const struct {
        const char* name;
        bool units, task, viewOnly;
        bool garrison, cancel;
    } cases[] = {
        {"empty and idle", false, false, false, false, false},
        {"a garrison", true, false, false, true, false},
        {"a garrison and a recruit", true, true, false, true, true},
        {"spied on, recruiting", true, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        City* city = cityWith(kHuman, {{KindTownHall, 1}, {KindBarracks, 0}});
        if (c.units)
            addUnit(*city, 1);
        setGold(kHuman, 1000);
        if (c.task) {
            ASSERT_TRUE(city->startRecruiting(1, {.repeat = false, .ai = false}));
        }
        CityScreen* screen = openCity(city, c.viewOnly);
        EXPECT_EQ(barShows(0), c.garrison);
        EXPECT_EQ(barShows(1), c.cancel);
        EXPECT_TRUE(barShows(2));
        EXPECT_EQ(screen->previousButton()->isVisible(), !c.viewOnly);
        EXPECT_EQ(screen->nextButton()->isVisible(), !c.viewOnly);
        EXPECT_EQ(screen->taskText()->visible, c.task) << "a spied city keeps the line it was entered with";
        EXPECT_EQ(screen->taskIcon() != nullptr, c.task && !c.viewOnly);
        if (c.garrison) {
            press(0);
            game.update();
            if (c.viewOnly) {
                ASSERT_EQ(spied.size(), 1u);
                EXPECT_EQ(spied.back().first, &city->garrison());
                EXPECT_TRUE(managed.empty());
            } else {
                ASSERT_EQ(managed.size(), 1u);
                const auto& args = managed.back();
                EXPECT_EQ(args.first, &city->garrison());
                ASSERT_NE(args.second, nullptr);
                EXPECT_EQ(args.second->owner(), kHuman);
                EXPECT_EQ(args.second->unitCount(), 0u);
                EXPECT_EQ(args.placement, 1);
                EXPECT_EQ(args.merge, 0);
                EXPECT_EQ(args.recruitType, 29);
                EXPECT_EQ(args.city, city);
                EXPECT_EQ(args.fromMap, 0);
            }
            GameStateStack::instance()->pop(1);
            EXPECT_EQ(top(), screen) << "entered again under the garrison's screen";
            EXPECT_EQ(barShows(1), c.cancel);
        }
        press(2);
        game.update();
        EXPECT_NE(top(), screen);
        managed.clear();
        spied.clear();
    }
    EXPECT_EQ(action.closes, 4);
}

TEST_F(CityScreenTest, ATaskEndingMidVisitTakesItsLineAndButtonAwayAndStepsRebuildIt)
{
    City* first = cityWith(kHuman, {{KindTownHall, 0}, {KindBarracks, 0}});
    City* second = cityWith(kHuman, {{KindTownHall, 0}});
    ASSERT_NE(first->index() & 3, second->index() & 3);
    setGold(kHuman, 1000);
    ASSERT_TRUE(first->startRecruiting(6, {.repeat = false, .ai = false}));
    second->startBuilding(KindWell, 1, false);
    ASSERT_TRUE(second->hasTask());
    CityScreen* screen = openCity(first);
    ASSERT_NE(screen->taskIcon(), nullptr);
    ASSERT_NE(screen->taskPicture(), nullptr) << "the recruit's picture";
    EXPECT_FALSE(screen->taskText()->text().empty());
    EXPECT_EQ(screen->backgroundVariant(), first->index() & 3);

    // Right: the next city, the opener told, its own background and a new task line.
    keyFrame(4);
    EXPECT_EQ(screen->city(), second);
    EXPECT_EQ(action.cities, std::vector<City*>{second});
    EXPECT_EQ(screen->backgroundVariant(), second->index() & 3);
    EXPECT_EQ(CityView::of(services(), *second).statsController(), screen->statsPanels());
    EXPECT_EQ(CityView::of(services(), *first).statsController(), nullptr);
    EXPECT_FALSE(CityView::of(services(), *first).isCityViewShown());
    EXPECT_EQ(screen->taskIcon(), nullptr) << "the old city's task sprites are gone";
    EXPECT_EQ(screen->taskPicture(), nullptr);
    game.update();
    ASSERT_NE(screen->taskPicture(), nullptr) << "the new building's ghost, in the next update";
    EXPECT_EQ(screen->taskLine(), screen->taskText()->text());

    // The building ends while the screen is open.
    second->cancelTask();
    game.update();
    EXPECT_EQ(screen->taskIcon(), nullptr);
    EXPECT_EQ(screen->taskPicture(), nullptr);
    EXPECT_FALSE(screen->taskText()->visible);
    EXPECT_FALSE(barShows(1));

    // Left: back to the first, whose recruit line comes again.
    keyFrame(3);
    game.update();
    EXPECT_EQ(screen->city(), first);
    EXPECT_NE(screen->taskIcon(), nullptr);
    EXPECT_TRUE(barShows(1));
}

// A recruit whose turns stand still says why under its task line; one in training says nothing more.
TEST_F(CityScreenTest, ARecruitHeldBackSaysWhyUnderItsTaskLine)
{
    const wchar_t* const noRoom = L"The garrison is full: the recruit waits for a free place.";
    const struct {
        const char* recruit;
        bool repeat;
        size_t garrison;  // units put in the garrison once the recruitment began
        uint16_t goldAfterwards;
        int turns;
        int goldWhenOpened;  // the treasury once the turns are over (-1: as they left it)
        const wchar_t* why;
    } cases[] = {
        {"in training", false, 0, 1000, 0, -1, nullptr},
        {"repeated, its last recruit filling the garrison", true, City::kGarrisonRoom - 1, 1000, 10, -1, noRoom},
        {"finished into a full garrison", false, City::kGarrisonRoom, 1000, 10, -1, noRoom},
        {"repeated without the gold", true, 0, 0, 10, -1, L"The next recruit waits for the gold to pay for it."},
        // The turn's income came after the city's turn: the gold is there, the recruit is paid at
        // the end of this turn, as the rule says.
        {"repeated, the gold come since", true, 0, 0, 10, 1000,
         L"The gold is there: the next recruit is paid, and begins, at the end of this turn."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recruit);
        City* city = builtCity(false);
        city->setPopulation(100);
        ASSERT_TRUE(city->startRecruiting(1, {.repeat = c.repeat, .ai = false}));
        while (city->garrisonSize() < c.garrison)
            addUnit(*city, 1);
        setGold(kHuman, c.goldAfterwards);
        for (int turn = 0; turn < c.turns; ++turn)
            city->processTurn();
        if (c.goldWhenOpened >= 0)
            setGold(kHuman, uint16_t(c.goldWhenOpened));
        ASSERT_TRUE(city->hasTask());
        CityScreen* screen = openCity(city);
        const std::wstring line = screen->taskText()->text();
        const size_t breakAt = line.find(L'\n');
        const std::wstring why = breakAt == std::wstring::npos ? L"" : line.substr(breakAt + 1);
        EXPECT_EQ(why, c.why ? c.why : L"") << testing::PrintToString(line);
        GameStateStack::instance()->clear();
    }
}

TEST_F(CityScreenTest, APlayerBuildsThroughASlotsMenuAndThePopupThenCancelsThroughTheBar)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    setGold(kHuman, city->goldCapacity());
    CityScreen* screen = openCity(city);
    // The pointer selects the free slot 1; a click on it opens its menu.
    click(*CityView::of(services(), *city).sprite(1));
    const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
    ASSERT_NE(level, nullptr) << "the free slot's menu";
    const SpritePanel* row = level->row(0)->background();
    pointTo(row->x() + row->width() / 2, row->y() + row->height() / 2);
    game.update();
    pressFrame();
    releaseFrame();
    EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
    CityChoicePopup* popup = screen->statsPanels()->popup();
    ASSERT_NE(popup, nullptr) << "the civil buildings";
    const uint8_t chosen = popup->highlightedCode();
    EXPECT_EQ(screen->statsPanels()->buildingPanel().line(0).text(), TextsManager::instance()->buildingName(chosen));
    click(*popup->confirmButton()->face());
    EXPECT_EQ(screen->statsPanels()->popup(), nullptr);
    ASSERT_TRUE(city->hasTask());
    EXPECT_EQ(city->task().buildingKind, chosen);
    EXPECT_EQ(city->task().slot, 1);
    const uint16_t afterOrder = city->ownerGold();
    EXPECT_LT(afterOrder, city->goldCapacity());
    game.update();
    EXPECT_NE(screen->taskPicture(), nullptr) << "the building's ghost in its slot";
    EXPECT_TRUE(barShows(1));

    // Cancel, then OK on the question: the gold comes back and the line goes.
    press(1);
    game.update();
    ASSERT_TRUE(dialog().shown);
    click(*dialog().okButton()->face());
    EXPECT_FALSE(city->hasTask());
    EXPECT_GT(city->ownerGold(), afterOrder);
    game.update();
    EXPECT_EQ(screen->taskIcon(), nullptr);
    EXPECT_FALSE(barShows(1));
}

TEST_F(CityScreenTest, ABuildingIsDemolishedAndAnotherUpgradedThroughTheirMenus)
{
    // The vault keeps the refund from being cut at the treasury's cap.
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 1}, {KindWell, 0}, {KindVault, 2}});
    ASSERT_GE(city->goldCapacity(), 909);
    setGold(kHuman, 700);
    CityScreen* screen = openCity(city);
    // The slot's menu by the pointer, and a row of it chosen by the pointer.
    const auto openMenu = [&](uint8_t slot) {
        click(*CityView::of(services(), *city).sprite(slot));
        return ContextMenuManager::instance()->topLevel();
    };
    const auto choose = [&](const ContextMenuLevel& level, size_t row) {
        const SpritePanel* background = level.row(row)->background();
        pointTo(background->x() + background->width() / 2, background->y() + background->height() / 2);
        game.update();
        pressFrame();
        releaseFrame();
    };
    const std::wstring upgrade = TextsManager::instance()->uiText(TextId::Ui::Upgrade), demolish = TextsManager::instance()->uiText(TextId::Ui::Demolish);

    // The houses of level 1: upgrade for 300, demolish for 70 % of 100 + 200, truncated as the
    // building panel does (209).
    const ContextMenuLevel* level = openMenu(1);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->rowCount(), 2u);
    EXPECT_EQ(level->row(0)->text()->text(), upgrade);
    EXPECT_EQ(level->row(0)->secondText()->text(), L"300");
    EXPECT_EQ(level->row(1)->text()->text(), demolish);
    EXPECT_EQ(level->row(1)->secondText()->text(), L"+209") << "gold that comes back, signed as a gain";
    choose(*level, 1);
    game.update();
    ASSERT_TRUE(dialog().shown) << "the demolition is asked first";
    click(*dialog().cancelButton()->face());
    EXPECT_EQ(city->buildingInSlot(1)->kind(), KindHouses) << "Cancel keeps it";
    EXPECT_EQ(city->ownerGold(), 700);
    choose(*openMenu(1), 1);
    game.update();
    click(*dialog().okButton()->face());
    EXPECT_TRUE(city->buildingInSlot(1)->isEmptySlot());
    EXPECT_FALSE(city->hasBuilding(KindHouses, 0));
    EXPECT_EQ(city->ownerGold(), 909);
    EXPECT_FALSE(city->hasTask()) << "a demolition is done at once";

    // The well: upgraded to level 1 for 200 over 3 turns, shown as the city's task.
    level = openMenu(2);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->row(0)->secondText()->text(), L"200");
    choose(*level, 0);
    ASSERT_TRUE(city->hasTask());
    EXPECT_EQ(city->task().type, City::TaskUpgrade);
    EXPECT_EQ(city->task().slot, 2);
    EXPECT_EQ(city->task().turnsNeeded, 3);
    EXPECT_EQ(city->ownerGold(), 709);
    EXPECT_EQ(city->buildingInSlot(2)->level(), 0) << "the level comes when the task ends";
    game.update();
    EXPECT_TRUE(screen->taskText()->visible);
    EXPECT_FALSE(screen->taskText()->text().empty());
    EXPECT_TRUE(barShows(1)) << "the upgrade can be cancelled";
}

TEST_F(CityScreenTest, AClickOnAnotherBuildingWhileATaskRunsFlashesTheTaskLineRedFiveTimes)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}});
    setGold(kHuman, 1000);
    city->startBuilding(KindWell, 2, false);
    ASSERT_TRUE(city->hasTask());
    CityScreen* view = openCity(city);
    view->taskText()->layout();
    const auto& text = *view->taskText();
    const TestSupport::Box line = {pixelX(text.position().x), pixelY(text.position().y),
                                   pixelX(text.position().x) + 370, pixelY(text.position().y) + 70};
    const auto red = [](const TestSupport::Rgb& c) { return c.r > 200 && c.g < 80 && c.b < 80; };
    const auto white = [](const TestSupport::Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 230; };
    TestSupport::ScreenTest::screen().setFrameDelta(100.0f);
    TestSupport::Frame frame = TestSupport::ScreenTest::screen().run(game, 2);
    ASSERT_TRUE(frame.boundingBox(white, line)) << TestSupport::saveFailedFrame(frame);
    EXPECT_FALSE(frame.boundingBox(red, line));

    click(*CityView::of(services(), *city).sprite(1));
    EXPECT_FALSE(ContextMenuManager::instance()->isOpen()) << "no menu while a task runs";
    ASSERT_TRUE(CityView::of(services(), *city).selectionPulse());
    // 0.2 a frame: from white to red in five frames and back, five reversals at most.
    int redFrames = 0, frames = 0;
    for (; frames < 40 && CityView::of(services(), *city).selectionPulse(); ++frames) {
        frame = TestSupport::ScreenTest::screen().run(game, 1);
        redFrames += frame.boundingBox(red, line) ? 1 : 0;
    }
    TestSupport::ScreenTest::screen().setFrameDelta(16.666f);
    EXPECT_FALSE(CityView::of(services(), *city).selectionPulse()) << "the flash ends by itself";
    EXPECT_LE(frames, 26);
    EXPECT_GE(redFrames, 1) << TestSupport::saveFailedFrame(frame);
    frame = TestSupport::ScreenTest::screen().run(game, 1);
    EXPECT_TRUE(frame.boundingBox(white, line)) << TestSupport::saveFailedFrame(frame);
    EXPECT_FALSE(frame.boundingBox(red, line)) << "white again" << TestSupport::saveFailedFrame(frame);
}

TEST_F(CityScreenTest, ASpiedCityCannotBeLeftForAnother)
{
    City* foreign = cityWith(kComputer, {{KindTownHall, 0}});
    cityWith(kComputer, {{KindTownHall, 0}});
    CityScreen* screen = openCity(foreign, true);
    keyFrame(4);
    keyFrame(3);
    pointTo(*screen->nextButton()->face());
    pressFrame();
    releaseFrame();
    EXPECT_EQ(screen->city(), foreign);
    EXPECT_TRUE(action.cities.empty());
    keyFrame(12);
    EXPECT_NE(top(), screen);
    EXPECT_EQ(action.closes, 1);
}

TEST_F(CityScreenTest, WhatTheCityAsksForIsDoneInTheNextUpdate)
{
    const struct {
        const char* name;
        uint16_t flags;
        bool popped;
        int closes, raises;
        size_t managed, spied;
    } cases[] = {
        {"close", City::FlagCloseRequested, true, 1, 0, 0, 0},
        {"raise an army", City::FlagModeAction, true, 0, 1, 0, 0},
        {"the garrison", City::FlagArmyScreenRequested, false, 0, 0, 1, 0},
        {"the garrison spied on", City::FlagArmyScreenRequested | City::FlagSpyScreenRequested, false, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        action = RecordingAction();
        managed.clear();
        spied.clear();
        City* city = cityWith(kHuman, {{KindTownHall, 0}});
        addUnit(*city, 1);
        CityScreen* screen = openCity(city);
        city->setFlag(c.flags, true);
        game.update();
        EXPECT_EQ(top() != screen, true);
        EXPECT_EQ(action.closes, c.closes);
        EXPECT_EQ(action.raises, c.raises);
        EXPECT_EQ(managed.size(), c.managed);
        EXPECT_EQ(spied.size(), c.spied);
        EXPECT_EQ(city->flags() & c.flags, 0) << "read and cleared";
        if (!c.popped) {
            GameStateStack::instance()->pop(1);
            EXPECT_EQ(top(), screen);
            GameStateStack::instance()->pop(1);
        }
    }
}

TEST_F(CityScreenTest, TheTurnTimerClosesTheScreenOverTwoFrames)
{
    City* city = cityWith(kHuman, {});
    EXPECT_EQ(CityScreen::musicTrack(*city), 6) << "a city without a TownHall";
    CityScreen* screen = openCity(city);
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setTurnTimeLimit(30);
    settings->setTurnTimeLeft(0.0f);
    game.update();
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(city->flags() & City::FlagCloseRequested);
    EXPECT_EQ(action.closes, 0);
    game.update();
    EXPECT_NE(top(), screen);
    EXPECT_EQ(action.closes, 1);
    settings->setTurnTimeLimit(0);
}

TEST_F(CityScreenTest, TheCampaignOpensItThroughItsMakerButNotWithoutACity)
{
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    EXPECT_FALSE(CampaignSubScreens::pushCity(nullptr, &action, 0, nullptr));
    ASSERT_TRUE(CampaignSubScreens::pushCity(city, &action, 0, nullptr));
    auto* screen = dynamic_cast<CityScreen*>(top());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->city(), city);
    EXPECT_EQ(CityView::of(services(), *city).statsController(), screen->statsPanels());
    GameStateStack::instance()->pop(1);
    EXPECT_EQ(CityView::of(services(), *city).statsController(), nullptr) << "the city forgets the screen's panels";
}

TEST_F(CityScreenTest, MusicFollowsTheTownHall)
{
    for (uint8_t level = 0; level < 3; ++level) {
        City* city = cityWith(kHuman, {{KindTownHall, level}});
        EXPECT_EQ(CityScreen::musicTrack(*city), 6 - level);
    }
}

TEST_F(CityScreenTest, TheRecruitQuestionWrapsIntoANarrowColumnOfAboutThreeLines)
{
    // A question a little longer than one line, in the game's own font and dialog frame: wider than
    // one line may be, it is wrapped into a column of two fifths of its width.
    wchar_t text[256];
    TextsManager::instance()->formatMessage(text, std::size(text), TextId::Message::RecruitOnceOrRepeat);
    Kestra::CountedRef<Kestra::Graphics2D::String2D> oneLine = new Kestra::Graphics2D::String2D();
    oneLine->setFont(LayersManager::instance()->mainFont().get());
    oneLine->setText(text);
    oneLine->layout();
    ASSERT_GT(oneLine->width(), 0.75f);
    ASSERT_LT(oneLine->width(), 1.0f) << "a little longer than one line";
    BasicTextCard card(services(), text);
    EXPECT_GE(card.shape()->lines().size(), 3u);
    EXPECT_NEAR(card.shape()->boxSize().x, oneLine->width() / 2.5f, 1e-4f);
    EXPECT_LE(card.size().first, oneLine->width() / 2.5f);
    // As the player sees it: written as "screenshots/recruit-question.png".
    dialog().showCard({.card = std::make_unique<BasicTextCard>(services(), text),
                       .buttons = RUSureDialogRequest::OkAndCancel,
                       .owner = this});
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    const TestSupport::Frame shown = screen().run(
        [renderer] {
            renderer->clear();
            dialog().update();
            dialog().render();
        },
        30);
    std::filesystem::create_directories("screenshots");
    shown.savePng("screenshots/recruit-question.png");
    dialog().withdraw(this);
}

TEST_F(CityScreenTest, ScreenshotsOfARecruitingCityWithTheBuildingPopupOpen)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        City* city = builtCity(true);
        CityScreen* screen = openCity(city);
        const TestSupport::Frame idle = shot();
        keep(idle, "city-idle-" + std::to_string(height));
        ASSERT_TRUE(city->startRecruiting(6, {.repeat = false, .ai = false}));
        game.update();
        city->selectSlot(4);
        screen->statsPanels()->openChoiceKind(0);
        TestSupport::ScreenTest::screen().setFrameDelta(16.0f);
        const TestSupport::Frame frame = TestSupport::ScreenTest::screen().run(game, 90);
        keep(frame, "city-recruiting-popup-" + std::to_string(height));
        // The recruit icon (CityIcons 4) and the unit's picture on the bottom-left panel.
        const SpriteHandle* panel = screen->bottomLeftPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(pixelY(panel->y() + panel->height()), height) << "the panel stands on the bottom edge";
        const SpriteHandle* icon = screen->taskIcon();
        const SpriteHandle* picture = screen->taskPicture();
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_NEAR(pixelX(picture->x()), 415, 1);
        EXPECT_NEAR(pixelY(picture->y()) - pixelY(panel->y()), 20, 1);
        for (const SpriteHandle* sprite : {icon, picture}) {
            const int x = pixelX(sprite->x() + sprite->width() / 2), y = pixelY(sprite->y() + sprite->height() / 2);
            EXPECT_GT(difference(idle, frame, x, y), 30) << TestSupport::saveFailedFrame(frame);
        }
        // The popup's frame and the building panel at the right edge.
        const SpritePanel& popup = screen->statsPanels()->popup()->frame();
        EXPECT_GT(difference(idle, frame, pixelX(popup.x()) + 3, pixelY(popup.y() + popup.height()) - 3), 30)
            << TestSupport::saveFailedFrame(frame);
        const BuildingStats& building = screen->statsPanels()->buildingPanel();
        EXPECT_FALSE(building.isHidden());
        EXPECT_NEAR(pixelX(building.background()->x() + building.background()->width()), 1024, 1);
        EXPECT_EQ(building.line(0).text(), TextsManager::instance()->buildingName(screen->statsPanels()->popup()->highlightedCode()));
        GameStateStack::instance()->pop(1);
        cities().clearCities();
    }
}

// With all three buttons of the bar shown (a garrison, a task to cancel): the bar's buttons as drawn
// stand clear of the bottom right panel, the box of the nation's population and treasury (at 768
// rows: the fixture's bar is made once, for the window's first height); and at both heights the
// words of the bottom left panel (a building's description without a task, the task's line with
// one) stand inside their box with room above them, not on its top edge. Written as
// "screenshots/city-bar-and-words-*.png".
TEST_F(CityScreenTest, TheBarLeavesTheInformationBoxAndTheWordsStandClearOfTheirBoxsEdge)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        City* city = builtCity(true);
        CityScreen* screen = openCity(city);
        Kestra::Graphics2D::String2D* caption = CityView::of(services(), *city).infoLabel(4);
        ASSERT_NE(caption, nullptr);
        CityView::of(services(), *city).showBuildingCaption(city->findBuilding(KindWell), false);
        game.update();
        struct Words {
            const char* what;
            Kestra::Graphics2D::String2D* shape;
        };
        std::vector<Words> words{{"a building's description", caption}};
        for (int task = 0; task < 2; ++task) {
            if (task == 1) {
                // As the player orders it: the description gives way to the task's line.
                city->orderRecruit(6);
                ASSERT_TRUE(city->hasTask());
                game.update();
                words = {{"the task's line", screen->taskText()}};
            }
            const TestSupport::Frame frame = shot();
            keep(frame, "city-bar-and-words-" + std::to_string(height) + (task ? "-task" : ""));
            // The bar as drawn: what changes when it is not drawn.
            if (height == 768) {
                BottomMenu::instance()->shown = false;
                const TestSupport::Frame withoutBar = shot();
                BottomMenu::instance()->shown = true;
                EXPECT_TRUE(barShows(0));
                EXPECT_EQ(barShows(1), task == 1);
                EXPECT_TRUE(barShows(2));
                std::optional<TestSupport::Box> bar;
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width; ++x)
                        if (difference(frame, withoutBar, x, y) > 30) {
                            if (!bar)
                                bar = TestSupport::Box{x, y, x, y};
                            bar = TestSupport::Box{std::min(bar->left, x), std::min(bar->top, y), std::max(bar->right, x),
                                                   std::max(bar->bottom, y)};
                        }
                ASSERT_TRUE(bar.has_value()) << "the bar is drawn";
                const SpriteHandle* box = screen->bottomRightPanel();
                ASSERT_NE(box, nullptr);
                const TestSupport::Box information{pixelX(box->x()), pixelY(box->y()), pixelX(box->x() + box->width()) - 1,
                                                   pixelY(box->y() + box->height()) - 1};
                EXPECT_TRUE(bar->right < information.left || bar->left > information.right ||
                            bar->bottom < information.top || bar->top > information.bottom)
                    << "the bar " << *bar << " over the information box " << information << " "
                    << TestSupport::saveFailedFrame(frame);
            }

            for (const Words& w : words) {
                SCOPED_TRACE(w.what);
                ASSERT_TRUE(w.shape->visible);
                ASSERT_FALSE(w.shape->text().empty());
                w.shape->visible = false;
                const TestSupport::Frame without = shot();
                w.shape->visible = true;
                std::optional<TestSupport::Box> letters;
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width / 2; ++x)
                        if (difference(frame, without, x, y) > 60) {
                            if (!letters)
                                letters = TestSupport::Box{x, y, x, y};
                            letters = TestSupport::Box{std::min(letters->left, x), std::min(letters->top, y),
                                                       std::max(letters->right, x), std::max(letters->bottom, y)};
                        }
                ASSERT_TRUE(letters.has_value()) << "the words are drawn " << TestSupport::saveFailedFrame(frame);
                // The box's top edge: up a column inside the box, left of the words, to where its
                // ground ends.
                const int column = letters->left - 12;
                const TestSupport::Rgb ground = frame.at(column, letters->bottom);
                int edge = letters->bottom;
                while (edge > 0 && TestSupport::pixelIs(frame, column, edge - 1, ground, 6))
                    --edge;
                EXPECT_GE(letters->top - edge, 5) << "the words " << *letters << " under the box's top edge at row "
                                                  << edge << " " << TestSupport::saveFailedFrame(frame);
            }
        }
        GameStateStack::instance()->pop(1);
        cities().clearCities();
    }
}

// The top bar's income is the city's own before any upkeep; the bottom bar's change is the whole
// treasury's after it: a city of 19 beside a change of -1 is no contradiction, and the tooltip over
// each figure says which it is.
TEST_F(CityScreenTest, TheTooltipsOverTheIncomeAndTheChangeSayWhoseGoldAndBeforeOrAfterUpkeep)
{
    City* city = builtCity(false);
    openCity(city);
    const struct {
        size_t label;
        const wchar_t* says;
    } cases[] = {{5, L"this city"}, {5, L"before"}, {3, L"all your cities"}, {3, L"less"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.says)));
        const Kestra::Graphics2D::String2D* shape = CityView::of(services(), *city).infoLabel(c.label);
        ASSERT_NE(shape, nullptr);
        pointTo(shape->position().x + layers().toCameraX(6), shape->position().y + layers().toCameraY(8));
        game.update();
        const auto* tip = input().tooltip();
        const std::wstring text = tip ? tip->text() : L"";
        std::wstring lower = text;
        for (wchar_t& ch : lower)
            ch = wchar_t(std::towlower(ch));
        EXPECT_NE(lower.find(c.says), std::wstring::npos) << std::string(text.begin(), text.end());
    }
}

TEST_F(CityScreenTest, EveryFigureOfTheBarsAndTheBuildingPanelStandsBesideItsIcon)
{
    using TestSupport::iconIn;
    using TestSupport::leftOf;
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        City* city = builtCity(false);
        CityScreen* screen = openCity(city);
        // The choice popup of an empty lot: the building panel slides in with the chosen kind.
        city->selectSlot(4);
        screen->statsPanels()->openChoiceKind(0);
        TestSupport::ScreenTest::screen().setFrameDelta(16.0f);
        const TestSupport::Frame frame = TestSupport::ScreenTest::screen().run(game, 90);
        keep(frame, "city-icons-" + std::to_string(height));
        // A label's text starts at its position; its figures are about 16 pixels high.
        auto beside = [&](size_t label) {
            const Kestra::Graphics2D::String2D* shape = CityView::of(services(), *city).infoLabel(label);
            return leftOf(pixelX(shape->position().x), pixelY(shape->position().y) + 8);
        };
        EXPECT_TRUE(iconIn(frame, TestSupport::kIncomeIcon, beside(5))) << "the city's income, top bar";
        EXPECT_TRUE(iconIn(frame, TestSupport::kPeopleIcon, beside(1))) << "the city's population, top bar";
        EXPECT_TRUE(iconIn(frame, TestSupport::kPeopleIcon, beside(2))) << "the nation's population, bottom bar";
        EXPECT_TRUE(iconIn(frame, TestSupport::kCoinsIcon, beside(3))) << "the treasury, bottom bar";
        // The building panel's gold and turns, each centred in its box: the icon before the box.
        const BuildingStats& building = screen->statsPanels()->buildingPanel();
        ASSERT_FALSE(building.isHidden());
        const int costY = pixelY(building.line(3).y()) + 27;
        EXPECT_TRUE(iconIn(frame, TestSupport::kCoinsIcon, leftOf(pixelX(building.line(3).x()), costY)));
        EXPECT_TRUE(iconIn(frame, TestSupport::kHourglassIcon, leftOf(pixelX(building.line(4).x()), costY)));
        GameStateStack::instance()->pop(1);
        cities().clearCities();
    }
}

// The pointer left resting where the player answered a card over the city marks nothing under it:
// the building or free site there is not lit nor described in the bottom panel (nor heard) until
// the pointer moves. The pointer and the clicks come from the X server, as a player's do. Written as
// "screenshots/city-resting-pointer-*.png".
TEST_F(CityScreenTest, APointerRestingWhereACardWasAnsweredLightsNoBuildingUntilItMoves)
{
    const PlayerPointer::Pointer pointer([&] { TestSupport::ScreenTest::screen().run(game, 1); });
    ASSERT_TRUE(pointer.ok()) << "no X window under the engine's";
    // The pixels of a box that differ from another frame's, the pointer's own square left out.
    const auto changed = [](const TestSupport::Frame& a, const TestSupport::Frame& b, int left, int top, int size,
                            int pointerX, int pointerY) {
        int count = 0;
        for (int y = top; y < top + size; ++y)
            for (int x = left; x < left + size; ++x)
                if (std::abs(x - pointerX) > 40 || std::abs(y - pointerY) > 40)
                    count += difference(a, b, x, y) > 30;
        return count;
    };
    // The hint card the city shows on a first visit, its OK over a free site or over a building.
    const struct {
        const char* name;
        std::vector<City::Slot> buildings;
    } cases[] = {{"over-a-free-site", {{KindTownHall, 0}}},
                 {"over-a-building", {{KindTownHall, 0}, {KindHouses, 0}, {KindWell, 0}, {KindBarracks, 0}, {KindVault, 0}, {KindMarket, 0}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        City* city = cityWith(kHuman, c.buildings);
        openCity(city);
        CityView& view = CityView::of(services(), *city);
        ASSERT_TRUE(pointer.moveTo(20, 20)) << "the game never had the pointer at the window's corner";
        const uint8_t selected = city->selectedSlot();
        const std::wstring caption = view.infoLabel(4)->text();
        const TestSupport::Frame before = shot();
        TutorialHintsManager::instance()->resetAll();
        TutorialHintsManager::instance()->setEnabled(true);
        game.update();
        TutorialHintsManager::instance()->setEnabled(false);
        ASSERT_TRUE(dialog().shown);
        // The slot under the card's OK.
        const SpriteHandle& ok = *dialog().okButton()->face();
        const float okX = ok.x() + ok.width() / 2, okY = ok.y() + ok.height() / 2;
        int slot = -1;
        for (int s = City::kSlotCount - 1; s >= 0 && slot < 0; --s)
            if (city->buildingInSlot(uint8_t(s)) && view.hitTest(uint8_t(s), okX, okY))
                slot = s;
        ASSERT_GE(slot, 0) << "no building under the card's OK";
        ASSERT_NE(slot, selected);
        const int pointerX = pixelX(okX), pointerY = pixelY(okY);
        const SpriteHandle& picture = *view.sprite(uint8_t(slot));
        const int boxLeft = pixelX(picture.x() + picture.width() / 2) - 75, boxTop = pixelY(picture.y() + picture.height()) - 150;

        // The pointer onto OK under the card; once the card takes input, a click where it rests.
        ASSERT_TRUE(pointer.moveTo(pointerX, pointerY)) << "the game never had the pointer on the card's OK";
        ASSERT_TRUE(pointer.until([] { return input().takingInput(); })) << "the card never took input";
        PlayerPointer::Pointer::click();
        ASSERT_TRUE(pointer.until([] { return !dialog().shown; })) << "the click never answered the card";
        game.update();
        game.update();
        const TestSupport::Frame resting = shot();
        keep(resting, std::string("city-resting-pointer-") + c.name);
        const int restingChange = changed(before, resting, boxLeft, boxTop, 150, pointerX, pointerY);
        EXPECT_EQ(city->selectedSlot(), selected) << "the resting pointer selected slot " << slot;
        EXPECT_EQ(view.infoLabel(4)->text(), caption) << "the resting pointer's slot took the bottom panel";
        EXPECT_LT(restingChange, 200) << "the slot under the resting pointer lit up";

        // The pointer moved a few pixels, still over the slot: it lights it and describes it.
        ASSERT_TRUE(pointer.moveTo(pointerX + 4, pointerY + 2));
        game.update();
        const TestSupport::Frame moved = shot();
        keep(moved, std::string("city-moved-pointer-") + c.name);
        EXPECT_EQ(city->selectedSlot(), slot) << "the moving pointer did not select the slot under it";
        EXPECT_NE(view.infoLabel(4)->text(), caption);
        EXPECT_GT(changed(before, moved, boxLeft, boxTop, 150, pointerX + 4, pointerY + 2), restingChange + 1000)
            << "the slot under the moving pointer did not light up";
        GameStateStack::instance()->pop(1);
        cities().clearCities();
    }
}

// A card over the building popup (the bar's Cancel of a running task) answered by a click where the
// pointer then rests, over one of the popup's buildings: the building panel and the caption keep the
// highlighted building until the pointer moves. The pointer and the click come from the X server.
TEST_F(CityScreenTest, APointerRestingWhereACardOverThePopupWasAnsweredDescribesNoOtherBuilding)
{
    const PlayerPointer::Pointer pointer([&] { TestSupport::ScreenTest::screen().run(game, 1); });
    ASSERT_TRUE(pointer.ok()) << "no X window under the engine's";
    City* city = builtCity(true);
    CityScreen* screen = openCity(city);
    ASSERT_TRUE(pointer.moveTo(20, 20));
    ASSERT_TRUE(city->startRecruiting(6, {.repeat = false, .ai = false}));
    game.update();
    city->selectSlot(4);
    screen->statsPanels()->openChoiceKind(0);
    CityChoicePopup* popup = screen->statsPanels()->popup();
    ASSERT_NE(popup, nullptr);
    game.update();
    const TextsManager* texts = TextsManager::instance();
    const std::wstring highlighted = texts->buildingName(popup->highlightedCode());
    ASSERT_EQ(screen->statsPanels()->buildingPanel().line(0).text(), highlighted);
    press(1);
    game.update();
    ASSERT_TRUE(dialog().shown) << "the task's cancel is asked first";
    const SpriteHandle& ok = *dialog().okButton()->face();
    const float okX = ok.x() + ok.width() / 2, okY = ok.y() + ok.height() / 2;
    size_t cell = popup->cells().size();
    for (size_t i = 0; i < popup->cells().size(); ++i)
        if (popup->cells()[i].contains(okX, okY))
            cell = i;
    ASSERT_LT(cell, popup->cells().size()) << "no building of the popup under the card's OK";
    ASSERT_NE(cell, popup->highlighted());
    const std::wstring under = texts->buildingName(popup->codes()[cell]);
    const wchar_t* underDescription = texts->buildingDescription(popup->codes()[cell], 0);

    const int pointerX = pixelX(okX), pointerY = pixelY(okY);
    ASSERT_TRUE(pointer.moveTo(pointerX, pointerY));
    ASSERT_TRUE(pointer.until([] { return input().takingInput(); })) << "the card never took input";
    PlayerPointer::Pointer::click();
    ASSERT_TRUE(pointer.until([] { return !dialog().shown; })) << "the click never answered the card";
    EXPECT_FALSE(city->hasTask()) << "OK stops the recruiting";
    game.update();
    game.update();
    keep(shot(), "city-popup-resting-pointer");
    ASSERT_EQ(screen->statsPanels()->popup(), popup);
    EXPECT_EQ(screen->statsPanels()->buildingPanel().line(0).text(), highlighted)
        << "the resting pointer's building took the building panel";
    EXPECT_NE(CityView::of(services(), *city).infoLabel(4)->text(), underDescription ? underDescription : L"")
        << "the resting pointer's building took the caption";

    ASSERT_TRUE(pointer.moveTo(pointerX + 3, pointerY + 2));
    game.update();
    EXPECT_EQ(screen->statsPanels()->buildingPanel().line(0).text(), under) << "the moving pointer's building is not described";
}

// At both display heights, the city at rest and recruiting with the building popup open and the
// building panel slid in: every panel, button, picture and line of the screen and its bar stands
// whole inside the window, and no letters stand on its edge. Written as
// "screenshots/city-edges-*.png".
TEST_F(CityScreenTest, EveryPanelAndLineStandsWholeInsideTheWindow)
{
    // Recruiting, the popup of the buildings for an empty lot, with the building panel; idle, the
    // popup of the units for the barracks, with the unit panel; a slot's menu, which opens at the
    // pointer: here at the lower right corner of the houses, the rightmost building.
    constexpr int kNoPopup = -1;
    const struct {
        const char* name;
        bool recruiting;
        int popup;
        uint8_t slot;
        bool menu;
    } states[] = {{"idle", false, kNoPopup, 0, false},
                  {"recruiting-popup", true, 0, 4, false},
                  {"units-popup", false, 2, 1, false},
                  {"menu-at-the-right", false, kNoPopup, 0, true}};
    for (int height : {768, 600})
        for (const auto& state : states) {
            SCOPED_TRACE(std::to_string(height) + " " + state.name);
            useHeight(height);
            City* city = builtCity(true);
            CityScreen* screen = openCity(city);
            if (state.recruiting) {
                ASSERT_TRUE(city->startRecruiting(6, {.repeat = false, .ai = false}));
                game.update();
            }
            if (state.popup != kNoPopup) {
                city->selectSlot(state.slot);
                screen->statsPanels()->openChoiceKind(uint8_t(state.popup));
                ASSERT_NE(screen->statsPanels()->popup(), nullptr);
            }
            if (state.menu) {
                const SpriteHandle& houses = *CityView::of(services(), *city).sprite(3);
                pointTo(houses.x() + houses.width() - layers().toCameraX(2), houses.y() + houses.height() - layers().toCameraY(2));
                pressFrame();
                releaseFrame();
                ASSERT_TRUE(ContextMenuManager::instance()->isOpen());
            }
            TestSupport::ScreenTest::screen().setFrameDelta(16.0f);
            WindowEdges::expectWholeInside(TestSupport::ScreenTest::screen(), game,
                                           "city-edges-" + std::to_string(height) + "-" + state.name, 90);
            ContextMenuManager::instance()->closeAll();
            GameStateStack::instance()->pop(1);
            cities().clearCities();
        }
}

}  // namespace
