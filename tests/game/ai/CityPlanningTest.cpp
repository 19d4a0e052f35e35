// The computer players' city AI: what a city planner builds, recruits and saves for, and the city AI manager's turn and marked city.
#include "AIFixture.h"

#include "game/ai/BuildOrderTable.h"
#include "game/ai/CityAIManager.h"
#include "game/battle/BattleRandom.h"
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace AITest;

namespace {

constexpr int kHuman = 0;
constexpr int kComputer = 1;

class CityPlanning : public AIFixture {
protected:
    CityPlanning() { setUpWorld(); }

    // Every building 100 / 200 / 300 gold over three levels (a Vault needs a Market), every unit
    // 100 gold but type 2 (300); a human (key 0) and a computer (key 1) on a 16 x 8 map.
    void setUpWorld()
    {
        GameModeSettings::instance()->setDifficulty(1);
        adoptPlainCityRules(2);
        makeMap(16, 8);
        addPlayer(kHuman);
        addPlayer(kComputer);
        PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(kHuman)));
    }
    // A world made afresh, as a new test would find it.
    void resetWorld()
    {
        freshServices();
        setUpWorld();
    }

    // A city with the buildings in slots 0 on, the other slots free up to `open` and closed above.
    City* cityOf(int owner, const std::vector<City::Slot>& buildings, uint16_t position, uint8_t open = 6)
    {
        return cityWithSlots(owner, position, buildings, open);
    }
    static void fillGarrison(City* city, size_t units, int type = 1)
    {
        for (size_t i = 0; i < units; ++i)
            city->garrison().addUnit(std::make_unique<UnitLite>(city->ownerKey(), type, 0, 10), true);
    }
    // The gold stays within the cap the owner's cities give (120 a city without a Vault).
    static void setGold(int owner, uint16_t gold)
    {
        const uint16_t cap = CitiesManager::instance()->updateGoldCap(owner);
        ASSERT_LE(gold, cap);
        CitiesManager::instance()->playerCities(owner).gold = gold;
    }
    static uint16_t gold(int owner) { return CitiesManager::instance()->playerCities(owner).gold; }

    // The world as the AI sees it at a campaign's start: every computer gets its planners.
    AIPlayer* start()
    {
        CitiesManager::instance()->indexCities();
        ai().resetRelationTables();
        ai().initForCampaign(map.get(), &rules, {});
        return computer(kComputer);
    }
    static CityBuildPlanner& plannerOf(AIPlayer* player, const City* city)
    {
        CityBuildPlanner* planner = player->cityAI().findPlanner(city);
        EXPECT_NE(planner, nullptr);
        return *planner;
    }
    // What a city is doing and holds, to compare before and after.
    struct CityState {
        uint8_t taskType;
        uint8_t taskKind;
        uint8_t taskUnit;
        std::vector<BuildingLevel> built;
        size_t garrison;
        bool operator==(const CityState&) const = default;
    };
    // The kind a city's task builds or upgrades (16 without one).
    static int taskKind(const City* city)
    {
        if (city->task().type == City::TaskUpgrade)
            return city->buildingInSlot(city->task().slot)->kind();
        return city->task().type == City::TaskBuild ? int(city->task().buildingKind) : int(KindNone);
    }
    // Armies stand on their node: a move is a new army at the new hex.
    static Army* moveArmy(Army* army, uint16_t position)
    {
        const int owner = army->owner();
        ArmiesManager::instance()->removeArmy(army);
        Army* moved = addArmy(owner, position, {0});
        ai().onArmyPlaced(moved, {});
        return moved;
    }
    static CityState stateOf(const City* city)
    {
        return {city->task().type, city->task().buildingKind, city->task().unitType, city->builtBuildings(),
                city->garrisonSize()};
    }

    CampaignRules rules;
};

TEST_F(CityPlanning, WithoutAutomaticManagementNoOperationChangesAnything)
{
    City* city = cityOf(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}, {KindWell, 0}}, hex(4, 2));
    setGold(kComputer, 120);
    GameModeSettings::instance()->setAutoCityManagement(false);
    AIPlayer* player = start();
    CityBuildPlanner& planner = plannerOf(player, city);
    ASSERT_TRUE(planner.currentList().empty());  // no plan is chosen either
    const CityBuildPlanner::SavedFields fields = planner.savedFields();
    const CityState before = stateOf(city);
    const RandomState draws = RandomState::now();

    planner.think();
    planner.decide(false);
    planner.decide(true);
    planner.recruit();
    planner.randomPlan();
    planner.setPlan(1, 2, 1);
    planner.advanceStage();
    planner.startVaultSaving();
    planner.demolishAll();
    player->cityAI().runAll();

    EXPECT_EQ(stateOf(city), before);
    EXPECT_EQ(gold(kComputer), 120);
    EXPECT_EQ(planner.savedFields(), fields);
    EXPECT_FALSE(planner.isVaultSaving());
    EXPECT_EQ(RandomState::now(), draws);
    EXPECT_TRUE(planner.planHasKind(KindTownHall));  // the plan still answers
}

// Threats set the weights; a full garrison is never added to, whatever the mode.
TEST_F(CityPlanning, AFullGarrisonNeverRecruitsAndKeepsItsWeightsUnderAFarThreat)
{
    City* city = cityOf(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}}, hex(4, 2));
    setGold(kComputer, 120);
    fillGarrison(city, 5);
    AIPlayer* player = start();
    CityBuildPlanner& planner = plannerOf(player, city);
    Army* threat = addArmy(kHuman, hex(8, 2), {0});  // four hexes away
    ai().onArmyPlaced(threat, {});

    planner.think();
    EXPECT_EQ(planner.buildWeight(), 25.0f);
    EXPECT_EQ(planner.recruitWeight(), 75.0f);
    city->cancelTask();
    fillGarrison(city, 1);
    planner.think();  // six units: the weights stay as they were
    EXPECT_EQ(planner.recruitWeight(), 75.0f);
    city->cancelTask();
    threat = moveArmy(threat, hex(6, 2));  // two hexes away: back to 45 / 55
    planner.think();
    EXPECT_EQ(planner.buildWeight(), 45.0f);
    EXPECT_EQ(planner.recruitWeight(), 55.0f);

    for (uint8_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(mode));
        player->cityAI().deleteAllPlanners();
        CityBuildPlanner::SavedFields fields;
        fields.mode = mode;
        fields.reservedUnit = 1;
        CityBuildPlanner* restored = player->cityAI().addRestoredPlanner(city, fields);
        for (int turn = 0; turn < 6; ++turn) {
            city->cancelTask();
            restored->think();
            EXPECT_NE(city->task().type, City::TaskRecruit);
        }
        city->cancelTask();
        restored->recruit();
        EXPECT_FALSE(city->hasTask());
        EXPECT_EQ(city->garrisonSize(), 6u);
    }
}

// A level-0 item with no free slot: TownHall 2 first behind a Vault or a Fortification (a Quarry
// 1 before it), otherwise a building outside the plan goes, else the plan's last built item.
TEST_F(CityPlanning, ANewBuildingWithoutAFreeSlotUpgradesOrDemolishesFirst)
{
    struct Case {
        const char* name;
        std::vector<City::Slot> slots;  // seven slots, all taken (TownHall 1 opens the seventh)
        int demolished;                 // the kind gone afterwards, 16 none
        uint8_t taskType;
        int taskKind;
    };
    const std::vector<Case> cases = {
        {"vault", {{0, 1}, {1, 0}, {4, 0}, {7, 0}, {2, 0}, {3, 0}, {9, 0}}, KindNone, City::TaskUpgrade, KindTownHall},
        {"fortification, quarry", {{0, 1}, {1, 0}, {14, 0}, {5, 0}, {3, 0}, {10, 0}, {9, 0}}, KindNone, City::TaskUpgrade, KindQuarry},
        {"outside the plan", {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {10, 0}, {9, 0}, {11, 0}}, KindArmoury, City::TaskBuild, KindQuarry},
        {"all in the plan", {{0, 1}, {1, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {3, 0}}, KindInn, City::TaskBuild, KindQuarry},
    };
    std::vector<City*> cities;
    for (size_t i = 0; i < cases.size(); ++i)
        cities.push_back(cityOf(kComputer, cases[i].slots, hex(2 + 3 * int(i), 2), 7));
    AIPlayer* player = start();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        City* city = cities[i];
        ASSERT_FALSE(city->hasEmptySlot());
        setGold(kComputer, 400);
        CityBuildPlanner& planner = plannerOf(player, city);
        planner.setPlan(0, 0, 0);  // next: Quarry 0
        planner.decide(false);
        if (c.demolished != KindNone) {
            EXPECT_FALSE(city->hasBuilding(c.demolished, 0));
            EXPECT_EQ(gold(kComputer), 400 + 69 - 100);  // 70 % back (truncated), then the Quarry paid
        } else {
            EXPECT_EQ(city->builtBuildings().size(), c.slots.size());
        }
        EXPECT_EQ(city->task().type, c.taskType);
        EXPECT_EQ(taskKind(city), c.taskKind);
    }
}

// Where the list says W: the city's own wonder, or a Fortification once the nation has one
// elsewhere; a city holding a wonder goes on with that wonder.
TEST_F(CityPlanning, TheWonderGivesWayToAFortificationWhenTheNationHasOne)
{
    const int own = wonderKindForNation(kComputer);
    const int other = own == KindCastle ? KindPalace : KindCastle;
    // Everything of category 0's second stage before its wonder.
    const std::vector<City::Slot> stageOne = {{0, 2}, {5, 1}, {4, 2}, {6, 2}, {1, 2}, {8, 2}, {10, 1}};
    struct Case {
        const char* name;
        uint8_t ownsWonder;
        int heldWonder;  // 16 none
        BuildingLevel next;
    };
    for (const Case& c : {Case{"none yet", 0, KindNone, {own, 0}}, Case{"elsewhere", 1, KindNone, {KindFortification, 0}},
                          Case{"held here", 1, own, {own, 1}}, Case{"another held here", 1, other, {other, 1}}}) {
        SCOPED_TRACE(c.name);
        resetWorld();
        std::vector<City::Slot> slots = stageOne;
        if (c.heldWonder != KindNone)
            slots.push_back({uint8_t(c.heldWonder), 0});
        City* city = cityOf(kComputer, slots, hex(4, 2), 8);
        CityBuildPlanner& planner = plannerOf(start(), city);
        planner.setPlan(0, 0, 1);
        CitiesManager::instance()->playerCities(kComputer).ownsWonder = c.ownsWonder;
        EXPECT_EQ(planner.nextItem(), c.next);
    }
}

TEST_F(CityPlanning, ARestoredPlannerKeepsItsRecordAndRecomputesItsSaving)
{
    City* city = cityOf(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}, {KindStables, 0}}, hex(4, 2));
    AIPlayer* player = start();
    CityBuildPlanner::SavedFields fields;
    fields.mode = 2;
    fields.reservedUnit = 5;
    fields.valueWeight = 0.3f;
    fields.rarityWeight = 0.7f;
    fields.category = 0;
    fields.variant = 0;
    fields.stage = 1;
    fields.delay = 2;
    for (uint16_t money : {0, 120}) {  // the next item, Quarry 0, costs 100
        SCOPED_TRACE(money);
        setGold(kComputer, money);
        player->cityAI().deleteAllPlanners();
        const CityBuildPlanner& planner = *player->cityAI().addRestoredPlanner(city, fields);
        EXPECT_TRUE(planner.isRestored());
        EXPECT_EQ(planner.savedFields(), fields);
        EXPECT_EQ(planner.buildWeight(), 45.0f);
        EXPECT_EQ(planner.recruitWeight(), 55.0f);
        EXPECT_EQ(planner.nextItem(), (BuildingLevel{KindQuarry, 0}));
        EXPECT_EQ(planner.isSaving(), money < 100);
        // The city's own military building leads the order.
        ASSERT_EQ(planner.militaryOrder().size(), 3u);
        EXPECT_EQ(planner.militaryOrder()[0], KindStables);
        std::vector<int> sorted = planner.militaryOrder();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{KindArmoury, KindStables, KindPractiseRange}));
    }
    // A generator never seeded repeats one value: the order is still completed.
    Kestra::GameRandom::setState(0, 0, 0, 0);
    player->cityAI().deleteAllPlanners();
    EXPECT_EQ(player->cityAI().addRestoredPlanner(city, fields)->militaryOrder(),
              (std::vector<int>{KindStables, KindArmoury, KindPractiseRange}));
}

// The plan's end moves to the next stage, then to done; an instant build without a free slot
// writes nothing; a blocked Vault builds what it lacks instead of stalling the city.
TEST_F(CityPlanning, DecisionsAtThePlansEndWithoutASlotAndForABlockedVault)
{
    // Every item of category 1 variant 0 stage 0 (its first military building an Armoury) ...
    City* done0 = cityOf(kComputer, {{0, 2}, {5, 1}, {4, 2}, {6, 2}, {1, 2}, {8, 2}, {10, 1}, {11, 2}}, hex(1, 2), 8);
    // ... and of its stage 1 (no Quarry, Well added).
    City* done1 = cityOf(kComputer, {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {1, 2}, {8, 2}, {10, 1}, {11, 2}}, hex(4, 2), 8);
    // Next Quarry 0 with no free slot; the Vault asks for TownHall 2, which needs Houses 0.
    City* noSlot = cityOf(kComputer, {{0, 1}, {7, 0}, {2, 0}, {3, 0}, {10, 0}, {9, 0}, {11, 0}}, hex(7, 2), 7);
    City* vault = cityOf(kComputer, {{0, 1}, {1, 0}}, hex(10, 2));
    AIPlayer* player = start();
    setGold(kComputer, 400);

    for (City* city : {done0, done1}) {
        CityBuildPlanner& planner = plannerOf(player, city);
        planner.setPlan(1, 0, city == done0 ? 0 : 1);
        planner.decide(false);
        EXPECT_EQ(planner.stage(), 1);
        EXPECT_EQ(planner.isDone(), city == done1);
    }

    CityBuildPlanner& slotless = plannerOf(player, noSlot);
    slotless.setPlan(0, 0, 0);
    const std::vector<BuildingLevel> built = noSlot->builtBuildings();
    slotless.decide(true);
    EXPECT_EQ(noSlot->builtBuildings(), built);

    CityBuildPlanner& saver = plannerOf(player, vault);
    saver.setPlan(0, 0, 0);
    saver.startVaultSaving();
    saver.decide(false);
    EXPECT_EQ(vault->task().type, City::TaskBuild);
    EXPECT_EQ(taskKind(vault), KindMarket);
    EXPECT_TRUE(saver.isVaultSaving());
    vault->cancelTask();
    vault->setBuildingInSlot(KindMarket, vault->randomEmptySlot());
    saver.decide(false);
    EXPECT_EQ(taskKind(vault), KindVault);
    EXPECT_FALSE(saver.isVaultSaving());
}

// A reservation waits while only gold is short or the city was just taken; a unit the city can
// never recruit is let go.
TEST_F(CityPlanning, TheReservedUnitIsRecruitedDroppedOrKept)
{
    City* city = cityOf(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}}, hex(4, 2));
    AIPlayer* player = start();
    struct Case {
        const char* name;
        uint8_t reserved;
        uint16_t gold;
        bool captured;
        uint8_t kept;
        uint8_t recruited;
    };
    // Type 2 costs 300, type 4 belongs to another nation, a basic unit costs 100.
    for (const Case& c : {Case{"affordable", 1, 120, false, 29, 1}, Case{"short of gold", 2, 120, false, 29, 29},
                          Case{"another nation's", 4, 120, false, 29, 29}, Case{"just captured", 4, 120, true, 4, 29}}) {
        SCOPED_TRACE(c.name);
        city->cancelTask();
        setGold(kComputer, c.gold);
        player->cityAI().deleteAllPlanners();
        CityBuildPlanner::SavedFields fields;
        fields.mode = 0;
        fields.reservedUnit = c.reserved;
        CityBuildPlanner& planner = *player->cityAI().addRestoredPlanner(city, fields);
        city->setFlag(City::FlagRecentlyCaptured, c.captured);
        planner.recruit();
        city->setFlag(City::FlagRecentlyCaptured, false);
        EXPECT_EQ(planner.reservedUnit(), c.kept);
        EXPECT_EQ(city->task().type == City::TaskRecruit ? city->task().unitType : 29, c.recruited);
    }
}

// The rarest unit in the nation's armies leads; an even draw takes it, an odd one draws twice
// more and reaches down the order.
TEST_F(CityPlanning, TheRarestUnitLeadsAndAnOddDrawReachesFurtherDown)
{
    City* city = cityOf(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}}, hex(4, 2));
    AIPlayer* player = start();
    const std::set<int> recruitable = city->recruitableUnits({.checkGold = false, .addBasic = false});
    constexpr int kRarest = 5;
    ASSERT_TRUE(recruitable.count(kRarest));
    // One unit of every other type the city offers, in armies of six.
    std::vector<int> others;
    for (int type : recruitable)
        if (type != kRarest)
            others.push_back(type);
    for (size_t i = 0; i < others.size(); i += 6)
        addArmy(kComputer, hex(int(i / 6) * 2, 5),
                std::vector<int>(others.begin() + long(i), others.begin() + long(std::min(i + 6, others.size()))));
    player->cityAI().countUnits();
    CityBuildPlanner& planner = plannerOf(player, city);
    std::vector<int> ranked{kRarest};  // equal values: the rest keep their ascending order
    ranked.insert(ranked.end(), others.begin(), others.end());

    bool sawEven = false, sawOdd = false;
    for (uint16_t seed = 1; seed < 40 && !(sawEven && sawOdd); ++seed) {
        Kestra::GameRandom::setState(seed, 7, uint16_t(seed * 3), 11);
        const std::vector<uint32_t> draws = peekDraws(3);
        const bool even = draws[0] % 2 == 0;
        const int expected = even ? kRarest : ranked[draws[2] % (draws[1] % ranked.size() + 1)];
        EXPECT_EQ(planner.chooseUnit(false), expected);
        EXPECT_EQ(drawsSince({{seed, 7, uint16_t(seed * 3), 11}}), even ? 1 : 3);
        (even ? sawEven : sawOdd) = true;
    }
    EXPECT_TRUE(sawEven && sawOdd);
}

// The weakest saving garrison is marked (an even duel keeps the earlier city); a city with three
// free slots saves for a Vault instead and nothing is marked.
TEST_F(CityPlanning, TheMarkedCityIsTheWeakestSavingGarrisonUnlessAVaultCanBeSavedFor)
{
    const std::vector<City::Slot> oneFree = {{0, 0}, {1, 0}, {4, 0}, {6, 0}, {8, 0}};
    City* first = cityOf(kComputer, oneFree, hex(2, 2));
    City* second = cityOf(kComputer, oneFree, hex(6, 2));
    City* spare = cityOf(kComputer, oneFree, hex(10, 2));
    AIPlayer* player = start();
    CityAIManager& cityAI = player->cityAI();
    setGold(kComputer, 0);
    for (City* city : {first, second, spare})
        plannerOf(player, city).setPlan(0, 0, 0);  // next: Quarry 0, beyond 0 gold
    for (City* city : {first, second})
        plannerOf(player, city).updateSaving();
    ASSERT_TRUE(plannerOf(player, second).isSaving());
    ASSERT_FALSE(plannerOf(player, spare).isSaving());

    struct Case {
        const char* name;
        size_t firstUnits, secondUnits;
        City* marked;
    };
    for (const Case& c : {Case{"even", 2, 1, first}, Case{"second empty", 1, 0, second},
                          Case{"first empty", 0, 1, first}, Case{"both empty", 0, 0, first}}) {
        SCOPED_TRACE(c.name);
        first->garrison().clearUnits(false);
        second->garrison().clearUnits(false);
        fillGarrison(first, c.firstUnits);
        fillGarrison(second, c.secondUnits);
        cityAI.updateMarkedCity();
        EXPECT_EQ(cityAI.markedCity(), c.marked);
    }
    // A lost city takes its mark and claim with it.
    cityAI.setMarkedPlayer(PlayersManager::instance()->playerById(GameData::PlayerId(kHuman)));
    cityAI.removePlanner(first);
    EXPECT_FALSE(cityAI.hasMarkedCity());
    EXPECT_EQ(cityAI.markedPlayer(), nullptr);
    cityAI.addPlanner(first, false)->setPlan(0, 0, 0);
    plannerOf(player, first).updateSaving();

    spare->demolishBuilding(KindMine, false);
    spare->demolishBuilding(KindMarket, false);
    ASSERT_EQ(spare->emptySlotCount(), 3);
    cityAI.updateMarkedCity();
    EXPECT_FALSE(cityAI.hasMarkedCity());
    EXPECT_TRUE(plannerOf(player, spare).isVaultSaving());
}

TEST_F(CityPlanning, TheBestFittingCityTakesACategoryOneOrder)
{
    City* plain = cityOf(kComputer, {{KindTownHall, 0}, {KindWell, 0}, {KindInn, 0}}, hex(2, 2));  // fits none
    City* walled = cityOf(kComputer, {{KindTownHall, 0}, {KindFortification, 0}, {KindIronMine, 0}}, hex(6, 2));
    AIPlayer* player = start();
    for (City* city : {plain, walled})
        plannerOf(player, city).setPlan(0, 0, 0);
    player->cityAI().replanBestFit();
    EXPECT_EQ(plannerOf(player, walled).savedFields().variant, 2);  // variant 2 lists both
    EXPECT_EQ(plannerOf(player, walled).category(), 1);
    EXPECT_EQ(plannerOf(player, plain).category(), 0);
    // A tie goes to the earlier planner and the lower variant.
    plain->demolishBuilding(KindWell, false);
    plain->demolishBuilding(KindInn, false);
    player->cityAI().replanBestFit();
    EXPECT_EQ(plannerOf(player, plain).category(), 1);
    EXPECT_EQ(plannerOf(player, plain).variant(), 0);
}

// From the same seeds the same orders, whatever the C library's generator holds; the turn's
// city phase runs the planners.
TEST_F(CityPlanning, TheSameSeedsGiveTheSameOrders)
{
    auto play = [&](unsigned librarySeed) {
        resetWorld();
        for (int i = 0; i < 4; ++i)
            cityOf(kComputer, {{KindTownHall, 0}}, hex(2 + 3 * i, 2));
        cityOf(kHuman, {{KindTownHall, 0}}, hex(2, 6));
        AIPlayer* player = start();
        setGold(kComputer, 450);
        ShuffleRandom::shared().seed(77);
        std::srand(librarySeed);
        std::vector<CityState> trace;
        for (uint16_t turn = 0; turn < 12; ++turn) {
            rules.setYearsElapsed(turn);
            player->setPhase(16);
            player->think();
            EXPECT_EQ(player->phase(), 17);
            for (const City* city : player->cities())
                trace.push_back(stateOf(city));
            CitiesManager::instance()->processTurn(kComputer);
        }
        return trace;
    };
    const std::vector<CityState> trace = play(1);
    EXPECT_EQ(play(2), trace);
    EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const CityState& s) { return s.taskType == City::TaskBuild; }));
}

// A short garrison recruits before anything else; on easy one draw in about three stops the turn.
TEST_F(CityPlanning, AShortGarrisonRecruitsFirstAndEasyCitiesSometimesRest)
{
    City* city = cityOf(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}, {KindVault, 0}}, hex(4, 2));
    AIPlayer* player = start();
    struct Case {
        const char* name;
        int difficulty;
        size_t garrison;
        uint8_t mode;
        uint8_t task;  // with a draw of 35 or more on easy
    };
    for (const Case& c : {Case{"short garrison", 1, 1, 3, City::TaskRecruit}, Case{"building", 1, 4, 1, City::TaskBuild},
                          Case{"easy", 0, 4, 1, City::TaskBuild}}) {
        for (uint16_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(seed));
            GameModeSettings::instance()->setDifficulty(c.difficulty);
            city->cancelTask();
            city->garrison().clearUnits(false);
            fillGarrison(city, c.garrison);
            setGold(kComputer, 300);  // any unit, any first level
            player->cityAI().deleteAllPlanners();
            CityBuildPlanner::SavedFields fields;
            fields.mode = c.mode;
            CityBuildPlanner& planner = *player->cityAI().addRestoredPlanner(city, fields);
            planner.setPlan(0, 0, 0);
            Kestra::GameRandom::setState(seed, 3, 99, 4);
            const bool rests = c.difficulty == 0 && peekDraws(1)[0] % 100 < 35;
            planner.think();
            EXPECT_EQ(city->task().type, rests ? uint8_t(City::TaskNone) : c.task);
        }
    }
}

}  // namespace
