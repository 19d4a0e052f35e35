// The campaign map file ".dsm" and the distance tables ".dist" as both sides read and write them:
// round trips of the layout's corner cases, every cut of a file and out-of-range values refused
// (with AddressSanitizer watching the reads), the QBabylon corrections.
#include "game/data/CampaignMapFormat.h"
#include "game/data/DistanceTablesFormat.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// W x H records of open land, row by row (odd rows' last record too).
CampaignMapFile blank(uint16_t widthWord, uint8_t height)
{
    CampaignMapFile map;
    map.widthWord = widthWord;
    map.heightWord = height;
    map.hexes.resize(size_t(widthWord & 0xFF) * height);
    map.startYear = 700;
    map.endYear = 650;
    return map;
}

MapObjective objective(uint8_t code)
{
    MapObjective o;
    o.code = code;
    return o;
}

// Two nations' cities on a 3 x 2 map that keeps every rule: (0, 0) with its point (2, 0), and
// (2, 0).
CampaignMapFile twoCities()
{
    CampaignMapFile map = blank(3, 2);
    MapHexRecord& a = map.hex(0, 0);
    a.hasCity = true;
    a.city.owner = 1;
    a.city.buildings = {{0, 0}};
    a.city.hexEntries = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 1}};
    MapHexRecord& b = map.hex(2, 0);
    b.hasCity = true;
    b.city.owner = 2;
    b.city.buildings = {{0, 0}};
    b.city.hexEntries = {{2, 0, 0}, {1, 1, 0}};
    map.objectives = {objective(CampaignMap::CityTaken)};
    return map;
}

// Every kind of record: names, both hex bits and flags, an army before a city, every objective
// and parameter code with data and one without.
CampaignMapFile everything()
{
    CampaignMapFile map = blank(3, 2);
    map.headerA = 7;
    map.headerB = 9;
    map.names = {{"North", 1, 2}, {"", 0, 255}};
    MapHexRecord& both = map.hex(0, 0);
    both.hasArmy = both.hasCity = true;
    both.army = {12, true, {{0, 10, 3}, {13, 0, 20}}, "Guard"};
    both.city.owner = 12;
    both.city.gold = 300;
    both.city.name = "Ashur";
    both.city.buildings = {{0, 1}, {7, 0}};
    both.city.hexEntries = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}};
    map.hex(1, 0).closed = map.hex(1, 0).opening = true;
    map.hex(2, 0).terrain = 4;
    map.hex(2, 1).terrain = 5;  // the odd row's last record, off the map
    map.skipped = {1, 2, 3};
    map.parameters = {{0, 500, 1, 2, 0, 0}, {1, 40, 3, 0, 2, 0}, {2, 9, 4, 5, 0, 0}, {77, 0, 0, 0, 0, 0}};
    MapObjective taken = objective(CampaignMap::CityTaken);
    taken.at = {0, 0};
    MapObjective hold = objective(CampaignMap::ContinuouslyControlCities);
    hold.turns = 3;
    hold.positions = {{0, 0}};
    MapObjective control = objective(CampaignMap::ControlTerritory);
    control.percent = 50;
    control.positions = {{0, 0}, {0, 0}};
    MapObjective defeat = objective(CampaignMap::DefeatTribe);
    defeat.year = 660;
    defeat.tribe = 12;
    MapObjective most = objective(CampaignMap::MostControlledHex);
    most.year = 655;
    MapObjective survive = objective(CampaignMap::Survive);
    survive.year = 650;
    map.objectives = {taken, objective(3), hold, control, defeat, objective(5), most, survive, objective(200)};
    return map;
}

}  // namespace

TEST(CampaignMapFile, WhatIsWrittenReadsBackTheSame)
{
    const CampaignMapFile map = everything();
    const std::vector<uint8_t> bytes = CampaignMap::write(map);
    CampaignMapFile back;
    std::string error;
    ASSERT_TRUE(CampaignMap::read(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back, map);
    EXPECT_EQ(back.hexes.size(), 6u);  // 3 x 2 with the odd row's last record
    EXPECT_EQ(back.objectives.size(), 9u);
}

TEST(CampaignMapFile, TheLayoutsCornerCases)
{
    // A width stored as 0x0105 is 5 wide: five records a row.
    CampaignMapFile wide = blank(0x0105, 1);
    std::vector<uint8_t> bytes = CampaignMap::write(wide);
    CampaignMapFile back;
    std::string error;
    ASSERT_TRUE(CampaignMap::read(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.width(), 5);
    EXPECT_EQ(back.hexes.size(), 5u);

    // Bits 0x0C: closed and opening, an open hex; 0x03: the army record before the city's.
    bytes = CampaignMap::write(everything());
    const size_t header = 6 + (1 + 5 + 2) + (1 + 0 + 2) + 4;
    EXPECT_EQ(bytes[header + 1], 0x03);
    EXPECT_EQ(bytes[header + 2], 5);  // the army's name length comes first
    ASSERT_TRUE(CampaignMap::read(bytes.data(), bytes.size(), back, error));
    EXPECT_TRUE(back.hex(1, 0).isOpen());
    MapHexRecord closedOnly;
    closedOnly.closed = true;
    EXPECT_FALSE(closedOnly.isOpen());

    // Objective codes 3 and 5 are one byte each: [0, 3, 7] with a count of 3.
    CampaignMapFile three = blank(1, 1);
    MapObjective survive = objective(CampaignMap::Survive);
    survive.year = 650;
    three.objectives = {objective(CampaignMap::CityTaken), objective(3), survive};
    bytes = CampaignMap::write(three);
    const std::vector<uint8_t> tail(bytes.end() - 10, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 3, 7, 0x8A, 0x02}));
    ASSERT_TRUE(CampaignMap::read(bytes.data(), bytes.size(), back, error)) << error;
    ASSERT_EQ(back.objectives.size(), 3u);
    EXPECT_EQ(back.objectives[2].year, 650);
}

TEST(CampaignMapFile, EveryCutOfAFileIsRefusedNamingWhereItBroke)
{
    const std::vector<uint8_t> bytes = CampaignMap::write(everything());
    for (size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly that size, so a read past it is a read past the allocation.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        CampaignMapFile map;
        std::string error;
        EXPECT_FALSE(CampaignMap::read(cut.data(), cut.size(), map, error)) << size;
        EXPECT_EQ(error.rfind("the file ends inside ", 0), 0u) << error;
    }
    // Counts that ask for far more than the file holds.
    std::vector<uint8_t> greedy = {0xFF, 0xFF, 0, 0, 0, 0};
    CampaignMapFile map;
    std::string error;
    EXPECT_FALSE(CampaignMap::read(greedy.data(), greedy.size(), map, error));
    EXPECT_EQ(error, "the file ends inside the name table");
}

TEST(CampaignMapFile, ValuesThatWouldIndexPastTheGamesTablesAreRefused)
{
    CampaignMap::CheckRules rules;
    rules.levelCounts.fill(3);
    auto faultsOf = [&](auto change) {
        CampaignMapFile map = twoCities();
        change(map);
        return CampaignMap::check(map, rules);
    };
    EXPECT_TRUE(faultsOf([](CampaignMapFile&) {}).empty());
    const struct {
        const char* name;
        void (*change)(CampaignMapFile&);
        const char* says;
    } cases[] = {
        {"owner 60", [](CampaignMapFile& m) { m.hex(0, 0).city.owner = 60; }, "has owner 60"},
        {"unit type 40",
         [](CampaignMapFile& m) {
             m.hex(1, 1).hasArmy = true;
             m.hex(1, 1).army.owner = 1;
             m.hex(1, 1).army.units = {{40, 0, 0}};
         },
         "a unit of type 40"},
        {"building kind 30", [](CampaignMapFile& m) { m.hex(0, 0).city.buildings.push_back({30, 0}); }, "kind 30"},
        {"a position word above 255", [](CampaignMapFile& m) { m.hex(0, 0).city.hexEntries[1].x = 0x0101; },
         "position word above 255"},
        {"width 70", [](CampaignMapFile& m) { m.widthWord = 70; }, "70 x 2"},
        {"no hex records for the size", [](CampaignMapFile& m) { m.hexes.pop_back(); }, "5 hex records"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> faults = faultsOf(c.change);
        ASSERT_FALSE(faults.empty()) << c.name;
        EXPECT_NE(faults.front().find(c.says), std::string::npos) << c.name << ": " << faults.front();
    }
}

TEST(CampaignMapFile, TheGameTakesAMapThatBreaksOnlyTheMapToolsHouseRules)
{
    // A TownHall listed after another building, and a map without a strategic point off a city's
    // hex, break none of the game's tables: the game plays them, the map tool refuses them in our
    // own sources. A city without a TownHall is refused by both: every city has one.
    const auto faultsOf = [](bool authoring, auto change) {
        CampaignMap::CheckRules rules;
        rules.levelCounts.fill(3);
        rules.authoring = authoring;
        CampaignMapFile map = twoCities();
        change(map);
        std::string all;
        for (const std::string& fault : CampaignMap::check(map, rules))
            all += fault + "; ";
        return all;
    };
    const struct {
        const char* name;
        void (*change)(CampaignMapFile&);
        const char* game;  // what the game's check says ("" when it takes the map)
        const char* tool;  // what the map tool's says
    } cases[] = {
        {"the TownHall second", [](CampaignMapFile& m) { m.hex(0, 0).city.buildings = {{8, 0}, {0, 1}}; }, "",
         "does not list its TownHall first"},
        {"no strategic point", [](CampaignMapFile& m) { m.hex(0, 0).city.hexEntries.pop_back(); }, "",
         "no strategic point off its own city's hex"},
        {"no TownHall", [](CampaignMapFile& m) { m.hex(0, 0).city.buildings = {{8, 0}}; }, "has no TownHall",
         "has no TownHall"},
    };
    for (const auto& c : cases) {
        const std::string game = faultsOf(false, c.change), tool = faultsOf(true, c.change);
        if (*c.game)
            EXPECT_NE(game.find(c.game), std::string::npos) << c.name << ": " << game;
        else
            EXPECT_EQ(game, "") << c.name;
        EXPECT_NE(tool.find(c.tool), std::string::npos) << c.name << ": " << tool;
    }
}

TEST(CampaignMapFile, TheQBabylonCorrectionsReshapeItsRecords)
{
    CampaignMapFile map = blank(12, 9);
    for (auto [x, y] : {std::pair{3, 1}, {4, 4}, {10, 8}, {1, 1}, {10, 3}}) {
        MapHexRecord& h = map.hex(x, y);
        h.hasArmy = h.hasCity = true;
        h.army.units = {{5, 0, 4}, {6, 0, 0}};
        h.city.buildings = {{0, 2}, {7, 1}};
        h.city.hexEntries = {{x == 1 ? uint16_t(9) : uint16_t(0), 0, 0}, {1, 2, 1}};
    }
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            CampaignMap::applyScenarioPatches(28, x, y, map.hex(x, y), 12, 9);
    for (auto [x, y] : {std::pair{3, 1}, {4, 4}, {10, 8}}) {
        EXPECT_FALSE(map.hex(x, y).hasArmy || map.hex(x, y).hasCity);
        EXPECT_TRUE(map.hex(x, y).city.hexEntries.empty());
    }
    const MapCityRecord& west = map.hex(1, 1).city;
    ASSERT_EQ(west.hexEntries.size(), 1u + 6 * 9);
    EXPECT_EQ(west.hexEntries[0], (MapHexEntry{1, 2, 1}));  // the point stays, the territory is columns 0-5
    EXPECT_EQ(west.hexEntries[1], (MapHexEntry{0, 0, 0}));
    EXPECT_EQ(west.hexEntries.back(), (MapHexEntry{5, 8, 0}));
    const MapHexRecord& east = map.hex(10, 3);
    EXPECT_EQ(east.army.units, (std::vector<MapArmyRecord::Unit>{{2, 10, 0}}));
    EXPECT_EQ(east.city.buildings, (std::vector<MapCityRecord::Building>{{0, 0}}));
    ASSERT_EQ(east.city.hexEntries.size(), 1u + 6 * 9);
    EXPECT_EQ(east.city.hexEntries[0], (MapHexEntry{11, 4, 1}));
    EXPECT_EQ(east.city.hexEntries.back(), (MapHexEntry{11, 8, 0}));
    // Any other type is left alone.
    CampaignMapFile other = blank(12, 9);
    other.hex(3, 1).hasCity = true;
    CampaignMap::applyScenarioPatches(17, 3, 1, other.hex(3, 1), 12, 9);
    EXPECT_TRUE(other.hex(3, 1).hasCity);
}

TEST(DistanceTablesFile, EntriesLandOnTheirHexesInRowOrderAfterTwoIgnoredBytes)
{
    // 3 x 2 with one city and two points: 2 + 3 x 5 = 17 bytes.
    std::vector<uint8_t> bytes = {0xAB, 0xCD};
    for (uint8_t i = 0; i < 15; ++i)
        bytes.push_back(i);
    ASSERT_EQ(bytes.size(), DistanceTables::fileSize(3, 2, 1, 2));
    std::vector<std::tuple<int, int, int, size_t, int>> got;
    auto sink = [&](uint8_t x, uint8_t y, int table, size_t i, uint8_t v) { got.emplace_back(x, y, table, i, v); };
    EXPECT_TRUE(DistanceTables::read(bytes.data(), bytes.size(), 3, 2, 1, 2, sink));
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got[0], std::make_tuple(0, 0, 0, size_t(0), 0));
    EXPECT_EQ(got[2], std::make_tuple(0, 0, 1, size_t(1), 2));
    EXPECT_EQ(got[9], std::make_tuple(0, 1, 0, size_t(0), 9));  // (2, 1) has no record: (0, 1) follows (2, 0)
    EXPECT_EQ(got[14], std::make_tuple(1, 1, 1, size_t(1), 14));

    // Short files hand over what they hold; nothing at all without the two bytes.
    for (size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        got.clear();
        EXPECT_FALSE(DistanceTables::read(cut.data(), cut.size(), 3, 2, 1, 2, sink));
        EXPECT_EQ(got.size(), size < 2 ? 0 : size - 2);
    }
    got.clear();
    EXPECT_TRUE(DistanceTables::read(bytes.data(), 2, 3, 2, 0, 0, sink));
    EXPECT_TRUE(got.empty());

    DistanceTables::Tables tables;
    tables.width = 3;
    tables.height = 2;
    tables.nA = 1;
    tables.nB = 2;
    for (uint8_t i = 0; i < 5; ++i)
        tables.entries.push_back({uint8_t(3 * i), uint8_t(3 * i + 1), uint8_t(3 * i + 2)});
    const std::vector<uint8_t> written = DistanceTables::write(tables);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 2, written.end()), std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
}
