// The game's rules and tuning values in the content compiler: "schema.rules" into "test.sch" and
// "schema.cfg", read back through the game's own readers field by field; "params.cfg" checked;
// what either refuses.
#include "game/data/CostsFile.h"
#include "game/data/DSSchemaSerializer.h"
#include "game/data/RuleTables.h"
#include "tests/tools/content/ContentSources.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/ParamsModule.h"
#include "tools/content/modules/SchemaModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Content;

namespace {

using ContentSources::shipped;
using ContentSources::fileOf;

// The compiled files of a rules text by path, or an empty map; the errors in `errors`.
std::map<std::string, std::vector<uint8_t>> compileRules(const std::string& text, std::vector<std::string>* errors = nullptr)
{
    // Runs the rules module alone on the text. The output is read only when compile returns true,
    // so a refusal always shows as an empty map. The errors are handed over either way, which lets
    // a caller check that an accepted text reported none.
    std::vector<ContentFile> out;
    Report report(false);
    std::map<std::string, std::vector<uint8_t>> files;
    if (SchemaModule().compile(fileOf(SchemaModule::kSource, text), out, report))
        for (ContentFile& f : out)
            files[f.path] = std::move(f.bytes);
    if (errors)
        *errors = report.errors();
    return files;
}

// The shipped rules with one piece of text replaced.
std::string edited(const std::string& from, const std::string& to)
{
    std::string text = shipped("schema.rules");
    // Only the first occurrence is replaced, and it must match the shipped text down to its column
    // spaces. If the piece is gone, the test fails here and the text comes back unedited, so
    // changing the layout of "schema.rules" means changing these pieces too.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The same text goes two ways: parseRules gives the expected values, while the compiled bytes go
// through the game's readers. A field that the compiler writes in one place and the game reads
// from another shows up as a difference between the two.
TEST(SchemaModule, TheShippedRulesReadBackThroughTheGamesReadersFieldByField)
{
    RulesSource rules;
    Report report(false);
    ASSERT_TRUE(parseRules("schema.rules", shipped("schema.rules"), rules, report)) << report.errors().front();
    const auto files = compileRules(shipped("schema.rules"));
    ASSERT_EQ(files.size(), 2u);
    const std::vector<uint8_t>& schemaBytes = files.at("test.sch");
    const std::vector<uint8_t>& costs = files.at("schema.cfg");

    DSSerializationUtils stream(schemaBytes);
    RuleTablesBuilder read;
    DSSchemaSerializer serializer(stream);
    ASSERT_TRUE(serializer.readSchema(read)) << serializer.error();
    // These counts come first because the loops below walk the source rules and would not notice
    // surplus entries in the tables read back. Kinds 0 to 14 are fifteen and the wonders 17 to 23
    // are seven, which makes 22.
    ASSERT_EQ(read.unitStats.size(), 28u);
    ASSERT_EQ(read.buildingSpecs.size(), 22u) << "kinds 0-14 and the seven wonders";
    for (const RulesSource::Unit& u : rules.units) {
        SCOPED_TRACE("unit type " + std::to_string(u.type));
        const UnitTypeStats& s = read.unitStats.at(u.type);
        EXPECT_EQ(s.unitClass, u.unitClass);
        EXPECT_EQ(s.movement, u.stats[StatMovement]);
        EXPECT_EQ(s.meleeAttack, u.stats[StatMeleeAttack]) << "the final value, also for class 1";
        EXPECT_EQ(s.secondAttack, u.stats[StatSecondAttack]);
        EXPECT_EQ(s.defence, u.stats[StatDefence]);
        EXPECT_EQ(s.rangedAttack, u.stats[StatRangedAttack]);
        EXPECT_EQ(s.range, u.stats[StatRange]);
        EXPECT_EQ(s.ammunition, u.stats[StatAmmunition]);
        // These costs still come from "test.sch". The ones in "schema.cfg" are checked further
        // down, after the tables have been cleared.
        EXPECT_EQ(read.unitCosts.at(u.type), (UnitCost{u.gold, u.population, u.turns}));
    }
    // Spearmen (class 1): melee 3 and second attack 5 are stored as 2 and 4.
    const std::vector<uint8_t> spearmen = {0, 2, 2, 4, 4, 0, 0, 0, 30, 0, 4, 0, 2};
    // The round trip alone would also pass if writer and reader both left out the shift by one, so
    // the raw bytes are searched for the lowered values. The place of the record does not matter,
    // only that this run of thirteen bytes occurs somewhere in the file.
    EXPECT_NE(std::search(schemaBytes.begin(), schemaBytes.end(), spearmen.begin(), spearmen.end()), schemaBytes.end());

    // schema.cfg over tables whose costs were lost gives them back, with each unit's needs.
    for (auto& [kind, spec] : read.buildingSpecs) {
        // Gold, turns and population are wiped so that a value found later can only have come from
        // "schema.cfg" and not from the schema read above. Level counts and prerequisite lists
        // stay, since they are compared below as well. A level without requirements is an empty
        // optional and is skipped.
        spec.gold = {};
        spec.turns = {};
        for (auto& r : spec.requirements)
            if (r)
                r->population = 0;
    }
    // Only the values are reset. The unit types stay as keys, so the table keeps its 28 entries.
    for (auto& [type, cost] : read.unitCosts)
        cost = UnitCost{};
    UnitRequirementsTable needs;
    std::string error;
    // The building specs passed here still carry their prerequisite lists, though their prices
    // stay blank until the next call. Both calls read the same "schema.cfg" bytes, each taking its
    // own part, and both must succeed before anything is compared.
    ASSERT_TRUE(GameData::Costs::applyUnitCosts(costs.data(), costs.size(), read.unitCosts, needs, read.buildingSpecs, error));
    ASSERT_TRUE(GameData::Costs::applyBuildingCosts(costs.data(), costs.size(), read.buildingSpecs, error));
    for (const RulesSource::Unit& u : rules.units) {
        SCOPED_TRACE("unit type " + std::to_string(u.type));
        EXPECT_EQ(read.unitCosts.at(u.type), (UnitCost{u.gold, u.population, u.turns}));
        ASSERT_EQ(needs.count(u.type), 1u);
        // direct() must equal the list as the rules write it, without what those buildings need in
        // turn. The closed list is checked for one unit further down.
        EXPECT_EQ(needs.at(u.type).direct(), u.needs);
    }
    for (const RulesSource::Building& b : rules.buildings) {
        // The rules hold one record for all the wonders, while the game's table has an entry for
        // each. Kind 20 stands in for them here, and the comparison of 17 with 23 after the loop
        // covers the two ends of the range.
        const int kind = b.kind == GameData::Costs::kWonders ? 20 : b.kind;
        SCOPED_TRACE(GameData::buildingKindName(kind));
        const BuildingSpec& spec = read.buildingSpecs.at(kind);
        ASSERT_EQ(spec.levelCount, b.levels.size());
        for (size_t level = 0; level < b.levels.size(); ++level) {
            EXPECT_EQ(spec.gold[level], b.levels[level].gold);
            EXPECT_EQ(spec.turns[level], b.levels[level].turns);
            // This has to stop the test, because the two lines after it dereference the optional.
            ASSERT_TRUE(spec.requirements[level]);
            EXPECT_EQ(spec.requirements[level]->population, b.levels[level].population);
            EXPECT_EQ(spec.requirements[level]->prerequisites, b.levels[level].needs);
        }
    }
    EXPECT_EQ(read.buildingSpecs.at(17), read.buildingSpecs.at(23)) << "the wonders are alike";
    // Unit 8 (Phalanx) needs Armoury 2 and Blacksmith 0, and through them the Barracks, the
    // TownHall, the Market and the Vault.
    const std::vector<BuildingLevel>& closed = needs.at(8).closed();
    // Only membership is tested. The list may hold more than these six levels and may hold them in
    // another order.
    for (BuildingLevel b : std::vector<BuildingLevel>{{8, 0}, {8, 1}, {0, 1}, {7, 0}, {11, 2}, {10, 0}})
        EXPECT_NE(std::find(closed.begin(), closed.end(), b), closed.end()) << b.kind << " " << int(b.level);

    // The key is the campaign terrain, 0 to 4. The first quota of each ground must name that same
    // number, so reordering the quota lines in the rules breaks this test even when the
    // percentages stay the same.
    ASSERT_EQ(read.battleGrounds.size(), 5u);
    for (size_t key = 0; key < 5; ++key) {
        EXPECT_EQ(read.battleGrounds[key], rules.battleGrounds[key]);
        EXPECT_EQ(read.battleGrounds[key].quotas.front().terrain, key) << "each is mostly its own terrain";
    }
    // This shows that the word "blocked" after a quota survives the trip through the file, as it
    // is set on the last quota of battleground 3.
    EXPECT_TRUE(read.battleGrounds[3].quotas.back().blocked);
}

// What the design note in the rules promises: a city that has a level's prerequisites can hold
// its price (120 gold without a Vault; 300, 600, 1000 with levels 0 to 2) and reach its population
// (25, 50, 100 by TownHall level; every city has TownHall 0).
TEST(SchemaModule, EveryLevelAndUnitCanBePaidAndPeopledWithWhatItNeeds)
{
    RulesSource rules;
    Report report(false);
    ASSERT_TRUE(parseRules("schema.rules", shipped("schema.rules"), rules, report));
    // The specs are filled straight from the parsed rules and not from compiled bytes, so this
    // test judges the tuning values alone. The wonders keep the single key that their record has
    // in the rules.
    BuildingSpecTable specs;
    for (const RulesSource::Building& b : rules.buildings) {
        BuildingSpec& spec = specs[b.kind];
        spec.levelCount = uint8_t(b.levels.size());
        for (size_t i = 0; i < b.levels.size(); ++i)
            spec.requirements[i] = BuildingRequirements{b.levels[i].population, b.levels[i].needs};
    }
    // Everything a city holds when it may start the level: the kind's own lower levels and what
    // each of its levels up to this one needs, closed over their prerequisites.
    auto held = [&](int kind, int level) {
        // Starting with TownHall 0 also keeps the population lookup in check() valid: the highest
        // TownHall level is then at least 0 and never the -1 that highest() gives for a kind not
        // held.
        std::vector<BuildingLevel> all{{0, 0}};
        for (int l = 0; l <= level; ++l) {
            // The level being started does not count as held. For level 2 the kind's levels 0 and
            // 1 are added, so Vault 1 is measured against the 300 gold that Vault 0 allows and not
            // against its own 600.
            if (l < level)
                all.push_back(BuildingLevel{kind, uint8_t(l)});
            for (const BuildingLevel& need : specs[kind].requirements[size_t(l)]->prerequisites) {
                // collectRequirements adds what the needed level itself depends on, and the level
                // is then added by hand. Duplicates do no harm, as highest() takes only the
                // maximum.
                collectRequirements(specs, need.kind, need.level, all);
                all.push_back(need);
            }
        }
        return all;
    };
    auto highest = [](const std::vector<BuildingLevel>& all, int kind) {
        // The -1 for a kind not held is used on purpose: check() adds one to the Vault level, so
        // no Vault gives caps[0].
        int level = -1;
        for (const BuildingLevel& b : all)
            if (b.kind == kind)
                level = std::max(level, int(b.level));
        return level;
    };
    const int caps[] = {120, 300, 600, 1000};
    const int people[] = {25, 50, 100};
    auto check = [&](const std::string& what, const std::vector<BuildingLevel>& all, int gold, int population) {
        // The Vault index is shifted by one and the TownHall index is not. No Vault gives 120,
        // Vault 0 gives 300 and Vault 2 gives 1000, while TownHall 0 gives 25 people and TownHall
        // 2 gives 100.
        EXPECT_LE(gold, caps[highest(all, 7) + 1]) << what << ": the treasury cannot hold the price";
        EXPECT_LE(population, people[highest(all, 0)]) << what << ": the city cannot grow so large";
    };
    for (const RulesSource::Building& b : rules.buildings)
        for (size_t level = 0; level < b.levels.size(); ++level)
            check(GameData::buildingKindName(b.kind == GameData::Costs::kWonders ? 17 : b.kind) + std::string(" ") +
                      std::to_string(level),
                  held(b.kind, int(level)), b.levels[level].gold, b.levels[level].population);
    for (const RulesSource::Unit& u : rules.units) {
        // A unit has no lower levels of its own, so the held buildings are TownHall 0, its direct
        // needs and what those depend on.
        std::vector<BuildingLevel> all{{0, 0}};
        for (const BuildingLevel& need : u.needs) {
            collectRequirements(specs, need.kind, need.level, all);
            all.push_back(need);
        }
        check("unit type " + std::to_string(u.type), all, u.gold, u.population);
        // This is stricter than the check above, which would allow 300 gold to a unit whose needs
        // happen to bring in Vault 0. The price of a unit stays within 120 whatever it needs.
        EXPECT_LE(u.gold, 120) << "unit type " << u.type << " must be affordable without a Vault";
    }
}

// The same sources are compiled twice in one process. Output that depended on uninitialised bytes
// or on the order of addresses could differ between the runs, and the loop compares paths as well
// as contents.
TEST(SchemaModule, BuildingTwiceGivesTheSameBytes)
{
    const std::vector<ContentFile> sources = {fileOf("schema.rules", shipped("schema.rules")),
                                              fileOf("params.cfg", shipped("params.cfg"))};
    std::vector<ContentFile> first, second;
    Report report(false);
    ASSERT_TRUE(compileSources(sources, allModules(), first, report));
    ASSERT_TRUE(compileSources(sources, allModules(), second, report));
    // Two sources give three files, because "schema.rules" compiles into both "schema.cfg" and
    // "test.sch". The order is pinned by output path, although "schema.rules" comes first in the
    // sources.
    ASSERT_EQ(first.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].path, second[i].path);
        EXPECT_EQ(first[i].bytes, second[i].bytes) << first[i].path;
    }
    EXPECT_EQ(first[0].path, "params.cfg");
    EXPECT_EQ(first[1].path, "schema.cfg");
    EXPECT_EQ(first[2].path, "test.sch");
}

// Each case makes one replacement in rules that compile cleanly, so the first error must come from
// that edit. The unedited text goes first and proves this starting point. An example of the
// arithmetic: raising one quota from 10% to 15% turns a full 100 % into 105 %.
TEST(SchemaModule, RefusesRulesTheGameCouldNotKeepOrWouldMisread)
{
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {shipped("schema.rules"), ""},
        {edited("  level  0     40    2      0\n", "  level  1     40    2      0\n"), "levels come 0, 1, 2 in order"},
        {edited("  level  2    280    4     45", "  level  2    280    4    300"), "population \"300\" is not a whole number from 0 to 255"},
        {edited("  level  1     95    2     25", "  level  1     95    5     25"), "turns \"5\""},
        {edited("  level  0     30    1      0", "  level  0  70000    1      0"), "gold \"70000\""},
        {edited("|  2   3   5   4", "|  2   0   5   4"), "at least 1 (the file holds them one lower)"},
        {edited("unit  0  Spearmen              1", "unit  0  Spearmen              0"), "is of class 1 in the game, not 0"},
        {edited("|  2   3   5   4", "|  2   3   5 256"), "defence \"256\""},
        {edited("needs Armoury 0\nunit  2", "needs Armory 0\nunit  2"), "\"Armory\" is not a building kind"},
        {edited("needs TownHall 1, Market 1, Vault 1", "needs Castle 0"), "the wonders come together"},
        {edited("needs Barracks 2, Blacksmith 0", "needs Barracks 2, Quarry 2"), "Quarry 2, a level that does not exist"},
        {edited("  level  1     70    2     15\n", "  level  1     70    2     15        needs Well 2\n"),
         "prerequisites go round in a circle"},
        {edited("  level  1     70    2     15\n", "  level  1     70    2     15        needs Houses 0\n"), "needs its own kind"},
        {edited("  level  0     45    2     10\n", "  level  0     45    2     10        needs Houses 0\n"),
         "Inn level 0: the game corrects this prerequisite list"},
        {edited("unit 27  Longbowmen", "unit 26  Longbowmen"), "unit type 26 is given twice"},
        {edited("building Quarry", "building Quarry2"), "\"Quarry2\" is not a building kind"},
        {edited("  quota  2  10%", "  quota  2  15%"), "add up to 105 %"},
        {edited("  quota  2  10%", "  quota  6  10%"), "the river"},
        {edited("  quota  2  10%", "  quota  7  10%"), "battle terrain 7 has no tiles or modifiers"},
        {edited("  quota  2  10%", "  quota  5  10%"), "battle terrain 5 has no tiles or modifiers"},
        {edited("|  3   3   2   2   2  2  2", "|  3   3   2   2   2  0  2"), "ammunition but range 0"},
        {edited("  quota  2  10%", "  quota  2  10% sheer"), "neither \"blocked\" nor \"flagA\""},
        {edited("battleground 4 patches rivers", "battleground 5 patches rivers"), "campaign terrain \"5\""},
        {edited("battleground 4 patches rivers", "battleground 3 patches rivers"), "battleground 3 is given twice"},
        {edited("unit 27  Longbowmen", "# unit 27  Longbowmen"), "unit type 27 is missing"},
        {edited("building Vault ", "castle Vault "), "\"castle\" is not a record"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> errors;
        const auto files = compileRules(c.input, &errors);
        if (*c.message == '\0') {
            EXPECT_EQ(files.size(), 2u);
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        // compileRules leaves the map empty when the module returns false, so this line checks the
        // refusal itself. Only the first error is compared with the message, since one mistake may
        // set off others after it.
        EXPECT_TRUE(files.empty()) << c.message;
        ASSERT_FALSE(errors.empty()) << c.message;
        EXPECT_NE(errors.front().find(c.message), std::string::npos) << "expected: " << c.message << "\ngot: " << errors.front();
    }
}

// The keys must match the game's own spelling, odd as it is: with PERCENTEGE corrected to
// PERCENTAGE the key is refused. Ranges belong to the single key, so 300 is too large for
// CS_BPCR_END_TURN, while -1 is accepted for DIP_TURNS_WITHOUT_ATTACK_HARD.
TEST(ParamsModule, RefusesKeysTheGameWouldReadAsZeroOrMisread)
{
    const std::string good = shipped("params.cfg");
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    // The second accepted text has no <AIParam> at all, so a group may be left out. Once
    // <diplomacy> is there, leaving out one of its keys is an error.
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {good, ""},
        {"<p><GameParam><battle NOFORT_HP_BATTLE_START_BONUS=\"1\" FORT0_HP_BATTLE_START_BONUS=\"2\" "
         "FORT1_HP_BATTLE_START_BONUS=\"3\" FORT2_HP_BATTLE_START_BONUS=\"4\"/></GameParam></p>", ""},
        {with("      DIP_HUMAN_PEACE_OFFER_OFFSET=\"3\"\n", ""), "<diplomacy> in <AIParam> lacks DIP_HUMAN_PEACE_OFFER_OFFSET"},
        {with("PERCENTEGE_FOR_TRIBUTE_PER_PLAYER=", "PERCENTAGE_FOR_TRIBUTE_PER_PLAYER="), "DIP_MAX_GOLD_PERCENTAGE_FOR_TRIBUTE_PER_PLAYER is not a key of <diplomacy>"},
        {with("CS_BPCR_END_TURN=\"130\"", "CS_BPCR_END_TURN=\"300\""), "does not fit (0 to 255"},
        {with("CS_BPCR_START_TURN=\"10\"", "CS_BPCR_START_TURN=\"10.5\""), "is not a plain decimal integer"},
        {with("MULTIPLIER_HARD=\"0.75\"", "MULTIPLIER_HARD=\"0,75\""), "is not a plain decimal number"},
        {with("DIP_TURNS_WITHOUT_ATTACK_HARD=\"1\"", "DIP_TURNS_WITHOUT_ATTACK_HARD=\"-1\""), ""},
        {with("<summoning", "<summon"), "<summon> is not a group of <AIParam>"},
        {with("<GameParam>", "<Other/><GameParam>"), "<Other> where only <AIParam> and <GameParam>"},
        {with("</AIParam>", "</AIParams>"), "unexpected end tag"},
    };
    ParamsModule module;
    for (const auto& c : cases) {
        // The output and the report are new for each case while the module is shared. An error
        // left over from an earlier case would otherwise be taken for the first one of this case.
        std::vector<ContentFile> out;
        Report report(false);
        const bool ok = module.compile(fileOf("params.cfg", c.input), out, report);
        if (*c.message == '\0') {
            EXPECT_TRUE(ok) << (report.errors().empty() ? "" : report.errors().front());
            ASSERT_EQ(out.size(), 1u);
            // The module only checks the file. Its output must equal the input byte for byte, with
            // spacing and order of keys untouched.
            EXPECT_EQ(out[0].bytes, std::vector<uint8_t>(c.input.begin(), c.input.end())) << "passed on as it is";
            continue;
        }
        EXPECT_FALSE(ok) << c.message;
        ASSERT_FALSE(report.errors().empty()) << c.message;
        EXPECT_NE(report.errors().front().find(c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << report.errors().front();
    }
}

}  // namespace
