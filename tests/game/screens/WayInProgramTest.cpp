// The way in as a player takes it, with the real programs under an X server of the test's own,
// driven by xdotool: the launcher's Play starts the game, keys skip the three logos, OK closes
// the first hint, clicks go main menu, campaign, slot 0, the first campaign, Return takes the
// offered nation, and the campaign map shows; Escape leaves it for the main menu and Exit ends the
// game with status 0. Each screen is waited for by pixel probes, and the window is saved as a PNG
// at every step (way-in/ here).
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/support/Processes.h"
#include "tests/support/Screen.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Probe {
    int x;
    int y;
    TestSupport::Rgb colour;
    bool equal = true;  // false: the pixel must differ from the colour
};

// Where the game's screens show themselves on a 1024 x 768 window (the main menu's buttons from
// the reference line 84 rows down; the bottom bar's buttons at the lower right).
const std::vector<Probe> kLogo = {{5, 5, {24, 40, 72}}, {1018, 762, {24, 40, 72}}};
const std::vector<Probe> kHint = {{5, 5, {66, 66, 73}}, {450, 500, {9, 134, 6}}};
const std::vector<Probe> kMainMenu = {{5, 5, {16, 17, 33}}, {950, 700, {36, 32, 20}}};
const std::vector<Probe> kSlots = {{5, 5, {23, 16, 10}}, {330, 100, {167, 135, 62}}, {940, 640, {75, 158, 80}}};
const std::vector<Probe> kCampaignList = {{5, 5, {26, 19, 13}}, {940, 740, {67, 147, 72}}, {940, 640, {75, 158, 80}, false}};

class GameWindow {
public:
    explicit GameWindow(std::string id) : id(std::move(id)), display(XOpenDisplay(nullptr)) {}
    ~GameWindow()
    {
        if (display)
            XCloseDisplay(display);
    }
    // The window's 1024 x 768 pixels as the screen shows them; empty when it cannot be read.
    TestSupport::Frame capture() const
    {
        TestSupport::Frame frame;
        if (!display)
            return frame;
        const Window root = DefaultRootWindow(display);
        Window child = 0;
        int x = 0;
        int y = 0;
        if (!XTranslateCoordinates(display, Window(std::stoul(id)), root, 0, 0, &x, &y, &child))
            return frame;
        XImage* image = XGetImage(display, root, x, y, 1024, 768, AllPlanes, ZPixmap);
        if (!image)
            return frame;
        frame.width = 1024;
        frame.height = 768;
        frame.pixels.resize(size_t(1024 * 768 * 4));
        for (int row = 0; row < 768; ++row)
            for (int column = 0; column < 1024; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                uint8_t* out = &frame.pixels[size_t((row * 1024 + column) * 4)];
                out[0] = uint8_t(pixel >> 16);
                out[1] = uint8_t(pixel >> 8);
                out[2] = uint8_t(pixel);
                out[3] = 255;
            }
        XDestroyImage(image);
        return frame;
    }
    static bool matches(const TestSupport::Frame& frame, const std::vector<Probe>& probes)
    {
        if (frame.pixels.empty())
            return false;
        for (const Probe& probe : probes) {
            const TestSupport::Rgb c = frame.at(probe.x, probe.y);
            const bool near = std::abs(c.r - probe.colour.r) <= 8 && std::abs(c.g - probe.colour.g) <= 8 &&
                              std::abs(c.b - probe.colour.b) <= 8;
            if (near != probe.equal)
                return false;
        }
        return true;
    }
    // Waits up to `seconds` for the probes to hold; saves the window as way-in/<step>.png either way.
    bool waitFor(const std::vector<Probe>& probes, const std::string& step, int seconds = 20) const
    {
        TestSupport::Frame frame;
        const auto start = Clock::now();
        bool found = false;
        while (!found && Clock::now() - start < std::chrono::seconds(seconds)) {
            frame = capture();
            found = matches(frame, probes);
            if (!found)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        fs::create_directories(fs::path(OUTPUT_DIR) / "way-in");
        frame.savePng((fs::path(OUTPUT_DIR) / "way-in" / (step + ".png")).string());
        return found;
    }
    void key(const std::string& name) const
    {
        TestSupport::commandOutput("xdotool windowfocus --sync " + id + " key --window " + id + " " + name);
    }
    void click(int x, int y) const
    {
        TestSupport::commandOutput("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        TestSupport::commandOutput("xdotool mousemove --window " + id + " " + std::to_string(x + 1) + " " + std::to_string(y));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        TestSupport::commandOutput("xdotool click --window " + id + " 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    std::string id;

private:
    Display* display;
};

// The status of a child or adopted descendant, or -1 when it has not ended within the time.
int waitForExit(pid_t pid, int seconds)
{
    int status = 0;
    for (int waited = 0; waited < seconds * 50; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace

TEST(WayInProgram, FromTheLaunchersPlayToTheCampaignMapAndOutWithStatusZero)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    LauncherTest::PrivateDisplay display;
    ASSERT_TRUE(display.IsOpen()) << "no X server";
    LauncherTest::WorkFolder work;
    // The launcher and its data copied, the game and its archives linked beside them.
    const fs::path run = work.Path() / "run";
    fs::create_directories(run);
    fs::copy_file(fs::path(RUN_DIR) / "BrannLaunch", run / "BrannLaunch");
    fs::copy(fs::path(RUN_DIR) / "LAUNCHER", run / "LAUNCHER", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(RUN_DIR))
        if (!fs::exists(run / entry.path().filename()))
            fs::create_symlink(entry.path(), run / entry.path().filename());
    const std::string dataHome = "XDG_DATA_HOME=" + (work.Path() / "data").string();
    // The game outlives the launcher that started it: it becomes this process's child.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    const pid_t launcher = TestSupport::spawnProgram({(run / "BrannLaunch").string()},
                                 {dataHome, "SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null", "LIBGL_ALWAYS_SOFTWARE=1"}, run);
    const std::string launcherWindow =
        TestSupport::commandOutput("timeout 20 xdotool search --sync --onlyvisible --name '^MERIDAN Velmo Dunmarrow Demo$' | head -1");
    ASSERT_FALSE(launcherWindow.empty());
    // Play.
    TestSupport::commandOutput("xdotool windowraise " + launcherWindow + " mousemove --window " + launcherWindow + " 620 433 click 1");
    ASSERT_EQ(waitForExit(launcher, 15), 0);

    std::string gameWindow;
    for (int i = 0; i < 300 && gameWindow.empty(); ++i) {
        // The game's own title: "MERIDAN" with a trade mark sign.
        gameWindow = TestSupport::commandOutput("xdotool search --onlyvisible --name '^MERIDAN.+ Velmo Dunmarrow$' | head -1");
        if (gameWindow.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(gameWindow.empty()) << "the launcher's Play started no game";
    GameWindow game(gameWindow);
    EXPECT_TRUE(game.waitFor(kLogo, "1-logo"));

    // Three keys, three logos, then the main menu under its first hint, whose OK closes it.
    for (int i = 0; i < 3; ++i) {
        game.key("space");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(game.waitFor(kHint, "2-main-menu-hint"));
    game.click(511, 515);
    ASSERT_TRUE(game.waitFor(kMainMenu, "3-main-menu"));

    // Campaign, then slot 0 (empty: one click opens the campaign list).
    game.click(710, 171);
    ASSERT_TRUE(game.waitFor(kSlots, "4-slots"));
    game.click(512, 125);
    ASSERT_TRUE(game.waitFor(kCampaignList, "5-campaign-list"));

    // The first row is selected on entry: a click on it starts its campaign, which opens on the
    // player-choice card (the nation's row lit, its green OK); Return takes the nation offered
    // and the intro card (the nation, its cities, the objectives) follows with its green OK.
    game.click(275, 162);
    const std::vector<Probe> choiceCard = {{470, 515, {8, 117, 6}}, {400, 240, {60, 64, 39}}};
    ASSERT_TRUE(game.waitFor(choiceCard, "6-player-choice-card", 30));
    game.key("Return");
    const std::vector<Probe> introCard = {{470, 462, {8, 127, 6}}, {300, 300, {48, 39, 35}}};
    ASSERT_TRUE(game.waitFor(introCard, "6-intro-card"));
    game.key("Return");
    const std::vector<Probe> cardGone = {{470, 462, {8, 127, 6}, false}, {300, 300, {48, 39, 35}, false}};
    ASSERT_TRUE(game.waitFor(cardGone, "7-campaign-map"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const TestSupport::Frame map = game.capture();
    map.savePng((fs::path(OUTPUT_DIR) / "way-in/7-campaign-map.png").string());
    int painted = 0;
    for (int x = 10; x < 1014; x += 50)
        for (int y = 10; y < 700; y += 50) {
            const TestSupport::Rgb c = map.at(x, y);
            painted += (c.r + c.g + c.b) > 90;
        }
    EXPECT_GT(painted, 200) << "the campaign's land fills the view";

    // Escape asks whether to leave; Return answers OK and the main menu comes back. Exit ends the
    // game.
    game.key("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kMainMenu, "8-main-menu-again"));
    game.click(710, 612);
    int status = -1;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(10)) {
        int raw = 0;
        const pid_t done = waitpid(-1, &raw, WNOHANG);
        if (done > 0) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 0) << "Exit ends the game with status 0";
}
