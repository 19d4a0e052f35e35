// The game's input mapping from raw input written into the engine's input manager, frame by frame:
// the bindings, the per-frame sets and pointer flags, positions in camera units, the cursor, and
// the rule of what was seen for the hover point, the wheel's notches and the waits to be read.
#include "engine/base/Base.h"
#include "engine/input/InputManager.h"
#include "engine/platform/Presentation.h"
#include "engine/platform/WindowShell.h"
#include "game/framework/GInputManager.h"
#include "tests/game/framework/PresentationFixture.h"
#include "tests/game/framework/ReadingClockKit.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Kestra::RawHeld;
using Kestra::RawPressed;
using Kestra::RawReleased;

// The game window's keyboard and mouse with no window behind it; the pointer is where the test
// puts it.
class TestInput : public Kestra::InputManagerWin {
public:
    TestInput() : InputManagerWin(nullptr) {}
    Kestra::Platform::PointerSample pointer{true, 512, 384, 1024, 768};

protected:
    Kestra::Platform::PointerSample samplePointer() const override { return pointer; }
};

class GameInput : public Presentation::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        Kestra::getBase()->input = &raw;
        GInputManager::instance()->bindKeys();
    }
    void TearDown() override
    {
        GInputManager::destroy();
        Kestra::getBase()->input = nullptr;
        Fixture::TearDown();
    }
    static GInputManager& input() { return *GInputManager::instance(); }
    // One frame of the engine's input manager; the game reads the state, then it is cleared.
    struct Seen {
        uint16_t pressed;
        uint16_t held;
        uint8_t flags;
    };
    Seen frame()
    {
        raw.update();
        const Seen seen{input().pressedSet(), input().heldSet(), input().pointerFlagSet()};
        input().clearFrameState();
        return seen;
    }
    uint8_t& slot(uint8_t code) { return code >= Kestra::RawButtonFirst ? raw.buttons[code - 212] : raw.keys[code]; }
    void press(uint8_t code) { slot(code) = RawPressed; }
    void release(uint8_t code) { slot(code) = RawReleased; }

    TestInput raw;
};

TEST_F(GameInput, EveryBoundKeyGivesItsActionAndNothingElseDoes)
{
    const struct {
        uint8_t raw;
        uint8_t action;
    } bindings[] = {
        {87, 1}, {38, 1}, {83, 2}, {40, 2}, {65, 3}, {37, 3}, {68, 4}, {39, 4}, {36, 5},
        {35, 6}, {33, 7}, {34, 8}, {13, 11}, {27, 12}, {32, 13},
    };
    for (const auto& b : bindings) {
        SCOPED_TRACE(int(b.raw));
        press(b.raw);
        const Seen down = frame();
        EXPECT_EQ(down.pressed, 1u << b.action);
        EXPECT_EQ(down.flags, 0);
        const Seen still = frame();
        EXPECT_EQ(still.pressed, 0);
        EXPECT_EQ(still.held, 1u << b.action);
        release(b.raw);
        const Seen up = frame();
        EXPECT_EQ(up.pressed | up.held, 0) << "a release sets nothing for a key";
    }

    raw.turnWheel(Kestra::WheelNotch, 0);
    EXPECT_EQ(frame().pressed, 1u << 9);
    raw.turnWheel(-Kestra::WheelNotch, 0);
    EXPECT_EQ(frame().pressed, 1u << 10);

    for (uint8_t unbound : {45, 66, 90, 112}) {
        press(unbound);
        const Seen s = frame();
        EXPECT_EQ(s.pressed | s.held | s.flags, 0) << int(unbound);
        release(unbound);
        frame();
    }
    press(214);
    EXPECT_EQ(frame().flags, 0) << "the third mouse button is not bound";
}

TEST_F(GameInput, TwoKeysOfOneActionInOneFrameSetOneBit)
{
    press(87);
    press(38);
    raw.update();
    EXPECT_TRUE(input().isPressed(InputAction::Up));
    EXPECT_FALSE(input().isPressed(InputAction::Down));
    EXPECT_EQ(input().pressedSet(), 1u << 1);
    EXPECT_TRUE(input().anyPressed());
    EXPECT_TRUE(input().anyKeyActive());
}

TEST_F(GameInput, ButtonFlagsFrameByFrameAndTheClickOverTwoFrames)
{
    const struct {
        uint8_t raw;
        bool down;
        uint8_t flags;
    } steps[] = {
        {212, true, 0x01}, {212, true, 0x02}, {212, false, 0x04},
        {213, true, 0x08}, {213, true, 0x10}, {213, false, 0x20},
    };
    for (const auto& s : steps) {
        if (s.down && s.flags & 0x09)
            press(s.raw);
        else if (!s.down)
            release(s.raw);
        EXPECT_EQ(frame().flags, s.flags);
    }

    // A click between two frames: the pump gives the press to one frame and the release to the
    // next, the release where the pointer is then.
    raw.pointer = {true, 100, 200, 1024, 768};
    press(212);
    const Seen down = frame();
    raw.pointer = {true, 112, 200, 1024, 768};
    release(212);
    raw.update();
    EXPECT_EQ(down.flags, 0x01);
    EXPECT_TRUE(input().leftReleased());
    EXPECT_FALSE(input().leftPressed());
    EXPECT_FLOAT_EQ(input().buttonPosition.x, layers().toCameraX(112 - 512));

    const Kestra::Vec2 button = input().buttonPosition, pointer = input().pointerPosition;
    input().clearFrameState();
    for (bool answer : {input().leftPressed(), input().leftHeld(), input().leftReleased(), input().rightPressed(),
                        input().rightHeld(), input().rightReleased(), input().anyPressed(), input().anyKeyActive()})
        EXPECT_FALSE(answer);
    EXPECT_EQ(input().buttonPosition, button) << "the positions are kept";
    EXPECT_EQ(input().pointerPosition, pointer);
}

TEST_F(GameInput, PointerPositionsAreCameraUnitsFromTheWindowCentre)
{
    const struct {
        float height;
        float x, y;
        float cameraX, cameraY;
    } rows[] = {
        {768, 0, 0, -0.6666667f, -0.5f},
        {768, 1023, 767, 0.66536456f, 0.49869791f},
        {768, 512.9f, 384, 0.0f, 0.0f},
        {600, 0, 0, -0.85333335f, -0.5f},
        {600, 768, 450, 0.42666668f, 0.25f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y) + " of 1024 x " + std::to_string(int(r.height)));
        useDisplay(1024, r.height);
        raw.pointer = {true, r.x, r.y, 1024, int(r.height)};
        raw.update();
        EXPECT_FLOAT_EQ(input().pointerPosition.x, r.cameraX);
        EXPECT_FLOAT_EQ(input().pointerPosition.y, r.cameraY);
        EXPECT_FLOAT_EQ(input().cursorSprite()->x(), r.cameraX) << "the cursor's top-left corner is the hot spot";
        EXPECT_FLOAT_EQ(input().cursorSprite()->y(), r.cameraY);
    }
}

TEST_F(GameInput, BindKeysListensToTheGamesActionsInItsOrder)
{
    const auto& order = GInputManager::kListenedActions;
    EXPECT_EQ(std::vector<uint8_t>(std::begin(order), std::end(order)),
              (std::vector<uint8_t>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 66, 67}));
    for (uint8_t action = 0; action < 70; ++action) {
        const auto& listeners = raw.keyListeners(0, action);
        const bool listened = (action >= 1 && action <= 13) || action == 66 || action == 67;
        EXPECT_EQ(listeners, listened ? std::vector<Kestra::IKeyListener*>{&input()}
                                      : std::vector<Kestra::IKeyListener*>{})
            << int(action);
    }
    EXPECT_EQ(raw.devices[0].pointerListeners, std::vector<Kestra::IPointerListener*>{&input()});
    ASSERT_NE(raw.keyMap, nullptr);
    EXPECT_EQ(raw.keyMap->lookupKey(221), 10);

    GInputManager::destroy();
    EXPECT_EQ(raw.keyMap, nullptr);
    EXPECT_TRUE(raw.keyListeners(0, 66).empty());
    EXPECT_TRUE(raw.devices[0].pointerListeners.empty());
}

TEST_F(GameInput, TheCursorIsRemadeOnlyForAnotherFrameAndStaysUnderTheTooltip)
{
    raw.pointer = {true, 600, 300, 1024, 768};
    raw.update();
    SpriteHandle* first = input().cursorSprite();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(input().cursorFrame(), 10);
    input().setCursor(10);
    input().setCursor(10);
    EXPECT_EQ(input().cursorSprite(), first) << "built once";

    input().setCursor(5);
    EXPECT_EQ(input().cursorFrame(), 5);
    ASSERT_NE(input().cursorSprite(), nullptr);
    EXPECT_FLOAT_EQ(input().cursorSprite()->x(), input().pointerPosition.x);
    const auto& items = input().cursorLayer()->children();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].get(), input().cursorSprite()->node());
    EXPECT_EQ(items[1].get(), input().tooltipBackdrop()->node()) << "the tooltip's backdrop over the cursor";
    EXPECT_EQ(items[2].get(), input().tooltip()) << "the tooltip is drawn over the cursor and its backdrop";
    EXPECT_FLOAT_EQ(input().tooltip()->scale().x, 0.75f);

    input().setTooltip(L" ");
    EXPECT_EQ(input().tooltip()->text(), L" ") << "a blank caption stays in place";
    input().setTooltip(nullptr);
    EXPECT_TRUE(input().tooltip()->text().empty());

    input().releaseCursor();
    EXPECT_EQ(input().cursorLayer(), nullptr);
    input().setCursor(3);
    EXPECT_EQ(input().cursorFrame(), 3) << "without a cursor layer only the frame is remembered";
    EXPECT_EQ(input().cursorSprite(), nullptr);
}

// One frame of a row of the rule below. Before it: the time that passes, where the player puts the
// pointer and the wheel notches he turns. Then what its update sees: whether the pointer marks what
// is under it, the keys pressed, whether input is taken at all. Then what the frame shows once its
// input is read (something new, or something to read with its owner's wait), what goes, and the
// notches turned while it is drawn, before it is on the screen.
struct RestFrame {
    enum Shows { Nothing, NewThing, ToRead };
    uint32_t laterMs = 0;
    std::optional<Kestra::Vec2> pointTo{};
    float wheel = 0.0f;
    bool marks = false;
    uint16_t pressed = 0;
    bool taking = true;
    Shows shows = Nothing;
    const void* owner = nullptr;
    uint32_t waitMs = 0;
    const void* gone = nullptr;
    float wheelWhileDrawn = 0.0f;
};

// The rule of what was seen, for the pointer, the wheel and the time to read: a pointer left where
// it was when something new came up marks nothing on it until it moves; each wheel notch acts or
// not by when it was made; each owner's wait is its own; a pointer moved while a card waits marks
// what it is on when the card takes input.
TEST_F(GameInput, APointerAndTheWheelLeftFromBeforeActOnNothingNewAndEachWaitIsItsOwners)
{
    ReadingClock::StillReadingClock clock;
    struct Restore {
        ~Restore() { Kestra::BaseImplSingleton::instance()->inputWin = nullptr; }
    } restore;
    // The window shell's events land in this test's input.
    Kestra::BaseImplSingleton::instance()->inputWin = &raw;
    int card = 0, menu = 0;
    constexpr uint16_t kBack = 1u << 10;
    const Kestra::Vec2 at{600, 300}, near{603, 301}, away{700, 420};
    using F = RestFrame;
    const struct {
        const char* name;
        std::vector<RestFrame> frames;
    } rows[] = {
        {"a pointer resting since a screen came up, then moved",
         {{.pointTo = at, .marks = true, .shows = F::NewThing},
          {.marks = false},
          {.pointTo = at, .marks = false},
          {.pointTo = near, .marks = true},
          {.pointTo = at, .marks = true, .shows = F::NewThing},
          {.marks = false}}},
        {"wheel notches turned while a screen is drawn, and once it is on the screen",
         {{.shows = F::NewThing, .wheelWhileDrawn = -1},
          {.wheel = -1},
          {.pressed = kBack},
          {}}},
        {"two notches in one turn before a screen, one after",
         {{.shows = F::NewThing, .wheelWhileDrawn = -2},
          {.wheel = -1},
          {},
          {.pressed = kBack},
          {}}},
        {"a menu opened while a card waits keeps the card's wait",
         {{.shows = F::ToRead, .owner = &card, .waitMs = 500},
          {.laterMs = 100, .taking = false, .shows = F::ToRead, .owner = &menu, .waitMs = 250},
          {.laterMs = 300, .taking = false},
          {.taking = false},
          {.laterMs = 150, .taking = false},
          {}}},
        {"the menu gone while the card waits, then the card",
         {{.shows = F::ToRead, .owner = &card, .waitMs = 500},
          {.laterMs = 100, .taking = false, .shows = F::ToRead, .owner = &menu, .waitMs = 250},
          {.taking = false, .gone = &menu},
          {.laterMs = 300, .taking = false},
          {.taking = false, .gone = &card},
          {}}},
        {"a pointer moved during a card's wait",
         {{.pointTo = at, .marks = true, .shows = F::ToRead, .owner = &card, .waitMs = 500},
          {.laterMs = 100, .taking = false},
          {.pointTo = away, .marks = true, .taking = false},
          {.laterMs = 450, .marks = true, .taking = false},
          {.marks = true},
          {.marks = true}}},
        {"a pointer left resting through a card's wait",
         {{.pointTo = at, .marks = true, .shows = F::ToRead, .owner = &card, .waitMs = 500},
          {.laterMs = 550, .taking = false},
          {.marks = false},
          {.pointTo = near, .marks = true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GInputManager::destroy();
        input().bindKeys();
        raw.wheel = 0;
        raw.wheelNotchMadeAfter.clear();
        raw.pointer = {true, 512, 384, 1024, 768};
        for (size_t i = 0; i < row.frames.size(); ++i) {
            const RestFrame& f = row.frames[i];
            clock.pass(f.laterMs);
            if (f.pointTo)
                raw.pointer = {true, f.pointTo->x, f.pointTo->y, 1024, 768};
            if (f.wheel != 0.0f)
                Kestra::windowProc(SdlEvents::wheel(f.wheel));
            raw.update();
            const std::optional<Kestra::Vec2> hover = input().hoverPoint();
            EXPECT_EQ(hover.has_value(), f.marks) << "the pointer marking in frame " << i + 1;
            if (hover)
                EXPECT_EQ(*hover, input().pointerPosition) << "the hover point in frame " << i + 1;
            EXPECT_EQ(input().pressedSet(), f.pressed) << "pressed keys in frame " << i + 1;
            EXPECT_EQ(input().takingInput(), f.taking) << "taking input in frame " << i + 1;
            if (f.shows == F::NewThing)
                input().showingSomethingNew();
            if (f.shows == F::ToRead)
                input().showingSomethingToRead(f.owner, f.waitMs);
            if (f.gone)
                input().shownNoLonger(f.gone);
            if (f.wheelWhileDrawn != 0.0f)
                Kestra::windowProc(SdlEvents::wheel(f.wheelWhileDrawn));
            input().clearFrameState();
            Kestra::Platform::framePresented();
        }
    }
}

}  // namespace
