// City economy: what each building gives, income, gold caps, the human and computer turns, and a
// city's own turn with growth, refill, completions and repeated recruitment.
#include "tests/game/world/CitiesFixture.h"

#include "engine/core/GameRandom.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/CityListener.h"

#include <functional>
#include <string>

using namespace WorldTest;

namespace {

// Puts cities together from slot lists and compares gold, population, tasks and garrisons with
// sums worked out from the fixture's price table. An order is paid when it starts, processTurn()
// on the city moves it on, and its completion changes a slot or the garrison. A human treasury is
// settled by the manager's processTurn(), a computer's by the turn of its city. The treasury
// belongs to the owner and is shared by that owner's cities, so gold is set anew before a sum is
// checked. Changes to the price tables have to come before adopt(), which hands them over.
class CityEconomy : public CitiesFixture {};

TEST_F(CityEconomy, EachBuildingAndLevelGivesItsShare)
{
    adopt();
    struct Case {
        std::vector<City::Slot> slots;
        uint8_t cap, growth, quarry, inn;
        float market, tax;
        uint8_t base;
        float multiplier;
        uint8_t all, defence, attack;
    };
    // Levels do not simply add up. Mine 0 raises the tax to 1.5, Mine 1 also lifts the base from 5
    // to 35, and Mine 2 drops the base back to 5 for a multiplier of 1.1. A Well adds growth from
    // level 1 on, while Houses add 3 at level 1 and 6 at level 2.
    const Case cases[] = {
        {{{KindTownHall, 0}}, 25, 0, 0, 0, 0.0f, 1.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 1}}, 50, 0, 0, 0, 0.0f, 1.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 2}, {KindWell, 1}}, 120, 1, 0, 0, 0.0f, 1.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindWell, 0}, {KindHouses, 2}}, 25, 6, 0, 0, 0.0f, 1.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindQuarry, 0}, {KindInn, 1}}, 25, 0, 1, 6, 0.0f, 1.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindQuarry, 1}, {KindMarket, 2}}, 25, 0, 2, 0, 1.5f, 1.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindMine, 0}, {KindHouses, 1}}, 25, 3, 0, 0, 0.0f, 1.5f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindMine, 1}, {KindHouses, 1}}, 25, 3, 0, 0, 0.0f, 1.5f, 35, 1.0f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindMine, 2}}, 25, 0, 0, 0, 0.0f, 1.5f, 5, 1.1f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindFortification, 0}}, 25, 0, 0, 0, 0.0f, 1.0f, 5, 1.0f, 0, 1, 0},
        {{{KindTownHall, 0}, {KindFortification, 1}}, 25, 0, 0, 0, 0.0f, 1.0f, 5, 1.0f, 0, 1, 1},
        {{{KindTownHall, 0}, {KindFortification, 2}}, 25, 0, 0, 0, 0.0f, 1.0f, 5, 1.0f, 0, 2, 1},
        {{{KindTownHall, 0}, {KindPalace, 0}}, 45, 0, 0, 0, 0.0f, 2.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 0}, {KindBabel, 1}}, 65, 0, 0, 0, 0.0f, 3.0f, 5, 1.0f, 0, 0, 0},
        {{{KindTownHall, 2}, {KindWell, 2}, {KindCastle, 2}}, 180, 1, 0, 0, 0.0f, 1.0f, 5, 1.0f, 1, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // Each row gets a city of its own and the earlier ones stay in the nation, so these values
        // must come from the city's own slots alone.
        City* city = cityWith(kHuman, c.slots);
        EXPECT_EQ(city->populationCap(), c.cap);
        EXPECT_EQ(city->growthBonus(), c.growth);
        EXPECT_EQ(city->quarryTurnBonus(), c.quarry);
        EXPECT_EQ(city->innGold(), c.inn);
        EXPECT_EQ(city->marketRate(), c.market);
        EXPECT_EQ(city->taxRate(), c.tax);
        EXPECT_EQ(city->baseIncome(), c.base);
        EXPECT_EQ(city->incomeMultiplier(), c.multiplier);
        EXPECT_EQ(city->battleBonuses().all, c.all);
        EXPECT_EQ(city->battleBonuses().defence, c.defence);
        EXPECT_EQ(city->battleBonuses().attack, c.attack);
        // Every building but the free slots counts, at the list price of each of its levels.
        static const uint16_t kValueToLevel[3] = {100, 300, 600};
        // The sum runs over the levels already paid for: 100, 100 + 200, 100 + 200 + 300. A
        // TownHall of level 2 with a Well of level 1 is worth 600 + 300 = 900.
        uint16_t value = 0;
        for (const City::Slot& s : c.slots)
            value = uint16_t(value + kValueToLevel[s.level]);
        EXPECT_EQ(city->buildingCount(), c.slots.size());
        EXPECT_EQ(city->buildingsValue(), value);
    }
}

TEST_F(CityEconomy, IncomeCapacityAndTheCitysNet)
{
    adopt();
    // Population 20, tax 1.5 (Mine), market 1.0, Inn 6 a unit with 3 units, base 5: 18 + 20 + 30 + 5.
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindMine, 0}, {KindMarket, 1}, {KindInn, 1}});
    for (int i = 0; i < 3; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
    EXPECT_EQ(city->income(), 73);
    // Building upkeep base 100 + 100 + 200 + 200 = 600: 30 a turn on normal, 15 on easy.
    EXPECT_EQ(city->buildingUpkeepBase(), 600);
    EXPECT_EQ(city->netIncome(), 73 - 30);
    // The difficulty is read when the net is asked for, so the same city answers differently at
    // once: 600 x 0.05 on normal, 600 x 0.025 on easy.
    GameModeSettings::instance()->setDifficulty(0);
    EXPECT_EQ(city->netIncome(), 73 - 15);
    // A computer's buildings have no upkeep base, so its income is not reduced by them.
    EXPECT_EQ(cityWith(kComputer, {{KindTownHall, 0}, {KindMine, 0}})->buildingUpkeepBase(), 0);

    const uint16_t capacities[] = {120, 300, 600, 1000};
    // -1 stands for a city with no Vault, which still holds 120; the index is therefore shifted by
    // one.
    for (int vault = -1; vault <= 2; ++vault) {
        std::vector<City::Slot> slots = {{KindTownHall, 0}};
        if (vault >= 0)
            slots.push_back({KindVault, uint8_t(vault)});
        EXPECT_EQ(cityWith(kHuman, slots)->goldCapacity(), capacities[vault + 1]);
    }
}

// One human turn: income 5 + population, the TownHall's list price as the building base.
struct HumanTurn {
    const char* what;
    int difficulty;
    uint8_t population;
    // The TownHall's price is the whole building base here, so it sets the upkeep: 200 gold costs
    // 10 a turn on normal. The other two are the treasury before and after the turn.
    uint16_t townHallGold, goldBefore, goldAfter;
    bool bankrupt;
};

class HumanTurns : public CitiesFixture, public ::testing::WithParamInterface<HumanTurn> {};

TEST_P(HumanTurns, PayUpkeepOrGoBankrupt)
{
    const HumanTurn& t = GetParam();
    // Has to precede adopt(), which passes the table to the manager.
    specs[KindTownHall].gold = {t.townHallGold, 200, 300};
    adopt();
    GameModeSettings::instance()->setDifficulty(t.difficulty);
    makeMap(8, 4);
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    // Goes past the TownHall's cap of 25 on purpose, to choose the income freely. The turn counts
    // these citizens as they are: 100 of them bring 105.
    city->setPopulation(t.population);
    Army* army = addArmy(kHuman, hex(3, 3), {});
    army->restoreUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 7));
    // A unit down to its last man shows the floor: bankruptcy takes one man from the unit of 7 and
    // leaves this one at 1.
    army->restoreUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 1));
    setGold(kHuman, t.goldBefore);
    // Field army upkeep: 200 x 0.2.
    const int armyUpkeep = int(CitiesManager::humanUpkeep(0, army->upkeep(), 0));
    // Worked through: 40 citizens bring 45, a price of 200 costs 10 and the army 40, so the net is
    // -5. With 5 gold that ends at 0 and is bankrupt, with 50 it ends at 45 and is not. At the
    // cap, 100 + 105 - 2 - 40 = 163 is cut to 120. On easy, 30 x 0.025 = 0.75 is rounded down to
    // 0.
    cities().processTurn(kHuman);
    EXPECT_EQ(gold(kHuman), t.goldAfter) << t.what << " (army upkeep " << armyUpkeep << ")";
    EXPECT_EQ(army->units()[0]->men, t.bankrupt ? 6 : 7) << t.what;
    EXPECT_EQ(army->units()[1]->men, 1) << t.what;
}

// The army's two units cost 200 gold of base, 40 a turn on normal and 20 on easy.
INSTANTIATE_TEST_SUITE_P(CityEconomy, HumanTurns,
                         ::testing::Values(HumanTurn{"income 55 less 2 and 40", 1, 50, 40, 0, 13, false},
                                           HumanTurn{"easy: 30 x 0.025 is 0", 0, 15, 30, 5, 5, false},
                                           HumanTurn{"-5 with 5 gold is bankrupt", 1, 40, 200, 5, 0, true},
                                           HumanTurn{"net 0 with 0 gold is bankrupt too", 1, 40, 100, 0, 0, true},
                                           HumanTurn{"net 0 with gold left is not", 1, 40, 100, 7, 7, false},
                                           HumanTurn{"a deficit the treasury covers", 1, 40, 200, 50, 45, false},
                                           HumanTurn{"gold stops at the cap", 1, 100, 40, 100, 120, false}));

TEST_F(CityEconomy, AComputerIsPaidInItsCitysTurnAndSandboxKeepsTreasuries)
{
    adopt();
    City* theirs = cityWith(kComputer, {{KindTownHall, 0}});
    City* mine = cityWith(kHuman, {{KindTownHall, 0}});
    setGold(kComputer, 0);
    setGold(kHuman, 0);
    // The same call on both cities shows the difference: the computer's city pays its income in,
    // the human's leaves the treasury alone until the manager's turn for that nation.
    theirs->processTurn();
    mine->processTurn();
    EXPECT_EQ(gold(kComputer), 25);  // 20 citizens and the base 5, before the city grows
    EXPECT_EQ(gold(kHuman), 0);
    cities().processTurn(kComputer);
    EXPECT_EQ(gold(kComputer), 25 + 26);  // no upkeep; the city grew by 1
    // Sandbox mode is reached by storing a slot whose record has it set and loading that slot.
    GameModeSettings::Slot slot;
    slot.record.sandbox = true;
    GameModeSettings::instance()->setSlot(0, slot);
    GameModeSettings::instance()->loadSlot(0, false);
    ASSERT_TRUE(GameModeSettings::instance()->isSandboxMode());
    cities().processTurn(kComputer);
    cities().processTurn(kHuman);
    // In sandbox mode the manager's turn pays neither nation, so 51 and 0 stand as they were.
    EXPECT_EQ(gold(kComputer), 51);
    EXPECT_EQ(gold(kHuman), 0);
}

TEST_F(CityEconomy, ACitysTurnGrowsRefillsAndCompletesItsTask)
{
    adopt();
    City* plain = cityWith(kHuman, {{KindTownHall, 0}});
    City* busy = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 2}, {KindWell, 0}});
    plain->setPopulation(20);
    busy->setPopulation(20);
    plain->processTurn();
    // Growth is 1 by itself plus 6 from the Houses, which would make 27; the TownHall of level 0
    // stops it at 25.
    busy->processTurn();
    EXPECT_EQ(plain->population(), 21);
    EXPECT_EQ(busy->population(), 25);  // 7, but capped at 25
    plain->setPopulation(25);
    plain->processTurn();
    EXPECT_EQ(plain->population(), 25);

    // Refill; the fresh mark set and the capture mark cleared.
    plain->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 3), true);
    // Both marks start opposite to what the turn should leave, so an untouched flag would be
    // noticed.
    plain->setFlag(City::FlagRecentlyCaptured, true);
    plain->setFlag(City::FlagGarrisonFresh, false);
    plain->processTurn();
    EXPECT_EQ(plain->garrison().units()[0]->men, 10);
    EXPECT_FALSE(plain->isRecentlyCaptured());
    EXPECT_TRUE(plain->flags() & City::FlagGarrisonFresh);

    // A TownHall upgrade (3 turns for level 1, one less with a Quarry) opens slot 6 when it completes.
    City* growing = cityWith(kHuman, {{KindTownHall, 0}, {KindQuarry, 0}, {KindVault, 2}});
    setGold(kHuman, 300);
    growing->startUpgrade(*growing->buildingInSlot(0), false);
    // Paid in full at the start: 300 less the 200 of level 1.
    EXPECT_EQ(gold(kHuman), 100);
    EXPECT_EQ(growing->taskTurnsNeeded(), 2);
    growing->processTurn();
    // A null slot is closed, while a free one is an object that answers isEmptySlot(). After one
    // of the two turns slot 6 is still closed.
    EXPECT_EQ(growing->buildingInSlot(6), nullptr);
    growing->processTurn();
    EXPECT_FALSE(growing->hasTask());
    EXPECT_EQ(growing->buildingInSlot(0)->level(), 1);
    ASSERT_NE(growing->buildingInSlot(6), nullptr);
    EXPECT_TRUE(growing->buildingInSlot(6)->isEmptySlot());
    EXPECT_EQ(growing->populationCap(), 50);
    // A build completes into its slot.
    setGold(kHuman, 100);
    growing->startBuilding(KindInn, 6, false);
    // A new Inn takes the 2 turns of level 0, less one for the Quarry, so a single turn completes
    // it.
    EXPECT_EQ(growing->taskTurnsNeeded(), 1);
    growing->processTurn();
    EXPECT_EQ(growing->buildingInSlot(6)->kind(), KindInn);
    EXPECT_EQ(growing->innGold(), 4);
}

TEST_F(CityEconomy, ACitysRulesRunWithNoScreenServiceUp)
{
    // No layers or atlases (and no dialog or menu: this program links no toolkit, which the check
    // WorldTestsStayInTheirLayer holds): a player's orders, a turn and a demolition are the city's
    // own business, and nothing of a screen is made for them.
    LayersManager::destroy();
    AtlasesManager::destroy();
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}, {KindVault, 2}});
    setGold(kHuman, 1000);
    city->startUpgrade(*city->buildingInSlot(1), false);
    ASSERT_TRUE(city->hasTask());
    EXPECT_EQ(gold(kHuman), 800);
    // There is no Quarry here, so level 1 of the Houses takes its full 3 turns.
    for (int turn = 0; turn < 3; ++turn)
        city->processTurn();
    EXPECT_EQ(city->buildingInSlot(1)->level(), 1);
    city->orderBuild(KindInn, 3);
    city->cancelTask();
    // The slot is left free rather than closed, and it becomes the selected one.
    city->demolishSlot(1);
    EXPECT_TRUE(city->buildingInSlot(1)->isEmptySlot());
    EXPECT_EQ(city->selectedSlot(), 1);
    // existing() still being null means that none of the calls above brought the manager up again.
    EXPECT_EQ(LayersManager::existing(), nullptr);
    EXPECT_EQ(AtlasesManager::existing(), nullptr);
}

TEST_F(CityEconomy, AHumansOrderSpendsOneActionOfALimitedTurnAndAComputersNone)
{
    adopt();
    // The comma runs the order, drops what it returns and answers with hasTask() instead, so that
    // the three kinds of order can be judged alike.
    const struct {
        const char* what;
        std::function<bool(City&, bool)> order;  // true when the order was taken
    } orders[] = {
        {"build", [](City& c, bool ai) { return c.startBuilding(KindInn, 3, ai), c.hasTask(); }},
        {"upgrade", [](City& c, bool ai) { return c.startUpgrade(*c.buildingInSlot(1), ai), c.hasTask(); }},
        {"recruit", [](City& c, bool ai) { return c.startRecruiting(5, {.repeat = false, .ai = ai}); }},
    };
    GameModeSettings* settings = GameModeSettings::instance();
    for (const auto& o : orders)
        for (const bool ai : {false, true}) {
            SCOPED_TRACE(std::string(o.what) + (ai ? " by a computer" : " by a human"));
            // Sets the count of actions left to 3 afresh for each round, so one round's spending
            // does not reach the next.
            settings->setActionLimit(3);
            setGold(kHuman, 1000);
            City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}, {KindVault, 2}});
            ASSERT_TRUE(o.order(*city, ai));
            EXPECT_EQ(settings->actionsLeft(), ai ? 3 : 2);
            // Only the count is of interest here: the result can still be true, because the first
            // order's task is running.
            o.order(*city, ai);  // refused: the city is busy
            EXPECT_EQ(settings->actionsLeft(), ai ? 3 : 2);
        }
    // A limit of 0 means no limit: the order is taken although no actions are left, and the count
    // does not go below 0.
    settings->setActionLimit(0);
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}, {KindVault, 2}});
    ASSERT_TRUE(orders[0].order(*city, false));
    EXPECT_EQ(settings->actionsLeft(), 0) << "no limit, nothing counted";
}

// Writes down what a view hears of its city, one letter a report: M the map's part changed,
// O a new owner (L while loading), S a slot changed, D the city deleted.
struct RecordingView : CityListener {
    // One string keeps both order and number of reports, so a doubled or swapped one fails the
    // comparison.
    std::string heard;
    void onSlotChanged(uint8_t) override { heard += 'S'; }
    void onMapChanged() override { heard += 'M'; }
    void onOwnerChanged(bool whileLoading) override { heard += whileLoading ? 'L' : 'O'; }
    void onCityDestroyed(City&) override { heard += 'D'; }
};

TEST_F(CityEconomy, RulesThatChangeWhatTheMapShowsTellEveryViewAndNeedNone)
{
    LayersManager::destroy();
    AtlasesManager::destroy();
    adopt();
    setGold(kHuman, 1000);
    struct Case {
        const char* rule;
        std::function<void(City&)> run;
        // Confirms that the rule had its effect; otherwise a rule that did nothing could look like
        // a silent one.
        std::function<bool(const City&)> ran;
        std::string heard;
    };
    // One rule gives one map report even when several things change: the second case empties the
    // garrison and also grows the city, yet only one M is heard. A finished building reports its
    // slot before the map, and a change of owner sends no separate M for the lost garrison.
    const Case cases[] = {
        {"a turn's growth", [](City& c) { c.processTurn(); },
         [](const City& c) { return c.population() > 20; }, "M"},
        {"a garrison emptied and a turn", [](City& c) { c.garrison().clearUnitsQuietly(); c.processTurn(); },
         [](const City& c) { return c.isGarrisonEmpty(); }, "M"},
        {"a Fortification finished", [](City& c) { c.setBuildingInSlot(KindFortification, 2); },
         [](const City& c) { return c.buildingLevel(KindFortification) == 0; }, "SM"},
        {"a change of owner", [](City& c) { cities().transferCity(kComputer, &c); },
         [](const City& c) { return c.ownerKey() == kComputer && c.isGarrisonEmpty(); }, "O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // With no view the rule runs the same, and nothing of a picture is made for it.
        City* alone = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}});
        alone->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
        c.run(*alone);
        EXPECT_TRUE(c.ran(*alone));
        EXPECT_TRUE(alone->listeners().empty());

        // Both views hear it, once; one taken off hears nothing more.
        City* shown = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}});
        shown->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
        RecordingView screen, map, gone;
        for (RecordingView* view : {&screen, &map, &gone})
            shown->addListener(view);
        // A second registration of the same view must not double its reports.
        shown->addListener(&map);
        shown->removeListener(&gone);
        c.run(*shown);
        EXPECT_TRUE(c.ran(*shown));
        EXPECT_EQ(map.heard, c.heard);
        EXPECT_EQ(screen.heard, c.heard);
        EXPECT_EQ(gone.heard, "");
        // The views are locals of this round while the city lives on in the manager, so they must
        // be off its list before they are destroyed.
        shown->removeListener(&screen);
        shown->removeListener(&map);
    }
    EXPECT_EQ(LayersManager::existing(), nullptr);
    EXPECT_EQ(AtlasesManager::existing(), nullptr);

    // A deleted city tells its views, last.
    RecordingView view;
    {
        // This city is owned here and not by the manager, so the end of the block deletes it. The
        // view is declared outside the block because it has to outlive the city to hear the D.
        auto city = std::make_unique<City>("Ur", kHuman);
        city->addListener(&view);
        city->changeOwner(kComputer, false);
    }
    EXPECT_EQ(view.heard, "OD");
}

TEST_F(CityEconomy, RecruitsJoinWithTheFortificationsExperienceAndAreHeldWhileTheGarrisonIsFull)
{
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindFortification, 2}, {KindVault, 2}});
    setGold(kHuman, 1000);
    ASSERT_TRUE(city->startRecruiting(5, {.repeat = false, .ai = false}));
    EXPECT_EQ(gold(kHuman), 900);
    // A recruit takes 5 citizens from the city along with the 100 gold, both when the order is
    // given.
    EXPECT_EQ(city->population(), 15);
    city->processTurn();
    city->processTurn();
    ASSERT_EQ(city->garrisonSize(), 1u);
    EXPECT_EQ(city->garrison().units()[0]->experience, 5);
    EXPECT_EQ(city->garrison().units()[0]->type, 5);
    EXPECT_FALSE(city->hasTask());

    // Finished into a full garrison: held at its turns, paid once, joining when a unit leaves.
    ASSERT_TRUE(city->startRecruiting(6, {.repeat = false, .ai = false}));
    // With the recruit already there these make six, which fills the garrison.
    for (int i = 0; i < 5; ++i)
        city->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
    const uint16_t paid = gold(kHuman);
    // Twice the turns the unit needs: the finished task neither counts past its goal nor pays
    // again.
    for (int turn = 0; turn < 4; ++turn)
        city->processTurn();
    EXPECT_TRUE(city->hasTask());
    EXPECT_EQ(city->taskTurnsDone(), city->taskTurnsNeeded());
    EXPECT_EQ(gold(kHuman), paid);
    std::vector<std::unique_ptr<UnitLite>> kept;
    // Copies all but the first unit before the clearing destroys the originals, which leaves one
    // place free when they are put back.
    for (size_t i = 1; i < city->garrisonSize(); ++i)
        kept.push_back(std::make_unique<UnitLite>(*city->garrison().units()[i]));
    city->garrison().clearUnitsQuietly();
    for (auto& unit : kept)
        city->garrison().restoreUnit(std::move(unit));
    city->processTurn();
    EXPECT_FALSE(city->hasTask());
    EXPECT_EQ(city->garrison().units().back()->type, 6);

    // A computer's recruitment: its repeat mark goes when it completes.
    City* theirs = cityWith(kComputer, {{KindTownHall, 0}, {KindVault, 2}});
    setGold(kComputer, 500);
    ASSERT_TRUE(theirs->aiRecruit(2));
    // Sets the repeat mark on a computer's order to show that completion clears it and the task
    // ends instead of starting over.
    theirs->setRepeatRecruitment();
    theirs->processTurn();
    theirs->processTurn();
    EXPECT_FALSE(theirs->hasTask());
    EXPECT_FALSE(theirs->flags() & City::FlagRepeatRecruit);
    EXPECT_FALSE(theirs->isAIRecruit());
}

TEST_F(CityEconomy, ARepeatedRecruitmentPaysAgainWaitsAndResumes)
{
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 2}, {KindVault, 2}});
    city->setPopulation(100);
    // Enough for one unit at 100 but not for two, so the repeat has to stop after the first.
    setGold(kHuman, 150);
    ASSERT_TRUE(city->startRecruiting(0, {.repeat = true, .ai = false}));
    EXPECT_EQ(gold(kHuman), 50);
    city->processTurn();
    city->processTurn();  // the first joins; 50 gold cannot pay the next: it waits
    EXPECT_EQ(city->garrisonSize(), 1u);
    EXPECT_TRUE(city->isRecruitWaiting());
    EXPECT_EQ(city->taskTurnsDone(), 0);
    EXPECT_EQ(gold(kHuman), 50);
    // Cancelling a waiting repeat gives nothing back.
    City* other = cityWith(kHuman, {{KindTownHall, 2}});
    other->setPopulation(100);
    setGold(kHuman, 100);
    ASSERT_TRUE(other->startRecruiting(1, {.repeat = true, .ai = false}));
    other->processTurn();
    other->processTurn();
    ASSERT_TRUE(other->isRecruitWaiting());
    // Both cities draw on this one treasury, so only the city being looked at is given turns. The
    // waiting round was never paid for, and a refund would show here as 150.
    setGold(kHuman, 50);
    other->cancelTask();
    EXPECT_EQ(gold(kHuman), 50);
    EXPECT_FALSE(other->hasTask());
    // Gold arrives: the first turn with gold and room pays and goes on.
    setGold(kHuman, 130);
    city->processTurn();
    EXPECT_FALSE(city->isRecruitWaiting());
    EXPECT_EQ(gold(kHuman), 30);
    // The turn that pays also counts: 130 - 100 leaves 30 and one of the two turns is done. The
    // next turn completes the unit, and 30 gold cannot pay for a third.
    EXPECT_EQ(city->taskTurnsDone(), 1);
    city->processTurn();
    EXPECT_EQ(city->garrisonSize(), 2u);
    EXPECT_TRUE(city->isRecruitWaiting());
}

TEST_F(CityEconomy, WhatACityOffersAndTheComputersOrdersCancelFirst)
{
    // Two levels make level 1 the Inn's last, which is what the checks on upgrades rely on.
    specs[KindInn].levelCount = 2;
    adopt();
    City* full = cityWith(kHuman, {{KindTownHall, 0}, {KindHouses, 0}, {KindWell, 0}, {KindInn, 1},
                                   {KindMarket, 0}, {KindMine, 0}});
    setGold(kHuman, 1000);
    // All six slots that a TownHall of level 0 leaves open are taken, so nothing new fits. With
    // false the list also holds next levels and a new building for which no slot is free.
    EXPECT_TRUE(full->buildableKinds(true).empty());
    EXPECT_TRUE(full->canUpgradeAny());
    EXPECT_FALSE(full->canUpgrade(KindInn));  // level 1 of two
    const std::set<BuildingLevel> offered = full->buildableKinds(false);
    EXPECT_TRUE(offered.count({KindHouses, 1}));
    EXPECT_FALSE(offered.count({KindInn, 2}));
    EXPECT_TRUE(offered.count({KindPalace, 0}));  // tribe 1's wonder
    EXPECT_FALSE(offered.count({KindCastle, 0}));

    // The wonder is not offered while the nation builds or holds one.
    City* theirs = cityWith(kComputer, {{KindTownHall, 0}, {KindVault, 2}});
    City* second = cityWith(kComputer, {{KindTownHall, 0}});
    setGold(kComputer, 1000);
    const int wonder = wonderKindForNation(kComputer);
    EXPECT_TRUE(second->buildableKinds(true).count({wonder, 0}));
    ASSERT_TRUE(theirs->aiBuild(wonder));
    // The wonder counts for the nation from the order on, not from its completion, so a second
    // city cannot start one in the meantime.
    EXPECT_EQ(cities().playerCities(kComputer).ownsWonder, 1);
    EXPECT_FALSE(second->buildableKinds(true).count({wonder, 0}));
    // A computer's order cancels the running task, with its refund, before it starts.
    const uint16_t before = gold(kComputer);
    ASSERT_TRUE(theirs->aiUpgrade(KindTownHall));
    EXPECT_EQ(theirs->task().type, City::TaskUpgrade);
    // The 100 paid for the wonder comes back before the 200 for the TownHall's level 1 is taken.
    // With 900 before, that leaves 800, and the cancelled wonder is no longer counted.
    EXPECT_EQ(gold(kComputer), before + 100 - 200);
    EXPECT_EQ(cities().playerCities(kComputer).ownsWonder, 0);
    ASSERT_TRUE(theirs->aiRecruit(0));
    EXPECT_EQ(theirs->task().type, City::TaskRecruit);
    // Measured from the same 900: the upgrade returns its 200 to the 800 left, then the unit costs
    // 100, which makes 900 again.
    EXPECT_EQ(gold(kComputer), before + 100 - 100);
}

TEST_F(CityEconomy, ARandomFreeSlotIsFoundEvenAboveTheTownHallsReach)
{
    adopt();
    // A fixed state makes the draws repeatable.
    Kestra::GameRandom::setState(1, 2, 3, 4);
    City* city = cityWith(kHuman, {{KindTownHall, 1}, {KindHouses, 0}, {KindWell, 0}, {KindInn, 0},
                                   {KindMarket, 0}, {KindMine, 0}, {KindQuarry, 0}});
    // A TownHall of level 1 opens slots 0 to 6 and all seven are built on, so there is nothing to
    // draw from.
    EXPECT_EQ(city->randomEmptySlot(), City::kNoSlot);
    std::array<City::Slot, City::kSlotCount> slots = {{{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {15, 0}}};
    City lonely("Lonely", kHuman, slots, {});
    // Slot 7 is the only one the search can return here, so the answer is the same whatever is
    // drawn.
    EXPECT_EQ(lonely.randomEmptySlot(), 7);
    City* open = cityWith(kHuman, {{KindTownHall, 0}});
    const uint8_t drawn = open->randomEmptySlot();
    // Going back to the same state must give the same slot, which shows that the choice hangs on
    // GameRandom and the unchanged city alone.
    Kestra::GameRandom::setState(1, 2, 3, 4);
    EXPECT_EQ(open->randomEmptySlot(), drawn);
    EXPECT_TRUE(open->buildingInSlot(drawn)->isEmptySlot());
}

}  // namespace
