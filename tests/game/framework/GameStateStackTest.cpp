// The game-state stack: the order of create, enter, leave and destroy on push, pop and clear, the
// bar, turn timer, overlay and cursor around them, changes held over a frame, and the guards.
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/framework/Recording.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Recording::Log;

// Compares what the game-state stack does with written lists of calls. Recording screens and a
// recording turn timer write into one log, so a single comparison checks both which calls came and
// in what order. Tests usually fill the stack with pushAll, which empties the log afterwards, then
// make a change and compare. The stack, the bottom bar, the overlay, the dialog and the cursor
// belong to singletons that outlive a table row, so the loops clear the stack and put changed
// switches back before the next row.
class Stack : public Recording::Fixture {
public:
    void SetUp() override
    {
        Recording::Fixture::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so this one has
        // to stop by itself.
        if (HasFatalFailure())
            return;
        stack()->turnTimer = &timer;
    }

    static GameStateStack* stack() { return GameStateStack::instance(); }
    // The stack deletes a pushed screen when it is popped or cleared, which the log shows as
    // "B.deleted", so the caller hands the screen over and does not delete it.
    Recording::Screen* screen(const std::string& name) { return new Recording::Screen(name, log); }
    // Pushes screens named by the letters, then forgets what that wrote.
    void pushAll(const std::string& names)
    {
        for (char c : names)
            stack()->push(screen(std::string(1, c)));
        log.clear();
    }

    Recording::TurnTimer timer{log};
};

TEST_F(Stack, PushPopAndClearKeepTheirOrderOfCallsAndSideEffects)
{
    struct Case {
        const char* what;
        std::string before;
        std::function<void(Stack&)> change;
        Log expected;
        size_t sizeAfter;
        bool barTouched;
    };
    // Pushes log "enter busy" and pops "enter bar busy", so the entries also tell the two
    // directions apart. A pop is cut so that one screen stays: 5 asked of 2 removes 1. Clear has
    // no such floor and ends at 0.
    const Case cases[] = {
        {"push onto a screen", "A", [](Stack& t) { t.stack()->push(t.screen("B")); },
         {"timer.pause", "A.leave", "B.create", "B.enter busy", "timer.resume"}, 2, true},
        {"push onto nothing", "", [](Stack& t) { t.stack()->push(t.screen("A")); },
         {"timer.pause", "A.create", "A.enter busy", "timer.resume"}, 1, true},
        {"pop 1", "AB", [](Stack&) { stack()->pop(1); },
         {"timer.pause", "B.leave", "B.destroy", "B.deleted", "A.enter bar busy", "timer.resume"}, 1, true},
        {"pop 3: leave on the top only, destroy on all three, enter on the new top", "ABCD",
         [](Stack&) { stack()->pop(3); },
         {"timer.pause", "D.leave", "D.destroy", "D.deleted", "C.destroy", "C.deleted", "B.destroy", "B.deleted",
          "A.enter bar busy", "timer.resume"},
         1, true},
        {"pop 0 leaves and enters the top again", "AB", [](Stack&) { stack()->pop(0); },
         {"timer.pause", "B.leave", "B.enter bar busy", "timer.resume"}, 2, true},
        {"pop more than there are keeps the bottom screen", "AB", [](Stack&) { stack()->pop(5); },
         {"timer.pause", "B.leave", "B.destroy", "B.deleted", "A.enter bar busy", "timer.resume"}, 1, true},
        {"clear: no bar, timer, overlay or cursor step", "AB", [](Stack&) { stack()->clear(); },
         {"B.leave", "B.destroy", "B.deleted", "A.destroy", "A.deleted"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture quiet;
        pushAll(c.before);
        // Set after pushAll, since pushes change these themselves. The overlay and cursor start at
        // values that a finished push or pop replaces: busy turns false and frame 3 becomes 10, so
        // a skipped step shows.
        BottomMenu::instance()->shown = true;
        TransitionOverlay::instance()->busy = true;
        GInputManager::instance()->setCursor(3);
        c.change(*this);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(stack()->size(), c.sizeAfter);
        if (c.barTouched) {
            EXPECT_TRUE(BottomMenu::instance()->shown);
            EXPECT_FALSE(TransitionOverlay::instance()->busy);
            EXPECT_EQ(TransitionOverlay::instance()->timer, 0.0f);
            EXPECT_EQ(GInputManager::instance()->cursorFrame(), 10);
        } else {
            EXPECT_TRUE(TransitionOverlay::instance()->busy);
            EXPECT_EQ(GInputManager::instance()->cursorFrame(), 3);
        }
        // Clearing writes leave and destroy entries of its own, so the log is emptied after it,
        // not before.
        stack()->clear();
        log.clear();
    }
}

TEST_F(Stack, TheTurnTimerIsPausedOverEveryChangeAndResumedUnlessSomethingKeepsItPaused)
{
    struct Case {
        bool limited;
        bool push;
        // Holds back the resume after a push; a pop resumes all the same.
        bool keepPaused;
        bool cardShown;
        Log expected;
    };
    const Log pausedOnly{"timer.pause"};
    const Log resumed{"timer.pause", "timer.resume"};
    // With no limit the timer is not called at all. With one, the pause comes in every limited
    // row, and the resume is missing when the card is shown or, for a push, when keepTimerPaused
    // is set.
    const Case cases[] = {
        {false, true, false, false, {}},
        {false, false, false, false, {}},
        {true, true, false, false, resumed},
        {true, true, true, false, pausedOnly},
        {true, true, false, true, pausedOnly},
        {true, false, false, false, resumed},
        // A pop does not look at keepTimerPaused.
        {true, false, true, false, resumed},
        {true, false, false, true, pausedOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limited << (c.push ? ", push" : ", pop") << ", keep paused "
                                        << c.keepPaused << ", card " << c.cardShown);
        pushAll("AB");
        timer.limited = c.limited;
        stack()->keepTimerPaused = c.keepPaused;
        RUSureDialog::instance()->shown = c.cardShown;
        Log calls;
        if (c.push)
            stack()->push(screen("C"));
        else
            stack()->pop(1);
        for (const std::string& line : log)
            if (line.starts_with("timer."))
                calls.push_back(line);
        EXPECT_EQ(calls, c.expected);
        // These outlive the row, so they are put back before the next one pushes its screens.
        timer.limited = true;
        stack()->keepTimerPaused = false;
        RUSureDialog::instance()->shown = false;
        stack()->clear();
        log.clear();
    }
}

TEST_F(Stack, ChangesAskedForWhileHeldRunInOrderWhenTheHoldEnds)
{
    pushAll("A");
    {
        // The hold ends when this object is destroyed at the closing brace, so the checks on
        // waiting changes must stay inside the block.
        GameStateStack::HeldChanges held(*stack());
        stack()->push(screen("B"));
        stack()->pop(1);
        stack()->push(screen("C"));
        EXPECT_EQ(log, Log{}) << "nothing happens while held";
        EXPECT_EQ(stack()->size(), 1u);
        EXPECT_TRUE(stack()->changesWaiting());
    }
    // Three full changes, not a shortened result: B is created, entered, left and deleted although
    // it goes again at once. The size runs 1, 2, 1, 2.
    const Log expected{"timer.pause", "A.leave", "B.create", "B.enter busy", "timer.resume",
                       "timer.pause", "B.leave", "B.destroy", "B.deleted", "A.enter bar busy", "timer.resume",
                       "timer.pause", "A.leave", "C.create", "C.enter busy", "timer.resume"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(stack()->size(), 2u);
    EXPECT_FALSE(stack()->changesWaiting());
}

TEST_F(Stack, APushFromInsideAPushRunsWhenTheOuterOneHasFinished)
{
    pushAll("A");
    Recording::Screen* outer = screen("B");
    // Runs while the stack is in the middle of pushing B. Done at once, C would be created between
    // "B.create" and "B.enter"; instead B is entered and the timer resumed before C's push starts.
    outer->onCreate = [this] { stack()->push(screen("C")); };
    stack()->push(outer);
    const Log expected{"timer.pause", "A.leave", "B.create", "B.enter busy", "timer.resume",
                       "timer.pause", "B.leave", "C.create", "C.enter busy", "timer.resume"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(stack()->size(), 3u);
}

TEST_F(Stack, RefusesANullScreenAndSaysWhenAPopIsCut)
{
    TestSupport::LogCapture capture;
    pushAll("A");
    stack()->push(nullptr);
    EXPECT_EQ(stack()->size(), 1u);
    EXPECT_EQ(log, Log{});
    EXPECT_NE(capture.error.find("A null screen cannot be pushed"), std::string::npos) << capture.error;

    stack()->pop(1);
    EXPECT_EQ(stack()->size(), 1u) << "the last screen stays";
    EXPECT_NE(capture.error.find("Popping 1 of 1 screens would leave none: 0 popped"), std::string::npos)
        << capture.error;
    // Cut to 0 screens, the pop still acts like pop(0), so A leaves and enters again. The outer
    // parentheses keep the commas in the list from splitting the macro's arguments.
    EXPECT_EQ(log, (Log{"timer.pause", "A.leave", "A.enter bar busy", "timer.resume"}));
}

TEST_F(Stack, PopToPopsBackToTheGivenScreenAndTheMarkGoesWithItsScreen)
{
    const struct {
        const char* what;
        int target;  // index into ABCD; -1 a screen not on the stack
        Log expected;
        size_t sizeAfter;
    } cases[] = {
        {"to the second screen", 1,
         {"timer.pause", "D.leave", "D.destroy", "D.deleted", "C.destroy", "C.deleted", "B.enter bar busy",
          "timer.resume"},
         2},
        {"to the top: left and entered again", 3, {"timer.pause", "D.leave", "D.enter bar busy", "timer.resume"}, 4},
        {"to a screen not on the stack: nothing", -1, {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture capture;
        std::vector<IGameState*> screens;
        for (const char* name : {"A", "B", "C", "D"}) {
            screens.push_back(screen(name));
            stack()->push(screens.back());
        }
        Recording::Screen elsewhere("E", log);
        log.clear();
        stack()->mark(screens[2]);
        stack()->popTo(c.target < 0 ? &elsewhere : screens[size_t(c.target)]);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(stack()->size(), c.sizeAfter);
        // The mark is on C, the third screen: with 4 left it is still there, with 2 it was
        // deleted. The pointer is only compared, since C may be gone.
        EXPECT_EQ(stack()->marked(), c.sizeAfter > 2 ? screens[2] : nullptr) << "a deleted screen is no mark";
        EXPECT_EQ(capture.error.find("not on the stack") != std::string::npos, c.target < 0) << capture.error;
        stack()->clear();
        EXPECT_EQ(stack()->marked(), nullptr);
        log.clear();
    }
}

TEST_F(Stack, DeletingTheStackClearsIt)
{
    pushAll("AB");
    GameStateStack::destroy();
    // The same calls as clear(), again without the timer.
    EXPECT_EQ(log, (Log{"B.leave", "B.destroy", "B.deleted", "A.destroy", "A.deleted"}));
    EXPECT_EQ(GameStateStack::existing(), nullptr);
}

}  // namespace
