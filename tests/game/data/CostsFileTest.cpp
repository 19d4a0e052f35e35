// The costs and requirements file "schema.cfg": what its building and unit entries change, and
// damaged documents, which change nothing.
#include "game/data/CostsFile.h"

#include <gtest/gtest.h>

using namespace GameData::Costs;

namespace {

// Kinds 3 (three levels), 4 (one level) and the seven wonders (two levels), as the schema gives
// them; unit types 0, 2 and 9 with costs.
struct Tables {
    // The baseline gives gold of 10, 20 and 30 by level, one turn and population 5. Kinds with
    // fewer than three levels keep the cells past levelCount as BuildingSpec made them, so their
    // requirements stay empty there.
    Tables()
    {
        for (int kind : {3, 4, 17, 18, 19, 20, 21, 22, 23}) {
            BuildingSpec& spec = specs[kind];
            spec.levelCount = kind == 3 ? 3 : kind == 4 ? 1 : 2;
            for (size_t level = 0; level < spec.levelCount; ++level) {
                spec.gold[level] = uint16_t(10 * (level + 1));
                spec.turns[level] = 1;
                spec.requirements[level] = BuildingRequirements{5, {}};
            }
        }
        // These two lines form a chain inside the table: level 2 of kind 3 needs its level 1,
        // which needs level 0 of kind 4. The closed list of a unit that needs {3, 2} follows it.
        specs[3].requirements[1]->prerequisites = {{4, 0}};
        specs[3].requirements[2]->prerequisites = {{3, 1}};
        costs[0] = UnitCost{30, 4, 2};
        costs[2] = UnitCost{45, 4, 2};
        costs[9] = UnitCost{75, 6, 3};
    }

    // The document goes in as bytes and a length. The error text is dropped here; tests that check
    // the reason go through applyUnits.
    bool applyBuildings(const std::string& xml)
    {
        std::string error;
        return applyBuildingCosts(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), specs, error);
    }
    // The specs go in as well because closing a unit's prerequisites walks the building table. A
    // test that applies both kinds of entry therefore applies the buildings first.
    bool applyUnits(const std::string& xml, std::string* why = nullptr)
    {
        std::string error;
        bool ok = applyUnitCosts(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), costs, requirements, specs,
                                 error);
        // Written on success too, so a caller does not see text left from an earlier call.
        if (why)
            *why = error;
        return ok;
    }

    BuildingSpecTable specs;
    UnitCostTable costs;
    UnitRequirementsTable requirements;
};

// The loader takes building entries only from inside this element, so the tests supply just the
// entries.
std::string buildings(const std::string& body)
{
    return "<schema><buildings>" + body + "</buildings></schema>";
}

TEST(CostsFile, BuildingEntriesSetLevelsAndTheLastLevelReadSetsTheCount)
{
    {
        Tables t;
        ASSERT_TRUE(t.applyBuildings(buildings(
            "<building id=\"3\"><level0 cost=\"40\" time=\"2\" population=\"10\"/>"
            "<level1 cost=\"80\" time=\"3\" population=\"20\"/></building>")));
        EXPECT_EQ(t.specs[3].levelCount, 2) << "a three-level kind given two levels has two";
        // The third cell is still the baseline's 30: a level missing from the document lowers the
        // count but does not clear its old values.
        EXPECT_EQ(t.specs[3].gold, (std::array<uint16_t, 3>{40, 80, 30}));
        EXPECT_EQ(t.specs[3].turns, (std::array<uint8_t, 3>{2, 3, 1}));
        EXPECT_EQ(t.specs[3].requirements[1]->population, 20);
        // A level element replaces the population inside an existing record and leaves its
        // prerequisites alone.
        EXPECT_EQ(t.specs[3].requirements[1]->prerequisites, (std::vector<BuildingLevel>{{4, 0}}));
    }
    {
        Tables t;
        // One entry with id 15 is applied to each of the kinds 17 to 23. It gives only level1, so
        // the count becomes 1 + 1 = 2.
        ASSERT_TRUE(t.applyBuildings(buildings("<building id=\"15\"><level1 cost=\"700\" time=\"4\" population=\"70\"/></building>")));
        for (int kind = 17; kind <= 23; ++kind) {
            EXPECT_EQ(t.specs[kind].levelCount, 2) << kind;
            EXPECT_EQ(t.specs[kind].gold[1], 700) << kind;
            EXPECT_EQ(t.specs[kind].requirements[1]->population, 70) << kind;
        }
        // Looked up with count because indexing would insert the row whose absence is being
        // tested.
        EXPECT_EQ(t.specs.count(15), 0u) << "kind 15 itself is not addressed";
    }
    {
        Tables t;
        ASSERT_TRUE(t.applyBuildings(buildings(
            "<building id=\"3\"><level2 cost=\"1\" time=\"1\" population=\"1\"/><level0 cost=\"2\" time=\"2\" population=\"2\"/></building>")));
        // The count is the index of the last level read plus one, here 0 + 1, even though level2
        // was read before it.
        EXPECT_EQ(t.specs[3].levelCount, 1) << "level2 before level0 leaves one level";
    }
    {
        Tables t;
        // Kind 4 has one level in the table, so level1 here goes past it. The values overflow on
        // purpose, levelX is no level name, and kind 7 has no row.
        ASSERT_TRUE(t.applyBuildings(buildings(
            "<building id=\"4\"><level0 cost=\"70000\" population=\"300\"/><level1 cost=\"9\" time=\"260\" population=\"9\"/>"
            "<levelX cost=\"1\"/></building><building id=\"7\"><level0 cost=\"1\"/></building>")));
        EXPECT_EQ(t.specs[4].gold[0], 70000 - 65536) << "16 bits";
        EXPECT_EQ(t.specs[4].turns[0], 0) << "a missing attribute reads 0";
        EXPECT_EQ(t.specs[4].requirements[0]->population, 44) << "300 keeps 8 bits";
        EXPECT_EQ(t.specs[4].levelCount, 2);
        // 260 keeps its low 8 bits: 260 - 256 = 4.
        EXPECT_EQ(t.specs[4].turns[1], 4);
        // The population is stored only where a requirements record exists. Gold, turns and the
        // count are still taken for such a level.
        EXPECT_FALSE(t.specs[4].requirements[1]) << "a level the schema did not give gets no population";
        EXPECT_EQ(t.specs.count(7), 0u) << "a kind without a row is skipped";
    }
    {
        Tables t;
        const BuildingSpecTable before = t.specs;
        // Three places are tried: directly under the root, an empty buildings element, and inside
        // units. The document is well formed, so the call still succeeds.
        ASSERT_TRUE(t.applyBuildings("<schema><building id=\"3\"><level0 cost=\"1\"/></building><buildings/>"
                                     "<units><building id=\"3\"><level0 cost=\"2\"/></building></units></schema>"));
        EXPECT_EQ(t.specs, before) << "building elements outside <buildings> change nothing";
    }
}

TEST(CostsFile, UnitEntriesSetCostsAndRequirementsWithTheirPrerequisites)
{
    Tables t;
    ASSERT_TRUE(t.applyUnits(
        "<schema><units>"
        "<unit id=\"0\" cost=\"33\" population=\"300\" time=\"3\"><building id=\"3\" lvl=\"2\"/><building id=\"19\" lvl=\"1\"/></unit>"
        "<unit id=\"2\" cost=\"50\"/>"
        "<unit id=\"0\" cost=\"1\" population=\"1\" time=\"1\"><building id=\"3\" lvl=\"2\"/></unit>"
        "<unit id=\"5\" cost=\"7\"><building id=\"3\" lvl=\"0\"/></unit>"
        "</units></schema>"));
    // Costs and requirements treat a repeated type differently: each entry overwrites the costs,
    // while the requirements come from the first entry alone.
    EXPECT_EQ(t.costs[0], (UnitCost{1, 1, 1})) << "costs of a type given twice: the last";
    EXPECT_EQ(t.costs[2], (UnitCost{50, 0, 0})) << "missing attributes read 0";
    EXPECT_EQ(t.costs[9], (UnitCost{75, 6, 3}));
    EXPECT_EQ(t.costs.count(5), 0u);
    ASSERT_EQ(t.requirements.count(0), 1u);
    // The second entry for type 0 lists only {3, 2}. Taking it instead would lose {19, 1}, and
    // adding it would repeat {3, 2}.
    EXPECT_EQ(t.requirements[0].direct(), (std::vector<BuildingLevel>{{3, 2}, {19, 1}})) << "the first mapping stays";
    // {3, 2} needs {3, 1}, which needs {4, 0}, so the three appear deepest first. {19, 1} needs
    // nothing and follows as the next direct prerequisite.
    EXPECT_EQ(t.requirements[0].closed(), (std::vector<BuildingLevel>{{4, 0}, {3, 1}, {3, 2}, {19, 1}}))
        << "each prerequisite before what needs it";
    // This has to come before the indexing below, which would create an empty record and make that
    // check pass by itself.
    ASSERT_EQ(t.requirements.count(2), 1u);
    EXPECT_TRUE(t.requirements[2].direct().empty()) << "a unit without building children gets an empty record";
    EXPECT_EQ(t.requirements.count(5), 0u) << "a type the schema lacks is skipped whole";
}

TEST(CostsFile, WhatTheWriterWritesTheLoadersReadBack)
{
    Tables t;
    // One document carries both sections, and each loader picks out its own. 65535 and 255 are the
    // largest values that 16 and 8 bits hold, so they must come back unwrapped.
    const std::string xml = writeCostsXml(
        {{3, {{100, 2, 10}, {200, 3, 255}, {65535, 4, 0}}}, {kWonders, {{500, 4, 40}}}},
        {{9, 80, 6, 3, {{3, 2}, {4, 0}}}, {2, 0, 0, 1, {}}});
    ASSERT_TRUE(t.applyBuildings(xml));
    ASSERT_TRUE(t.applyUnits(xml));
    EXPECT_EQ(t.specs[3].gold, (std::array<uint16_t, 3>{100, 200, 65535}));
    EXPECT_EQ(t.specs[3].turns, (std::array<uint8_t, 3>{2, 3, 4}));
    EXPECT_EQ(t.specs[3].requirements[1]->population, 255);
    EXPECT_EQ(t.specs[3].levelCount, 3);
    // The single kWonders row reaches kind 22, and its one level lowers the count from the
    // baseline's 2 to 1.
    EXPECT_EQ(t.specs[22].levelCount, 1);
    EXPECT_EQ(t.specs[22].gold[0], 500);
    EXPECT_EQ(t.costs[9], (UnitCost{80, 6, 3}));
    // Zeros replace the earlier 45, 4 and 2; they are not taken to mean that a value is absent.
    EXPECT_EQ(t.costs[2], (UnitCost{0, 0, 1}));
    EXPECT_EQ(t.requirements[9].direct(), (std::vector<BuildingLevel>{{3, 2}, {4, 0}}));
}

TEST(CostsFile, ADamagedDocumentChangesNothingAndSaysWhy)
{
    const struct {
        std::string xml;
        const char* reason;
    } cases[] = {
        {"<schema><units><unit id=\"0\" cost=\"1\"/></units>", "is not closed"},
        {"<schema><units><unit id=\"0\" cost=\"1\"/></unit></schema>", "unexpected end tag"},
        {"<schema><units><unit id=\"0\" cost=\"1", "not closed"},
        {"<schema><units><unit id=\"0\" cost=1/></units></schema>", "not quoted"},
        {"", "no element"},
    };
    // The first two documents hold a complete unit entry ahead of the damage. A loader that
    // applied entries while parsing would already have changed the gold of type 0 from 30 to 1.
    for (const auto& c : cases) {
        Tables t;
        const Tables before;
        std::string why;
        EXPECT_FALSE(t.applyUnits(c.xml, &why)) << c.xml;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.xml << " gave: " << why;
        // The damage lies among the units, yet the building loader refuses the document too,
        // because the whole text must parse before either loader uses it.
        EXPECT_FALSE(t.applyBuildings(c.xml)) << c.xml;
        EXPECT_EQ(t.costs, before.costs);
        EXPECT_EQ(t.specs, before.specs);
        EXPECT_TRUE(t.requirements.empty());
    }
    // Without a file system there is no file: nothing changes.
    Tables t;
    const Tables before;
    loadUnitCosts(nullptr, t.costs, t.requirements, t.specs);
    loadBuildingCosts(nullptr, t.specs);
    EXPECT_EQ(t.costs, before.costs);
    EXPECT_EQ(t.specs, before.specs);
}

}  // namespace
