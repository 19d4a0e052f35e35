// City borders: hex sides, territory outlines, the border test between owners, what the borders'
// listeners hear, and a map that outlives its cities (a city taken by an army is in
// tests/game/ai/WorldReportsTest.cpp).
#include "tests/game/world/CitiesFixture.h"
#include "tests/game/world/WorldKits.h"

#include "game/world/ArmyCommands.h"
#include "game/world/MapOverlay.h"

#include <functional>
#include <set>
#include <vector>

using namespace WorldTest;

namespace {

// Checks the hex geometry first, then the border marks drawn from it on small maps built by hand.
// Cities enter the shared CitiesManager with explicit territories, indexCities() follows the last
// of them, and a rebuild then makes the pieces that hasBorder() and borderPieces() are checked
// beside. Side numbers run through it all: bit n of a piece's sides is entry n of
// hexNeighbourPositions(). The later cases follow what listeners are told and what stays on the
// map once the cities are gone.
class CityBorders : public CitiesFixture {};

TEST(HexSides, NeighboursInSideOrderWithNothingBelowZero)
{
    // The order is upper left, upper right, left, right, lower left, lower right. Odd rows sit
    // half a hex to the right: above (3, 2) are x 2 and 3, above (3, 3) are x 3 and 4. That is why
    // column 0 loses three sides on even row 2 but only the left one on odd row 1.
    constexpr uint16_t none = kNoHex;
    struct Case {
        uint16_t hex;
        std::array<uint16_t, 6> sides;
    };
    const Case cases[] = {
        {hex(3, 2), {hex(2, 1), hex(3, 1), hex(2, 2), hex(4, 2), hex(2, 3), hex(3, 3)}},
        {hex(3, 3), {hex(3, 2), hex(4, 2), hex(2, 3), hex(4, 3), hex(3, 4), hex(4, 4)}},
        {hex(0, 2), {none, hex(0, 1), none, hex(1, 2), none, hex(0, 3)}},
        {hex(0, 1), {hex(0, 0), hex(1, 0), none, hex(1, 1), hex(0, 2), hex(1, 2)}},
        {hex(2, 0), {none, none, hex(1, 0), hex(3, 0), hex(1, 1), hex(2, 1)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexNeighbourPositions(c.hex), c.sides) << std::hex << c.hex;
}

TEST_F(CityBorders, SidesAgreeWithTheMapsNeighboursEverywhere)
{
    HexMap& m = makeMap(7, 5);
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            if (!m.nodeAt(x, y))
                continue;
            std::set<uint16_t> fromSides;
            // The side function gets a position and no map, so it stops at zero but knows no right
            // or lower edge. Positions past those edges are dropped here by asking the map for a
            // node.
            for (uint16_t n : hexNeighbourPositions(hex(x, y)))
                if (n != kNoHex && m.nodeAtPos(n))
                    fromSides.insert(n);
            const std::vector<uint16_t> around = m.neighbours(hex(x, y));
            EXPECT_EQ(fromSides, std::set<uint16_t>(around.begin(), around.end())) << x << "," << y;
        }
}

TEST_F(CityBorders, OutlinesMarkTheSidesFacingOutAndOnlyOtherOwnersGetMarks)
{
    adopt();
    makeMap(8, 6);
    // One hex alone; an L of four; an inner hex with all six neighbours inside.
    const BorderPieces single = buildTerritoryOutline(nullptr, {hex(3, 2)});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0]->sides(), kAllSides);
    // At the left edge three sides have no neighbour position at all; they still count as facing
    // out.
    const BorderPieces edge = buildTerritoryOutline(nullptr, {hex(0, 2)});
    EXPECT_EQ(edge[0]->sides(), kAllSides);
    const std::vector<uint16_t> blob = {hex(3, 2), hex(2, 1), hex(3, 1), hex(2, 2), hex(4, 2), hex(2, 3), hex(3, 3)};
    // Seven hexes give six pieces: the middle one has no side facing out, so it gets no piece
    // rather than one with no sides.
    const BorderPieces around = buildTerritoryOutline(nullptr, blob);
    EXPECT_EQ(around.size(), 6u);
    for (const auto& piece : around)
        EXPECT_NE(piece->packedPosition(), hex(3, 2));
    const BorderPieces l = buildTerritoryOutline(nullptr, {hex(1, 1), hex(1, 2), hex(2, 2)});
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0]->sides(), 0x0F);  // (1, 1) on an odd row: its lower sides are (1, 2) and (2, 2)

    // Two owners side by side: marks only on the shared sides.
    std::array<City::Slot, City::kSlotCount> slots;
    slots[0] = {KindTownHall, 0};
    cities().addCity(kHuman, std::make_unique<City>("A", kHuman, slots, std::vector<uint16_t>{hex(1, 2), hex(2, 2)}), hex(1, 2));
    cities().addCity(kComputer, std::make_unique<City>("B", kComputer, slots, std::vector<uint16_t>{hex(3, 2), hex(4, 2)}), hex(3, 2));
    cities().addCity(kHuman, std::make_unique<City>("C", kHuman, slots, std::vector<uint16_t>{hex(1, 3), hex(2, 3)}), hex(1, 3));
    cities().indexCities();
    // The argument is the redraw flag handed on to the border listeners.
    cities().rebuildBorders(false);
    EXPECT_TRUE(cities().hasBorder(hex(2, 2), hex(3, 2)));
    EXPECT_FALSE(cities().hasBorder(hex(2, 2), hex(2, 3)));  // the same owner's two cities
    EXPECT_FALSE(cities().hasBorder(hex(2, 2), hex(5, 5)));  // outside every territory
    EXPECT_FALSE(cities().hasBorder(hex(0, 0), kNoHex));
    const BorderPieces& humanMarks = cities().borderPieces(kHuman);
    // From (2, 2) on an even row, (3, 2) is the right neighbour, entry 3. From (2, 3) on an odd
    // row it is the upper right one, entry 1. The hexes (1, 2) and (1, 3) touch no foreign hex and
    // get no piece.
    ASSERT_EQ(humanMarks.size(), 2u);  // (2, 2) towards (3, 2), and (2, 3) towards (3, 2)
    EXPECT_EQ(humanMarks[0]->packedPosition(), hex(2, 2));
    EXPECT_EQ(humanMarks[0]->sides(), 1 << 3);
    EXPECT_EQ(humanMarks[1]->packedPosition(), hex(2, 3));
    EXPECT_EQ(humanMarks[1]->sides(), 1 << 1);
    // (3, 2) faces both human hexes, yet its two sides share one piece; (4, 2) touches none.
    EXPECT_EQ(cities().borderPieces(kComputer).size(), 1u);
}

TEST_F(CityBorders, WhatDrawsTheBordersHearsOfEveryRebuildAndEveryLossOfTheMap)
{
    // What each change tells a listener: a list of redraw flags, nothing once it is removed.
    struct Heard : BorderListener {
        std::vector<bool> told;
        std::vector<size_t> pieces;  // the human's pieces when told
        void onBordersChanged(bool redraw) override
        {
            told.push_back(redraw);
            // Counted inside the call, so it shows which pieces a listener finds at the moment it
            // is told.
            pieces.push_back(CitiesManager::instance()->borderPieces(kHuman).size());
        }
    };
    adopt();
    makeMap(8, 6);
    std::array<City::Slot, City::kSlotCount> slots;
    slots[0] = {KindTownHall, 0};
    cities().addCity(kHuman, std::make_unique<City>("A", kHuman, slots, std::vector<uint16_t>{hex(1, 2), hex(2, 2)}), hex(1, 2));
    City* theirs = cities().addCity(kComputer, std::make_unique<City>("B", kComputer, slots, std::vector<uint16_t>{hex(3, 2), hex(4, 2)}), hex(3, 2));
    cities().indexCities();
    Heard heard, gone;
    cities().addBorderListener(&heard);
    cities().addBorderListener(&gone);
    cities().addBorderListener(&heard);  // once only
    cities().removeBorderListener(&gone);
    struct Case {
        const char* change;
        std::function<void()> run;
        std::vector<bool> told;
        std::vector<size_t> pieces;
    };
    // The steps build on each other and must keep their order. The capture leaves one owner and so
    // no marks; the silent transfer gives the city back, and the rebuild after it finds the mark
    // again. Forgetting the map is reported while the human's piece is still there.
    const Case cases[] = {
        {"the map set", [&] { cities().setHexMap(map.get()); }, {false}, {1}},
        {"a capture", [&] { cities().transferCity(kHuman, theirs, {.rebuild = true, .skipMap = false}); }, {true}, {0}},
        {"a change of hands without rebuilding", [&] { cities().transferCity(kComputer, theirs); }, {}, {}},
        {"a rebuild to draw", [&] { cities().rebuildBorders(true); }, {true}, {1}},
        {"the map forgotten", [&] { cities().detachFromMap(); }, {false}, {1}},
        {"a rebuild with no map", [&] { cities().rebuildBorders(true); }, {}, {}},
        {"the cities cleared", [&] { cities().clearCities(); }, {false}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        heard.told.clear();
        heard.pieces.clear();
        c.run();
        // Whole lists are compared, so a second report from the double registration would fail
        // here too.
        EXPECT_EQ(heard.told, c.told);
        EXPECT_EQ(heard.pieces, c.pieces);
    }
    EXPECT_TRUE(gone.told.empty());
    heard.told.clear();
    // The manager was given the address of a local, so it has to be taken off before the function
    // ends.
    cities().removeBorderListener(&heard);
    cities().setHexMap(map.get());
    EXPECT_TRUE(heard.told.empty()) << "nothing once removed";
}

}  // namespace

TEST_F(CityBorders, ClearedCitiesLeaveNoLinkOnAMapThatOutlivesThem)
{
    adopt();
    makeMap(6, 4);
    City* city = addCity(kHuman, hex(2, 1));
    // Without a link to begin with, the check after clearing would pass and prove nothing.
    ASSERT_EQ(node(2, 1).city(), city);
    cities().clearCities();
    // The city is deleted: a link left on its hex would be read by the next click on it.
    if (const City* left = node(2, 1).city())
        ADD_FAILURE() << "the hex still links its deleted city at " << left->position();
    EXPECT_EQ(node(2, 1).city(), nullptr);
}
