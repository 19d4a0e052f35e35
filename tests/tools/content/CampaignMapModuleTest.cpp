// The map tool: campaign sources into ".dsm" and ".dist" read back through the game's readers,
// terrain from the world script, hex-step distances, and one refused source per rule.
#include "game/data/CampaignMapFormat.h"
#include "game/data/DistanceTablesFormat.h"
#include "tests/tools/content/ContentSources.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/CampaignMapModule.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <set>

using namespace Content;

namespace {

using ContentSources::shipped;
using ContentSources::fileOf;

// VictoryofDefeated's window starts at (959, 460), 9 pixels right of and 2 above a world hex's
// corner: a square of the terrain around the world pixel whose terrain hex (x, y) takes, the
// centre of the cell of the world hex where the hex lies.
std::string terrainAt(int x, int y, int terrain)
{
    // Hex (0, 0) of the window gives world hex (12, 7). Its row is odd and so shifted by half a
    // cell: cx = 76 * 12 + 38 + 38 = 988 and cy = 66 * 7 + 33 = 495. The line then reads "rect 985
    // 492 6 6", covering x 985 to 990 and y 492 to 497, so the one pixel that decides the hex's
    // terrain lies well inside it.
    const WorldTerrain::Hex hex = WorldTerrain::worldHexOf(959, 460, x, y);
    const int cx = 76 * hex.column + 38 * (hex.row & 1) + 38, cy = 66 * hex.row + 33;
    return "rect " + std::to_string(cx - 3) + " " + std::to_string(cy - 3) + " 6 6 " + std::to_string(terrain) + "\n";
}

// What one compile left behind. After a refusal only the errors are worth reading, because the map
// is read back only when ok is true; the tests assert ok before they look at the map or the
// tables.
struct Compiled {
    bool ok = false;
    std::vector<std::string> errors;
    CampaignMapFile map;
    std::vector<uint8_t> dsm, dist;
};

// Compiles a source named after its campaign line with the shipped rules and a world of open
// land plus the extra shapes.
Compiled compile(const std::string& source, const std::string& worldShapes = "")
{
    // The 9 is the length of "campaign ", so the name runs from there to the end of the line. The
    // source must hold such a line. Because the path is built from the same name, the two agree in
    // each test, and a refused name such as "Victory" is refused for the name itself.
    const std::string nameLine = source.substr(source.find("campaign ") + 9);
    const std::string name = nameLine.substr(0, nameLine.find('\n'));
    // The campaign has to stay third, since sources[2] is what gets compiled; the other two are
    // there for the module to look up. The extra shapes follow the fill because later shapes paint
    // over earlier ones.
    const std::vector<ContentFile> sources = {
        fileOf("maps/world.terrain", "size 4000 4000\nfill 0\n" + worldShapes),
        fileOf("schema.rules", shipped("schema.rules")),
        fileOf("maps/" + name + ".campaign", source),
    };
    Compiled c;
    Report report(false);
    std::vector<ContentFile> out;
    c.ok = CampaignMapModule().compileWithSources(sources[2], sources, out, report);
    c.errors = report.errors();
    // The conditional picks which vector is assigned to: a path ending in ".dsm" fills dsm and
    // whatever else comes out fills dist. The size check keeps the subtraction from wrapping on a
    // path shorter than the suffix.
    for (const ContentFile& f : out)
        (f.path.size() > 4 && f.path.compare(f.path.size() - 4, 4, ".dsm") == 0 ? c.dsm : c.dist) = f.bytes;
    std::string error;
    // Only an accepted source has bytes for the reader. A refused one leaves the map as it was
    // constructed, which keeps the refusal tests free of a second failure from here.
    if (c.ok) {
        EXPECT_TRUE(CampaignMap::read(c.dsm.data(), c.dsm.size(), c.map, error)) << error;
    }
    return c;
}

// A small source that compiles as it stands and is the starting point of the refusals below. Years
// count down, from 612 to 580. The points belong to the city line above them, so 2,2 is Nineveh's.
// Change a line here and the edits that search for its text have to change with it.
const std::string kBase = "campaign VictoryofDefeated\n"
                          "years 612 580\n"
                          "size 6 4\n"
                          "city \"Nineveh\" owner 12 at 1,1 build 0:0\n"
                          "points 2,2\n"
                          "city \"Babylon\" owner 8 at 4,1 build 0:0\n"
                          "objective city_taken 4,1\n";

// Swaps the first occurrence only: "owner 12" is Nineveh's and "owner 8" is Babylon's. Text that
// is not found fails the test by name; otherwise the unedited source would compile and the refusal
// would seem to be missing for another reason.
std::string editedBase(const std::string& from, const std::string& to)
{
    std::string text = kBase;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The base source, 20 rows high, with `count` things made by `line(i)` after it.
std::string with(int count, std::string (*line)(int))
{
    // The callers lay things out five to a row from row 2 down, clear of the two cities in row 1.
    // The longest run, 85 armies, ends at i = 84 on (4, 18), so 20 rows hold it. Columns 0 to 4
    // also exist in the odd rows, which are one hex shorter.
    std::string text = editedBase("size 6 4", "size 6 20");
    for (int i = 0; i < count; ++i)
        text += line(i);
    return text;
}

// A distance entry of the tables: hex (x, y), entry i (cities, then points).
uint8_t distanceAt(const Compiled& c, int x, int y, size_t i)
{
    // Needs a successful compile, as the width and height come from the map that was read back.
    // Rows follow one another and an odd row has one hex less. On a 3 x 2 map with two cities and
    // a point, hex (1, 1) is number 3 + 1 = 4, each hex has (17 - 2) / 5 = 3 bytes, and entry 2 is
    // byte 2 + 4 * 3 + 2 = 16, the last one.
    const int w = c.map.width();
    size_t hex = 0;
    for (int row = 0; row < y; ++row)
        hex += size_t(w - (row & 1));
    hex += size_t(x);
    const size_t perHex = (c.dist.size() - 2) / DistanceTables::hexCount(w, c.map.height());
    return c.dist[2 + hex * perHex + i];
}

}  // namespace

// One source with nearly each kind of record, checked field by field. The two outputs count hexes
// differently: the map keeps 3 x 2 = 6 records, while the distance table covers only the 3 + 2 = 5
// hexes that exist.
TEST(CampaignMapModule, ASmallSourceReadsBackThroughTheGamesReader)
{
    const Compiled c = compile("campaign VictoryofDefeated\n"
                               "years 612 580\n"
                               "size 3 2\n"
                               "opening 1,0\n"
                               "city \"A\" owner 12 at 0,0 gold 50 build 0:0\n"
                               "points 1,1\n"
                               "garrison at 0,0 units 0:0 13:2\n"
                               "city \"B\" owner 8 at 2,0 build 0:0\n"
                               "objective city_taken 2,0\n"
                               "objective code 3\n"
                               "objective survive 580\n"
                               "parameter wage_war 5 1 2\n",
                               terrainAt(2, 0, 4));
    // The checks below index into the map and the tables, so the test has to stop here if the
    // compile was refused.
    ASSERT_TRUE(c.ok) << c.errors.front();
    const CampaignMapFile& m = c.map;
    EXPECT_EQ(m.width(), 3);
    EXPECT_EQ(m.hexes.size(), 6u);  // the odd row's last record written too
    EXPECT_TRUE(m.names.empty());
    EXPECT_TRUE(m.skipped.empty());
    EXPECT_EQ(m.hex(2, 0).terrain, 4);
    // The source says only "opening 1,0", yet the hex reads back as closed too: an opening hex is
    // a closed one that can open.
    EXPECT_TRUE(m.hex(1, 0).closed && m.hex(1, 0).opening);  // bits 0x0C
    EXPECT_TRUE(m.hex(0, 0).hasArmy && m.hex(0, 0).hasCity);  // bits 0x03
    // The garrison line names no owner, so the army takes that of the city it stands in, 12.
    EXPECT_EQ(m.hex(0, 0).army.owner, 12);
    // A source unit is written type:experience. "13:2" arrives as 13 in the first field and 2 in
    // the third, with the middle one left at 0.
    EXPECT_EQ(m.hex(0, 0).army.units, (std::vector<MapArmyRecord::Unit>{{0, 0, 0}, {13, 0, 2}}));
    EXPECT_EQ(m.hex(0, 0).city.gold, 50);
    ASSERT_EQ(m.objectives.size(), 3u);
    // Objectives keep the order of the source, so index 1 is the code line and index 2 the survive
    // line, whose year has to equal the end year.
    EXPECT_EQ(m.objectives[1].code, 3);
    EXPECT_EQ(m.objectives[2].year, 580);
    ASSERT_EQ(m.parameters.size(), 1u);
    EXPECT_EQ(m.parameters[0].value, 5);
    for (const MapHexRecord& h : m.hexes)
        for (const MapHexEntry& e : h.city.hexEntries)
            EXPECT_TRUE(e.x <= 0xFF && e.y <= 0xFF);
    // Two cities and one point: 2 + 3 x 5 bytes.
    ASSERT_EQ(c.dist.size(), 17u);
    EXPECT_EQ(c.dist[0], 3);
    EXPECT_EQ(c.dist[1], 2);
    EXPECT_EQ(distanceAt(c, 0, 0, 0), 0);  // city (0, 0) is city 0
    // Two steps lead from (0, 0) over (1, 0) to (2, 0). The way round through (0, 1) and (1, 1)
    // would take three, so this value also shows that an opening hex counts as passable in the
    // tables, although it is closed.
    EXPECT_EQ(distanceAt(c, 0, 0, 1), 2);
    EXPECT_EQ(distanceAt(c, 0, 0, 2), 2);  // to the point (1, 1)
    EXPECT_EQ(distanceAt(c, 1, 1, 2), 0);
    EXPECT_EQ(distanceAt(c, 2, 0, 1), 0);
}

// A 6 x 3 map cut in two by blocked terrain, with one city on each side. It shows what the tables
// hold for a hex that cannot be reached and how hexes that no territory line names are shared out.
TEST(CampaignMapModule, DistancesAreHexStepsAroundWallsAndTerritoriesGoToTheNearestCity)
{
    // Terrain 5 is blocked. A step changes the column by at most one, so blocking column 2 in all
    // three rows leaves no way across.
    std::string wall;
    for (int y = 0; y < 3; ++y)
        wall += terrainAt(2, y, 5);
    const Compiled c = compile("campaign VictoryofDefeated\n"
                               "years 612 580\n"
                               "size 6 3\n"
                               "closed 5,0\n"
                               "city \"West\" owner 12 at 0,1 build 0:0\n"
                               "points 1,2\n"
                               "city \"East\" owner 8 at 4,1 build 0:0\n"
                               "territory 3,0\n"
                               "objective city_taken 4,1\n",
                               wall);
    ASSERT_TRUE(c.ok) << c.errors.front();
    // 255 stands for "no way there". The same value is stored for each of the three reasons tried
    // here: a wall in between, a start on a blocked hex and a start on a closed one.
    EXPECT_EQ(distanceAt(c, 4, 1, 0), 255);  // the city behind the wall
    EXPECT_EQ(distanceAt(c, 1, 0, 0), 1);
    EXPECT_EQ(distanceAt(c, 2, 1, 1), 255);  // blocked
    EXPECT_EQ(distanceAt(c, 5, 0, 1), 255);  // closed
    EXPECT_EQ(distanceAt(c, 0, 1, 2), 1);    // to the point (1, 2), a neighbour
    // Each city is its row in the high byte and its column in the low one, so (4, 1) is 0x0104.
    // This order is also the order of the city entries in the tables: West is entry 0, East is
    // entry 1, and the point comes after both.
    const std::vector<uint16_t> cities = CampaignMap::cityOrder(c.map);
    ASSERT_EQ(cities, (std::vector<uint16_t>{0x0100, 0x0104}));
    // The list in a city's record is filtered by kind, so only territory is compared. The set
    // makes the comparison independent of the order in which the module wrote the hexes.
    auto territoryOf = [&](int x, int y) {
        std::set<std::pair<int, int>> hexes;
        for (const MapHexEntry& e : c.map.hex(x, y).city.hexEntries)
            if (e.kind == CampaignMap::kTerritoryEntry)
                hexes.insert({e.x, e.y});
        return hexes;
    };
    // Of the map's 6 + 5 + 6 = 17 hexes, West gets the 6 left of the wall and East the 7 right of
    // it. The other four belong to nobody: the three wall hexes and the closed (5, 0). Only (3, 0)
    // was given by hand.
    EXPECT_EQ(territoryOf(0, 1), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(territoryOf(4, 1), (std::set<std::pair<int, int>>{{3, 0}, {4, 0}, {3, 1}, {4, 1}, {3, 2}, {4, 2}, {5, 2}}));
}

// Each case takes the valid base source and breaks it by an edit, an extra line or a terrain
// shape. The base itself is compiled at the end: if it were refused too, the refusals above would
// prove nothing about their rules.
TEST(CampaignMapModule, RefusesEverySourceThatBreaksARule)
{
    // Where a rule is a limit, most cases step just over it: side 64, owner 44, unit type 28,
    // experience 21, seven units, 121 gold against 120. Keep that closeness when a limit changes,
    // or a limit that is off by a little goes unnoticed. The hex off the map is the same idea: a
    // width of 6 has columns 0 to 5, and the army stands at 6,0.
    const struct {
        const char* rule;
        // The case of the passable hex without territory works by cutting off a corner. On the map
        // (0, 0) touches only (1, 0) and (0, 1); with both closed no city reaches it, so it is the
        // one hex nobody gets.
        std::string source;
        // Extra shapes for the world script, empty where open land will do. Blocked hexes can be
        // made only this way, because a campaign source holds no terrain; closed hexes are a
        // record of the source.
        std::string world;
        // A piece of the expected message. It carries the offending number or hex where it can, so
        // that a refusal for some other reason does not pass for this one.
        const char* says;
    } cases[] = {
        {"a side above 63", editedBase("size 6 4", "size 64 4"), "", "each side must be 1 to 63"},
        {"over 28 cities", with(29, [](int i) {
             // With the two cities of the base this makes 31. The last, i = 28, stands at (3, 7).
             return "city \"C\" owner 12 at " + std::to_string(i % 5) + "," + std::to_string(2 + i / 5) + " build 0:0\n";
         }), "", "cities; a map holds at most 28"},
        {"over 16 nations", with(15, [](int i) {
             // Owners 20 to 34 are 15 new nations; with 12 and 8 from the base the map has 17, one
             // too many.
             return "city \"C\" owner " + std::to_string(20 + i) + " at " + std::to_string(i % 5) + "," +
                    std::to_string(2 + i / 5) + " build 0:0\n";
         }), "", "17 nations"},
        {"over 84 armies", with(85, [](int i) {
             // The base has no army of its own, so the count in the message is exactly these 85.
             return "army \"A\" owner 12 at " + std::to_string(i % 5) + "," + std::to_string(2 + i / 5) + " units 0:0\n";
         }), "", "85 armies"},
        {"an owner key above 43", editedBase("owner 8", "owner 44"), "", "has owner 44"},
        {"a unit type above 27", kBase + "army \"A\" owner 12 at 2,1 units 28:0\n", "", "a unit of type 28"},
        {"experience above 20", kBase + "army \"A\" owner 12 at 2,1 units 0:21\n", "", "experience 21"},
        {"over 6 units", kBase + "army \"A\" owner 12 at 2,1 units 0:0 0:0 0:0 0:0 0:0 0:0 0:0\n", "", "has 7 units"},
        {"a garrison of another nation", kBase + "garrison at 1,1 units 0:0 owner 8\n", "", "belongs to nation 8"},
        {"no TownHall first", editedBase("at 1,1 build 0:0", "at 1,1 build 8:0 0:0"), "", "TownHall first"},
        {"a kind twice", editedBase("at 1,1 build 0:0", "at 1,1 build 0:0 8:0 8:0"), "", "kind 8 twice"},
        {"a level beyond the kind's", editedBase("at 1,1 build 0:0", "at 1,1 build 0:0 5:2"), "", "that kind has 2 levels"},
        {"slot 6 above the TownHall", editedBase("at 1,1 build 0:0", "at 1,1 build 0:0 1:0 2:0 3:0 4:0 5:0 6:0"), "",
         "fills slot 6"},
        {"a city on a blocked hex", kBase, terrainAt(1, 1, 5), "the city at (1, 1) stands on a blocked hex"},
        {"an army on a blocked hex", kBase + "army \"A\" owner 12 at 2,1 units 0:0\n", terrainAt(2, 1, 5),
         "the army at (2, 1) stands on a blocked hex"},
        {"a city on a closed hex", kBase + "closed 4,1\n", "", "the city at (4, 1) stands on a closed hex"},
        {"an army on a closed hex", kBase + "closed 3,2\narmy \"A\" owner 12 at 3,2 units 0:0\n", "",
         "the army at (3, 2) stands on a closed hex"},
        {"a territory hex that is closed", kBase + "closed 3,3\n" + "territory 3,3\n", "", "(3, 3) is a closed hex"},
        {"a city out of its own territory", kBase + "territory 1,1\n", "",
         "the city at (1, 1) leaves its own hex out of its territory"},
        {"a passable hex without territory", kBase + "closed 1,0 0,1\n", "",
         "1 passable hex has no territory, the first (0, 0)"},
        {"an objective's city missing", kBase + "objective city_taken 3,3\n", "", "names (3, 3), where no city stands"},
        {"an objective's nation missing", kBase + "objective defeat_tribe 30 year 590\n", "", "not on the map"},
        {"no strategic point", editedBase("points 2,2", "points 1,1"), "", "no strategic point off its own city's hex"},
        {"a point twice", editedBase("points 2,2", "points 2,2 2,2"), "", "(2, 2) is listed twice"},
        {"one nation", editedBase("owner 8", "owner 12"), "", "holds 1 nation"},
        {"a playable nation owning nothing", editedBase("owner 12", "owner 3"), "", "the playable nation 12 owns nothing"},
        {"no objective", editedBase("objective city_taken 4,1\n", ""), "", "needs an objective"},
        {"start year = end year", editedBase("years 612 580", "years 600 600"), "", "starts and ends in the year 600"},
        {"a span over 511", editedBase("years 612 580", "years 1000 400"), "", "spans 600 years"},
        {"a Survive year before the end", kBase + "objective survive 590\n", "", "not the end year 580"},
        {"starting gold above the cap", editedBase("owner 8 at 4,1", "owner 8 at 4,1 gold 121"), "",
         "starts with 121 gold, above the cap of its cities, 120"},
        {"a source named otherwise", editedBase("campaign VictoryofDefeated", "campaign Victory"), "",
         "not a campaign of the set-up lists"},
        {"a garrison without its city", kBase + "garrison at 3,3 units 0:0\n", "", "where no city stands"},
        {"an army in a city", kBase + "army \"A\" owner 8 at 4,1 units 0:0\n", "", "write it as its garrison"},
        {"a hex off the map", kBase + "army \"A\" owner 8 at 6,0 units 0:0\n", "", "lies off the 6 x 4 map"},
        {"a word of no record", kBase + "river 1,1\n", "", "\"river\" is not a record"},
    };
    for (const auto& c : cases) {
        const Compiled compiled = compile(c.source, c.world);
        EXPECT_FALSE(compiled.ok) << c.rule;
        // One edit can break several rules at once, so the expected text may be in any of the
        // errors and not just the first.
        bool found = false;
        for (const std::string& e : compiled.errors)
            found = found || e.find(c.says) != std::string::npos;
        EXPECT_TRUE(found) << c.rule << ": " << (compiled.errors.empty() ? "no error" : compiled.errors.front());
    }
    EXPECT_TRUE(compile(kBase).ok);
}

// Checks the geometry on its own, without a campaign: cells are 76 wide and 66 high, and odd rows
// are shifted right by 38. The hex a window's hex takes is the one that holds its centre pixel.
TEST(CampaignMapModule, TheWorldsHexesContinueTheMapGridAndAWindowOffItTakesTheNearestHex)
{
    using Hex = WorldTerrain::Hex;
    // Macedonia traced: the centre of its (0, 0) is (38 + 38, 595 + 33) = (76, 628). Row 628 / 66
    // is 9, an odd one, and (76 - 38) / 76 gives column 0. Its (0, 1) is centred on (114, 694),
    // which is row 10 and column 1. The column moves because an odd row of the map lies on an even
    // row of the world.
    const struct {
        int originX, originY, x, y;
        Hex hex;
    } windows[] = {
        {0, 0, 0, 0, {0, 0}},      {0, 0, 5, 3, {5, 3}},      // Main lies on the grid
        {13, 0, 5, 3, {5, 3}},                                // LandofSaints 13 pixels right of it
        {38, 595, 0, 0, {0, 9}},   {38, 595, 0, 1, {1, 10}},  // Macedonia starts on an odd row
        {959, 460, 0, 0, {12, 7}}, {959, 460, 0, 1, {13, 8}}, // VictoryofDefeated, (9, -2) off
    };
    for (const auto& w : windows)
        EXPECT_EQ(WorldTerrain::worldHexOf(w.originX, w.originY, w.x, w.y), w.hex)
            << w.originX << "," << w.originY << " hex " << w.x << "," << w.y;
    // A hexagon of 76 x 88 from the cell's corner: its top and bottom points are its own, the
    // cell's upper corners belong to the row above.
    EXPECT_EQ(WorldTerrain::hexContaining(38, 1), (Hex{0, 0}));
    // The hexagon is 22 pixels taller than its cell, so y = 87 is already in the band of row 1 and
    // still belongs to the lower tip of row 0.
    EXPECT_EQ(WorldTerrain::hexContaining(38, 87), (Hex{0, 0}));
    // Row -1 has to count as odd. Shifted by 38, its column -1 spans x -38 to 37 and its column 0
    // spans 38 to 113, which is why the two corners fall to different hexes. Negative rows and
    // columns are valid results here.
    EXPECT_EQ(WorldTerrain::hexContaining(1, 2), (Hex{-1, -1}));
    EXPECT_EQ(WorldTerrain::hexContaining(75, 2), (Hex{0, -1}));
    // The order is right, left, upper right, upper left, lower right, lower left. The columns of
    // the slanting neighbours depend on the parity of the row: an even row uses x and x - 1, an
    // odd one x + 1 and x.
    EXPECT_EQ(WorldTerrain::neighbours({3, 2}),
              (std::array<Hex, 6>{Hex{4, 2}, Hex{2, 2}, Hex{3, 1}, Hex{2, 1}, Hex{3, 3}, Hex{2, 3}}));
    EXPECT_EQ(WorldTerrain::neighbours({3, 1}),
              (std::array<Hex, 6>{Hex{4, 1}, Hex{2, 1}, Hex{4, 0}, Hex{3, 0}, Hex{4, 2}, Hex{3, 2}}));
    // A world hex takes the script's terrain at its cell's centre, and so does every campaign hex
    // in it, however far its own cell's centre lies from there.
    WorldTerrain world;
    Report report(false);
    // The centre of hex (3, 2) is (3 * 76 + 38, 2 * 66 + 33) = (266, 165), inside this small
    // rectangle. Everything around it keeps the fill, 1.
    ASSERT_TRUE(world.parse("w", "size 400 400\nfill 1\nrect 262 163 6 6 2\n", report));
    EXPECT_EQ(world.terrainOf({3, 2}), 2);
    EXPECT_EQ(world.terrainOf({4, 2}), 1);
    EXPECT_EQ(world.hexTerrain(0, 0, 3, 2), 2);
    // A window 13 pixels to the right has its own centre at (279, 165), where the picture shows 1.
    // The answer is still 2, because the world hex decides and not the pixel.
    EXPECT_EQ(world.hexTerrain(13, 0, 3, 2), 2);
    EXPECT_EQ(world.at(266 + 13, 165), 1);
    EXPECT_EQ(world.terrainOf({-1, -1}), 1);  // off the picture: the fill
}

// Some campaigns have extra rules tied to their name. The first half edits the shipped QBabylon
// source one line at a time; the second builds a small Persian map that lacks one required hex and
// then adds it.
TEST(CampaignMapModule, QBabylonAndThePatchedHexesOfOtherTypesMustAlreadyHoldWhatTheGameGivesThem)
{
    const std::string qbabylon = shipped("maps/QBabylon.campaign");
    // The path stays the same whatever the text becomes, so the edited source is still judged by
    // the rules of this campaign.
    const std::string name = "maps/QBabylon.campaign";
    auto compileShipped = [&](const std::string& text) {
        const std::vector<ContentFile> sources = {fileOf("maps/world.terrain", shipped("maps/world.terrain")),
                                                  fileOf("schema.rules", shipped("schema.rules")), fileOf(name, text)};
        Report report(false);
        std::vector<ContentFile> out;
        const bool ok = CampaignMapModule().compileWithSources(sources[2], sources, out, report);
        return std::make_pair(ok, report.errors());
    };
    // The shipped source has to pass first, otherwise the refusals below could come from something
    // other than the edits.
    ASSERT_TRUE(compileShipped(qbabylon).first);
    // The searched text must be in the shipped campaign, so editing that file can mean editing
    // these calls. The assertion leaves only this lambda, before replace() would throw on a
    // position not found; the calls after it still run.
    auto refusedWith = [&](const std::string& from, const std::string& to, const std::string& says) {
        std::string text = qbabylon;
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
        const auto [ok, errors] = compileShipped(text);
        EXPECT_FALSE(ok) << says;
        bool found = false;
        for (const std::string& e : errors)
            found = found || e.find(says) != std::string::npos;
        EXPECT_TRUE(found) << says << ": " << (errors.empty() ? "no error" : errors.front());
    };
    refusedWith("garrison at 10,3 units 2:0", "garrison at 10,3 units 2:0 2:0", "at most one unit of type 2");
    refusedWith("gold 60 build 0:0", "gold 60 build 0:0 8:0", "only its TownHall, at level 0");
    refusedWith("territory columns 0 5", "territory columns 0 6", "holds columns 0 to 5");
    refusedWith("size 14 10", "size 14 8", "at least 12 x 9");
    refusedWith("army \"Raiders\" owner 12 at 9,6", "army \"Raiders\" owner 12 at 4,4", "holds nothing at (4, 4)");
    refusedWith("points 11,4", "points 11,4 12,4", "the strategic point (11, 4) and no other");
    // The span, 600 to 480, is only 120 years and would be allowed. What is refused is the start
    // year, which for this campaign may not exceed 511.
    refusedWith("years 500 480", "years 600 480", "counts from at most 511");

    // Persian (type 7) opens (9, 24): a map that covers it must have it opening.
    std::string persian = "campaign Persian\nyears 550 500\nsize 10 25\n"
                          "city \"A\" owner 10 at 1,1 build 0:0\npoints 2,2\n"
                          "city \"B\" owner 12 at 8,20 build 0:0\nobjective city_taken 8,20\n";
    // The map is 10 x 25, just big enough: row 24 is its last and, being even, has columns 0 to 9,
    // so (9, 24) is the corner hex.
    const std::vector<ContentFile> sources = {fileOf("maps/world.terrain", "size 4000 4000\nfill 0\n"),
                                              fileOf("schema.rules", shipped("schema.rules")),
                                              fileOf("maps/Persian.campaign", persian)};
    Report report(false);
    std::vector<ContentFile> out;
    EXPECT_FALSE(CampaignMapModule().compileWithSources(sources[2], sources, out, report));
    ASSERT_FALSE(report.errors().empty());
    // Reading the first error is enough because nothing else is wrong with this source, as the
    // compile with the one added line shows.
    EXPECT_NE(report.errors().front().find("(9, 24) must be opening"), std::string::npos) << report.errors().front();
    const std::vector<ContentFile> fixed = {sources[0], sources[1],
                                            fileOf("maps/Persian.campaign", persian + "opening 9,24\n")};
    // A new report, so that a failure message quotes this run and not the expected error of the
    // run before.
    Report again(false);
    EXPECT_TRUE(CampaignMapModule().compileWithSources(fixed[2], fixed, out, again))
        << (again.errors().empty() ? "" : again.errors().front());
}

// Each pixel below is chosen at the edge of a shape or where two overlap, so that a change in how
// an edge is counted shows up.
TEST(CampaignMapModule, TheWorldScriptPaintsLaterShapesOverEarlierOnes)
{
    WorldTerrain world;
    Report report(false);
    ASSERT_TRUE(world.parse("w", "size 100 100\nfill 1\nrect 10 10 20 20 2\ndisc 50 50 10 3\n"
                                 "band 0 90 99 90 4 4\nrect 48 48 4 4 5 # over the disc\n",
                            report));
    // The rectangle covers 10 to 29, so 30 is outside. (50, 41) is 9 from the disc's centre and
    // within its radius of 10. The band of width 4 reaches 2 pixels either side of y = 90: 92 is
    // in, 93 is out.
    EXPECT_EQ(world.at(0, 0), 1);
    EXPECT_EQ(world.at(10, 10), 2);
    EXPECT_EQ(world.at(30, 30), 1);  // a rectangle ends before x + w
    EXPECT_EQ(world.at(50, 41), 3);
    EXPECT_EQ(world.at(50, 50), 5);
    EXPECT_EQ(world.at(40, 92), 4);
    EXPECT_EQ(world.at(40, 93), 1);
    EXPECT_EQ(world.at(-5, 200), 1);  // outside: the fill
    // Two separate objects parse the same scatter line and must agree, since the same script has
    // to give the same world in each build.
    WorldTerrain scattered, again;
    ASSERT_TRUE(scattered.parse("w", "size 200 200\nfill 0\nscatter 7 30 5 9 2\n", report));
    ASSERT_TRUE(again.parse("w", "size 200 200\nfill 0\nscatter 7 30 5 9 2\n", report));
    int painted = 0;
    // Every third pixel is enough: the shapes have a radius of at least 5, too wide to slip
    // between the samples.
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 200; x += 3) {
            EXPECT_EQ(scattered.at(x, y), again.at(x, y));
            painted += scattered.at(x, y) == 2;
        }
    // Two worlds with nothing painted would agree as well, so at least one sample must show the
    // scattered terrain.
    EXPECT_GT(painted, 0);
    // One script for each kind of mistake. The last gives the radii as 9 to 3, the smaller one
    // second.
    const struct {
        const char* script;
        const char* says;
    } refused[] = {
        {"fill 0\n", "no size"},
        {"size 10 10\nfill 6\n", "terrain 6 is not 0 to 5"},
        {"size 10 10\nrect 1 2 3\n", "is not a shape"},
        {"size 10 10\ndisc 1 x 3 2\n", "\"x\" is not a whole number"},
        {"size 10 10\nscatter 1 5 9 3 2\n", "radii"},
    };
    for (const auto& r : refused) {
        // A report of its own for each script, so the first error is this script's and not one
        // left by the script before.
        Report errors(false);
        WorldTerrain w;
        EXPECT_FALSE(w.parse("w", r.script, errors)) << r.script;
        ASSERT_FALSE(errors.errors().empty()) << r.script;
        EXPECT_NE(errors.errors().front().find(r.says), std::string::npos) << errors.errors().front();
    }
}

// Runs the module over the real data folder, so a shipped campaign that breaks a rule fails here
// under its own path.
TEST(CampaignMapModule, TheShippedCampaignsBuildIntoTheRootArchive)
{
    std::vector<ContentFile> sources;
    Report report(false);
    ASSERT_TRUE(readSourceTree(MERIDAN_DATA_DIR, sources, report));
    const CampaignMapModule module;
    std::vector<ContentFile> out;
    size_t campaigns = 0;
    for (const ContentFile& source : sources) {
        if (!module.handles(source.path))
            continue;
        // The output list keeps growing over the loop; the size before each compile tells which
        // files this source added.
        const size_t before = out.size();
        EXPECT_TRUE(module.compileWithSources(source, sources, out, report))
            << source.path << ": " << (report.errors().empty() ? "" : report.errors().front());
        if (source.path == "maps/world.terrain") {
            EXPECT_EQ(out.size(), before);  // the world makes no file of its own
            continue;
        }
        ++campaigns;
        // Each campaign adds its map first and its distances second. The test stops on any other
        // count, because the next lines index both.
        ASSERT_EQ(out.size(), before + 2);
        // Drops the 5 characters of "maps/" and the 9 of ".campaign": "maps/QBabylon.campaign" has
        // 22, which leaves the 8 of "QBabylon". The output has no folder in its path, and that is
        // what puts it in the root archive.
        const std::string name = source.path.substr(5, source.path.size() - 5 - 9);
        EXPECT_EQ(out[before].path, name + ".dsm");
        EXPECT_EQ(out[before + 1].path, name + ".dist");
    }
    // Update this number when a campaign is added or removed. It also catches a data folder in
    // which no campaign was found, where the loop would check nothing.
    EXPECT_EQ(campaigns, 16u);
}
