// The real game (and the launcher that starts it) as programs under an X server of the test's own, driven by xdotool: the window read back as a frame and probed, keys and clicks, the run folder and data folder, and waits that say what they waited for.
#pragma once
#include "tests/game/screens/CardProbes.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/support/Deadlines.h"
#include "tests/support/Processes.h"
#include "tests/support/Screen.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace ProgramKit {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a step waits for the screen it leads to, by default: generous, since the software-rendered
// game runs many times slower on a machine running the whole suite in parallel (the wait ends as
// soon as the screen shows).
constexpr int kStepSeconds = TestSupport::kStepMs / 1000;
// How long the game takes to show its window, or the computers to play a round.
constexpr int kStartSeconds = TestSupport::kStartMs / 1000;

struct Probe {
    int x;
    int y;
    TestSupport::Rgb colour;
    bool equal = true;  // false: the pixel must differ from the colour
};

// The logo screen's black ground, at two corners of the window.
inline const TestSupport::Rgb kLogoBackdrop = {0, 0, 0};
inline const std::vector<Probe> kLogoScreen = {{5, 5, kLogoBackdrop}, {1018, 762, kLogoBackdrop}};

// The game's window: read back, probed and saved as PNGs under `folder`, given keys and clicks.
class GameWindow {
public:
    GameWindow(std::string id, fs::path folder) : id(std::move(id)), folder(std::move(folder)), display(XOpenDisplay(nullptr))
    {
        fs::create_directories(this->folder);
    }
    ~GameWindow()
    {
        if (display)
            XCloseDisplay(display);
    }
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Space on each of the three logos until another screen shows: a key goes only to a logo whose
    // picture shows, and the next waits until the screen has taken it (the picture gone), so that
    // no key reaches the screen after the logos however slowly the game draws. A logo left alone
    // ends by itself, so a key the game never saw costs time, not the run. `lastKey`, when given,
    // takes the moment the last key went (the last logo's, after which the next screen is made).
    ::testing::AssertionResult skipLogos(int seconds = kStepSeconds, Clock::time_point* lastKey = nullptr) const
    {
        bool keyPending = false;
        TestSupport::Frame frame;
        const bool past = TestSupport::waitUntil(
            [&] {
                frame = capture();
                if (!matches(frame, logoScreen()))
                    return !frame.pixels.empty();
                const bool picture = logoPictureShows(frame);
                if (!picture)
                    keyPending = false;
                else if (!keyPending) {
                    key("space");
                    keyPending = true;
                    if (lastKey)
                        *lastKey = Clock::now();
                }
                return false;
            },
            seconds * 1000, 50);
        if (past)
            return ::testing::AssertionSuccess();
        save(frame, "logos-not-left");
        return ::testing::AssertionFailure() << "waited " << seconds << " s for a screen after the logos; the window is in "
                                             << shot("logos-not-left").string();
    }
    // A logo's picture over the logo screen's plain backdrop: pixels of the middle of the window,
    // where each of the three logos lies, away from the backdrop's colour (a picture fading in
    // shows after a frame or two).
    static bool logoPictureShows(const TestSupport::Frame& frame)
    {
        int away = 0;
        for (int y = frame.height / 2 - 64; y < frame.height / 2 + 64; y += 4)
            for (int x = 448; x < 576; x += 4)
                away += !near(frame.at(x, y), kLogoBackdrop, 24);
        return away > 20;
    }
    // Where the game's picture stands in its window, and the size the game lays it out at: a
    // full-screen window shows the picture scaled to fit and centred. Captures, probes and the
    // pointer's places are in the picture's own pixels; by default it is the whole 1024 x 768 window.
    struct Picture {
        int x = 0;
        int y = 0;
        int width = 1024;
        int height = 768;
        int designWidth = 1024;
        int designHeight = 768;
    };
    Picture picture;
    // The window's place of a pixel of the picture (its middle, where the picture is scaled).
    int windowX(int x) const { return picture.x + int((x + 0.5) * picture.width / picture.designWidth); }
    int windowY(int y) const { return picture.y + int((y + 0.5) * picture.height / picture.designHeight); }

    // The logo screen's black ground at two corners of the picture.
    std::vector<Probe> logoScreen() const
    {
        return {{5, 5, kLogoBackdrop}, {picture.designWidth - 6, picture.designHeight - 6, kLogoBackdrop}};
    }
    // The picture's pixels as the screen shows them; empty when they cannot be read.
    TestSupport::Frame capture() const { return grab(0, 0, picture.designWidth, picture.designHeight); }
    // A part of the picture as the screen shows it; empty when it cannot be read (a window gone is
    // no error of the test's: the look finds nothing). A scaled picture is read at the middle of
    // each of its pixels.
    TestSupport::Frame grab(int left, int top, int width, int height) const
    {
        TestSupport::Frame frame;
        if (!display)
            return frame;
        const int windowLeft = windowX(left);
        const int windowTop = windowY(top);
        const int windowWidth = windowX(left + width - 1) + 1 - windowLeft;
        const int windowHeight = windowY(top + height - 1) + 1 - windowTop;
        const Window root = DefaultRootWindow(display);
        Window child = 0;
        int x = 0;
        int y = 0;
        XSync(display, False);
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const bool placed =
            XTranslateCoordinates(display, Window(std::stoul(id)), root, windowLeft, windowTop, &x, &y, &child);
        // A part of the window off the screen cannot be read: nothing is.
        XImage* image = placed ? XGetImage(display, root, x, y, unsigned(windowWidth), unsigned(windowHeight),
                                           AllPlanes, ZPixmap)
                               : nullptr;
        XSync(display, False);
        XSetErrorHandler(previous);
        if (!image)
            return frame;
        frame.width = width;
        frame.height = height;
        frame.pixels.resize(size_t(width * height * 4));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, windowX(left + column) - windowLeft, windowY(top + row) - windowTop);
                uint8_t* out = &frame.pixels[size_t((row * width + column) * 4)];
                out[0] = uint8_t(pixel >> 16);
                out[1] = uint8_t(pixel >> 8);
                out[2] = uint8_t(pixel);
                out[3] = 255;
            }
        XDestroyImage(image);
        return frame;
    }
    static bool near(const TestSupport::Rgb& c, const TestSupport::Rgb& colour, int tolerance = 8)
    {
        return std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
               std::abs(c.b - colour.b) <= tolerance;
    }
    static bool matches(const TestSupport::Frame& frame, const std::vector<Probe>& probes)
    {
        if (frame.pixels.empty())
            return false;
        for (const Probe& probe : probes)
            if (near(frame.at(probe.x, probe.y), probe.colour) != probe.equal)
                return false;
        return true;
    }
    // The probes that do not hold on the frame, as a line for a failure message.
    static std::string mismatches(const TestSupport::Frame& frame, const std::vector<Probe>& probes)
    {
        if (frame.pixels.empty())
            return "the window could not be read; ";
        std::ostringstream out;
        for (const Probe& probe : probes) {
            const TestSupport::Rgb c = frame.at(probe.x, probe.y);
            if (near(c, probe.colour) != probe.equal)
                out << "pixel (" << probe.x << ", " << probe.y << ") is (" << int(c.r) << ", " << int(c.g) << ", "
                    << int(c.b) << "), wanted " << (probe.equal ? "" : "anything but ") << "(" << int(probe.colour.r)
                    << ", " << int(probe.colour.g) << ", " << int(probe.colour.b) << "); ";
        }
        return out.str();
    }
    fs::path shot(const std::string& step) const { return folder / (step + ".png"); }
    void save(const TestSupport::Frame& frame, const std::string& step) const { frame.savePng(shot(step).string()); }
    // Waits up to `seconds` for the probes to hold; saves the window as <step>.png either way. When
    // they do not, the result says which step was awaited, for how long and which pixels differed.
    ::testing::AssertionResult waitFor(const std::vector<Probe>& probes, const std::string& step,
                                       int seconds = kStepSeconds) const
    {
        TestSupport::Frame last;
        if (waitForAny({probes}, step, seconds, &last) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited " << seconds << " s for the screen of step \"" << step
                                             << "\": " << mismatches(last, probes) << "the window is in "
                                             << shot(step).string();
    }
    // Waits up to `seconds` until one of the probe sets holds; its index, or -1. Saves the window.
    int waitForAny(const std::vector<std::vector<Probe>>& sets, const std::string& step, int seconds = kStepSeconds,
                   TestSupport::Frame* lastFrame = nullptr) const
    {
        TestSupport::Frame frame;
        int found = -1;
        TestSupport::waitUntil(
            [&] {
                frame = capture();
                for (size_t i = 0; i < sets.size() && found < 0; ++i)
                    if (matches(frame, sets[i]))
                        found = int(i);
                return found >= 0;
            },
            seconds * 1000, 100);
        save(frame, step);
        if (lastFrame)
            *lastFrame = std::move(frame);
        return found;
    }
    // Waits up to `seconds` until the window shows what `shows` looks for (described by `what`, for
    // the failure message); saves the window as <step>.png either way.
    template <typename Shows>
    ::testing::AssertionResult waitForSign(const std::string& what, Shows shows, const std::string& step,
                                           int seconds = kStepSeconds) const
    {
        TestSupport::Frame frame;
        const bool shown = TestSupport::waitUntil(
            [&] {
                frame = capture();
                return !frame.pixels.empty() && shows(frame);
            },
            seconds * 1000, 100);
        save(frame, step);
        if (shown)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited " << seconds << " s for " << what << " (step \"" << step
                                             << "\"); the window is in " << shot(step).string();
    }
    // Waits up to `seconds` until the window shows anything else than `before` (a key's effect
    // before the next key); false when it never did.
    bool waitForChange(const TestSupport::Frame& before, int seconds = kStepSeconds) const
    {
        return TestSupport::waitUntil(
            [&] {
                const TestSupport::Frame now = capture();
                return !now.pixels.empty() && now.pixels != before.pixels;
            },
            seconds * 1000, 100);
    }
    // Waits up to `seconds` until the middle of the window, where every card shows its text, differs
    // from `before` (a card answered: gone, or the next card's text in its place); false when it
    // never did. Unlike the whole window, the middle of a card has nothing that moves by itself.
    bool waitForCardChange(const TestSupport::Frame& before, int seconds = kStepSeconds) const
    {
        return TestSupport::waitUntil(
            [&] {
                const TestSupport::Frame now = capture();
                if (now.pixels.empty() || now.pixels.size() != before.pixels.size())
                    return false;
                int changed = 0;
                for (int y = 330; y < 400; ++y)
                    for (int x = 400; x < 624; ++x)
                        changed += !near(now.at(x, y), before.at(x, y), 12);
                return changed > 50;
            },
            seconds * 1000, 100);
    }
    // Waits until two looks a second apart show the window at rest (a scroll has come to rest, on a
    // machine slow enough to draw only a frame or two a second), at most `seconds`; false when it
    // never rested. At rest means all but a few pixels are the same: a scroll moves every textured
    // pixel of the map, while the map at rest keeps a few small things moving (the bobbing markers
    // over the armies, the pulse of the highlighted button), about one pixel in a hundred.
    bool waitForStill(int seconds = 15) const
    {
        TestSupport::Frame last;
        return TestSupport::waitUntil(
            [&] {
                TestSupport::Frame now = capture();
                const bool still = !now.pixels.empty() && now.pixels.size() == last.pixels.size() &&
                                   changedPixels(now, last) < now.width * now.height / 32;
                last = std::move(now);
                return still;
            },
            seconds * 1000, 1000);
    }
    // How many pixels differ in colour between two frames of one size.
    static int changedPixels(const TestSupport::Frame& a, const TestSupport::Frame& b)
    {
        int changed = 0;
        for (size_t i = 0; i + 2 < a.pixels.size(); i += 4)
            changed += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
        return changed;
    }
    // The wait until a card takes input: its frame in the middle of the window and each of its
    // buttons lit (green) about its centre, as a person waits to see it, its buttons greyed while it
    // waits for the player to have read it.
    ::testing::AssertionResult waitForCardLit(const std::string& step) const { return waitForCardLit({}, step); }
    // The same for the card the probes tell from the others (by what only it draws).
    ::testing::AssertionResult waitForCardLit(const std::vector<Probe>& which, const std::string& step,
                                              int seconds = kStepSeconds) const
    {
        TestSupport::Frame frame;
        const bool lit = TestSupport::waitUntil(
            [&] {
                frame = capture();
                return matches(frame, which) && cardButtons(frame) != CardButtons::NoCard;
            },
            seconds * 1000, 100);
        save(frame, step);
        if (lit)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited " << seconds << " s for the card of step \"" << step
                                             << "\" with its buttons lit: " << mismatches(frame, which)
                                             << describeCard(frame) << "; the window is in " << shot(step).string();
    }
    // The wait until the screen the probes know shows with no card over it (no card's frame in the
    // middle of the window): a card answered has gone, and the screen takes input again.
    ::testing::AssertionResult waitForNoCard(const std::vector<Probe>& screen, const std::string& step) const
    {
        TestSupport::Frame frame;
        const bool clear = TestSupport::waitUntil(
            [&] {
                frame = capture();
                return matches(frame, screen) && !seeCard(frame);
            },
            kStepSeconds * 1000, 100);
        save(frame, step);
        if (clear)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited " << kStepSeconds << " s for the screen of step \"" << step
                                             << "\" without a card: " << mismatches(frame, screen) << describeCard(frame)
                                             << "; the window is in " << shot(step).string();
    }
    // A key that asks a question (OK and Cancel), then the wait until the question is on the screen
    // and taking input, so that the next key answers it: a key made before a card is shown, or
    // while it waits to be read, does nothing on it. The card is known by its frame and both
    // buttons lit, and its box must differ from what stood there before the key (the screen under
    // it may move by itself: the map's markers bob).
    ::testing::AssertionResult keyThenQuestion(const std::string& name, const std::string& step) const
    {
        const TestSupport::Frame before = capture();
        key(name);
        TestSupport::Frame frame;
        const bool asked = TestSupport::waitUntil(
            [&] {
                frame = capture();
                return newCardLit(before, frame, CardButtons::OkAndCancel);
            },
            kStepSeconds * 1000, 100);
        save(frame, step);
        if (asked)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "waited " << kStepSeconds << " s for the question " << name
                                             << " asks, with OK and Cancel lit: " << describeCard(frame)
                                             << "; the window is in " << shot(step).string();
    }
    void key(const std::string& name) const
    {
        TestSupport::commandOutput("xdotool windowfocus --sync " + id + " key --window " + id + " " + name);
    }
    // A key pressed twice, the second press that many milliseconds after the first: one xdotool run
    // with that delay between the two keystrokes.
    void doubleKey(const std::string& name, int gapMs) const
    {
        TestSupport::commandOutput("xdotool windowfocus --sync " + id + " key --window " + id + " --delay " +
                                   std::to_string(gapMs) + " " + name + " " + name);
    }
    // The window moved to a place on the screen (copies of the game side by side).
    void moveTo(int x, int y) const
    {
        TestSupport::commandOutput("xdotool windowmove --sync " + id + " " + std::to_string(x) + " " + std::to_string(y));
    }
    // The pointer out of the way of the probes (the waits that follow see the hover go).
    void park() const { pointAt(400, picture.designHeight - 28); }
    // The pointer to a place of the window, without a click (a button it lights).
    void pointAt(int x, int y) const
    {
        TestSupport::commandOutput("xdotool mousemove --window " + id + " " + std::to_string(windowX(x)) + " " +
                                   std::to_string(windowY(y)));
    }
    // Button 1 is the left one, 3 the right, made through XTest as the mouse makes it. The click
    // waits until the game shows the pointer there (its cursor drawn over the place, a button lit
    // under it), so that the press reaches what the pointer is over; then the pointer moves a pixel on, and the game showing it there
    // tells that it has taken the click (its events come in order), so that whatever moves the
    // pointer next does not move it from under the click, however slowly the game runs.
    void click(int x, int y, int button = 1) const
    {
        hoverAt(x, y);
        TestSupport::commandOutput("xdotool click " + std::to_string(button));
        hoverAt(x + 1, y);
    }
    // The pointer to a place, and the wait until the window shows it there.
    void hoverAt(int x, int y) const
    {
        const std::vector<uint8_t> before = around(x, y);
        pointAt(x, y);
        // A window the click closed (the launcher's Play) shows nothing more.
        TestSupport::waitUntil(
            [&] {
                const std::vector<uint8_t> now = around(x, y);
                return now.empty() || now != before;
            },
            kHoverMs, 10);
    }
    // How long a click waits for the pointer's hover to show: a pointer already there shows none.
    static constexpr int kHoverMs = 2000;
    // The pixels of the window in a small square about a place, as the screen shows them.
    std::vector<uint8_t> around(int x, int y) const
    {
        constexpr int kHalf = 24;
        return grab(std::max(0, x - kHalf), std::max(0, y - kHalf), 2 * kHalf, 2 * kHalf).pixels;
    }

    std::string id;
    fs::path folder;

private:
    Display* display;
};

// The status of a child or adopted descendant, or -1 when it has not ended within the time.
inline int waitForExit(pid_t pid, int seconds = kStepSeconds)
{
    int status = 0;
    if (!TestSupport::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds * 1000))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The status of whichever child or adopted descendant ends first, -1 when none within the time.
inline int waitForAnyExit(int seconds = kStepSeconds)
{
    int raw = 0;
    if (!TestSupport::waitUntil([&] { return waitpid(-1, &raw, WNOHANG) > 0; }, seconds * 1000))
        return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// The game and its archives linked into a work folder, with a private data folder.
class GameRun {
public:
    explicit GameRun(const fs::path& runDir)
    {
        fs::create_directories(run);
        for (const auto& entry : fs::directory_iterator(runDir))
            fs::create_symlink(entry.path(), run / entry.path().filename());
    }
    fs::path dataFolder() const { return work.Path() / "data"; }
    fs::path gameFolder() const { return dataFolder() / "My Games/MERIDAN Velmo Dunmarrow Demo"; }
    std::vector<std::string> environment() const
    {
        return {"XDG_DATA_HOME=" + dataFolder().string(), "SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null",
                "LIBGL_ALWAYS_SOFTWARE=1"};
    }
    pid_t startGame() const { return TestSupport::spawnProgram({(run / "game").string()}, environment(), run); }
    // The game's window id, empty when none shows within `seconds`; with `besides`, the window of
    // a second copy of the game, not that one.
    static std::string gameWindow(int seconds = kStartSeconds, const std::string& besides = {})
    {
        std::string window;
        TestSupport::waitUntil(
            [&] {
                // The game's own title: "MERIDAN" with a trade mark sign.
                std::istringstream windows(TestSupport::commandOutput(
                    "xdotool search --onlyvisible --name '^MERIDAN.+ Velmo Dunmarrow$'"));
                window.clear();
                for (std::string id; windows >> id && window.empty();)
                    if (id != besides)
                        window = id;
                return !window.empty();
            },
            seconds * 1000, 100);
        return window;
    }
    // What a test says when no game window showed.
    static std::string noGameWindow(const std::string& after)
    {
        const char* display = std::getenv("DISPLAY");
        const bool answers = !TestSupport::commandOutput("xdotool getdisplaygeometry 2>/dev/null").empty();
        return "waited " + std::to_string(kStartSeconds) + " s for the game's window (titled \"MERIDAN... Velmo "
               "Dunmarrow\") after " + after + "; the display " + (display ? display : "(none)") +
               (answers ? " answers" : " does not answer");
    }

    LauncherTest::WorkFolder work;
    fs::path run = work.Path() / "run";
};

// As GameRun, with the launcher and its data copied beside the game (the launcher writes its log
// there); this process adopts the game the launcher starts.
class LauncherRun : public GameRun {
public:
    explicit LauncherRun(const fs::path& runDir) : GameRun(runDir)
    {
        for (const char* name : {"BrannLaunch", "LAUNCHER"}) {
            fs::remove(run / name);
            fs::copy(runDir / name, run / name, fs::copy_options::recursive);
        }
        // The game outlives the launcher that started it: it becomes this process's child.
        adopted = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    }
    // The launcher's Play; the launcher's status, or a failure saying what was awaited.
    ::testing::AssertionResult playThroughLauncher() const
    {
        const pid_t launcher = TestSupport::spawnProgram({(run / "BrannLaunch").string()}, environment(), run);
        if (launcher < 0)
            return ::testing::AssertionFailure() << "the launcher could not be started from " << run.string();
        std::string window;
        TestSupport::waitUntil(
            [&] {
                window = TestSupport::commandOutput(
                    "xdotool search --onlyvisible --name '^MERIDAN Velmo Dunmarrow Demo$' | head -1");
                return !window.empty();
            },
            TestSupport::kStartMs, 100);
        if (window.empty())
            return ::testing::AssertionFailure()
                   << "waited " << kStartSeconds << " s for the launcher's window (\"MERIDAN Velmo Dunmarrow Demo\")";
        TestSupport::commandOutput("xdotool windowraise " + window + " mousemove --window " + window + " 620 433 click 1");
        const int status = waitForExit(launcher);
        if (status != 0)
            return ::testing::AssertionFailure()
                   << (status < 0 ? "waited " + std::to_string(kStepSeconds) + " s for the launcher to end after Play"
                                  : "the launcher ended with status " + std::to_string(status) + " after Play");
        return ::testing::AssertionSuccess();
    }
    bool adopted = false;
};

// Where the game's screens show themselves on a 1024 x 768 window (the main menu's buttons from
// the reference line 84 rows down; the bottom bar's buttons at the lower right).
inline const std::vector<Probe> kLogo = kLogoScreen;
inline const std::vector<Probe> kHint = {{5, 5, {66, 66, 73}}, {450, 510, {9, 134, 6}}};
inline const std::vector<Probe> kMainMenu = {{5, 5, {16, 17, 33}}, {950, 700, {36, 32, 20}}};
// The slots' map frame, not a slot, whose face the focus mark lightens, and the bar's Details (lit,
// or greyed while every slot is empty) where the two-player screen shows its backdrop.
inline const std::vector<Probe> kSlots = {
    {5, 5, {23, 16, 10}}, {174, 400, {96, 66, 32}}, {940, 640, {32, 22, 15}, false}};
// The slot screen's rows, 79 pixels apart from slot 0's at 125. A chosen slot shows its mark, a
// green cast over its frame (the focus only lightens it): on the frame's left edge, green above red.
constexpr int kSlotX = 512;
constexpr int slotY(int slot) { return 125 + 79 * slot; }
inline bool slotMarked(const TestSupport::Frame& frame, int slot)
{
    const TestSupport::Rgb c = frame.at(313, slotY(slot) + 15);
    return c.g > c.r + 12;
}
inline const std::vector<Probe> kCampaignList = {{5, 5, {26, 19, 13}}, {940, 740, {67, 147, 72}}, {940, 640, {75, 158, 80}, false}};
// The campaign list's scroll bar: its knob's inside, 26 pixels high, at first from y 134 down, and
// down by 269 pixels over the six steps from the first row on top to the last row at the bottom.
constexpr int kListKnobX = 506, kListKnobTop = 134, kListKnobTravel = 269, kListSteps = 6;
inline const TestSupport::Rgb kListKnob = {176, 116, 56};
// The campaign list scrolled down by `rows`: its scroll bar's knob stands lower by a sixth of its
// travel for each.
inline std::vector<Probe> listScrolledBy(int rows)
{
    std::vector<Probe> probes = kCampaignList;
    probes.push_back({kListKnobX, kListKnobTop + 12 + kListKnobTravel * rows / kListSteps, kListKnob});
    return probes;
}
// A hint's paged card over the campaign map (not the player-choice card, whose nation's row is lit,
// marked by the focus while the pointer is away).
inline const std::vector<Probe> kCampaignHint = {
    {450, 510, {9, 134, 6}}, {400, 240, {60, 64, 39}, false}, {400, 240, {84, 91, 66}, false}};
inline const std::vector<Probe> kChoiceCard = {{470, 535, {8, 117, 6}}, {400, 240, {84, 91, 66}}};
inline const std::vector<Probe> kIntroCard = {{470, 462, {8, 127, 6}}, {300, 300, {48, 39, 35}}};
inline const std::vector<Probe> kNoCard = {{470, 462, {8, 127, 6}, false}, {300, 300, {48, 39, 35}, false}};
// "End Turn?" with OK and Cancel; the human's finance card with its OK.
inline const std::vector<Probe> kEndTurnCard = {{360, 440, {9, 104, 6}}, {660, 440, {9, 104, 6}}};
// The campaign map without a card (its menu panel undimmed: the ground of the ARMY plate); the menu
// of the slots that the panel's Save opens at its height, left of the panel (whose left edge is at
// 823): the menu's dark body right of its rows, over the map; the one-line card that says the game
// is saved, with its OK.
inline const std::vector<Probe> kMapPanel = {{1000, 130, {58, 48, 38}}};
inline const std::vector<Probe> kSaveMenu = {{812, 600, {40, 33, 28}}, {812, 680, {40, 33, 28}}};
constexpr int kSaveMenuRowX = 800;
inline const std::vector<Probe> kSavedCard = {{470, 440, {9, 104, 6}}, {400, 340, {51, 42, 35}}};
// "The Persian Way", the ninth row of the campaign list (four clicks on the list's down arrow bring
// it to the bottom row), and its intro card (its box over the dimmed map, not the loading notice).
constexpr int kPersianWayDownClicks = 4, kListBottomRowY = 418;
inline const std::vector<Probe> kPersianIntro = {{512, 260, {50, 42, 36}}, {1000, 130, {58, 48, 38}, false}};
// The diplomacy screen (its dark blue, the bar's Exit), any card over it, and the tribute panel (its
// Pay and Cancel and its dark body over the screen).
inline const std::vector<Probe> kDiplomacy = {{60, 600, {8, 10, 22}}, {940, 744, {63, 141, 68}}};
inline const std::vector<Probe> kDiplomacyCard = {{60, 600, {8, 10, 22}, false}, {940, 744, {63, 141, 68}, false}};
inline const std::vector<Probe> kTributePanel = {{380, 510, {49, 122, 56}}, {660, 510, {49, 122, 56}}, {300, 300, {38, 33, 30}}};

// From the main menu: Campaign, slot 0, "The Persian Way"; Persia is its one nation: Return takes
// it, and the intro card's OK once lit, to the map without a card. Steps saved as <prefix><first>-slots
// to <prefix><first + 5>-campaign-map.
inline void beginThePersianWay(const GameWindow& game, const std::string& prefix, int first)
{
    const auto step = [&](int n, const std::string& name) { return prefix + std::to_string(first + n) + "-" + name; };
    game.click(710, 171);
    ASSERT_TRUE(game.waitFor(kSlots, step(0, "slots")));
    game.click(kSlotX, slotY(0));
    ASSERT_TRUE(game.waitFor(kCampaignList, step(1, "campaign-list")));
    for (int i = 0; i < kPersianWayDownClicks; ++i)
        game.click(506, 444);
    ASSERT_TRUE(game.waitFor(listScrolledBy(kPersianWayDownClicks), step(2, "campaign-list-scrolled")));
    game.click(275, kListBottomRowY);
    ASSERT_TRUE(game.waitForCardLit(kChoiceCard, step(3, "player-choice-card")));
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kPersianIntro, step(4, "intro-card")));
    ASSERT_TRUE(game.waitForCardLit(step(4, "intro-card-lit")));
    game.key("Return");
    game.park();
    ASSERT_TRUE(game.waitFor(kMapPanel, step(5, "campaign-map")));
}

// The pointer moved to a place and shown there: the game has read every event sent before (its
// events come in order).
inline ::testing::AssertionResult hoverShown(const GameWindow& game, int x, int y, const std::string& step)
{
    const std::vector<uint8_t> before = game.around(x, y);
    game.pointAt(x, y);
    return game.waitForSign(
        "the pointer shown over (" + std::to_string(x) + ", " + std::to_string(y) + ")",
        [&](const TestSupport::Frame&) { return game.around(x, y) != before; }, step);
}

// A used slot played from the slot screen by the pointer: the first click chooses it, the second,
// once the slot shows its mark, plays it (the slot last played is marked from the start, where the
// first click shows nothing new).
inline ::testing::AssertionResult playUsedSlot(const GameWindow& game, int slot, const std::string& step)
{
    game.click(kSlotX, slotY(slot));
    const auto marked = [slot](const TestSupport::Frame& frame) { return slotMarked(frame, slot); };
    if (auto chosen = game.waitForSign("slot " + std::to_string(slot) + "'s mark", marked, step + "-slot-chosen"); !chosen)
        return chosen;
    game.click(kSlotX, slotY(slot));
    return ::testing::AssertionSuccess();
}

// Saved from the campaign map's menu: its Save button opens the menu of the slots beside the panel
// (rows 32 pixels apart from the first, slot 0's), the slot's row saves there and the card that says so is
// answered by Return; each step waits for the screen it leads to, the last for the map again.
inline ::testing::AssertionResult saveFromTheMenu(const GameWindow& game, int slot, const std::string& step)
{
    game.click(952, 522);
    if (auto menu = game.waitFor(kSaveMenu, step + "-slot-menu"); !menu)
        return menu;
    game.click(kSaveMenuRowX, 530 + 32 * slot);
    game.park();
    if (auto saved = game.waitForCardLit(kSavedCard, step + "-saved-card"); !saved)
        return saved;
    game.key("Return");
    return game.waitFor(kMapPanel, step + "-map");
}

}  // namespace ProgramKit
