// The focus group over scripted frames of input with the sounds recorded: the pointer moving the
// focus, which always shows, presses, holds and releases, Escape, Enter and Space, the wheel and the
// direction keys, the pulse, and callbacks that delete the group that runs them.
#include "tests/game/ui/WidgetKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ToolkitTest;

// The fixture for the group tests. The group takes bare pointers to widgets owned by made; since
// made is declared first, it is destroyed after the group.
class Groups : public WidgetFixture {
protected:
    // Buttons A and B, a check box and a slider, added in that order.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // A fatal assertion in the base's SetUp() returns from that function alone, so without
        // this check the widgets would be built on a toolkit that failed to start.
        if (HasFatalFailure())
            return;
        // The order of adding gives the indexes used throughout: 0 is button A, 1 button B, 2 the
        // check box and 3 the slider.
        made.push_back(button(20, 20));
        made.push_back(button(20, 60));
        made.push_back(checkbox(20, 110));
        made.push_back(slider(20, 150));
        for (Made& m : made)
            group.add(m.widget.get());
        // Empties the record, so that a test begins with just the sounds it causes itself.
        takeEffects();
    }
    IMenuWidget& widget(size_t i) { return *made[i].widget; }
    Kestra::Vec2 at(size_t i) const { return made[i].at; }
    int calls(size_t i) const { return made[i].counter->calls; }
    // The cast is unchecked; it holds because each widget in made derives from MenuWidgetBase.
    MenuWidgetBase& base(size_t i) { return static_cast<MenuWidgetBase&>(widget(i)); }

    std::vector<Made> made;
    MenuWidgetGroup group{GameServices::fromSingletons()};
};

// Effect 0 sounds when the focus changes, not when the pointer merely lies on a widget. Moving
// onto A, which is focused from the start, is therefore silent, and moving onto B sounds once.
TEST_F(Groups, ThePointerMovesTheFocusWithOneSoundPerChange)
{
    EXPECT_TRUE(widget(0).isFocused()) << "the first widget added";
    EXPECT_FALSE(widget(1).isFocused());
    step(group, at(0));
    EXPECT_TRUE(takeEffects().empty()) << "already focused";
    step(group, at(1));
    EXPECT_EQ(group.focusedIndex(), 1);
    EXPECT_TRUE(base(1).focusHighlight()->isVisible());
    EXPECT_FALSE(base(0).focusHighlight()->isVisible());
    EXPECT_EQ(takeEffects(), (Effects{0}));
    for (int i = 0; i < 5; ++i)
        step(group, at(1));
    EXPECT_TRUE(takeEffects().empty()) << "resting plays nothing";

    // Off every widget: the focus stays, marked steadily; the wheel still goes to it.
    step(group, emptySpace());
    EXPECT_TRUE(widget(1).isFocused());
    EXPECT_EQ(group.focusedIndex(), 1);
    EXPECT_TRUE(base(1).focusHighlight()->isVisible());
    EXPECT_EQ(Toolkit::alphaOf(*base(1).focusHighlight()), 127) << "at rest, not the pulse";
    // The wheel goes to the focused widget, not to what lies under the pointer: button B uses this
    // step although the pointer is on empty space.
    step(group, emptySpace(), Button::None, 10);
    EXPECT_EQ(takeEffects(), (Effects{0})) << "a wheel step, used by the button";
    step(group, at(1));
    EXPECT_TRUE(takeEffects().empty()) << "coming back to the focus is no change";
    // The alpha is cut to a byte, not rounded, so the expected value is made by the same
    // conversion.
    EXPECT_EQ(Toolkit::alphaOf(*base(1).focusHighlight()), uint8_t(group.pulseAlpha() * 255.0f)) << "the pulse again";
}

TEST_F(Groups, TheFocusIsMarkedFromTheStartWhereverThePointerIs)
{
    MenuWidgetGroup fresh{GameServices::fromSingletons()};
    // The widgets already belong to the fixture's group, which focused A. Their flags are cleared
    // first, so that the focus seen below can come just from the new group.
    for (Made& m : made)
        m.widget->setFocused(false);
    for (Made& m : made)
        fresh.add(m.widget.get());
    step(fresh, emptySpace());
    EXPECT_TRUE(base(0).focusHighlight()->isVisible()) << "the first widget, the pointer elsewhere";
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_FALSE(widget(i).isFocused()) << i;
}

// Effect 1 belongs to a press that hits a widget, effect 0 to a change of focus. The release
// activates the widget that has the focus by then, not the one where the press began.
TEST_F(Groups, PressHoldAndReleasePlayTheirSoundsAndAHoldCarriesTheFocus)
{
    EXPECT_FALSE(group.onPress(emptySpace().x, emptySpace().y));
    step(group, emptySpace(), Button::Press);
    EXPECT_TRUE(takeEffects().empty()) << "a press outside plays nothing";

    step(group, at(0), Button::Press);
    EXPECT_EQ(takeEffects(), (Effects{1})) << "the press on A, which had the focus already";
    step(group, at(0), Button::Hold);
    // The held pointer crosses from A to B: the focus follows with its own sound, and the release
    // that comes next counts for B alone.
    step(group, at(1), Button::Hold);
    EXPECT_EQ(group.focusedIndex(), 1);
    EXPECT_EQ(takeEffects(), (Effects{0}));
    step(group, at(1), Button::Release);
    EXPECT_EQ(calls(0), 0);
    EXPECT_EQ(calls(1), 1) << "press on A, hold onto B, release on B";

    step(group, at(1), Button::Press);
    EXPECT_EQ(takeEffects(), (Effects{1})) << "a press on the focused widget";
    step(group, at(1), Button::Release);
    EXPECT_EQ(calls(1), 2) << "a quick tap";
}

// Escape returns true and plays effect 1 even with no callback set, so the key does not pass on to
// anything behind the group.
TEST_F(Groups, EscapeRunsTheBackCallbackWithASoundAndIsUsedWithoutOne)
{
    step(group, emptySpace(), Button::None, 12);
    EXPECT_EQ(takeEffects(), (Effects{1}));
    frame();
    key(12);
    EXPECT_TRUE(group.handleKeys());
    takeEffects();
    int owner = 0;
    group.setBackCallback([o = &owner] { ++*o; });
    // No frame() came between, so the same Escape is still down and is handled a second time, now
    // with the callback in place.
    EXPECT_TRUE(group.handleKeys());
    EXPECT_EQ(owner, 1);
    EXPECT_EQ(takeEffects(), (Effects{1}));
    frame();
    EXPECT_FALSE(group.handleKeys()) << "no key this frame";
}

TEST_F(Groups, ASliderTakesItsValueOnThePressAndCallsBackWhileHeldAndOnRelease)
{
    auto& s = static_cast<MenuSoundSlider&>(widget(3));
    // The knob's travel starts one inset into the track, so a value v lies at trackX + inset + v ×
    // travel. A quarter of the travel gives 0.25, and half a travel further gives 0.75.
    const float trackX = atX(20) + layers().toCameraX(10);
    const float inset = layers().designX(15), travel = layers().toCameraX(200) - inset;
    const Kestra::Vec2 quarter = {trackX + inset + travel / 4, at(3).y};
    step(group, quarter, Button::Press);
    EXPECT_NEAR(s.value(), 0.25f, 0.01f);
    // The press sets the value but leaves the callback to the holds and the release, so a tap of
    // press and release calls back once.
    EXPECT_EQ(calls(3), 0) << "the knob jumps, no callback";
    step(group, {quarter.x + travel / 2, quarter.y}, Button::Hold);
    EXPECT_NEAR(s.value(), 0.75f, 0.01f);
    EXPECT_EQ(calls(3), 1);
    step(group, {quarter.x + travel / 2, quarter.y}, Button::Hold);
    EXPECT_EQ(calls(3), 2) << "every held frame";
    step(group, {quarter.x + travel / 2, quarter.y}, Button::Release);
    EXPECT_EQ(calls(3), 3) << "and once more on the release";
}

// The index wraps within 0 to 3: one back from 0 is 3, and one on from 3 is 0. focusAfter() and
// focusBefore() count from the widget they are given, not from the current focus.
TEST_F(Groups, FocusMovesWrapRoundAndAWidgetOutsideTheGroupLeavesTheFocusWhereItIs)
{
    group.focusPrevious();
    EXPECT_EQ(group.focusedIndex(), 3) << "from the first to the last";
    EXPECT_TRUE(widget(3).isFocused());
    EXPECT_FALSE(widget(0).isFocused());
    group.focusNext();
    EXPECT_EQ(group.focusedIndex(), 0);
    group.focusAfter(&widget(1));
    EXPECT_EQ(group.focusedIndex(), 2);
    group.focusBefore(&widget(0));
    EXPECT_EQ(group.focusedIndex(), 3);
    Made stranger = button(300, 300);
    group.focusAfter(stranger.widget.get());
    EXPECT_EQ(group.focusedIndex(), 3) << "a widget outside the group leaves the focus where it is";
    // Exactly one widget may carry the focus flag after all these moves.
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(widget(i).isFocused(), i == 3) << i;
}

// Actions 1 to 4 are up, down, left and right. Up and down move the focus on any widget here.
// Right moves it on from a button or check box, but on the slider left and right change the value
// by 0.1.
TEST_F(Groups, DirectionKeysMoveTheFocusThroughTheLatchesAndStepTheSlider)
{
    // This first step brings the pointer to its resting place. The later steps use the same point,
    // so they hold no pointer movement that could take the focus from the keys.
    step(group, emptySpace());
    step(group, emptySpace(), Button::None, 2);
    EXPECT_EQ(group.focusedIndex(), 1) << "down: the next widget";
    EXPECT_TRUE(base(1).focusHighlight()->isVisible()) << "a focus moved by keys shows";
    EXPECT_EQ(takeEffects(), (Effects{0}));
    step(group, emptySpace(), Button::None, 4);
    step(group, emptySpace(), Button::None, 4);
    EXPECT_EQ(group.focusedIndex(), 3);
    auto& s = static_cast<MenuSoundSlider&>(widget(3));
    step(group, emptySpace(), Button::None, 4);
    EXPECT_FLOAT_EQ(s.value(), 0.6f) << "right steps the slider along its track";
    EXPECT_EQ(calls(3), 1);
    EXPECT_EQ(group.focusedIndex(), 3);
    step(group, emptySpace(), Button::None, 3);
    EXPECT_FLOAT_EQ(s.value(), 0.5f) << "left steps it back";
    EXPECT_EQ(calls(3), 2);
    step(group, emptySpace(), Button::None, 2);
    EXPECT_EQ(group.focusedIndex(), 0) << "down on the slider: the next widget, round to the first";
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    step(group, emptySpace(), Button::None, 1);
    EXPECT_EQ(group.focusedIndex(), 3);
    step(group, emptySpace(), Button::None, 1);
    EXPECT_EQ(group.focusedIndex(), 2) << "up on the slider: the previous widget";
    // Leaving the slider by up or down must not touch its value, so the count is still the two
    // calls made by right and left.
    EXPECT_EQ(calls(3), 2);
    for (int i = 0; i < 3; ++i)
        step(group, emptySpace());
    EXPECT_TRUE(widget(2).isFocused()) << "a resting pointer leaves the keys' focus alone";

    // Resting on another widget does not take it back either; the pointer's next move does.
    step(group, at(0));
    step(group, at(0), Button::None, 2);
    EXPECT_EQ(group.focusedIndex(), 1);
    step(group, at(0));
    EXPECT_EQ(group.focusedIndex(), 1);
    takeEffects();
    // Three units along the same button is enough: what matters is that the pointer moved, not
    // that it came onto another widget.
    step(group, {at(0).x + layers().toCameraX(3), at(0).y});
    EXPECT_EQ(group.focusedIndex(), 0);
    EXPECT_EQ(takeEffects(), (Effects{0}));

    // The wheel comes first when both are pressed.
    frame();
    key(4);
    key(10);
    EXPECT_EQ(group.pollNavigation(), 10);
    frame();
    EXPECT_EQ(group.pollNavigation(), MenuWidgetGroup::kNoAction);
}

// Enter and Space act on the focused widget, which is also the marked one, wherever the pointer
// is. Each check also watches the other button's count, so an activation of the wrong widget would
// show.
TEST_F(Groups, EnterAndSpaceActivateTheMarkedWidgetUnlessTheGroupLeavesThemToTheDialog)
{
    // The keys move the focus to button B, Enter activates it with the press sound.
    step(group, emptySpace());
    step(group, emptySpace(), Button::None, 2);
    ASSERT_EQ(group.focusedIndex(), 1);
    takeEffects();
    step(group, emptySpace(), Button::None, 11);
    EXPECT_EQ(calls(1), 1);
    EXPECT_EQ(calls(0), 0);
    EXPECT_EQ(takeEffects(), (Effects{1}));
    // With the pointer resting on A the focus is A's: Enter activates A.
    step(group, at(0));
    step(group, at(0), Button::None, 11);
    EXPECT_EQ(calls(0), 1);
    // The pointer on B, then off every widget: B keeps its mark, and Enter (or Space) takes B,
    // the widget that shows it.
    step(group, at(1));
    step(group, emptySpace());
    ASSERT_TRUE(base(1).focusHighlight()->isVisible());
    EXPECT_FALSE(base(0).focusHighlight()->isVisible());
    step(group, emptySpace(), Button::None, 11);
    EXPECT_EQ(calls(1), 2);
    step(group, emptySpace(), Button::None, 13);
    EXPECT_EQ(calls(1), 3) << "Space";
    EXPECT_EQ(calls(0), 1);
    // A group inside a card leaves Enter and Space alone, for the dialog's OK.
    group.leaveEnterToTheDialog();
    for (uint8_t action : {11, 13}) {
        frame();
        key(action);
        EXPECT_FALSE(group.handleKeys());
    }
    EXPECT_EQ(calls(1), 3);
}

// The swing is measured from the frame that leaves the lowest alpha to the one that reaches the
// highest. The comparisons are exact, so the pulse has to stop on its bounds and not step past
// them; if it never met them, swing would stay 0 and the test would fail.
TEST_F(Groups, ThePulseStaysBetweenItsBoundsAndSwingsInAbout714Ms)
{
    float low = 1.0f, high = 0.0f;
    int rising = 0;
    bool counting = false;
    int swing = 0;
    // 1000 frames of 16 ms are 16 s. A rise and fall takes about 1.4 s, so the pulse meets both
    // bounds many times, and swing keeps the last complete rise.
    for (int i = 0; i < 1000; ++i) {
        const float before = group.pulseAlpha();
        step(group, at(0));
        low = std::min(low, group.pulseAlpha());
        high = std::max(high, group.pulseAlpha());
        if (before == MenuWidgetGroup::kLowAlpha && group.pulseAlpha() > before && !counting) {
            counting = true;
            rising = 0;
        }
        if (counting) {
            // The frame that leaves the bottom counts as the first of the rise, since this runs in
            // the same turn that set rising to 0.
            ++rising;
            if (group.pulseAlpha() == MenuWidgetGroup::kHighAlpha) {
                swing = rising;
                counting = false;
            }
        }
    }
    EXPECT_GE(low, 0.1f);
    EXPECT_LE(high, 0.6f);
    // 714 / 16 is about 44.6 frames, so with a tolerance of one frame both 44 (704 ms) and 45 (720
    // ms) pass.
    EXPECT_NEAR(swing * 16, 714, 16) << "frames of 16 ms from the bottom to the top";
    EXPECT_EQ(Toolkit::alphaOf(*base(0).focusHighlight()), uint8_t(group.pulseAlpha() * 255.0f))
        << "the widget under the pointer shows the pulse";
}

// With no widgets there is no focus to move or to read, so each of these calls must return without
// indexing the empty group.
TEST_F(Groups, AnEmptyGroupTakesNoInputButEscape)
{
    MenuWidgetGroup empty{GameServices::fromSingletons()};
    step(empty, at(0), Button::Press);
    EXPECT_FALSE(empty.handlePointer());
    EXPECT_FALSE(empty.onHold(at(0).x, at(0).y));
    EXPECT_FALSE(empty.onRelease(at(0).x, at(0).y));
    empty.focusNext();
    empty.focusPrevious();
    empty.focusAfter(&widget(0));
    frame();
    key(10);
    EXPECT_FALSE(empty.handleKeys());
    // The wheel action from above is still down in this frame; Escape must be used all the same.
    key(12);
    EXPECT_TRUE(empty.handleKeys());
}

// A screen's input step whose callbacks pop the screen: the group, its widgets and their shapes go
// while the group is running them. Under AddressSanitizer any touch of them afterwards fails.
class Leaving : public WidgetFixture {
protected:
    // Members are destroyed in reverse order, so the widgets go before the group that holds
    // pointers to them. The group's own destruction must therefore not touch its widgets.
    struct Screen {
        MenuWidgetGroup group{GameServices::fromSingletons()};
        std::vector<Made> made;
    };
    // A screen of a button, a slider and a list, each of whose callbacks deletes the screen.
    std::unique_ptr<Screen> open()
    {
        auto screen = std::make_unique<Screen>();
        screen->made.push_back(button(20, 20));
        screen->made.push_back(slider(20, 70));
        screen->made.push_back(list(20, 120));
        for (Made& m : screen->made) {
            // The lambda captures the fixture, not the screen, and does nothing after the reset,
            // because the widget and the group that are running it are gone by then.
            m.counter->then = [this] { popped.reset(); };
            screen->group.add(m.widget.get());
        }
        // Escape is the sharpest case: the group holds this callback itself and is deleted while
        // calling it.
        screen->group.setBackCallback([this] { popped.reset(); });
        return screen;
    }
    // One frame of the screen's input step, as long as the screen is there.
    void input(Kestra::Vec2 at, Button button = Button::None, uint8_t action = 0)
    {
        // A screen that went too early, on a press for instance, fails here instead of being used
        // through a null pointer. The assertion ends this helper, not the test that called it.
        ASSERT_TRUE(popped);
        step(popped->group, at, button, action);
    }
public:
    // Public because the list row's callback reaches it through a Leaving pointer, and a test
    // class derived from Leaving may not use a protected member that way.
    std::unique_ptr<Screen> popped;
};

TEST_F(Leaving, CallbacksThatDeleteTheGroupEndItsWorkAtOnce)
{
    popped = open();
    input(emptySpace(), Button::None, 12);
    EXPECT_FALSE(popped) << "Escape";

    popped = open();
    // The position is copied out beforehand, since made is deleted along with the screen.
    const Kestra::Vec2 onButton = popped->made[0].at;
    input(onButton, Button::Press);
    input(onButton, Button::Release);
    EXPECT_FALSE(popped) << "a tap on the button";

    popped = open();
    const Kestra::Vec2 onSlider = popped->made[1].at;
    // A press alone does not call a slider back, so the screen outlives it; the first held frame
    // runs the callback and deletes it.
    input(onSlider, Button::Press);
    input(onSlider, Button::Hold);
    EXPECT_FALSE(popped) << "a slider dragged";

    popped = open();
    // One step on from the button is the slider, and with that focus the right key changes its
    // value and so runs its callback.
    popped->group.focusNext();
    input(emptySpace(), Button::None, 4);
    EXPECT_FALSE(popped) << "a slider stepped by a key";

    popped = open();
    const Kestra::Vec2 onList = popped->made[2].at;
    input(onList, Button::Press);
    input(onList, Button::Release);
    EXPECT_FALSE(popped) << "a list chosen";

    // A list row whose callback pops the screen as the pointer comes onto it.
    popped = open();
    Rows& rows = *popped->made[2].rows;
    auto& menu = static_cast<MenuList&>(*popped->made[2].widget);
    // The list was made with other callbacks, so its visuals are released before they are created
    // again with a row callback that pops the screen.
    menu.releaseVisuals();
    // A static needs no capture, so the lambda below stays without one. It is assigned on its own
    // line because a static's initializer runs once, and would keep an old fixture if the test
    // were repeated.
    static Leaving* self;
    self = this;
    menu.createVisuals(0, sprite(19), [](ListItem*) { self->popped.reset(); }, nullptr);
    // One row height below the point used for the list, so the pointer comes onto another row. No
    // button is pressed: the hover alone activates the row and runs its callback.
    const Kestra::Vec2 row1 = {onList.x, onList.y + rows[1].h};
    input(row1);
    EXPECT_FALSE(popped) << "hovering a row";
}

}  // namespace
