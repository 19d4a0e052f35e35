// The window shell: event translation through the real SDL queue, the deferral rule, the window's
// users, display modes and the cursor, against a recording display.
#include "FakeDisplay.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdlEvents.h"

#include "engine/base/IGame.h"
#include "engine/input/InputManager.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Presentation.h"
#include "engine/platform/WindowShell.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace Kestra;
using namespace SdlEvents;

class EventRecorder : public IGame {
public:
    void onEvent(Event& e) override
    {
        types.push_back(e.type);
        if (e.payload) {
            const auto* size = static_cast<const int32_t*>(e.payload);
            sizes.push_back({size[0], size[1]});
        }
    }
    std::vector<int32_t> types;
    std::vector<std::pair<int32_t, int32_t>> sizes;
};

class WindowShell : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Platform::setDisplay(&display);
        Platform::setMessageBoxSink([this](const std::string&, const std::string& text) { boxes.push_back(text); });
        windowState() = WindowState{};
        BaseImplSingleton::instance()->inputWin = &input;
        setEventReceiver([this](Event& event) { game.onEvent(event); });
    }
    void TearDown() override
    {
        setEventReceiver({});
        windowState() = WindowState{};  // nothing left saved for BaseImpl's destructor to restore
        BaseImplSingleton::destroy();
        Platform::setDisplay(nullptr);
        Platform::setMessageBoxSink({});
    }

    // One pass of the main loop as far as input goes: pump, then the frame's advance.
    bool frame()
    {
        const bool running = pumpMessages();
        input.update();
        return running;
    }

    FakeDisplay display;
    InputManagerWin input{nullptr};
    EventRecorder game;
    std::vector<std::string> boxes;
};

constexpr uint8_t VK_A = 'A';

TEST_F(WindowShell, KeysMoveThroughTheirStates)
{
    push(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    EXPECT_TRUE(pumpMessages());
    EXPECT_EQ(input.keys[VK_A], RawPressed);
    input.update();
    EXPECT_EQ(input.keys[VK_A], RawHeld);
    push(key(SDL_KEYDOWN, SDL_SCANCODE_A, 0, 1));  // auto-repeat does not restart the press
    pumpMessages();
    EXPECT_EQ(input.keys[VK_A], RawHeld);
    push(key(SDL_KEYUP, SDL_SCANCODE_A));
    pumpMessages();
    EXPECT_EQ(input.keys[VK_A], RawReleased);
    input.update();
    EXPECT_EQ(input.keys[VK_A], RawUp);
}

TEST_F(WindowShell, KeysTheGameBindsReachTheirVirtualKeys)
{
    const std::pair<SDL_Scancode, uint8_t> bound[] = {
        {SDL_SCANCODE_W, 'W'}, {SDL_SCANCODE_S, 'S'}, {SDL_SCANCODE_A, 'A'}, {SDL_SCANCODE_D, 'D'},
        {SDL_SCANCODE_LEFT, 0x25}, {SDL_SCANCODE_UP, 0x26}, {SDL_SCANCODE_RIGHT, 0x27}, {SDL_SCANCODE_DOWN, 0x28},
        {SDL_SCANCODE_HOME, 0x24}, {SDL_SCANCODE_END, 0x23}, {SDL_SCANCODE_PAGEUP, 0x21}, {SDL_SCANCODE_PAGEDOWN, 0x22},
        {SDL_SCANCODE_RETURN, 0x0D}, {SDL_SCANCODE_KP_ENTER, 0x0D}, {SDL_SCANCODE_ESCAPE, 0x1B},
    };
    for (const auto& [code, vk] : bound) {
        push(key(SDL_KEYDOWN, code));
        pumpMessages();
        EXPECT_EQ(input.keys[vk], RawPressed) << SDL_GetScancodeName(code);
        push(key(SDL_KEYUP, code));
        frame();
        frame();
        EXPECT_EQ(input.keys[vk], RawUp) << SDL_GetScancodeName(code);
    }
}

TEST_F(WindowShell, SystemKeysAndReservedCodesAreNotRead)
{
    const SDL_Event ignored[] = {
        key(SDL_KEYDOWN, SDL_SCANCODE_LALT), key(SDL_KEYDOWN, SDL_SCANCODE_F10),
        key(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT), key(SDL_KEYDOWN, SDL_SCANCODE_LEFTBRACKET),
        key(SDL_KEYDOWN, SDL_SCANCODE_RIGHTBRACKET), key(SDL_KEYDOWN, SDL_SCANCODE_BACKSLASH),
    };
    for (const SDL_Event& e : ignored)
        push(e);
    pumpMessages();
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(input.keys[code], RawUp) << code;
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

TEST_F(WindowShell, MouseButtonsWheelAndPointer)
{
    push(motion(40, 30));
    for (Uint8 which : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) {
        SDL_Event press = button(SDL_MOUSEBUTTONDOWN, which);
        press.button.x = 50;
        press.button.y = 35;
        push(press);
    }
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE));
    push(wheel(1));
    push(wheel(1));
    push(motion(300, 200));
    pumpMessages();
    EXPECT_EQ(input.buttons[0], RawPressed);
    EXPECT_EQ(input.buttons[1], RawPressed);
    for (int slot = 2; slot < 8; ++slot)
        EXPECT_EQ(input.buttons[slot], RawUp);
    EXPECT_EQ(input.wheel, 240);
    // The pointer of a frame with a button event is where the buttons went: a move after them
    // waits for the next frame.
    EXPECT_TRUE(input.pointerKnown);
    EXPECT_EQ(input.rawX, 50.0f);
    EXPECT_EQ(input.rawY, 35.0f);
    input.update();
    pumpMessages();
    EXPECT_EQ(input.rawX, 300.0f);
    EXPECT_EQ(input.rawY, 200.0f);

    input.wheel = 0;
    input.wheelNotchMadeAfter.clear();
    push(wheel(1, SDL_MOUSEWHEEL_FLIPPED));
    push(wheel(-2));
    pumpMessages();
    EXPECT_EQ(input.wheel, -360);
}

TEST_F(WindowShell, PressAndReleaseInOneFrameReachTwoFrames)
{
    push(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    push(motion(10, 10));
    push(motion(20, 20));
    push(key(SDL_KEYUP, SDL_SCANCODE_A));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));

    pumpMessages();
    EXPECT_EQ(input.keys[VK_A], RawPressed);
    EXPECT_EQ(input.rawX, 20.0f);  // the motion before the release is all taken
    EXPECT_EQ(input.buttons[0], RawUp);
    input.update();

    pumpMessages();
    EXPECT_EQ(input.keys[VK_A], RawReleased);
    EXPECT_EQ(input.buttons[0], RawPressed);
    input.update();

    pumpMessages();
    EXPECT_EQ(input.keys[VK_A], RawUp);
    EXPECT_EQ(input.buttons[0], RawReleased);
    input.update();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

// Each key, button and wheel event is labelled with the frames presented before it was made: the
// read right before a swap asks the window system for everything it made by then and queues a
// marker behind it, and those events keep that label however many frames they wait in the queue
// behind a press not yet handed out; what comes after is labelled with the frames presented when
// it is read.
TEST_F(WindowShell, EventsAreLabelledWithTheFramesPresentedBeforeThem)
{
    constexpr uint8_t VK_D = 'D', VK_W = 'W';
    push(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    push(key(SDL_KEYUP, SDL_SCANCODE_A));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    push(wheel(1));
    display.calls.clear();
    // A frame that shows nothing new asks the window system nothing.
    readInputMadeBeforeSwap();
    EXPECT_TRUE(display.calls.empty());
    Platform::frameShowsSomethingNew();
    readInputMadeBeforeSwap();
    EXPECT_EQ(display.calls, std::vector<std::string>{"syncWithServer"});
    Platform::framePresented();
    push(key(SDL_KEYDOWN, SDL_SCANCODE_D));

    // The release waits a frame behind its press, and all behind it with it.
    frame();
    EXPECT_EQ(input.keys[VK_A], RawHeld);
    EXPECT_EQ(input.keyMadeAfter[VK_A], 0u);
    EXPECT_EQ(input.keys[VK_D], RawUp);
    Platform::frameShowsSomethingNew();
    readInputMadeBeforeSwap();
    Platform::framePresented();
    pumpMessages();
    EXPECT_EQ(input.keys[VK_A], RawReleased);
    EXPECT_EQ(input.keyMadeAfter[VK_A], 0u) << "a release goes with its press";
    EXPECT_EQ(input.buttons[0], RawPressed);
    EXPECT_EQ(input.buttonMadeAfter[0], 0u);
    EXPECT_EQ(input.wheelNotchMadeAfter, std::deque<uint64_t>{0u});
    EXPECT_EQ(input.keys[VK_D], RawPressed);
    EXPECT_EQ(input.keyMadeAfter[VK_D], 1u);
    input.update();

    push(key(SDL_KEYDOWN, SDL_SCANCODE_W));
    pumpMessages();
    EXPECT_EQ(input.keyMadeAfter[VK_W], 2u);
    EXPECT_EQ(Platform::framesPresented(), 2u);
}

TEST_F(WindowShell, WindowEventsSetTheFlagsAndReachTheGame)
{
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    display.minimised = true;
    // Minimised with nothing waiting, the pump blocks until the next event arrives.
    std::atomic<bool> pushed{false};
    std::thread later([&pushed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pushed = true;
        SDL_Event user{};
        user.type = SDL_USEREVENT;
        SDL_PushEvent(&user);
    });
    pumpMessages();
    EXPECT_TRUE(pushed);
    later.join();
    EXPECT_FALSE(windowState().active);
    EXPECT_TRUE(game.types.empty());

    display.minimised = false;
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    pumpMessages();
    EXPECT_TRUE(windowState().active);
    ASSERT_EQ(game.types, std::vector<int32_t>{0});
    ASSERT_EQ(game.sizes.size(), 1u);
    EXPECT_EQ(game.sizes[0], std::make_pair(800, 600));

    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    pumpMessages();
    EXPECT_EQ(game.types, (std::vector<int32_t>{0, 4, 3}));
    EXPECT_TRUE(windowState().active);
}

TEST_F(WindowShell, UnminimisedWithoutARestoreEventStillWakes)
{
    windowState().active = false;
    display.minimised = false;  // the window manager restored it silently
    pumpMessages();
    EXPECT_TRUE(windowState().active);
}

TEST_F(WindowShell, QuitAndCloseStopTheLoop)
{
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_FALSE(pumpMessages());
    EXPECT_FALSE(windowState().running);

    windowState().running = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(pumpMessages());
    EXPECT_FALSE(windowState().running);
}

TEST_F(WindowShell, TheWindowLivesWhileItHasUsers)
{
    EXPECT_TRUE(registerWindowClass());
    EXPECT_EQ(display.lastTitle, "MERIDAN\u2122 Velmo Dunmarrow");
    EXPECT_TRUE(registerWindowClass());
    EXPECT_EQ(windowState().windowUsers, 2);
    const std::vector<std::string> created = {"openVideo", "createWindow 1024x768", "moveWindow 448,156", "showWindow",
                                              "desktopMode"};
    EXPECT_EQ(display.calls, created);

    display.calls.clear();
    destroyWindow();
    EXPECT_TRUE(display.calls.empty());
    destroyWindow();
    EXPECT_EQ(display.calls, (std::vector<std::string>{"destroyWindow", "closeVideo"}));
    destroyWindow();  // one release too many changes nothing
    EXPECT_EQ(windowState().windowUsers, 0);
}

TEST_F(WindowShell, DisplayProblemsAreReportedAndStartUpGoesOn)
{
    display.desktopAvailable = false;
    EXPECT_TRUE(registerWindowClass());
    EXPECT_EQ(boxes, std::vector<std::string>{"Could no obtain display's resolution"});
    destroyWindow();

    display.failCreate = true;
    EXPECT_FALSE(registerWindowClass());
    destroyWindow();
}

// A connection to a running X server is refused now and then (a server under load): the window
// still opens, the start trying again within a second or two; a display that never answers is
// said to be missing once, after a few tries.
TEST_F(WindowShell, TheWindowOpensWhenTheDisplayAnswersOnlyAtALaterTry)
{
    const auto opens = [&] { return std::count(display.calls.begin(), display.calls.end(), "openVideo"); };
    {
        TestSupport::LogCapture log;
        display.refusedOpens = 3;
        EXPECT_TRUE(registerWindowClass()) << log.error;
        EXPECT_EQ(opens(), 4);
        EXPECT_EQ(log.error, "");
        destroyWindow();
    }
    display.calls.clear();
    TestSupport::LogCapture log;
    display.refusedOpens = 1000;
    EXPECT_FALSE(registerWindowClass());
    EXPECT_GT(opens(), 3);
    EXPECT_LT(opens(), 10);
    EXPECT_EQ(log.error, "Could not start the video system: x11 not available\n");
    destroyWindow();
}

// The game's picture in a window of another size (full screen at the desktop's own size): scaled
// to fit whole, its shape kept, centred between bars.
TEST_F(WindowShell, ThePictureFitsTheWindowWholeAndCentred)
{
    const struct {
        int pictureWidth, pictureHeight, windowWidth, windowHeight;
        PictureOnWindow fit;
    } cases[] = {
        {1024, 768, 1024, 768, {0, 0, 1024, 768, 1024, 768}},
        {1024, 768, 1280, 1024, {0, 32, 1280, 960, 1280, 1024}},
        {1024, 768, 1920, 1080, {240, 0, 1440, 1080, 1920, 1080}},
        {1024, 768, 2560, 1440, {320, 0, 1920, 1440, 2560, 1440}},
        {1024, 600, 1920, 1080, {38, 0, 1843, 1080, 1920, 1080}},
        {1024, 600, 1024, 768, {0, 84, 1024, 600, 1024, 768}},
        {0, 0, 800, 600, {0, 0, 800, 600, 800, 600}},
    };
    for (const auto& c : cases) {
        const PictureOnWindow fit = fitPicture(c.pictureWidth, c.pictureHeight, c.windowWidth, c.windowHeight);
        SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " in " +
                     std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
        EXPECT_EQ(fit.x, c.fit.x);
        EXPECT_EQ(fit.y, c.fit.y);
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
        EXPECT_EQ(fit.fillsWindow(), c.fit.x == 0 && c.fit.y == 0 && c.fit.width == c.windowWidth &&
                                         c.fit.height == c.windowHeight);
    }
}

// A click on a scaled picture lands on what is drawn under the pointer: the pointer is read in the
// picture's own pixels; a click on a bar lies outside the picture.
TEST_F(WindowShell, APointerOnAScaledPictureIsReadInThePicturesPixels)
{
    ASSERT_TRUE(registerWindowClass());
    display.width = 1920;
    display.height = 1080;
    windowState().pictureWidth = 1024;
    windowState().pictureHeight = 768;
    const struct {
        int x, y;
        float pictureX, pictureY;
    } cases[] = {
        {240, 0, 0.0f, 0.0f},
        {960, 540, 512.0f, 384.0f},
        {240 + 998, 613, 709.68889f, 435.91111f},  // the main menu's Options, drawn 1.40625 times larger
        {100, 540, -99.555556f, 384.0f},          // the left bar
    };
    for (const auto& c : cases) {
        push(motion(c.x, c.y));
        pumpMessages();
        EXPECT_NEAR(input.rawX, c.pictureX, 0.001f) << c.x << "," << c.y;
        EXPECT_NEAR(input.rawY, c.pictureY, 0.001f) << c.x << "," << c.y;
    }
    destroyWindow();
}

// A window stands centred in what the desktop leaves to windows, its frame included; a desktop too
// small for it keeps its top left corner in view; 768 rows fit only where the frame fits with them.
TEST_F(WindowShell, TheWindowStandsInWhatTheDesktopLeavesToWindows)
{
    ASSERT_TRUE(registerWindowClass());
    const struct {
        Platform::Area usable;
        Platform::Frame frame;
        int width, height;
        std::string moved;
        bool holds768;
    } cases[] = {
        {{0, 0, 1920, 1080}, {}, 1024, 768, "moveWindow 448,156", true},
        {{0, 0, 1280, 720}, {}, 1024, 600, "moveWindow 128,60", false},
        {{0, 0, 1366, 768}, {}, 1024, 768, "moveWindow 171,0", true},
        {{0, 32, 1366, 736}, {30, 2, 2, 2}, 1024, 600, "moveWindow 171,114", false},
        {{0, 0, 1366, 768}, {30, 2, 2, 2}, 1024, 600, "moveWindow 171,98", false},
        {{1920, 0, 1024, 600}, {}, 1024, 768, "moveWindow 1920,0", false},
    };
    for (const auto& c : cases) {
        display.usable = c.usable;
        display.frame = c.frame;
        display.width = c.width;
        display.height = c.height;
        display.calls.clear();
        placeWindow();
        EXPECT_EQ(display.calls, std::vector<std::string>{c.moved});
        EXPECT_EQ(fitsOnDesktop(1024, 768), c.holds768) << c.moved;
    }
    // A desktop that does not say leaves the window where it is, and any size fits.
    display.usableKnown = false;
    display.calls.clear();
    placeWindow();
    EXPECT_TRUE(display.calls.empty());
    EXPECT_TRUE(fitsOnDesktop(1024, 768));
    destroyWindow();
}

TEST_F(WindowShell, DisplayModeSwitching)
{
    ASSERT_TRUE(registerWindowClass());
    windowState().modeSaved = false;
    display.calls.clear();
    EXPECT_FALSE(applyWindowMode(1024, 600, 32, true));  // nothing saved yet
    EXPECT_TRUE(display.calls.empty());

    ASSERT_TRUE(saveDisplayMode());
    display.calls.clear();
    EXPECT_TRUE(applyWindowMode(1024, 600, 32, true));
    EXPECT_TRUE(windowState().temporaryMode);
    EXPECT_TRUE(applyWindowMode(1024, 768, 32, false));
    EXPECT_FALSE(windowState().temporaryMode);
    EXPECT_EQ(display.calls, (std::vector<std::string>{"enterFullscreen", "leaveFullscreen", "setClientSize 1024x768",
                                                        "moveWindow 448,156"}));

    display.fullscreenWorks = false;
    EXPECT_FALSE(applyWindowMode(1024, 600, 32, true));
    EXPECT_FALSE(windowState().temporaryMode);

    // A window made full screen at start, whose switch to another size fails, stays full screen
    // until it goes windowed.
    display.fullscreen = true;
    display.calls.clear();
    EXPECT_FALSE(applyWindowMode(1024, 600, 32, true));
    EXPECT_TRUE(windowState().temporaryMode);
    EXPECT_TRUE(applyWindowMode(1024, 600, 32, false));
    EXPECT_FALSE(display.fullscreen);
    EXPECT_EQ(display.calls, (std::vector<std::string>{"enterFullscreen", "leaveFullscreen", "setClientSize 1024x600",
                                                        "moveWindow 448,240"}));
    destroyWindow();
}

TEST_F(WindowShell, FullscreenStartLeavesFullscreenAtTheEnd)
{
    // No configuration in the record: the default window is used, windowed.
    ASSERT_TRUE(registerWindowClass());
    EXPECT_FALSE(display.fullscreen);
    display.fullscreen = true;  // as after a switch to full screen
    display.calls.clear();
    destroyWindow();
    EXPECT_EQ(display.calls, (std::vector<std::string>{"leaveFullscreen", "destroyWindow", "closeVideo"}));
}

TEST_F(WindowShell, CursorChangesOnlyOnAChange)
{
    Cursor cursor;
    cursor.setVisible(true);
    EXPECT_TRUE(display.calls.empty());
    cursor.setVisible(false);
    cursor.setVisible(false);
    cursor.setVisible(true);
    EXPECT_EQ(display.calls, (std::vector<std::string>{"hideCursor", "showCursor"}));
}

}  // namespace
