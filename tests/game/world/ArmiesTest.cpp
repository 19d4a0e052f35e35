// Armies and units without a window: the unit-type rules, the army's 14-byte record, movement and
// the map figure, and the registry's quotas, strength ranking and moves (what the AI hears of
// armies is in tests/game/ai/WorldReportsTest.cpp, their battle units in tests/game/battle).
#include "tests/game/world/WorldKits.h"

#include "engine/core/GameRandom.h"

#include <set>
#include <string>

using namespace WorldTest;

namespace {

// Gives the army's saved bytes. The result is empty when the army's owner or position does not fit
// the record, so check the size before indexing into it.
std::vector<uint8_t> written(Army& army)
{
    return army.record();
}

// Type 29 is read back as no unit. A test that names fewer than six units therefore leaves the
// rest of the record empty, because omitted array entries take these defaults.
struct Unit {
    uint32_t type = 29, experience = 0, men = 0;
};
// The fields of a record before encoding, held wider than their bytes. Spy id 3 names nobody while
// three players are registered (ids 0 to 2), so by default the record has no spies.
struct RecordFields {
    uint32_t owner = 0, refilled = 0, turnOver = 0, column = 0, row = 0;
    uint32_t spied[2] = {3, 3};
    Unit units[6];
};
// Encodes the fields directly, without an Army behind them, so that a test can build records that
// Army::read must refuse, such as a unit of eleven men.
std::vector<uint8_t> record(const RecordFields& a)
{
    Army::Record r{.ownerId = uint8_t(a.owner), .refilled = a.refilled != 0, .turnOver = a.turnOver != 0,
                   .column = uint8_t(a.column), .row = uint8_t(a.row), .spiedBy = {uint8_t(a.spied[0]), uint8_t(a.spied[1])}};
    // Indexes a.units too, so kMaxUnits must not grow beyond the six entries declared there.
    for (size_t i = 0; i < Army::kMaxUnits; ++i)
        r.units[i] = {uint8_t(a.units[i].type), uint8_t(a.units[i].experience), uint8_t(a.units[i].men)};
    return Army::encode(r);
}

using ArmiesTest = ArmiesFixture;

TEST(UnitTypes, EveryTypeHasItsClassGradeMovementAndNations)
{
    // {class, grade, movement, the one nation it is kept for (-1 none), the nations kept from it}
    struct Row {
        int unitClass, grade, movement, onlyFor;
        std::set<int> notFor;
    };
    // The index is the unit type, so the order of the rows matters. A type kept for one nation has
    // a counterpart kept from it: type 4 is for nation 15 alone and type 5 for the others, and
    // type 8 is replaced by type 9 for nation 3 and by type 10 for nation 12.
    const Row rows[28] = {
        {1, 0, 6, -1, {}},      {0, 0, 8, -1, {}},      {1, 1, 6, -1, {}},      {0, 1, 8, -1, {}},
        {1, 2, 6, 15, {}},      {1, 2, 6, -1, {15}},    {0, 2, 8, -1, {}},      {0, 2, 8, -1, {}},
        {1, 3, 6, -1, {3, 12}}, {1, 3, 6, 3, {}},       {1, 3, 6, 12, {}},      {0, 3, 8, -1, {}},
        {0, 4, 8, -1, {}},      {3, 1, 12, -1, {11, 16}}, {3, 1, 12, 11, {}},   {2, 2, 12, 16, {}},
        {2, 2, 12, -1, {}},     {3, 2, 12, -1, {}},     {3, 2, 12, -1, {}},     {3, 3, 12, -1, {}},
        {2, 4, 12, -1, {}},     {2, 5, 12, -1, {}},     {4, 1, 8, -1, {}},      {4, 1, 8, -1, {}},
        {4, 2, 8, -1, {}},      {4, 3, 8, -1, {}},      {4, 4, 8, -1, {13}},    {4, 4, 8, 13, {}},
    };
    for (int type = 0; type < 28; ++type) {
        SCOPED_TRACE(type);
        const Row& row = rows[type];
        EXPECT_EQ(ArmiesManager::unitClassOfType(type), row.unitClass);
        EXPECT_EQ(ArmiesManager::unitGrade(type), row.grade);
        EXPECT_EQ(ArmiesManager::movementOfClass(row.unitClass), row.movement);
        for (int key = 0; key < 44; ++key) {
            // A type with an owner nation is available to that key alone, and its notFor set is
            // not looked at. Without an owner, whoever is not listed in notFor may have it.
            const bool available = row.onlyFor >= 0 ? key == row.onlyFor : !row.notFor.count(key);
            EXPECT_EQ(ArmiesManager::isUnitAvailableTo(type, key), available) << "nation " << key;
        }
    }
    // Numbers on both sides of the table's 0 to 27 must give harmless answers instead of reading
    // outside it: class 100, grade 0 and no nation restriction.
    for (int type : {-1, 28, 29, 30, 31}) {
        EXPECT_EQ(ArmiesManager::unitClassOfType(type), 100);
        EXPECT_EQ(ArmiesManager::unitGrade(type), 0);
        EXPECT_TRUE(ArmiesManager::isUnitAvailableTo(type, 3));
    }
    // Class 100 stands for no unit and 5 is just past the highest class in the table. Both give
    // 255, which the slowest-unit search can treat as slower than nothing.
    EXPECT_EQ(ArmiesManager::movementOfClass(100), 255);
    EXPECT_EQ(ArmiesManager::movementOfClass(5), 255);
}

TEST_F(ArmiesTest, TiersBonusesAndValuesFollowTheTypeAndExperience)
{
    // Type 0: a shooter (ranged 4, range 3, ammunition 5); type 1: no ranged attack; type 2: a
    // ranged attack without ammunition.
    UnitTypeStats shooter{1, 3, 2, 2, 2, 4, 3, 5};
    UnitTypeStats plain{0, 4, 3, 1, 5, 0, 0, 0};
    UnitTypeStats dry{1, 3, 1, 1, 1, 6, 2, 0};
    adoptUnits({{0, shooter}, {1, plain}, {2, dry}});
    const ArmiesManager* armies = ArmiesManager::instance();

    // Tier 1 raises the third and fourth values and an existing ranged attack by 1. Tier 2 adds 1
    // to the fifth value as well but does not raise the others again: the shooter's 2, 2, 2, 4
    // becomes 3, 3, 2, 5 and then 3, 3, 3, 5.
    const struct {
        int type, tier;
        UnitTypeStats expected;
    } tiers[] = {
        {0, 0, shooter},
        {0, 1, {1, 3, 3, 3, 2, 5, 3, 5}},
        {0, 2, {1, 3, 3, 3, 3, 5, 3, 5}},
        {1, 1, {0, 4, 4, 2, 5, 0, 0, 0}},  // no ranged attack to raise
        {1, 2, {0, 4, 4, 2, 6, 0, 0, 0}},
        {27, 0, {4, 3, 1, 0, 0, 0, 0, 0}},
        {28, 2, {100, 0, 1, 1, 1, 0, 0, 0}},  // no row: nothing but the tier
    };
    for (const auto& c : tiers)
        EXPECT_EQ(armies->unitTypeStats(c.type, c.tier), c.expected) << c.type << " tier " << c.tier;

    UnitTypeStats row = shooter;
    // Bonuses of 1, 2 and 3 together add 4 to the third and fourth values and to the ranged
    // attack, and 3 to the fifth: 2, 2, 2, 4 becomes 6, 6, 5, 8. Range and ammunition stay as they
    // were.
    ArmiesManager::applyStatBonuses(row, 1, 2, 3);
    EXPECT_EQ(row, (UnitTypeStats{1, 3, 6, 6, 5, 8, 3, 5}));
    row = plain;
    ArmiesManager::applyStatBonuses(row, 1, 2, 3);
    // A bonus strengthens a ranged attack but does not create one, so 0 stays 0.
    EXPECT_EQ(row.rangedAttack, 0);

    // The value sums the third, fourth and fifth stats, the ranged attack and the range, 13 here.
    // Class, the second stat and the ammunition count are not added.
    EXPECT_FLOAT_EQ(armies->unitValue(0, 0), 2 + 2 + 2 + 4 + 3);
    EXPECT_FLOAT_EQ(armies->unitValue(2, 0), 1 + 1 + 1);  // ranged attack and range need ammunition
    // Tier 2 turns 1, 1, 1 into 2, 2, 2; the ranged attack of 6 still counts for nothing without
    // ammunition.
    EXPECT_FLOAT_EQ(armies->unitValue(2, 2), 2 + 2 + 2);
    EXPECT_FLOAT_EQ(armies->unitValue(28, 0), 0);
    // The maximum is taken at the top tier: the shooter reaches 17 there, ahead of type 1 with 4 +
    // 2 + 6 = 12.
    EXPECT_FLOAT_EQ(armies->maxUnitValue(), 3 + 3 + 3 + 5 + 3);

    // A unit's stats: bonuses, then its tier; its strength scales its value by its men.
    UnitLite veteran(1, 0, 5, 5);
    // Experience 5 is tier 2, which gives 3, 3, 3, 5. The bonuses 1, 0 and 1 then add 2, 2, 1 and
    // 2.
    EXPECT_EQ(veteran.stats(1, 0, 1), (UnitTypeStats{1, 3, 5, 5, 4, 7, 3, 5}));
    // Five men of ten halve the value: 17 * 0.5 = 8.5. The bonuses passed to stats() above play no
    // part in it.
    EXPECT_FLOAT_EQ(veteran.strength(), armies->unitValue(0, 2) * 0.5f);
    // Covers both sides of the tier limits at 2 and 5, and the cap at 20: 19 + 5 stays at 20
    // instead of becoming 24.
    const struct {
        uint8_t experience, add, after;
        int tier;
    } experience[] = {{0, 1, 1, 0}, {1, 1, 2, 1}, {4, 0, 4, 1}, {4, 1, 5, 2}, {19, 5, 20, 2}, {20, 1, 20, 2}};
    for (const auto& c : experience) {
        UnitLite unit(1, 1, c.experience, 10);
        unit.addExperience(c.add);
        EXPECT_EQ(unit.experience, c.after) << int(c.experience) << " + " << int(c.add);
        EXPECT_EQ(unit.experienceTier(), c.tier) << int(c.experience) << " + " << int(c.add);
    }
    EXPECT_EQ(UnitLite::experienceThreshold(1), 2);
    EXPECT_EQ(UnitLite::experienceThreshold(2), 5);
    EXPECT_EQ(UnitLite::experienceThreshold(0), 0);
}

TEST_F(ArmiesTest, TheRecordHasItsGoldenBytesAndReadsBackToTheSameBytes)
{
    registerPlayers();
    // The position must lie on a map, because reading a record refuses columns and rows outside
    // it.
    makeMap(8, 6);
    Army army(3, false, 0);  // key 3 is id 2
    army.addUnit(std::make_unique<UnitLite>(3, 1, 2, 10), true);
    army.setPosition(hex(5, 3));
    // Gives the army its movement points. One without points left is saved with its turn-over bit
    // set, which would change the bytes below.
    army.startTurn();
    // Literal bytes catch a change of layout that a round trip would miss, namely one made in
    // writing and reading alike.
    const std::vector<uint8_t> golden = {0x20, 0x50, 0xFC, 0x22, 0xAE, 0x80, 0x3A,
                                         0x00, 0xE8, 0x03, 0xA0, 0x0E, 0x80, 0x00};
    EXPECT_EQ(written(army), golden);

    // Starts with a different owner and no units, so what is checked below can have come only from
    // the bytes.
    Army read(15, false, 0);
    ASSERT_TRUE(read.read(golden));
    EXPECT_EQ(read.owner(), 3);
    EXPECT_EQ(read.position(), hex(5, 3));
    ASSERT_EQ(read.unitCount(), 1u);
    EXPECT_EQ(read.units()[0]->experience, 2);
    // The points left are not part of the record. With neither the refilled nor the turn-over bit
    // set, the army gets the full allowance of its class, 8 for class 0.
    EXPECT_EQ(read.movementLeft(), 8);
    EXPECT_EQ(written(read), golden);
}

TEST_F(ArmiesTest, RecordsKeepWhatIsSavedAndReadTheRestAsNone)
{
    // The two spies have to be human players, since read() drops a spy that is not.
    registerPlayers(true);
    makeMap(8, 6);
    Player* first = PlayersManager::instance()->playerByKey(GameData::TribeKey(1));
    Player* second = PlayersManager::instance()->playerByKey(GameData::TribeKey(2));
    // Builds an army in the state a case asks for. Experience and men are derived from the type so
    // that units differ yet stay within 20 and 10: type 21 gets experience 0 and 10 men.
    auto army = [](std::vector<int> types, int moved, bool refilled, bool finished, std::vector<Player*> spies) {
        auto a = std::make_unique<Army>(3, false, 0);
        for (int type : types)
            a->addUnit(std::make_unique<UnitLite>(3, type, uint8_t(type % 21), uint8_t(type % 11)), true);
        a->setPosition(hex(7, 4));
        // Must come before the spending and the flags, because starting a turn restores the
        // movement points.
        a->startTurn();
        for (int i = 0; i < moved; ++i)
            a->spendMovement(1);
        if (refilled)
            a->refill(false);
        if (finished)
            a->finishTurn();
        for (Player* spy : spies)
            a->addSpiedBy(spy);
        return a;
    };
    // movementAfter is what the army has once read back, not what it had when saved. The partly
    // moved army had 3 of 6 points left and returns with 6, while spent, finished and refilled
    // ones return with 0.
    const struct {
        const char* name;
        std::unique_ptr<Army> army;
        uint8_t refilledBit, turnOverBit, movementAfter;
    } cases[] = {
        {"untouched", army({1}, 0, false, false, {}), 0, 0, 8},
        {"partly moved", army({1, 2}, 3, false, false, {}), 0, 0, 6},
        {"spent", army({1}, 8, false, false, {}), 0, 1, 0},
        {"finished", army({1}, 0, false, true, {}), 0, 1, 0},
        {"refilled", army({1}, 0, true, false, {}), 1, 0, 0},
        {"two spies, six veterans", army({20, 21, 0, 19, 9, 10}, 0, false, false, {second, first}), 0, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = written(*c.army);
        ASSERT_EQ(bytes.size(), 14u);
        // The refilled flag is bit 3 of the first byte and the turn-over flag is bit 2.
        EXPECT_EQ((bytes[0] >> 3) & 1, c.refilledBit);
        EXPECT_EQ((bytes[0] >> 2) & 1, c.turnOverBit);
        Army read(15, false, 0);
        ASSERT_TRUE(read.read(bytes));
        EXPECT_EQ(read.movementLeft(), c.movementAfter);
        // Compares the order too: the last case adds the second player before the first.
        EXPECT_EQ(read.spiedBy(), c.army->spiedBy());
        ASSERT_EQ(read.unitCount(), c.army->unitCount());
        for (size_t i = 0; i < read.unitCount(); ++i) {
            EXPECT_EQ(read.units()[i]->type, c.army->units()[i]->type);
            EXPECT_EQ(read.units()[i]->experience, c.army->units()[i]->experience);
            EXPECT_EQ(read.units()[i]->men, c.army->units()[i]->men);
        }
        // Writing again must give the same bytes, so nothing saved is lost or altered by reading.
        EXPECT_EQ(written(read), bytes);
    }

    // Entries that are no unit and spies that are no human are read as none; a placeholder stays
    // in its place.
    RecordFields odd{.owner = 2, .column = 3, .row = 2, .spied = {2, 1},
                     .units = {{29, 0, 0}, {28, 3, 3}, {4, 1, 9}, {30, 0, 0}, {31, 20, 10}, {5, 0, 1}}};
    Army read(15, false, 0);
    ASSERT_TRUE(read.read(record(odd)));
    // Id 2 is nation 3, which is not human, so the first spy entry is dropped and the second, id
    // 1, remains.
    EXPECT_EQ(read.spiedBy(), std::vector<Player*>{second});
    // Types 28 and 29 are dropped and later units move up: three of the six entries remain, with
    // the placeholder between types 4 and 5.
    ASSERT_EQ(read.unitCount(), 3u);
    EXPECT_EQ(read.units()[0]->type, 4);
    EXPECT_EQ(read.units()[1]->type, UnitLite::kPlaceholder);
    EXPECT_EQ(read.units()[2]->type, 5);
}

TEST_F(ArmiesTest, DamagedRecordsAndUnsavableArmiesAreRefused)
{
    registerPlayers();
    makeMap(8, 6);
    // Three players and an 8 by 6 map make the highest good values id 2, column 7 and row 5. The
    // first cases go one step past these limits, the others far past them or past the limits for
    // men and experience.
    const struct {
        const char* name;
        RecordFields fields;
    } refused[] = {
        {"owner id 3 of three players", {.owner = 3, .units = {{1, 0, 10}}}},
        {"owner id 15", {.owner = 15, .units = {}}},
        {"column 8 of an 8-wide map", {.owner = 0, .column = 8, .row = 0, .units = {}}},
        {"row 6 of a 6-high map", {.owner = 0, .column = 0, .row = 6, .units = {}}},
        {"column 63", {.owner = 0, .column = 63, .row = 63, .units = {}}},
        {"eleven men", {.owner = 0, .units = {{1, 0, 11}}}},
        {"experience 21", {.owner = 0, .units = {{1, 21, 10}}}},
    };
    for (const auto& c : refused) {
        // The army already has an owner and a unit of its own, so a read that changed it before
        // finding the fault would show.
        Army army(2, false, 0);
        army.addUnit(std::make_unique<UnitLite>(2, 3, 0, 7), true);
        EXPECT_FALSE(army.read(record(c.fields))) << c.name;
        EXPECT_EQ(army.owner(), 2) << c.name << ": nothing is changed";
        EXPECT_EQ(army.unitCount(), 1u) << c.name;
    }
    Army shortRecord(2, false, 0);
    // One byte short of the 14 a record needs.
    EXPECT_FALSE(shortRecord.read(std::vector<uint8_t>(13, 0)));
    EXPECT_FALSE(shortRecord.read({}));

    // The record would name the wrong owner or hex: the save fails instead.
    Army stranger(40, false, 0);
    stranger.setPosition(hex(1, 1));
    EXPECT_TRUE(written(stranger).empty());
    Army farAway(1, false, 0);
    // Columns and rows are saved up to 63; 64 is the first value that does not fit.
    farAway.setPosition(hex(64, 2));
    EXPECT_TRUE(written(farAway).empty());
    farAway.setPosition(hex(2, 64));
    EXPECT_TRUE(written(farAway).empty());
    // Writing checks what the record can hold, not the size of the map: (63, 63) is saved although
    // the map is 8 by 6, and reading it back here would be refused.
    farAway.setPosition(hex(63, 63));
    EXPECT_EQ(written(farAway).size(), 14u);
}

TEST_F(ArmiesTest, MovementAndTheMapFigureFollowTheUnitClasses)
{
    // Values: type 1 (class 0) 5, type 3 (class 0) 9, type 0 (class 1) 7.
    adoptUnits({{1, {0, 3, 5, 0, 0, 0, 0, 0}}, {3, {0, 3, 9, 0, 0, 0, 0, 0}}, {0, {1, 3, 7, 0, 0, 0, 0, 0}}});
    // Ties go to the unit that comes first: types 16 and 13 both move 12, so their order decides
    // between class 2 and class 3. For the strongest class, the first unit of a class speaks for
    // it: types 1, 3 and 0 compare 5 with 7, and the 9 of type 3 is ignored.
    const struct {
        std::vector<int> types;
        int slowest;
        uint8_t allowance;
        int strongest;
    } cases[] = {
        {{}, 100, 255, 100},
        {{29, 30}, 100, 255, 100},
        {{1, 0}, 1, 6, 1},
        {{16, 13}, 2, 12, 2},  // class 3 moves no slower than class 2: class 2's costs
        {{13, 16}, 3, 12, 3},
        {{1, 3, 0}, 1, 6, 1},  // the second class-0 unit is passed over although it is stronger
        {{3, 0}, 1, 6, 0},
        {{22, 1}, 4, 8, 0},
    };
    for (const auto& c : cases) {
        Army army(1, false, 0);
        for (int type : c.types)
            army.addUnit(std::make_unique<UnitLite>(1, type, 0, 10), true);
        EXPECT_EQ(army.slowestUnitClass(), c.slowest) << ::testing::PrintToString(c.types);
        // Recalculates the allowance as well as returning it; without a real unit it is 255.
        EXPECT_EQ(army.updateMovementAllowance(), c.allowance) << ::testing::PrintToString(c.types);
        EXPECT_EQ(army.strongestUnitClass(), c.strongest) << ::testing::PrintToString(c.types);
    }
}

TEST_F(ArmiesTest, QuotasKeepRoomForNationsWithCitiesButNoArmy)
{
    for (int key : {1, 2, 3, 5})
        addPlayer(key);
    ArmiesManager* armies = ArmiesManager::instance();
    EXPECT_EQ(armies->armyQuota(1), 0);  // no city on the map: no quota and no division by zero
    EXPECT_FALSE(armies->canRaiseArmy(1));

    // Three cities for nation 1 and four for nation 4, which has no player here: the quota depends
    // on cities alone. It is a share of 84 armies, 84 * 3 / 7 = 36 and 84 * 4 / 7 = 48.
    for (int i = 0; i < 7; ++i)
        addCity(i < 3 ? 1 : 4, hex(i, 0));
    EXPECT_EQ(armies->armyQuota(1), 36);
    EXPECT_EQ(armies->armyQuota(4), 48);
    EXPECT_EQ(armies->armyQuota(5), 0);
    CitiesManager::instance()->clearCities();

    // Three cities, one each for 1, 2 and 3; 2 and 3 hold no army.
    for (int key : {1, 2, 3})
        addCity(key, hex(key, 0));
    addArmy(1, hex(1, 1), {1});
    // Nation 1 already has an army, so two of the 84 places are kept from it for nations 2 and 3:
    // 81 + 2 is below 84, 82 + 2 is not. Those two have a city and no army and may use a kept
    // place until the total reaches 84.
    const struct {
        size_t total;
        int key;
        bool canRaise;
    } cases[] = {
        {81, 1, true}, {82, 1, false}, {82, 2, true}, {83, 3, true}, {84, 2, false},
    };
    for (const auto& c : cases) {
        // Armies are added and not removed, so the cases must be listed by rising total. Nation 5
        // has no city, so its armies fill the total without changing who is owed a place.
        while (armies->allArmies().size() < c.total)
            addArmy(5, hex(int(armies->allArmies().size() % 40), 2 + int(armies->allArmies().size() / 40)), {1});
        EXPECT_EQ(armies->canRaiseArmy(c.key), c.canRaise) << c.total << " armies, nation " << c.key;
    }
}

// Stands in for the camera and keeps each scroll request, so a test can count them and see where
// they point.
class RecordingScroller : public MapCamera {
public:
    void scrollToPoint(float x, float y, Army* army, bool) override { targets.push_back({x, y, army}); }
    struct Target {
        float x, y;
        Army* army;
    };
    std::vector<Target> targets;
};

TEST_F(ArmiesTest, PlayersRankByTheirArmiesStrengthTiesInRegistryOrder)
{
    registerPlayers();
    addPlayer(4);
    // Values 1 a unit at 10 men: nation 3 holds 3 units, nations 1 and 4 two each, nation 2 none.
    addArmy(1, hex(1, 1), {1, 1});
    addArmy(3, hex(2, 1), {1, 1, 1});
    addArmy(4, hex(3, 1), {1, 1});
    ArmiesManager* armies = ArmiesManager::instance();
    armies->initStrengthRanking();
    PlayersManager* players = PlayersManager::instance();
    for (uint8_t id = 0; id < players->playerCount(); ++id) {
        // The armies' strengths are brought up to date first, then their player's, which is the
        // figure the ranking compares.
        for (Army* army : players->playerById(GameData::PlayerId(id))->armies())
            army->updateStrength();
        players->playerById(GameData::PlayerId(id))->updateArmyStrength();
    }
    // Nations 1 and 4 both have two units; nation 1 was registered first and takes the better
    // rank.
    const std::vector<std::pair<int, size_t>> ranks = {{3, 0}, {1, 1}, {4, 2}, {2, 3}};
    for (auto [key, rank] : ranks)
        EXPECT_EQ(armies->strengthRank(players->playerByKey(GameData::TribeKey(key))), rank) << "nation " << key;
    EXPECT_TRUE(armies->isStrengthRankingSorted());
    // A player outside the registry gets the number of ranked players, 4, one past the last real
    // rank.
    Player stranger(GameData::PlayerId(9), GameData::TribeKey(9));
    EXPECT_EQ(armies->strengthRank(&stranger), 4u);
}

TEST_F(ArmiesTest, AMovePaysTheHexsCostMovesTheFigureAndTellsTheCamera)
{
    registerPlayers();
    makeMap(8, 6);
    RecordingScroller scroller;
    ArmiesManager* armies = ArmiesManager::instance();
    map->setScroller(&scroller);
    node(3, 2).setTerrain(1);  // 3 points for class 0
    Army* army = addArmy(1, hex(2, 2), {1});
    // Leaves 2 of 8 points, fewer than the 3 the next hex costs. The move is still carried out and
    // the points stop at 0 instead of wrapping below it.
    army->spendMovement(6);
    ASSERT_EQ(army->movementLeft(), 2);
    armies->moveArmy(army, hex(3, 2));
    EXPECT_EQ(army->movementLeft(), 0);
    EXPECT_EQ(army->position(), hex(3, 2));
    EXPECT_EQ(army->attachedNode(), &node(3, 2));
    ASSERT_EQ(scroller.targets.size(), 1u);
    EXPECT_EQ(scroller.targets[0].army, army);
    EXPECT_EQ((MapPoint{scroller.targets[0].x, scroller.targets[0].y}), map->nodeScreenPosition(hex(3, 2)));

    // A new turn restores all 8 points, so the 2 paid for terrain 0 leave 6.
    army->startTurn();
    armies->moveArmy(army, hex(4, 2));  // terrain 0: 2 points
    EXPECT_EQ(army->movementLeft(), 6);
}

}  // namespace
