// The game on the desktops players have, as a program under an X server of each size: its window whole inside the desktop's usable area at the layout that fits there, and full screen over the whole desktop without a change of mode, the picture scaled and taking clicks where it is drawn.
// The game's headers before Xlib's, whose macros (None, Success) clash with their names.
#include "tests/game/screens/ProgramSettings.h"
#include "tests/game/screens/ProgramKit.h"
#include "tests/support/BoxProbe.h"
#include "tests/support/LauncherIni.h"

#include <X11/Xatom.h>

#include <csignal>
#include <optional>
#include <string>

using namespace ProgramKit;

namespace {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
    bool holds(const Rect& r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// A window's rectangle on the screen: its inside, without a frame (none stands around it here).
Rect screenRect(Display* display, Window window)
{
    XWindowAttributes attributes{};
    Window child = 0;
    Rect r;
    if (XGetWindowAttributes(display, window, &attributes) &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &r.x, &r.y, &child)) {
        r.width = attributes.width;
        r.height = attributes.height;
    }
    return r;
}

// What a desktop's panel leaves to windows, published on the root window as a window manager does.
void publishWorkArea(Display* display, const Rect& area)
{
    const long values[4] = {area.x, area.y, area.width, area.height};
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(values), 4);
    XSync(display, False);
}

// The main menu's title, its gold letters from the first to the last, at the top of the picture of
// either layout.
const TestSupport::Rgb kTitleGold = {240, 214, 140};
const std::vector<Probe> kTitle = {{30, 85, kTitleGold}, {483, 85, kTitleGold}};
// The main menu of each layout, whole: its title, its sky at the top left corner, and at the
// bottom its ground (768 rows) or the river (600 rows) below Exit.
std::vector<Probe> mainMenu(int rows)
{
    std::vector<Probe> probes = kTitle;
    if (rows == 768)
        probes.insert(probes.end(), kMainMenu.begin(), kMainMenu.end());
    else
        probes.insert(probes.end(), {{5, 5, {16, 17, 33}}, {950, 590, {23, 48, 77}}, {5, 595, {32, 58, 87}}});
    return probes;
}
// The Options screen (its panel's ground, the bar's Back), and where the main menu's Options and
// Exit are, in the picture of 768 rows.
const std::vector<Probe> kOptions = {{25, 400, {72, 50, 24}}, {940, 740, {67, 147, 72}}};
constexpr int kOptionsX = 710, kOptionsY = 436, kExitX = 710;
// Exit stands 84 rows higher in the picture of 600 rows.
constexpr int exitY(int rows)
{
    return rows == 600 ? 528 : 612;
}

constexpr const char* kDisplayError = "Display Error";

struct Started {
    GameRun session{RUN_DIR};
    pid_t program = 0;
    std::string window;
};

// The game started with the launcher's file asking for full screen or not, and its window.
void startGame(Started& run, bool fullscreen)
{
    writeSettingsWithoutHints(run.session);
    bool created = false;
    ASSERT_TRUE(TestSupport::writeLauncherIni(run.session.gameFolder().string(), created,
                                              TestSupport::launcherIniText(fullscreen)));
    run.program = run.session.startGame();
    ASSERT_GT(run.program, 0);
    run.window = GameRun::gameWindow();
    ASSERT_FALSE(run.window.empty()) << GameRun::noGameWindow("the game was started");
}

}  // namespace

// A window: placed whole inside what the desktop leaves to windows, 768 rows where they fit and
// the 600-row layout where they do not (a 1024 x 600 netbook, a 1280 x 720 screen, a 1366 x 768
// laptop whose panel takes 32 rows). It used to be centred on the whole screen at 768 rows: 84 rows
// above a 1024 x 600 screen, 24 above and below a 1280 x 720 one.
TEST(DesktopsProgram, TheWindowStandsWholeOnEveryDesktop)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    struct Case {
        const char* screen;
        int width;
        int height;
        std::optional<Rect> workArea;
        Rect window;
    };
    const Case cases[] = {
        {"1024x600x24", 1024, 600, std::nullopt, {0, 0, 1024, 600}},
        {"1280x720x24", 1280, 720, std::nullopt, {128, 60, 1024, 600}},
        {"1366x768x24", 1366, 768, std::nullopt, {171, 0, 1024, 768}},
        {"1366x768x24", 1366, 768, Rect{0, 32, 1366, 736}, {171, 100, 1024, 600}},
        {"1920x1080x24", 1920, 1080, std::nullopt, {448, 156, 1024, 768}},
        {"2560x1440x24", 2560, 1440, std::nullopt, {768, 336, 1024, 768}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.screen) + (c.workArea ? "-panel" : "");
        SCOPED_TRACE(name);
        LauncherTest::PrivateDisplay display(c.screen);
        ASSERT_TRUE(display.ok()) << "no X server";
        Display* connection = XOpenDisplay(nullptr);
        ASSERT_NE(connection, nullptr);
        const Rect usable = c.workArea.value_or(Rect{0, 0, c.width, c.height});
        if (c.workArea)
            publishWorkArea(connection, *c.workArea);

        Started run;
        startGame(run, false);
        if (HasFatalFailure()) {
            XCloseDisplay(connection);
            return;
        }
        GameWindow game(run.window, fs::path(OUTPUT_DIR) / "desktops");
        const int rows = c.window.height;
        game.picture = {0, 0, 1024, rows, 1024, rows};
        EXPECT_TRUE(game.waitFor(game.logoScreen(), name + "-logo"));
        EXPECT_TRUE(game.skipLogos());
        const bool menu = game.waitFor(mainMenu(rows), name + "-main-menu");
        EXPECT_TRUE(menu) << "the main menu whole on the screen";
        const Rect shown = screenRect(connection, Window(std::stoul(run.window)));
        // The whole screen, for a look at where the window stands.
        GameWindow screen(run.window, fs::path(OUTPUT_DIR) / "desktops");
        screen.picture = {-shown.x, -shown.y, c.width, c.height, c.width, c.height};
        screen.save(screen.capture(), name + "-screen");
        EXPECT_EQ(shown, c.window);
        EXPECT_TRUE(usable.holds(shown)) << shown << " is not inside what the desktop leaves to windows, " << usable;
        XCloseDisplay(connection);
        if (menu) {
            game.click(kExitX, exitY(rows));
            EXPECT_EQ(waitForExit(run.program), 0);
        }
    }
}

// Full screen on desktops that have no 1024 x 768 mode: no box, the window the desktop's own size,
// the picture scaled to fit and centred (bars left and right or above and below), and a click on a
// button where the scale draws it takes that button. It used to ask the display for a 1024 x 768
// mode, and on a display without one showed "Could no change display's resolution" at every start.
TEST(DesktopsProgram, FullScreenFillsTheDesktopWithThePictureScaled)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    struct Case {
        const char* screen;
        int width;
        int height;
        GameWindow::Picture picture;
        std::vector<Probe> bars;  // in the screen's pixels
    };
    const TestSupport::Rgb black = {0, 0, 0};
    const Case cases[] = {
        {"1280x1024x24", 1280, 1024, {0, 32, 1280, 960, 1024, 768}, {{640, 10, black}, {640, 1010, black}}},
        {"1920x1080x24", 1920, 1080, {240, 0, 1440, 1080, 1024, 768}, {{100, 540, black}, {1820, 540, black}}},
        {"2560x1440x24", 2560, 1440, {320, 0, 1920, 1440, 1024, 768}, {{150, 720, black}, {2400, 720, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        LauncherTest::PrivateDisplay display(c.screen);
        ASSERT_TRUE(display.ok()) << "no X server";
        Started run;
        startGame(run, true);
        if (HasFatalFailure())
            return;
        GameWindow game(run.window, fs::path(OUTPUT_DIR) / "desktops");
        game.picture = c.picture;
        const std::string name = std::string(c.screen) + "-full-screen";
        bool logo = false;
        TestSupport::waitUntil(
            [&] {
                logo = GameWindow::matches(game.capture(), game.logoScreen()) &&
                       GameWindow::logoPictureShows(game.capture());
                return logo || !TestSupport::windowNamed(kDisplayError).empty();
            },
            TestSupport::kStartMs, 100);
        if (!logo) {
            const std::string box = TestSupport::windowNamed(kDisplayError);
            if (!box.empty())
                TestSupport::commandOutput("xdotool windowfocus " + box + " key Return");
            ADD_FAILURE() << (box.empty() ? "the first logo never showed in the scaled picture"
                                          : "the box \"" + std::string(kDisplayError) + "\" came");
            kill(run.program, SIGKILL);
            waitForExit(run.program);
            continue;
        }
        ASSERT_TRUE(game.skipLogos());
        ASSERT_TRUE(game.waitFor(mainMenu(768), name + "-main-menu"));
        EXPECT_EQ(TestSupport::windowNamed(kDisplayError), "");
        // The screen as it is: the picture between black bars.
        GameWindow screen(run.window, fs::path(OUTPUT_DIR) / "desktops");
        screen.picture = {0, 0, c.width, c.height, c.width, c.height};
        EXPECT_TRUE(screen.waitFor(c.bars, name + "-screen"));
        Display* connection = XOpenDisplay(nullptr);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(screenRect(connection, Window(std::stoul(run.window))), (Rect{0, 0, c.width, c.height}));
        XCloseDisplay(connection);

        game.click(kOptionsX, kOptionsY);
        ASSERT_TRUE(game.waitFor(kOptions, name + "-options"));
        game.key("Escape");
        game.park();
        ASSERT_TRUE(game.waitFor(kMainMenu, name + "-main-menu-again"));
        game.click(kExitX, exitY(768));
        EXPECT_EQ(waitForExit(run.program), 0);
    }
}
