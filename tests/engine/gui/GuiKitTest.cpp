// The GUI kit's logic without a display: visual states and text layout flags, styles, placement,
// buttons, groups, keyboard focus across windows, and the engine message box driven through input.
#include "engine/gui/GUIMessageBox.h"
#include "engine/base/Base.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIGroup.h"
#include "engine/gui/UILabel.h"
#include "engine/gui/UIStyle.h"
#include "engine/gui/UIWindowList.h"
#include "engine/input/InputManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestra;
using namespace Kestra::Gui;

// A failure is reported at the lines in here, not at the caller's, so a test that calls this in a
// loop needs a SCOPED_TRACE to tell its cases apart.
void expectNear(Vec2 actual, Vec2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
}

// Looks for the very same object by address, so an equal drawable elsewhere does not count. It
// searches the direct children of the group's scene and does not descend.
bool inScene(const UIGroup& group, const Graphics2D::IComponent2D* drawable)
{
    const auto& items = group.scene->children();
    return std::any_of(items.begin(), items.end(), [drawable](const auto& item) { return item.get() == drawable; });
}

// A callback that counts its calls and answers as told.
struct Calls {
    int count = 0;
    bool answer = false;

    // Static, so that it fits a plain function pointer; the Calls object travels as the user
    // pointer and must outlive the widget's use of the callback.
    static bool record(void* user, UIComponent*)
    {
        auto* calls = static_cast<Calls*>(user);
        ++calls->count;
        return calls->answer;
    }
};

TEST(GuiTables, StateIndexFromFlags)
{
    // The rows pin the precedence: toggle and selected together pick the selected family, and
    // within either family pressed beats hovered. The first row has all four flags set and must
    // give StateSelectedPressed.
    const struct {
        uint32_t flags;
        int state;
    } cases[] = {
        {FlagToggle | FlagSelected | FlagPressed | FlagHovered, StateSelectedPressed},
        {FlagToggle | FlagSelected | FlagHovered, StateSelectedHovered},
        {FlagToggle | FlagSelected, StateSelected},
        {FlagToggle | FlagPressed | FlagHovered, StatePressed},
        {FlagToggle | FlagHovered, StateHovered},
        {FlagToggle, StateNormal},
        // Selected without toggle counts as not selected.
        {FlagSelected | FlagPressed, StatePressed},
        {FlagSelected | FlagHovered, StateHovered},
        {FlagSelected, StateNormal},
        {FlagPressed, StatePressed},
        {0, StateNormal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stateIndex(c.flags), c.state) << std::hex << c.flags;
}

TEST(GuiTables, LayoutFlagsFromTextFlags)
{
    // The low bits pair up as 0x02 with 0x04 and 0x08 with 0x10. One bit of a pair gives one
    // layout flag, such as 0x04 to 0x20, while both bits give a third flag instead of two: 0x1E
    // holds both pairs and becomes 0x10 | 0x80. Bit 0x01 overrides the first pair, so 0x07 gives
    // just 0x01.
    const struct {
        uint32_t text;
        uint32_t layout;
    } cases[] = {
        {0x0A, 0x08 | 0x40},  // labels
        {0x1E, 0x10 | 0x80},  // buttons
        {0x09, 0x01 | 0x40},  // the message box body
        {0x07, 0x01},         // wrapping wins over the sides
        {0x04, 0x20},
        {0x10, 0x100},
        {0x00, 0x00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutFlags(c.text), c.layout) << std::hex << c.text;
}

TEST(GuiStyle, StatesWithoutAnEntryReadStateZero)
{
    UIStyle style("s");
    // The test holds its own references, so the raw pointers compared below stay valid whatever
    // the style does with its entries.
    CountedRef<Material> normal = new Material(), hovered = new Material();
    const FrameRect rect{0.1f, 0.2f, 0.3f, 0.4f};
    style.setMaterial(StateNormal, normal.get());
    style.setTextureRect(StateNormal, rect);
    style.editTextStyle(StateNormal).colour = {1, 2, 3, 4};
    style.setMaterial(StateHovered, hovered.get());

    // Besides states that were not filled in, the list has -1 and StateCount, one step outside the
    // range at either end. They must fall back to state 0 as well, not index past the entries.
    const int missing[] = {StateSelected, StateSelectedHovered, StatePressed, StateSelectedPressed, -1, StateCount};
    for (int state : missing) {
        SCOPED_TRACE(state);
        EXPECT_EQ(style.material(state), normal.get());
        EXPECT_EQ(style.appearance(state), style.appearance(StateNormal));
        // Compares addresses: the fallback hands out state 0's own text style, not an equal copy.
        EXPECT_EQ(&style.textStyle(state), &style.textStyle(StateNormal));
        EXPECT_EQ(style.textureRect(state), rect);
        // Reading through state 0 makes no entry of its own.
        EXPECT_FALSE(style.hasState(state));
    }
    // Setting just a material is enough to give a state its own entry, so hovered no longer falls
    // back to normal.
    EXPECT_EQ(style.material(StateHovered), hovered.get());
    EXPECT_EQ(style.appearance(StateHovered)->material.get(), hovered.get());
}

TEST(GuiStyle, TextStyleDefaults)
{
    // No state has an entry here, not even state 0, yet textStyle must return a usable reference:
    // opaque white text, an opaque black second colour and a scale of 1.
    UIStyle style("s");
    const UITextStyle& text = style.textStyle(StatePressed);
    EXPECT_FALSE(text.font);
    EXPECT_EQ((std::vector<int>{text.colour.r, text.colour.g, text.colour.b, text.colour.a}),
              (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ((std::vector<int>{text.secondColour.r, text.secondColour.g, text.secondColour.b, text.secondColour.a}),
              (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(text.scaleX, 1.0f);
    EXPECT_EQ(text.scaleY, 1.0f);
}

TEST(GuiStyle, AppearanceIsBuiltOnceFromTheMaterial)
{
    UIStyle style("s");
    // With no material there is nothing to build from, so callers have to expect null.
    EXPECT_EQ(style.appearance(StateNormal), nullptr);

    CountedRef<Material> material = new Material();
    style.setMaterial(StateNormal, material.get());
    Appearance* first = style.appearance(StateNormal);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->material.get(), material.get());
    // The same pointer comes back on a second call, which shows that the appearance is kept and
    // not rebuilt for each request.
    EXPECT_EQ(style.appearance(StateNormal), first);

    CountedRef<Material> replacement = new Material();
    style.setMaterial(StateNormal, replacement.get());
    // Checks the material, not the address, so the test holds whether the appearance is replaced
    // or updated in place. A style that kept the first appearance unchanged would fail here.
    EXPECT_EQ(style.appearance(StateNormal)->material.get(), replacement.get());
}

TEST(GuiPlacement, ChildrenArePlacedInTheirParent)
{
    UIStyle style("s");
    // Child coordinates are fractions of the parent's size. The button's 0.25 and 0.85 become
    // -0.45 + 0.225 = -0.225 and -0.25 + 0.425 = 0.175, and its size 0.2 x 0.1 becomes 0.18 x
    // 0.05. The refresh works these out, so positions are read after it.
    UIWindow window("w", -0.45f, -0.25f, 0.9f, 0.5f, 1.0f, 1.0f, 0.0f);
    window.style = &style;
    auto* button = new UIButton(0.25f, 0.85f, 0.2f, 0.1f, 1.0f, 1.0f, 0.0f);
    window.addChild(button);
    window.refresh(0.0f);

    expectNear(window.position(), {-0.45f, -0.25f});
    expectNear(window.size(), {0.9f, 0.5f});
    const Vec2 placed{-0.45f + 0.25f * 0.9f, -0.25f + 0.85f * 0.5f};
    expectNear(button->position(), placed);
    expectNear(button->size(), {0.18f, 0.05f});
    // The drawn rectangle follows.
    expectNear(button->rect.shape->position(), placed);
    EXPECT_NEAR(button->rect.shape->width, 0.18f, 1e-6f);
    EXPECT_NEAR(button->rect.shape->height, 0.05f, 1e-6f);

    // Moving the window places its children again.
    window.x = 0.05f;
    // The new x is written straight into the field, and this flag asks the next refresh to place
    // the window again. The button then lands at 0.05 + 0.225 = 0.275 with its y unchanged.
    window.flags |= FlagRelayout;
    window.refresh(0.0f);
    expectNear(button->position(), {0.05f + 0.25f * 0.9f, placed.y});
}

TEST(GuiPlacement, ParentScaleAndAngleCarryOver)
{
    UIStyle style("s");
    // The parent's scale stretches the child's offset: x is 0.1 + 0.5 * 0.5 * 2 = 0.6 and y is 0.2
    // + 0.5 * 0.4 * 3 = 0.8. The child's size stays unscaled at 0.25 x 0.2, while scales multiply
    // to 1 x 6 and angles add to 45. The parent's angle does not turn the offset.
    UIGroup group(0.1f, 0.2f, 0.5f, 0.4f, 2.0f, 3.0f, 30.0f);
    group.style = &style;
    auto* child = new UIButton(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 2.0f, 15.0f);
    group.addChild(child);
    group.refresh(0.0f);

    expectNear(child->position(), {0.1f + 0.5f * 0.5f * 2.0f, 0.2f + 0.5f * 0.4f * 3.0f});
    expectNear(child->size(), {0.25f, 0.2f});
    expectNear(child->scale(), {1.0f, 6.0f});
    EXPECT_FLOAT_EQ(child->rotation(), 45.0f);
}

// A single button without a parent, so its constructor numbers are its final placement. It needs
// the style, since a button without one ignores events. The style is declared first and therefore
// outlives the button that points to it.
class GuiButton : public ::testing::Test {
protected:
    void SetUp() override { button.style = &style; }

    UIStyle style{"s"};
    UIButton button{0.1f, 0.2f, 0.3f, 0.4f, 2.0f, 1.0f, 0.0f};
};

TEST_F(GuiButton, ToggleFlipsOnEveryClickBeforeTheChangeCallback)
{
    std::vector<bool> seen;
    button.flags |= FlagToggle;
    // The callback records the selected flag as it stands during the call. Flipping after the
    // callback would give false, true, false.
    button.setCallback(EventChange, &seen, [](void* user, UIComponent* widget) {
        static_cast<std::vector<bool>*>(user)->push_back(widget->has(FlagSelected));
        return false;
    });
    for (int click = 0; click < 3; ++click)
        button.handleEvent(EventClick);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(button.has(FlagSelected));

    // A plain button neither selects nor reports a change.
    button.flags &= ~(FlagToggle | FlagSelected);
    button.handleEvent(EventClick);
    EXPECT_FALSE(button.has(FlagSelected));
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(GuiButton, EventsSetAndClearTheirFlags)
{
    const uint32_t watched = FlagHovered | FlagPressed | FlagSelected;
    // Each row starts from exactly the watched flags in before. Leaving drops the hover but keeps
    // the press, while a click ends the press and keeps the hover.
    const struct {
        uint32_t before;
        int event;
        uint32_t after;
    } cases[] = {
        {FlagHovered, EventPress, FlagHovered | FlagPressed},
        {FlagHovered | FlagPressed, EventRelease, FlagHovered},
        {FlagHovered | FlagPressed, EventLeave, FlagPressed},
        {FlagHovered | FlagPressed, EventClick, FlagHovered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Clearing FlagDirty first makes the check below prove that this event set it. Flags
        // outside the watched set pass through untouched.
        button.flags = (button.flags & ~(watched | FlagDirty)) | c.before;
        button.handleEvent(c.event);
        EXPECT_EQ(button.flags & watched, c.after);
        EXPECT_TRUE(button.has(FlagDirty));
    }
}

TEST_F(GuiButton, TheEventCallbackAnswers)
{
    Calls calls;
    for (bool answer : {true, false}) {
        calls.answer = answer;
        button.setCallback(EventClick, &calls, &Calls::record);
        // The callback's answer becomes the result of handleEvent, so both values are tried.
        EXPECT_EQ(button.handleEvent(EventClick), answer);
    }
    EXPECT_EQ(calls.count, 2);
    // Clearing the callback must bring back the plain answer of false. The last answer stored in
    // calls was false too, so it is the count above that shows the earlier calls were made.
    button.setCallback(EventClick, nullptr, nullptr);
    EXPECT_FALSE(button.handleEvent(EventClick));
}

TEST_F(GuiButton, WithoutAStyleEventsDoNothing)
{
    // The callback would answer true, so a false result below shows that it was not consulted.
    // Toggle is switched on so that a click getting through would also change the flags.
    Calls calls{0, true};
    button.style = nullptr;
    button.flags |= FlagToggle;
    for (int event = EventClick; event < EventCount; ++event)
        button.setCallback(event, &calls, &Calls::record);
    const uint32_t before = button.flags;
    for (int event = EventClick; event < EventCount; ++event)
        EXPECT_FALSE(button.handleEvent(event)) << event;
    EXPECT_EQ(button.flags, before);
    EXPECT_EQ(calls.count, 0);
}

TEST_F(GuiButton, HitTestIncludesTheEdges)
{
    // The hit test works on the placed rectangle, so the button is refreshed before any point is
    // tried.
    button.refresh(0.0f);
    // Placed at (0.1, 0.2), 0.3 x 0.4 at scale 2 x 1.
    const float left = 0.1f, top = 0.2f, right = 0.1f + 0.3f * 2.0f, bottom = 0.2f + 0.4f * 1.0f;
    // Both middles are 0.4: the button spans 0.1 to 0.7 across and 0.2 to 0.6 down. The edges
    // above repeat the placement's float arithmetic, so an edge point compares equal, and
    // nextafter steps to the very next float outside.
    const float midX = 0.4f, midY = 0.4f;
    const struct {
        float x, y;
        bool hits;
    } cases[] = {
        {left, top, true},
        {right, midY, true},
        {midX, bottom, true},
        {right, bottom, true},
        {std::nextafter(right, 2.0f), midY, false},
        {midX, std::nextafter(bottom, 2.0f), false},
        {std::nextafter(left, -2.0f), midY, false},
        {midX, std::nextafter(top, -2.0f), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(button.hitTest(c.x, c.y, false) == &button, c.hits) << c.x << ", " << c.y;
}

// A group over the unit square with two overlapping buttons: a over [0, 0.5], b over [0.25, 0.75].
class GuiGroup : public ::testing::Test {
protected:
    // The order of adding matters to the tests, as b comes after a and wins where they overlap.
    // Everything is made visible and refreshed, because a child that is hidden or not yet styled
    // is passed over. The group deletes both buttons.
    void SetUp() override
    {
        group.style = &style;
        group.setVisible(true);
        a = new UIButton(0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
        b = new UIButton(0.25f, 0.25f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
        for (UIButton* button : {a, b}) {
            button->setVisible(true);
            group.addChild(button);
        }
        group.refresh(0.0f);
    }

    UIStyle style{"s"};
    UIGroup group{0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    UIButton* a = nullptr;
    UIButton* b = nullptr;
};

TEST_F(GuiGroup, HitTestFocusesTheLastChildHit)
{
    // The point (0.3, 0.3) lies in both buttons, and the later child gets it. The focused child
    // and the group around it are both marked hovered.
    EXPECT_EQ(group.hitTest(0.3f, 0.3f, false), b);
    EXPECT_EQ(group.focusedChild(), b);
    EXPECT_TRUE(b->has(FlagHovered));
    EXPECT_TRUE(group.has(FlagHovered));

    // The child losing the focus lets go of a press too.
    b->flags |= FlagPressed;
    // The point (0.1, 0.1) is outside b, so the focus moves back to a.
    EXPECT_EQ(group.hitTest(0.1f, 0.1f, false), a);
    EXPECT_TRUE(a->has(FlagHovered));
    EXPECT_FALSE(b->has(FlagHovered));
    EXPECT_FALSE(b->has(FlagPressed));

    // Focused only asks the focused child alone.
    EXPECT_EQ(group.hitTest(0.3f, 0.3f, true), a);
    EXPECT_EQ(group.hitTest(0.7f, 0.7f, true), nullptr);
    // A focused-only test that misses returns null but leaves the focus alone, unlike the full
    // test in MissesUnfocus.
    EXPECT_EQ(group.focusedChild(), a);
}

TEST_F(GuiGroup, MissesUnfocus)
{
    group.hitTest(0.3f, 0.3f, false);
    // Inside the group but on neither button, the group itself is the hit. Outside the group the
    // result is null. Both cases drop the focus, shown by an index of -1.
    EXPECT_EQ(group.hitTest(0.9f, 0.9f, false), &group);
    EXPECT_EQ(group.focused, -1);
    EXPECT_FALSE(b->has(FlagHovered));

    group.hitTest(0.3f, 0.3f, false);
    EXPECT_EQ(group.hitTest(1.5f, 0.5f, false), nullptr);
    EXPECT_EQ(group.focused, -1);
    EXPECT_FALSE(b->has(FlagHovered));
}

TEST_F(GuiGroup, InactiveChildrenAreSkipped)
{
    // Each row removes one of the conditions for taking part in hit tests, so a failure names the
    // condition that was ignored.
    const struct {
        const char* name;
        std::function<void(UIComponent&)> disable;
    } cases[] = {
        {"hidden", [](UIComponent& w) { w.setVisible(false); }},
        {"unstyled", [](UIComponent& w) { w.set(FlagStyled, false); }},
        {"disabled", [](UIComponent& w) { w.set(FlagEnabled, false); }},
        {"not focusable", [](UIComponent& w) { w.set(FlagFocusable, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The saved flags are put back after each row, so just one condition is missing at a time.
        const uint32_t before = b->flags;
        c.disable(*b);
        // With b out of play the shared point falls through to a, and the point that b alone
        // covers falls through to the group.
        EXPECT_EQ(group.hitTest(0.3f, 0.3f, false), a);
        EXPECT_EQ(group.hitTest(0.7f, 0.7f, false), &group);
        b->flags = before;
    }
}

TEST(GuiGroupChildren, AddChildMovesTheDrawablesBetweenScenes)
{
    UIGroup first(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    UIGroup second(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    auto* button = new UIButton(0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f);
    const auto* shape = button->rect.shape.get();

    first.addChild(button);
    EXPECT_TRUE(inScene(first, shape));
    // Adding to a second group must also take the button out of the first. Groups delete their
    // children, so a button listed in two of them would be deleted twice.
    second.addChild(button);
    EXPECT_FALSE(inScene(first, shape));
    EXPECT_TRUE(inScene(second, shape));
    EXPECT_TRUE(first.children.empty());
    EXPECT_EQ(button->parent, &second);

    // A second add to the same group leaves it where it is.
    second.addChild(button);
    // The whole list is compared, so a duplicate entry would fail here too.
    EXPECT_EQ(second.children, (std::vector<UIComponent*>{button}));
}

TEST(GuiGroupChildren, RemoveChildMovesTheLastChildIntoTheGap)
{
    UIGroup group(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    std::vector<UIComponent*> buttons;
    for (int i = 0; i < 4; ++i) {
        buttons.push_back(new UIButton(0.0f, 0.0f, 0.1f, 0.1f, 1.0f, 1.0f, 0.0f));
        group.addChild(buttons.back());
    }
    // Ownership passes to the unique_ptr, as the group stops deleting a child once it is removed.
    // Being declared after the group, it also goes first at the end of the test.
    std::unique_ptr<UIButton> removed(static_cast<UIButton*>(buttons[1]));
    group.removeChild(removed.get());

    // Removing index 1 of four moves index 3 into its place, giving 0, 3, 2. Order is not kept,
    // which matters because the later of two overlapping children wins a hit test.
    EXPECT_EQ(group.children, (std::vector<UIComponent*>{buttons[0], buttons[3], buttons[2]}));
    EXPECT_EQ(removed->parent, nullptr);
    EXPECT_FALSE(inScene(group, removed->rect.shape.get()));
    // One that is not a child changes nothing.
    group.removeChild(removed.get());
    EXPECT_EQ(group.children.size(), 3u);
}

TEST(GuiGroupChildren, DeletingAGroupDeletesItsChildren)
{
    struct CountedLabel : UILabel {
        // The parameter hides the member of the same name, but both refer to the test's counter,
        // so the increment reaches it.
        explicit CountedLabel(int& alive) : UILabel(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f), alive(alive) { ++alive; }
        ~CountedLabel() override { --alive; }
        int& alive;
    };
    int alive = 0;
    auto* outer = new UIGroup(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    auto* inner = new UIGroup(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    outer->addChild(new CountedLabel(alive));
    outer->addChild(inner);
    // The second label sits one level down, so the count reaches 0 only if the deletion goes
    // through inner as well.
    inner->addChild(new CountedLabel(alive));
    inner->addChild(new UIButton(0.0f, 0.0f, 0.1f, 0.1f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(alive, 2);
    // Deletes the outer group alone; deleting inner or a label here as well would free it twice.
    delete outer;
    EXPECT_EQ(alive, 0);
}

// A window [label, button a, label, button b] in a window list, refreshed once so all of it is styled.
class GuiWindowFocus : public ::testing::Test {
protected:
    void SetUp() override { window = addWindow("Main", {&a, &b}); }

    // Each entry of buttons is the address of a pointer that the helper fills in, which lets a
    // test name its buttons. Labels go in before each button so that navigation has something to
    // step over. The first button sits at y 0.1 and the second at 0.6.
    UIWindow* addWindow(const std::string& name, std::vector<UIButton**> buttons)
    {
        auto* w = new UIWindow(name, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        w->style = list.styles.addStyle("s");
        w->setVisible(true);
        float y = 0.0f;
        for (UIButton** button : buttons) {
            auto* label = new UILabel(0.0f, y, 1.0f, 0.1f, 1.0f, 1.0f, 0.0f);
            label->setVisible(true);
            labels.push_back(label);
            *button = new UIButton(0.0f, y + 0.1f, 1.0f, 0.1f, 1.0f, 1.0f, 0.0f);
            (*button)->setVisible(true);
            w->addChild(label);
            w->addChild(*button);
            y += 0.5f;
        }
        list.addWindow(w);
        // Refreshing after the window is in the list styles and places its children, which both
        // navigation and hit tests rely on.
        list.refresh(0.0f);
        return w;
    }
    // Null when no window has the focus. With a focused window it passes on whatever child that
    // window reports.
    UIComponent* focusedItem() const
    {
        const UIWindow* w = list.focusedWindow();
        return w ? w->focusedChild() : nullptr;
    }

    UIWindowList list;
    UIWindow* window = nullptr;
    UIButton* a = nullptr;
    UIButton* b = nullptr;
    std::vector<UILabel*> labels;
};

TEST_F(GuiWindowFocus, NavigationCyclesThroughTheButtons)
{
    // Directions 0 and 3 step forwards and 1 and 2 backwards. Starting without a focus, forwards
    // begins at the first button and backwards at the last. Four steps over two buttons also cover
    // the wrap at the end.
    const struct {
        int direction;
        std::vector<UIButton**> order;
    } cases[] = {
        {0, {&a, &b, &a, &b}},
        {3, {&a, &b, &a, &b}},
        {1, {&b, &a, &b, &a}},
        {2, {&b, &a, &b, &a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        list.unfocus();
        for (UIButton** expected : c.order) {
            list.navigate(c.direction);
            ASSERT_EQ(list.focusedWindow(), window);
            EXPECT_EQ(focusedItem(), *expected);
            EXPECT_TRUE((*expected)->has(FlagHovered));
            // The button just left must lose its hover, so that one item at a time looks focused.
            EXPECT_FALSE((*expected == a ? b : a)->has(FlagHovered));
            for (UILabel* label : labels)
                EXPECT_FALSE(label->has(FlagHovered));
        }
    }
}

TEST_F(GuiWindowFocus, NavigationMovesOnToTheNextActiveWindow)
{
    // The pointer named unused merely gives the helper a place to store the hidden window's second
    // button.
    UIButton *hiddenButton = nullptr, *c = nullptr, *unused = nullptr;
    UIWindow* hidden = addWindow("Hidden", {&hiddenButton, &unused});
    // Hidden afterwards, because addWindow makes each new window visible. It lies between the two
    // active windows in the list, so navigation has to step over it.
    hidden->setVisible(false);
    UIWindow* second = addWindow("Second", {&c});

    const std::vector<std::pair<UIWindow*, UIComponent*>> expected = {
        {window, a}, {window, b}, {second, c}, {window, a}};
    for (const auto& [w, item] : expected) {
        list.navigate(0);
        EXPECT_EQ(list.focusedWindow(), w);
        EXPECT_EQ(focusedItem(), item);
    }
    // The window focused last came to the front; the others kept their order.
    ASSERT_EQ(list.windows.size(), 3u);
    // The end of the vector is the front. The windows were added as Main, Hidden, Second, and
    // after Main is focused last it stands at the end.
    EXPECT_EQ(list.windows[0].get(), hidden);
    EXPECT_EQ(list.windows[1].get(), second);
    EXPECT_EQ(list.windows[2].get(), window);
    EXPECT_FALSE(c->has(FlagHovered));
}

TEST(GuiWindowList, NavigatingNoWindowsFocusesNone)
{
    UIWindowList list;
    // A stale index into an empty list: navigate has to reset it to -1 and not look up window 0.
    list.focused = 0;
    list.navigate(0);
    EXPECT_EQ(list.focused, -1);
}

TEST_F(GuiWindowFocus, PointerClicksTheFocusedItemOrUnfocuses)
{
    Calls clicksA, clicksB;
    a->setCallback(EventClick, &clicksA, &Calls::record);
    b->setCallback(EventClick, &clicksB, &Calls::record);

    // Without a focused window nothing is clicked.
    list.pointer(2000.0f, 2000.0f);
    EXPECT_EQ(clicksA.count, 0);

    list.navigate(0);
    list.pointer(2000.0f, 2000.0f);
    EXPECT_EQ(clicksA.count, 1);

    // A point on b moves the focus there and clicks it.
    list.pointer(0.5f, b->position().y + 0.05f);
    EXPECT_EQ(clicksB.count, 1);
    EXPECT_EQ(focusedItem(), b);

    // A real point outside the window drops the focus both in the list and in the window, and the
    // total of 2 shows that nothing was clicked.
    list.pointer(1.5f, 0.5f);
    EXPECT_EQ(list.focused, -1);
    EXPECT_EQ(window->focused, -1);
    EXPECT_FALSE(b->has(FlagHovered));
    EXPECT_EQ(clicksA.count + clicksB.count, 2);
}

// The game window's input with no window behind it.
class TestInput : public InputManagerWin {
public:
    // A null window is enough here because samplePointer is overridden to return an empty sample,
    // so reading the pointer needs no window.
    TestInput() : InputManagerWin(nullptr) {}

protected:
    PointerSample samplePointer() const override { return {}; }
};

// Raw key codes, used both as indexes into input.keys and for binding in the key map.
constexpr uint8_t KeyLeft = 37, KeyRight = 39, KeySpace = 32;

// A message box over an input manager whose own key map sends the same keys to the box's actions,
// so a listener the box left behind would still hear them.
class GuiMessageBox : public ::testing::Test {
protected:
    // The box finds its input through the base object, so the input goes in there before the box
    // is made.
    void SetUp() override
    {
        previous.bindKey(KeyLeft, GUIMessageBox::ActionPrevious);
        previous.bindKey(KeyRight, GUIMessageBox::ActionNext);
        previous.bindKey(KeySpace, GUIMessageBox::ActionPress);
        input.keyMap = &previous;
        getBase()->input = &input;
        makeBox();
    }
    void TearDown() override
    {
        // The box goes first because destroying it while shown restores the input's key map. The
        // base object outlives the fixture, so its pointer is cleared before the input goes away.
        box.reset();
        getBase()->input = nullptr;
    }
    void makeBox()
    {
        // The new box is built before the old one is destroyed by the assignment. The pointer main
        // belongs to the old box and has to be looked up again.
        box = std::make_unique<GUIMessageBox>();
        box->initialise();
        main = box->windows.findWindow("Main");
        ASSERT_NE(main, nullptr);
    }
    // One frame with the key going down, one with it coming up.
    void press(uint8_t raw)
    {
        // A release between two presses lets the same key count twice in a row, as in the cases
        // with several KeyRight.
        input.keys[raw] = RawPressed;
        input.update();
        input.keys[raw] = RawReleased;
        input.update();
    }
    UIComponent* focusedButton() const
    {
        const UIWindow* w = box->windows.focusedWindow();
        return w ? w->focusedChild() : nullptr;
    }
    // Counts this box across its three actions, so 3 means registered once for each and 0 means
    // gone. Comparing with the box leaves other listeners out of the count.
    size_t boxListeners()
    {
        size_t count = 0;
        for (uint8_t action : {GUIMessageBox::ActionPrevious, GUIMessageBox::ActionNext, GUIMessageBox::ActionPress}) {
            const auto& listeners = input.keyListeners(0, action);
            count += size_t(std::count(listeners.begin(), listeners.end(), box.get()));
        }
        return count;
    }

    // Declared before the input because the input points to it; members are destroyed in reverse
    // order.
    KeyMap previous;
    TestInput input;
    std::unique_ptr<GUIMessageBox> box;
    UIWindow* main = nullptr;
};

TEST_F(GuiMessageBox, UpdateWithNothingShownChangesNothing)
{
    // With nothing shown update answers true, the same as after closing, and it neither touches
    // the input nor attaches any buttons.
    EXPECT_TRUE(box->update());
    EXPECT_FALSE(box->shown);
    EXPECT_FALSE(box->closed);
    EXPECT_EQ(box->result, GUIMessageBox::ResultNone);
    EXPECT_EQ(input.keyMap, &previous);
    EXPECT_EQ(boxListeners(), 0u);
    EXPECT_EQ(main->children, (std::vector<UIComponent*>{box->body, box->title}));
    EXPECT_FALSE(main->has(FlagStyled));
}

TEST_F(GuiMessageBox, ShowInstallsTheKeysOnceAndRefusesASecondShow)
{
    EXPECT_EQ(box->show("Caption", "Text", 0, 2), 0);
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(input.keyMap, &box->keyMap);
    EXPECT_EQ(boxListeners(), 3u);
    // False means that the box is still open and waiting for an answer.
    EXPECT_FALSE(box->update());

    // A second show while one is up returns 3 and must leave the first caption and the key
    // listeners alone. Registering again would raise the count to 6.
    EXPECT_EQ(box->show("Other", "Other", 0, 2), 3);
    EXPECT_EQ(box->title->text.text, L"Caption");
    EXPECT_EQ(boxListeners(), 3u);
}

TEST_F(GuiMessageBox, TwoButtonsReadOkAndCancel)
{
    box->show("Caption", "Text", 0, 2);
    box->update();
    // The index of a button is also the result it reports, so index 0 stays without a parent.
    // Across the window's 0.9 the x values become -0.45 + 0.225 = -0.225 and -0.45 + 0.585 =
    // 0.135.
    const struct {
        size_t index;
        float x;
        const wchar_t* text;
    } cases[] = {{1, 0.25f, L"OK"}, {2, 0.65f, L"CANCEL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        UIButton* button = box->buttons[c.index];
        EXPECT_EQ(button->parent, main);
        EXPECT_GE(main->indexOf(button), 0);
        EXPECT_TRUE(button->active());
        EXPECT_EQ(button->text.text, c.text);
        expectNear(button->position(), {-0.45f + c.x * 0.9f, -0.25f + 0.85f * 0.5f});
    }
    EXPECT_EQ(box->buttons[0]->parent, nullptr);
}

TEST_F(GuiMessageBox, OtherButtonCountsShowNoButton)
{
    for (int count : {1, 0, 3}) {
        SCOPED_TRACE(count);
        makeBox();
        // A box that showed two buttons before takes them away again.
        box->show("Caption", "Text", 0, 2);
        box->update();
        // The first key focuses button 1 and the second presses it. That marks the box closed, and
        // the update that answers true takes it down, so the next show is accepted.
        press(KeyRight);
        press(KeySpace);
        ASSERT_TRUE(box->update());

        EXPECT_EQ(box->show("Caption", "Text", 0, count), 0);
        box->update();
        // Counts of 1 and 3 behave like 0: the box opens with its body and title, and the buttons
        // from the earlier show are detached.
        EXPECT_EQ(main->children, (std::vector<UIComponent*>{box->body, box->title}));
        for (UIButton* button : box->buttons)
            EXPECT_EQ(button->parent, nullptr);
    }
}

TEST_F(GuiMessageBox, KeysMoveTheFocusAndSpacePresses)
{
    // The result is the index of the focused button. Three steps right go 1, 2 and back to 1,
    // while one step left without a focus starts at the last button, 2.
    const struct {
        std::vector<uint8_t> keys;
        int result;
    } cases[] = {
        {{KeyRight}, 1},
        {{KeyRight, KeyRight}, 2},
        {{KeyRight, KeyRight, KeyRight}, 1},
        {{KeyRight, KeyRight, KeyLeft}, 1},
        {{KeyLeft}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        makeBox();
        box->show("Caption", "Text", 0, 2);
        box->update();
        for (uint8_t key : c.keys)
            press(key);
        // Moving the focus must not close the box, so update still answers false before the press.
        EXPECT_FALSE(box->closed);
        EXPECT_FALSE(box->update());
        EXPECT_EQ(focusedButton(), box->buttons[size_t(c.result)]);

        press(KeySpace);
        EXPECT_TRUE(box->closed);
        EXPECT_EQ(box->result, c.result);
        // The press sets the result, but the box keeps its key map until the following update puts
        // the previous one back.
        EXPECT_EQ(input.keyMap, &box->keyMap);
        EXPECT_TRUE(box->update());
        EXPECT_FALSE(box->shown);
        EXPECT_EQ(input.keyMap, &previous);
        EXPECT_EQ(boxListeners(), 0u);

        // The keys reach the box no more.
        press(KeyRight);
        // The previous key map sends these keys to the same actions, so a listener left behind
        // would change the focus or the result.
        press(KeySpace);
        EXPECT_EQ(box->result, c.result);
        EXPECT_EQ(focusedButton(), box->buttons[size_t(c.result)]);
    }
}

TEST_F(GuiMessageBox, TextsAreDecodedFromUtf8)
{
    // The bytes C3 9C give (0x03 << 6) | 0x1C = 0xDC, and E2 82 AC give 0x20AC. A sequence cut
    // short gives one U+FFFD for all its bytes, so E2 82 gives one, not two. The literals are
    // split so that a following b, B or 5 is not read into the hex escape.
    const struct {
        const char* caption;
        const char* text;
        std::wstring wantCaption;
        std::wstring wantText;
    } cases[] = {
        {"\xC3\x9C" "berfall", "\xE2\x82\xAC" "5", L"\u00DC" L"berfall", L"\u20AC" L"5"},
        // Not UTF-8 (a stray byte, a sequence cut short): U+FFFD for each piece, as on the game's cards.
        {"A\xFF" "B", "\xC3", L"A\uFFFD" L"B", L"\uFFFD"},
        {"", "\xE2\x82", L"", L"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Each case needs a new box, as one that is still shown refuses a second show. The texts
        // are set by show itself, so no update is needed before reading them.
        makeBox();
        ASSERT_EQ(box->show(c.caption, c.text, 0, 2), 0);
        EXPECT_EQ(box->title->text.text, c.wantCaption);
        EXPECT_EQ(box->body->text.text, c.wantText);
    }
}

TEST_F(GuiMessageBox, DestroyedWhileShownLeavesTheInputAsItWas)
{
    box->show("Caption", "Text", 0, 2);
    // The destructor has to do the cleanup that update does after a press. The box pointer is null
    // from here on, so the listener lists are checked for being empty instead of counting the box.
    box.reset();
    EXPECT_EQ(input.keyMap, &previous);
    for (uint8_t action : {GUIMessageBox::ActionPrevious, GUIMessageBox::ActionNext, GUIMessageBox::ActionPress})
        EXPECT_TRUE(input.keyListeners(0, action).empty());
}

}  // namespace
