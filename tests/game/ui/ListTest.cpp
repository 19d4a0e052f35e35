// The scrolling list: its window of whole rows and its controls, scrolling by the wheel under the
// 100 ms throttle, by the arrows and by dragging, hover and press selection, and the order in which
// it drives its rows.
#include "game/ui/List.h"
#include "game/ui/MenuList.h"
#include "tests/game/ui/RecordingRows.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace ToolkitTest;

// The fixture for the List tests. Sizes are given in design units and converted through layers(),
// so the expected values follow its scale. The list receives its rows as a bare pointer; each test
// declares the rows before the list, so that the list is destroyed while its rows still exist.
class Lists : public Fixture {
protected:
    // Rows 200 x 40 pixels, the list at 20, 40 design units.
    float rowW() const { return layers().toCameraX(200); }
    float rowH() const { return layers().toCameraY(40); }
    float left() const { return atX(20); }
    float top() const { return atY(40); }

    // heightInRows may be a fraction. A value such as 4.6 offers the list a height between two
    // whole rows, which is how the rounding down is reached.
    std::unique_ptr<List> makeList(Rows& rows, float heightInRows)
    {
        return std::make_unique<List>(GameServices::fromSingletons(), &rows, left(), top(), heightInRows * rowH());
    }
    std::unique_ptr<Rows> makeRows(int count) { return std::make_unique<Rows>(count, rowW(), rowH()); }
    static void attach(List& list)
    {
        // The third argument is the callback run with an activated row. None is given here; tests
        // that use this helper read the counters kept by the rows instead.
        list.attachToRenderLayer(0, sprite(26), nullptr);
    }
    // A point inside the row that stands at window position n.
    Kestra::Vec2 onRow(float n) const { return {left() + rowW() / 2, top() + (n + 0.5f) * rowH()}; }
    // Lets the throttle pass once.
    void wait(List& list, float milliseconds = 101.0f)
    {
        // Both calls are needed: the list's scroll timer advances in update(), so stepping the
        // clock alone leaves the throttle closed. The default of 101 ms lies just past the 100 ms
        // limit.
        timer.step(milliseconds);
        list.update();
    }
    void wheel(uint8_t action)
    {
        // Starting a new frame first drops the key of the frame before, so the list sees this one
        // wheel action. Action 10 scrolls down, 9 up.
        frame();
        key(action);
    }
};

// The span is the whole rows that fit, capped by the row count, minus one; when not even one row
// fits it is count - 1. The bar and arrows show when count is greater than span + 1.
TEST_F(Lists, TheWindowHoldsWholeRowsAndTheBarShowsOnlyWhenRowsAreHidden)
{
    struct Case {
        float heightInRows;
        int count;
        // The offset of the window's last row from its first, so span + 1 rows are shown: a span
        // of 3 means four rows.
        int span;
        // The height the list keeps, in rows. It is cut down to whole rows but not to the rows
        // present: three rows in a window of four still store 4.
        float storedRows;
        bool bar;
    };
    const Case cases[] = {
        {4.0f, 8, 3, 4.0f, true},    // an exact multiple
        {4.6f, 8, 3, 4.0f, true},    // cut down to whole rows
        {0.5f, 8, 7, 0.0f, false},   // below one row: no window, every row shown
        {4.0f, 4, 3, 4.0f, false},   // span + 1 rows
        {4.0f, 3, 2, 4.0f, false},   // fewer
        {4.0f, 5, 3, 4.0f, true},    // one more
        {300.0f, 8, 7, 300.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heightInRows << " rows high, " << c.count << " rows");
        auto rows = makeRows(c.count);
        auto list = makeList(*rows, c.heightInRows);
        EXPECT_EQ(list->span(), c.span);
        EXPECT_NEAR(list->height(), c.storedRows * rowH(), 1e-5f);
        attach(*list);
        EXPECT_EQ(list->track()->isVisible(), c.bar);
        EXPECT_EQ(list->thumb()->isVisible(), c.bar);
        EXPECT_EQ(list->upButton()->isVisible(), c.bar);
        EXPECT_EQ(list->downButton()->isVisible(), c.bar);
        // The window starts at row 0 here, so row i shows when i <= span. With 8 rows in a height
        // of 4.6, rows 0 to 3 show and rows 4 to 7 are hidden.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ((*rows)[size_t(i)].visible, i <= c.span) << "row " << i;

        // The arrows and the bar stand on a column centred 15 design units right of the rows.
        const float centre = left() + rowW() + layers().designX(15);
        const Kestra::Vec2 arrow = frameSize(List::kArrowFrame);
        // x() is a left edge, so half the frame's width is added to compare centres.
        EXPECT_NEAR(list->upButton()->x() + arrow.x / 2, centre, 1e-5f);
        EXPECT_NEAR(list->upButton()->y(), top() - layers().designY(18), 1e-5f);
        EXPECT_NEAR(list->downButton()->y(), top() + list->height() - layers().designY(10), 1e-5f);
        EXPECT_NEAR(list->track()->x() + list->track()->width() / 2, centre, 1e-5f);
        EXPECT_NEAR(list->track()->height(), list->height(), 1e-5f);
        // The flip is made in the texture coordinates: both arrows use the same part of the
        // texture with top and bottom exchanged.
        const Kestra::FrameRect up = list->upButton()->face()->node()->textureRect;
        const Kestra::FrameRect down = list->downButton()->face()->node()->textureRect;
        EXPECT_EQ(up.top, down.bottom) << "the up arrow is the down arrow upside down";
        EXPECT_EQ(up.bottom, down.top);
        // The cases all use layer 0, so a shape left behind would also spoil the count in the
        // cases that follow.
        list->detachFromRenderLayer();
        EXPECT_EQ(onLayer(0), 0u) << "everything the list put on the layer came off it";
    }
}

// A wheel step is taken once the scroll timer has passed 100 ms, and taking it sets the timer back
// to 0. A refused step still returns true, so the wheel action counts as used either way.
TEST_F(Lists, TheWheelScrollsOneRowPer100MsAndReportsEveryStep)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);

    // No update() has run yet, so the timer still stands at 0 and the first step is refused.
    wheel(10);
    EXPECT_TRUE(list->handleKeys()) << "used, though the throttle refused it";
    EXPECT_EQ(list->first(), 0);
    wait(*list);
    wheel(10);
    EXPECT_TRUE(list->handleKeys());
    EXPECT_EQ(list->first(), 1);
    EXPECT_EQ(list->scrollTimer(), 0.0f);
    wait(*list, 60.0f);
    wheel(10);
    EXPECT_TRUE(list->handleKeys()) << "a second step within 100 ms";
    EXPECT_EQ(list->first(), 1);
    // 60 + 41 = 101 ms since the last step that was taken. This one passes because the refused
    // attempt at 60 ms did not restart the timer.
    wait(*list, 41.0f);
    wheel(9);
    EXPECT_TRUE(list->handleKeys());
    EXPECT_EQ(list->first(), 0) << "forward scrolls up";
    frame();
    EXPECT_FALSE(list->handleKeys()) << "no wheel this frame";

    // Down to the end and no further; the rows follow the window.
    for (int i = 0; i < 8; ++i) {
        // Each turn waits past the throttle, so none is refused for time. From first 0, four turns
        // reach count - span - 1 = 8 - 3 - 1 = 4, and the other four must leave it there.
        wait(*list);
        wheel(10);
        list->handleKeys();
    }
    EXPECT_EQ(list->first(), 4);
    // A row's y follows from its place in the window, not from its index: with first at 4, row 4
    // stands at the top and row 7 three rows below.
    EXPECT_NEAR((*rows)[4].y, top(), 1e-5f);
    EXPECT_NEAR((*rows)[7].y, top() + 3 * rowH(), 1e-5f);
    EXPECT_FALSE((*rows)[3].visible);
    EXPECT_TRUE((*rows)[7].visible);
    EXPECT_TRUE(takeEffects().empty()) << "the wheel plays nothing";
}

// The wheel and the arrows share the throttle, whose timer moves in update(). Dragging does not
// ask the timer, so it works even if the owner never calls update().
TEST_F(Lists, WithoutItsUpdateAListScrollsOnlyByDragging)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);
    for (int i = 0; i < 5; ++i) {
        timer.step(500.0f);
        wheel(10);
        EXPECT_TRUE(list->handleKeys());
        // The small offset puts the point just inside the button, so that rounding at its corner
        // cannot decide the hit.
        EXPECT_TRUE(list->onPress(list->downButton()->x() + 1e-3f, list->downButton()->y() + 1e-3f, false));
    }
    EXPECT_EQ(list->first(), 0) << "the timer never ran";

    const SpriteHandle& track = *list->track();
    // At the foot the offset equals the track height, so the formula gives (8 - 3) × 1 = 5, one
    // past the last valid start; first must end at 4.
    EXPECT_TRUE(list->onDrag(track.x() + track.width() / 2, track.y() + track.height()));
    EXPECT_EQ(list->first(), 4) << "the bar's bottom shows the last rows";
    // The last argument of onPress tells a held pointer from a new press. The press fixes where
    // the drag starts, and the hold two rows higher takes two off first: 4 - 2 = 2.
    const Kestra::Vec2 start = onRow(1);
    EXPECT_TRUE(list->onPress(start.x, start.y, false));
    EXPECT_TRUE(list->onPress(start.x, start.y - 2 * rowH(), true));
    EXPECT_EQ(list->first(), 2) << "rows dragged by two rows";
}

// The down arrow overlaps the foot of the track, so one point can hit both. A press that began on
// the arrow must stay with the arrow while it is held; otherwise the next held frame would jump to
// the window that matches the point on the bar.
TEST_F(Lists, AClickHeldOnAnArrowStepsTheListOnceWhereverTheArrowMeetsTheBar)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);
    const TexButton& down = *list->downButton();
    const SpriteHandle& track = *list->track();
    const Kestra::Vec2 on = {down.x() + down.width() / 2, down.y() + 1e-3f};
    ASSERT_LE(on.y, track.y() + track.height()) << "the arrow's top lies on the bar";
    EXPECT_TRUE(list->onPress(on.x, on.y, false));
    // The holds are compared with first as it stands after the press, so any movement during them
    // shows.
    const uint8_t stepped = list->first();
    for (int frame = 0; frame < 6; ++frame)
        EXPECT_TRUE(list->onPress(on.x, on.y, true));
    EXPECT_EQ(list->first(), stepped) << "the hold dragged the bar";
}

// After a wheel step the rows move under a still pointer. Hover then must not select the new row,
// or the wheel would drag the selection along with it.
TEST_F(Lists, AWheelStepFreezesHoverUntilThePointerMoves)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);
    const Kestra::Vec2 row1 = onRow(1);
    frame();
    pointTo(row1.x, row1.y);
    list->onHover(pointed().x, pointed().y);
    EXPECT_EQ(list->selectedIndex(), 1);

    wait(*list);
    wheel(10);
    ASSERT_TRUE(list->handleKeys());
    ASSERT_EQ(list->first(), 1);
    // The window now starts at row 1, so the unmoved pointer, at window position 1, lies over row
    // 2. The selection still has to be row 1.
    list->onHover(pointed().x, pointed().y);
    EXPECT_EQ(list->selectedIndex(), 1) << "the row now under the still pointer is not taken";

    frame();
    // A quarter row down from the middle is three quarters into the same row, so it is the
    // movement, not a change of row, that ends the freeze.
    pointTo(row1.x, row1.y + rowH() / 4);
    list->onHover(pointed().x, pointed().y);
    EXPECT_EQ(list->selectedIndex(), 2) << "the first move selects what is under the pointer";
}

TEST_F(Lists, PressesSelectReselectClickTheArrowsOrDragTheBar)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);
    // This one wait opens the throttle for the arrow click further down; presses on rows do not
    // need it. The sounds are then emptied so that each check sees just those of its own press.
    wait(*list);
    takeEffects();

    // A row not selected: selected and activated.
    const Kestra::Vec2 row2 = onRow(2);
    EXPECT_TRUE(list->onPress(row2.x, row2.y, false));
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_FALSE(list->reselected());
    EXPECT_EQ(rows->activations(), 1);
    EXPECT_EQ(takeEffects(), (Effects{0}));
    // The selected row again: reselected, no activation.
    EXPECT_TRUE(list->onPress(row2.x, row2.y, false));
    EXPECT_TRUE(list->reselected());
    EXPECT_EQ(rows->activations(), 1);
    EXPECT_EQ(takeEffects(), (Effects{0}));
    // An arrow: clicked.
    const TexButton& down = *list->downButton();
    EXPECT_TRUE(list->onPress(down.x() + down.width() / 2, down.y() + down.height() / 2, false));
    // reselected() describes the latest press, so the click on the arrow clears what the second
    // press on row 2 had set.
    EXPECT_FALSE(list->reselected());
    EXPECT_EQ(list->first(), 1);
    EXPECT_EQ(takeEffects(), (Effects{0}));
    // The bar: the window follows.
    const SpriteHandle& track = *list->track();
    // Just below the track's top the formula truncates to 0, which takes back the step the arrow
    // made. The bar is silent, unlike rows and arrows.
    EXPECT_TRUE(list->onPress(track.x(), track.y() + 1e-4f, false));
    EXPECT_EQ(list->first(), 0);
    EXPECT_TRUE(takeEffects().empty());
    // Outside: nothing.
    EXPECT_FALSE(list->onPress(left() - 0.5f, top(), false));
    // A press outside returns false and must leave selection, window, activations and sounds as
    // they were.
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_EQ(list->first(), 0);
    EXPECT_EQ(rows->activations(), 1);
    EXPECT_TRUE(takeEffects().empty());
}

TEST_F(Lists, DraggingMovesTheWindowAndTheThumb)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);
    const SpriteHandle& track = *list->track();
    const SpriteHandle& thumb = *list->thumb();
    // The thumb runs down to the down arrow's top, which stands over the track's foot.
    const float foot = list->downButton()->y();
    ASSERT_LT(foot, track.y() + track.height());
    // The thumb's free travel is the distance from the list's top to the arrow less its own
    // height, shared among the 4 steps between the first and the last window.
    const float step = (foot - top() - thumb.height()) / 4.0f;  // count - span - 1 = 4 steps
    for (int wanted = 0; wanted <= 4; ++wanted) {
        // (count - span) × offset / track height, truncated: fifths of the track.
        const float y = top() + (float(wanted) + 0.5f) * track.height() / 5.0f;
        // The middle of each fifth keeps clear of the truncation's edges: for wanted = 2 the
        // offset is 2.5 / 5 of the track, 5 × 0.5 = 2.5, cut to 2. The x lies 4 units left of the
        // track and is still accepted.
        EXPECT_TRUE(list->onDrag(track.x() - layers().designX(4), y));
        EXPECT_EQ(list->first(), wanted);
        EXPECT_NEAR(thumb.y(), top() + step * float(wanted), 1e-5f);
    }
    EXPECT_NEAR(thumb.y() + thumb.height(), foot, 1e-5f) << "at the end the thumb stands on the arrow, not over it";
    // The bar can be caught beside its picture too: 24 units past its right edge is accepted, 26
    // is not. Below the foot there is no such margin.
    EXPECT_TRUE(list->onDrag(track.x() + track.width() + layers().designX(24), track.y()));
    EXPECT_EQ(list->first(), 0);
    EXPECT_FALSE(list->onDrag(track.x() + track.width() + layers().designX(26), track.y()));
    EXPECT_FALSE(list->onDrag(track.x(), track.y() + track.height() + 1e-3f));

    // Rows dragged down by one row height: the window moves with the pointer, first + 1.
    const Kestra::Vec2 start = onRow(0);
    ASSERT_TRUE(list->onPress(start.x, start.y, false));
    // Slightly more than one row, so that float rounding cannot leave the distance just short of a
    // whole row.
    EXPECT_TRUE(list->onPress(start.x, start.y + rowH() * 1.01f, true));
    EXPECT_EQ(list->first(), 1);
    EXPECT_TRUE(list->onPress(start.x, start.y + rowH() * 20, true));
    EXPECT_EQ(list->first(), 4) << "no further than the last rows";
    EXPECT_TRUE(list->onPress(start.x, start.y - rowH() * 20, true));
    EXPECT_EQ(list->first(), 0);
}

// select() moves the window as little as it must. A row below it gives first = index - span, here
// 5 - 3 = 2; a row above gives first = index; a row already inside leaves first alone.
TEST_F(Lists, SelectScrollsTheRowIntoViewAndIgnoresIndexesPastTheRows)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);
    list->select(5);
    EXPECT_EQ(list->first(), 2) << "a row below the window comes to its bottom";
    EXPECT_EQ(list->selectedIndex(), 5);
    EXPECT_TRUE(list->highlight()->isVisible());
    EXPECT_NEAR(list->highlight()->y(), top() + 3 * rowH(), 1e-5f);
    list->select(0);
    EXPECT_EQ(list->first(), 0) << "a row above it to its top";
    EXPECT_FALSE((*rows)[5].selected);
    list->select(2);
    EXPECT_EQ(list->first(), 0) << "a row in the window only moves the highlight";
    // Each of the three select() calls activated its row, the ones that scrolled and the one that
    // did not.
    EXPECT_EQ(rows->activations(), 3);

    // 8 is the first index past the rows and kNone the marker for no row. Both are ignored like
    // 200: they do not clear the selection.
    for (uint8_t past : {uint8_t(8), uint8_t(200), List::kNone}) {
        list->select(past);
        EXPECT_EQ(list->selectedIndex(), 2);
        EXPECT_TRUE((*rows)[2].selected);
    }
    EXPECT_EQ(list->selectedItem(), &(*rows)[2]);
}

TEST_F(Lists, EmptyAndFlatCollectionsAreHarmless)
{
    // With no rows, index 0 is already past the end. Selecting, hovering, pressing and holding
    // must all pass without reaching for a row.
    auto none = makeRows(0);
    auto empty = makeList(*none, 4);
    attach(*empty);
    empty->select(0);
    empty->onHover(left(), top());
    EXPECT_FALSE(empty->onPress(left(), top(), false));
    EXPECT_FALSE(empty->onPress(left(), top(), true));
    EXPECT_EQ(empty->selectedItem(), nullptr);
    EXPECT_FALSE(empty->track()->isVisible());
    empty->detachFromRenderLayer();

    // Rows of no height: no division by zero, every row in the window.
    Rows flat(5, rowW(), 0.0f);
    // Built directly because makeList() offers the same height but hides that the rows have none:
    // 4 × rowH() would be divided by a row height of 0. The span falls back to count - 1 = 4, as
    // when no whole row fits.
    List list(GameServices::fromSingletons(), &flat, left(), top(), 4 * rowH());
    list.attachToRenderLayer(1, sprite(26), nullptr);
    EXPECT_EQ(list.span(), 4);
    EXPECT_EQ(list.height(), 0.0f);
    EXPECT_TRUE(list.onPress(left() + 1e-3f, top(), false));
    EXPECT_TRUE(list.onPress(left() + 1e-3f, top() + rowH(), true));
    // The track is as high as the list, 0 here, so the drag formula would divide by zero as well;
    // first has to stay 0.
    EXPECT_TRUE(list.onDrag(list.track()->x(), top()));
    EXPECT_EQ(list.first(), 0);
    list.detachFromRenderLayer();
}

TEST_F(Lists, AListReactivatesTheRowUnderARestingPointerEveryFrameAMenuListOnce)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    attach(*list);
    auto menuRows = makeRows(8);
    // The menu list stands at the same place over rows of its own, so one pointer position hits
    // both while the activations are counted apart.
    MenuList menu(GameServices::fromSingletons(), menuRows.get(), left(), top(), 4 * rowH());
    menu.createVisuals(1, sprite(26), nullptr, nullptr);
    takeEffects();
    const Kestra::Vec2 row = onRow(1);
    for (int i = 0; i < 5; ++i) {
        frame();
        pointTo(row.x, row.y);
        list->onHover(pointed().x, pointed().y);
        menu.pointerMove(pointed().x, pointed().y);
    }
    // Repeated activation and sound are separate matters: the plain list activates its row in all
    // 5 frames, yet plays its sound once.
    EXPECT_EQ((*rows)[1].activations, 5);
    EXPECT_EQ((*menuRows)[1].activations, 1);
    EXPECT_EQ(takeEffects(), (Effects{0, 0})) << "each once, on the change of row";
    menu.releaseVisuals();
}

TEST_F(Lists, RowsAreAddedBeforeLayoutShownByTheWindowAndDeselectedBeforeRemoval)
{
    auto rows = makeRows(6);
    auto list = makeList(*rows, 3);
    std::vector<ListItem*> called;
    list->attachToRenderLayer(0, sprite(26), [&called](ListItem* row) { called.push_back(row); });
    const Log attached = rows->take();
    // Six adds, then a layout and a visible entry for each row: 6 + 6 × 2 = 18. Row 2, for
    // example, has its add at 2, its layout at 10 and its visible at 11. The size is asserted
    // because the loop indexes the log.
    ASSERT_EQ(attached.size(), 18u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(attached[size_t(i)], "add " + std::to_string(i)) << "every add before any layout";
        EXPECT_EQ(attached[size_t(6 + 2 * i)], "layout " + std::to_string(i));
        EXPECT_EQ(attached[size_t(7 + 2 * i)], "visible " + std::to_string(i) + (i < 3 ? " 1" : " 0"));
    }
    list->select(1);
    EXPECT_EQ(called, std::vector<ListItem*>{&(*rows)[1]}) << "the row's activate runs the callback with that row";

    (*rows)[4].hovered = 1;
    rows->take();
    list->detachFromRenderLayer();
    const Log detached = rows->take();
    ASSERT_EQ(detached.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(detached[size_t(i)], "remove " + std::to_string(i) + " (selected 0, hovered 0)");
    EXPECT_EQ(list->selectedIndex(), 1) << "the selection stays for the next attach";
}

// Over a group: the rows go into the group, the arrows' captions at 0.7.
TEST_F(Lists, AListInASceneGroup)
{
    auto rows = makeRows(8);
    auto list = makeList(*rows, 4);
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group = new Kestra::Graphics2D::Scene2D();
    list->attachToGroup(group, sprite(26), nullptr);
    // Track, highlight, two arrows of four shapes each (face, grey veil, caption, highlight), the thumb.
    EXPECT_EQ(group->children().size(), 11u);
    EXPECT_EQ(onLayer(0), 0u);
    EXPECT_FLOAT_EQ(list->upButton()->caption()->scale().x, 0.7f);
    // Detaching takes the same group that was attached to, and must empty it of all eleven.
    list->detachFromGroup(group);
    EXPECT_EQ(group->children().size(), 0u);
}

}  // namespace
