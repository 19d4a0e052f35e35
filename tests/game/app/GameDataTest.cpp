// The game data as the game loads it from its archives: the compiled rules reaching the managers'
// lookups, damaged schemas refused whole, and "schema.cfg" over the schema.
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "game/app/Game.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/data/DSSchemaSerializer.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/SchemaModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Reads one file of the data tree whole, byte for byte. A file that cannot be opened gives an
// empty string and no error, so a wrong name shows up later, where the text is built or parsed.
std::string shipped(const std::string& name)
{
    std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts its own archive filesystem in the engine's base for the length of a test and destroys the
// world managers afterwards. A test calls useData() first, then game.loadGameData(), and reads the
// result through the managers' singletons.
class GameDataLoad : public ::testing::Test {
protected:
    // The swapped-out filesystem is remembered because the base keeps a plain pointer, and `files`
    // dies with the fixture.
    void SetUp() override
    {
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &files;
    }
    // Some tests call this between two loads, followed by SetUp(), so it must leave a state from
    // which both can run again.
    void TearDown() override
    {
        Kestra::getBase()->filesystem = previous;
        // existing() asks without building, so a test that never touched the battlegrounds does
        // not create their manager just to empty it.
        if (BattleGroundsManager* grounds = BattleGroundsManager::existing())
            grounds->clear();
        BattleGroundsManager::destroy();
        ArmiesManager::destroy();
        CitiesManager::destroy();
    }

    // Builds archives from files of the given names and contents, and reads from them.
    void useData(const std::map<std::string, std::string>& sources)
    {
        // The counter gives each call its own pair of folders, data1 and run1, then data2 and
        // run2, so no file of an earlier build can slip into a later one.
        const fs::path tree = scratch.path() / ("data" + std::to_string(++builds));
        const fs::path run = scratch.path() / ("run" + std::to_string(builds));
        fs::create_directories(tree);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the build below reads it.
        for (const auto& [name, text] : sources)
            std::ofstream(tree / name, std::ios::binary) << text;
        Content::Report report(false);
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, with the
        // archive folder not switched.
        ASSERT_TRUE(Content::buildRunFolder(tree, run, report)) << report.errors().front();
        files.setArchiveFolder(run.string());
    }

    // Looks for entry 0 of the buildings and of the units, and for any battleground. The small
    // schema of the refusal test defines all three, so a load that kept one part before refusing
    // another would show here.
    static bool nothingLoaded()
    {
        return !CitiesManager::instance()->buildingSpec(0) && !ArmiesManager::instance()->unitTypeStats(0) &&
               BattleGroundsManager::instance()->size() == 0;
    }

    Kestra::CompressedFilesystemManager files;
    Kestra::FilesystemManager* previous = nullptr;
    TestSupport::TempFolder scratch;
    int builds = 0;
    Game game;
};

// Follows the shipped rules along two paths and compares the ends: compiled, packed and loaded
// into the managers, and parsed straight from the text.
TEST_F(GameDataLoad, TheCompiledRulesReachTheirLookups)
{
    // This one source is enough for both files: the units below come out with required buildings,
    // which a load without schema.cfg does not give them.
    useData({{"schema.rules", shipped("schema.rules")}});
    ASSERT_TRUE(game.loadGameData());
    Content::RulesSource rules;
    Content::Report report(false);
    ASSERT_TRUE(Content::parseRules("schema.rules", shipped("schema.rules"), rules, report));

    // Spearmen, class 1, as the rules give them: move 2, melee 3, second attack 5, defence 4.
    ArmiesManager* armies = ArmiesManager::instance();
    ASSERT_NE(armies->unitTypeStats(0), nullptr);
    EXPECT_EQ(*armies->unitTypeStats(0), (UnitTypeStats{1, 2, 3, 5, 4, 0, 0, 0}));
    CitiesManager* cities = CitiesManager::instance();
    // The fields are compared one at a time, because the class is not taken from the rules but
    // must agree with what unitClassOfType() derives from the type number.
    for (const Content::RulesSource::Unit& u : rules.units) {
        SCOPED_TRACE("unit type " + std::to_string(u.type));
        const UnitTypeStats* stats = armies->unitTypeStats(u.type);
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->unitClass, ArmiesManager::unitClassOfType(u.type));
        EXPECT_EQ(stats->meleeAttack, u.stats[StatMeleeAttack]);
        EXPECT_EQ(stats->secondAttack, u.stats[StatSecondAttack]);
        EXPECT_EQ(stats->rangedAttack, u.stats[StatRangedAttack]);
        ASSERT_NE(cities->unitCostRow(u.type), nullptr);
        EXPECT_EQ(*cities->unitCostRow(u.type), (UnitCost{u.gold, u.population, u.turns}));
        ASSERT_NE(cities->unitRequirements(u.type), nullptr) << "schema.cfg gives every unit its buildings";
        EXPECT_EQ(cities->unitRequirements(u.type)->direct(), u.needs);
    }
    // An unknown type answers null, so callers have to test the pointer before they read stats.
    EXPECT_EQ(armies->unitTypeStats(28), nullptr);

    // The TownHall: 40, 110 and 280 gold; level 2 needs Houses 0 and Vault 0.
    const BuildingSpec* townHall = cities->buildingSpec(0);
    ASSERT_NE(townHall, nullptr);
    // The index is the level, counted from 0: gold[0] = 40 is the price of level 0 and gold[2] =
    // 280 that of level 2.
    EXPECT_EQ(townHall->gold, (std::array<uint16_t, 3>{40, 110, 280}));
    EXPECT_EQ(townHall->turns, (std::array<uint8_t, 3>{2, 3, 4}));
    ASSERT_NE(cities->buildingRequirements(0, 2), nullptr);
    EXPECT_EQ(cities->buildingRequirements(0, 2)->prerequisites, (std::vector<BuildingLevel>{{1, 0}, {7, 0}}));
    EXPECT_EQ(cities->buildingRequirements(0, 2)->population, 45);
    // Two levels are levels 0 and 1, so asking for level 2 below gives null. A building without
    // levels counts 0.
    EXPECT_EQ(cities->levelCount(5), 2) << "the Quarry has two levels";
    EXPECT_EQ(cities->buildingRequirements(5, 2), nullptr);
    EXPECT_EQ(cities->levelCount(15), 0);
    for (int wonder = 17; wonder <= 23; ++wonder)
        EXPECT_EQ(cities->buildingSpec(wonder)->gold[2], 1000) << wonder;
    // Loading brings in rules only: no player key from 0 to 43 owns a city yet.
    for (int key = 0; key < 44; ++key)
        EXPECT_TRUE(cities->playerCities(key).cities.empty());
    EXPECT_TRUE(armies->armiesOf(43).empty());

    BattleGroundsManager* grounds = BattleGroundsManager::instance();
    ASSERT_EQ(grounds->size(), 5u);
    // The quotas are compared index by index, so their order must survive the load as well. The
    // size is asserted first because the loop indexes both lists.
    for (const SchemaBattleGround& g : rules.battleGrounds) {
        SCOPED_TRACE("battleground " + std::to_string(g.key));
        const BattleGroundRecord* record = grounds->find(g.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mode, g.mode);
        EXPECT_EQ(record->rivers, g.rivers != 0);
        ASSERT_EQ(record->quotas.size(), g.quotas.size());
        for (size_t i = 0; i < g.quotas.size(); ++i) {
            EXPECT_EQ(record->quotas[i].terrain, g.quotas[i].terrain);
            EXPECT_EQ(record->quotas[i].percent, g.quotas[i].percent);
            // The source holds a bool and the record a number, hence the comparison with 1 and 0.
            EXPECT_EQ(record->quotas[i].blocked, g.quotas[i].blocked ? 1 : 0);
            EXPECT_EQ(record->quotas[i].flagA, g.quotas[i].flagA ? 1 : 0);
        }
    }
}

// Writes a small valid schema, damages copies of it at known offsets, and expects each load to
// fail with its reason logged and nothing kept.
TEST_F(GameDataLoad, AMissingOrDamagedSchemaIsRefusedWholeWithItsReason)
{
    SchemaData small;
    // In the file this building takes 2 + 2 + 6 + 8 bytes, the leading count included. Its second
    // level is two bytes longer than the first because it carries one prerequisite. The offsets
    // below depend on these sizes, so a change here moves them.
    small.buildings.push_back({0, {{0, 40, 2, {}}, {20, 110, 3, {{4, 0}}}}});
    small.units.push_back({0, {2, 2, 4, 4, 0, 0, 0}, 30, 4, 2});
    small.units.push_back({1, {3, 3, 2, 2, 0, 0, 0}, 15, 2, 1});
    small.battleGrounds.push_back({0, 1, 1, {{0, 100, false, false}}});
    const std::vector<uint8_t> good = writeSchemaFile(small);
    auto text = [](const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    // The length must not exceed the size of the good file, or the range would run past its end.
    auto cut = [&](size_t length) { return text(std::vector<uint8_t>(good.begin(), good.begin() + long(length))); };
    std::vector<uint8_t> inflated = good;
    // Offset 18 is the low byte of the count. It goes from 2 to 3 while the unit records stay as
    // they are.
    inflated[2 + 2 + 6 + 8] = 3;  // the unit count
    std::vector<uint8_t> trailing = good;
    trailing.push_back(7);
    // `logged` is a part of the message, not all of it. Traced for the first two cuts: 12 bytes
    // less the 4 before the levels leave 8, too few for two levels of at least 6; 38 bytes less
    // the 20 before the units leave 18, too few for two units of 13.
    const struct {
        const char* name;
        std::map<std::string, std::string> data;
        const char* logged;
    } cases[] = {
        {"missing", {{"params.cfg", shipped("params.cfg")}}, "test.sch is missing"},
        {"cut in the buildings", {{"test.sch", cut(12)}}, "test.sch is damaged: 2 building levels cannot fit in the 8 bytes that follow"},
        {"cut in the units", {{"test.sch", cut(2 + 16 + 2 + 13 + 5)}}, "test.sch is damaged: 2 units cannot fit in the 18 bytes"},
        {"cut in the battlegrounds", {{"test.sch", cut(good.size() - 1)}}, "1 battleground entries cannot fit in the 4 bytes"},
        {"inflated count", {{"test.sch", text(inflated)}}, "3 units cannot fit in the"},
        {"trailing bytes", {{"test.sch", text(trailing)}}, "test.sch is damaged: 1 bytes follow the last battleground"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useData(c.data);
        // Capturing starts after the build, so what the content compiler logs is not mistaken for
        // the load's reason.
        TestSupport::LogCapture log;
        EXPECT_FALSE(game.loadGameData());
        EXPECT_NE(log.error.find(c.logged), std::string::npos) << log.error;
        EXPECT_TRUE(nothingLoaded());
        // The framework calls these once per test, so the loop does it by hand. The last round
        // also ends with SetUp(), which the load after the loop needs.
        TearDown();
        SetUp();
    }
    // The undamaged bytes must load, which shows that the refusals above came from the damage and
    // not from the sample.
    useData({{"test.sch", text(good)}});
    ASSERT_TRUE(game.loadGameData());
    // The file stores 2, 2, 4, 4 for this unit and the lookup gives 2, 3, 5, 4: the melee and
    // second attack come out one higher than stored.
    EXPECT_EQ(*ArmiesManager::instance()->unitTypeStats(0), (UnitTypeStats{1, 2, 3, 5, 4, 0, 0, 0}));
    EXPECT_EQ(CitiesManager::instance()->unitRequirements(0), nullptr) << "without schema.cfg no unit needs a building";
}

// Loads one small schema three times: under a valid schema.cfg, under a broken one, and with none.
TEST_F(GameDataLoad, SchemaCfgOverridesTheSchemaADamagedOneIsRefusedAndAMissingOneNamed)
{
    SchemaData small;
    small.buildings.push_back({3, {{10, 45, 2, {}}, {25, 95, 2, {}}}});
    small.buildings.push_back({11, {{10, 50, 2, {}}}});
    small.units.push_back({0, {2, 2, 4, 4, 0, 0, 0}, 30, 4, 2});
    small.battleGrounds.push_back({0, 1, 1, {{0, 100, false, false}}});
    const std::vector<uint8_t> schema = writeSchemaFile(small);
    const std::string schemaText(schema.begin(), schema.end());

    useData({{"test.sch", schemaText},
             {"schema.cfg", "<schema><units><unit id=\"0\" cost=\"33\" population=\"5\" time=\"3\">"
                            "<building id=\"11\" lvl=\"0\"/></unit></units><buildings><building id=\"3\">"
                            "<level0 cost=\"40\" time=\"1\" population=\"300\"/></building></buildings></schema>"}});
    ASSERT_TRUE(game.loadGameData());
    CitiesManager* cities = CitiesManager::instance();
    // All three values replace the schema's 30, 4 and 2.
    EXPECT_EQ(*cities->unitCostRow(0), (UnitCost{33, 5, 3}));
    ASSERT_NE(cities->unitRequirements(0), nullptr);
    EXPECT_EQ(cities->unitRequirements(0)->direct(), (std::vector<BuildingLevel>{{11, 0}}));
    // The schema gave building 3 two levels, but schema.cfg lists level 0 alone, so the count
    // falls from 2 to 1.
    EXPECT_EQ(cities->levelCount(3), 1) << "the last level read sets the count";
    EXPECT_EQ(cities->buildingSpec(3)->gold[0], 40);
    // The population is kept in 8 bits: 300 comes back as 300 - 256 = 44.
    EXPECT_EQ(cities->buildingRequirements(3, 0)->population, 44);
    TearDown();
    SetUp();

    // The unit element is never closed. Its cost of 33 stands before the error, so applying values
    // while parsing would leave it behind.
    useData({{"test.sch", schemaText}, {"schema.cfg", "<schema><units><unit id=\"0\" cost=\"33\"></units></schema>"}});
    TestSupport::LogCapture log;
    EXPECT_FALSE(game.loadGameData()) << "a damaged schema.cfg is refused as a damaged schema is";
    EXPECT_NE(log.error.find("schema.cfg is damaged (unexpected end tag </units>)"), std::string::npos) << log.error;
    // Unlike a damaged schema, this failure leaves test.sch loaded: the load returns false, yet
    // the schema's own values can be read.
    EXPECT_EQ(*CitiesManager::instance()->unitCostRow(0), (UnitCost{30, 4, 2})) << "and applies nothing";
    EXPECT_EQ(CitiesManager::instance()->levelCount(3), 2);
    TearDown();
    SetUp();

    // A missing one leaves the schema's costs, and says so.
    useData({{"test.sch", schemaText}});
    TestSupport::LogCapture missing;
    ASSERT_TRUE(game.loadGameData()) << "schema.cfg may be missing";
    EXPECT_NE(missing.error.find("schema.cfg is missing: the unit costs and requirements of test.sch stand"),
              std::string::npos)
        << missing.error;
    EXPECT_EQ(*CitiesManager::instance()->unitCostRow(0), (UnitCost{30, 4, 2}));
}

}  // namespace
