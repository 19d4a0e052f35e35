// BrannLaunch itself, run as the player runs it: a real window and real boxes under Xvfb driven by xdotool.
#include "engine/config/IniFile.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/support/BoxProbe.h"
#include "tests/support/Environment.h"
#include "tests/support/Processes.h"
#include "tests/support/RefusingDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace LauncherTest;
namespace fs = std::filesystem;

namespace {

const char* const FAKE_GAME =
    "#!/bin/sh\n"
    "{\n"
    "  echo \"cwd=$PWD\"\n"
    "  for a in \"$@\"; do echo \"arg=$a\"; done\n"
    "  cat \"$XDG_DATA_HOME/My Games/MERIDAN Velmo Dunmarrow Demo/LAUNCHER.INI\"\n"
    "} > game-record.tmp\n"
    "mv game-record.tmp game-record.txt\n";

// The exit status of the process, or -1 when it has not ended within timeoutMs (it is then killed).
int Wait(pid_t pid, int timeoutMs)
{
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

class LauncherProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(work.Path() / "run");
        fs::copy_file(fs::path(RUN_DIR) / "BrannLaunch", RunFolder() / "BrannLaunch");
        fs::copy(fs::path(RUN_DIR) / "LAUNCHER", RunFolder() / "LAUNCHER", fs::copy_options::recursive);
        WriteFile(RunFolder() / "fakegame.sh", FAKE_GAME);
        chmod((RunFolder() / "fakegame.sh").c_str(), 0755);
        std::string options = ReadFile(RunFolder() / "LAUNCHER/OPTIONS.TXT");
        options.replace(options.find("COMMAND     ./game"), 18, "COMMAND ./fakegame.sh A \"B C\"");
        WriteFile(RunFolder() / "LAUNCHER/OPTIONS.TXT", options);
        dataHome = "XDG_DATA_HOME=" + (work.Path() / "data").string();
    }
    fs::path RunFolder() const { return work.Path() / "run"; }

    PrivateDisplay display;
    WorkFolder work;
    std::string dataHome;
};

TEST_F(LauncherProgram, OkWritesTheSettingsAndStartsTheGame)
{
    if (TestSupport::commandOutput("command -v xdotool").empty() || !display.ok())
        GTEST_SKIP() << "needs xdotool and Xvfb";
    // Started from another folder: the launcher finds its data beside itself.
    const pid_t launcher = TestSupport::spawnProgram({(RunFolder() / "BrannLaunch").string()}, {dataHome, "SDL_VIDEODRIVER=x11"}, "/");
    const std::string window =
        TestSupport::commandOutput("timeout 180 xdotool search --sync --onlyvisible --name '^MERIDAN Velmo Dunmarrow Demo$' | head -1");
    ASSERT_FALSE(window.empty()) << "waited 180 s for the launcher's window";
    // Centred on the 1024 x 768 screen of the test runs.
    const std::string geometry = TestSupport::commandOutput("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("Position: 167,155 "), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 690x458"), std::string::npos) << geometry;
    // Fullscreen on, then Play: the launcher takes its events in the order they came, however slowly
    // it runs, and the record below shows the first click taken.
    TestSupport::commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 400 30 click 1");
    TestSupport::commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 620 433 click 1");
    EXPECT_EQ(Wait(launcher, TestSupport::kStepMs), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return fs::exists(RunFolder() / "game-record.txt"); }, TestSupport::kStepMs))
        << "waited " << TestSupport::kStepMs / 1000 << " s for the started game's record";
    EXPECT_EQ(ReadFile(RunFolder() / "game-record.txt"),
              "cwd=" + RunFolder().string() + "\narg=A\narg=B C\nFullscreen TRUE\nEnableSound TRUE\n");
    // The game reads the file by its own rule.
    Kestra::IniFile ini;
    {
        const TestSupport::ScopedVariable home("XDG_DATA_HOME", (work.Path() / "data").string());
        ASSERT_TRUE(ini.load("/My Games/MERIDAN Velmo Dunmarrow Demo/", "LAUNCHER.INI"));
    }
    EXPECT_TRUE(ini.getBool("Fullscreen"));
    EXPECT_TRUE(ini.getBool("EnableSound"));
    const std::string log = ReadFile(RunFolder() / "error.log");
    EXPECT_EQ(log.substr(log.rfind("WARNING:")), "WARNING: KERNEL MEMORY CHECKING IS **OFF**\n");
}

// The list of a process's children reads every process's /proc entry; one that ends meanwhile fails
// to read (ESRCH), as a folder does (EISDIR): the entry is read as nothing, and the list goes on.
TEST(ProcessList, AnEntryThatFailsToReadIsReadAsNothing)
{
    std::string line;
    EXPECT_NO_THROW(line = TestSupport::firstLineOf("/proc"));
    EXPECT_EQ(line, "");
    EXPECT_EQ(TestSupport::firstLineOf("/proc/self/stat").rfind(std::to_string(getpid()) + " (", 0), 0u);
}

TEST_F(LauncherProgram, QuitStartsNothing)
{
    if (TestSupport::commandOutput("command -v xdotool").empty() || !display.ok())
        GTEST_SKIP() << "needs xdotool and Xvfb";
    // A game the launcher started would outlive it as this process's child.
    ASSERT_TRUE(TestSupport::adoptOrphans());
    const pid_t launcher = TestSupport::spawnProgram({(RunFolder() / "BrannLaunch").string()}, {dataHome, "SDL_VIDEODRIVER=x11"}, RunFolder());
    const std::string window =
        TestSupport::commandOutput("timeout 180 xdotool search --sync --onlyvisible --name '^MERIDAN Velmo Dunmarrow Demo$' | head -1");
    ASSERT_FALSE(window.empty()) << "waited 180 s for the launcher's window";
    TestSupport::commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 540 433 click 1");
    EXPECT_EQ(Wait(launcher, TestSupport::kStepMs), 0);
    // The launcher has ended: no process of it is left but the X server's, and no record written.
    EXPECT_EQ(TestSupport::childrenOf(getpid()), std::vector<pid_t>{display.pid()}) << "a process started by Quit";
    EXPECT_FALSE(fs::exists(RunFolder() / "game-record.txt"));
    EXPECT_FALSE(fs::exists(work.Path() / "data/My Games/MERIDAN Velmo Dunmarrow Demo/LAUNCHER.INI"));
}

TEST_F(LauncherProgram, FatalErrorsEndWithStatusThree)
{
    // A missing options file, a folder and a pipe in its place: each is the file that cannot be read.
    const fs::path options = RunFolder() / "LAUNCHER/OPTIONS.TXT";
    const std::pair<int, std::string> table[] = {
        {0, ""},
        {1, "WARNING: Could not read LAUNCHER/OPTIONS.TXT: a folder, not a file\n"},
        {2, "WARNING: Could not read LAUNCHER/OPTIONS.TXT: not a regular file\n"},
    };
    for (const auto& [way, warning] : table) {
        fs::remove(options);
        if (way == 1)
            fs::create_directory(options);
        if (way == 2) {
            ASSERT_EQ(mkfifo(options.c_str(), 0600), 0);
        }
        // Without a display the error box cannot show and the launcher still ends at once.
        const pid_t launcher = TestSupport::spawnProgram({"env", "-u", "DISPLAY", (RunFolder() / "BrannLaunch").string()},
                                   {dataHome, "SDL_VIDEODRIVER=dummy"}, RunFolder());
        EXPECT_EQ(Wait(launcher, TestSupport::kStepMs), 3) << way;
        EXPECT_EQ(ReadFile(RunFolder() / "error.log"),
                  warning + "ERROR\nCould not open file LAUNCHER/OPTIONS.TXT to parse\n(0) : Failed\nERROR\n\n");
        EXPECT_FALSE(fs::exists(RunFolder() / "game-record.txt"));
    }
}

TEST_F(LauncherProgram, AGameThatCannotStartIsReportedAndEndsWithStatusOne)
{
    if (TestSupport::commandOutput("command -v xdotool").empty() || !display.ok())
        GTEST_SKIP() << "needs xdotool and Xvfb";
    std::string options = ReadFile(RunFolder() / "LAUNCHER/OPTIONS.TXT");
    options.replace(options.find("COMMAND ./fakegame.sh"), 21, "COMMAND ./no-such-game");
    WriteFile(RunFolder() / "LAUNCHER/OPTIONS.TXT", options);
    const pid_t launcher =
        TestSupport::spawnProgram({(RunFolder() / "BrannLaunch").string()}, {dataHome, "SDL_VIDEODRIVER=x11"}, RunFolder());
    const std::string window =
        TestSupport::commandOutput("timeout 180 xdotool search --sync --onlyvisible --name '^MERIDAN Velmo Dunmarrow Demo$' | head -1");
    ASSERT_FALSE(window.empty()) << "waited 180 s for the launcher's window";
    TestSupport::commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 620 433 click 1");
    // The player is told, in a box of the launcher's own, and closes it.
    EXPECT_TRUE(TestSupport::waitUntil([] { return !TestSupport::windowNamed("ERROR").empty(); }, TestSupport::kStartMs))
        << "waited " << TestSupport::kStartMs / 1000 << " s for the launcher's box";
    int status = 0;
    ASSERT_TRUE(TestSupport::dismissBoxUntilEnded("ERROR", launcher, TestSupport::kStepMs, status))
        << "waited " << TestSupport::kStepMs / 1000 << " s for the launcher to end after Return on its box";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string log = ReadFile(RunFolder() / "error.log");
    EXPECT_NE(log.find(": No such file or directory\n"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.rfind("WARNING:")), "WARNING: KERNEL MEMORY CHECKING IS **OFF**\n");
}

// A display that refuses the launcher's first connections (an X server busy accepting others): its
// window opens all the same, its start trying again; one that refuses every connection is said to
// be missing, once, after a few tries.
TEST_F(LauncherProgram, TheWindowOpensWhenTheDisplayAnswersOnlyAtALaterTry)
{
    if (TestSupport::commandOutput("command -v xdotool").empty() || !display.ok())
        GTEST_SKIP() << "needs xdotool and Xvfb";
    {
        TestSupport::RefusingDisplay refusing(display.name(), 3);
        ASSERT_TRUE(refusing.ok()) << "no display number free for the refusing display";
        const pid_t launcher = TestSupport::spawnProgram({(RunFolder() / "BrannLaunch").string()},
                                                         {dataHome, "DISPLAY=" + refusing.name()}, RunFolder());
        std::string window;
        int status = 0;
        bool ended = false;
        TestSupport::waitUntil(
            [&] {
                window = TestSupport::commandOutput(
                    "xdotool search --onlyvisible --name '^MERIDAN Velmo Dunmarrow Demo$' | head -1");
                ended = waitpid(launcher, &status, WNOHANG) == launcher;
                return !window.empty() || ended;
            },
            TestSupport::kStartMs, 100);
        if (window.empty() && !ended) {
            kill(launcher, SIGKILL);
            waitpid(launcher, nullptr, 0);
        }
        ASSERT_FALSE(window.empty()) << (ended ? "the launcher ended: " + ReadFile(RunFolder() / "error.log")
                                               : "waited " + std::to_string(TestSupport::kStartMs / 1000) +
                                                     " s for the launcher's window");
        EXPECT_GT(refusing.connections(), 3);
        // Quit: the launcher goes on as ever.
        TestSupport::commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 540 433 click 1");
        EXPECT_EQ(Wait(launcher, TestSupport::kStepMs), 0);
    }
    TestSupport::RefusingDisplay refusing(display.name(), 1 << 30);
    ASSERT_TRUE(refusing.ok());
    const pid_t launcher = TestSupport::spawnProgram({(RunFolder() / "BrannLaunch").string()},
                                                     {dataHome, "DISPLAY=" + refusing.name()}, RunFolder());
    EXPECT_EQ(Wait(launcher, TestSupport::kStepMs), 3) << "the launcher did not say the display is missing";
    const std::string log = ReadFile(RunFolder() / "error.log");
    EXPECT_EQ(log.rfind("ERROR\nCould not start the display: ", 0), 0u) << log;
    // Six tries, each at least one connection; none after the last but the error box's own.
    EXPECT_GE(refusing.connections(), 6);
    EXPECT_LE(refusing.connections(), 20);
}

// What a test gives a program it starts wins over what the test's own caller set: a shell (the fake
// game) reads the last of two entries of one name, the launcher the first.
TEST(SpawnedProgram, TakesTheTestsOwnVariablesOverInheritedOnes)
{
    WorkFolder work;
    const TestSupport::ScopedVariable callers("XDG_DATA_HOME", "/the/callers/folder");
    const pid_t shell = TestSupport::spawnProgram({"/bin/sh", "-c", "printf %s \"$XDG_DATA_HOME\" > seen.txt"},
                                                  {"XDG_DATA_HOME=/the/tests/folder"}, work.Path());
    EXPECT_EQ(Wait(shell, TestSupport::kStepMs), 0);
    EXPECT_EQ(ReadFile(work.Path() / "seen.txt"), "/the/tests/folder");
}

// The fatal box is drawn by a process that SDL forks: it must not outlive the launcher.
TEST_F(LauncherProgram, AFatalErrorBoxEndsWithTheLauncherKilledOrTerminated)
{
    ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
    ASSERT_TRUE(TestSupport::adoptOrphans());
    fs::remove(RunFolder() / "LAUNCHER/OPTIONS.TXT");
    for (int signal : {SIGKILL, SIGTERM}) {
        const pid_t launcher =
            TestSupport::spawnProgram({(RunFolder() / "BrannLaunch").string()}, {dataHome, "SDL_VIDEODRIVER=x11"}, RunFolder());
        const bool shown =
            TestSupport::waitUntil([] { return !TestSupport::windowNamed("ERROR").empty(); }, TestSupport::kStartMs);
        const std::vector<pid_t> children = TestSupport::childrenOf(launcher);
        if (!shown || children.size() != 1)
            Wait(launcher, 0);
        ASSERT_TRUE(shown) << "waited " << TestSupport::kStartMs / 1000 << " s for the fatal error's box";
        ASSERT_EQ(children.size(), 1u) << "SDL draws its box in a process of its own";
        kill(launcher, signal);
        EXPECT_EQ(Wait(launcher, TestSupport::kStepMs), 128 + signal);
        int status = 0;
        EXPECT_TRUE(TestSupport::endsWithin(children[0], TestSupport::kStepMs, status))
            << "the box outlived the launcher, signal " << signal;
        EXPECT_TRUE(TestSupport::waitUntil([] { return TestSupport::windowNamed("ERROR").empty(); }, TestSupport::kStepMs))
            << "the box's window stayed " << TestSupport::kStepMs / 1000 << " s, signal " << signal;
    }
}

}  // namespace
