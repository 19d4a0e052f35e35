// The AI's world records: threat accounts, distances and proximity, strategic points, capture and the relations' save record.
#include "AIFixture.h"

#include "game/world/StrategicPoint.h"

#include <bit>
#include <cmath>
#include <limits>

using namespace AITest;

namespace {

// Checks what the AI manager derives from the map: threat and strength around cities, distances
// between nations, strategic points, and the relations record. Most map tests lay out a single
// row, so a distance is just a difference of columns. They add players, cities and armies, index
// the cities, fill the nodes' distance tables where distances matter, and then call
// initForCampaign, which builds the records from that state. Later moves, removals and captures
// must keep those records up to date. The record tests compare exact bytes and read them back.
class WorldRecords : public AIFixture {
protected:
    // Nodes of the map hold distances to every city, the column's distance from the given city's.
    void distancesAlongRow(const City& city)
    {
        // The table is sized by the cities that exist now, so add every city before the first
        // call.
        const size_t cities = CitiesManager::instance()->allCities().size();
        for (int x = 0; x < map->width(); ++x)
            for (int y = 0; y < map->height(); ++y) {
                HexNode* n = map->nodeAt(x, y);  // odd rows hold one hex fewer
                if (!n)
                    continue;
                // Allocated only when the size is wrong, so calls for several cities in turn fill
                // one table and keep the distances already written.
                if (n->cityTableSize() != cities)
                    n->allocCityDistances(cities);
                // The low byte of a position is its column: a city in column 4 is 6 away from a
                // node in column 10.
                n->setDistanceToCity(city, uint8_t(std::abs(x - city.position() % 256)));
            }
    }
    // The position is set before the AI is told, so that the records are worked out from the new
    // place.
    static void moveTo(Army* army, uint16_t position)
    {
        army->setPosition(position);
        ai().onArmyPlaced(army, {});
    }
};

TEST_F(WorldRecords, ArmiesThreatenAndProtectCitiesByDistance)
{
    makeMap(12, 1);
    addPlayer(0);
    addPlayer(1);
    City* city = addCity(0, hex(0, 0));
    CitiesManager::instance()->indexCities();
    distancesAlongRow(*city);
    Army* own = addArmy(0, hex(11, 0), {0});
    Army* foreign = addArmy(1, hex(11, 0), {0});
    ai().initForCampaign(map.get(), nullptr, {});
    ASSERT_EQ(own->strength(), 6.0f);

    struct Case {
        bool own;
        int distance;
        float threat, ownStrength;
    };
    // The expected values follow two linear falloffs of strength 6. Threat reaches 6 hexes: an own
    // army at 5 gives -6 * 1/6 = -1, a foreign one half of that with the sign turned. Own strength
    // reaches 9 hexes: at 6 it is 6 * 3/9 = 2.
    const Case cases[] = {
        {true, 0, -6.0f, 6.0f},
        {true, 5, -1.0f, 6.0f * 4.0f / 9.0f},
        {true, 6, 0.0f, 2.0f},
        {true, 8, 0.0f, 6.0f / 9.0f},
        {true, 9, 0.0f, 0.0f},
        {false, 0, 3.0f, 0.0f},  // hostility 0.5 at attitude 0
        {false, 5, 0.5f, 0.0f},
        {false, 6, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.own ? "own" : "foreign") << " at " << c.distance);
        // Both armies go back to column 11, beyond either reach, so that only the army under test
        // counts.
        moveTo(own, hex(11, 0));
        moveTo(foreign, hex(11, 0));
        moveTo(c.own ? own : foreign, hex(c.distance, 0));
        EXPECT_NEAR(ai().cityThreat(city), c.threat, 1e-5f);
        EXPECT_NEAR(ai().cityOwnStrength(city), c.ownStrength, 1e-5f);
        const CityThreatRecord* record = ai().cityRecord(city);
        ASSERT_NE(record, nullptr);
        // At 6 hexes or more there is no entry at all, which differs from the entry of 0 that a
        // friend within reach gets below.
        EXPECT_EQ(record->enemyContributions.count(c.own ? own : foreign), c.threat != 0.0f ? 1u : 0u);
    }
    // A friend at +100 has an entry of 0; a removed army leaves every record.
    ai().setAttitude(0, 1, 100.0f);
    moveTo(foreign, hex(2, 0));
    EXPECT_EQ(ai().cityRecord(city)->enemyContributions.at(foreign), 0.0f);
    moveTo(own, hex(0, 0));
    // Kept only as a key to look up after the removal; it must not be dereferenced then.
    const Army* removed = own;
    ArmiesManager::instance()->removeArmy(own);
    EXPECT_EQ(ai().cityThreat(city), 0.0f);
    EXPECT_EQ(ai().cityOwnStrength(city), 0.0f);
    EXPECT_EQ(ai().cityRecord(city)->ownContributions.count(removed), 0u);
}

TEST_F(WorldRecords, EveryGarrisonCountsTowardsTheCitiesNearItFromTheStart)
{
    makeMap(12, 1);
    addPlayer(0);
    City* first = addCity(0, hex(0, 0));
    City* second = addCity(0, hex(2, 0));
    CitiesManager::instance()->indexCities();
    for (City* city : {first, second}) {
        // Both garrisons are filled before initForCampaign, so its first pass over the cities has
        // to count them all, including that of a city later in the list.
        city->garrison().addUnit(std::make_unique<UnitLite>(0, 0, 0, 10), true);
        distancesAlongRow(*city);
    }
    ai().initForCampaign(map.get(), nullptr, {});
    // Each garrison protects the other city, whichever comes first in the list.
    for (auto [city, other] : {std::pair{first, second}, std::pair{second, first}}) {
        SCOPED_TRACE(city == first ? "the first city" : "the second city");
        const CityThreatRecord* record = ai().cityRecord(city);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->ownContributions.count(&other->garrison()), 1u);
        EXPECT_EQ(record->ownContributions.count(&city->garrison()), 1u);
    }
    // Each city has its own garrison at distance 0 and an equal one at distance 2, so the sums
    // must match.
    EXPECT_FLOAT_EQ(ai().cityOwnStrength(first), ai().cityOwnStrength(second));
}

TEST_F(WorldRecords, PlayerDistancesAndProximityNeverDivideByZero)
{
    makeMap(12, 1);
    for (int key = 0; key < 4; ++key)
        addPlayer(key);
    City* a = addCity(0, hex(0, 0));
    City* b = addCity(1, hex(4, 0));
    City* c = addCity(2, hex(10, 0));
    addArmy(3, hex(6, 0), {0});  // alive without cities
    CitiesManager::instance()->indexCities();
    for (City* city : {a, b, c})
        distancesAlongRow(*city);
    ai().initForCampaign(map.get(), nullptr, {});
    EXPECT_EQ(ai().cityDistance(a->index(), c->index()), 10);
    EXPECT_EQ(ai().cityDistance(c->index(), b->index()), 6);
    EXPECT_EQ(ai().playerDistance(0, 1), 4);
    EXPECT_EQ(ai().maxPlayerDistance(), 10);
    // Player 3 has no city to measure from.
    EXPECT_EQ(ai().playerDistance(3, 0), 10);  // unknown: filled with the largest
    // Proximity is 1 - distance / largest distance, here 1 - 4/10. At the largest distance it is
    // 0, as for player 3.
    EXPECT_FLOAT_EQ(ai().proximity(0, 1), 0.6f);
    EXPECT_EQ(ai().proximity(3, 0), 0.0f);
    // The city asked about does not count as its own neighbour, and player 0 has no other yet.
    EXPECT_EQ(ai().nearestOwnCity(0, a), nullptr);

    // One nation holding every city: no distance is known anywhere.
    CitiesManager::instance()->transferCity(0, b, {.notifyAI = false});
    CitiesManager::instance()->transferCity(0, c, {.notifyAI = false});
    // Players 1 and 2 have just lost their last cities; an army each keeps them alive, as it does
    // player 3.
    addArmy(1, hex(5, 0), {0});
    addArmy(2, hex(7, 0), {0});
    ai().initForCampaign(map.get(), nullptr, {});
    EXPECT_EQ(ai().maxPlayerDistance(), 0);
    for (uint8_t other : {1, 2, 3}) {
        // With a largest distance of 0 the plain formula would divide 0 by 0 and give NaN; the
        // result has to be 0.
        const float p = ai().proximity(0, other);
        EXPECT_FALSE(std::isnan(p));
        EXPECT_EQ(p, 0.0f);
    }
    EXPECT_EQ(ai().nearestOwnCity(0, a), b);
}

TEST_F(WorldRecords, PointsServeCitiesNearbyAndCarryTheirThreat)
{
    makeMap(12, 1);
    addPlayer(0);
    addPlayer(1);
    City* city = addCity(0, hex(2, 0));
    City* far = addCity(1, hex(10, 0));
    CitiesManager::instance()->indexCities();
    distancesAlongRow(*city);
    distancesAlongRow(*far);
    const std::vector<StrategicPoint> points = {{city, hex(4, 0)}, {city, hex(6, 0)}, {far, hex(9, 0)}};
    Army* foreign = addArmy(1, hex(11, 0), {0});
    for (int pass = 0; pass < 2; ++pass) {  // a second set-up lists nothing twice
        ai().initForCampaign(map.get(), nullptr, points);
        EXPECT_EQ(ai().pointCount(), 3u);
        // The point in column 4 is 2 from its city and is listed; the one in column 6 is 4 away
        // and is not, though it still counts as a point and keeps its index.
        EXPECT_EQ(ai().cityPointLists()[city->index()], (std::vector<uint16_t>{hex(4, 0)}));
        EXPECT_EQ(ai().cityPointLists()[far->index()], (std::vector<uint16_t>{hex(9, 0)}));
    }
    EXPECT_EQ(ai().pointIndex(hex(6, 0)), 1);
    EXPECT_EQ(ai().pointOwner(hex(9, 0)), 1);
    foreign->setPosition(hex(3, 0));
    ai().onArmyPlaced(foreign, {});
    EXPECT_NEAR(ai().pointThreat(hex(4, 0)), ai().cityThreat(city), 1e-6f);
    EXPECT_GT(ai().pointThreat(hex(4, 0)), 0.0f);
    // The army stands 3 hexes from this point, but a point takes its threat from the city it
    // serves, and this one is on no city's list.
    EXPECT_EQ(ai().pointThreat(hex(6, 0)), 0.0f);
}

TEST_F(WorldRecords, ACaptureDeclaresWarAndLeavesOnlyTheGarrisonInTheRecord)
{
    makeMap(12, 1);
    addPlayer(0);
    addPlayer(1);
    addPlayer(2);
    City* mine = addCity(0, hex(0, 0));
    City* theirs = addCity(1, hex(5, 0));
    addCity(2, hex(11, 0));
    CitiesManager::instance()->indexCities();
    for (City* c : CitiesManager::instance()->allCities())
        distancesAlongRow(*c);
    // One hex from the city that will fall, so its record holds an entry for the capture to clear.
    Army* visitor = addArmy(2, hex(4, 0), {0});
    addArmy(1, hex(8, 0), {0});  // the loser keeps an army: still alive
    ai().initForCampaign(map.get(), nullptr, {});
    ASSERT_EQ(ai().cityRecord(theirs)->enemyContributions.count(visitor), 1u);
    EXPECT_EQ(ai().playerDistance(0, 1), 5);
    CitiesManager::instance()->transferCity(0, theirs, {.notifyAI = true});
    EXPECT_EQ(ai().relationState(0, 1), 1);
    EXPECT_EQ(ai().cityRecord(theirs)->enemyContributions.count(visitor), 0u);
    EXPECT_EQ(ai().cityThreat(theirs), 0.0f);  // an empty garrison
    // The captured city in column 5 is now player 0's nearest to column 11, so the distance drops
    // from 11 to 6 without a new set-up.
    EXPECT_EQ(ai().playerDistance(0, 2), 6);
    EXPECT_TRUE(cards.cards.empty());  // between computer players
    (void)mine;
}

std::vector<uint8_t> written(AIManager& manager)
{
    return manager.record();
}

// Sixteen players make 120 pairs: 480 bytes of attitudes and 15 bytes of state bits, with one more
// byte to reach 496. Fewer players leave the rest zero.
TEST_F(WorldRecords, TheRelationsRecordIs496BytesAndSanitisesWhatItReads)
{
    addNations(3);
    ai().setAttitude(1, 0, 1.0f);
    ai().setAttitude(2, 0, -2.5f);
    ai().setAttitude(2, 1, 100.0f);
    ai().setRelationState(0, 1, 1);
    ai().setRelationState(1, 2, 1);
    std::vector<uint8_t> golden(496, 0);
    // Attitudes are big-endian floats in the pair order (1,0), (2,0), (2,1): 1.0, -2.5 and 100.
    // The state bits follow at once, highest bit first: 1, 0, 1 gives 0xA0.
    const uint8_t head[] = {0x3F, 0x80, 0, 0, 0xC0, 0x20, 0, 0, 0x42, 0xC8, 0, 0, 0xA0};
    std::copy(std::begin(head), std::end(head), golden.begin());
    EXPECT_EQ(written(ai()), golden);

    auto patterns = [](std::vector<float> values) {
        std::vector<uint8_t> bytes(496, 0);
        for (size_t i = 0; i < values.size(); ++i) {
            const uint32_t bits = std::bit_cast<uint32_t>(values[i]);
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + size_t(b)] = uint8_t(bits >> (24 - 8 * b));
        }
        return bytes;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Not a number becomes 0 and the infinities are cut to +100 and -100. The zero bytes after
    // them also end the war set above between 0 and 1.
    EXPECT_TRUE(ai().read(patterns({std::numeric_limits<float>::quiet_NaN(), inf, -inf})));
    EXPECT_TRUE(ai().isSetupDone());
    EXPECT_EQ(ai().storedAttitude(0, 1), 0.0f);
    EXPECT_EQ(ai().storedAttitude(0, 2), 100.0f);
    EXPECT_EQ(ai().storedAttitude(1, 2), -100.0f);
    EXPECT_EQ(ai().relationState(0, 1), 0);
    EXPECT_FALSE(ai().read(std::vector<uint8_t>(495, 0)));
}

TEST_F(WorldRecords, AFullRegistryFitsAndComesBackByteForByte)
{
    addNations(16);
    for (uint8_t i = 1; i < 16; ++i)
        for (uint8_t k = 0; k < i; ++k) {
            // The values run from -33.5 to 64.5, inside the limits of 100, and halves are exact in
            // a float, so nothing is cut or rounded on the way.
            ai().setAttitude(i, k, float(i * 7 - k * 5) - 40.5f);
            ai().setRelationState(i, k, (i + k) % 3 == 0);
        }
    const std::vector<uint8_t> first = written(ai());
    ASSERT_EQ(first.size(), 496u);
    EXPECT_EQ(first.back(), 0);
    // Empties the tables, so that the values compared below can only come from the bytes.
    ai().resetRelationTables();
    ASSERT_TRUE(ai().read(first));
    EXPECT_EQ(written(ai()), first);
    EXPECT_EQ(ai().storedAttitude(3, 15), float(15 * 7 - 3 * 5) - 40.5f);
    EXPECT_EQ(ai().relationState(2, 4), 1);
}

TEST_F(WorldRecords, TheNearestHostileArmyIsAHumansMostDisliked)
{
    makeMap(12, 1);
    for (int key = 0; key < 4; ++key)
        addPlayer(key);
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(1)));
    PlayersManager::instance()->makeHuman(PlayersManager::instance()->playerById(GameData::PlayerId(2)));
    addCity(0, hex(0, 0));
    CitiesManager::instance()->indexCities();
    ai().initForCampaign(map.get(), nullptr, {});
    addArmy(3, hex(4, 0), {0});  // a computer's: never
    Army* near = addArmy(1, hex(5, 0), {0});
    Army* hated = addArmy(2, hex(7, 0), {0});
    ai().setAttitude(0, 3, -100.0f);
    // Both humans' armies are within 6 hexes, at 2 and 4 steps.
    EXPECT_EQ(ai().nearestHostileArmy(hex(3, 0), 0, 6), near);  // equal hostility: the first reached
    ai().setAttitude(0, 2, -50.0f);
    // Greater dislike now outweighs the shorter way.
    EXPECT_EQ(ai().nearestHostileArmy(hex(3, 0), 0, 6), hated);
    // The disliked army is 4 steps away, outside a range of 3.
    EXPECT_EQ(ai().nearestHostileArmy(hex(3, 0), 0, 3), near);
    EXPECT_EQ(ai().nearestHostileArmy(hex(0, 0), 0, 1), nullptr);
}

}  // namespace
