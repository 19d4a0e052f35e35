// Input through the real window, event pump and main loop: what a player clicks and types reaches
// the listeners one frame at a time, and the pointer follows the real mouse.
#include "tests/support/SdlEvents.h"

#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/input/InputManager.h"
#include "engine/platform/Display.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "tests/support/Screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Kestra;
using namespace SdlEvents;

using Log = std::vector<std::string>;

// Counts the frames of the main loop.
class FrameCounter : public IGame {
public:
    void update() override { ++frames; }
    int frames = 0;
};

// Records each event with the number of frames the game had finished when it came.
class FrameLog : public IKeyListener, public IPointerListener {
public:
    explicit FrameLog(const int& frames) : frames(frames) {}
    void onKeyDown(uint8_t action, PointerState& p) override { add("down " + std::to_string(action), p); }
    void onKeyHeld(uint8_t action, PointerState& p) override { add("held " + std::to_string(action), p); }
    void onKeyUp(uint8_t action, PointerState& p) override { add("up " + std::to_string(action), p); }
    void onPointerMove(PointerState& p) override
    {
        pointer = "move " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    void onPointerLeave() override { pointer = "leave"; }

    Log keys;
    // The same events with where the pointer was when each reached the listener.
    Log placed;
    std::string pointer;

private:
    void add(const std::string& what, const PointerState& p)
    {
        keys.push_back(std::to_string(frames) + " " + what);
        placed.push_back(what + " at " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
    }
    const int& frames;
};

constexpr uint8_t ActionEnter = 11;
constexpr uint8_t ActionLeftButton = 66;

class InputEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { screen = new TestSupport::Screen(); }
    static void TearDownTestSuite()
    {
        delete screen;
        screen = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(screen->ok());
        ASSERT_NE(input(), nullptr);
        map.bindKey(0x0D, ActionEnter);
        map.bindKey(RawButtonFirst, ActionLeftButton);
        input()->keyMap = &map;
        input()->addKeyListener(0, ActionEnter, &listener);
        input()->addKeyListener(0, ActionLeftButton, &listener);
        input()->addDeviceListener(0, &listener);
    }
    void TearDown() override
    {
        input()->removeKeyListener(0, ActionEnter, &listener);
        input()->removeKeyListener(0, ActionLeftButton, &listener);
        input()->devices[0].pointerListeners.clear();
        input()->keyMap = nullptr;
    }

    static InputManagerWin* input() { return static_cast<InputManagerWin*>(getBase()->input); }
    static SDL_Window* window() { return Platform::display().window(); }

    // Runs frames of the engine's main loop.
    void runFrames(int count) { screen->run(game, count); }

    // Runs frames until the pointer listener reports what is expected, for at most two seconds:
    // the window system delivers the mouse's moves in its own time.
    bool waitForPointer(const std::string& expected)
    {
        for (int pass = 0; pass < 200 && listener.pointer != expected; ++pass) {
            SDL_Delay(10);
            runFrames(1);
        }
        return listener.pointer == expected;
    }

    static TestSupport::Screen* screen;
    KeyMap map;
    FrameCounter game;
    FrameLog listener{game.frames};
};

TestSupport::Screen* InputEndToEnd::screen = nullptr;

TEST_F(InputEndToEnd, APressAndReleaseQueuedBeforeOneFrameReachListenersInTwoFrames)
{
    struct Case {
        const char* what;
        SDL_Event press;
        SDL_Event release;
        uint8_t action;
    };
    const Case cases[] = {
        {"click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), ActionLeftButton},
        {"Enter", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), key(SDL_KEYUP, SDL_SCANCODE_RETURN), ActionEnter},
        {"keypad Enter", key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER), key(SDL_KEYUP, SDL_SCANCODE_KP_ENTER), ActionEnter},
    };
    for (const Case& c : cases) {
        listener.keys.clear();
        const int first = game.frames;
        push(c.press);
        push(c.release);
        runFrames(3);
        const std::string action = std::to_string(c.action);
        EXPECT_EQ(listener.keys, (Log{std::to_string(first) + " down " + action, std::to_string(first + 1) + " up " + action}))
            << c.what;
    }
}

TEST_F(InputEndToEnd, AHeldKeyRepeatsHeldUntilItIsReleased)
{
    push(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    runFrames(2);
    push(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0, 1));  // the system's auto-repeat
    push(key(SDL_KEYUP, SDL_SCANCODE_RETURN));
    runFrames(2);
    EXPECT_EQ(listener.keys, (Log{"0 down 11", "1 held 11", "2 up 11"}));
}

TEST_F(InputEndToEnd, ThePointerFollowsTheMouseFromTheWindowCentre)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window(), &width, &height);
    SDL_WarpMouseInWindow(window(), 100, 50);
    EXPECT_TRUE(waitForPointer("move " + std::to_string(100 - width / 2) + "," + std::to_string(50 - height / 2)))
        << listener.pointer;
    SDL_WarpMouseInWindow(window(), width / 2, height / 2);
    EXPECT_TRUE(waitForPointer("move 0,0")) << listener.pointer;
}

// A slow frame: the player clicks and moves the mouse away before the game's next frame. The press
// and the release reach the game where the click was made, in two frames, and only then the move:
// a control armed by the press takes the release as its own.
TEST_F(InputEndToEnd, AClickIsTakenWhereItWasMadeThoughTheMouseMovesOnBeforeTheFrame)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window(), &width, &height);
    const auto at = [&](int x, int y) { return std::to_string(x - width / 2) + "," + std::to_string(y - height / 2); };
    SDL_WarpMouseInWindow(window(), 100, 50);
    ASSERT_TRUE(waitForPointer("move " + at(100, 50))) << listener.pointer;
    listener.placed.clear();
    SDL_Event press = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    SDL_Event release = button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    press.button.x = release.button.x = 100;
    press.button.y = release.button.y = 50;
    push(press);
    push(release);
    // The mouse itself moves on, as the window system tells after the click.
    SDL_WarpMouseInWindow(window(), 300, 200);
    runFrames(2);
    const std::string left = std::to_string(ActionLeftButton);
    EXPECT_EQ(listener.placed, (Log{"down " + left + " at " + at(100, 50), "up " + left + " at " + at(100, 50)}));
    EXPECT_TRUE(waitForPointer("move " + at(300, 200))) << listener.pointer;
}

TEST_F(InputEndToEnd, ThePointerLeavesWhenTheMouseGoesOutsideTheWindow)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window(), &width, &height);
    // Room on the screen outside the window (which stands in the middle of the screen then).
    screen->renderer().setDisplayMode(width / 2, height / 2, false);
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(window(), &left, &top);
    SDL_WarpMouseInWindow(window(), 10, 10);
    EXPECT_TRUE(waitForPointer("move " + std::to_string(10 - width / 4) + "," + std::to_string(10 - height / 4)))
        << listener.pointer;
    SDL_WarpMouseGlobal(left + width / 2 + 20, top + height / 2 + 20);
    EXPECT_TRUE(waitForPointer("leave")) << listener.pointer;
    SDL_WarpMouseInWindow(window(), 10, 10);
    EXPECT_TRUE(waitForPointer("move " + std::to_string(10 - width / 4) + "," + std::to_string(10 - height / 4)))
        << listener.pointer;
    screen->renderer().setDisplayMode(width, height, false);
}

}  // namespace
