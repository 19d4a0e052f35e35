// The unit grid over armies of no, three and six units: slot places, presses and hovers, markers,
// and rows that leave the layer as empty as they found it.
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/GInputManager.h"
#include "game/screens/UnitList.h"
#include "game/screens/UnitRow.h"
#include "game/world/Army.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ToolkitTest;

// Checks a unit grid through its public calls: how many pictures it puts on render layer 1, where
// its rows stand, and which slot a press or hover reaches. Each test builds an army with army(),
// hands it to a UnitList, and in most cases attaches the list before probing it and removes it at
// the end, expecting the layer count to return to zero. Row callbacks land in a static record
// shared by the tests, so SetUp empties it. SetUp also registers the player whose side the sprite
// provider draws.
class UnitLists : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The player comes first: the next line looks up the army side by this key.
        PlayersManager::instance()->addPlayer(kKey, true);
        provider.setSideA(PlayersManager::instance()->armySideOfKey(kKey));
        calls.clear();
    }
    void TearDown() override
    {
        // Unloaded before the base fixture is torn down, the reverse of the order in SetUp.
        provider.unloadSideA();
        Fixture::TearDown();
    }
    // An army of units of the given types.
    static std::unique_ptr<Army> army(std::initializer_list<int> types)
    {
        auto made = std::make_unique<Army>(kKey, false, 0);
        for (int type : types)
            made->restoreUnit(std::make_unique<UnitLite>(kKey, type, 0, 10));
        return made;
    }
    // The list's rows, slot by slot.
    static std::vector<ListItem*> rowsOf(const UnitList& list)
    {
        std::vector<ListItem*> rows;
        // The list is asked for no count: the walk ends at the first index whose row is null.
        for (size_t i = 0; list.row(i); ++i)
            rows.push_back(list.row(i));
        return rows;
    }
    void attach(UnitList& list)
    {
        list.addToRenderLayer(1, &provider, sprite(19), sprite(26), [](ListItem* row) {
            // A row of another type is recorded with a null unit, so a wrong row fails a
            // comparison instead of crashing here.
            const auto* unitRow = dynamic_cast<const UnitRow*>(row);
            calls.push_back({unitRow ? &unitRow->unit() : nullptr, row});
        });
    }
    // The row callback's calls: the unit the row given holds, and that row.
    struct Call {
        const UnitLite* unit;
        ListItem* row;
    };
    // Static because the lambda in attach() captures nothing; it therefore outlives each test's
    // fixture object.
    static inline std::vector<Call> calls;
    static constexpr int kKey = 3;
    ArmySpriteProvider provider;
};

TEST_F(UnitLists, SixSlotsStandThreeToARowIn123And138PixelSteps)
{
    auto six = army({0, 1, 2, 3, 4, 5});
    const float x = atX(20), y = atY(30);
    UnitList list(GameServices::fromSingletons(), six.get(), x, y);
    const auto& rows = rowsOf(list);
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // Column is i % 3 and the second line starts at i = 3: slot 4 stands one step of 123 right
        // and one of 138 down.
        EXPECT_FLOAT_EQ(rows[i]->x, x + float(i % 3) * layers().toCameraX(123)) << i;
        EXPECT_FLOAT_EQ(rows[i]->y, y + (i >= 3 ? layers().toCameraY(138) : 0.0f)) << i;
    }
    EXPECT_FLOAT_EQ(rows[5]->x - rows[3]->x, 2 * layers().toCameraX(123));

    attach(list);
    EXPECT_EQ(onLayer(1), 6u * 3 + 2) << "three pictures a unit and two markers";
    EXPECT_FALSE(list.selectionMarker()->isVisible());
    // The middle of slot 4 keeps the press clear of the strips that neighbouring slots share.
    const float px = rows[4]->x + rows[4]->w / 2, py = rows[4]->y + rows[4]->h / 2;
    EXPECT_TRUE(list.onPress(px, py));
    EXPECT_EQ(list.selectedIndex(), 4);
    EXPECT_EQ(list.hoveredIndex(), 4);
    EXPECT_EQ(list.selectedUnit(), six->units()[4].get());
    // Fatal, since calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u) << "the slot's row callback";
    EXPECT_EQ(calls[0].unit, six->units()[4].get()) << "the fifth slot's unit";
    EXPECT_EQ(calls[0].row, rows[4]);
    EXPECT_TRUE(list.selectionMarker()->isVisible());
    EXPECT_FLOAT_EQ(list.selectionMarker()->x(), rows[4]->x);

    // A pointer resting where it was when the screen came up marks nothing; one that moved does.
    GInputManager::instance()->showingSomethingNew();
    EXPECT_EQ(list.onHover(rows[0]->x + 1e-3f, rows[0]->y + 1e-3f), nullptr);
    // Two different positions, so at least one differs from wherever the pointer was held before.
    for (Kestra::PointerState moved : {Kestra::PointerState{true, 1.0f, 1.0f}, Kestra::PointerState{true, 2.0f, 2.0f}})
        GInputManager::instance()->onPointerMove(moved);
    EXPECT_EQ(list.onHover(rows[0]->x + 1e-3f, rows[0]->y + 1e-3f), six->units()[0].get());
    EXPECT_EQ(list.hoveredIndex(), 0);
    EXPECT_FLOAT_EQ(list.hoverMarker()->y(), rows[0]->y);
    EXPECT_EQ(list.onHover(atX(470), atY(310)), nullptr);
    EXPECT_EQ(list.hoveredIndex(), 0) << "a miss keeps the hovered slot";
    EXPECT_FALSE(list.onPress(atX(470), atY(310)));

    list.setHovered(2);
    // One call came from the press; the hovers, the missed press and setHovered(2) together add
    // exactly one more.
    EXPECT_EQ(calls.size(), 2u);
    // Six slots end at index 5, so 9 is out of range and clears the hover instead of keeping slot
    // 2.
    list.setHovered(9);
    EXPECT_EQ(list.hoveredIndex(), UnitList::kNone);
    EXPECT_FALSE(list.hoverMarker()->isVisible());

    // A layout after the units changed leaves no marker on an old slot.
    list.layout();
    EXPECT_FALSE(list.hasSelection());
    EXPECT_FALSE(list.selectionMarker()->isVisible());
    list.removeFromRenderLayer();
    EXPECT_EQ(onLayer(1), 0u);
}

TEST_F(UnitLists, ThreeUnitsFillThreeSlots)
{
    auto three = army({7, 8, 9});
    UnitList list(GameServices::fromSingletons(), three.get(), atX(20), atY(30));
    attach(list);
    EXPECT_EQ(onLayer(1), 3u * 3 + 2);
    const auto& rows = rowsOf(list);
    // One row step under slot 0, just inside where a fourth unit would stand.
    const float below = rows[0]->y + layers().toCameraY(138) + 1e-3f;
    EXPECT_FALSE(list.onPress(rows[0]->x + 1e-3f, below)) << "no slot 3";
    // Slots are 60 design units wide, a little more than their step: the lower index wins the strip
    // they share.
    EXPECT_TRUE(list.onPress(rows[2]->x + 1e-3f, rows[2]->y + 1e-3f));
    EXPECT_EQ(list.selectedIndex(), 1);
    // Half a width in, the point is past slot 1's right edge, so slot 2 takes the press.
    EXPECT_TRUE(list.onPress(rows[2]->x + rows[2]->w / 2, rows[2]->y + 1e-3f));
    EXPECT_EQ(list.selectedIndex(), 2);
    list.clearSelection();
    EXPECT_EQ(list.selectedUnit(), nullptr);
    list.clear();
    EXPECT_EQ(list.hoveredIndex(), UnitList::kNone);
    list.removeFromRenderLayer();
    EXPECT_EQ(onLayer(1), 0u);
}

TEST_F(UnitLists, AnArmyWithoutUnitsMakesEveryOperationANoOp)
{
    auto none = army({});
    UnitList list(GameServices::fromSingletons(), none.get(), atX(20), atY(30));
    attach(list);
    EXPECT_EQ(onLayer(1), 2u) << "the markers only";
    // Five units inside the list's corner, where slot 0 would be if the army had a unit.
    EXPECT_FALSE(list.onPress(atX(25), atY(35)));
    EXPECT_EQ(list.onHover(atX(25), atY(35)), nullptr);
    // With no slots even index 0 is out of range, and no row callback may follow.
    list.setHovered(0);
    list.clear();
    list.clearSelection();
    EXPECT_EQ(list.selectedUnit(), nullptr);
    EXPECT_FALSE(list.hasSelection());
    EXPECT_TRUE(calls.empty());
    list.removeFromRenderLayer();
    EXPECT_EQ(onLayer(1), 0u);

    // A null army is accepted too, and this list is pressed without ever being attached.
    UnitList nobody(GameServices::fromSingletons(), nullptr, 0.0f, 0.0f);
    EXPECT_FALSE(nobody.onPress(0.0f, 0.0f));
}

TEST_F(UnitLists, EmptySlotsAndPlaceholdersLeaveNothingBehind)
{
    auto mixed = army({4, 30, 29, 30, 11});
    UnitList list(GameServices::fromSingletons(), mixed.get(), atX(20), atY(30));
    // The second round shows that a removed list can be attached again with the same count, 2 * 3
    // + 2 = 8.
    for (int round = 0; round < 2; ++round) {
        attach(list);
        EXPECT_EQ(onLayer(1), 2u * 3 + 2) << "only the two real units have pictures";
        list.removeFromRenderLayer();
        EXPECT_EQ(onLayer(1), 0u);
    }
    EXPECT_FALSE(list.takeFocusToNext());
    // Set by hand: the latch makes the next call return true once, and that call resets it.
    list.nextFocusLatch = 1;
    EXPECT_TRUE(list.takeFocusToNext());
    EXPECT_FALSE(list.takeFocusToNext()) << "taken and cleared";
}

}  // namespace
