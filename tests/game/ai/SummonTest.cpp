// A computer player's strike target, its nearest strategic point, the armies it raises from its garrisons and the reset of its planning lists.
#include "AIFixture.h"

#include "game/ai/AITarget.h"
#include "game/ai/ArmyGroups.h"
#include "game/world/CampaignRules.h"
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

    // A generator state whose next draw, mod 100, is the value.
    static void pinDraw(uint32_t value)
    {
        for (uint16_t s = 1; s < 60000; ++s) {
            Kestra::GameRandom::setState(s, 7, uint16_t(s * 3 + 1), 11);
            if (peekDraws(1)[0] % 100 == value)
                return;
        }
        FAIL() << "no generator state draws " << value;
    }
};

TEST_F(Summon, TheStrikeTargetIsTheWeakestEnemyGarrisonAndTheFirstArmyThatBeatsIt)
{
    AIPlayer* me = nations();
    std::vector<Player*> humans = PlayersManager::instance()->humanPlayers();
    Player* other = PlayersManager::instance()->playerById(GameData::PlayerId(2));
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

TEST_F(Summon, AnUnclaimedMarkStaysOnlyWhileNoStrikeIsFound)
{
    // A player without cities (no planners, no Barracks) whose army can take the human's city.
    AIPlayer* me = nations();
    City* target = cityWith(0, hex(0, 0), {3});
    addArmy(1, hex(6, 0), {0, 0});
    CityAIManager& cityAI = me->cityAI();
    cityAI.setMarkedCity(target);
    cityAI.updateMarkedCity();
    EXPECT_EQ(cityAI.markedCity(), target) << "no strike at peace: the mark stays";
    ai().declareWar(1, 0, false);
    cityAI.updateMarkedCity();
    EXPECT_FALSE(cityAI.hasMarkedCity()) << "a strike: the mark is chosen again among saving cities";
}

TEST_F(Summon, TheNearestPointByTableThenByEstimateAndNeverAPointThatDoesNotExist)
{
    AIPlayer* me = nations();
    const uint16_t at = hex(5, 0);

    // No strategic point at all: the position itself, also for a hex off the map.
    ai().initForCampaign(map.get(), nullptr, {});
    EXPECT_EQ(me->nearestPoint(at), at);
    EXPECT_EQ(me->nearestPoint(hex(40, 9)), hex(40, 9));

    City* city = cityWith(1, hex(0, 0), {});
    const std::vector<StrategicPoint> points = {{city, hex(1, 0)}, {city, hex(9, 0)}, {city, hex(7, 0)}};
    ai().initForCampaign(map.get(), nullptr, points);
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

TEST_F(Summon, TheSizeOfANewArmyByGarrisonDrawAndStrikeCity)
{
    ASSERT_EQ(TuningParams::current().AS_MINIMAL_GARRISON_SIZE_LEFT, 2);
    struct Case {
        const char* name;
        size_t garrison;
        bool strikeCity, oneCity;
        int draw;  // -1: nothing is drawn
        uint8_t expected;
    } const cases[] = {
        {"a lone city never sends one unit", 6, false, true, 10, 0},
        {"a lone city sends two", 6, false, true, 11, 2},
        {"a lone city with one unit above the minimum", 3, false, true, 0, 0},
        {"one unit above the minimum: one", 3, false, false, 99, 1},
        {"two above: one", 4, false, false, 15, 1},
        {"two above: two", 4, false, false, 16, 2},
        {"four above at 10", 6, false, false, 10, 1},
        {"four above at 11", 6, false, false, 11, 2},
        {"four above at 40", 6, false, false, 40, 2},
        {"four above at 41", 6, false, false, 41, 3},
        {"four above at 80", 6, false, false, 80, 3},
        {"four above at 81", 6, false, false, 81, 4},
        {"four above at 99", 6, false, false, 99, 4},
        {"the minimum itself goes whole", 2, false, false, -1, 2},
        {"a strike city sends all", 6, true, false, -1, 6},
        {"a strike city sends all, even alone", 5, true, true, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pinDraw(c.draw < 0 ? 0 : uint32_t(c.draw));
        const RandomState before = RandomState::now();
        EXPECT_EQ(AIPlayer::summonSize(c.garrison, {.strikeCity = c.strikeCity, .onlyCity = c.oneCity}), c.expected);
        EXPECT_EQ(drawsSince(before), c.draw < 0 ? 0 : 1);
    }
    // A minimum of 0 lets six units lie above it: the last row.
    TuningParams::current().AS_MINIMAL_GARRISON_SIZE_LEFT = 0;
    pinDraw(99);
    EXPECT_EQ(AIPlayer::summonSize(6, {.strikeCity = false, .onlyCity = false}), 4);
}

TEST_F(Summon, ANewArmyTakesTheWeakestInDuelsThenTheStrongestByTurns)
{
    AIPlayer* me = nations();
    TuningParams::current().AS_WEAK_UNIT_SUMMON_LIMIT = 2;
    // Duels depend on the experience tier only (every type fights alike), strength on men too:
    // the two green units are the weakest in duels though one is strong; of the other four the
    // order by strength is veteran 10 men, regular 6, regular 4, veteran 1.
    struct Unit {
        uint8_t experience, men;
    } const units[] = {{0, 9}, {5, 1}, {0, 4}, {2, 6}, {5, 10}, {2, 4}};
    struct Case {
        size_t count;
        std::vector<int> taken, kept;  // garrison positions
    } const cases[] = {
        {1, {0}, {1, 2, 3, 4, 5}},
        {2, {0, 2}, {1, 3, 4, 5}},
        {4, {0, 2, 4, 5}, {1, 3}},
        {5, {0, 2, 4, 5, 3}, {1}},
        {6, {0, 2, 4, 5, 3, 1}, {}},
    };
    uint16_t column = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        City* city = cityWith(1, hex(column, 0), {});
        std::vector<UnitLite*> garrison;
        for (const Unit& u : units) {
            city->garrison().addUnit(std::make_unique<UnitLite>(1, 0, u.experience, u.men), true);
            garrison.push_back(city->garrison().units().back().get());
        }
        me->cityAI().createPlanners();
        ASSERT_TRUE(me->cityAI().findPlanner(city));
        Army* raised = me->raiseArmy(city, hex(column + 1, 0), c.count);
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(raised->position(), hex(column + 1, 0));
        std::vector<UnitLite*> taken, kept;
        for (int i : c.taken)
            taken.push_back(garrison[size_t(i)]);
        for (int i : c.kept)
            kept.push_back(garrison[size_t(i)]);
        std::vector<UnitLite*> army, left;
        for (const auto& u : raised->units())
            army.push_back(u.get());
        for (const auto& u : city->garrison().units())
            left.push_back(u.get());
        EXPECT_EQ(army, taken);
        EXPECT_EQ(left, kept);
        EXPECT_FALSE(me->cityAI().delayOver(city)) << "the city waits before it sends the next army";
        column += 3;
    }
}

TEST_F(Summon, WithAStrikeCityEveryCityThatSummonsSendsItsWholeGarrison)
{
    // The human's poor city at (2, 0); the computer's full garrison at (8, 0) can take it, and it
    // has marked a city, so it wants armies. Its other full garrison passes the summoning test.
    AIPlayer* me = nations();
    CampaignRules rules;
    rules.setYearsElapsed(5);
    me->initForCampaign(map.get(), &rules);
    GameModeSettings::instance()->setDifficulty(1);
    cityWith(0, hex(2, 0), {3});
    City* striker = cityWith(1, hex(8, 0), {10, 10, 10, 10, 10, 10}, 5);
    City* other = cityWith(1, hex(12, 0), {10, 10, 10, 10, 10, 10}, 5);
    me->cityAI().createPlanners();
    me->cityAI().setMarkedCity(other);
    ai().declareWar(1, 0, false);
    ASSERT_TRUE(me->cityAIWantsArmies());
    ASSERT_EQ(me->findStrikeTarget(PlayersManager::instance()->humanPlayers()).first, &striker->garrison());

    // Draws: the striker's hex; the other's hex, then its summoning chance (no military building
    // keeps it home below 65).
    for (uint16_t s = 1;; ++s) {
        ASSERT_LT(s, 60000);
        Kestra::GameRandom::setState(s, 7, uint16_t(s * 3 + 1), 11);
        if (peekDraws(3)[2] % 100 >= 65)
            break;
    }
    me->summonArmies();
    EXPECT_EQ(striker->garrisonSize(), 0u);
    EXPECT_EQ(other->garrisonSize(), 0u);
    ASSERT_EQ(me->armies().size(), 2u);
    for (const Army* raised : me->armies())
        EXPECT_EQ(raised->unitCount(), 6u);
    EXPECT_TRUE(me->armies()[0]->position() == hex(7, 0) || me->armies()[0]->position() == hex(9, 0));
}

TEST_F(Summon, TheResetDropsAssignmentsAndGroups)
{
    AIPlayer* me = nations();
    Army* a = addArmy(1, hex(4, 0), {0});
    Army* b = addArmy(1, hex(5, 0), {0});
    Army* enemy = addArmy(0, hex(9, 0), {0});
    AITarget* target = findOrCreateArmyTarget(*enemy, 1);
    me->commitAssignment(a, target, 1.0f);
    ArmyGroups::instance().link(*a, *b);
    ASSERT_EQ(target->assignedCount(), 1u);
    me->markBusy(b);

    me->resetTurnLists();
    EXPECT_TRUE(me->assignments().empty());
    EXPECT_EQ(target->assignedStrength(), 0.0f);
    EXPECT_FALSE(ArmyGroups::instance().isGrouped(*a));
    EXPECT_FALSE(ArmyGroups::instance().isGrouped(*b));
    EXPECT_TRUE(me->isBusy(b)) << "busy armies stay busy, so a turn that plans again still ends";
}

}  // namespace
