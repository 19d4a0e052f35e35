// Tests of the context menus: input scenarios, submenus, placement and callback lifetimes.
#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/ui/ContextMenuManager.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ToolkitTest;
using Log = std::vector<std::string>;

// Drives the real menu manager with simulated pointer, button and key input, then checks what came
// of it: the callbacks logged, the levels left open, the positions and the drawn pixels. The
// fixture opens a three-row menu whose callbacks append to log_, and clickAt() feeds a press and a
// release through handleInput(). Callbacks reach the log through the static self, which SetUp()
// must set before a menu is opened. A menu is built in a fixed order: open() or openSubmenu(),
// then addOption() for the rows, then show().
class ContextMenus : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal assertion in the base SetUp() returns only from that function, so this one has
        // to stop by itself before it uses the layers.
        if (HasFatalFailure())
            return;
        menus().setFont(layers().mainFont());
        // Each test runs on a new fixture object, so the static pointer is renewed here; a
        // callback run before this would write through the previous value.
        self = this;
    }
    static ContextMenuManager& menus() { return *ContextMenuManager::instance(); }
    // An answer that writes its text into the log.
    static ContextMenuOption::Action record(const char* text)
    {
        // Captures the pointer and not the characters, so the text must outlive the menu; string
        // literals do. self is static and is read when the callback runs.
        return [text] { self->log_.push_back(text); };
    }
    // Row 0 "Move" (choosable), row 1 "Info" (caption), row 2 "Recruit" (keep open, opens a submenu).
    void openMenu(float x = 0.0f, float y = 0.0f, uint8_t skip = 0)
    {
        ContextMenuLevel* level = menus().open(x, y, L"ignored", skip);
        level->addOption(
            menus().makeOption({.text = L"Move", .choice = record("choose Move"), .hover = record("hover Move")}));
        level->addOption(menus().makeLabel({.text = L"Info", .hover = record("hover Info")}));
        // keepOpen leaves this level in place while openRecruit() puts a second one on top of it.
        level->addOption(menus().makeOption({.text = L"Recruit", .choice = openRecruit, .keepOpen = true}));
        menus().show(record("cancel"), record("closed"));
    }
    static void openRecruit()
    {
        // The 2 is the index of the "Recruit" row in openMenu() and has to follow it if rows are
        // added or reordered there.
        ContextMenuLevel* level = menus().openSubmenu(2);
        level->addOption(menus().makeOption({.text = L"Archers", .choice = record("choose Archers")}));
        level->addOption(
            menus().makeGreyedOption({.text = L"Elephants", .secondText = L"500", .choice = record("choose Elephants")}));
        menus().show();
    }
    // Aims at the top level, so once a submenu is open it yields the submenu's rows. Rows are
    // equally high and stacked from level.y: index 2 lies 2.5 row heights below it. A menu must be
    // open, because topLevel() is dereferenced unchecked.
    Kestra::Vec2 rowCentre(size_t index) const
    {
        const ContextMenuLevel& level = *menus().topLevel();
        return {level.rows[index]->text()->position().x + 0.02f,
                level.y + (float(index) + 0.5f) * menus().rowHeight()};
    }
    // Press and release are handled in separate frames, as two handleInput() calls. Both hover the
    // row under the pointer, which is why clicking "Info" logs its hover twice.
    void clickAt(Kestra::Vec2 at)
    {
        frame();
        pointTo(at.x, at.y);
        press();
        menus().handleInput();
        frame();
        release();
        lastResult = menus().handleInput();
    }

    static inline ContextMenus* self = nullptr;
    Log log_;
    bool lastResult = false;
};

// Each case gives one input to a freshly opened menu and compares the whole log, so a missing,
// extra or misplaced callback fails it.
TEST_F(ContextMenus, InputScenarios)
{
    struct Case {
        const char* what;
        int row;  // -1 outside the rows
        bool right;
        // Takes precedence over row and right, which are not read in the Escape cases.
        bool escape;
        bool submenu;
        Log expected;
        bool open;
    };
    // The order inside each log matters: a choice runs before "closed", while a dismissal reports
    // "closed" before "cancel". A right-button release on a row logs "cancel" without closing the
    // menu.
    const std::vector<Case> cases = {
        {"click a choosable row", 0, false, false, false, {"choose Move", "closed"}, false},
        {"click a caption row: hovering highlights it, the click again", 1, false, false, false,
         {"hover Info", "hover Info"}, true},
        {"press and release outside", -1, false, false, false, {"closed", "cancel"}, false},
        {"right-button release on a row", 1, true, false, false, {"hover Info", "cancel"}, true},
        {"right-button release outside", -1, true, false, false, {"closed", "cancel"}, false},
        {"Escape on a single level", 0, false, true, false, {"closed", "cancel"}, false},
        {"Escape with a submenu open", 0, false, true, true, {"hover Move"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openMenu();
        if (c.submenu)
            clickAt(rowCentre(2));
        EXPECT_EQ(menus().levelCount(), c.submenu ? 2u : 1u);
        // Drops what the click that opened the submenu logged, so that expected covers only the
        // input under test.
        log_.clear();
        if (c.escape) {
            frame();
            key(12);
            menus().handleInput();
        } else {
            // The outside point lies 0.05 in from the top-left corner of the view, away from a
            // menu opened at (0, 0). The sign is tested before the cast, so -1 never becomes a
            // huge size_t.
            const Kestra::Vec2 at = c.row >= 0 ? rowCentre(size_t(c.row)) : Kestra::Vec2{layers().leftEdge() + 0.05f, layers().topEdge() + 0.05f};
            if (c.right) {
                frame();
                pointTo(at.x, at.y);
                // Only the release is sent: the menu has to react to the right button without
                // having seen it pressed.
                input().onKeyUp(GInputManager::kRightButton, pointer);
                menus().handleInput();
            } else {
                clickAt(at);
            }
        }
        EXPECT_EQ(log_, c.expected);
        EXPECT_EQ(menus().isOpen(), c.open);
        // The submenu was opened from row 2, yet the level left on top comes back with row 0
        // highlighted, which is where the "hover Move" in the log comes from.
        if (c.submenu && c.open) {
            EXPECT_EQ(menus().topLevel()->highlighted, 0);
        }
        menus().closeAll();
        frame();
        menus().handleInput();  // the cancel callback left over is not the next menu's
        log_.clear();
    }
}

TEST_F(ContextMenus, APathRowGoesBackToItsLevelAndACancelCallbackIsNotInherited)
{
    openMenu();
    clickAt(rowCentre(2));
    ASSERT_EQ(menus().levelCount(), 2u);
    ASSERT_EQ(menus().openPath().size(), 1u);
    const ContextMenuOption& pathRow = *menus().openPath()[0];
    EXPECT_FLOAT_EQ(pathRow.builtWidth, menus().topLevel()->width) << "the path row takes the deepest width";
    log_.clear();
    // The path row lies at the top of the whole menu, so half a row height below menuY is its
    // centre; the x is borrowed from a row of the submenu.
    const float y = menus().menuY + menus().rowHeight() / 2;
    clickAt({rowCentre(0).x, y});
    EXPECT_EQ(menus().levelCount(), 1u);
    EXPECT_EQ(menus().topLevel()->highlighted, 0);
    EXPECT_EQ(log_, Log{"hover Move"}) << "only the level left on top comes up";

    // Choose Move: the menu closes with its cancel callback unrun; the next menu's dismissal runs
    // only its own.
    clickAt(rowCentre(0));
    log_.clear();
    ContextMenuLevel* level = menus().open(0, 0, L"", 0);
    level->addOption(menus().makeOption({.text = L"Attack"}));
    // No closed callback is given here, so a "closed" or "cancel" in the log below could only come
    // from the first menu.
    menus().show(record("second cancel"));
    clickAt({layers().leftEdge() + 0.05f, layers().topEdge() + 0.05f});
    EXPECT_EQ(log_, Log{"second cancel"});
}

// Each callback runs inside handleInput(), while the row that owns it is still being handled, and
// removes or replaces the menu under it.
TEST_F(ContextMenus, ChoiceCallbacksMayResetReopenOrCloseTheMenu)
{
    struct Action {
        static void reset() { menus().reset(); }
        static void closeAll() { menus().closeAll(); }
        static void reopen()
        {
            ContextMenuLevel* level = menus().open(0, 0, L"", 0);
            level->addOption(menus().makeOption({.text = L"New"}));
            menus().show();
        }
        static void resetEx(void*, uint8_t) { menus().reset(); }
    };
    struct Case {
        const char* what;
        ContextMenuOption::Action callback;
        // Selects the capturing lambda below instead of callback, which is null in that case.
        bool ex;
        bool openAfter;
    };
    const Case cases[] = {
        {"reset", Action::reset, false, false},
        {"closeAll", Action::closeAll, false, false},
        {"open a new menu, which stays", Action::reopen, false, true},
        {"reset from a row with a bound byte", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again in every round, because the round before ended with reset().
        menus().setFont(layers().mainFont());
        ContextMenuLevel* level = menus().open(0, 0, L"", 0);
        // Unlike the plain functions in the table, this callback carries a captured byte of its
        // own while it resets the menu that holds it. The value 7 is not read.
        const auto captured = [byte = uint8_t(7)] { Action::resetEx(nullptr, byte); };
        level->addOption(c.ex ? menus().makeOption({.text = L"Go", .choice = captured})
                              : menus().makeOption({.text = L"Go", .choice = c.callback}));
        menus().show();
        clickAt(rowCentre(0));
        // In the reopen case, the closing that follows a choice must not take down the menu the
        // callback has just opened.
        EXPECT_EQ(menus().isOpen(), c.openAfter);
        menus().reset();
    }
}

TEST_F(ContextMenus, AMenuOpenedNearAnEdgeIsMovedInside)
{
    // The menu keeps this width clear of the left and right view edges; at the bottom the margin
    // is 0.01 instead. The 1e-4 in the checks absorbs float rounding.
    const float cap = frameSize(13).x;
    struct Case {
        const char* what;
        float x, y;
    };
    const Case cases[] = {
        {"right edge", layers().rightEdge() - 0.01f, 0.0f},
        {"left edge", layers().leftEdge(), 0.0f},
        {"bottom edge", 0.0f, layers().bottomEdge() - 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openMenu(c.x, c.y);
        const ContextMenuLevel& level = *menus().topLevel();
        const SpritePanel& background = *level.rows.back()->background();
        EXPECT_LE(background.x() + background.width(), layers().rightEdge() - cap + 1e-4f);
        EXPECT_GE(level.rows[0]->text()->position().x, layers().leftEdge() + cap - 1e-4f);
        EXPECT_LE(level.y + level.height(), layers().bottomEdge() - 0.01f + 1e-4f);
        menus().closeAll();
    }
    // Taller than the view: aligned to the top, running past the bottom.
    ContextMenuLevel* level = menus().open(0, 0, L"", 0);
    for (int i = 0; i < 60; ++i)
        level->addOption(menus().makeLabel({.text = L"row"}));
    menus().show();
    EXPECT_FLOAT_EQ(menus().topLevel()->y, layers().topEdge());
}

TEST_F(ContextMenus, AMenuKeepsInsideTheViewAfterTheWindowChangesHeight)
{
    // The manager was built for 768 rows; the display then becomes 600 rows high.
    menus();
    // The display mode changes before the camera is refitted, so that the edges read from layers()
    // below are those of the 600-row view.
    screen().renderer().setDisplayMode(1024, 600, false);
    layers().refitCamera();
    openMenu(0.0f, layers().bottomEdge() - 0.01f);
    const ContextMenuLevel& level = *menus().topLevel();
    EXPECT_LE(level.y + level.height(), layers().bottomEdge() - 0.01f + 1e-4f) << "inside the new bottom edge";
    menus().closeAll();
    // Puts the 768-row mode back in the same order. The check above is non-fatal, so this runs
    // even when it fails.
    screen().renderer().setDisplayMode(1024, 768, false);
    layers().refitCamera();
}

TEST_F(ContextMenus, AMenuNearTheCornerAndItsSubmenuOnTheScreen)
{
    // Row 0 choosable, row 1 greyed, row 2 a caption; opened at the bottom-right corner.
    ContextMenuLevel* level = menus().open(layers().rightEdge() - 0.01f, layers().bottomEdge() - 0.01f, L"", 0);
    auto recruit = [] {
        ContextMenuLevel* sub = menus().openSubmenu(0);
        sub->addOption(menus().makeOption({.text = L"Archers"}));
        sub->addOption(menus().makeGreyedOption({.text = L"Elephants", .secondText = L"500"}));
        menus().show();
    };
    level->addOption(menus().makeOption({.text = L"Recruit", .choice = recruit, .keepOpen = true}));
    level->addOption(menus().makeGreyedOption({.text = L"Disband"}));
    level->addOption(menus().makeLabel({.text = L"Garrison"}));
    menus().show();
    // Cleared first, as every screen's frame is.
    auto shoot = [] {
        return screen().run([] {
            Kestra::getBase()->renderer->clear();
            menus().render();
        });
    };
    // Pixels count from the top-left corner of the view, so the edge is subtracted before the
    // conversion.
    auto px = [](float x) { return layers().toPixelsX(x - layers().leftEdge()); };
    auto py = [](float y) { return layers().toPixelsY(y - layers().topEdge()); };
    // The box is drawn in by one pixel on every side, so that rounding at the border lets in no
    // pixels of a neighbouring row.
    auto rowBox = [&](size_t i) {
        const ContextMenuLevel& top = *menus().topLevel();
        const float h = menus().rowHeight();
        const SpritePanel& back = *top.rows[i]->background();
        return TestSupport::Box{px(back.x()), py(top.y + float(i) * h) + 1, px(back.x() + back.width()) - 1,
                                py(top.y + float(i + 1) * h) - 1};
    };
    // The brightest channel sum of the row's pixels: its text.
    auto brightest = [](const TestSupport::Frame& f, TestSupport::Box b) {
        TestSupport::Rgb best{0, 0, 0};
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                if (const TestSupport::Rgb c = f.at(x, y); c.r + c.g + c.b > best.r + best.g + best.b)
                    best = c;
        return best;
    };
    const TestSupport::Frame shot = shoot();
    shot.savePng("screenshots/ContextMenu.png");
    // The frame was cleared to black first, so the box around all non-black pixels is the extent
    // of the menu.
    const auto drawn = shot.boundingBox([](const TestSupport::Rgb& c) { return c.r + c.g + c.b > 0; });
    ASSERT_TRUE(drawn);
    EXPECT_LT(drawn->right, 1024 - px(layers().leftEdge() + frameSize(13).x) + 1) << "moved inside the right edge";
    EXPECT_LE(drawn->bottom, 767 - px(layers().leftEdge() + 0.01f) + 1) << "moved inside the bottom edge";
    const TestSupport::Rgb normal = brightest(shot, rowBox(0));
    // Testing the smallest channel demands that all three are high; a bright but coloured text
    // would fail.
    EXPECT_GT(std::min({normal.r, normal.g, normal.b}), 230) << "white text";
    for (size_t i : {1u, 2u}) {
        const TestSupport::Rgb grey = brightest(shot, rowBox(i));
        // The integer arithmetic gives 155 * 220 / 255 = 133, plus 10 is 143, so red may lie
        // between 118 and 168.
        EXPECT_NEAR(grey.r, 155 * 220 / 255 + 10, 25) << "grey text on row " << i;
        EXPECT_NEAR(grey.r, grey.g, 2);
    }
    // Row 0 is highlighted: green over its brown background (0x60,0x30,0x18), whose red leads.
    EXPECT_TRUE(shot.boundingBox([](const TestSupport::Rgb& c) { return c.g > c.r + 5 && c.b < 60; }, rowBox(0)));
    // The same test on a row that is not highlighted: grey text has red and green about equal, so
    // no pixel leads by more than 5.
    EXPECT_FALSE(shot.boundingBox([](const TestSupport::Rgb& c) { return c.g > c.r + 5 && c.b < 60; }, rowBox(1)));

    // The submenu: the path row above it reads green.
    frame();
    pointTo(rowCentre(0).x, rowCentre(0).y);
    press();
    menus().handleInput();
    frame();
    release();
    menus().handleInput();
    ASSERT_EQ(menus().levelCount(), 2u);
    const TestSupport::Frame sub = shoot();
    sub.savePng("screenshots/ContextSubmenu.png");
    const ContextMenuOption& pathRow = *menus().openPath().front();
    const float h = menus().rowHeight();
    const TestSupport::Box pathBox{px(pathRow.background()->x()), py(pathRow.text()->position().y) + 1,
                                   px(pathRow.background()->x() + pathRow.background()->width()) - 1,
                                   py(pathRow.text()->position().y + h) - 1};
    // Stricter than the highlight test: red must stay below 60, which the brown background with
    // its red of 0x60 (96) cannot meet, so only the text can match.
    const auto green = sub.boundingBox(
        [](const TestSupport::Rgb& c) { return c.g > 200 && c.r < 60 && c.b < 60; }, pathBox);
    EXPECT_TRUE(green) << "the path row's text is green";
    EXPECT_EQ(pathRow.text()->text(), L"Recruit");
    menus().reset();
}

}  // namespace
