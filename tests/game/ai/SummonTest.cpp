// A computer player's strike target, its nearest strategic point, the armies it raises from its garrisons and the reset of its planning lists.
#include "AIFixture.h"

#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/StrategicPoint.h"

using namespace AITest;

namespace {

class Summon : public AIFixture {
protected:
    // One row of 16 hexes: the human 0 and the computers 1 and 2, no cities yet.
    AIPlayer* nations()
    {
        makeMap(16, 1);
        addNations(3, {0}, false);
        return computer(1);
    }

    // A city whose garrison holds units of these men, all at the experience given.
    City* cityWith(int owner, uint16_t position, const std::vector<uint8_t>& men, uint8_t experience = 0)
    {
        City* city = addCity(owner, position);
        for (uint8_t m : men)
            city->garrison().addUnit(std::make_unique<UnitLite>(owner, 0, experience, m), true);
        CitiesManager::instance()->indexCities();
        return city;
    }
};

TEST_F(Summon, TheStrikeTargetIsTheWeakestEnemyGarrisonAndTheFirstArmyThatBeatsIt)
{
    AIPlayer* me = nations();
    std::vector<Player*> humans = PlayersManager::instance()->humanPlayers();
    Player* other = PlayersManager::instance()->playerById(2);
    City* strong = cityWith(0, hex(0, 0), {10, 10, 10, 10, 10, 10}, 5);
    City* weak = cityWith(0, hex(4, 0), {3});
    City* mine = cityWith(1, hex(8, 0), {});
    const auto none = std::pair<Army*, City*>{nullptr, nullptr};

    // Not at war and not neighbours: the human is no potential enemy.
    EXPECT_EQ(me->findStrikeTarget(humans), none);
    ai().declareWar(1, 0, false);
    // Nothing of its own can beat the weakest garrison.
    EXPECT_EQ(me->findStrikeTarget(humans), none);

    // Its own garrison when no field army can do it.
    mine->garrison().addUnit(std::make_unique<UnitLite>(1, 0, 0, 10), true);
    EXPECT_EQ(me->findStrikeTarget(humans), std::make_pair(&mine->garrison(), weak));

    // Field armies come first, in list order, and only one that wins counts.
    Army* feeble = addArmy(1, hex(10, 0), {0});
    feeble->units()[0]->men = 1;
    Army* able = addArmy(1, hex(11, 0), {0, 0});
    addArmy(1, hex(12, 0), {0, 0, 0});
    EXPECT_EQ(me->findStrikeTarget(humans), std::make_pair(able, weak));

    // Only the listed players count, never itself; with the strong city alone nobody wins.
    EXPECT_EQ(me->findStrikeTarget({me, other}), none);
    ai().declareWar(1, 2, false);
    cityWith(2, hex(14, 0), {});
    EXPECT_EQ(me->findStrikeTarget({other}).second, CitiesManager::instance()->cityAtHex(hex(14, 0), 2));
    // A weakest garrison too strong for every army and garrison: none.
    for (int i = 0; i < 5; ++i)
        weak->garrison().addUnit(std::make_unique<UnitLite>(0, 0, 0, 10), true);
    (void)strong;
    EXPECT_EQ(me->findStrikeTarget(humans), none);
}

TEST_F(Summon, TheNearestPointByTableThenByEstimateAndNeverAPointThatDoesNotExist)
{
    AIPlayer* me = nations();
    const uint16_t at = hex(5, 0);

    // No strategic point at all: the position itself, also for a hex off the map.
    ai().initForCampaign(map.get(), nullptr, nullptr, {});
    EXPECT_EQ(me->nearestPoint(at), at);
    EXPECT_EQ(me->nearestPoint(hex(40, 9)), hex(40, 9));

    City* city = cityWith(1, hex(0, 0), {});
    const std::vector<StrategicPoint> points = {{city, hex(1, 0)}, {city, hex(9, 0)}, {city, hex(7, 0)}};
    ai().initForCampaign(map.get(), nullptr, nullptr, points);
    me = computer(1);
    map->allocPointDistances(points.size());
    HexNode& here = *map->nodeAtPos(at);
    struct Case {
        const char* name;
        uint8_t distances[3];
        uint16_t expected;
    } const cases[] = {
        {"the smallest table distance", {6, 2, 4}, hex(9, 0)},
        {"the first of equals", {3, 9, 3}, hex(1, 0)},
        {"none within reach: the nearest by estimate", {255, 255, 255}, hex(7, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < 3; ++i)
            here.setPointDistance(i, c.distances[i]);
        EXPECT_EQ(me->nearestPoint(at), c.expected);
    }
    // A hex whose table holds nothing: by estimate.
    EXPECT_EQ(me->nearestPoint(hex(12, 0)), hex(9, 0));
    // In campaign 28 the fixed hex stands in for points out of reach.
    GameModeSettings::instance()->setCampaignId(28);
    EXPECT_EQ(me->nearestPoint(at), hex(11, 4));
    here.setPointDistance(2, 1);
    EXPECT_EQ(me->nearestPoint(at), hex(7, 0));
}

}  // namespace
