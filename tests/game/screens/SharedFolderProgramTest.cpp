// Copies of the real game on one data folder, as programs under an X server of the test's own driven by xdotool: with a folder in "saves.lock"'s place the second copy is told of the first, and beside another copy that holds the folder the main menu and the slot screen come about as soon as without it (the window's PNG at each step in shared-folder/ here).
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/FolderLock.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/SavesManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "tests/game/screens/ProgramKit.h"
#include "tests/game/screens/ProgramSettings.h"
#include "tests/support/ForkedCopy.h"
#include "tests/support/LauncherIni.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace ProgramKit;

namespace {

// A card over the main menu smaller than a hint's (the word of another copy of the game).
const std::vector<Probe> kMenuNotice = {{5, 5, {66, 66, 73}}, {300, 320, {52, 42, 36}}, {180, 300, {113, 99, 92}}};
// A three-line card over the slot screen (the word of a lock file kept aside).
const std::vector<Probe> kSlotsNotice = {{5, 5, {68, 66, 63}}, {300, 300, {52, 45, 38}}, {480, 450, {8, 112, 6}}};

using Seconds = std::chrono::duration<double>;

// How long a copy took from the key that skipped its last logo to its main menu (the start of the
// game's saves lies between), and from Campaign to the slot screen.
struct Timings {
    Seconds menu{};
    Seconds slots{};
};

// How many times a copy's log says it waited out another copy holding the folder.
int waitsInLog(const std::string& log)
{
    int waits = 0;
    for (size_t at = log.find("has held"); at != std::string::npos; at = log.find("has held", at + 1))
        ++waits;
    return waits;
}

// A copy of the game running, by its process and window.
struct Copy {
    pid_t pid = -1;
    std::string window;
    // Ends the copy (killed: nothing of it is looked at any more).
    void end()
    {
        if (pid > 0 && ::kill(pid, SIGKILL) == 0)
            waitForExit(pid);
        pid = -1;
    }
    ~Copy() { end(); }
};

// A copy of the game started: its window (beside `besides`'s), its logos skipped, and its main
// menu, plain or under cards (the first hint, the word of another copy), which are answered one
// by one. Whether it was told of another copy, or -1 when the menu did not come.
int startToMainMenu(const GameRun& session, const std::string& step, Copy& copy, Timings& timings,
                    const std::string& besides = {})
{
    copy.pid = session.startGame();
    std::string& window = copy.window;
    window = GameRun::gameWindow(kStartSeconds, besides);
    if (window.empty()) {
        ADD_FAILURE() << GameRun::noGameWindow(step);
        return -1;
    }
    const GameWindow game(window, fs::path(OUTPUT_DIR) / "shared-folder");
    const ::testing::AssertionResult logo = game.waitFor(kLogo, step + "-logo");
    if (!logo) {
        ADD_FAILURE() << logo.message();
        return -1;
    }
    Clock::time_point lastKey = Clock::now();
    game.skipLogos(kStepSeconds, &lastKey);
    const std::vector<std::vector<Probe>> screens = {kMainMenu, kMenuNotice, kHint};
    int shown = game.waitForAny(screens, step + "-main-menu");
    timings.menu = Clock::now() - lastKey;
    bool told = false;
    for (int card = 0; shown > 0 && card < int(screens.size()); ++card) {
        told = told || shown == 1;
        if (!game.waitForCardLit(step + "-card-lit-" + std::to_string(card)))
            break;
        const TestSupport::Frame before = game.capture();
        game.key("Return");
        EXPECT_TRUE(game.waitForCardChange(before)) << "a card over the main menu of step \"" << step << "\" answered";
        shown = game.waitForAny(screens, step + "-main-menu-answered-" + std::to_string(card));
    }
    if (shown != 0) {
        ADD_FAILURE() << "waited " << kStepSeconds << " s for the main menu of step \"" << step << "\"";
        return -1;
    }
    return told ? 1 : 0;
}

// Campaign from the main menu, and how long the slot screen took, plain or under a card; the
// cards over it (the word of the folder kept aside, the hint on saving while hints are unread)
// answered one by one. Whether the word of the folder came, or -1 when the screen did not come.
int openSlots(const std::string& window, const std::string& step, Timings& timings)
{
    const GameWindow game(window, fs::path(OUTPUT_DIR) / "shared-folder");
    game.click(710, 171);
    const auto clicked = Clock::now();
    const std::vector<std::vector<Probe>> screens = {kSlots, kSlotsNotice, kCampaignHint};
    int shown = game.waitForAny(screens, step + "-slots");
    timings.slots = Clock::now() - clicked;
    if (shown < 0) {
        ADD_FAILURE() << "waited " << kStepSeconds << " s for the slot screen of step \"" << step << "\"";
        return -1;
    }
    bool told = false;
    for (int card = 0; shown > 0 && card < int(screens.size()); ++card) {
        told = told || shown == 1;
        if (!game.waitForCardLit(step + "-card-lit-" + std::to_string(card)))
            break;
        const TestSupport::Frame before = game.capture();
        game.key("Return");
        EXPECT_TRUE(game.waitForCardChange(before)) << "a card over the slots of step \"" << step << "\" answered";
        shown = game.waitForAny(screens, step + "-slots-answered-" + std::to_string(card));
    }
    EXPECT_EQ(shown, 0) << "the slots of step \"" << step << "\" come clear of cards";
    return told ? 1 : 0;
}

}  // namespace

TEST(SharedFolderProgram, AFolderAsTheLockFileStillTellsTheSecondCopyAndAHolderOfTheFolderDelaysNoScreen)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    LauncherTest::PrivateDisplay display("2048x768x24");
    ASSERT_TRUE(display.ok()) << "no X server";
    GameRun session(RUN_DIR);
    bool created = false;
    ASSERT_TRUE(TestSupport::writeLauncherIni(session.gameFolder().string(), created,
                                              TestSupport::launcherIniText(false, false)));
    ASSERT_NO_FATAL_FAILURE(writeSettingsWithoutHints(session));
    // The hints unread, as on a first run: the first's reading is a write at the main menu.
    const fs::path settingsFile = session.gameFolder() / SavesManager::kSettingsFile;
    fs::remove(settingsFile);
    // A folder stands where the lock file is.
    const fs::path lockFile = session.gameFolder() / SavesManager::kLockFile;
    fs::remove(lockFile);
    fs::create_directories(lockFile / "inside");

    // The first copy runs alone; its main menu and slot screen are the measure of a free folder.
    Copy first, second, third;
    Timings alone, beside, unused;
    ASSERT_EQ(startToMainMenu(session, "1-first-copy", first, alone), 0) << "the first copy is told of no other";
    EXPECT_EQ(openSlots(first.window, "1-first-copy", alone), 1) << "the first copy's slot screen tells of the folder kept aside";
    GameWindow(first.window, fs::path(OUTPUT_DIR) / "shared-folder").moveTo(1024, 0);
    // The second is told of the first.
    EXPECT_EQ(startToMainMenu(session, "2-second-copy", second, unused, first.window), 1)
        << "the second copy is not told of the first";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile))) << "the lock file made anew";
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(lockFile.string() + Kestra::FolderLock::kKeptAsideSuffix)))
        << "the folder kept aside";
    first.end();
    second.end();

    // Another copy holds the folder (byte 1 of the lock file) all the while the third starts, its
    // first hint unread again, and opens its slot screen: it waits for the holder half a second at
    // the start of its saves, and at most once more on the way (its first hint's reading, when the
    // card is answered more than a second later), never at each taking of the folder.
    Kestra::FolderLock holderLock;
    TestSupport::ForkedCopy holder({[&] {
        holderLock.join(lockFile.string());
        return int(holderLock.hold(0));
    }});
    ASSERT_TRUE(holder.ok());
    ASSERT_EQ(holder.run(0), int(Kestra::FolderLock::State::Held));
    fs::remove(settingsFile);
    EXPECT_EQ(startToMainMenu(session, "3-third-copy-beside-a-holder", third, beside), 1)
        << "the third copy is not told of the holder";
    EXPECT_EQ(openSlots(third.window, "3-third-copy-beside-a-holder", beside), 0);
    std::printf("main menu: %.2f s free, %.2f s beside a holder; slot screen: %.2f s free, %.2f s beside a holder\n",
                alone.menu.count(), beside.menu.count(), alone.slots.count(), beside.slots.count());
    // The third copy's log ("game.log": the first two have ended), as its thread has written it.
    std::string log;
    TestSupport::waitUntil(
        [&] {
            const std::vector<uint8_t> bytes = TestSupport::readBytes(session.gameFolder() / "game.log");
            log.assign(bytes.begin(), bytes.end());
            return log.find("Another copy of the game is running") != std::string::npos;
        },
        kStepSeconds * 1000);
    EXPECT_GE(waitsInLog(log), 1) << log;
    EXPECT_LE(waitsInLog(log), 2) << log;
    third.end();
}
