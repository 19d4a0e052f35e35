// The input manager on injected raw state: per-frame key and button states, the wheel, the pointer,
// the key map and listeners that change the lists while they are called.
#include "engine/input/InputManager.h"
#include "engine/platform/VirtualKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Kestra;

using Log = std::vector<std::string>;

// Coordinates are cut toward zero to whole pixels, and " out" is added when the pointer is
// outside, so the position alone is compared in the usual case, e.g. "-40,-30".
std::string point(const PointerState& p)
{
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) + (p.inside ? "" : " out");
}

// Several recorders can write to one log, which keeps the order of calls across listeners. The
// name is put in front as it stands, so a prefix must bring its own trailing space, as in "second
// ". The log is held by reference and must outlive the recorder.
class Recorder : public IKeyListener, public IPointerListener {
public:
    explicit Recorder(Log& log, std::string name = "") : log(log), name(std::move(name)) {}
    void onKeyDown(uint8_t action, PointerState&) override { log.push_back(name + "down " + std::to_string(action)); }
    void onKeyHeld(uint8_t action, PointerState&) override { log.push_back(name + "held " + std::to_string(action)); }
    void onKeyUp(uint8_t action, PointerState&) override { log.push_back(name + "up " + std::to_string(action)); }
    void onPointerMove(PointerState& p) override { log.push_back(name + "move " + point(p)); }
    void onPointerLeave() override { log.push_back(name + "leave"); }

    Log& log;
    std::string name;
};

// The game window's input with the pointer sample supplied by the test.
class TestInput : public InputManagerWin {
public:
    // No window is needed: the pointer comes from the override below, and keys, buttons and wheel
    // are written straight into the manager's state by the tests.
    TestInput() : InputManagerWin(nullptr) {}
    PointerSample sample;

protected:
    PointerSample samplePointer() const override { return sample; }
};

// The expected logs spell these numbers out, as in "down 5" or "up 61", so changing a value here
// means changing those strings too.
constexpr uint8_t ActionA = 5;
constexpr uint8_t ActionB = 6;
constexpr uint8_t ActionForward = 9;
constexpr uint8_t ActionBackward = 10;
constexpr uint8_t ButtonActionFirst = 60;

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        map.bindKey('A', ActionA);
        map.bindKey('B', ActionB);
        // Action 0 is also what a lookup gives for an unbound key, so a press of Z must dispatch
        // nothing.
        map.bindKey('Z', 0);
        map.bindKey(RawWheelForward, ActionForward);
        map.bindKey(RawWheelBackward, ActionBackward);
        // Slots 0 to 7 become actions 60 to 67, so button 7 held is logged as "held 67".
        for (uint8_t slot = 0; slot < 8; ++slot)
            map.bindKey(RawButtonFirst + slot, ButtonActionFirst + slot);
        input.keyMap = &map;
        for (uint8_t action : {ActionA, ActionB, ActionForward, ActionBackward})
            input.addKeyListener(0, action, &recorder);
        for (uint8_t slot = 0; slot < 8; ++slot)
            input.addKeyListener(0, ButtonActionFirst + slot, &recorder);
        input.addDeviceListener(0, &recorder);
    }
    // The log of one frame.
    Log frame()
    {
        // Cleared before the update, so the result holds the events of this frame alone. The
        // caller gets a copy, while the recorder goes on writing to the member.
        log.clear();
        input.update();
        return log;
    }

    KeyMap map;
    TestInput input;
    Log log;
    // Declared after log, because it binds a reference to it when the fixture is built.
    Recorder recorder{log};
};

TEST_F(Input, EachRawStateGivesItsEventAndAdvances)
{
    // The slot points straight into the manager's key or button array, so one loop covers both.
    // The state is written before the frame and read back after it.
    struct Case {
        const char* what;
        uint8_t* slot;
        uint8_t before;
        Log events;
        uint8_t after;
    };
    const Case cases[] = {
        {"pressed", &input.keys[uint8_t('A')], RawPressed, {"down 5"}, RawHeld},
        {"held", &input.keys[uint8_t('A')], RawHeld, {"held 5"}, RawHeld},
        {"released", &input.keys[uint8_t('A')], RawReleased, {"up 5"}, RawUp},
        {"up", &input.keys[uint8_t('A')], RawUp, {}, RawUp},
        {"unmapped pressed", &input.keys[uint8_t('Q')], RawPressed, {}, RawHeld},
        {"unmapped released", &input.keys[uint8_t('Q')], RawReleased, {}, RawUp},
        {"mapped to action 0", &input.keys[uint8_t('Z')], RawPressed, {}, RawHeld},
        {"button 0 pressed", &input.buttons[0], RawPressed, {"down 60"}, RawHeld},
        {"button 1 released", &input.buttons[1], RawReleased, {"up 61"}, RawUp},
        {"button 7 held", &input.buttons[7], RawHeld, {"held 67"}, RawHeld},
    };
    // Each slot is put back to RawUp at the end of its pass. Otherwise the A key left at RawHeld
    // by the first case would still be held in later ones that use other slots, and add "held 5"
    // to their logs.
    for (const Case& c : cases) {
        *c.slot = c.before;
        EXPECT_EQ(frame(), c.events) << c.what;
        EXPECT_EQ(*c.slot, c.after) << c.what;
        *c.slot = RawUp;
    }
}

TEST_F(Input, AKeyIsDownOnceHeldEveryFrameAndUpOnce)
{
    // RawPressed is written just once. The update itself moves it on to RawHeld, which then
    // repeats each frame until the test writes RawReleased.
    input.keys[uint8_t('B')] = RawPressed;
    EXPECT_EQ(frame(), Log{"down 6"});
    EXPECT_EQ(frame(), Log{"held 6"});
    EXPECT_EQ(frame(), Log{"held 6"});
    input.keys[uint8_t('B')] = RawReleased;
    EXPECT_EQ(frame(), Log{"up 6"});
    EXPECT_EQ(frame(), Log{});
}

TEST_F(Input, OneFrameReportsPointerWheelKeysThenButtons)
{
    // Measured from the centre of a 100 by 100 window, 10,20 becomes 10 - 50 = -40 and 20 - 50 =
    // -30.
    input.sample = {true, 10, 20, 100, 100};
    input.buttons[0] = RawPressed;
    input.keys[uint8_t('B')] = RawPressed;
    // B is set before A, yet "up 5" is expected before "down 6": keys are reported in the order of
    // their codes, not in the order they changed.
    input.keys[uint8_t('A')] = RawReleased;
    input.turnWheel(WheelNotch, 0);
    EXPECT_EQ(frame(), (Log{"move -40,-30", "down 9", "up 5", "down 6", "down 60"}));
}

// While a key, button or wheel event is dispatched, its listeners can tell how many frames had
// been presented before it was made (a held key and a release go with their press); at any other
// time the input manager dispatches nothing of the window's.
TEST_F(Input, ListenersAreToldHowOldTheEventOfTheWindowIs)
{
    // The age is read inside the callback, because it describes the event being dispatched and is
    // gone once the update returns.
    class AgeRecorder : public IKeyListener {
    public:
        explicit AgeRecorder(const InputManager& input) : input(input) {}
        void onKeyDown(uint8_t action, PointerState&) override { record("down", action); }
        void onKeyHeld(uint8_t action, PointerState&) override { record("held", action); }
        void onKeyUp(uint8_t action, PointerState&) override { record("up", action); }
        void record(const char* what, uint8_t action)
        {
            log.push_back(std::string(what) + " " + std::to_string(action) + " after " +
                          std::to_string(input.dispatchedEventMadeAfter()));
        }
        const InputManager& input;
        Log log;
    } ages{input};
    for (uint8_t action : {ActionA, ActionB, ActionForward, ButtonActionFirst})
        input.addKeyListener(0, action, &ages);
    input.keys[uint8_t('A')] = RawPressed;
    // Each source gets a different age (3, 1, 2 and 4), so a stamp taken from the wrong key,
    // button or notch would show in the log.
    input.keyMadeAfter[uint8_t('A')] = 3;
    input.keys[uint8_t('B')] = RawHeld;
    input.keyMadeAfter[uint8_t('B')] = 1;
    input.buttons[0] = RawReleased;
    input.buttonMadeAfter[0] = 2;
    input.turnWheel(WheelNotch, 4);
    input.update();
    EXPECT_EQ(ages.log, (Log{"down 9 after 4", "down 5 after 3", "held 6 after 1", "up 60 after 2"}));
    EXPECT_EQ(input.dispatchedEventMadeAfter(), InputManager::NotFromTheWindow);
}

TEST_F(Input, NothingIsDispatchedWithoutAKeyMapButStatesAdvance)
{
    // States must advance even with nobody to tell, or the press would still be waiting as new in
    // a later frame. The wheel gives up one notch as well: two are turned and one is left.
    input.keyMap = nullptr;
    input.keys[uint8_t('A')] = RawPressed;
    input.buttons[0] = RawReleased;
    input.turnWheel(2 * WheelNotch, 0);
    EXPECT_EQ(frame(), Log{});
    EXPECT_EQ(input.keys[uint8_t('A')], RawHeld);
    EXPECT_EQ(input.buttons[0], RawUp);
    EXPECT_EQ(input.wheel, WheelNotch);
}

TEST_F(Input, DisabledInputLeavesEverythingAsItIs)
{
    // Unlike a missing key map, this stops the whole update: the press stays RawPressed, the notch
    // is not used up and the pointer inside the window is not reported.
    input.enabled = false;
    input.keys[uint8_t('A')] = RawPressed;
    input.turnWheel(WheelNotch, 0);
    input.sample = {true, 1, 1, 100, 100};
    EXPECT_EQ(frame(), Log{});
    EXPECT_EQ(input.keys[uint8_t('A')], RawPressed);
    EXPECT_EQ(input.wheel, WheelNotch);
}

TEST_F(Input, TheWheelStepsOneNotchAFrameAndOnlyDown)
{
    // Each entry of frames is the log expected from one successive frame, and left is the wheel
    // value after the last of them.
    struct Case {
        int32_t wheel;
        std::vector<Log> frames;
        int32_t left;
    };
    const Log forward{"down 9"};
    const Log backward{"down 10"};
    // Only whole notches give events, and the rest stays in the wheel with its sign. Three notches
    // and 40 backward give three "down 10" frames, then an empty one, with -40 left.
    const Case cases[] = {
        {WheelNotch, {forward, {}}, 0},
        {2 * WheelNotch, {forward, forward, {}}, 0},
        {5 * WheelNotch, {forward, forward, forward, forward, forward, {}}, 0},
        {-WheelNotch, {backward, {}}, 0},
        {-3 * WheelNotch - 40, {backward, backward, backward, {}}, -40},
        {WheelNotch - 1, {{}}, WheelNotch - 1},
        {-(WheelNotch - 1), {{}}, -(WheelNotch - 1)},
    };
    for (const Case& c : cases) {
        // The total and the ages of its notches are cleared together, since a remainder such as
        // -40 would otherwise be added to the next case's turn.
        input.wheel = 0;
        input.wheelNotchMadeAfter.clear();
        input.turnWheel(c.wheel, 0);
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(frame(), c.frames[i]) << "wheel " << c.wheel << ", frame " << i;
        EXPECT_EQ(input.wheel, c.left) << "wheel " << c.wheel;
    }
}

TEST_F(Input, PointerIsReportedFromTheCentreAndLeavesOnce)
{
    struct Frame {
        PointerSample sample;
        Log events;
    };
    // The rows are one continuous sequence, so their order matters: "leave" is expected only when
    // the row before was inside. In an 800 by 600 window 799,599 gives 799 - 400 = 399 and 599 -
    // 300 = 299.
    const Frame frames[] = {
        {{true, 0, 0, 800, 600}, {"move -400,-300"}},     // the left and top edges are inside
        {{true, 799, 599, 800, 600}, {"move 399,299"}},
        {{true, 400, 300, 800, 600}, {"move 0,0"}},
        {{true, 800, 300, 800, 600}, {"leave"}},          // x = width is outside
        {{true, -1, 300, 800, 600}, {}},                   // left already
        {{false, 0, 0, 800, 600}, {}},
        {{true, 100, 50, 800, 600}, {"move -300,-250"}},  // coming back
        {{true, 100, 50, 800, 600}, {"move -300,-250"}},  // every frame while inside
        {{true, 100, 600, 800, 600}, {"leave"}},          // y = height is outside
        {{true, 100, 50, 800, 600}, {"move -300,-250"}},
        {{false, 100, 50, 800, 600}, {"leave"}},          // another window has the mouse
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        input.sample = frames[i].sample;
        EXPECT_EQ(frame(), frames[i].events) << "frame " << i;
    }
}

TEST_F(Input, KeyListenersSeeThePointerOfTheFrame)
{
    class PointerCheck : public IKeyListener {
    public:
        void onKeyDown(uint8_t, PointerState& p) override { seen = point(p); }
        std::string seen;
    } check;
    input.addKeyListener(0, ActionA, &check);
    // 30,70 in a 100 by 100 window is -20,20 from the centre. The key listener can see that in the
    // same frame only if the pointer is updated before the keys are dispatched.
    input.sample = {true, 30, 70, 100, 100};
    input.keys[uint8_t('A')] = RawPressed;
    frame();
    EXPECT_EQ(check.seen, "-20,20");
}

TEST_F(Input, ListenersMayChangeTheListsWhileTheyAreCalled)
{
    Recorder second(log, "second ");
    Recorder added(log, "added ");
    // On its first call it removes itself and `second`, and adds `added`.
    class Changer : public IKeyListener {
    public:
        Changer(InputManager& input, Log& log, IKeyListener* remove, IKeyListener* add)
            : input(input), log(log), remove(remove), add(add) {}
        void onKeyDown(uint8_t action, PointerState&) override
        {
            // Logged before the lists change, so the entry shows that the call came even though
            // the listener then removes itself.
            log.push_back("changer down " + std::to_string(action));
            input.removeKeyListener(0, action, this);
            input.removeKeyListener(0, action, remove);
            input.addKeyListener(0, action, add);
        }
        InputManager& input;
        Log& log;
        IKeyListener* remove;
        IKeyListener* add;
    } changer(input, log, &second, &added);

    // The fixture's recorder is taken off so that the logs show only the three listeners under
    // test.
    input.removeKeyListener(0, ActionA, &recorder);
    input.addKeyListener(0, ActionA, &changer);
    input.addKeyListener(0, ActionA, &second);
    input.keys[uint8_t('A')] = RawPressed;
    // `second` was in the list when the dispatch began but is removed before its turn, so it must
    // not be called. `added` must wait for the next frame, when the key has already advanced to
    // RawHeld, hence "added held 5" and no "down".
    EXPECT_EQ(frame(), Log{"changer down 5"});
    EXPECT_EQ(frame(), Log{"added held 5"});
    EXPECT_EQ(input.keyListeners(0, ActionA), std::vector<IKeyListener*>{&added});
}

TEST_F(Input, RemovingAListenerRemovesOneEntry)
{
    // SetUp has registered the recorder already, so it is now in the list twice. One removal must
    // leave one entry, and the press is logged once.
    input.addKeyListener(0, ActionA, &recorder);
    input.removeKeyListener(0, ActionA, &recorder);
    input.removeKeyListener(0, 99, &recorder);  // a code without listeners
    input.keys[uint8_t('A')] = RawPressed;
    EXPECT_EQ(frame(), Log{"down 5"});
    EXPECT_TRUE(input.keyListeners(0, 99).empty());
}

TEST(KeyMapTest, RebindingReleasesTheOldAction)
{
    KeyMap map;
    map.bindKey(13, 11);
    // bindKey writes to layer 1, and the layers below it are made as needed.
    EXPECT_EQ(map.layers.size(), 2u);  // layer 0 comes with layer 1
    EXPECT_EQ(map.actionLayer(11), 1);
    EXPECT_EQ(map.lookupKey(13), 11);

    // One code holds one action per layer, so action 11 loses its key here and its layer goes back
    // to -1.
    map.bindKey(13, 12);
    EXPECT_EQ(map.lookupKey(13), 12);
    EXPECT_EQ(map.actionLayer(11), -1);
    EXPECT_EQ(map.actionLayer(12), 1);

    // The arguments are layer, code and action. Layers 2 and 3 are both made by this call.
    map.bind(3, 13, 20);
    EXPECT_EQ(map.lookup(3, 13), 20);
    EXPECT_EQ(map.lookupKey(13), 12);  // other layers keep their own binding
    EXPECT_EQ(map.actionLayer(20), 3);
    EXPECT_EQ(map.lookup(2, 13), 0);   // made on the way, empty

    // Rebinding to the same action keeps it bound.
    map.bindKey(13, 12);
    // If the old action were released after the new one was marked, this would read -1, as both
    // are 12.
    EXPECT_EQ(map.actionLayer(12), 1);
}

TEST(KeyMapTest, UnknownLayersCodesAndActionsAnswerNothing)
{
    KeyMap map;
    // The map has no layers yet, so even layer 0 must be checked against the size before it is
    // read.
    EXPECT_EQ(map.lookupKey(13), 0);
    EXPECT_EQ(map.lookup(0, 13), 0);
    EXPECT_EQ(map.lookup(255, 13), 0);
    map.bindKey(13, 11);
    EXPECT_EQ(map.lookup(7, 13), 0);
    EXPECT_EQ(map.lookupKey(14), 0);
    EXPECT_EQ(map.actionLayer(200), -1);
    // The table reaches just to the highest action bound, 11 + 1 = 12 entries. Asking for action
    // 200 above must not make it grow.
    EXPECT_EQ(map.actionLayers.size(), 12u);
    // The filler has to be -1, as 0 would name a real layer.
    EXPECT_EQ(map.actionLayers[10], -1);  // filled as the table grew
}

TEST(KeyMapTest, AddingAListenerMarksItsActionOnTheKeyLayer)
{
    KeyMap map;
    TestInput input;
    // The base class can be used as it is, since its handlers are not pure. Only the registration
    // matters here.
    IKeyListener listener;
    input.addKeyListener(0, 30, &listener);  // no key map yet: nothing to mark
    input.keyMap = &map;
    input.addKeyListener(0, 31, &listener);
    EXPECT_EQ(map.actionLayer(30), -1);
    EXPECT_EQ(map.actionLayer(31), 1);
    // The same number is used as a raw code here, to show that marking the action wrote no
    // binding.
    EXPECT_EQ(map.lookupKey(31), 0);  // marked, not bound
}

TEST(VirtualKeys, NoKeyGivesAMouseCode)
{
    // Keys, buttons and wheel share one range of raw codes in the key map, so a key translated
    // into the mouse's part would set off a button's or the wheel's action.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const uint8_t vk = Platform::virtualKeyFromScancode(static_cast<SDL_Scancode>(code));
        EXPECT_FALSE(vk >= RawButtonFirst && vk <= RawWheelBackward) << "scancode " << code;
    }
}

}  // namespace
