// The way in as a player takes it, with the real programs under an X server of the test's own,
// driven by xdotool. First: the launcher's Play starts the game, keys skip the three logos, OK
// closes the first hint, clicks go main menu, campaign (Return closes the slots' hint), slot 0,
// the first campaign, Return closes the campaign's two hints, takes the offered nation and closes
// the map's hint, and the campaign
// map shows; Escape leaves it for the main menu and Exit ends the game with status 0. Started
// again, it shows none of the hints read; a second copy started beside it is told of the first,
// lists the save the first makes in slot 0 and saves its own in slot 1, and both saves are there
// once both have ended. Second, without hints: options and the music volume changed, a single
// battle started and left, a campaign begun with a nation clicked on the player-choice card, a
// turn ended and autosaved, then a second run of the game finds the options and the volume kept
// and continues slot 0 on the map. Third, inside "The Persian Way": a building ordered in
// one city and a unit in the next, a round played and the task a turn shorter, an army raised
// from the garrison and placed, split, merged back after a round, a spy sent and a tribute paid
// from the diplomacy screen (its card read), the autosave's gold read from the slot, and a second
// run continuing it as left. Fourth: the slot screen across restarts marks the game last played,
// and tells a campaign's autosave from a copy of it saved by hand. Each screen is waited for by
// pixel probes, and the window is saved as a PNG at every step (way-in/ here). Full screen is
// played in DesktopsProgramTest.cpp.
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/SavesManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/saves/GameSaveParams.h"
#include "tests/game/screens/ProgramKit.h"
#include "tests/game/screens/ProgramSettings.h"
#include "tests/support/LauncherIni.h"
#include "tests/support/OlderSettingsReader.h"
#include "tests/support/SavesPeer.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace ProgramKit;

namespace {

// The settings the game has read at its start ("settings.sav" in the data folder), read by the
// game's own saves manager in this process.
void readSettings(const GameRun& session)
{
    setenv("XDG_DATA_HOME", session.dataFolder().c_str(), 1);
    diskFiles();
    SavesManager::destroy();
    GameModeSettings::destroy();
    SavesManager::instance()->init();
    // Read, this process no longer counts as a copy of the game running on the folder.
    SavesManager::destroy();
}

// The width of the bright text on a row of the window (a slot button's caption), in pixels; 0
// when none.
int textWidthAt(const TestSupport::Frame& frame, int y)
{
    int left = frame.width, right = -1;
    for (int row = y - 8; row <= y + 8 && !frame.pixels.empty(); ++row)
        for (int x = 320; x < 704; ++x) {
            const TestSupport::Rgb c = frame.at(x, row);
            if (c.r > 170 && c.g > 170 && c.b > 170) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right < left ? 0 : right - left;
}

// From an empty slot's click: the campaign list's first row, First Steps, with its hints read
// before: the nation offered and the intro card taken with Return, and the map.
void beginFirstSteps(const GameWindow& game, const std::string& step)
{
    ASSERT_TRUE(game.waitFor(kCampaignList, step + "-campaign-list"));
    game.click(275, 162);
    ASSERT_TRUE(game.waitForCardLit(kChoiceCard, step + "-player-choice-card-without-hints"));
    game.key("Return");
    ASSERT_TRUE(game.waitForCardLit(kIntroCard, step + "-intro-card"));
    game.key("Return");
    ASSERT_TRUE(game.waitForNoCard(kNoCard, step + "-map"));
}

}  // namespace

// First Steps, the campaign list's first row.
constexpr int kFirstSteps = 28;

// A card over the main menu smaller than a hint's (the word of another copy of the game).
const std::vector<Probe> kMenuNotice = {{5, 5, {66, 66, 73}}, {300, 320, {52, 42, 36}}, {180, 300, {113, 99, 92}}};
// The main menu with its Options button lit by the focus under the pointer: the menu answers the
// pointer, as it does not under a card.
const std::vector<Probe> kOptionsLit = {{5, 5, {16, 17, 33}}, {950, 700, {36, 32, 20}}, {600, 414, {66, 55, 44}, false}};

// How many of a sparse grid of the view's pixels are lit, not the dark of a view still empty.
int paintedSamples(const TestSupport::Frame& frame)
{
    int painted = 0;
    for (int x = 10; x < 1014; x += 50)
        for (int y = 10; y < 700; y += 50) {
            const TestSupport::Rgb c = frame.at(x, y);
            painted += (c.r + c.g + c.b) > 90;
        }
    return painted;
}

TEST(WayInProgram, FromTheLaunchersPlayToTheCampaignMapAndOutThenTwoCopiesOnItsSaves)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    // Room for two windows side by side.
    LauncherTest::PrivateDisplay display("2048x768x24");
    ASSERT_TRUE(display.ok()) << "no X server";
    LauncherRun session(RUN_DIR);
    ASSERT_TRUE(session.adopted);
    ASSERT_TRUE(session.playThroughLauncher());
    const std::string gameWindow = GameRun::gameWindow();
    ASSERT_FALSE(gameWindow.empty()) << GameRun::noGameWindow("the launcher's Play");
    GameWindow game(gameWindow, fs::path(OUTPUT_DIR) / "way-in");
    EXPECT_TRUE(game.waitFor(kLogo, "1-logo"));

    // Three keys, three logos, then the main menu under its first hint, whose OK closes it.
    ASSERT_TRUE(game.skipLogos());
    ASSERT_TRUE(game.waitForCardLit(kHint, "2-main-menu-hint"));
    game.click(511, 515);
    ASSERT_TRUE(game.waitFor(kMainMenu, "3-main-menu"));

    // Campaign: the slots under their hint, which Return closes; then slot 0 (empty: one click
    // opens the campaign list).
    game.click(710, 171);
    ASSERT_TRUE(game.waitForCardLit(kCampaignHint, "4-hint-saving"));
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kSlots, "4-slots"));
    game.click(512, 125);
    ASSERT_TRUE(game.waitFor(kCampaignList, "5-campaign-list"));

    // The first row is selected on entry: a click on it starts its campaign, which opens on two
    // hints (choosing a nation, objectives) that Return closes, then on the player-choice card
    // (the nation's row lit, its green OK); Return takes the nation offered and the intro card
    // (the nation, its cities, the objectives) follows with its green OK.
    game.click(275, 162);
    for (const char* step : {"6-hint-choosing-a-nation", "6-hint-objectives"}) {
        ASSERT_TRUE(game.waitForCardLit(kCampaignHint, step));
        // The two hints look alike to the probes: the next waits until this one's text has gone.
        const TestSupport::Frame hint = game.capture();
        game.key("Return");
        ASSERT_TRUE(game.waitForCardChange(hint)) << "Return on " << step;
    }
    ASSERT_TRUE(game.waitForCardLit(kChoiceCard, "6-player-choice-card"));
    game.key("Return");
    ASSERT_TRUE(game.waitForCardLit(kIntroCard, "6-intro-card"));
    game.key("Return");
    // On the map, its own hint (two pages, one OK).
    ASSERT_TRUE(game.waitForCardLit(kCampaignHint, "6-hint-campaign-map"));
    game.key("Return");
    ASSERT_TRUE(game.waitForNoCard(kNoCard, "7-campaign-map"));
    EXPECT_TRUE(game.waitForSign(
        "the campaign's land to fill the view", [](const TestSupport::Frame& map) { return paintedSamples(map) > 200; },
        "7-campaign-map"));

    // Escape asks whether to leave; Return answers OK and the main menu comes back. Exit ends the
    // game.
    ASSERT_TRUE(game.keyThenQuestion("Escape", "8-leave-question"));
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kMainMenu, "8-main-menu-again"));
    game.click(710, 612);
    EXPECT_EQ(waitForAnyExit(), 0) << "Exit ends the game with status 0";

    // Started again: the hints read in the first run are not shown, though nothing was saved and
    // no option left. This copy begins First Steps in slot 0.
    const pid_t first = session.startGame();
    const std::string firstWindow = GameRun::gameWindow();
    ASSERT_FALSE(firstWindow.empty()) << GameRun::noGameWindow("the game was started again");
    GameWindow a(firstWindow, fs::path(OUTPUT_DIR) / "way-in");
    ASSERT_TRUE(a.waitFor(kLogo, "9-logo"));
    ASSERT_TRUE(a.skipLogos());
    ASSERT_TRUE(a.waitFor(kMainMenu, "10-main-menu"));
    // The hint would show as the menu opens, before the menu answers the pointer: once Options
    // lights under the pointer, the menu is drawn and idle, and no hint is over it.
    a.pointAt(710, 436);
    EXPECT_EQ(a.waitForAny({kOptionsLit, kHint}, "10-main-menu-without-its-hint"), 0)
        << "the hint read before shows again, or the menu never answered the pointer";
    a.click(710, 171);
    ASSERT_TRUE(a.waitFor(kSlots, "11-slots"));
    a.click(512, 125);
    ASSERT_NO_FATAL_FAILURE(beginFirstSteps(a, "12-first-copy"));

    // A second copy started beside it is told of the first at its main menu.
    const pid_t second = session.startGame();
    const std::string secondWindow = GameRun::gameWindow(kStartSeconds, firstWindow);
    ASSERT_FALSE(secondWindow.empty()) << GameRun::noGameWindow("a second copy was started");
    GameWindow b(secondWindow, fs::path(OUTPUT_DIR) / "way-in");
    ASSERT_TRUE(b.waitFor(kLogo, "15-second-copy-logo"));
    ASSERT_TRUE(b.skipLogos());
    ASSERT_TRUE(b.waitFor(kMenuNotice, "16-second-copy-told-of-the-first"));
    ASSERT_TRUE(b.waitForCardLit("16-second-copy-notice-lit"));
    b.key("Return");
    ASSERT_TRUE(b.waitFor(kMainMenu, "16-second-copy-main-menu"));
    // Side by side, once both have set their displays.
    a.moveTo(0, 0);
    b.moveTo(1024, 0);
    ASSERT_TRUE(a.waitForNoCard(kNoCard, "16-first-copy-map"));

    // The first copy saves in slot 0; the second, which read the settings before, lists it when
    // its slot screen opens, begins First Steps in slot 1 and saves there.
    ASSERT_TRUE(saveFromTheMenu(a, 0, "17-first-copy"));
    b.click(710, 171);
    ASSERT_TRUE(b.waitFor(kSlots, "18-second-copy-slots"));
    EXPECT_GT(textWidthAt(b.capture(), 125), 140) << "slot 0 shows the first copy's campaign";
    EXPECT_LT(textWidthAt(b.capture(), 204), 110) << "slot 1 is empty";
    b.click(512, 204);
    ASSERT_NO_FATAL_FAILURE(beginFirstSteps(b, "19-second-copy"));
    ASSERT_TRUE(saveFromTheMenu(b, 1, "21-second-copy"));

    // Both leave for the main menu and end by Exit.
    for (const auto& [copy, pid, step] : {std::tuple(&a, first, "22-first-copy"), std::tuple(&b, second, "23-second-copy")}) {
        ASSERT_TRUE(copy->keyThenQuestion("Escape", std::string(step) + "-leave-question"));
        copy->key("Return");
        copy->park();
        ASSERT_TRUE(copy->waitFor(kMainMenu, std::string(step) + "-main-menu"));
        copy->click(710, 612);
        EXPECT_EQ(waitForExit(pid), 0) << step;
    }
    // Both saves are listed, and whole.
    readSettings(session);
    EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(0), kFirstSteps) << "the first copy's save";
    EXPECT_EQ(GameModeSettings::instance()->slotCampaignId(1), kFirstSteps) << "the second copy's save";
    SavesManager::instance()->init();
    EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 0), SavesManager::LoadResult::Ok);
    EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 1), SavesManager::LoadResult::Ok);
    SavesManager::destroy();
}

namespace {

// The middle of the music slider's knob (its light face on the row above the groove), in window
// pixels; -1 when it does not show.
int musicKnobX(const TestSupport::Frame& frame)
{
    int sum = 0, count = 0;
    for (int x = 236; x < 456 && !frame.pixels.empty(); ++x)
        if (frame.at(x, 28).r > 150) {
            sum += x;
            ++count;
        }
    return count ? sum / count : -1;
}

// Options: difficulty radios at 100 design units below the reference line, move display at 160,
// columns from 60 units in and at a third of the rest; the left button of a campaign row; the
// bottom bar's second button (the battle's leave).
constexpr int kHardX = 680, kHardY = 283, kNoMovesX = 680, kNoMovesY = 396;
// The music slider's knob line (a click sets the volume there), the knob at the default volume.
constexpr int kLowMusicX = 283, kMusicY = 40, kMiddleMusicX = 344;
constexpr int kSecondNationX = 512, kSecondNationY = 320;
const std::vector<Probe> kOptions = {{25, 400, {72, 50, 24}}, {940, 740, {67, 147, 72}}};
// Hard and None lit green.
const std::vector<Probe> kOptionsKept = {
    {25, 400, {72, 50, 24}}, {684, 287, {120, 196, 112}}, {684, 400, {120, 196, 112}}, {144, 287, {34, 28, 22}}};
const std::vector<Probe> kTwoPlayers = {{5, 5, {23, 16, 10}}, {940, 740, {67, 147, 72}}, {940, 640, {75, 158, 80}, false}};
// The single battle's set-up by its sky between the buttons and the panel (its first button, at the
// top left, takes the focus mark).
const std::vector<Probe> kSingleBattle = {{480, 40, {113, 139, 157}}, {940, 740, {67, 147, 72}}};
const std::vector<Probe> kBattle = {{480, 40, {113, 139, 157}, false}, {5, 5, {16, 17, 33}, false}};
// A card over the battle (its dark body), and the board without one.
const std::vector<Probe> kBattleCard = {{480, 40, {113, 139, 157}, false}, {400, 320, {53, 44, 37}}};
const std::vector<Probe> kBattleNoCard = {{480, 40, {113, 139, 157}, false}, {400, 320, {53, 44, 37}, false}};
// The nation chosen on the player-choice card shows its row's green mark (under the pulsing light of
// the selected row): the second row's, no longer the first's.
bool secondNationLit(const TestSupport::Frame& frame)
{
    const auto marked = [](const TestSupport::Rgb& c) { return c.g > c.r + 3 && c.g > c.b + 15; };
    return marked(frame.at(400, 304)) && !marked(frame.at(400, 240));
}
// Persia's intro card in "Main" (its box over the backdrop), and the map without a card.
const std::vector<Probe> kPersiaIntro = {{512, 260, {49, 41, 36}}, {340, 300, {47, 38, 34}}, {200, 300, {19, 28, 57}}};
const std::vector<Probe> kMapNoCard = {{200, 300, {19, 28, 57}, false}, {512, 260, {49, 41, 36}, false}};
// The finance card after a turn: its lit OK and its box either side of the text, inside the card
// wherever its numbers wrap it.
const std::vector<Probe> kFinanceCard = {{470, 445, {8, 129, 6}}, {300, 330, {47, 39, 32}}, {720, 330, {47, 39, 32}}};
// A card of one line and an OK, as the computers' notices to the human are: its box above the
// button, the button in the middle.
const std::vector<Probe> kNoticeCard = {{511, 400, {43, 37, 31}}, {511, 440, {9, 104, 6}}};

// After the human's turn ends: the computers play under the busy banner, and the human's turn
// opens on its finance card (the window saved as <shot>.png). A notice they give the human on the
// way (a declaration of war, a tribute) is answered with Return once lit: the computers' moves follow from
// the time the game started, so a round brings none, one or more.
::testing::AssertionResult waitForTheHumansTurn(const GameWindow& game, const std::string& shot)
{
    for (int notice = 0; notice < 4; ++notice) {
        const int shown = game.waitForAny({kFinanceCard, kNoticeCard}, shot, kStartSeconds);
        if (shown == 0)
            return game.waitForCardLit(kFinanceCard, shot + "-lit");
        if (shown < 0)
            break;
        if (auto lit = game.waitForCardLit(kNoticeCard, shot + "-notice-lit"); !lit)
            return lit;
        const TestSupport::Frame before = game.capture();
        game.key("Return");
        if (!game.waitForCardChange(before))
            return ::testing::AssertionFailure()
                   << "waited " << kStepSeconds << " s for Return to close a notice (step \"" << shot << "\")";
    }
    return game.waitForCardLit(kFinanceCard, shot);
}

// From the main menu: Campaign, slot 0, the campaign "Main" (the sixth row), whose player-choice
// card is answered by a click on its second row (Persia) and the OK button; the intro card's OK
// leaves the map. Steps saved as <prefix>11 to <prefix>16.
void beginMainAsPersia(const GameWindow& game, const std::string& prefix)
{
    game.click(710, 171);
    ASSERT_TRUE(game.waitFor(kSlots, prefix + "11-slots"));
    game.click(512, 125);
    ASSERT_TRUE(game.waitFor(kCampaignList, prefix + "12-campaign-list"));
    // The list's down arrow shows the sixth row at the bottom.
    game.click(506, 444);
    ASSERT_TRUE(game.waitFor(listScrolledBy(1), prefix + "12-campaign-list-scrolled"));
    game.click(275, kListBottomRowY);
    ASSERT_TRUE(game.waitForCardLit(kChoiceCard, prefix + "13-player-choice-card"));
    game.click(kSecondNationX, kSecondNationY);
    ASSERT_TRUE(game.waitForSign("the second nation's row marked", secondNationLit, prefix + "14-second-nation-chosen"));
    game.click(470, 515);
    ASSERT_TRUE(game.waitFor(kPersiaIntro, prefix + "15-intro-card"));
    ASSERT_TRUE(game.waitForCardLit(prefix + "15-intro-card-lit"));
    game.key("Return");
    ASSERT_TRUE(game.waitForNoCard(kMapNoCard, prefix + "16-campaign-map"));
}

}  // namespace

TEST(WayInProgram, OptionsASingleBattleAndACampaignContinuedAfterItsAutosaveAcrossTwoRuns)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    LauncherTest::PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "no X server";
    LauncherRun session(RUN_DIR);
    ASSERT_TRUE(session.adopted);
    // No hint cards in the way; autosave on.
    writeSettingsWithoutHints(session);
    ASSERT_TRUE(session.playThroughLauncher());
    std::string window = GameRun::gameWindow();
    ASSERT_FALSE(window.empty()) << GameRun::noGameWindow("the launcher's Play");
    int musicKnob = -1;
    {
        GameWindow game(window, fs::path(OUTPUT_DIR) / "way-in");
        ASSERT_TRUE(game.waitFor(kLogo, "b1-logo"));
        ASSERT_TRUE(game.skipLogos());
        ASSERT_TRUE(game.waitFor(kMainMenu, "b2-main-menu"));

        // Options: Hard and no move display; Escape goes back and writes the settings.
        game.click(710, 436);
        ASSERT_TRUE(game.waitFor(kOptions, "b3-options"));
        game.click(kHardX, kHardY);
        game.click(kNoMovesX, kNoMovesY);
        game.click(kLowMusicX, kMusicY);
        game.park();
        EXPECT_TRUE(game.waitForSign(
            "Hard and None lit and the music turned down",
            [](const TestSupport::Frame& frame) {
                const int knob = musicKnobX(frame);
                return GameWindow::matches(frame, kOptionsKept) && knob >= 0 && knob < kMiddleMusicX - 30;
            },
            "b4-options-changed"));
        musicKnob = musicKnobX(game.capture());
        game.key("Escape");
        game.park();
        ASSERT_TRUE(game.waitFor(kMainMenu, "b5-main-menu"));

        // Two players, Single battle, Start: the battle's deployment; its leave button asks, OK goes
        // back to the set-up, and Escape twice to the main menu.
        game.click(710, 259);
        ASSERT_TRUE(game.waitFor(kTwoPlayers, "b6-two-players"));
        game.click(436, 124);
        ASSERT_TRUE(game.waitFor(kSingleBattle, "b7-single-battle"));
        game.click(150, 25);
        ASSERT_TRUE(game.waitFor(kBattle, "b8-battle"));
        // Two players at one machine: the side that deploys first is called to the seat by a card.
        ASSERT_TRUE(game.waitFor(kBattleCard, "b8-battle-seat-card"));
        ASSERT_TRUE(game.waitForCardLit("b8-battle-seat-card-lit"));
        game.key("Return");
        ASSERT_TRUE(game.waitForNoCard(kBattleNoCard, "b8-battle-deployment"));
        game.click(940, 690);
        ASSERT_TRUE(game.waitFor(kBattleCard, "b8-battle-leave-card"));
        ASSERT_TRUE(game.waitForCardLit("b8-battle-leave-card-lit"));
        game.key("Return");
        ASSERT_TRUE(game.waitFor(kSingleBattle, "b9-single-battle-again"));
        game.key("Escape");
        ASSERT_TRUE(game.waitFor(kTwoPlayers, "b10-two-players"));
        game.key("Escape");
        game.park();
        ASSERT_TRUE(game.waitFor(kMainMenu, "b10-main-menu"));

        ASSERT_NO_FATAL_FAILURE(beginMainAsPersia(game, "b"));

        // End turn: Enter on the map at rest, OK; the computers pass and the autosave is written
        // before the turn changes; back on the human's turn its cards are closed.
        ASSERT_TRUE(game.waitForStill()) << "the map never came to rest";
        game.key("Return");
        ASSERT_TRUE(game.waitForCardLit(kEndTurnCard, "b17-end-turn-card"));
        game.key("Return");
        ASSERT_TRUE(waitForTheHumansTurn(game, "b18-human-turn-again"));
        game.key("Return");
        ASSERT_TRUE(game.waitForNoCard(kMapNoCard, "b19-map-after-a-round"));
        // Quit: Escape, OK, Exit.
        ASSERT_TRUE(game.keyThenQuestion("Escape", "b20-leave-question"));
        game.key("Return");
        game.park();
        ASSERT_TRUE(game.waitFor(kMainMenu, "b21-main-menu"));
        game.click(710, 612);
        EXPECT_EQ(waitForAnyExit(), 0);
    }
    readSettings(session);
    const GameModeSettings* settings = GameModeSettings::instance();
    EXPECT_EQ(settings->difficultyLevel(), Difficulty::Hard) << "Hard kept";
    EXPECT_EQ(settings->moveDisplay(), 1) << "no move display kept";
    EXPECT_EQ(settings->slotCampaignId(0), 4) << "slot 0 holds Main";
    EXPECT_EQ(settings->slotCampaignMode(0), 1);
    EXPECT_EQ(fs::file_size(session.gameFolder() / "slot0.sav"), 2886u);
    const int nation = settings->slotHumanNation(0);

    // Second run, started as the launcher starts it: the options as they were left; slot 0, marked
    // from the start, chosen by a click and continued by a second on the map where the autosave
    // left it.
    session.startGame();
    window = GameRun::gameWindow();
    ASSERT_FALSE(window.empty()) << GameRun::noGameWindow("the game was started again");
    GameWindow game(window, fs::path(OUTPUT_DIR) / "way-in");
    ASSERT_TRUE(game.waitFor(kLogo, "c1-logo"));
    ASSERT_TRUE(game.skipLogos());
    ASSERT_TRUE(game.waitFor(kMainMenu, "c2-main-menu"));
    game.click(710, 436);
    ASSERT_TRUE(game.waitFor(kOptionsKept, "c3-options-kept"));
    EXPECT_NEAR(musicKnobX(game.capture()), musicKnob, 3) << "the music volume as it was set";
    game.key("Escape");
    game.park();
    ASSERT_TRUE(game.waitFor(kMainMenu, "c4-main-menu"));
    game.click(710, 171);
    ASSERT_TRUE(game.waitFor(kSlots, "c5-slots"));
    ASSERT_TRUE(playUsedSlot(game, 0, "c5"));
    ASSERT_TRUE(game.waitFor(kPersiaIntro, "c6-continued-intro-card"));
    ASSERT_TRUE(game.waitForCardLit("c6-continued-intro-card-lit"));
    game.key("Return");
    ASSERT_TRUE(game.waitForNoCard(kMapNoCard, "c7-continued-campaign-map"));
    ASSERT_TRUE(game.keyThenQuestion("Escape", "c8-leave-question"));
    game.key("Return");
    game.park();
    ASSERT_TRUE(game.waitFor(kMainMenu, "c8-main-menu"));
    game.click(710, 612);
    EXPECT_EQ(waitForAnyExit(), 0);
    readSettings(session);
    EXPECT_EQ(GameModeSettings::instance()->slotHumanNation(0), nation) << "the same nation played on";
}

namespace {

// "The Persian Way" (begun by beginThePersianWay): its map is 16 x 12 hexes of 76 x 66 pixels (odd rows shifted by
// 38) over a background of 16 x 75 + 37 + 184 by 12 x 66 + 16 pixels, so the view scrolls at
// most 397 pixels across and 40 down: Persepolis (2, 8) and the hexes beside it lie at the left
// edge, their rows between 488 and 594 pixels down whether the view stands at the top or the
// bottom; row 540 hits them either way.
constexpr int kPersepolisX = 190, kHexRowY = 540;
// Hex (3, 8), east of Persepolis, where the raised army stands, and (4, 8) east of it.
constexpr int kEastX = 266, kFarEastX = 342;
// The city view: each slot's picture is 150 pixels square over the centre of its lower edge
// (slot 6 at 680, 520; slot 1 at 360, 385); a menu opens at the picture's top-left corner with
// its rows 32 pixels high, the first centred 35 pixels down.
constexpr int kSlot6X = 680, kSlot6Y = 480, kCivilRowY = 405;
constexpr int kBarracksX = 360, kBarracksY = 360, kRecruitRowX = 345, kRecruitRowY = 270, kInfantryRowY = 302;
// The choice popup's second cell (the Inn: 45 gold, two turns) and its Build button.
constexpr int kInnCellX = 242, kInnCellY = 240, kBuildX = 225, kBuildY = 483;
// The management screen's grids of 123 x 138 pixel cells: the first from 34 pixels in, the
// second from 640, both 130 pixels below the reference line (84 rows down).
constexpr int kFirstCellX = 74, kSecondCellX = 680, kCellY = 264, kCellStep = 123;
// The task line in the bottom-left panel ("Turns left: N. ...") and where its number stands.
constexpr int kLineLeft = 45, kLineRight = 560, kLineTop = 672, kLineBottom = 690, kNumberLeft = 104, kNumberRight = 122;

// The campaign map without a card.
const std::vector<Probe>& kPersianMap = kMapPanel;
// Any card over the map (the menu panel dimmed under it).
const std::vector<Probe> kCardOverMap = {{1000, 130, {83, 79, 75}}};
// The city screen: both arrows, the bar's Close; with a task its Cancel above.
const std::vector<Probe> kCityScreen = {{60, 30, {62, 150, 70}}, {960, 30, {62, 150, 70}}, {900, 744, {63, 141, 68}}};
const std::vector<Probe> kCityTask = {{60, 30, {62, 150, 70}}, {900, 698, {63, 141, 68}}};
const std::vector<Probe> kCityNoTask = {{60, 30, {62, 150, 70}}, {900, 698, {63, 141, 68}, false}};
// The choice popup's Build and Exit buttons, and with them the light frame of its second cell (the
// Inn) chosen, not of the first; the context menu's highlighted row.
const std::vector<Probe> kChoicePopup = {{160, 470, {76, 159, 81}}, {400, 470, {76, 159, 81}}};
const std::vector<Probe> kInnChosen = {
    {160, 470, {76, 159, 81}}, {209, 250, {240, 214, 140}}, {78, 250, {240, 214, 140}, false}};
const std::vector<Probe> kRecruitSubmenu = {{300, 302, {30, 70, 21}}};
// A menu's dark body, within the probes' tolerance whether or not it lets the ground through.
constexpr TestSupport::Rgb kMenuBody = {45, 38, 31};
// The menus of a city's slots, opened by a click on the slot's picture: free slot 6's (its dark
// body where the slot's ground shows without it), and the Barracks' (between the words and the
// figures of its Demolish row, whose refund reads "+27").
const std::vector<Probe> kSlot6Menu = {{600, 420, kMenuBody}, {760, 440, kMenuBody}};
const std::vector<Probe> kBarracksMenu = {{385, 326, kMenuBody}, {385, 340, kMenuBody}};
// A card with two green buttons over the city screen (recruit once or again) and over the
// management screen (form the army?), the card's body between them.
const std::vector<Probe> kOnceOrRepeat = {{330, 446, {9, 117, 6}}, {690, 446, {9, 117, 6}}, {512, 446, {41, 34, 28}}};
const std::vector<Probe> kFormArmyCard = {{335, 428, {9, 118, 6}}, {690, 428, {9, 118, 6}}, {512, 428, {40, 33, 29}}};
// On the diplomacy screen: Sumer's row, an action menu's lit first row (the menu opens where the
// row was clicked), a card with OK and Cancel; ten gold of tribute.
const std::vector<Probe> kActionMenu = {{265, 262, {35, 56, 21}}};
const std::vector<Probe> kTwoButtonCard = {{330, 520, {8, 129, 6}}, {600, 520, {9, 129, 6}}};
constexpr int kSumerX = 170, kSumerY = 240, kTribute = 10;
// Persia, Assyria and Sumer.
constexpr uint8_t kPersianPlayers = 3;
// The management screen: no arrows, the bar's three buttons.
const std::vector<Probe> kManagement = {{60, 30, {62, 150, 70}, false}, {900, 652, {63, 141, 68}}, {900, 744, {63, 141, 68}}};
// Units stand on a gold base in the management screen's cells: the first two of the garrison moved
// to the new army's first two cells; the first of an army split moved to the other side.
constexpr TestSupport::Rgb kUnitBase = {222, 179, 74};
const std::vector<Probe> kTwoUnitsMoved = {
    {77, 314, kUnitBase, false}, {200, 314, kUnitBase, false}, {683, 314, kUnitBase}, {805, 314, kUnitBase}};
const std::vector<Probe> kOneUnitMoved = {{77, 314, kUnitBase, false}, {683, 314, kUnitBase}, {805, 314, kUnitBase, false}};
// The spy menu (its dark row right of the actions' menu).
const std::vector<Probe> kSpyMenu = {{250, 343, kMenuBody}};
// On the map, in the rows of Persepolis and its neighbours wherever the view stands: an army's blue
// base under the centre of its hex, and the ring of the selected hex on its left edge, 38 pixels
// left of the centre.
constexpr int kHexRowsTop = 470, kHexRowsBottom = 640;
constexpr TestSupport::Rgb kArmyBase = {56, 101, 182}, kSelectedRing = {178, 159, 168};

int pixelsInColumn(const TestSupport::Frame& frame, int x, const TestSupport::Rgb& colour)
{
    int count = 0;
    for (int y = kHexRowsTop; y < kHexRowsBottom; ++y)
        count += GameWindow::near(frame.at(x, y), colour);
    return count;
}
auto armyOnHex(int x)
{
    return [x](const TestSupport::Frame& frame) { return pixelsInColumn(frame, x, kArmyBase) >= 8; };
}
auto hexSelected(int x)
{
    return [x](const TestSupport::Frame& frame) { return pixelsInColumn(frame, x - 38, kSelectedRing) >= 20; };
}
// The width of the bright text of the tribute's amount ("10/182" wider than "0/182" or "9/182").
int amountWidth(const TestSupport::Frame& frame)
{
    int left = frame.width, right = -1;
    for (int y = 388; y < 405; ++y)
        for (int x = 320; x < 704; ++x) {
            const TestSupport::Rgb c = frame.at(x, y);
            if (c.r > 170 && c.g > 170 && c.b > 170) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right < left ? 0 : right - left;
}

int changedPixels(const TestSupport::Frame& a, const TestSupport::Frame& b, int left, int top, int right, int bottom)
{
    int changed = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const TestSupport::Rgb p = a.at(x, y), q = b.at(x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24;
        }
    return changed;
}

// A click on a city of the map opens it when it was selected, or selects it (its hex ringed), and
// then a second click opens it.
::testing::AssertionResult openCity(const GameWindow& game, int x, int y, const std::string& step)
{
    const bool selectedBefore = hexSelected(x)(game.capture());
    game.click(x, y);
    game.park();
    bool opened = false;
    if (auto shown = game.waitForSign(
            selectedBefore ? "the city screen" : "the city screen or the city selected",
            [&](const TestSupport::Frame& frame) {
                opened = GameWindow::matches(frame, kCityScreen);
                return opened || (!selectedBefore && hexSelected(x)(frame));
            },
            step + "-click");
        !shown || opened)
        return shown;
    game.click(x, y);
    game.park();
    return game.waitFor(kCityScreen, step);
}

// The end of a human turn: Return, the "End Turn?" card's OK, the computers' turns, then Return
// on the finance card and any other the new turn brings until the map shows without one.
::testing::AssertionResult playRound(const GameWindow& game, const std::string& step)
{
    game.key("Return");
    if (auto shown = game.waitForCardLit(kEndTurnCard, step + "-end-turn-card"); !shown)
        return shown;
    game.key("Return");
    if (auto shown = waitForTheHumansTurn(game, step + "-finance-card"); !shown)
        return shown;
    // Each Return closes one card: the window changes, then shows the map or the next card.
    for (int card = 0; card < 4; ++card) {
        if (auto lit = game.waitForCardLit(step + "-card-lit-" + std::to_string(card)); !lit)
            return lit;
        const TestSupport::Frame before = game.capture();
        game.key("Return");
        if (!game.waitForCardChange(before))
            return ::testing::AssertionFailure() << "waited " << kStepSeconds << " s for Return to close a card (step \""
                                                 << step << "\")";
        const int shown = game.waitForAny({kPersianMap, kCardOverMap}, step + "-after-card-" + std::to_string(card));
        if (shown == 0)
            return game.waitFor(kPersianMap, step + "-map");
        if (shown < 0)
            return ::testing::AssertionFailure() << "waited " << kStepSeconds << " s for the map or a card (step \""
                                                 << step << "\")";
    }
    return game.waitFor(kPersianMap, step + "-map", 0);
}

// The saving human's gold in a slot file's header, as the saves manager reads it; -1 when the
// file or its header cannot be read.
int savedHumanGold(const fs::path& slotFile)
{
    std::ifstream in(slotFile, std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    GameSaveParams::Record header;
    if (image.size() != SavesManager::kSlotSize ||
        !GameSaveParams::decode(image.data() + SavesManager::kParamsOffset, GameSaveParams::kRecordSize,
                                kPersianPlayers, header) ||
        header.firstPlayerId >= kPersianPlayers)
        return -1;
    return header.players[header.firstPlayerId].gold;
}

}  // namespace

TEST(WayInProgram, ACampaignBuiltInRecruitedSplitMergedSpiedAndPaidThenContinuedAsLeft)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    LauncherTest::PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "no X server";
    LauncherRun session(RUN_DIR);
    ASSERT_TRUE(session.adopted);
    writeSettingsWithoutHints(session);
    ASSERT_TRUE(session.playThroughLauncher());
    std::string window = GameRun::gameWindow();
    ASSERT_FALSE(window.empty()) << GameRun::noGameWindow("the launcher's Play");
    TestSupport::Frame innOrdered, savedTurn;
    {
        GameWindow game(window, fs::path(OUTPUT_DIR) / "way-in");
        ASSERT_TRUE(game.waitFor(kLogo, "e1-logo"));
        ASSERT_TRUE(game.skipLogos());
        ASSERT_TRUE(game.waitFor(kMainMenu, "e2-main-menu"));
        ASSERT_NO_FATAL_FAILURE(beginThePersianWay(game, "e", 3));

        // Persepolis: its free slot 6's menu, the civil buildings' popup, the Inn, Build: the task
        // line and the bar's Cancel show.
        ASSERT_TRUE(openCity(game, kPersepolisX, kHexRowY, "e9-persepolis"));
        game.click(kSlot6X, kSlot6Y);
        ASSERT_TRUE(game.waitFor(kSlot6Menu, "e10-free-slot-menu"));
        game.click(kSlot6X, kCivilRowY);
        ASSERT_TRUE(game.waitFor(kChoicePopup, "e11-civil-buildings"));
        game.click(kInnCellX, kInnCellY);
        ASSERT_TRUE(game.waitFor(kInnChosen, "e11-inn-chosen"));
        game.click(kBuildX, kBuildY);
        game.park();
        ASSERT_TRUE(game.waitFor(kCityTask, "e12-inn-ordered"));
        innOrdered = game.capture();

        // The next city (the Right key), Pasargadae: its Barracks' Recruit, Infantry, the popup's
        // first unit built once.
        game.key("Right");
        game.park();
        ASSERT_TRUE(game.waitFor(kCityNoTask, "e13-pasargadae"));
        game.click(kBarracksX, kBarracksY);
        ASSERT_TRUE(game.waitFor(kBarracksMenu, "e14-barracks-menu"));
        game.click(kRecruitRowX, kRecruitRowY);
        ASSERT_TRUE(game.waitFor(kRecruitSubmenu, "e14-recruit-submenu"));
        game.click(kRecruitRowX, kInfantryRowY);
        ASSERT_TRUE(game.waitFor(kChoicePopup, "e15-infantry"));
        game.click(kBuildX, kBuildY);
        ASSERT_TRUE(game.waitForCardLit(kOnceOrRepeat, "e16-once-or-repeat"));
        game.key("Return");
        game.park();
        ASSERT_TRUE(game.waitFor(kCityTask, "e17-recruiting"));
        game.click(940, 744);
        game.park();
        ASSERT_TRUE(game.waitFor(kPersianMap, "e18-map"));

        // A round: the computers play; Persepolis's line then shows one turn less (the number
        // changes, the rest of the line does not).
        ASSERT_TRUE(playRound(game, "e19"));
        ASSERT_TRUE(openCity(game, kPersepolisX, kHexRowY, "e20-persepolis-next-turn"));
        ASSERT_TRUE(game.waitFor(kCityTask, "e20-persepolis-next-turn"));
        const TestSupport::Frame nextTurn = game.capture();
        EXPECT_GT(changedPixels(innOrdered, nextTurn, kNumberLeft, kLineTop, kNumberRight, kLineBottom), 5)
            << "the number of turns left";
        EXPECT_LT(changedPixels(innOrdered, nextTurn, kNumberRight, kLineTop, kLineRight, kLineBottom), 5)
            << "the rest of the line";
        EXPECT_LT(changedPixels(innOrdered, nextTurn, kLineLeft, kLineTop, kNumberLeft, kLineBottom), 5);

        // The garrison (bar button 1): its first two units to the new army's first two slots,
        // Done, OK; the map places the army on the hex east of the city.
        game.click(940, 652);
        game.park();
        ASSERT_TRUE(game.waitFor(kManagement, "e21-garrison"));
        for (int cell = 0; cell < 2; ++cell) {
            game.click(kFirstCellX + cell * kCellStep, kCellY);
            game.click(kSecondCellX + cell * kCellStep, kCellY);
        }
        game.park();
        ASSERT_TRUE(game.waitFor(kTwoUnitsMoved, "e22-unit-moved"));
        game.click(940, 744);
        ASSERT_TRUE(game.waitForCardLit(kFormArmyCard, "e23-done-question"));
        game.key("Return");
        game.park();
        ASSERT_TRUE(game.waitFor(kPersianMap, "e24-placing"));
        game.click(kEastX, kHexRowY);
        game.park();
        ASSERT_TRUE(game.waitForSign("the new army east of Persepolis", armyOnHex(kEastX), "e25-army-placed"));

        // The new army selected, a click on it again opens its split: one unit to the other side,
        // Done, OK, placed east of it; then selected and sent onto the first, the two merge.
        game.click(kEastX, kHexRowY);
        game.park();
        ASSERT_TRUE(game.waitForSign("the new army's hex selected", hexSelected(kEastX), "e26-army-selected"));
        game.click(kEastX, kHexRowY);
        game.park();
        ASSERT_TRUE(game.waitFor(kManagement, "e27-split"));
        game.click(kFirstCellX, kCellY);
        game.click(kSecondCellX, kCellY);
        game.park();
        ASSERT_TRUE(game.waitFor(kOneUnitMoved, "e28-unit-moved"));
        game.click(940, 744);
        ASSERT_TRUE(game.waitForCardLit(kFormArmyCard, "e29-done-question"));
        game.key("Return");
        game.park();
        ASSERT_TRUE(game.waitFor(kPersianMap, "e30-placing"));
        game.click(kFarEastX, kHexRowY);
        game.park();
        ASSERT_TRUE(game.waitForSign("the split army east of the new one", armyOnHex(kFarEastX), "e31-split-placed"));

        // Raised and split this turn, neither army may move: after a round the one east selected
        // and sent onto the other joins it, and its hex empties.
        ASSERT_TRUE(playRound(game, "e32"));
        game.click(kFarEastX, kHexRowY);
        game.park();
        ASSERT_TRUE(game.waitForSign("the split army's hex selected", hexSelected(kFarEastX), "e33-split-selected"));
        const TestSupport::Frame beforeMerge = game.capture();
        game.click(kEastX, kHexRowY);
        game.park();
        TestSupport::Frame merged;
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                merged = game.capture();
                return changedPixels(beforeMerge, merged, kFarEastX - 30, kHexRowY - 60, kFarEastX + 30, kHexRowY + 20) > 200;
            },
            TestSupport::kStepMs, 200))
            << "waited " << kStepSeconds << " s for the army east to leave its hex";
        game.save(merged, "e34-merged");

        // Saved from the menu before and after the diplomacy, slot 0 tells the gold it cost.
        ASSERT_TRUE(saveFromTheMenu(game, 0, "e35-before-diplomacy"));
        const int goldBefore = savedHumanGold(session.gameFolder() / "slot0.sav");
        ASSERT_GT(goldBefore, 150 + kTribute);

        // Diplomacy (the menu's second action button): a click on Sumer's row opens its actions,
        // each menu opening at the pointer with rows 32 pixels apart from 8 below it. Spy, Spy on
        // a city (150 gold), the city card's OK, then the mission's outcome card, either one.
        game.click(952, 384);
        game.park();
        ASSERT_TRUE(game.waitFor(kDiplomacy, "e35-diplomacy"));
        const TestSupport::Frame beforeSpying = game.capture();
        game.click(kSumerX, kSumerY);
        ASSERT_TRUE(game.waitFor(kActionMenu, "e36-sumer-actions"));
        game.click(kSumerX, kSumerY + 8);
        ASSERT_TRUE(game.waitFor(kSpyMenu, "e37-spy-menu"));
        game.click(kSumerX, kSumerY + 40);
        ASSERT_TRUE(game.waitForCardLit(kTwoButtonCard, "e38-city-to-spy-on"));
        game.click(385, 515);
        game.park();
        // The mission's outcome: a card with OK alone, lit (the city's card, lit with two buttons,
        // stands until the game has taken the click, which a slow game takes late).
        ASSERT_TRUE(game.waitForSign(
            "the spy's outcome card with OK alone, lit",
            [](const TestSupport::Frame& frame) {
                return GameWindow::matches(frame, kDiplomacyCard) && cardButtons(frame) == CardButtons::Ok;
            },
            "e39-spy-outcome"));
        game.key("Return");
        ASSERT_TRUE(game.waitFor(kDiplomacy, "e40-diplomacy-after-spying"));
        EXPECT_GT(changedPixels(beforeSpying, game.capture(), 880, 480, 960, 500), 20) << "the treasury line";

        // Pay tribute: its panel, ten steps of the Right key, Return pays and a card says so;
        // Exit goes back.
        game.click(kSumerX, kSumerY);
        ASSERT_TRUE(game.waitFor(kActionMenu, "e41-sumer-actions"));
        game.click(kSumerX, kSumerY + 40);
        game.park();
        ASSERT_TRUE(game.waitFor(kTributePanel, "e42-tribute-panel"));
        for (int i = 0; i < kTribute; ++i)
            game.key("Right");
        // Ten steps: the amount has two digits ("0/182" to "9/182" are 47 pixels wide).
        ASSERT_TRUE(game.waitForSign(
            "the tribute's amount at ten", [](const TestSupport::Frame& frame) { return amountWidth(frame) > 51; },
            "e43-tribute-chosen"));
        game.key("Return");
        game.park();
        ASSERT_TRUE(game.waitFor(kDiplomacyCard, "e44-tribute-paid"));
        ASSERT_TRUE(game.waitForCardLit("e44-tribute-paid-lit"));
        game.key("Return");
        ASSERT_TRUE(game.waitFor(kDiplomacy, "e44-diplomacy-after-tribute"));
        game.click(940, 744);
        game.park();
        ASSERT_TRUE(game.waitFor(kPersianMap, "e45-map"));
        ASSERT_TRUE(saveFromTheMenu(game, 0, "e45-after-diplomacy"));
        EXPECT_EQ(savedHumanGold(session.gameFolder() / "slot0.sav"), goldBefore - 150 - kTribute)
            << "a city spied on for 150 gold and a tribute paid";
        savedTurn = game.capture();

        // The turn ends with its autosave; after the computers' turns, Escape, OK, Exit.
        ASSERT_TRUE(playRound(game, "e46"));
        ASSERT_TRUE(game.keyThenQuestion("Escape", "e47-leave-question"));
        game.key("Return");
        game.park();
        ASSERT_TRUE(game.waitFor(kMainMenu, "e47-main-menu"));
        game.click(710, 612);
        EXPECT_EQ(waitForAnyExit(), 0);
    }
    readSettings(session);
    const GameModeSettings* settings = GameModeSettings::instance();
    EXPECT_EQ(settings->slotCampaignId(0), 7) << "slot 0 holds the Persian Way";
    EXPECT_EQ(settings->slotCampaignMode(0), 1);
    EXPECT_EQ(fs::file_size(session.gameFolder() / "slot0.sav"), 2886u);

    // Second run: slot 0 (two clicks) continues at the turn its autosave ended, as it was left: the same
    // population, treasury and year in the menu's status bar, the merged army beside Persepolis
    // and the hex east of it empty.
    session.startGame();
    window = GameRun::gameWindow();
    ASSERT_FALSE(window.empty()) << GameRun::noGameWindow("the game was started again");
    GameWindow game(window, fs::path(OUTPUT_DIR) / "way-in");
    ASSERT_TRUE(game.waitFor(kLogo, "f1-logo"));
    ASSERT_TRUE(game.skipLogos());
    ASSERT_TRUE(game.waitFor(kMainMenu, "f2-main-menu"));
    game.click(710, 171);
    ASSERT_TRUE(game.waitFor(kSlots, "f3-slots"));
    game.click(512, 125);
    game.click(512, 125);
    ASSERT_TRUE(game.waitFor(kPersianIntro, "f4-continued-intro-card"));
    ASSERT_TRUE(game.waitForCardLit("f4-continued-intro-card-lit"));
    game.key("Return");
    game.park();
    // The view at the top of the map: the merged army's blue base on its hex, sand east of it.
    const std::vector<Probe> armiesAsLeft = {{266, 590, {56, 101, 182}}, {342, 590, {210, 189, 132}}};
    ASSERT_TRUE(game.waitFor(kPersianMap, "f5-continued-map"));
    EXPECT_TRUE(game.waitFor(armiesAsLeft, "f5-continued-map"));
    const TestSupport::Frame continued = game.capture();
    EXPECT_EQ(changedPixels(savedTurn, continued, 910, 180, 985, 200), 0) << "population";
    EXPECT_EQ(changedPixels(savedTurn, continued, 905, 252, 990, 285), 0) << "treasury and its change";
    EXPECT_EQ(changedPixels(savedTurn, continued, 915, 296, 990, 313), 0) << "year";
    ASSERT_TRUE(game.keyThenQuestion("Escape", "f6-leave-question"));
    game.key("Return");
    game.park();
    ASSERT_TRUE(game.waitFor(kMainMenu, "f6-main-menu"));
    game.click(710, 612);
    EXPECT_EQ(waitForAnyExit(), 0);
}

namespace {

// Where the centred text of a slot's row on the slot screen begins: its leftmost column lighter
// than the row's ground (which its mark or focus tints) by far; -1 when none is.
int rowTextLeft(const TestSupport::Frame& frame, int slot)
{
    const auto light = [&](int x, int y) {
        const TestSupport::Rgb c = frame.at(x, y);
        return c.r + c.g + c.b;
    };
    const int ground = light(330, slotY(slot));
    for (int x = 330; x <= 694; ++x)
        for (int y = -10; y <= 10; ++y)
            if (light(x, slotY(slot) + y) > ground + 250)
                return x;
    return -1;
}

// From the main menu, a new campaign of First Steps begun in an empty slot, and saved there.
::testing::AssertionResult beginAndSave(const GameWindow& game, int slot, const std::string& step)
{
    game.click(710, 171);
    if (auto shown = game.waitFor(kSlots, step + "-slots"); !shown)
        return shown;
    game.click(kSlotX, slotY(slot));
    if (auto shown = game.waitFor(kCampaignList, step + "-campaign-list"); !shown)
        return shown;
    game.click(275, 162);
    if (auto shown = game.waitForCardLit(kChoiceCard, step + "-choice-card"); !shown)
        return shown;
    game.key("Return");
    if (auto shown = game.waitForCardLit(kIntroCard, step + "-intro-card"); !shown)
        return shown;
    game.key("Return");
    if (auto shown = game.waitFor(kMapPanel, step + "-map"); !shown)
        return shown;
    return saveFromTheMenu(game, slot, step + "-own");
}

// The game started from the session's folder, past its logos to the main menu.
std::unique_ptr<GameWindow> startToTheMainMenu(const GameRun& session, const std::string& step)
{
    session.startGame();
    const std::string window = GameRun::gameWindow();
    if (window.empty())
        return nullptr;
    auto game = std::make_unique<GameWindow>(window, fs::path(OUTPUT_DIR) / "way-in");
    if (!game->waitFor(kLogo, step + "-logo") || !game->skipLogos() || !game->waitFor(kMainMenu, step + "-main-menu"))
        return nullptr;
    return game;
}

}  // namespace

// First run: First Steps begun in slot 0, a copy saved by hand into slot 1 and the campaign saved
// in its own slot 0; then First Steps again in slot 2, saved; the game left by Exit. Second run:
// the slot screen marks slot 2, the game last played, and the rows of slots 0 and 1 read apart
// (the autosave is said). Slot 0 is continued and the game killed on the map. Third run: the slot
// screen marks slot 0.
TEST(WayInProgram, TheSlotScreenAfterARestartMarksTheGameLastPlayedAndTellsACopyFromTheAutosave)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    LauncherTest::PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "no X server";
    GameRun session(RUN_DIR);
    writeSettingsWithoutHints(session);
    bool created = false;
    ASSERT_TRUE(TestSupport::writeLauncherIni(session.gameFolder().string(), created,
                                              TestSupport::launcherIniText(false, false)));
    {
        std::unique_ptr<GameWindow> game = startToTheMainMenu(session, "s1");
        ASSERT_TRUE(game) << GameRun::noGameWindow("the game was started");
        ASSERT_TRUE(beginAndSave(*game, 0, "s2"));
        ASSERT_TRUE(saveFromTheMenu(*game, 1, "s3-copy"));
        ASSERT_TRUE(saveFromTheMenu(*game, 0, "s3-own"));
        ASSERT_TRUE(game->keyThenQuestion("Escape", "s4-leave-question"));
        game->key("Return");
        game->park();
        ASSERT_TRUE(game->waitFor(kMainMenu, "s4-main-menu"));
        ASSERT_TRUE(beginAndSave(*game, 2, "s5"));
        ASSERT_TRUE(game->keyThenQuestion("Escape", "s6-leave-question"));
        game->key("Return");
        game->park();
        ASSERT_TRUE(game->waitFor(kMainMenu, "s6-main-menu"));
        game->click(710, 612);
        ASSERT_EQ(waitForAnyExit(), 0) << "Exit ends the game";
    }
    // The list as a build that knows only its fields reads it: whole, nothing after the fields.
    EXPECT_EQ(TestSupport::olderBuildFault(TestSupport::readBytes(session.gameFolder() / "settings.sav")), "");
    {
        std::unique_ptr<GameWindow> game = startToTheMainMenu(session, "s7");
        ASSERT_TRUE(game) << GameRun::noGameWindow("the game was started again");
        game->click(710, 171);
        game->park();
        ASSERT_TRUE(game->waitFor(kSlots, "s8-slots"));
        const TestSupport::Frame slots = game->capture();
        EXPECT_TRUE(slotMarked(slots, 2) && !slotMarked(slots, 0))
            << "after Exit, the slot last played (2) is not the one marked; the window is in "
            << game->shot("s8-slots").string();
        EXPECT_GT(std::abs(rowTextLeft(slots, 0) - rowTextLeft(slots, 1)), 10)
            << "the autosave and the copy of one campaign read alike; the window is in " << game->shot("s8-slots").string();
        ASSERT_TRUE(playUsedSlot(*game, 0, "s9"));
        ASSERT_TRUE(game->waitForCardLit(kIntroCard, "s9-continued-intro-card"));
        game->key("Return");
        ASSERT_TRUE(game->waitFor(kMapPanel, "s9-continued-map"));
        const int pid = std::stoi(TestSupport::commandOutput("xdotool getwindowpid " + game->id));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        EXPECT_EQ(waitForAnyExit(), 128 + SIGKILL);
    }
    EXPECT_EQ(TestSupport::olderBuildFault(TestSupport::readBytes(session.gameFolder() / "settings.sav")), "");
    std::unique_ptr<GameWindow> game = startToTheMainMenu(session, "s10");
    ASSERT_TRUE(game) << GameRun::noGameWindow("the game was started after it was killed");
    game->click(710, 171);
    game->park();
    ASSERT_TRUE(game->waitFor(kSlots, "s11-slots"));
    const TestSupport::Frame slots = game->capture();
    EXPECT_TRUE(slotMarked(slots, 0) && !slotMarked(slots, 2))
        << "after a kill, the slot last played (0) is not the one marked; the window is in "
        << game->shot("s11-slots").string();
    game->key("Escape");
    ASSERT_TRUE(game->waitFor(kMainMenu, "s12-main-menu"));
    game->click(710, 612);
    EXPECT_EQ(waitForAnyExit(), 0);
}
