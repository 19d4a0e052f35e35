// The board's input beyond the primary click, without a window: the cursor pictures of the hover,
// the keys that cycle units and targets, and the secondary click's ends of a selection.
#include "BattleFixtures.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"

#include <gtest/gtest.h>

using namespace BattleFixtures;

namespace {

// A point inside the hex (the board's hit area is the lower part of the picture).
void centreOf(const BattleBoard& board, const BattleHex& hex, float& x, float& y)
{
    x = hex.x + 0.5f * board.hexWidth();
    y = hex.y + 0.8f * board.hexHeight();
}

class BoardInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameModeSettings::instance()->setDifficulty(0);
        input = GInputManager::instance();
    }
    void TearDown() override { GInputManager::destroy(); }

    uint8_t hoverCursor(BattleBoard& board, const BattleHex* hex, bool unitPhase)
    {
        float x = -100.0f, y = -100.0f;
        if (hex)
            centreOf(board, *hex, x, y);
        input->setCursor(0);
        board.onHover(x, y, unitPhase);
        return input->cursorFrame();
    }
    void press(uint8_t action)
    {
        input->clearFrameState();
        Kestra::PointerState pointer;
        input->onKeyDown(action, pointer);
    }
    void secondary(BattleBoard& board, BattleHex& hex, uint8_t side)
    {
        float x, y;
        centreOf(board, hex, x, y);
        board.onMouseClick(1, side, x, y, false);
    }
    GInputManager* input = nullptr;
};

TEST_F(BoardInput, HoverCursorsByWhatThePointerIsOver)
{
    // Own archer (side 1) at (2, 1) with reach 2 and range 3; an own unit at (3, 0); an enemy in
    // range at (2, 4) and one alongside at (1, 1).
    BattleBoard board(0, false);
    BattleUnit* archer = put(board, 1, 2, 1, {.movement = 2, .range = 3, .ammunition = 2});
    put(board, 1, 3, 0);
    put(board, 0, 2, 4);
    put(board, 0, 1, 1);
    put(board, 0, 5, 6);
    board.beginTurn(1);
    board.clearHighlights();
    board.clearSelection(true);
    EXPECT_EQ(hoverCursor(board, board.hexAt(2, 2), true), 10) << "nothing selected, an empty hex";
    board.orders().onHexClicked(*archer->hex, 1);
    ASSERT_EQ(board.selection().clickState(), 1);

    struct Case {
        int row, column;
        uint8_t cursor;
        const char* what;
    } const cases[] = {
        {2, 2, 8, "an empty reachable hex: move"},
        {3, 0, 10, "an own unit"},
        {1, 1, 6, "an enemy alongside: melee"},
        {5, 6, 1, "an enemy out of reach and range"},
        {4, 6, 1, "an empty hex out of reach"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hoverCursor(board, board.hexAt(c.row, c.column), true), c.cursor) << c.what;
    EXPECT_EQ(hoverCursor(board, nullptr, true), 10) << "no hex under the pointer";

    // The shot cursor needs a ranged target: without the enemy alongside the archer may shoot.
    BattleBoard open(0, false);
    BattleUnit* shooter = put(open, 1, 2, 1, {.movement = 2, .range = 3, .ammunition = 2});
    put(open, 0, 2, 4);
    open.beginTurn(1);
    open.orders().onHexClicked(*shooter->hex, 1);
    EXPECT_EQ(hoverCursor(open, open.hexAt(2, 4), true), 11);

    // Deployment: the default cursor over the side's own zone (side 1 deploys on zone mark 0),
    // the refusing one elsewhere.
    BattleBoard deploying(0, false);
    deploying.hexAt(0, 0)->setZone(1, 0);
    deploying.hexAt(0, 7)->setZone(1, 1);
    deploying.turn().setCurrentSide(1);
    EXPECT_EQ(hoverCursor(deploying, deploying.hexAt(0, 0), false), 10);
    EXPECT_EQ(hoverCursor(deploying, deploying.hexAt(0, 7), false), 1);
}

TEST_F(BoardInput, KeysCycleTheSidesUnitsAndTheTargetsAfterAMove)
{
    BattleBoard board(0, false);
    board.clock().instant = true;
    BattleUnit* a = put(board, 1, 0, 0);
    BattleUnit* b = put(board, 1, 2, 0);
    BattleUnit* c = put(board, 1, 4, 0);
    put(board, 0, 0, 7);
    board.beginTurn(1);
    b->setSpent(true);

    EXPECT_FALSE(board.handleKeys(true, 1)) << "no key pressed";
    press(3);
    EXPECT_FALSE(board.handleKeys(false, 1)) << "disabled";
    EXPECT_FALSE(board.handleKeys(true, 0)) << "the computer's side";
    EXPECT_TRUE(board.handleKeys(true, 1));
    EXPECT_EQ(board.selection().selectedHex(), c->hex) << "left: the next unit that can act, the spent one skipped";
    EXPECT_TRUE(board.handleKeys(true, 1));
    EXPECT_EQ(board.selection().selectedHex(), a->hex) << "wrapping";
    press(4);
    EXPECT_TRUE(board.handleKeys(true, 1));
    EXPECT_EQ(board.selection().selectedHex(), c->hex) << "right: the previous one";

    // A move next to two enemies leaves the unit choosing a target; the keys step through them.
    BattleBoard targets(0, false);
    targets.clock().instant = true;
    BattleUnit* mover = put(targets, 1, 2, 1, {.movement = 2});
    put(targets, 0, 2, 4);
    put(targets, 0, 1, 3);
    targets.beginTurn(1);
    targets.orders().onHexClicked(*mover->hex, 1);
    targets.orders().onHexClicked(*targets.hexAt(2, 3), 1);
    for (int frame = 0; frame < 10 && targets.selection().clickState() != 2; ++frame)
        targets.update(1);
    ASSERT_EQ(targets.selection().clickState(), 2);
    ASSERT_EQ(targets.selection().targetHexes().size(), 2u);
    press(4);
    targets.handleKeys(true, 1);
    BattleHex* first = targets.selection().targetHex();
    ASSERT_NE(first, nullptr);
    targets.handleKeys(true, 1);
    EXPECT_NE(targets.selection().targetHex(), first);
    targets.handleKeys(true, 1);
    EXPECT_EQ(targets.selection().targetHex(), first) << "two targets wrap";
    EXPECT_EQ(targets.selection().selectedHex(), mover->hex) << "the moved unit stays selected";
}

TEST_F(BoardInput, AUnitChoosingItsTargetGivesWayToAClickedUnitAndUnitsThatCannotActHoldNothingUp)
{
    // A move next to two enemies leaves the mover choosing a target.
    const auto movedNextToEnemies = [](BattleBoard& board, BattleUnit* mover) {
        board.orders().onHexClicked(*mover->hex, 1);
        board.orders().onHexClicked(*board.hexAt(2, 3), 1);
        for (int frame = 0; frame < 10 && board.selection().clickState() != 2; ++frame)
            board.update(1);
    };
    struct Case {
        const char* what;
        bool clickOther;  // else the mover itself
    } const cases[] = {
        {"another own unit: that one is selected with its reach", true},
        {"the mover itself: it gives the attack up, the next unit is selected", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattleBoard board(0, false);
        board.clock().instant = true;
        BattleUnit* mover = put(board, 1, 2, 1, {.movement = 2});
        BattleUnit* other = put(board, 1, 5, 0);
        put(board, 0, 2, 4);
        put(board, 0, 1, 3);
        board.beginTurn(1);
        movedNextToEnemies(board, mover);
        ASSERT_EQ(board.selection().clickState(), 2);
        board.orders().onHexClicked(c.clickOther ? *other->hex : *mover->hex, 1);
        EXPECT_TRUE(mover->spent) << "the mover's turn is over";
        EXPECT_TRUE(board.selection().targetHexes().empty());
        EXPECT_EQ(board.selection().selectedHex(), other->hex);
        EXPECT_EQ(board.selection().clickState(), 1) << "the other unit's reach is shown";
        EXPECT_TRUE(board.hexAt(4, 0)->highlighted);
        EXPECT_FALSE(board.turn().allDoneRequested());
    }

    // A unit walled in with no enemy in reach cannot act: the turn begins with the free unit, the
    // cycle skips the walled one, and once the free unit has struck the turn is done.
    const char* const walls[6] = {".#......", "##.....", "........", ".......", "........", "......."};
    BattleBoard board(0, false);
    board.clock().instant = true;
    paint(board, walls);
    BattleUnit* walled = put(board, 1, 0, 0);
    BattleUnit* free = put(board, 1, 3, 3);
    put(board, 0, 3, 4);
    EXPECT_FALSE(board.canAct(*walled));
    EXPECT_TRUE(board.canAct(*free));
    board.beginTurn(1);
    EXPECT_NE(board.selection().selectedHex(), walled->hex);
    EXPECT_EQ(board.nextUnit(free, true), free) << "no other unit can act";
    board.orders().onHexClicked(*free->hex, 1);
    board.orders().onHexClicked(*board.hexAt(3, 4), 1);
    for (int frame = 0; frame < 20 && !(board.turn().allDoneRequested() || board.turn().allDone()); ++frame)
        board.update(1);
    EXPECT_TRUE(board.turn().allDoneRequested() || board.turn().allDone())
        << "the walled unit does not hold the turn up";
    EXPECT_FALSE(walled->spent) << "it keeps its turn for when the way opens";
}

TEST_F(BoardInput, SecondaryClicksEndOrDropTheSelection)
{
    // After a move next to enemies, a secondary click on a hex with no target ends the action.
    BattleBoard board(0, false);
    board.clock().instant = true;
    BattleUnit* mover = put(board, 1, 2, 1, {.movement = 2});
    BattleUnit* other = put(board, 1, 5, 0);
    put(board, 0, 2, 4);
    board.beginTurn(1);
    board.orders().onHexClicked(*mover->hex, 1);
    board.orders().onHexClicked(*board.hexAt(2, 3), 1);
    for (int frame = 0; frame < 10 && board.selection().clickState() != 2; ++frame)
        board.update(1);
    ASSERT_EQ(board.selection().clickState(), 2);
    secondary(board, *board.hexAt(4, 5), 1);
    EXPECT_TRUE(mover->spent);
    EXPECT_EQ(board.selection().selectedHex(), other->hex) << "the next unit is up, its reach shown";
    EXPECT_EQ(board.selection().clickState(), 1);

    // A selected unit and a secondary click on a hex out of reach: the selection goes.
    secondary(board, *board.hexAt(0, 7), 1);
    EXPECT_EQ(board.selection().selectedHex(), nullptr);
    EXPECT_FALSE(board.hexAt(5, 1)->highlighted) << "the reach is cleared";
    EXPECT_FALSE(other->spent);

    // On an own unit that can act the hex becomes the cursor (the menu needs the context menus).
    secondary(board, *other->hex, 1);
    EXPECT_EQ(board.selection().cursorHex(), other->hex);
    EXPECT_EQ(board.selection().selectedHex(), nullptr);
}

}  // namespace
