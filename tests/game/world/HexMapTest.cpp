// The hex map: neighbours and geometry as properties over whole maps, picking against drawing,
// marking, the last columns' territories, the visible window and an empty walk (the walks and
// jumps the AI hears of are in tests/game/ai/WorldReportsTest.cpp).
#include "tests/game/world/WorldKits.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/MapCamera.h"
#include "game/world/Renderable.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace WorldTest;

namespace {

// Order and duplicates are lost in the set, so comparing its size with the list's shows a
// neighbour named twice, and two lists made in different orders can be compared as equal.
std::set<uint16_t> asSet(const std::vector<uint16_t>& list) { return {list.begin(), list.end()}; }

// Hex steps between every pair by breadth-first search over HexMap::neighbours.
std::vector<int> stepsFrom(const HexMap& map, uint16_t from)
{
    // One entry for each possible 16-bit position, so a packed hex (column in the low byte, row in
    // the high byte) is the index itself. -1 stands for not reached and also serves as the visited
    // mark.
    std::vector<int> steps(65536, -1);
    std::deque<uint16_t> queue{from};
    steps[from] = 0;
    while (!queue.empty()) {
        const uint16_t at = queue.front();
        queue.pop_front();
        // The queue is first in, first out and each step counts one, so the first time a hex is
        // met is also its shortest distance; later meetings are skipped by the test for a negative
        // count.
        for (uint16_t n : map.neighbours(at))
            if (steps[n] < 0) {
                steps[n] = steps[at] + 1;
                queue.push_back(n);
            }
    }
    return steps;
}

class HexMapTest : public WorldFixture {};

}  // namespace

TEST_F(HexMapTest, NeighboursAreSymmetricOnTheMapAndTheSearchesFindTheSameSet)
{
    // Sizes chosen for their edges: on the 1 x 3 map the odd row has no column at all (0 < 1 - 1
    // fails), 2 x 2 leaves one hex in row 1, and 7 x 1 has no row above or below.
    for (auto [w, h] : {std::pair{10, 7}, {1, 3}, {2, 2}, {7, 1}}) {
        HexMap m(uint8_t(w), uint8_t(h), pixelGeometry());
        // Odd rows are one hex shorter than even ones, hence the bound w - (y & 1): on the map 10
        // wide, row 0 runs over columns 0 to 9 and row 1 over 0 to 8. The same bound is used in
        // the loops over whole maps below.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w - (y & 1); ++x) {
                const uint16_t at = hex(x, y);
                const std::vector<uint16_t> list = m.neighbours(at);
                EXPECT_LE(list.size(), 6u);
                EXPECT_EQ(asSet(list).size(), list.size());
                std::set<uint16_t> searched;
                // searchNeighbours knows nothing of the map's size and fills six pairs even at an
                // edge. Coordinates may be negative there, so each pair goes through nodeAt before
                // it is packed into a position.
                int around[6][2];
                searchNeighbours(x, y, around);
                for (const auto& a : around)
                    if (m.nodeAt(a[0], a[1]))
                        searched.insert(hex(a[0], a[1]));
                EXPECT_EQ(searched, asSet(list)) << "at " << x << "," << y << " on " << w << "x" << h;
                // Symmetry: whatever hex lists another must be listed by it in turn, and
                // areAdjacent must agree. The null check is an ASSERT because the node is handed
                // on to areAdjacent.
                for (uint16_t n : list) {
                    ASSERT_NE(m.nodeAtPos(n), nullptr);
                    const std::vector<uint16_t> back = m.neighbours(n);
                    EXPECT_NE(std::find(back.begin(), back.end(), at), back.end());
                    EXPECT_TRUE(m.areAdjacent(m.nodeAtPos(at), m.nodeAtPos(n)));
                }
            }
    }
}

TEST_F(HexMapTest, LookupsAndNeighboursAtTheEdges)
{
    HexMap m(10, 6, pixelGeometry());
    EXPECT_EQ(m.nodeAt(9, 1), nullptr);  // the odd row's last column is stored, never returned
    ASSERT_NE(m.storedNode(9, 1), nullptr);
    EXPECT_NE(m.nodeAt(9, 0), nullptr);
    EXPECT_EQ(m.nodeAt(0, 6), nullptr);
    EXPECT_EQ(m.nodeAt(-1, 0), nullptr);
    // The lists are compared as vectors, so their order is pinned too: lower left, upper left,
    // left, right, lower right, upper right, with those off the map left out. On an even row the
    // slanted neighbours are in columns x - 1 and x, as (3, 2) has 2 and 3; on an odd row in x and
    // x + 1, as (3, 3) has 3 and 4.
    const struct {
        uint16_t at;
        std::vector<uint16_t> expected;
    } cases[] = {
        {hex(0, 0), {hex(1, 0), hex(0, 1)}},
        {hex(3, 2), {hex(2, 3), hex(2, 1), hex(2, 2), hex(4, 2), hex(3, 3), hex(3, 1)}},
        {hex(3, 3), {hex(3, 4), hex(3, 2), hex(2, 3), hex(4, 3), hex(4, 4), hex(4, 2)}},
        {hex(8, 1), {hex(8, 2), hex(8, 0), hex(7, 1), hex(9, 2), hex(9, 0)}},  // last hex of an odd row
        {hex(9, 2), {hex(8, 3), hex(8, 1), hex(8, 2)}},                        // beside two odd rows' ends
        {hex(0, 5), {hex(0, 4), hex(1, 5), hex(1, 4)}},                        // bottom-left, odd row
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.neighbours(c.at), c.expected) << (c.at & 0xFF) << "," << (c.at >> 8);
}

TEST_F(HexMapTest, PickingIsTheExactInverseOfDrawingWithABottomMargin)
{
    for (float margin : {0.0f, 60.0f, 125.0f}) {
        HexMap m(21, 13, pixelGeometry(margin));
        // The second offset cuts through the cells: 190 is two and a half columns of 76 and 97 is
        // no multiple of 66, so a rounding error in picking would show that an offset of whole
        // cells could hide.
        for (MapPoint scroll : {MapPoint{0, 0}, MapPoint{190, 97}}) {
            m.setScrollOffset(scroll);
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 21 - (y & 1); ++x) {
                    const HexNode* node = m.nodeAt(x, y);
                    // Two pairs of functions are held to each other: nodeScreenPosition with
                    // hexAtScreenPoint here, the node's own screenPosition with nodeAtScreenPoint
                    // below. The point picked lies 0.4 of a cell in from the corner, about (30,
                    // 26) pixels, well clear of the borders between hexes.
                    const MapPoint point = m.nodeScreenPosition(node->position());
                    EXPECT_EQ(m.hexAtScreenPoint({point.x + 0.4f * 76, point.y + 0.4f * 66}), node->position());
                    const MapPoint drawn = node->screenPosition();
                    EXPECT_EQ(m.nodeAtScreenPoint({drawn.x + 0.4f * 76, drawn.y + 0.4f * 66}), node)
                        << x << "," << y << " margin " << margin;
                }
        }
    }
}

TEST_F(HexMapTest, PathEstimateIsTheHexDistanceTimesTheStepOnAnOpenGrid)
{
    HexMap m(20, 20, pixelGeometry());
    // The last argument is the cost of one step. Four columns along a row are 4 steps, so 4 * 2 =
    // 8; two rows straight down are 2 steps through the odd row between, so 4.
    EXPECT_EQ(hexPathEstimate(hex(3, 2), hex(3, 2), 2), 0);
    EXPECT_EQ(hexPathEstimate(hex(0, 0), hex(4, 0), 2), 8);
    EXPECT_EQ(hexPathEstimate(hex(0, 0), hex(0, 2), 2), 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20 - (y & 1); ++x) {
            // One search for each start serves all its targets. The map has 390 hexes, so about
            // 152,000 pairs are compared, and the ASSERT inside stops at the first wrong one
            // instead of printing them all.
            const std::vector<int> steps = stepsFrom(m, hex(x, y));
            for (int v = 0; v < 20; ++v)
                for (int u = 0; u < 20 - (v & 1); ++u)
                    ASSERT_EQ(hexPathEstimate(hex(x, y), hex(u, v), 2), steps[hex(u, v)] * 2)
                        << x << "," << y << " to " << u << "," << v;
        }
}

TEST_F(HexMapTest, MarkingTakesFreeHexesAndTheOriginsOccupiedNeighbours)
{
    HexMap& m = makeMap(6, 3);
    addPlayer(1);
    addPlayer(2);
    HexNode& origin = node(0, 0);
    addArmy(2, hex(1, 0), {0});  // next to the origin: a target
    addCity(2, hex(0, 1));       // next to the origin: a target
    addArmy(2, hex(2, 0), {0});  // two steps away: not
    addCity(2, hex(1, 2));       // two steps away: not
    // A closed hex is refused, while one that is closed and has an opening counts as free, as the
    // expected values for columns 3 and 4 show.
    node(3, 0).setFlag(HexNode::FlagClosed, true);
    node(4, 0).setFlag(HexNode::FlagClosed | HexNode::FlagOpening, true);
    node(5, 0).setTerrain(5);
    // A record for each hex of the map, whatever stands there, so that it is markNodes which
    // decides what gets marked and not a search that left some hexes out.
    ReachedList records;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6 - (y & 1); ++x) {
            auto r = std::make_unique<ReachedRecord>();
            r->position = hex(x, y);
            records.push_back(std::move(r));
        }
    // The list is moved in: from here on the map owns the records. The origin decides which
    // occupied hexes are targets, here the army on (1, 0) and the city on (0, 1), both beside it.
    m.markNodes(std::move(records), &origin);
    const struct {
        int x, y;
        bool marked;
    } cases[] = {{1, 0, true}, {0, 1, true}, {2, 0, false}, {1, 2, false}, {3, 0, false},
                 {4, 0, true}, {5, 0, false}, {2, 1, true}, {0, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(node(c.x, c.y).isMarked(), c.marked) << c.x << "," << c.y;
    // Marking again first clears what the list marked; clearing leaves nothing marked.
    ReachedList one;
    // The second list names (2, 1) alone and comes without an origin. That hex is free, so it
    // needs no origin to be marked, while (4, 0) from the first list has to lose its mark.
    one.push_back(std::make_unique<ReachedRecord>());
    one.back()->position = hex(2, 1);
    m.markNodes(std::move(one), nullptr);
    EXPECT_FALSE(node(4, 0).isMarked());
    EXPECT_TRUE(node(2, 1).isMarked());
    m.clearMarkedNodes();
    EXPECT_FALSE(node(2, 1).isMarked());
    EXPECT_TRUE(m.markedRecords().empty());
}

TEST_F(HexMapTest, TheLastTwoColumnsTakeTheLeftTerritoryElseTheFirstCityButNeverWhenBlockedOrClosed)
{
    HexMap& m = makeMap(4, 3);
    addPlayer(1);
    addCity(1, hex(0, 0), {hex(0, 0), hex(0, 1)});
    addCity(1, hex(1, 0), {hex(1, 0), hex(1, 2)});
    // Indexed after both cities are added, since the territories expected below are these indices
    // and not players or positions.
    CitiesManager::instance()->indexCities();  // (0,0) is city 0, (1,0) city 1
    // Both obstacles have to be in place before buildDistanceTables, which reads them when it
    // hands out territories.
    node(2, 2).setFlag(HexNode::FlagClosed, true);
    node(3, 2).setTerrain(5);
    m.buildDistanceTables(2, 0);
    // 255 means no territory. (2, 0) takes 1 from (1, 0), then (3, 0) takes it from (2, 0), so the
    // columns must be filled from left to right. (2, 2) has city 1's (1, 2) on its left and still
    // gets nothing, because being closed is tested before the copy counts.
    const struct {
        int x, y;
        uint8_t territory;
    } cases[] = {
        {2, 0, 1},    // its left neighbour's
        {3, 0, 1},    // the copy goes on through column W-2
        {2, 1, 0},    // no left territory: the first city
        {2, 2, 255},  // closed
        {3, 2, 255},  // blocked
        {1, 1, 255},  // not in the last two columns
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.nodeAt(c.x, c.y)->territory(), c.territory) << c.x << "," << c.y;
    EXPECT_EQ(node(0, 0).cityTableSize(), 2u);
    EXPECT_EQ(node(0, 0).cityDistanceAt(1), 255);
}

TEST_F(HexMapTest, FixedHexesOfACampaignTypeAreSkippedOffTheMap)
{
    // The campaign's id selects the fixed hexes, so it must be set before buildDistanceTables
    // runs. The 6 x 6 map must get through the call without touching a node it does not have; the
    // 12 x 26 map holds (9, 24) and gets its opening.
    GameModeSettings::instance()->setCampaignId(7);
    HexMap small(6, 6, pixelGeometry());
    small.buildDistanceTables(0, 0);  // (9, 24) lies off this map
    HexMap large(12, 26, pixelGeometry());
    large.buildDistanceTables(0, 0);
    EXPECT_TRUE(large.nodeAt(9, 24)->flags() & HexNode::FlagOpening);
    GameModeSettings::instance()->setCampaignId(4);
    // Row 37 is odd, so it ends one column early: 18 columns leave 0 to 16 and both fixed hexes
    // fit, the second being the very last. With 16 columns the row ends at 14, so the first is
    // still set and the second is skipped.
    HexMap tall(18, 38, pixelGeometry());
    tall.buildDistanceTables(0, 0);
    EXPECT_EQ(tall.nodeAt(14, 37)->terrain(), 5);
    EXPECT_EQ(tall.nodeAt(16, 37)->terrain(), 5);
    HexMap narrow(16, 38, pixelGeometry());
    narrow.buildDistanceTables(0, 0);
    EXPECT_EQ(narrow.nodeAt(14, 37)->terrain(), 5);
}

namespace {

// Records what the map asks of a drawn object.
class RecordingFigure : public Renderable {
public:
    void addToLayer(uint8_t layer) override { added.push_back(layer); }
    void removeFromLayer(uint8_t layer) override { removed.push_back(layer); }
    void setScreenPosition(float x, float y) override { placed = {x, y}; }
    // The window test expects this same 3 in the added and removed lists: the map puts an object
    // into the layer that its render order names.
    uint8_t renderOrder() const override { return 3; }
    // The hex's states, one entry each: "m1" marked, "s101" selected, not marked, for an attack,
    // "a1" shown as an attack's target.
    void showMarked(bool on) override { heard.push_back(on ? "m1" : "m0"); }
    bool showSelected(HexSelection selection, bool marked) override
    {
        heard.push_back(std::string("s") + char('0' + selection.selected) + char('0' + marked) +
                        char('0' + selection.forAttack));
        // The answer goes back to the hex, which shows an attack's target only if some object
        // there says that it draws the selection. An object that returns true plays the hex's
        // frame, one that returns false a figure.
        return drawsSelection;
    }
    void showAttackTarget(bool on) override { heard.push_back(on ? "a1" : "a0"); }
    std::vector<uint8_t> added, removed;
    MapPoint placed;
    std::vector<std::string> heard;
    bool drawsSelection = false;
};

}  // namespace

TEST_F(HexMapTest, TheVisibleWindowPutsObjectsInAndOutOfTheirLayersOnceEach)
{
    HexMap& m = makeMap(40, 30, pixelGeometry(60));
    RecordingFigure near, far;
    // At no scroll column 2 starts 152 pixels from the left edge and column 30 starts at 2280, far
    // beyond a window 1024 wide, so one object is in view and the other is not.
    node(2, 2).attachRenderable(&near);
    node(30, 2).attachRenderable(&far);
    m.updateVisibleWindow(false);
    EXPECT_EQ(near.added, std::vector<uint8_t>{3});
    EXPECT_TRUE(far.added.empty());
    EXPECT_TRUE(node(2, 2).flags() & HexNode::FlagShown);
    EXPECT_FALSE(node(30, 2).flags() & HexNode::FlagInWindow);
    // Objects are placed from the middle of the window, not from its corner: half of 1024 x 768 is
    // taken off, so column 2, row 2 comes to (-360, -252).
    EXPECT_EQ(near.placed, (MapPoint{-512.0f + 2 * 76, -384.0f + 2 * 66}));
    m.updateVisibleWindow(false);  // nothing moved: nothing happens
    EXPECT_EQ(near.added.size(), 1u);

    // Twenty columns to the right: column 30 now stands where column 10 did, and column 2 is 18
    // columns off the left edge. One update must take the first object out and put the other in.
    m.setScrollOffset({76.0f * 20, 0.0f});
    m.updateVisibleWindow(false);
    EXPECT_EQ(near.removed, std::vector<uint8_t>{3});
    EXPECT_EQ(far.added, std::vector<uint8_t>{3});
    // The mask holds both flags and the result must be zero, so a node that kept either of them
    // after leaving the window would fail here.
    EXPECT_FALSE(node(2, 2).flags() & (HexNode::FlagShown | HexNode::FlagInWindow));
    EXPECT_TRUE(node(30, 2).flags() & HexNode::FlagShown);
    EXPECT_EQ(far.placed, (MapPoint{-512.0f + 10 * 76, -384.0f + 2 * 66}));

    // Attached to a shown node it goes into its layer at once; detached, out again.
    RecordingFigure late;
    node(31, 3).attachRenderable(&late);
    EXPECT_EQ(late.added.size(), 1u);
    node(31, 3).detachRenderable(&late);
    EXPECT_EQ(late.removed.size(), 1u);
    node(31, 3).detachRenderable(&late);  // not attached: nothing
    EXPECT_EQ(late.removed.size(), 1u);
}

TEST_F(HexMapTest, TheHexsMarkAndSelectionReachWhatIsDrawnThereAndAnAttackOnlyWithAFrame)
{
    makeMap(3, 1);
    using Heard = std::vector<std::string>;
    struct Case {
        const char* step;
        std::function<void(HexNode&)> run;
        Heard withFrame, withoutFrame;
    };
    // The steps run in order on the same two nodes and build on each other: the third hears "s110"
    // because the mark of the first is still on. Each selection sends "a0" before any "a1", so an
    // old target is cleared first; the "a1" follows only for an attack and only where a frame
    // answered.
    const Case cases[] = {
        {"marked", [](HexNode& n) { n.setMarked(true); }, {"m1"}, {"m1"}},
        {"selected for an attack", [](HexNode& n) { n.setSelected({.selected = true, .forAttack = true}); },
         {"s111", "a0", "a1"}, {"s111", "a0"}},
        {"selected", [](HexNode& n) { n.setSelected({.selected = true, .forAttack = false}); }, {"s110", "a0"}, {"s110", "a0"}},
        {"unmarked and deselected",
         [](HexNode& n) {
             n.setMarked(false);
             n.setSelected({.selected = false, .forAttack = false});
         },
         {"m0", "s000", "a0"}, {"m0", "s000", "a0"}},
    };
    RecordingFigure frame, figure;
    frame.drawsSelection = true;
    node(0, 0).attachRenderable(&frame);
    node(0, 0).attachRenderable(&figure);
    RecordingFigure alone;
    // A node of its own with a figure and no frame. It goes through the same steps, so any
    // difference in what is heard comes from the missing frame.
    node(2, 0).attachRenderable(&alone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Emptied before each step, so that the lists compared hold what this step sent and
        // nothing from the steps before.
        frame.heard.clear();
        figure.heard.clear();
        alone.heard.clear();
        c.run(node(0, 0));
        c.run(node(2, 0));
        EXPECT_EQ(frame.heard, c.withFrame);
        EXPECT_EQ(figure.heard, c.withFrame) << "every object at the hex hears it";
        EXPECT_EQ(alone.heard, c.withoutFrame) << "no attack's target without a frame that shows the selection";
    }
    EXPECT_FALSE(node(0, 0).isMarked());
    EXPECT_FALSE(node(0, 0).flags() & HexNode::FlagSelected);
}

// A target chosen while its hex's frame was drawn, the frame gone since (the hex scrolled out of
// view), loses its red when it is let go: it stayed red, turn after turn.
TEST_F(HexMapTest, ATargetLetGoWithItsFrameOutOfViewIsNoLongerRed)
{
    makeMap(3, 1);
    RecordingFigure frame, figure;
    frame.drawsSelection = true;
    node(1, 0).attachRenderable(&frame);
    node(1, 0).attachRenderable(&figure);
    node(1, 0).setSelected({.selected = true, .forAttack = true});
    ASSERT_EQ(figure.heard.back(), "a1");
    // The frame stays attached but now answers that it draws nothing, which to the hex is the same
    // as having no frame. Clearing the target must therefore not depend on that answer, as showing
    // it does.
    frame.drawsSelection = false;
    node(1, 0).setSelected({.selected = false, .forAttack = false});
    EXPECT_EQ(figure.heard.back(), "a0") << "the target let go is still red";
}

TEST_F(HexMapTest, AttachmentsKeepAttachOrderAndLeaveWithTheirObject)
{
    makeMap(3, 1);
    auto a = std::make_unique<RecordingFigure>();
    auto b = std::make_unique<RecordingFigure>();
    // The object made second is attached first, so a list sorted by address or by age would not
    // reliably give the order expected here; it must be the order of the attach calls.
    RecordingFigure* first = b.get();  // attached first whatever their addresses
    node(1, 0).attachRenderable(first);
    node(1, 0).attachRenderable(a.get());
    ASSERT_EQ(node(1, 0).attachments().size(), 2u);
    EXPECT_EQ(node(1, 0).attachments()[0].first, first);
    // Destroying an object that is still attached must take it off its node. The node holds plain
    // pointers, and a leftover entry would be used after the object is gone.
    b.reset();
    ASSERT_EQ(node(1, 0).attachments().size(), 1u);
    EXPECT_EQ(node(1, 0).attachments()[0].first, a.get());
}

using ArmyMoveTest = ArmyMoveFixture;

TEST_F(ArmyMoveTest, AnArmyIsMadeWalkedSplitAndSavedWithNoScreenServiceUp)
{
    // No layers or atlases (and no dialog or menu: this program links no toolkit, which the check
    // WorldTestsStayInTheirLayer holds): an army's life on the map is the world's own business, and
    // nothing of a screen is made for it.
    LayersManager::destroy();
    AtlasesManager::destroy();
    Army* army = addArmy(1, hex(0, 0), {0, 1, 2});
    army->notifyMapChanged();
    EXPECT_EQ(army->attachedNode(), &node(0, 0));
    // A path leaves out the hex the army stands on and lists the ones it enters, so one entry is
    // one step. finishArmyMove then completes the walk at once, without any time being stepped.
    map->moveArmyAlongPath(army, {hex(1, 0)});
    map->finishArmyMove();
    EXPECT_EQ(army->position(), hex(1, 0));
    EXPECT_EQ(army->attachedNode(), &node(1, 0));
    EXPECT_EQ(node(1, 0).army(), army);

    // Split: its last unit leaves into a new army on the next hex.
    auto part = std::make_unique<Army>(1, false, 0);
    // With deleteIt off, removeUnit hands the unit over instead of destroying it, and the new army
    // takes it in. It is the last of types 0, 1 and 2, hence the type 2 in the record below and
    // the two units left behind.
    part->addUnit(army->removeUnit(army->units().back().get(), {.deleteIt = false, .notify = true}), true);
    Army* split = ArmiesManager::instance()->addArmy(std::move(part), hex(2, 0), true);
    ASSERT_NE(split, nullptr);
    army->notifyMapChanged();
    split->notifyMapChanged();
    EXPECT_EQ(army->unitCount(), 2u);
    EXPECT_EQ(split->attachedNode(), &node(2, 0));
    EXPECT_EQ(node(2, 0).army(), split);

    // Written out and read back: the position comes apart into column and row, and the slot after
    // the single unit must hold the empty mark and not a unit.
    const std::vector<uint8_t> bytes = split->record();
    Army::Record record;
    ASSERT_TRUE(Army::decode(bytes.data(), bytes.size(), record));
    EXPECT_EQ(record.column, 2);
    EXPECT_EQ(record.row, 0);
    EXPECT_EQ(record.units[0].type, 2);
    EXPECT_EQ(record.units[1].type, UnitLite::kEmptySlot);

    EXPECT_EQ(army->view(), nullptr);
    EXPECT_EQ(split->view(), nullptr);
    // existing() reports a manager without making one, so the question itself does not bring up
    // what the test says is absent.
    EXPECT_EQ(LayersManager::existing(), nullptr);
    EXPECT_EQ(AtlasesManager::existing(), nullptr);
}

TEST_F(ArmyMoveTest, AnEmptyWalkEndsAtTheNextStepWithTheArmyStillOnItsHex)
{
    Army* army = addArmy(1, hex(1, 1), {0});
    CountingScroller scroller;
    map->setScroller(&scroller);
    ReachedList marks;
    // A mark set by hand on a hex the army does not go to, so that the test can see the end of the
    // walk clear it.
    marks.push_back(std::make_unique<ReachedRecord>());
    marks.back()->position = hex(2, 0);
    map->markNodes(std::move(marks), nullptr);
    // An empty path still starts a walk: nothing scrolls, and the army counts as moving until the
    // next step finds no hex left. That step must do the whole ending, with the turn's flag set,
    // the marks cleared and the army still registered on its hex.
    map->moveArmyAlongPath(army, {});
    EXPECT_EQ(scroller.calls, 0);
    map->stepArmyMove(16.0f);
    EXPECT_EQ(map->movingArmy(), nullptr);
    EXPECT_EQ(node(1, 1).army(), army);
    EXPECT_TRUE(army->flags() & Army::FlagTurnFinished);
    EXPECT_FALSE(node(2, 0).isMarked());
    EXPECT_TRUE(map->isFreeForArmy(hex(2, 0)));
    EXPECT_FALSE(map->isFreeForArmy(hex(1, 1)));
}

