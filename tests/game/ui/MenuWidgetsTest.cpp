// The menu widgets: when a press arms them and a release fires them, check boxes and radio buttons,
// the radio groups' key mapping, the slider's arithmetic, the list's chosen row and marker, and
// widgets focused before their shapes exist.
#include "tests/game/ui/WidgetKit.h"

#include <gtest/gtest.h>

namespace {

using namespace ToolkitTest;

using MenuWidgets = WidgetFixture;

// Runs every kind of widget through every script, 30 runs, and compares the callback count with
// the table. Each run has a fresh widget and group, so nothing armed or focused in one script
// carries into the next.
TEST_F(MenuWidgets, WhichScriptsOfPressHoldAndReleaseActivateEachKindOfWidget)
{
    // Frames: the pointer's place and the left button there.
    struct Frame {
        // True puts the pointer at the widget's own point, false at a spot of empty space.
        bool onWidget;
        Button button;
    };
    using Script = std::vector<Frame>;
    // A press followed directly by a release, with no held frame between them; a widget that fires
    // only after a hold would fail here.
    const Script tap = {{true, Button::Press}, {true, Button::Release}};
    const Script held = {{true, Button::Press}, {true, Button::Hold}, {true, Button::Release}};
    // The press lands on empty space and the pointer comes onto the widget with the button already
    // down, so only the held frame over it can arm it.
    const Script enter = {{false, Button::Press}, {false, Button::Hold}, {true, Button::Hold}, {true, Button::Release}};
    const Script dragOut = {{true, Button::Press}, {true, Button::Hold}, {false, Button::Hold}, {false, Button::Release}};
    // Pressed once and let go elsewhere; later a press elsewhere is released as the pointer comes
    // onto the widget, with no frame held over it.
    const Script late = {{true, Button::Press},   {false, Button::Release}, {false, Button::None},
                         {false, Button::Press},  {false, Button::Hold},    {true, Button::Release}};
    // The order here is the order of the names and of each kind's calls; a new script needs an
    // entry at the same index in all three.
    const Script scripts[] = {tap, held, enter, dragOut, late};
    const char* names[] = {"tap", "held", "enter", "drag out", "late release"};

    struct Kind {
        const char* name;
        std::function<Made()> make;
        // How often the callback must have run by the end of each script, indexed like scripts.
        int calls[5];
    };
    // The last column tells the kinds apart. In the late script the only press on the widget comes
    // in its first frame. The button, check box and radio button have lost that arming by the
    // final release and give 0; the icon button, slider and list still answer it and give 1.
    const Kind kinds[] = {
        {"button", [] { return button(100, 100); }, {1, 1, 1, 0, 0}},
        {"check box", [] { return checkbox(100, 100); }, {1, 1, 1, 0, 0}},
        {"radio button", [] { return radio(100, 100); }, {1, 1, 1, 0, 0}},
        {"icon button", [] { return texButton(100, 100); }, {1, 1, 1, 0, 1}},
        // A focused slider is armed: every held frame over it and the release run its callback (a
        // hold that comes onto it focuses it first).
        {"slider", [] { return slider(100, 100); }, {1, 2, 2, 1, 1}},
        // Armed by a press or hold on its selected row.
        {"list", [] { return list(100, 100); }, {1, 1, 1, 0, 1}},
    };
    for (const Kind& kind : kinds) {
        for (size_t s = 0; s < std::size(scripts); ++s) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << names[s]);
            // Declared before the group, which is given a bare pointer: locals are destroyed in
            // reverse order, so the widget outlives the group.
            Made made = kind.make();
            MenuWidgetGroup group{GameServices::fromSingletons()};
            group.add(made.widget.get());
            for (const Frame& f : scripts[s])
                step(group, f.onWidget ? made.at : emptySpace(), f.button);
            EXPECT_EQ(made.counter->calls, kind.calls[s]);
        }
    }
}

// Checks the order inside activate, toggle first and callback second, and that the checked state
// lives in the widget and not in its shapes.
TEST_F(MenuWidgets, ACheckBoxTogglesBeforeItsCallbackAndKeepsItsStateAcrossItsShapes)
{
    Made made = checkbox(50, 50);
    auto& box = static_cast<MenuCheckbox&>(*made.widget);
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(box.tick()->isVisible());
    bool checkedInCallback = false;
    // Runs from within the callback and records what a menu's handler would read there. If the box
    // toggled after calling back, this would still see the old state, false.
    made.counter->then = [&] { checkedInCallback = box.isChecked(); };
    box.activate();
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(checkedInCallback);
    EXPECT_TRUE(box.tick()->isVisible());
    box.activate();
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(made.counter->calls, 2);

    box.setChecked(true);
    // The box is checked at this point, so the shapes made next have to take up a state that was
    // set before they existed.
    box.releaseVisuals();
    EXPECT_EQ(onLayer(0), 0u) << "its shapes left the layer";
    box.createVisuals(0, L"Again", sprite(7), sprite(9), sprite(8));
    EXPECT_TRUE(box.tick()->isVisible()) << "checked survives the shapes";
    // The new caption belongs at the box's own place plus an offset, 35 across by the design
    // conversion and 17 down by the camera conversion. The two axes use different conversions
    // here.
    EXPECT_NEAR(box.caption()->position().x, atX(50) + layers().designX(35), 1e-5f);
    EXPECT_NEAR(box.caption()->position().y, atY(50) + layers().toCameraY(17), 1e-5f);
}

// Activates members 0, 2 and 2 again: the group must move the check from 0 to 2, and a repeat must
// neither uncheck the member nor skip its callback.
TEST_F(MenuWidgets, ARadioButtonChecksItselfUnchecksTheOthersAndCallsBackEachTime)
{
    // Declared before the buttons that are given its address, so it is destroyed after them.
    MenuRadioGroup group(true);
    Made made[3] = {radio(50, 50, &group), radio(100, 50, &group), radio(150, 50, &group)};
    auto r = [&](int i) -> MenuRadioButton& { return static_cast<MenuRadioButton&>(*made[i].widget); };
    r(0).activate();
    r(2).activate();
    EXPECT_FALSE(r(0).isChecked());
    EXPECT_FALSE(r(0).dot()->isVisible());
    EXPECT_TRUE(r(2).isChecked());
    EXPECT_TRUE(r(2).dot()->isVisible());
    r(2).activate();
    EXPECT_TRUE(r(2).isChecked()) << "activating the checked one keeps it checked";
    // One call from its first activation and one from the repeat. Member 1 stays at 0, so being in
    // the group does not run a button's callback.
    EXPECT_EQ(made[2].counter->calls, 2);
    EXPECT_EQ(made[1].counter->calls, 0);
    EXPECT_EQ(group.members().size(), 3u);
    EXPECT_NEAR(r(1).caption()->position().x, atX(100) + layers().designX(35), 1e-5f);
    EXPECT_NEAR(r(1).caption()->position().y, atY(50) + layers().designY(3), 1e-5f);
}

// Along the group's direction a key asks for the previous or next widget; across it, a key names
// the group's first member as the one to go before, or its last as the one to go after. All three
// members are tried, since the answer must not depend on which one has the key.
TEST_F(MenuWidgets, RadioGroupsMapTheDirectionKeysAlongAndAcrossTheGroup)
{
    struct Expect {
        bool previous, next;
        // For example up in a horizontal group gives before = 0 from every member: the focus is to
        // go before member 0, which leaves the whole row in one step.
        int before, after;  // member index, -1 for none
    };
    // For actions 1 up, 2 down, 3 left, 4 right.
    const Expect horizontal[4] = {{false, false, 0, -1}, {false, false, -1, 2}, {true, false, -1, -1},
                                  {false, true, -1, -1}};
    // The horizontal table with its pairs exchanged: up and down now run along the group, left and
    // right across it.
    const Expect vertical[4] = {{true, false, -1, -1}, {false, true, -1, -1}, {false, false, 0, -1},
                                {false, false, -1, 2}};
    for (const bool isHorizontal : {true, false}) {
        MenuRadioGroup group(isHorizontal);
        Made made[3] = {radio(50, 50, &group), radio(100, 50, &group), radio(150, 50, &group)};
        for (int member = 0; member < 3; ++member) {
            auto& button = static_cast<MenuRadioButton&>(*made[member].widget);
            for (uint8_t action = 1; action <= 4; ++action) {
                // The action is cast to int because a uint8_t would be streamed as a character and
                // not as a number.
                SCOPED_TRACE(testing::Message() << (isHorizontal ? "horizontal" : "vertical") << ", member "
                                                << member << ", action " << int(action));
                // Actions count from 1 and the tables from 0.
                const Expect e = (isHorizontal ? horizontal : vertical)[action - 1];
                button.onAction(action);
                // Each take call hands over a request and clears it, so reading all four here also
                // leaves the button clean for the next action.
                EXPECT_EQ(button.takeFocusPrevious(), e.previous);
                EXPECT_EQ(button.takeFocusNext(), e.next);
                EXPECT_EQ(button.takeFocusBefore(), e.before < 0 ? nullptr : made[e.before].widget.get());
                EXPECT_EQ(button.takeFocusAfter(), e.after < 0 ? nullptr : made[e.after].widget.get());
                EXPECT_EQ(button.takeFocusBefore(), nullptr) << "taken and cleared";
            }
            // An action that is no direction must leave no request behind.
            button.onAction(9);
            EXPECT_FALSE(button.takeFocusNext());
            EXPECT_FALSE(button.takeFocusPrevious());
        }
    }
    // Alone, a radio button maps the keys as a button does.
    Made alone = radio(50, 100);
    // With no group there is no first or last member to go around, so up becomes plain previous
    // and right plain next.
    alone.widget->onAction(1);
    EXPECT_TRUE(alone.widget->takeFocusPrevious());
    alone.widget->onAction(4);
    EXPECT_TRUE(alone.widget->takeFocusNext());
}

// Covers the way from a pointer's x to a value and from a value to the knob's x, with clamping at
// both ends, and which of the calls run the callback.
TEST_F(MenuWidgets, TheSliderMapsPressesAndStepsToValuesWithinItsRange)
{
    Made made = slider(100, 100, 0.5f);
    auto& s = static_cast<MenuSoundSlider&>(*made.widget);
    // The track starts 10 camera units to the right of the place the slider was made at.
    const float trackX = atX(100) + layers().toCameraX(10);
    // A press is measured from this far inside the track, while the knob is placed from the
    // track's start; the two differ by the inset.
    const float inset = layers().designX(15);
    // The distance the knob covers between the lowest and the highest value. For the range 0 to 1,
    // value = (x - trackX - inset) / travel, and the knob stands at trackX + value * travel.
    const float travel = layers().toCameraX(200) - inset;
    const float knobY = atY(100) + layers().toCameraY(20) - layers().designY(7);
    EXPECT_NEAR(s.knob()->x(), trackX + travel * 0.5f, 1e-5f) << "placed at its value";
    EXPECT_NEAR(s.knob()->y(), knobY, 1e-5f);
    struct Case {
        float x;
        float value;
        float knobOffset;
    };
    // The first and last presses lie outside the usable part and are held at 0 and 1. The middle
    // one, at inset + travel / 2, gives 0.5 and puts the knob at travel / 2, without the inset.
    for (const Case c : {Case{trackX - 0.1f, 0.0f, 0.0f}, Case{trackX + inset, 0.0f, 0.0f},
                         Case{trackX + inset + travel / 2, 0.5f, travel / 2}, Case{trackX + inset + travel, 1.0f, travel},
                         Case{trackX + 10.0f, 1.0f, travel}}) {
        SCOPED_TRACE(c.x - trackX);
        s.press(c.x, 0.0f, false);
        EXPECT_NEAR(s.value(), c.value, 1e-5f);
        EXPECT_NEAR(s.knob()->x(), trackX + c.knobOffset, 1e-5f);
        // The highlight is a sprite of its own and has to be moved along with the knob on each
        // press.
        EXPECT_NEAR(s.knobHighlight()->x(), s.knob()->x(), 1e-6f);
    }
    EXPECT_EQ(made.counter->calls, 0) << "presses run no callback";

    // The right key adds a step of 0.1 and the sum is held at the maximum. The count of 1
    // afterwards also shows that setValue runs no callback and a key step does.
    s.setValue(0.95f);
    s.onAction(4);
    EXPECT_FLOAT_EQ(s.value(), 1.0f) << "right: not 1.05";
    EXPECT_EQ(made.counter->calls, 1);
    EXPECT_NEAR(s.knob()->x(), trackX + travel, 1e-5f);
    s.setValue(0.05f);
    s.onAction(3);
    EXPECT_FLOAT_EQ(s.value(), 0.0f) << "left";
    EXPECT_EQ(made.counter->calls, 2);
    // Up and down do not touch the value: they ask for a focus move, and the count is still 2
    // after them.
    s.onAction(1);
    EXPECT_TRUE(s.takeFocusPrevious()) << "up";
    s.onAction(2);
    EXPECT_TRUE(s.takeFocusNext()) << "down";
    s.onAction(9);
    EXPECT_EQ(made.counter->calls, 2);
    s.setValue(7.0f);
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
    // The value is 1, held there from 7 by the old maximum; in the range 0 to 2 that is halfway,
    // so the knob must be placed anew.
    s.setRange(0.0f, 2.0f, 1.0f);
    EXPECT_NEAR(s.knob()->x(), trackX + travel / 2, 1e-5f);
    // Maximum minus minimum is 0 here, so the knob's share of the way cannot be had by dividing by
    // it.
    s.setRange(1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(s.knob()->x(), trackX, 1e-5f) << "a range of no width keeps the knob at the start";
}

// The frame needs both conditions, visible and focused; the test turns them on and off one after
// the other.
TEST_F(MenuWidgets, TheSlidersFrameShowsOnlyWhileItIsFocused)
{
    Made made = slider(100, 100);
    auto& s = static_cast<MenuSoundSlider&>(*made.widget);
    EXPECT_FALSE(s.frame()->isVisible());
    // Showing a slider must not switch on every sprite: the knob appears, while the frame and the
    // knob's highlight wait for the focus.
    s.setVisible(true);
    EXPECT_FALSE(s.frame()->isVisible()) << "shown, but not focused";
    EXPECT_FALSE(s.knobHighlight()->isVisible());
    EXPECT_TRUE(s.knob()->isVisible());
    s.setFocused(true);
    EXPECT_TRUE(s.frame()->isVisible());
    EXPECT_TRUE(s.isArmed());
    // The slider is still focused here, so hiding has to win over the focus.
    s.setVisible(false);
    EXPECT_FALSE(s.frame()->isVisible());
    EXPECT_FALSE(s.knob()->isVisible());
    s.releaseVisuals();
    EXPECT_EQ(onLayer(0), 0u);
}

// The chosen row, set by activate, is kept apart from the selected row, which select moves. The
// marker belongs to the chosen one and shows only while marking is on and that row is inside the
// window.
TEST_F(MenuWidgets, AMenuListKeepsItsChosenRowAndShowsItsMarkerOnlyWhenActiveAndInTheWindow)
{
    Made made = list(100, 60);
    auto& l = static_cast<MenuList&>(*made.widget);
    EXPECT_EQ(l.chosen(), MenuList::kNone);
    EXPECT_FALSE(l.marker()->isVisible());

    l.select(3);
    // Takes the selected row as the chosen one and hands that same row object to the callback.
    l.activate();
    EXPECT_EQ(l.chosen(), 3);
    EXPECT_EQ(made.counter->row, &(*made.rows)[3]);
    EXPECT_FALSE(l.marker()->isVisible()) << "not before the next placement";
    l.setRowMarked(true);
    EXPECT_TRUE(l.marker()->isVisible());
    EXPECT_FLOAT_EQ(l.marker()->y(), (*made.rows)[3].y);
    // Moves the selection and scrolls the window to the top. With five rows and three in view,
    // rows 0 to 2 are shown and row 3 is not, yet it remains the chosen one.
    l.select(0);
    EXPECT_FALSE(l.marker()->isVisible()) << "the chosen row left the window";
    // Scrolls to rows 2 to 4, so the chosen row 3 is in view again and its marker returns without
    // a new activation.
    l.select(4);
    EXPECT_TRUE(l.marker()->isVisible());
    l.setRowMarked(false);
    EXPECT_FALSE(l.marker()->isVisible());
    // Marking must be on when the shapes are released, or the check after they are made again
    // would not show that it was kept.
    l.setRowMarked(true);

    // Left and entered again: the choice and its marker stay.
    l.releaseVisuals();
    // Releasing also clears the selected flag of every row, while the list itself goes on
    // remembering its choice.
    EXPECT_EQ(onLayer(0), 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE((*made.rows)[size_t(i)].selected);
    l.createVisuals(0, sprite(19), nullptr, [c = made.counter.get()](ListItem* row) { Counter::countRow(c, row); });
    EXPECT_EQ(l.chosen(), 3);
    EXPECT_TRUE(l.markerActive());
    EXPECT_TRUE(l.marker()->isVisible());

    // Activated with no row selected: none chosen, the callback gets null.
    Rows rows(4, layers().toCameraX(200), layers().toCameraY(40));
    Counter counter;
    // Set to a real row first, so that finding null afterwards proves the callback was run with
    // null and not merely left the field alone.
    counter.row = &rows[0];
    // The list works on the rows through a pointer, so they are declared before it and outlive it.
    MenuList none(GameServices::fromSingletons(), &rows, atX(300), atY(60), 2 * layers().toCameraY(40));
    none.createVisuals(1, sprite(19), nullptr, [c = &counter](ListItem* row) { Counter::countRow(c, row); });
    none.activate();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.row, nullptr);
    EXPECT_EQ(none.chosen(), MenuList::kNone);
    EXPECT_FALSE(none.marker()->isVisible());
    none.releaseVisuals();
}

// Covers the focus highlight, the margins the scroll bar adds to the hit area, the wheel's
// throttle and the highlight's tint.
TEST_F(MenuWidgets, TheListsHighlightShowsWhileItHasTheFocusAndItsHitAreaCoversItsBar)
{
    Made made = list(100, 60);
    auto& l = static_cast<MenuList&>(*made.widget);
    EXPECT_FALSE(l.list().highlight()->isVisible());
    l.setFocused(true);
    EXPECT_TRUE(l.list().highlight()->isVisible());
    l.setFocused(false);
    EXPECT_FALSE(l.list().highlight()->isVisible());

    // The right edge of the rows themselves; hits beyond it can come only from the margin for the
    // bar.
    const float right = atX(100) + layers().toCameraX(200);
    EXPECT_TRUE(l.hitTest(right + layers().designX(39), atY(60) - layers().designY(17)));
    // Together with the hit at 39 this puts the margin's edge between 39 and 41 design units past
    // the rows.
    EXPECT_FALSE(l.hitTest(right + layers().designX(41), atY(60)));
    // Two rows in a window of three all fit, so this list needs no bar and its hit area shrinks to
    // the rows' own rectangle.
    Rows few(2, layers().toCameraX(200), layers().toCameraY(40));
    MenuList still(GameServices::fromSingletons(), &few, atX(300), atY(60), 3 * layers().toCameraY(40));
    EXPECT_FALSE(still.hitTest(atX(300) + 1e-3f, atY(60) - 1e-3f)) << "no margins without a bar";
    EXPECT_FALSE(still.hitTest(atX(300) + layers().toCameraX(201), atY(61)));
    EXPECT_TRUE(still.hitTest(atX(300) + 1e-3f, atY(60) + 1e-3f));

    // The wheel goes through the throttle, which only the group's pulse advances.
    l.onAction(10);
    EXPECT_EQ(l.list().first(), 0);
    // The first wheel action was refused and the list stayed at row 0. Moving the clock alone is
    // not enough: setAlpha, which the group calls for its pulse, has to pass the time on before
    // the same action scrolls by one.
    timer.step(101.0f);
    l.setAlpha(0.3f);
    l.onAction(10);
    EXPECT_EQ(l.list().first(), 1);
    // The group's pulse tints the highlight, held at 0.3 where it would fade lower: the lit row
    // never fades into the rows beside it.
    const std::pair<float, int> tints[] = {{0.1f, 76}, {0.2f, 76}, {0.45f, 114}, {0.6f, 153}};
    for (const auto& [alpha, byte] : tints) {
        l.setAlpha(alpha);
        // The larger of alpha and 0.3, times 255, with the fraction dropped: 0.1 becomes 0.3 and
        // gives 76 from 76.5, while 0.45 gives 114 from 114.75.
        EXPECT_EQ(Toolkit::alphaOf(*l.list().highlight()), byte) << "group alpha " << alpha;
    }
}

// Presses where arrow and bar overlap and holds there, then does the same from the bar alone, so
// that guarding the arrow cannot quietly stop the bar from being dragged.
TEST_F(MenuWidgets, AClickHeldOnAListsArrowStepsItOnceWhereverTheArrowMeetsTheBar)
{
    // A player's click lasts a few frames: the press steps the list, the frames the button stays
    // down are a hold on the same spot. The down arrow's top reaches into the bar's area, where a
    // hold that began on the bar drags it: a hold that began on an arrow must not (the list once
    // jumped to its end on an ordinary click of its down arrow).
    Made made = list(100, 60);
    auto& l = static_cast<MenuList&>(*made.widget);
    const TexButton& down = *l.list().downButton();
    const SpriteHandle& track = *l.list().track();
    // The middle of the arrow, just below its top edge, which is the strip it shares with the bar.
    const Kestra::Vec2 on = {down.x() + down.width() / 2, down.y() + 1e-3f};
    // Without the overlap the hold below could not reach the bar and the test would pass for
    // nothing, so it stops here.
    ASSERT_LE(on.y, track.y() + track.height()) << "the arrow's top lies on the bar";
    l.press(on.x, on.y, false);
    // Taken after the press, so the check compares the held frames with the step already made.
    const uint8_t stepped = l.list().first();
    for (int frame = 0; frame < 6; ++frame)
        l.press(on.x, on.y, true);
    EXPECT_EQ(l.list().first(), stepped) << "the hold dragged the bar";

    // A hold that began on the bar still drags it.
    l.press(track.x() + track.width() / 2, track.y() + 1e-4f, false);
    EXPECT_EQ(l.list().first(), 0);
    // The third argument marks a hold, so this continues the press above as a drag. At the bar's
    // bottom the first row shown is 5 - 3 = 2.
    l.press(track.x() + track.width() / 2, track.y() + track.height(), true);
    EXPECT_EQ(l.list().first(), 2) << "the bar's bottom shows the last rows";
}

// In the card variant the shapes become children of a given scene group and not of a layer;
// releasing must take out exactly what was added.
TEST_F(MenuWidgets, TheCardVariantsDrawIntoTheCardsSceneGroup)
{
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> card = new Kestra::Graphics2D::Scene2D();
    Counter counter;
    MenuRadioButton radio(GameServices::fromSingletons(), atX(10), atY(10), [c = &counter] { Counter::count(c); });
    radio.createCardVisuals(card, L"Velmo", sprite(35), sprite(37), sprite(36));
    EXPECT_EQ(card->children().size(), 4u) << "box, highlight, dot, caption";
    Rows rows(4, layers().toCameraX(200), layers().toCameraY(40));
    MenuList list(GameServices::fromSingletons(), &rows, atX(100), atY(10), 2 * layers().toCameraY(40));
    list.createCardVisuals(card, sprite(19), nullptr, [c = &counter](ListItem* row) { Counter::countRow(c, row); });
    // The rows are added through the list, starting with row 0. These recording rows only log and
    // draw nothing, so the children counted next are all the list's own.
    EXPECT_EQ(rows.take().front(), "add 0");
    // The list's 12 are 3 for track, highlight and marker, 2 * 4 for the arrows and 1 for the
    // thumb, on top of the radio button's 4.
    EXPECT_EQ(card->children().size(), 4u + 12) << "track, highlight, marker, two arrows of four, thumb";
    EXPECT_EQ(onLayer(0), 0u);
    radio.releaseVisuals();
    list.releaseVisuals();
    EXPECT_EQ(card->children().size(), 0u);
}

// Focus, alpha and mark are set while there are no sprites to show them, so each widget has to
// remember them and apply them when its shapes are made.
TEST_F(MenuWidgets, AWidgetFocusedBeforeItsShapesExistShowsItsHighlightWhenTheyAreMade)
{
    Counter counter;
    const auto count = [c = &counter] { Counter::count(c); };
    MenuButton button(GameServices::fromSingletons(), atX(10), atY(10), count);
    MenuCheckbox box(GameServices::fromSingletons(), atX(10), atY(60), count);
    MenuRadioButton radio(GameServices::fromSingletons(), atX(10), atY(90), count);
    MenuTexButton icon(GameServices::fromSingletons(), atX(10), atY(120), count);
    MenuSoundSlider slider(GameServices::fromSingletons(), MenuSoundSlider::Setup{.frameX = atX(10),
                                                  .frameY = atY(160),
                                                  .x = atX(20),
                                                  .y = atY(170),
                                                  .w = 0.5f,
                                                  .h = 0.1f,
                                                  .minimum = 0.0f,
                                                  .maximum = 1.0f,
                                                  .step = 0.1f,
                                                  .value = 0.5f,
                                                  .onChange = count});
    Rows rows(3, layers().toCameraX(200), layers().toCameraY(40));
    MenuList list(GameServices::fromSingletons(), &rows, atX(250), atY(10), 3 * layers().toCameraY(40));
    button.setMarked(true);
    // Each widget gets a group of its own because adding it as the first one focuses it. The group
    // is gone at the end of each pass, and the widget has to keep the focus.
    for (IMenuWidget* widget : std::initializer_list<IMenuWidget*>{&button, &box, &radio, &icon, &slider, &list}) {
        MenuWidgetGroup group{GameServices::fromSingletons()};
        group.add(widget);
        widget->setAlpha(0.5f);
        EXPECT_TRUE(widget->isFocused());
    }
    button.createVisuals(0, sprite(18), sprite(19), L"Later", 1.0f);
    box.createVisuals(0, L"", sprite(7), sprite(9), sprite(8));
    radio.createVisuals(0, L"", sprite(35), sprite(37), sprite(36));
    icon.attach(0, nullptr, sprite(31), sprite(12));
    slider.attach(0, sprite(50), sprite(51), sprite(52));
    list.createVisuals(0, sprite(19), nullptr, nullptr);
    list.select(1);
    // These four share the base class's highlight; the slider and the list have their own sprites
    // for it and are checked separately.
    for (const MenuWidgetBase* widget : std::initializer_list<const MenuWidgetBase*>{&button, &box, &radio, &icon})
        EXPECT_TRUE(widget->focusHighlight()->isVisible());
    EXPECT_TRUE(button.marker()->isVisible()) << "marked before, shown now";
    EXPECT_EQ(button.marker()->material()->colour.g, 255);
    // The marker does not take the 0.5 set earlier, which would give 127.
    EXPECT_EQ(button.marker()->material()->colour.a, 51);
    EXPECT_TRUE(slider.frame()->isVisible());
    EXPECT_TRUE(slider.knobHighlight()->isVisible());
    EXPECT_TRUE(list.list().highlight()->isVisible());
    // Focusing, marking and making shapes must not count as an activation.
    EXPECT_EQ(counter.calls, 0);

    // An icon without a face is hit on its highlight, and its icon is centred in it.
    const SpriteHandle& highlight = *icon.focusHighlight();
    EXPECT_TRUE(icon.hitTest(highlight.x() + highlight.width(), highlight.y()));
    EXPECT_FALSE(icon.hitTest(highlight.x() + highlight.width() + 1e-3f, highlight.y()));
    EXPECT_NEAR(icon.icon()->x(), highlight.x(), 1e-6f) << "the icon is as wide as the highlight";
    // A new icon of another width must be centred again: it moves right by half the difference
    // between the highlight's width and its own.
    icon.setIcon(sprite(0));
    EXPECT_NEAR(icon.icon()->x(), highlight.x() + (highlight.width() - frameSize(0).x) / 2, 1e-6f);

    button.releaseVisuals();
    box.releaseVisuals();
    radio.releaseVisuals();
    icon.releaseVisuals();
    slider.releaseVisuals();
    list.releaseVisuals();
    EXPECT_EQ(onLayer(0), 0u) << "every widget took its shapes off the layer";
    // With the shapes gone these setters have no sprite to work on and must still return normally.
    button.setFocused(false);
    button.setAlpha(0.2f);
    button.setMarked(false);
}

}  // namespace
