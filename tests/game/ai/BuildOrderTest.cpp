// The city planners' build orders: list lengths and membership, the plan draws, and every item named by the game's rules.
#include "AIFixture.h"

#include "game/ai/BuildOrderTable.h"
#include "game/world/Building.h"
#include "tools/content/modules/SchemaModule.h"

#include <fstream>
#include <sstream>

using namespace AITest;

namespace {

// Each case names a list by category, variant and stage. The lengths pin how many items a list
// holds, and the membership checks pin which kinds enter or leave from one stage to the next, so
// an edit to the table has to be matched here.
TEST(BuildOrders, StagesDropOneKindAndAddTheirOwn)
{
    const BuildOrderTable& table = BuildOrderTable::instance();
    struct Case {
        uint8_t a, b, c;
        size_t length;
    };
    for (Case k : {Case{0, 0, 0, 22}, {0, 0, 1, 22}, {0, 0, 2, 23}, {1, 0, 0, 22}, {1, 0, 1, 23}, {1, 1, 0, 22},
                   {1, 1, 1, 23}, {1, 2, 0, 19}, {1, 2, 1, 22}, {1, 2, 2, 23}}) {
        // The casts to int make a failure print numbers; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(table.list(k.a, k.b, k.c).size(), k.length) << int(k.a) << int(k.b) << int(k.c);
    }
    // Category 0 has only variant 0, and variant 0 of category 1 ends at stage 1. An index past
    // the end yields an empty list.
    EXPECT_TRUE(table.list(0, 1, 0).empty());
    EXPECT_TRUE(table.list(1, 0, 2).empty());
    EXPECT_TRUE(table.inList(KindInn, 0, 0, 0));
    EXPECT_FALSE(table.inList(KindInn, 0, 0, 1));
    EXPECT_TRUE(table.inList(BuildOrderTable::kWonder, 0, 0, 1));
    EXPECT_FALSE(table.inList(KindQuarry, 0, 0, 2));
    EXPECT_FALSE(table.inList(KindIronMine, 1, 2, 1));
    EXPECT_TRUE(table.inList(KindIronMine, 1, 2, 2));
    EXPECT_FALSE(table.inList(KindVault, 1, 1, 0));
    EXPECT_FALSE(table.inList(28, 1, 1, 0));
    EXPECT_FALSE(table.inList(-1, 1, 1, 0));
    EXPECT_EQ(table.list(1, 2, 1).back(), (BuildingLevel{KindBlacksmith, 1}));
    EXPECT_EQ(table.variantCount(0), 1);
    EXPECT_EQ(table.variantCount(1), 3);
    EXPECT_EQ(table.stageCount(1, 2), 3);
    // The missing variant counts no stages, which lets a loop bounded by stageCount skip it.
    EXPECT_EQ(table.stageCount(0, 2), 0);
}

TEST(BuildOrders, PlansAreDrawnAtStageZeroAndAFittingCityGetsCategoryOne)
{
    const BuildOrderTable& table = BuildOrderTable::instance();
    Kestra::GameRandom::setState(11, 22, 33, 44);
    for (int i = 0; i < 200; ++i) {
        // Peeking has to leave the generator where it was, because randomPlan must consume these
        // same two numbers.
        const std::vector<uint32_t> draws = peekDraws(2);
        const BuildOrderTable::Plan plan = table.randomPlan();
        // Draws of 169 and 5 give 69, so category 1, and variant 5 % 3 = 2; a first draw of 170
        // gives 70 and so category 0, whose only variant is 0.
        const uint8_t a = draws[0] % 100 < 70 ? 1 : 0;
        EXPECT_EQ(plan, (BuildOrderTable::Plan{a, uint8_t(draws[1] % (a ? 3 : 1)), 0}));
    }
    // Eight built items none of the lists name (fit -8) still take the plan; from category 0 the
    // last category tried wins.
    const std::vector<BuildingLevel> misfits(8, BuildingLevel{KindVault, 0});
    for (int i = 0; i < 50; ++i) {
        const std::vector<uint32_t> draws = peekDraws(2);
        // Stage 1 marks the old plan: a newly chosen one starts at stage 0, so the two can't be
        // confused.
        BuildOrderTable::Plan plan{0, 0, 1};
        const RandomState before = RandomState::now();
        table.planForCity(misfits, 0, plan);
        EXPECT_EQ(drawsSince(before), 2);
        EXPECT_EQ(plan, (BuildOrderTable::Plan{1, uint8_t(draws[1] % 3), 0}));
    }
    // A fit of -9 keeps the variant on an odd draw only; a start category above 1 changes nothing.
    const std::vector<BuildingLevel> nine(9, BuildingLevel{KindVault, 0});
    for (int i = 0; i < 50; ++i) {
        const std::vector<uint32_t> draws = peekDraws(2);
        BuildOrderTable::Plan plan{0, 0, 1};
        table.planForCity(nine, 1, plan);
        const BuildOrderTable::Plan kept{0, 0, 1};
        // Starting at category 1, the first draw picks the variant and the second decides whether
        // it is taken. Draws of 5 and 7 give {1, 2, 0}; 5 and 8 leave {0, 0, 1}.
        const BuildOrderTable::Plan chosen{1, uint8_t(draws[0] % 3), 0};
        EXPECT_EQ(plan, (draws[1] & 1u) ? chosen : kept);
    }
    BuildOrderTable::Plan untouched{1, 2, 2};
    const RandomState before = RandomState::now();
    table.planForCity({}, 2, untouched);
    EXPECT_EQ(untouched, (BuildOrderTable::Plan{1, 2, 2}));
    EXPECT_EQ(drawsSince(before), 0);
}

TEST(BuildOrders, TheRulesDefineEveryKindAndLevelTheListsName)
{
    std::ifstream file(std::string(MERIDAN_DATA_DIR) + "/schema.rules");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    Content::RulesSource rules;
    Content::Report report(false);
    ASSERT_TRUE(Content::parseRules("schema.rules", text.str(), rules, report));
    auto levels = [&](int kind) -> size_t {
        for (const auto& building : rules.buildings)
            if (building.kind == kind)
                return building.levels.size();
        // A kind the rules lack counts as zero levels, so the check below fails for it even at
        // level 0.
        return 0;
    };
    const BuildOrderTable& table = BuildOrderTable::instance();
    // Variants and stages follow the table's own counts, but the number of categories is fixed
    // here and must grow with the table.
    for (uint8_t a = 0; a < 2; ++a)
        for (uint8_t b = 0; b < table.variantCount(a); ++b)
            for (uint8_t c = 0; c < table.stageCount(a, b); ++c)
                for (const BuildingLevel& item : table.list(a, b, c)) {
                    // Some items stand for a group. The wonder is looked up under the rules'
                    // shared wonder entry, and a military item must hold for all three military
                    // buildings. The wonder is tested first so it can't fall into the range check
                    // after it.
                    std::vector<int> kinds{item.kind};
                    if (item.kind == BuildOrderTable::kWonder)
                        kinds = {GameData::Costs::kWonders};
                    else if (item.kind >= BuildOrderTable::kMilitary1)
                        kinds = {KindArmoury, KindStables, KindPractiseRange};
                    for (int kind : kinds)
                        EXPECT_GT(levels(kind), size_t(item.level)) << "kind " << kind << " level " << int(item.level);
                }
}

}  // namespace
