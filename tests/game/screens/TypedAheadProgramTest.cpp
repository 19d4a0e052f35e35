// Keys and clicks typed ahead, made while the frame that first shows a card or a menu is being drawn, through the X server at the real game: none of them acts on that card or menu; a click made a moment after the pointer came to rest by the map's edge lands on the map as it was seen; and a diplomacy row is marked by a click, not by the pointer resting over it.
//
// The game's test build (game_held_frames) holds the frame that first shows something new before
// its swap while the test asks it to (MERIDAN_HOLD_FRAME): the test sends its keys and clicks then,
// through the X server, so that they are made before the card is on the screen however fast or
// slow the machine draws, and releases the frame. The card then waits for input made while it is seen: a Return typed ahead
// does not answer "End Turn?", a click typed ahead where its OK appears does not either, a
// Right typed ahead does not turn a paged card's page, and a click typed ahead where a row of the
// menu a right-click opens on the campaign map appears does not choose the row.
// The game's headers (through the settings) before the kit's Xlib, whose macros clash with them.
#include "tests/game/screens/ProgramSettings.h"
#include "tests/game/screens/ProgramKit.h"
#include "tests/support/LauncherIni.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ProgramKit;

namespace {

// The game's hold on the next frame that first shows something new: armed before the input that
// shows it, awaited, and released once the test has sent what the player typed ahead.
class FrameHold {
public:
    explicit FrameHold(fs::path folder) : folder(std::move(folder)) { fs::create_directories(this->folder); }
    void arm() const { std::ofstream(folder / "hold").flush(); }
    // The game waits before the swap of the frame that shows the new thing.
    ::testing::AssertionResult awaitHeld(const std::string& what) const
    {
        if (TestSupport::waitUntil([&] { return fs::exists(folder / "held"); }, TestSupport::kStepMs, 5))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited " << kStepSeconds << " s for the game to hold the frame showing " << what;
    }
    // The frame goes on to its swap.
    void release() const
    {
        std::ofstream(folder / "release").flush();
        TestSupport::waitUntil([&] { return !fs::exists(folder / "held"); }, TestSupport::kStepMs, 5);
    }
    std::vector<std::string> environment() const { return {"MERIDAN_HOLD_FRAME=" + folder.string()}; }

private:
    fs::path folder;
};

// The main menu's Tutorials button; the tutorials screen, its list's first row (the welcome hint,
// three pages) lit.
constexpr int kTutorialsX = 710, kTutorialsY = 347;
// The tutorials screen without a card: its Back green at the bottom right (the main menu's ground
// there, dimmed under a card).
const std::vector<Probe> kTutorialsScreen = {{900, 744, {63, 141, 68}}};
// A hint's paged card: its green OK under the page, the page's text in the card's middle.
const std::vector<Probe> kPagedCard = {{450, 510, {9, 134, 6}}};
// The region of a card where its page's text stands.
constexpr int kPageLeft = 200, kPageTop = 300, kPageRight = 824, kPageBottom = 420;
// "End Turn?" (kEndTurnCard, its OK's probe first, its Cancel's last): its OK left, its Cancel right.
constexpr int kOkX = 360, kOkY = 440, kCancelX = 660, kCancelY = 440;
// A place on "End Turn?" away from its buttons.
constexpr int kOnCardX = 512, kOnCardY = 390;
// The OK of a card with OK alone and two lines of text (the money card, the treasury card).
constexpr int kMoneyOkX = 511, kMoneyOkY = 437;
// A place on the campaign map away from its panel, its cities and armies.
constexpr int kOnMapX = 300, kOnMapY = 600;
// The player's army on the campaign map of First Steps, below Babylon. The menu its right-click
// opens there: Manage, Reinforce and Cancel, the pointer's row lit (Cancel's dark row probed).
constexpr int kArmyX = 302, kArmyY = 240;
const std::vector<Probe> kArmyMenu = {{355, 270, {40, 33, 28}}, {355, 285, {40, 33, 28}}};
constexpr int kManageX = 300, kManageY = 213;
// The armies screen Manage opens: its sky, the frame of its unit card.
const std::vector<Probe> kArmiesScreen = {{5, 5, {57, 72, 83}}, {520, 175, {63, 51, 38}}};

// How many pixels of the page's region differ between two frames.
int pageChanges(const TestSupport::Frame& a, const TestSupport::Frame& b)
{
    int changed = 0;
    for (int y = kPageTop; y < kPageBottom; ++y)
        for (int x = kPageLeft; x < kPageRight; ++x)
            changed += !GameWindow::near(a.at(x, y), b.at(x, y), 12);
    return changed;
}

// Return pressed with the hold armed, and `ahead` sent while the frame that first shows what it
// opens (`what`) is held: what the player typed ahead of that frame. Then the frame goes on.
::testing::AssertionResult typedAheadOfReturn(const FrameHold& hold, const GameWindow& game, const std::string& what,
                                              const std::function<void()>& ahead)
{
    hold.arm();
    game.key("Return");
    ::testing::AssertionResult held = hold.awaitHeld(what);
    if (!held)
        return held;
    ahead();
    hold.release();
    return ::testing::AssertionSuccess();
}

}  // namespace

// The real game under an X server of the test's own, with the hold on its frames, at its main menu.
class TypedAheadProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestSupport::commandOutput("command -v xdotool").empty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(display.ok()) << "no X server";
        writeSettingsWithoutHints(session);
        bool created = false;
        ASSERT_TRUE(TestSupport::writeLauncherIni(session.gameFolder().string(), created,
                                                  TestSupport::launcherIniText(false, false)));
        std::vector<std::string> environment = session.environment();
        for (const std::string& entry : hold.environment())
            environment.push_back(entry);
        // The game built with the hold, copied beside the archives it reads from its own folder.
        const fs::path game = session.run / "game_held_frames";
        fs::copy_file(HELD_FRAMES_GAME, game, fs::copy_options::overwrite_existing);
        pid = TestSupport::spawnProgram({game.string()}, environment, session.run);
        ASSERT_GT(pid, 0);
        window = GameRun::gameWindow();
        ASSERT_FALSE(window.empty()) << GameRun::noGameWindow("the game was started");
        gameWindow = std::make_unique<GameWindow>(
            window, fs::path(OUTPUT_DIR) / "typed-ahead" / ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(gameWindow->waitFor(kLogo, "01-logo"));
        ASSERT_TRUE(gameWindow->skipLogos());
        ASSERT_TRUE(gameWindow->waitFor(kMainMenu, "02-main-menu"));
    }
    void TearDown() override
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        EXPECT_GE(waitForExit(pid), 0) << "the game ends when told to";
    }

    // From the main menu to the campaign map of First Steps, the pointer on it away from everything.
    void toTheMap() const
    {
        gameWindow->click(710, 171);
        ASSERT_TRUE(gameWindow->waitFor(kSlots, "20-slots"));
        gameWindow->click(kSlotX, slotY(0));
        ASSERT_TRUE(gameWindow->waitFor(kCampaignList, "21-campaign-list"));
        gameWindow->click(275, 162);
        ASSERT_TRUE(gameWindow->waitForCardLit(kChoiceCard, "22-player-choice-card"));
        gameWindow->key("Return");
        ASSERT_TRUE(gameWindow->waitForCardLit(kIntroCard, "23-intro-card"));
        gameWindow->key("Return");
        ASSERT_TRUE(gameWindow->waitForNoCard(kNoCard, "24-map"));
        ASSERT_TRUE(hoverShown(*gameWindow, kOnMapX, kOnMapY, "25-pointer-on-the-map"));
        ASSERT_TRUE(gameWindow->waitForStill()) << "the map never came to rest";
    }
    // The xdotool command that moves the pointer to a place of the window and clicks a button there.
    std::string clickThere(int x, int y, int button) const
    {
        return "xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
               " click " + std::to_string(button);
    }

    LauncherTest::PrivateDisplay display;
    GameRun session{RUN_DIR};
    const FrameHold hold{session.work.Path() / "hold"};
    pid_t pid = 0;
    std::string window;
    std::unique_ptr<GameWindow> gameWindow;
};

TEST_F(TypedAheadProgram, KeysAndClicksMadeWhileACardsFrameIsDrawnDoNotActOnIt)
{
    const GameWindow& game = *gameWindow;
    // A paged card: the welcome hint from the tutorials screen (Down takes the focus from its first
    // button to the list), its first page seen and the card closed; then Return opens it again and
    // Right is typed ahead while its frame is drawn.
    // Its keys wait for its frame: made before it was presented they are not for it, and a main
    // menu at rest for a second says nothing on a machine slow enough to draw a frame a second.
    game.click(kTutorialsX, kTutorialsY);
    game.park();
    ASSERT_TRUE(game.waitFor(kTutorialsScreen, "09-tutorials"));
    game.key("Down");
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kPagedCard, "10-welcome-hint"));
    ASSERT_TRUE(hoverShown(game, 450, 510, "11-welcome-hint-ok-lit"));
    const TestSupport::Frame firstPage = game.capture();
    game.key("Escape");
    ASSERT_TRUE(game.waitForCardChange(firstPage)) << "Escape closes the hint";
    game.park();
    ASSERT_TRUE(game.waitForStill()) << "the tutorials screen never came to rest again";
    ASSERT_TRUE(typedAheadOfReturn(hold, game, "the welcome hint", [&] { game.key("Right"); }));
    ASSERT_TRUE(game.waitFor(kPagedCard, "12-welcome-hint-again"));
    ASSERT_TRUE(hoverShown(game, 450, 510, "13-welcome-hint-again-ok-lit"));
    const TestSupport::Frame again = game.capture();
    EXPECT_LT(pageChanges(firstPage, again), 50) << "a Right typed ahead turned the page of a card never seen";
    // Right made while the card is seen turns it.
    game.key("Right");
    EXPECT_TRUE(game.waitForSign(
        "the second page", [&](const TestSupport::Frame& frame) { return pageChanges(firstPage, frame) >= 50; },
        "14-welcome-hint-second-page"));
    // The next Escape waits for the card's going, told from the page it left on: the first page
    // differs from it already.
    const TestSupport::Frame secondPage = game.capture();
    game.key("Escape");
    game.park();
    ASSERT_TRUE(game.waitForCardChange(secondPage)) << "Escape closes the hint";
    game.key("Escape");
    ASSERT_TRUE(game.waitFor(kMainMenu, "15-main-menu"));

    ASSERT_NO_FATAL_FAILURE(toTheMap());

    // Return opens "End Turn?"; a second Return typed ahead while its frame is drawn does not end
    // the turn: the card waits, and its Cancel (Escape) leaves the map as it was.
    ASSERT_TRUE(typedAheadOfReturn(hold, game, "\"End Turn?\"", [&] { game.key("Return"); }));
    ASSERT_TRUE(game.waitFor(kEndTurnCard, "30-end-turn-card-after-return-typed-ahead"))
        << "a Return typed ahead answered \"End Turn?\" before it was on the screen";
    ASSERT_TRUE(hoverShown(game, kOnCardX, kOnCardY, "31-pointer-on-the-card"));
    ASSERT_TRUE(game.waitFor(kEndTurnCard, "32-end-turn-card-still-there", 0))
        << "a Return typed ahead answered \"End Turn?\" before it was on the screen";
    game.key("Escape");
    ASSERT_TRUE(game.waitForNoCard(kNoCard, "33-map-after-cancel"));

    // Return opens "End Turn?" again; a click typed ahead where its OK appears does not answer it.
    ASSERT_TRUE(hoverShown(game, kOnMapX, kOnMapY, "40-pointer-on-the-map"));
    ASSERT_TRUE(typedAheadOfReturn(hold, game, "\"End Turn?\"", [&] {
        TestSupport::commandOutput(clickThere(kOkX, kOkY, 1));
    }));
    // The pointer rests on OK, which it lights.
    ASSERT_TRUE(game.waitFor({kEndTurnCard.back()}, "41-end-turn-card-after-click-typed-ahead"))
        << "a click typed ahead answered \"End Turn?\" before it was on the screen";
    ASSERT_TRUE(hoverShown(game, kOnCardX, kOnCardY, "42-pointer-on-the-card"));
    ASSERT_TRUE(game.waitFor(kEndTurnCard, "43-end-turn-card-still-there", 0))
        << "a click typed ahead answered \"End Turn?\" before it was on the screen";
    // A click made while it is seen answers it: Cancel.
    game.click(kCancelX, kCancelY);
    ASSERT_TRUE(game.waitForNoCard(kNoCard, "44-map-after-cancel"));
}

TEST_F(TypedAheadProgram, AClickMadeWhileAMenusFrameIsDrawnDoesNotChooseItsRow)
{
    const GameWindow& game = *gameWindow;
    ASSERT_NO_FATAL_FAILURE(toTheMap());

    // A right-click on the player's army opens its menu over the army (the right-click's release,
    // which opens it, where the menu's Reinforce appears, chooses nothing, as ever); a left click
    // typed ahead while the menu's frame is drawn, where its Manage appears, does not choose the
    // row: the menu waits, and the map stays.
    game.hoverAt(kArmyX, kArmyY);
    hold.arm();
    TestSupport::commandOutput(clickThere(kArmyX, kArmyY, 3));
    ASSERT_TRUE(hold.awaitHeld("the army's menu"));
    TestSupport::commandOutput(clickThere(kManageX, kManageY, 1));
    hold.release();
    const std::string chosen = "a click typed ahead chose Manage on the army's menu before the menu was on the screen";
    ASSERT_EQ(game.waitForAny({kArmyMenu, kArmiesScreen}, "30-army-menu-after-click-typed-ahead"), 0) << chosen;
    ASSERT_TRUE(hoverShown(game, kOnMapX, kOnMapY, "31-pointer-on-the-map"));
    ASSERT_TRUE(game.waitFor(kArmyMenu, "32-army-menu-still-there", 0)) << chosen;
    // A click made while the menu is seen chooses the row: Manage opens the armies screen.
    game.click(kManageX, kManageY);
    ASSERT_TRUE(game.waitFor(kArmiesScreen, "33-armies-screen"));
}

// A card takes no key made within a person's reaction interval after it first showed (its
// buttons lit only from then): Return and a second Return 60 or 250 ms later on the map leave
// "End Turn?" standing, whatever the machine's pace, for the card came after the first Return.
// A Return once the card's buttons are lit, 1.2 s after the first, answers it.
TEST_F(TypedAheadProgram, ASecondPressWithinAPersonsReactionIntervalAnswersNoCard)
{
    const GameWindow& game = *gameWindow;
    ASSERT_NO_FATAL_FAILURE(toTheMap());
    for (const int gapMs : {60, 250}) {
        const std::string step = "50-return-return-" + std::to_string(gapMs) + "-ms";
        game.doubleKey("Return", gapMs);
        ASSERT_TRUE(game.waitFor(kEndTurnCard, step)) << "a second Return " << gapMs << " ms after the first answered \"End Turn?\"";
        ASSERT_TRUE(hoverShown(game, kOnCardX, kOnCardY, step + "-pointer-on-the-card"));
        ASSERT_TRUE(game.waitFor(kEndTurnCard, step + "-still-there", 0))
            << "a second Return " << gapMs << " ms after the first answered \"End Turn?\"";
        game.key("Escape");
        ASSERT_TRUE(game.waitForNoCard(kNoCard, step + "-map-after-cancel"));
        ASSERT_TRUE(hoverShown(game, kOnMapX, kOnMapY, step + "-pointer-on-the-map"));
    }
    const auto first = Clock::now();
    game.key("Return");
    ASSERT_TRUE(game.waitForCardLit(kEndTurnCard, "52-end-turn-card-lit"));
    std::this_thread::sleep_until(first + std::chrono::milliseconds(1200));
    const TestSupport::Frame asked = game.capture();
    game.key("Return");
    EXPECT_TRUE(game.waitForCardChange(asked)) << "a Return 1.2 s after the first, the card lit, did not answer it";

    // The next turn's money card; its OK clicked once lit. Another turn ends, and the one after
    // opens on its money card with "Your treasury is full" behind it: a double click (80 ms) on the
    // money card's OK answers it alone, the treasury card stands, and its OK lit takes a click.
    const auto moneyCard = [&](const std::string& step) {
        return game.waitForSign(
            "a card with OK alone, lit", [](const TestSupport::Frame& frame) { return cardButtons(frame) == CardButtons::Ok; },
            step);
    };
    ASSERT_TRUE(moneyCard("53-money-card"));
    game.click(kMoneyOkX, kMoneyOkY);
    ASSERT_TRUE(game.waitForNoCard(kNoCard, "54-map-next-turn"));
    ASSERT_TRUE(hoverShown(game, kOnMapX, kOnMapY, "55-pointer-on-the-map"));
    game.key("Return");
    ASSERT_TRUE(game.waitForCardLit(kEndTurnCard, "56-end-turn-card"));
    game.key("Return");
    ASSERT_TRUE(moneyCard("57-money-card-treasury-full-behind"));
    const TestSupport::Frame money = game.capture();
    game.hoverAt(kMoneyOkX, kMoneyOkY);
    TestSupport::commandOutput("xdotool click --repeat 2 --delay 80 1");
    ASSERT_TRUE(game.waitForCardChange(money)) << "a click on the money card's OK did not answer it";
    ASSERT_TRUE(moneyCard("58-treasury-card")) << "a double click on the money card answered the treasury card behind it";
    ASSERT_TRUE(hoverShown(game, kOnMapX, kOnMapY, "59-pointer-off-the-card"));
    ASSERT_TRUE(moneyCard("59-treasury-card-still-there")) << "a double click on the money card answered the treasury card behind it";
    game.click(kMoneyOkX, kMoneyOkY);
    ASSERT_TRUE(game.waitForNoCard(kNoCard, "60-map-after-the-treasury-card"));
}

namespace {

// The part of the campaign map that moves with a scroll, away from the pointer's places, the
// panel and the minimap; how many of its pixels differ between two frames.
int mapChanges(const TestSupport::Frame& a, const TestSupport::Frame& b)
{
    int changed = 0;
    for (int y = 80; y < 640; y += 2)
        for (int x = 200; x < 820; x += 2)
            changed += !GameWindow::near(a.at(x, y), b.at(x, y), 12);
    return changed;
}
constexpr int kMapSamples = (640 - 80) / 2 * ((820 - 200) / 2);

}  // namespace

// The pointer brought into the map's right margin, below the panel, where resting scrolls the
// view, and a click made there 150 ms later (as a player aims at a hex by the edge) then the
// pointer taken away: the view has not moved, so the click fell on the hex the player saw. Left
// resting there, the view scrolls.
TEST_F(TypedAheadProgram, AClickAMomentAfterThePointerCameToRestByTheMapsEdgeLandsWhereItWasSeen)
{
    const GameWindow& game = *gameWindow;
    ASSERT_NO_FATAL_FAILURE(toTheMap());
    const TestSupport::Frame before = game.capture();
    constexpr int kEdgeX = 1019, kEdgeY = 690;
    TestSupport::commandOutput("xdotool mousemove --window " + window + " " + std::to_string(kEdgeX) + " " +
                               std::to_string(kEdgeY) + " sleep 0.15 click 1 mousemove --window " + window + " " + std::to_string(kOnMapX) + " " +
                               std::to_string(kOnMapY));
    ASSERT_TRUE(hoverShown(game, kOnMapX + 1, kOnMapY, "30-pointer-back-on-the-map"));
    ASSERT_TRUE(game.waitForStill()) << "the map never came to rest";
    const TestSupport::Frame after = game.capture();
    game.save(after, "31-map-after-the-click-by-the-edge");
    EXPECT_LT(mapChanges(before, after), kMapSamples / 32)
        << "the view moved under a click made 150 ms after the pointer came to rest by the edge; the window is in "
        << game.shot("31-map-after-the-click-by-the-edge").string();

    game.pointAt(kEdgeX, kEdgeY);
    EXPECT_TRUE(game.waitForSign(
        "the view scrolled under the pointer resting by the edge",
        [&](const TestSupport::Frame& frame) { return mapChanges(after, frame) > kMapSamples / 4; },
        "32-map-scrolled-by-the-resting-pointer"));
}

namespace {

// The map's Diplomacy (the panel's second action button). The diplomacy screen's rows, Sumer's then
// Assyria's, 75 pixels apart: the marked one framed in white, its frame's left edge at 44.
constexpr int kDiplomacyX = 952, kDiplomacyY = 384;
constexpr int kNationRowX = 170, kSumerRowY = 240, kAssyriaRowY = 315;
std::vector<Probe> rowMarked(int rowY, bool marked = true) { return {{44, rowY, {248, 244, 232}, marked}}; }
// An actions menu opens with its corner where the row was clicked, its rows 32 pixels apart from
// there: Spy, Pay tribute, Declare war, Cancel; the row under the pointer lit (at first the first,
// 16 below the pointer, looked at right of the longest text). A click 8 pixels into a row takes it.
constexpr int kActionRowsBelow = 8, kActionRowPitch = 32;
std::vector<Probe> actionsMenuAt(int y, bool shown = true) { return {{286, y + 16, {35, 56, 21}, shown}}; }

}  // namespace

// On the diplomacy screen a row is marked by what the player does: the pointer left resting over
// Assyria's row as the screen comes out from under a card marks nothing; one click there marks the
// row and opens its actions, whose row lit under the pointer takes one click (his own click opened
// them: no second click is needed).
TEST_F(TypedAheadProgram, ADiplomacyRowIsMarkedByAClickNotByAPointerRestingOverIt)
{
    const GameWindow& game = *gameWindow;
    // A click of the mouse where the pointer is (not moved first).
    const auto clickWhereThePointerIs = [] { TestSupport::commandOutput("xdotool click 1"); };
    ASSERT_NO_FATAL_FAILURE(beginThePersianWay(game, "", 69));

    // Sumer's row, marked as the screen comes up, opens its actions at a click; Declare war asks.
    game.click(kDiplomacyX, kDiplomacyY);
    game.park();
    ASSERT_TRUE(game.waitFor(kDiplomacy, "75-diplomacy"));
    ASSERT_TRUE(game.waitFor(rowMarked(kSumerRowY), "75-diplomacy-sumer-marked", 0));
    game.click(kNationRowX, kSumerRowY);
    ASSERT_TRUE(game.waitFor(actionsMenuAt(kSumerRowY), "76-sumer-actions"));
    game.click(kNationRowX, kSumerRowY + kActionRowsBelow + 2 * kActionRowPitch);
    ASSERT_TRUE(game.waitFor(kDiplomacyCard, "77-declare-war-question"));
    ASSERT_TRUE(game.waitForCardLit("77-declare-war-question-lit"));

    // The pointer onto Assyria's row under the question, then Escape: the screen comes back with
    // the pointer resting there, and Sumer's row stays the marked one.
    ASSERT_TRUE(hoverShown(game, kNationRowX, kAssyriaRowY, "78-pointer-over-assyria-under-the-question"));
    game.key("Escape");
    ASSERT_TRUE(game.waitFor(kDiplomacy, "79-diplomacy-again"));
    ASSERT_TRUE(game.waitForStill()) << "the diplomacy screen never came to rest";
    EXPECT_TRUE(game.waitFor(rowMarked(kAssyriaRowY, false), "79-assyria-not-marked-under-the-resting-pointer", 0))
        << "the pointer resting over Assyria's row marked it";
    EXPECT_TRUE(game.waitFor(rowMarked(kSumerRowY), "79-sumer-still-marked", 0));

    // One click where the pointer rests marks the row and opens its actions there.
    clickWhereThePointerIs();
    ASSERT_TRUE(game.waitFor(actionsMenuAt(kAssyriaRowY), "80-assyria-actions-at-one-click"));
    EXPECT_TRUE(game.waitFor(rowMarked(kAssyriaRowY), "81-assyria-marked", 0));
    // The actions lit their first row: they take clicks. The pointer onto Pay tribute, its row lit
    // under it, and one click: the tribute panel.
    game.pointAt(kNationRowX, kAssyriaRowY + kActionRowPitch + 16);
    ASSERT_TRUE(game.waitFor(actionsMenuAt(kAssyriaRowY + kActionRowPitch), "82-pay-tribute-lit"));
    clickWhereThePointerIs();
    game.park();
    EXPECT_TRUE(game.waitFor(kTributePanel, "83-tribute-panel"))
        << "a click on Pay tribute, lit, was not taken";
}
