// The game-data schema "test.sch": its exact layout, reading it back, the rules the builder applies,
// and damaged files, each refused without touching memory outside the file (this test runs with
// AddressSanitizer compiled into the reader).
#include "game/data/DSSchemaSerializer.h"
#include "game/data/RuleTables.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// A schema with something of every kind: buildings of 0 to 4 levels with and without
// requirements, a unit of every class, battleground entries with every flags value.
SchemaData richSchema()
{
    // The byte offsets in the damage test and the index of kind 17 in the check test depend on
    // these records and their order. Adding or resizing one means working those numbers out again.
    SchemaData s;
    s.buildings.push_back({0, {{0, 40, 2, {}}, {20, 110, 3, {{4, 0}}}, {45, 280, 4, {{1, 0}, {7, 0}}}}});
    s.buildings.push_back({5, {}});
    s.buildings.push_back({8, {{0, 40, 1, {}}}});
    // Four levels fit the file format but not a BuildingSpec, which holds three. The builder test
    // and checkSchema both use this record.
    s.buildings.push_back({17, {{40, 500, 4, {{0, 1}, {4, 1}, {7, 1}}}, {70, 750, 4, {}}, {90, 1000, 4, {}},
                                {99, 1234, 9, {{3, 2}}}}});
    s.units.push_back({1, {3, 3, 2, 2, 0, 0, 0}, 15, 2, 1});       // class 0
    s.units.push_back({0, {2, 2, 4, 4, 0, 0, 0}, 30, 4, 2});       // class 1
    s.units.push_back({16, {5, 6, 3, 3, 0, 0, 0}, 50, 6, 2});      // class 2
    s.units.push_back({18, {4, 4, 3, 3, 4, 3, 4}, 60, 6, 2});      // class 3
    s.units.push_back({23, {3, 2, 1, 1, 4, 3, 4}, 300, 1000, 3});  // class 4, wide values
    // The first flag is stored as bit 0 and the second as bit 1, so these entries give 0, 1 and 2,
    // and the first entry of the next battleground gives 3.
    s.battleGrounds.push_back({0, 1, 1, {{0, 70, false, false}, {1, 20, true, false}, {2, 10, false, true}}});
    s.battleGrounds.push_back({4, 0, 0, {{4, 50, true, true}, {11, 50, false, false}}});
    return s;
}

// Keeps the order of the calls and a copy of each record, and checks nothing itself. An empty
// calls string therefore proves that the reader did not touch the builder.
class SpyBuilder : public SchemaBuilder {
public:
    void begin() override { calls += "begin "; }
    bool end() override
    {
        // No trailing space, since this is the last call in the expected sequence.
        calls += "end";
        return result;
    }
    void addUnit(const SchemaUnit& unit) override
    {
        calls += "unit ";
        seen.units.push_back(unit);
    }
    void addBuilding(const SchemaBuilding& building) override
    {
        calls += "building ";
        seen.buildings.push_back(building);
    }
    void addBattleGround(const SchemaBattleGround& ground) override
    {
        calls += "ground ";
        seen.battleGrounds.push_back(ground);
    }

    std::string calls;
    SchemaData seen;
    // What end() returns, set by a test to see that readSchema hands it on.
    bool result = true;
};

// Runs one complete read over the bytes with a new stream and serializer, so no state passes from
// one case to the next. The error is copied on success as well.
bool readInto(const std::vector<uint8_t>& bytes, SchemaBuilder& builder, std::string* error = nullptr)
{
    DSSerializationUtils stream(bytes);
    DSSchemaSerializer serializer(stream);
    const bool ok = serializer.readSchema(builder);
    if (error)
        *error = serializer.error();
    return ok;
}

TEST(SchemaFormat, WritesExactlyTheLayoutTheGameReads)
{
    SchemaData s;
    // The two bytes of each wide value differ, so a swapped byte order shows up in the comparison.
    s.buildings.push_back({3, {{0x0102, 0x0304, 5, {{6, 1}}}}});
    s.units.push_back({9, {1, 2, 3, 4, 5, 6, 7}, 0x0A0B, 0x0C0D, 14});
    s.battleGrounds.push_back({2, 1, 1, {{0x0110, 0x0020, true, true}, {7, 5, false, true}}});
    // Words are stored low byte first: population 0x0102 becomes 02 01. The building and unit
    // counts take two bytes, while the level, requirement, battleground and entry counts take one.
    const std::vector<uint8_t> expected = {
        1, 0,                                            // building count
        3, 1, 0x02, 0x01, 0x04, 0x03, 5, 1, 6, 1,        // kind, levels, population, gold, turns, requirement
        1, 0,                                            // unit count
        9, 1, 2, 3, 4, 5, 6, 7, 0x0B, 0x0A, 0x0D, 0x0C, 14,
        1,                                               // battleground count
        2, 1, 1, 2, 0x10, 0x01, 0x20, 0x00, 3, 7, 0, 5, 0, 2,
    };
    EXPECT_EQ(writeSchemaFile(s), expected);

    // Each record alone through the visitor, as visitSchema writes it.
    BufferSerializationUtils unit;
    DSSchemaSerializer(unit).visitUnit(s.units[0]);
    // The unit starts at 14, after a 2-byte building count, a 10-byte building and a 2-byte unit
    // count. It is 13 bytes long: type, seven stats, two words and the turns.
    EXPECT_EQ(unit.bytes(), std::vector<uint8_t>(expected.begin() + 14, expected.begin() + 27));
}

TEST(SchemaFormat, ReadsBackEveryRecordInFileOrder)
{
    const SchemaData s = richSchema();
    SpyBuilder spy;
    ASSERT_TRUE(readInto(writeSchemaFile(s), spy));
    // The sections arrive in file order between one begin and one end: four buildings, five units
    // and two battlegrounds.
    EXPECT_EQ(spy.calls, "begin building building building building unit unit unit unit unit ground ground end");
    EXPECT_EQ(spy.seen, s);
    // The bytes are the same intact ones as before, so only the builder's answer can make this
    // read fail.
    spy.result = false;
    EXPECT_FALSE(readInto(writeSchemaFile(s), spy)) << "the result is the builder's end";
}

TEST(SchemaFormat, DamagedFilesAreRefusedBeforeTheBuilderSeesThem)
{
    const std::vector<uint8_t> good = writeSchemaFile(richSchema());
    // Cut at every length: each section and each field of it.
    for (size_t length = 0; length < good.size(); ++length) {
        SpyBuilder spy;
        std::string error;
        EXPECT_FALSE(readInto(std::vector<uint8_t>(good.begin(), good.begin() + long(length)), spy, &error))
            << "cut to " << length;
        // Even a cut in the last battleground, after buildings and units that are complete,
        // produces no call. The reader has to finish checking the file before it calls begin.
        EXPECT_EQ(spy.calls, "") << "cut to " << length;
        EXPECT_FALSE(error.empty());
    }
    // Offsets into the rich schema's bytes.
    const size_t buildingCount = 0, firstLevelCount = 3, firstRequirementCount = 9;
    // The four buildings take 26, 2, 8 and 34 bytes after the 2-byte count: 2 + 70 = 72. The unit
    // count and five units of 13 bytes follow, which puts the battleground count at 139.
    const size_t unitCount = 72, battleGroundCount = unitCount + 2 + 5 * 13;
    // If richSchema changes, these two checks stop the test before the patches below land on
    // unrelated bytes.
    ASSERT_EQ(good[unitCount], 5);
    ASSERT_EQ(good[battleGroundCount], 2);
    const struct {
        const char* name;
        size_t at;
        uint8_t value;
        const char* message;
    } inflated[] = {
        {"building count", buildingCount, 0xFF, "buildings cannot fit"},
        {"building count", buildingCount + 1, 0xFF, "buildings cannot fit"},
        {"level count", firstLevelCount, 200, "building levels cannot fit"},
        {"requirement count", firstRequirementCount, 250, "requirements cannot fit"},
        {"unit count", unitCount, 6, ""},
        {"unit count", unitCount + 1, 1, "units cannot fit"},
        {"battleground count", battleGroundCount, 3, "ends before the battleground entries count"},
        {"battleground count", battleGroundCount, 200, "battlegrounds cannot fit"},
        {"entry count", battleGroundCount + 4, 100, "battleground entries cannot fit"},
    };
    for (const auto& c : inflated) {
        // A new copy for each case, so exactly one byte differs from the valid file.
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        SpyBuilder spy;
        std::string error;
        EXPECT_FALSE(readInto(bytes, spy, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // An empty expected message is found in any text; for that case the check above is the one
        // that counts.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(spy.calls, "") << c.name;
    }
    // All the records are intact here; the reader also requires that they use up the file exactly.
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    SpyBuilder spy;
    std::string error;
    EXPECT_FALSE(readInto(trailing, spy, &error));
    EXPECT_EQ(error, "1 bytes follow the last battleground");
    EXPECT_EQ(spy.calls, "");
}

TEST(SchemaFormat, ABuilderKeepsThreeLevelsTheFirstOfTwinsAndRaisesClassOneAttacks)
{
    SchemaData s = richSchema();
    // The twins are appended, so they come later in the file than the records they repeat, and
    // their values differ from those. That shows which one was kept.
    s.buildings.push_back({0, {{1, 2, 3, {}}}});
    s.units.push_back({1, {9, 9, 9, 9, 9, 9, 9}, 1, 1, 1});
    s.units.push_back({2, {8, 3, 2, 4, 0, 0, 0}, 45, 4, 2});       // class 1
    // One attack is already at 255 and the other one below it, so the raise by one meets the limit
    // in the first and just reaches it in the second.
    s.units.push_back({4, {2, 255, 254, 6, 0, 0, 0}, 60, 5, 3});   // class 1 at the top
    s.battleGrounds.push_back({0, 0, 0, {{5, 100, false, false}}});
    RuleTablesBuilder builder;
    // Declared before the read because the message about the repeated building is written while
    // the builder runs.
    TestSupport::LogCapture log;
    ASSERT_TRUE(readInto(writeSchemaFile(s), builder));

    const BuildingSpec& wonder = builder.buildingSpecs.at(17);
    EXPECT_EQ(wonder.levelCount, 3) << "the fourth level is dropped";
    // The file's fourth level had gold 1234; the first three keep their places instead of the list
    // being shifted.
    EXPECT_EQ(wonder.gold, (std::array<uint16_t, 3>{500, 750, 1000}));
    EXPECT_EQ(wonder.requirements[0]->prerequisites,
              (std::vector<BuildingLevel>{{0, 1}, {4, 1}, {7, 1}}));
    EXPECT_EQ(wonder.requirements[2]->population, 90);
    const BuildingSpec& empty = builder.buildingSpecs.at(5);
    // A building without levels still gets a row, so it can be told from a kind that the file does
    // not mention.
    EXPECT_EQ(empty.levelCount, 0);
    EXPECT_FALSE(empty.requirements[0]);
    const BuildingSpec& townHall = builder.buildingSpecs.at(0);
    EXPECT_EQ(townHall.gold[1], 110) << "the first record of kind 0 stays";
    EXPECT_EQ(townHall.requirements[1]->population, 20);
    EXPECT_NE(log.error.find("building kind 0 comes twice"), std::string::npos);

    // The class comes first, then the seven stats. For class 1 the second and third stats are
    // raised by one: the file's 2, 2, 4, 4 becomes 2, 3, 5, 4.
    const UnitTypeStats spearmen{1, 2, 3, 5, 4, 0, 0, 0};
    EXPECT_EQ(builder.unitStats.at(0), spearmen);
    EXPECT_EQ(builder.unitStats.at(2), (UnitTypeStats{1, 8, 4, 3, 4, 0, 0, 0}));
    EXPECT_EQ(builder.unitStats.at(4), (UnitTypeStats{1, 2, 255, 255, 6, 0, 0, 0})) << "kept at 255, not wrapped";
    EXPECT_EQ(builder.unitStats.at(1), (UnitTypeStats{0, 3, 3, 2, 2, 0, 0, 0})) << "the first type 1 stays";
    // Classes 2 and 3 keep the file's numbers, as does class 0 above; the raise belongs to class
    // 1.
    EXPECT_EQ(builder.unitStats.at(16), (UnitTypeStats{2, 5, 6, 3, 3, 0, 0, 0}));
    EXPECT_EQ(builder.unitStats.at(18), (UnitTypeStats{3, 4, 4, 3, 3, 4, 3, 4}));
    // 300 and 1000 exceed a byte and must come through the word fields whole.
    EXPECT_EQ(builder.unitCosts.at(23), (UnitCost{300, 1000, 3}));
    EXPECT_EQ(builder.unitCosts.at(1), (UnitCost{15, 2, 1}));

    ASSERT_EQ(builder.battleGrounds.size(), 2u) << "the first battleground 0 stays";
    EXPECT_EQ(builder.battleGrounds[0].quotas.size(), 3u);
    EXPECT_FALSE(builder.battleGrounds[0].quotas[1].blocked);
    EXPECT_TRUE(builder.battleGrounds[0].quotas[1].flagA);
    EXPECT_TRUE(builder.battleGrounds[0].quotas[2].blocked);
    EXPECT_FALSE(builder.battleGrounds[0].quotas[2].flagA);
    // Battlegrounds are indexed by their position in the file, not by their number, so index 1 is
    // battleground 4.
    EXPECT_TRUE(builder.battleGrounds[1].quotas[0].flagA && builder.battleGrounds[1].quotas[0].blocked);
}

TEST(SchemaFormat, TheCheckNamesWhatTheFileCannotCarry)
{
    SchemaData s = richSchema();
    // Copied before the bad records are added. Once the fourth level of kind 17 is removed it
    // passes, so that level was the only complaint about the rich schema.
    SchemaData threeLevels = s;
    threeLevels.buildings[3].levels.pop_back();
    EXPECT_TRUE(checkSchema(threeLevels).empty());
    // An attack of 255 in class 1 has no room for the raise by one that the builder applies.
    s.units.push_back({0, {2, 255, 4, 4, 0, 0, 0}, 30, 4, 2});
    s.units.push_back({28, {}, 0, 0, 0});
    s.battleGrounds.push_back({3, 0, 0, {}});
    const std::vector<std::string> problems = checkSchema(s);
    // The problems come in section order, buildings, units and then battlegrounds, which the
    // indexes below rely on.
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[0].find("building kind 17 has 4 levels"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("unit type 0 is of class 1"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("unit type 28 is not a unit type"), std::string::npos) << problems[2];
    EXPECT_NE(problems[3].find("battleground 3 has no entries"), std::string::npos) << problems[3];
}

TEST(SerializationUtils, ReadsAreCheckedAndCloseEndsThem)
{
    DSSerializationUtils stream({'a', 'b', 'c', 0x34, 0x12});
    EXPECT_EQ(stream.readString(3), "abc");
    // The word is read low byte first: 0x34, then 0x12.
    EXPECT_EQ(stream.readWord(), 0x1234);
    EXPECT_FALSE(stream.failed());
    // Reading past the end gives 0, which is also a valid byte. Only failed() tells the two apart.
    EXPECT_EQ(stream.readByte(), 0);
    EXPECT_TRUE(stream.failed());

    DSSerializationUtils closed({1, 2});
    // Two bytes are still unread, but after close they can no longer be read and do not count as
    // remaining.
    closed.close();
    EXPECT_EQ(closed.readByte(), 0);
    EXPECT_TRUE(closed.failed());
    EXPECT_EQ(closed.remaining(), 0u);
}

TEST(RuleTables, PrerequisitesAreCollectedDepthFirstOnceAndCyclesCut)
{
    BuildingSpecTable specs;
    // Adds one level with its needs. The count only grows, so giving level 0 of kind 8 after its
    // level 2 leaves the count at 3.
    auto level = [&](int kind, uint8_t l, std::vector<BuildingLevel> needs) {
        BuildingSpec& spec = specs[kind];
        spec.levelCount = std::max<uint8_t>(spec.levelCount, uint8_t(l + 1));
        spec.requirements[l] = BuildingRequirements{0, std::move(needs)};
    };
    level(0, 1, {{4, 0}});
    level(4, 0, {{0, 0}});
    level(7, 0, {{4, 0}, {0, 1}});
    level(8, 2, {{10, 0}, {7, 0}});
    level(10, 0, {{8, 0}});
    level(8, 0, {});
    std::vector<BuildingLevel> list;
    collectRequirements(specs, 8, 2, list);
    // {10, 0} is followed first and brings in {8, 0} ahead of itself. Then {7, 0} brings in {4, 0}
    // and {0, 1}; the latter needs {4, 0} again, which is already listed. The level asked about,
    // {8, 2}, is not part of its own list.
    EXPECT_EQ(list, (std::vector<BuildingLevel>{{8, 0}, {10, 0}, {4, 0}, {0, 1}, {7, 0}}));

    UnitRequirements unit;
    unit.add({7, 0}, specs);
    unit.add({10, 0}, specs);
    EXPECT_EQ(unit.direct(), (std::vector<BuildingLevel>{{7, 0}, {10, 0}}));
    // Each add puts the prerequisites first and the level itself last: {7, 0} contributes the
    // first three entries and {10, 0} the other two.
    EXPECT_EQ(unit.closed(), (std::vector<BuildingLevel>{{4, 0}, {0, 1}, {7, 0}, {8, 0}, {10, 0}}));

    // Data that leads back to itself ends instead of recursing for ever.
    level(1, 0, {{2, 0}});
    level(2, 0, {{1, 0}});
    list.clear();
    collectRequirements(specs, 1, 0, list);
    // The walk goes from {1, 0} to {2, 0} and back to {1, 0}, where it stops. The starting level
    // stays out even though it is reached again.
    EXPECT_EQ(list, (std::vector<BuildingLevel>{{2, 0}}));
}

TEST(RuleTables, TheGamesPrerequisiteCorrections)
{
    BuildingSpecTable specs;
    // Population 7 marks the records that existed beforehand. A record made by the corrections has
    // population 0, which tells the two apart below.
    auto set = [&](int kind, uint8_t l, std::vector<BuildingLevel> needs) {
        specs[kind].levelCount = 3;
        specs[kind].requirements[l] = BuildingRequirements{7, std::move(needs)};
    };
    set(0, 1, {{1, 0}, {4, 0}});
    set(3, 0, {{1, 0}});
    set(6, 1, {{0, 2}, {1, 0}});
    set(9, 2, {{4, 1}});
    set(11, 0, {{10, 0}, {10, 1}});
    set(14, 2, {{0, 2}, {8, 1}});
    set(19, 0, {{6, 1}, {7, 1}});
    // This row has levels but no requirements, so the correction has to create the record for
    // level 2.
    specs[8].levelCount = 3;
    applyPrerequisiteCorrections(specs);
    // The need for {1, 0} leaves level 1 here and appears at level 2 in the next check.
    EXPECT_EQ(specs[0].requirements[1]->prerequisites, (std::vector<BuildingLevel>{{4, 0}}));
    EXPECT_EQ(specs[0].requirements[2], (BuildingRequirements{0, {{1, 0}}})) << "made where there was none";
    EXPECT_TRUE(specs[3].requirements[0]->prerequisites.empty());
    // {0, 2} is lowered to {0, 1} in place, so the order of the prerequisites does not change.
    EXPECT_EQ(specs[6].requirements[1]->prerequisites, (std::vector<BuildingLevel>{{0, 1}, {1, 0}}));
    EXPECT_EQ(specs[8].requirements[2], (BuildingRequirements{0, {{10, 0}}}));
    EXPECT_EQ(specs[9].requirements[2]->prerequisites, (std::vector<BuildingLevel>{{4, 1}}))
        << "a record without a Blacksmith stays as it is";
    EXPECT_EQ(specs[11].requirements[0]->prerequisites, (std::vector<BuildingLevel>{{10, 1}})) << "the first only";
    EXPECT_EQ(specs[14].requirements[2]->prerequisites, (std::vector<BuildingLevel>{{8, 1}}));
    EXPECT_EQ(specs[19].requirements[0]->prerequisites, (std::vector<BuildingLevel>{{7, 1}}));
    // Kind 10 is named as a prerequisite in several records, but being named does not create a
    // row.
    EXPECT_EQ(specs.count(10), 0u) << "kinds without a row get none";
}

}  // namespace
