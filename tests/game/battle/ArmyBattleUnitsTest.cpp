// Battle units made from the world's armies: a garrison with its city's bonuses, a field army without.
#include "game/battle/ArmyBattleUnits.h"
#include "tests/game/world/WorldKits.h"

#include "game/battle/BattleUnit.h"

using WorldTest::ArmiesFixture;
using WorldTest::hex;

namespace {

using ArmiesTest = ArmiesFixture;

}  // namespace

TEST_F(ArmiesTest, AGarrisonFightsWithItsCitysBonusesAndAFieldArmyWithout)
{
    registerPlayers();
    makeMap(6, 6);
    std::array<City::Slot, City::kSlotCount> slots;
    slots[0] = {0, 0};
    slots[1] = {City::kFortification, 2};
    City* city = CitiesManager::instance()->addCity(1, std::make_unique<City>("Fort", 1, slots, std::vector<uint16_t>{}),
                                                    hex(2, 2));
    // Class 0 (type 1), class 2 (type 16), class 4 (type 22) at 10, 10 and 7 men.
    for (auto [type, men] : {std::pair{1, 10}, {16, 10}, {22, 7}})
        city->garrison().addUnit(std::make_unique<UnitLite>(1, type, 0, uint8_t(men)), true);
    std::vector<std::unique_ptr<BattleUnit>> units = createBattleUnits(city->garrison());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0]->men, 14);
    EXPECT_EQ(units[0]->defence, 0 + 2);
    EXPECT_EQ(units[0]->attackVsFoot, 1 + 1);
    EXPECT_EQ(units[1]->men, 10);
    EXPECT_EQ(units[1]->attackVsFoot, 1);  // classes 2 and 3 get only the bonus for all
    EXPECT_EQ(units[2]->men, 11);
    EXPECT_EQ(units[0]->source, city->garrison().units()[0].get());
    EXPECT_EQ(units[2]->unitClass, 4);

    // Without a Fortification the start bonus is 1; a field army on the same hex gets nothing.
    City* open = addCity(2, hex(4, 4));
    open->garrison().addUnit(std::make_unique<UnitLite>(2, 1, 0, 10), true);
    EXPECT_EQ(createBattleUnits(open->garrison())[0]->men, 11);
    Army field(1, false, 0);
    field.addUnit(std::make_unique<UnitLite>(1, 1, 0, 10), true);
    field.setPosition(hex(2, 2));
    const auto fieldUnits = createBattleUnits(field);
    EXPECT_EQ(fieldUnits[0]->men, 10);
    EXPECT_EQ(fieldUnits[0]->defence, 0);
}
