// A city's 23-byte record: the known bytes, a record read into a city of another owner, task
// progress and the waiting mark kept, values that name nothing, and refused records.
#include "tests/game/world/CitiesFixture.h"

using namespace WorldTest;

namespace {

class CityRecord : public CitiesFixture {
protected:
    static std::vector<uint8_t> bytesOf(City& city)
    {
        return city.record();
    }
};

std::vector<uint8_t> withBits(std::vector<uint8_t> bytes, unsigned from, unsigned width, uint32_t value)
{
    for (unsigned i = 0; i < width; ++i) {
        const unsigned bit = from + i;
        const bool on = (value >> (width - 1 - i)) & 1;
        uint8_t& byte = bytes[bit / 8];
        const uint8_t mask = uint8_t(0x80 >> (bit % 8));
        byte = on ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
    }
    return bytes;
}

const std::vector<uint8_t> kGolden = {0x11, 0x40, 0x04, 0x3a, 0x78, 0x14, 0x0f, 0x1e, 0x3c, 0x78, 0xf2, 0x00,
                                      0x45, 0x43, 0x03, 0xf4, 0x01, 0xd0, 0x07, 0x40, 0x1d, 0x00, 0x40};

TEST_F(CityRecord, TheKnownCityWritesTheKnownBytesAndReadsIntoAnotherOwnersCity)
{
    adopt();
    addPlayer(3);  // id 2
    // Owner id 1 (the computer), population 20, TownHall 1, Barracks 0, five free slots, slot 7
    // closed; units (1, 2, 10) and (3, 0, 7); fresh.
    City* city = cityWith(kComputer, {{KindTownHall, 1}, {KindBarracks, 0}});
    city->garrison().restoreUnit(std::make_unique<UnitLite>(kComputer, 1, 2, 10));
    city->garrison().restoreUnit(std::make_unique<UnitLite>(kComputer, 3, 0, 7));
    EXPECT_EQ(bytesOf(*city), kGolden);

    // The map made it tribe 3's with a TownHall of level 2: it moves to tribe 2, keeps slots 6
    // and 7 open though the record closes slot 7, and holds the record's garrison.
    std::array<City::Slot, City::kSlotCount> mapSlots;
    mapSlots[0] = {KindTownHall, 0};
    City* other = cities().addCity(3, std::make_unique<City>("Other", 3, mapSlots, std::vector<uint16_t>{}), hex(5, 5));
    ASSERT_TRUE(other->read(withBits(kGolden, 42, 2, 2)));  // slot 0's level
    EXPECT_EQ(other->ownerKey(), kComputer);
    EXPECT_EQ(cities().playerCities(kComputer).cities.size(), 2u);
    EXPECT_TRUE(cities().playerCities(3).cities.empty());
    EXPECT_EQ(other->garrisonSize(), 2u);
    EXPECT_EQ(other->garrison().units()[1]->men, 7);
    EXPECT_TRUE(other->spiedBy().empty());
    EXPECT_EQ(other->slot(0).level, 2);
    ASSERT_NE(other->buildingInSlot(7), nullptr);
    EXPECT_TRUE(other->buildingInSlot(7)->isEmptySlot());
}

TEST_F(CityRecord, TaskProgressAndTheWaitingMarkSurviveAReload)
{
    costs[0] = UnitCost{100, 5, 9};
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 2}, {KindVault, 2}});
    city->setPopulation(100);
    setGold(kHuman, 1000);
    ASSERT_TRUE(city->startRecruiting(0, {.repeat = true, .ai = false}));
    for (int i = 0; i < 5; ++i)
        city->processTurn();
    EXPECT_EQ(city->taskTurnsDone(), 5);
    const std::vector<uint8_t> running = bytesOf(*city);
    ASSERT_EQ(running.size(), 23u);
    City* copy = cityWith(kHuman, {{KindTownHall, 2}});
    ASSERT_TRUE(copy->read(running));
    EXPECT_EQ(copy->taskTurnsDone(), 5);
    EXPECT_EQ(copy->taskTurnsNeeded(), 9);
    EXPECT_FALSE(copy->isRecruitWaiting());
    // Cancelled after worked turns: 70 % back (100 x 0.7f truncates to 69), not a full refund.
    setGold(kHuman, 0);
    copy->cancelTask();
    EXPECT_EQ(gold(kHuman), 69);

    // A repeat waiting for gold, with room in the garrison, comes back waiting and unpaid.
    City* waiting = cityWith(kHuman, {{KindTownHall, 2}});
    waiting->setPopulation(100);
    setGold(kHuman, 100);
    ASSERT_TRUE(waiting->startRecruiting(0, {.repeat = true, .ai = false}));
    for (int i = 0; i < 9; ++i)
        waiting->processTurn();
    ASSERT_TRUE(waiting->isRecruitWaiting());
    const std::vector<uint8_t> saved = bytesOf(*waiting);
    City* reloaded = cityWith(kHuman, {{KindTownHall, 2}});
    ASSERT_TRUE(reloaded->read(saved));
    EXPECT_TRUE(reloaded->isRecruitWaiting());
    EXPECT_EQ(bytesOf(*reloaded), saved);
    setGold(kHuman, 0);
    reloaded->cancelTask();
    EXPECT_EQ(gold(kHuman), 0);

    // A record from before the trailing bits were used reads two bits of progress, not waiting.
    City* fromOld = cityWith(kHuman, {{KindTownHall, 2}});
    ASSERT_TRUE(fromOld->read(withBits(running, 178, 6, 0)));
    EXPECT_EQ(fromOld->taskTurnsDone(), 1);
    EXPECT_FALSE(fromOld->isRecruitWaiting());
}

TEST_F(CityRecord, ValuesThatNameNothingReadAsNothingAndBadRecordsAreRefused)
{
    adopt();
    City* city = cityWith(kHuman, {{KindTownHall, 0}});
    const std::vector<uint8_t> base = bytesOf(*city);
    // Spied by human 2 of one, unit type 28 in the first garrison place (a placeholder, 30, in
    // the second stays), slot 3 of kind 24.
    ASSERT_TRUE(city->read(withBits(base, 33, 2, 2)));
    EXPECT_TRUE(city->spiedBy().empty());
    std::vector<uint8_t> units = withBits(base, 93, 14, (28u << 9) | (3u << 4) | 10u);
    units = withBits(units, 107, 14, (30u << 9) | 10u);
    units = withBits(units, 121, 14, (5u << 9) | 10u);
    ASSERT_TRUE(city->read(units));
    ASSERT_EQ(city->garrison().units().size(), 2u);
    EXPECT_EQ(city->garrison().units()[0]->type, UnitLite::kPlaceholder);
    EXPECT_EQ(city->garrison().units()[1]->type, 5);
    ASSERT_TRUE(city->read(withBits(base, 37 + 7 * 3, 5, 24)));
    EXPECT_EQ(city->buildingInSlot(3), nullptr);

    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Bad bad[] = {
        {"owner id naming no player", withBits(base, 0, 4, 9)},
        {"task type 5", withBits(base, 13, 3, 5)},
        {"task unit 28", withBits(base, 26, 5, 28)},
        {"eleven men", withBits(base, 93, 14, (5u << 9) | 11u)},
        {"a short record", std::vector<uint8_t>(base.begin(), base.begin() + 20)},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(city->read(b.bytes)) << b.what;
}

}  // namespace
