// The scenario set-up of a new campaign: scripted armies and garrisons, prepared computer cities, the grace period, and the scripted tables against the shipped maps and rules.
#include "AICampaign.h"
#include "AIFixture.h"

#include "game/ai/BuildOrderTable.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/world/Building.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CampaignRules.h"

#include <algorithm>
#include <set>

using namespace AITest;

namespace {

constexpr int kScenarioHuman = 0;
constexpr int kScenarioComputer = 3;

class Scenario : public AIFixture {
protected:
    Scenario() { setUpWorld(); }

    // Every building 100 / 200 / 300 gold over three levels (a Vault needs a Market), every unit
    // 100 gold; a human (key 0) on an 8 x 6 map.
    void setUpWorld()
    {
        GameModeSettings* settings = GameModeSettings::instance();
        settings->setDifficulty(2);
        settings->setCampaignId(9);
        settings->setCooperative(false);
        settings->setAutoCityManagement(true);
        ai().script().setSeed(0);
        adoptPlainCityRules();
        makeMap(8, 6);
        addPlayer(kScenarioHuman);
        PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(0)));
    }
    void resetWorld()
    {
        freshServices();
        setUpWorld();
    }

    // A city with the buildings in slots 0 on and the other slots free up to `open`.
    City* cityOf(int owner, uint16_t position, const std::vector<City::Slot>& buildings = {{KindTownHall, 0}},
                 uint8_t open = 6)
    {
        return cityWithSlots(owner, position, buildings, open);
    }
    // Units of 5 men: a recruit has 10.
    static void fillGarrison(City* city, size_t units, int type)
    {
        for (size_t i = 0; i < units; ++i)
            city->garrison().addUnit(std::make_unique<UnitLite>(city->ownerKey(), type, 0, 5), true);
    }
    // The AI set up for the campaign, every hex knowing its distance to every city: every computer
    // has its planners.
    void start()
    {
        CitiesManager* cities = CitiesManager::instance();
        cities->indexCities();
        for (int y = 0; y < map->height(); ++y)
            for (int x = 0; x < map->width(); ++x)
                if (HexNode* n = map->nodeAt(x, y)) {
                    n->allocCityDistances(cities->allCities().size());
                    for (const City* city : cities->allCities())
                        n->setDistanceToCity(*city, hexPathEstimate(hex(x, y), city->position(), 1));
                }
        ai().initForCampaign(map.get(), &rules, {});
    }
    static size_t armyCount() { return ArmiesManager::instance()->allArmies().size(); }

    // Armies stand on the map, one to a hex and linked to it, each with 1 to 6 units, 84 at most.
    void expectSoundArmies(const std::string& label)
    {
        const std::vector<Army*>& armies = ArmiesManager::instance()->allArmies();
        EXPECT_LE(armies.size(), ArmiesManager::kMaxArmies) << label;
        std::set<uint16_t> hexes;
        for (const Army* army : armies) {
            const HexNode* node = map->nodeAtPos(army->position());
            ASSERT_NE(node, nullptr) << label << ": an army off the map";
            EXPECT_EQ(node->army(), army) << label;
            EXPECT_TRUE(hexes.insert(army->position()).second) << label << ": two armies on one hex";
            EXPECT_EQ(node->city(), nullptr) << label << ": an army on a city";
            EXPECT_NE(node->terrain(), 5) << label << ": an army on blocked land";
            EXPECT_GE(army->unitCount(), 1u) << label;
            EXPECT_LE(army->unitCount(), 6u) << label;
        }
    }

    CampaignRules rules;
};

// Every scripted campaign's set-up on a small map that lacks most of its nations and hexes, where
// the hexes some entries name hold a city, an army or blocked land, and nation 0 is human.
TEST_F(Scenario, TheSetUpOfEveryScriptedCampaignKeepsTheMapSound)
{
    for (int campaign : ScenarioAIScript::scriptedCampaigns())
        for (bool cooperative : {false, true}) {
            resetWorld();
            const std::string label = "campaign " + std::to_string(campaign) + (cooperative ? " co-op" : "");
            GameModeSettings::instance()->setCampaignId(campaign);
            GameModeSettings::instance()->setCooperative(cooperative);
            for (int key : {3, 5, 7, 8, 10, 12}) {
                addPlayer(key);
                cityOf(key, hex(key % 8, key < 8 ? 0 : 5));
            }
            cityOf(kScenarioHuman, hex(5, 1));  // campaign 2 names (5, 1) for nation 0
            cityOf(3, hex(3, 4));       // campaign 10 names (3, 4) for nation 3
            addArmy(12, hex(3, 5), {1});  // co-operative campaign 13 names (3, 5) for nation 8
            node(6, 4).setTerrain(5);     // campaign 6 names (6, 4) for nation 7
            start();
            const size_t before = armyCount();
            ai().runScenarioSetup();
            expectSoundArmies(label);
            EXPECT_GE(armyCount(), before) << label;
        }
}

TEST_F(Scenario, AScriptedArmyStandsOnlyOnAFreeHexWithinItsNationsQuota)
{
    const ScenarioAIScript::ScriptedArmy entry{kScenarioComputer, 3, 3, 1};
    enum Block { None, BelowDifficulty, NoComputer, OffMap, ArmyThere, CityThere, Blocked, Closed, QuotaFull, NoAutoCities };
    for (Block block : {None, BelowDifficulty, NoComputer, OffMap, ArmyThere, CityThere, Blocked, Closed, QuotaFull,
                        NoAutoCities}) {
        resetWorld();
        addPlayer(kScenarioComputer);
        addPlayer(5);
        cityOf(kScenarioComputer, hex(0, 1));
        cityOf(5, hex(7, 0));
        cityOf(kScenarioHuman, hex(7, 4));
        ScenarioAIScript::ScriptedArmy tried = entry;
        switch (block) {
        case BelowDifficulty: GameModeSettings::instance()->setDifficulty(0); break;
        case NoComputer: tried.key = kScenarioHuman; break;
        case OffMap: tried.column = 7; break;  // row 3 holds columns 0 to 6
        case ArmyThere: addArmy(5, entry.position(), {2}); break;
        case CityThere: cityOf(5, entry.position()); break;
        case Blocked: node(3, 3).setTerrain(5); break;
        case Closed: node(3, 3).setFlag(HexNode::FlagClosed, true); break;
        case QuotaFull:
            // 84 / 3 cities x 1 city: 28 armies.
            for (int y = 0; y < 6 && ArmiesManager::instance()->armiesOf(kScenarioComputer).size() < 28; ++y)
                for (int x = 0; x < 8 - (y & 1) && ArmiesManager::instance()->armiesOf(kScenarioComputer).size() < 28; ++x)
                    if (map->isFreeForArmy(hex(x, y)) && hex(x, y) != entry.position())
                        addArmy(kScenarioComputer, hex(x, y), {1});
            break;
        case NoAutoCities: GameModeSettings::instance()->setAutoCityManagement(false); break;
        default: break;
        }
        start();
        const size_t before = armyCount();
        const HexNode* target = map->nodeAtPos(tried.position());
        const Army* standing = target ? target->army() : nullptr;
        const bool placed = ai().script().addScriptedArmy(tried, map.get());
        EXPECT_EQ(placed, block == None) << block;
        EXPECT_EQ(armyCount(), before + (placed ? 1 : 0)) << block;
        expectSoundArmies("case " + std::to_string(block));
        if (placed) {
            const Army* army = target->army();
            ASSERT_NE(army, nullptr);
            EXPECT_EQ(army->owner(), kScenarioComputer);
            EXPECT_FALSE(army->isGarrison());
            EXPECT_TRUE(army->unitCount() == 4 || army->unitCount() == 5) << army->unitCount();
            EXPECT_EQ(ai().hookCalls().armyCreated, 1u);
        } else if (target) {
            EXPECT_EQ(target->army(), standing) << block;
        }
    }
}

TEST_F(Scenario, RecruitAndExtraBuildCountsFollowDifficultyAndCampaign)
{
    struct Case {
        int campaign;
        int difficulty;
        int recruits;  // plus the drawn bit; campaign 0: 6 without a draw
        int builds;    // plus the drawn bit
    };
    for (Case c : {Case{5, 0, 2, 0}, {5, 1, 3, 1}, {5, 2, 4, 4}, {0, 0, 6, 1}, {0, 2, 6, 5}}) {
        GameModeSettings::instance()->setCampaignId(c.campaign);
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        ScenarioAIScript& script = ai().script();
        for (int pass = 0; pass < 4; ++pass) {
            const int bit = int(peekDraws(1)[0] & 1);
            RandomState before = RandomState::now();
            EXPECT_EQ(script.recruitCount(), c.campaign == 0 ? 6 : c.recruits + bit) << c.campaign << "/" << c.difficulty;
            EXPECT_EQ(drawsSince(before), c.campaign == 0 ? 0 : 1);
            const int buildBit = int(peekDraws(1)[0] & 1);
            EXPECT_EQ(script.extraBuildCount(), c.builds + buildBit) << c.campaign << "/" << c.difficulty;
        }
    }
}

TEST_F(Scenario, APreparedCityKeepsItsTownHallAndGetsItsCampaignsRecruitsAndBuilds)
{
    const std::vector<City::Slot> built = {{KindTownHall, 1}, {KindMarket, 1}, {KindHouses, 2}, {KindBarracks, 0}};
    struct Case {
        int campaign;
        int difficulty;
        size_t leastRecruits, mostRecruits;
        size_t leastBuilt;  // besides the TownHall
    };
    for (Case c : {Case{28, 2, 1, 1, 0}, {5, 0, 2, 3, 0}, {5, 1, 3, 4, 1}, {5, 2, 4, 5, 4}, {0, 0, 6, 6, 1}}) {
        resetWorld();
        GameModeSettings::instance()->setCampaignId(c.campaign);
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        addPlayer(kScenarioComputer);
        City* city = cityOf(kScenarioComputer, hex(2, 2), built, 8);
        fillGarrison(city, 6, 2);
        CitiesManager::instance()->playerCities(kScenarioComputer).gold = 100;
        start();
        CityBuildPlanner& planner = *computer(1)->cityAI().findPlanner(city);
        ai().script().preparePlanner(planner);
        const std::string label = std::to_string(c.campaign) + "/" + std::to_string(c.difficulty);
        EXPECT_GE(city->garrisonSize(), c.leastRecruits) << label;
        EXPECT_LE(city->garrisonSize(), c.mostRecruits) << label;
        for (const auto& unit : city->garrison().units())
            EXPECT_EQ(unit->men, 10) << label << ": a unit of the old garrison";
        const std::vector<BuildingLevel> now = city->builtBuildings();
        ASSERT_TRUE(city->hasBuilding(KindTownHall, 1)) << label;
        // Extra builds stand at once, one after the other.
        EXPECT_GE(now.size() - 1, c.leastBuilt) << label;
        if (c.campaign == 28) {
            EXPECT_EQ(now, (std::vector<BuildingLevel>{{KindTownHall, 1}})) << "only the TownHall is left";
            EXPECT_EQ(CitiesManager::instance()->playerCities(kScenarioComputer).gold, 60);
        }
        EXPECT_FALSE(city->hasTask()) << label;
    }

    // Without automatic city management the city stays as it is.
    resetWorld();
    GameModeSettings::instance()->setAutoCityManagement(false);
    addPlayer(kScenarioComputer);
    City* city = cityOf(kScenarioComputer, hex(2, 2), built, 8);
    fillGarrison(city, 6, 2);
    start();
    const std::vector<BuildingLevel> before = city->builtBuildings();
    ai().script().preparePlanner(*computer(1)->cityAI().findPlanner(city));
    EXPECT_EQ(city->builtBuildings(), before);
    EXPECT_EQ(city->garrisonSize(), 6u);
}

// The AI's account of every city follows the garrisons the set-up gave: telling it of each garrison
// again changes nothing. The set-up runs once, and never on a loaded game.
// A scripted building goes into a free slot of its city; a city without one keeps what it has.
TEST_F(Scenario, AScriptedBuildingTakesAFreeSlotAndAFullCityKeepsItsBuildings)
{
    struct Case {
        std::vector<City::Slot> buildings;
        bool fortified;
    };
    const std::vector<City::Slot> six = {{KindTownHall, 0}, {KindMarket, 0}, {KindHouses, 1},
                                         {KindBarracks, 0}, {KindMine, 0},   {KindQuarry, 0}};
    for (const Case& c : {Case{{{KindTownHall, 0}, {KindMarket, 0}}, true}, Case{six, false}}) {
        resetWorld();
        GameModeSettings::instance()->setCampaignId(15);  // a Fortification at (9, 4)
        makeMap(12, 6);
        addPlayer(kScenarioComputer);
        City* city = cityOf(kScenarioComputer, hex(9, 4), c.buildings);
        start();
        const std::vector<BuildingLevel> before = city->builtBuildings();
        ai().script().placeScenarioUnits(map.get());
        EXPECT_EQ(city->hasBuilding(KindFortification, 0), c.fortified) << c.buildings.size();
        if (!c.fortified)
            EXPECT_EQ(city->builtBuildings(), before);
    }
}

TEST_F(Scenario, TheSetUpRunsOnceAndLeavesTheThreatRecordsUpToDate)
{
    addPlayer(kScenarioComputer);
    addPlayer(5);
    City* mine = cityOf(kScenarioComputer, hex(1, 1));
    City* near = cityOf(kScenarioComputer, hex(3, 1));
    City* theirs = cityOf(5, hex(3, 3));
    fillGarrison(mine, 6, 2);
    fillGarrison(theirs, 1, 1);
    addArmy(kScenarioHuman, hex(5, 2), {1, 1});
    start();
    const float fileStrength = ai().cityOwnStrength(mine);
    ai().runScenarioSetup();
    ASSERT_TRUE(ai().isSetupDone());
    ASSERT_NE(mine->garrisonSize(), 6u);

    const float garrisonStrength = mine->garrison().strength();
    mine->garrison().updateStrength();
    EXPECT_EQ(mine->garrison().strength(), garrisonStrength);
    const std::vector<City*> cities = {mine, near, theirs};
    auto records = [&] {
        std::vector<std::pair<float, float>> list;
        for (const City* city : cities)
            list.push_back({ai().cityOwnStrength(city), ai().cityThreat(city)});
        return list;
    };
    const auto prepared = records();
    EXPECT_NE(prepared[0].first, fileStrength);
    for (City* city : cities)
        ai().onArmyChanged(&city->garrison());
    const auto retold = records();
    for (size_t i = 0; i < cities.size(); ++i) {
        EXPECT_FLOAT_EQ(retold[i].first, prepared[i].first) << i;
        EXPECT_FLOAT_EQ(retold[i].second, prepared[i].second) << i;
    }

    // A second run, or a run after a save was read, changes nothing and draws nothing.
    RandomState before = RandomState::now();
    const auto garrisons = std::make_tuple(mine->garrisonSize(), near->garrisonSize(), armyCount());
    ai().runScenarioSetup();
    EXPECT_EQ(drawsSince(before), 0);
    const std::vector<uint8_t> record = ai().record();
    start();
    ASSERT_TRUE(ai().read(record));
    before = RandomState::now();
    ai().runScenarioSetup();
    EXPECT_EQ(drawsSince(before), 0);
    EXPECT_EQ(std::make_tuple(mine->garrisonSize(), near->garrisonSize(), armyCount()), garrisons);
}

TEST_F(Scenario, TheGracePeriodFollowsDifficultyAndEachCampaignDrawsItsSeed)
{
    ScenarioAIScript& script = ai().script();
    GameModeSettings::instance()->setCampaignId(9);
    for (int difficulty : {0, 1, 2}) {
        GameModeSettings::instance()->setDifficulty(difficulty);
        const int quiet = difficulty == 0 ? 8 : difficulty == 1 ? 4 : 1;
        for (uint8_t id : {0, 3, 7}) {
            EXPECT_TRUE(script.forbidsAttack(id, uint16_t(quiet - 1))) << difficulty;
            EXPECT_FALSE(script.forbidsAttack(id, uint16_t(quiet))) << difficulty;
        }
    }
    GameModeSettings::instance()->setCampaignId(ScenarioAIScript::kQBabylon);
    EXPECT_TRUE(script.forbidsAttack(2, 60000));

    // Leaving a campaign forgets the seed; the next campaign draws its own at first use.
    ai().clear();
    const uint32_t draw = peekDraws(1)[0];
    EXPECT_EQ(script.seed(), draw % 3517);
    const RandomState drawn = RandomState::now();
    EXPECT_EQ(script.seed(), draw % 3517);
    EXPECT_EQ(drawsSince(drawn), 0);
}

// --- The scripted tables against the shipped campaigns and rules.

class ShippedScenario : public ::testing::Test {
protected:
    ShippedScenario()
    {
        WorldTest::destroyServicesAndAI();
        campaign = std::make_unique<ComputerCampaign>();
    }
    ~ShippedScenario() override
    {
        campaign.reset();
        WorldTest::destroyServicesAndAI();
    }
    std::unique_ptr<ComputerCampaign> campaign;
};

// With every nation a computer player on hard, every entry of a shipped map's lists is placed at
// its hex, and every changed city stands where its entry says, with its scripted building where a
// slot was free.
TEST_F(ShippedScenario, EveryScriptedEntryLandsOnTheShippedMaps)
{
    ASSERT_TRUE(campaign->dataLoaded());
    GameModeSettings* settings = GameModeSettings::instance();
    int checked = 0;
    for (int type : ScenarioAIScript::scriptedCampaigns()) {
        if (!GameData::isListedCampaign(type))
            continue;
        for (bool cooperative : {false, true}) {
            const std::string label = GameData::campaignName(type) + (cooperative ? " co-op" : "");
            std::string error;
            settings->setDifficulty(2);
            settings->setAutoCityManagement(true);
            // The new game's start runs the set-up.
            ASSERT_TRUE(campaign->load(type, 7, error, cooperative)) << label << ": " << error;
            ASSERT_TRUE(AIManager::instance()->isSetupDone()) << label;
            const auto& entries = ScenarioAIScript::scriptedArmies(type, cooperative);
            for (const auto& entry : entries)
                EXPECT_NE(PlayersManager::instance()->playerByKey(GameData::TribeKey(entry.key)), nullptr)
                    << label << ": no nation " << int(entry.key);
            ArmiesManager* armies = ArmiesManager::instance();
            EXPECT_LE(armies->allArmies().size(), 84u) << label;
            for (const auto& entry : entries) {
                const Army* army = armies->armyAt(entry.position(), ArmiesManager::kAnyOwner);
                EXPECT_TRUE(army && army->owner() == entry.key)
                    << label << ": nothing of " << int(entry.key) << " at " << int(entry.column) << "," << int(entry.row);
            }
            for (const auto& change : ScenarioAIScript::scriptedCities(type)) {
                const City* city = CitiesManager::instance()->cityAtHex(change.position(), CitiesManager::kAnyOwner);
                EXPECT_NE(city, nullptr) << label << ": no city at " << int(change.column) << "," << int(change.row);
                // The scripted building stands unless its city had no free slot for it.
                if (city && change.ensureKind >= 0) {
                    EXPECT_TRUE(city->hasBuilding(change.ensureKind, 0) || !city->hasEmptySlot()) << label;
                }
            }
            ++checked;
        }
    }
    settings->setCooperative(false);
    EXPECT_GE(checked, 20);
}

// A Vault level never needs a building that some build order does not build.
TEST_F(ShippedScenario, VaultLevelsNeedOnlyWhatEveryBuildOrderBuilds)
{
    ASSERT_TRUE(campaign->dataLoaded());
    const CitiesManager* cities = CitiesManager::instance();
    std::set<BuildingLevel> needed;
    std::vector<BuildingLevel> open;
    for (uint8_t level = 0; level < 3; ++level)
        open.push_back({KindVault, level});
    while (!open.empty()) {
        const BuildingLevel item = open.back();
        open.pop_back();
        const BuildingSpec* spec = cities->buildingSpec(item.kind);
        ASSERT_NE(spec, nullptr) << item.kind;
        std::vector<BuildingLevel> wants;
        if (item.level > 0)
            wants.push_back({item.kind, uint8_t(item.level - 1)});
        if (const auto& requirements = spec->requirements[item.level])
            wants.insert(wants.end(), requirements->prerequisites.begin(), requirements->prerequisites.end());
        for (const BuildingLevel& want : wants)
            if (want.kind != KindVault && needed.insert(want).second)
                open.push_back(want);
    }
    ASSERT_FALSE(needed.empty());
    const BuildOrderTable& table = BuildOrderTable::instance();
    for (uint8_t a = 0; a < 2; ++a)
        for (uint8_t b = 0; b < table.variantCount(a); ++b)
            for (uint8_t c = 0; c < table.stageCount(a, b); ++c) {
                const std::vector<BuildingLevel>& list = table.list(a, b, c);
                for (const BuildingLevel& want : needed)
                    EXPECT_NE(std::find(list.begin(), list.end(), want), list.end())
                        << "plan " << int(a) << int(b) << int(c) << " lacks kind " << want.kind << " level "
                        << int(want.level);
            }
}

}  // namespace
