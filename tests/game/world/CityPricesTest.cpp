// City prices: a computer player's scaled prices, unit prices with the IronMine and the Well, what a
// city may build, the prerequisite queries, and the refunds of cancelled tasks and demolitions.
#include "tests/game/world/CitiesFixture.h"

#include "tests/support/LogCapture.h"

using namespace WorldTest;

namespace {

class CityPrices : public CitiesFixture {};

TEST_F(CityPrices, AComputersPriceFallsWithTheYearsAndFollowsTheDifficulty)
{
    adopt();
    CampaignRules rules;
    rules.setYears(1000, 2000);
    cities().setCampaignRules(&rules);
    const uint16_t years[] = {0, 10, 11, 70, 129, 130, 200};
    const uint16_t expected[3][7] = {{125, 125, 123, 108, 93, 93, 93},
                                     {100, 100, 99, 75, 50, 50, 50},
                                     {75, 75, 74, 46, 18, 18, 18}};
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        GameModeSettings::instance()->setDifficulty(difficulty);
        for (size_t i = 0; i < 7; ++i) {
            rules.setYearsElapsed(years[i]);
            EXPECT_EQ(cities().scaleCost(100), expected[difficulty][i]) << "difficulty " << difficulty << " year " << years[i];
        }
    }
    // On easy early on the largest price stays the largest, never a wrapped small one.
    GameModeSettings::instance()->setDifficulty(0);
    rules.setYearsElapsed(0);
    EXPECT_EQ(cities().scaleCost(65535), 65535);
    // A human city pays list prices; a computer's the scaled ones; 0 gold is charged as 1; a
    // level beyond the table is the largest price.
    specs[KindInn].gold = {0, 200, 300};
    CitiesManager::instance()->adoptTables({}, specs, costs);
    City* mine = cityWith(kHuman, {{KindTownHall, 0}});
    City* theirs = cityWith(kComputer, {{KindTownHall, 0}});
    EXPECT_EQ(cities().buildingGoldCost(*mine, KindHouses, 0), 100);
    EXPECT_EQ(cities().buildingGoldCost(*theirs, KindHouses, 0), 125);
    EXPECT_EQ(cities().buildingGoldCost(*mine, KindInn, 0), 1);
    EXPECT_EQ(cities().buildingCost(KindInn, 0, false).gold, 1);
    EXPECT_EQ(cities().buildingGoldCost(*mine, KindHouses, 3), 65535);
    EXPECT_EQ(cities().buildingGoldCost(*theirs, KindHouses, 3), 65535);
    cities().setCampaignRules(nullptr);
}

TEST_F(CityPrices, TheYearsFactorIsRoundedToSinglePrecisionOnceNotAtEveryStep)
{
    // Prices whose product with the exact factor is a whole number: a factor rounded at every step
    // lands below it and the truncation takes one gold more off (480 on easy after 41 years, 561).
    adopt();
    CampaignRules rules;
    rules.setYears(1000, 2000);
    cities().setCampaignRules(&rules);
    struct Case {
        int difficulty;
        uint16_t years, gold, expected;
    };
    const Case cases[] = {
        {0, 41, 480, 560}, {0, 54, 120, 136}, {1, 32, 120, 109}, {2, 91, 160, 59},
    };
    for (const Case& c : cases) {
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        rules.setYearsElapsed(c.years);
        EXPECT_EQ(cities().scaleCost(c.gold), c.expected) << "difficulty " << c.difficulty << ", " << c.gold << " gold after " << c.years << " years";
    }
    cities().setCampaignRules(nullptr);
}

TEST_F(CityPrices, UnitPricesTakeTheIronMineDiscountAndTheWellBeforeScaling)
{
    costs[8] = UnitCost{200, 5, 3};  // grade 3
    costs[11] = UnitCost{100, 5, 1};  // grade 3, one turn
    costs[4] = UnitCost{100, 5, 3};  // grade 2
    adopt();
    struct Case {
        int ironMine, well, type;
        uint16_t gold;
        uint8_t turns;
    };
    const Case cases[] = {
        {-1, -1, 0, 100, 2}, {0, -1, 0, 84, 2},  {1, -1, 0, 69, 2},  {2, -1, 0, 50, 2},
        {0, -1, 8, 169, 3},  {1, -1, 8, 139, 3}, {2, -1, 8, 100, 3}, {-1, 2, 8, 200, 2},
        {-1, 1, 8, 200, 3},  {-1, 2, 11, 100, 1}, {-1, 2, 4, 100, 3},
    };
    for (const Case& c : cases) {
        std::vector<City::Slot> slots = {{KindTownHall, 0}};
        if (c.ironMine >= 0)
            slots.push_back({KindIronMine, uint8_t(c.ironMine)});
        if (c.well >= 0)
            slots.push_back({KindWell, uint8_t(c.well)});
        std::array<City::Slot, City::kSlotCount> all;
        std::copy(slots.begin(), slots.end(), all.begin());
        City city("Test", kHuman, all, {});
        const UnitCost cost = cities().unitCost(&city, c.type);
        EXPECT_EQ(cost.gold, c.gold) << "IronMine " << c.ironMine << " Well " << c.well << " type " << c.type;
        EXPECT_EQ(cost.turns, c.turns) << "IronMine " << c.ironMine << " Well " << c.well << " type " << c.type;
    }
    // A computer's discount comes first: 100 less 16 is 84, then on hard 63.
    GameModeSettings::instance()->setDifficulty(2);
    City* theirs = cityWith(kComputer, {{KindTownHall, 0}, {KindIronMine, 0}});
    EXPECT_EQ(cities().unitCost(theirs, 0).gold, 63);
    EXPECT_EQ(cities().unitCost(nullptr, 0).gold, 75);
    // Affording takes the owner's gold and the city's population.
    setGold(kComputer, 63);
    EXPECT_TRUE(cities().canAffordUnit(*theirs, 0));
    theirs->setPopulation(4);
    EXPECT_FALSE(cities().canAffordUnit(*theirs, 0));
}

TEST_F(CityPrices, WhatACityMayBuild)
{
    specs[KindVault].requirements[0] = BuildingRequirements{30, {{KindHouses, 1}}};
    specs[KindVault].levelCount = 2;
    adopt();
    struct Case {
        const char* what;
        int houses;
        uint8_t population;
        uint16_t gold;
        bool captured;
        int kind;
        uint8_t level;
        bool checkCosts, expected;
    };
    const Case cases[] = {
        {"all met", 1, 30, 100, false, KindVault, 0, true, true},
        {"recently captured", 1, 30, 100, true, KindVault, 0, true, false},
        {"level at the count", 1, 30, 300, false, KindVault, 2, true, false},
        {"gold short", 1, 30, 99, false, KindVault, 0, true, false},
        {"gold short, not checked", 1, 30, 99, false, KindVault, 0, false, true},
        {"population short", 1, 29, 100, false, KindVault, 0, true, false},
        {"population short, not checked", 1, 29, 0, false, KindVault, 0, false, true},
        {"prerequisite too low", 0, 30, 100, false, KindVault, 0, true, false},
        {"prerequisite missing, not checked", -1, 30, 100, false, KindVault, 0, false, false},
        {"no requirements", -1, 0, 100, false, KindMarket, 0, true, true},
    };
    for (const Case& c : cases) {
        std::vector<City::Slot> slots = {{KindTownHall, 0}};
        if (c.houses >= 0)
            slots.push_back({KindHouses, uint8_t(c.houses)});
        City* city = cityWith(kHuman, slots);
        city->setPopulation(c.population);
        city->setFlag(City::FlagRecentlyCaptured, c.captured);
        setGold(kHuman, c.gold);
        EXPECT_EQ(cities().canBuild(*city, c.kind, c.level, c.checkCosts), c.expected) << c.what;
    }
}

TEST_F(CityPrices, PrerequisitesAreCollectedOnceAndTheFirstMissingIsTheDeepest)
{
    // A diamond: Armoury 0 needs Stables 0 and PractiseRange 0, both need Vault 1 (and TownHall 0,
    // which every city has); Vault 1 needs Well 0.
    specs[KindArmoury].requirements[0] = BuildingRequirements{0, {{KindStables, 0}, {KindPractiseRange, 0}}};
    specs[KindStables].requirements[0] = BuildingRequirements{0, {{KindVault, 1}}};
    specs[KindPractiseRange].requirements[0] = BuildingRequirements{0, {{KindVault, 1}, {KindTownHall, 0}}};
    specs[KindVault].requirements[1] = BuildingRequirements{0, {{KindWell, 0}}};
    // A cycle: Quarry 0 and Houses 0 need each other.
    specs[KindQuarry].requirements[0] = BuildingRequirements{0, {{KindHouses, 0}}};
    specs[KindHouses].requirements[0] = BuildingRequirements{0, {{KindQuarry, 0}}};
    adopt();
    std::vector<BuildingLevel> list;
    cities().collectRequirements(KindArmoury, 0, list);
    EXPECT_EQ(list, (std::vector<BuildingLevel>{{KindWell, 0}, {KindVault, 1}, {KindStables, 0}, {KindPractiseRange, 0}}));
    list.clear();
    cities().collectRequirements(KindQuarry, 0, list);
    EXPECT_LE(list.size(), 2u);

    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    EXPECT_EQ(cities().firstMissingRequirement(*city, {KindArmoury, 0}), (BuildingLevel{KindWell, 0}));
    city->setBuildingInSlot(KindWell, 1);
    city->setBuildingInSlot(KindVault, 2);
    city->completeUpgrade(2);
    city->setBuildingInSlot(KindStables, 3);
    EXPECT_EQ(cities().firstMissingRequirement(*city, {KindArmoury, 0}), (BuildingLevel{KindPractiseRange, 0}));
    city->setBuildingInSlot(KindPractiseRange, 4);
    EXPECT_EQ(cities().firstMissingRequirement(*city, {KindArmoury, 0}), (BuildingLevel{KindArmoury, 0}));
    city->setBuildingInSlot(KindArmoury, 5);
    EXPECT_EQ(cities().firstMissingRequirement(*city, {KindArmoury, 0}), BuildingLevel{});

    // Exact: the level's list holds {kind, level}; otherwise any level down to the first without
    // requirements names the kind.
    EXPECT_TRUE(cities().isRequiredBy({KindStables, 0}, KindVault, 1, true));
    EXPECT_FALSE(cities().isRequiredBy({KindStables, 0}, KindVault, 0, true));
    EXPECT_TRUE(cities().isRequiredBy({KindStables, 0}, KindVault, 0, false));
    EXPECT_FALSE(cities().isRequiredBy({KindStables, 1}, KindVault, 0, false));  // level 1 has no record
    EXPECT_FALSE(cities().isRequiredBy({KindCastle, 0}, KindVault, 0, false));
    // The Vault at level 1 is what the Stables list: a Vault 0 could go, a Vault 1 cannot.
    EXPECT_FALSE(city->isUnneeded(KindVault, 1, true));
    EXPECT_TRUE(city->isUnneeded(KindVault, 0, true));
    EXPECT_FALSE(city->isUnneeded(KindTownHall, 0, true));
}

TEST_F(CityPrices, RefundsFollowProgressAndTheOwnersPrice)
{
    specs[KindInn].gold = {50, 200, 300};
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindVault, 2}});
    setGold(kHuman, 500);
    // Cancelled before a turn is worked: the full price; after one: 70 %, truncated.
    city->startBuilding(KindInn, 2, false);
    EXPECT_EQ(gold(kHuman), 450);
    city->cancelTask();
    EXPECT_EQ(gold(kHuman), 500);
    city->startBuilding(KindInn, 2, false);
    city->processTurn();
    EXPECT_EQ(city->taskTurnsDone(), 1);
    setGold(kHuman, 450);
    city->cancelTask();
    EXPECT_EQ(gold(kHuman), 450 + 34);
    // Demolition: 70 % of every level's list price; 100 + 200 at level 1 gives 209.
    city->setBuildingInSlot(KindHouses, 3);
    setGold(kHuman, 0);
    city->demolishSlot(3);
    EXPECT_EQ(gold(kHuman), 69);
    city->setBuildingInSlot(KindHouses, 3);
    city->completeUpgrade(3);
    setGold(kHuman, 0);
    city->demolishSlot(3);
    EXPECT_EQ(gold(kHuman), 209);
    EXPECT_TRUE(city->buildingInSlot(3)->isEmptySlot());

    // A computer on hard pays 75 for a 100 building and gets 75 back, not the list price.
    GameModeSettings::instance()->setDifficulty(2);
    City* theirs = richCity(kComputer);
    setGold(kComputer, 75);
    ASSERT_TRUE(theirs->aiBuild(KindHouses));
    EXPECT_EQ(gold(kComputer), 0);
    theirs->cancelTask();
    EXPECT_EQ(gold(kComputer), 75);
    // A computer's demolition pays level by level at its prices: 0.7 x 225, 0.7 x 150 (104.99...), 0.7 x 75.
    theirs->setBuildingInSlot(KindMarket, 2);
    theirs->completeUpgrade(2);
    theirs->completeUpgrade(2);
    setGold(kComputer, 0);
    EXPECT_TRUE(theirs->demolishBuilding(KindMarket, true));
    EXPECT_EQ(gold(kComputer), 157 + 104 + 52);
    EXPECT_FALSE(theirs->demolishBuilding(KindMarket, true));
}

TEST_F(CityPrices, APaymentBeyondTheTreasuryIsLoggedAndLeavesNothing)
{
    adopt();
    richCity(kHuman);
    setGold(kHuman, 40);
    TestSupport::LogCapture log;
    cities().addGold(kHuman, -50, false);
    EXPECT_EQ(gold(kHuman), 0);
    EXPECT_NE(log.error.find("pays 50"), std::string::npos);
    setGold(kHuman, 40);
    cities().pay(kHuman, 41);
    EXPECT_EQ(gold(kHuman), 0);
    // Income beyond the cap is cut to it.
    setGold(kHuman, 990);
    cities().addGold(kHuman, 100, false);
    EXPECT_EQ(gold(kHuman), cities().playerCities(kHuman).goldCap);
}

}  // namespace
