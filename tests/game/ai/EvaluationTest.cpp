// The computer players' fight estimates, target ratings and army decisions, with their draws.
#include "AIFixture.h"

#include "game/ai/Evaluation.h"
#include "game/world/Building.h"
#include "game/world/HexNode.h"
#include "game/world/UnitLite.h"

#include <cfloat>
#include <functional>

using namespace AITest;

namespace {

// Foot units on open ground, where no terrain modifies them: a swordsman hits a defenceless unit
// for 10 (6 points), a militia for 5 (3 points); an archer shoots for 15 (9 points) twice, a
// longbow four times, both striking for 3 (1.8 points) in melee. A peasant has no value at all.
enum : int { kSword = 1, kMilitia = 3, kArcher = 6, kLongbow = 11, kPeasant = 12 };

void adoptTestUnits()
{
    UnitStatsTable table = WorldTest::plainUnitTable(6, 6);
    table[kSword].meleeAttack = table[kSword].secondAttack = 7;
    table[kMilitia].meleeAttack = table[kMilitia].secondAttack = 2;
    for (int type : {kArcher, kLongbow}) {
        table[type].meleeAttack = table[type].secondAttack = 0;
        table[type].rangedAttack = 12;
        table[type].range = 3;
    }
    table[kArcher].ammunition = 2;
    table[kLongbow].ammunition = 4;
    table[kPeasant].meleeAttack = table[kPeasant].secondAttack = 0;
    WorldTest::adoptUnitTable(std::move(table));
}

// Sets the generator to a state whose next n draws satisfy the wish.
void pinDraws(int n, const std::function<bool(const std::vector<uint32_t>&)>& wish)
{
    for (uint16_t s = 1; s < 60000; ++s) {
        Kestra::GameRandom::setState(s, 7, uint16_t(s * 3 + 1), 11);
        if (wish(peekDraws(n)))
            return;
    }
    FAIL() << "no generator state gives the wanted draws";
}

// A job the fight simulation hands companions to, recording what it is asked and told.
struct JointAttackRecorder : JointAttackPlanner {
    bool gatherJointAttack(uint16_t, Army*, std::vector<Army*>& companions) override
    {
        ++gathers;
        companions = offer;
        return !offer.empty();
    }
    void queueJointAttack(const std::vector<Army*>& armies, uint16_t targetHex) override
    {
        queued = armies;
        queuedHex = targetHex;
    }
    std::vector<Army*> offer;
    int gathers = 0;
    std::vector<Army*> queued;
    uint16_t queuedHex = 0xFFFF;
};

class ArmyEvaluation : public AIFixture {
protected:
    ArmyEvaluation()
    {
        adoptTestUnits();
        GameModeSettings::instance()->setDifficulty(1);
        GameModeSettings::instance()->setCampaignId(9);
    }

    // Player 0 is human, 1 and 2 computers, each with a city at (id, 0) (city index = id).
    void threeNations() { addNations(3, {0}); }

    // A field army of units given as (type, men).
    static Army* armyOfMen(int owner, uint16_t position, const std::vector<std::pair<int, uint8_t>>& units)
    {
        auto made = std::make_unique<Army>(owner, false, 0);
        for (auto [type, men] : units)
            made->addUnit(std::make_unique<UnitLite>(owner, type, 0, men), true);
        Army* added = ArmiesManager::instance()->addArmy(std::move(made), position);
        added->startTurn();
        return added;
    }
    static Army* army(int owner, uint16_t position, std::vector<int> types)
    {
        std::vector<std::pair<int, uint8_t>> units;
        for (int type : types)
            units.push_back({type, 10});
        return armyOfMen(owner, position, units);
    }
    static void garrison(City& city, int type, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            city.garrison().addUnit(std::make_unique<UnitLite>(city.ownerKey(), type, 0, 10), true);
    }
    // Puts the hex into the human's (player 0's) territory.
    void humanTerritory(uint16_t position) { map->nodeAtPos(position)->setTerritory(0); }
};

TEST_F(ArmyEvaluation, UnitDuelsWeighLossesOfBothSides)
{
    threeNations();
    struct Case {
        int a, b, terrain;
        float ratio;
        const char* what;
    };
    const Case cases[] = {
        {kMilitia, kMilitia, 0, 27.0f / 30, "equals: A strikes first and loses 9 hits of 3"},
        {kSword, kMilitia, 0, 12.0f / 30, "the stronger wins with 4 hits taken"},
        {kMilitia, kSword, 0, 30.0f / 15, "the weaker falls having dealt 15"},
        {kSword, kMilitia, 3, 14.4f / 30, "the terrain's bonus counts for both"},
        {kArcher, kMilitia, 0, 18.0f / 30, "two volleys, then melee"},
        {kLongbow, kMilitia, 0, 0.1f / 30, "shot down without a loss"},
        {kMilitia, kArcher, 0, 16.2f / 30, "no ammunition: nobody shoots"},
        {kLongbow, kArcher, 0, 18.0f / 30, "B shoots back only while its arrows last"},
    };
    for (const Case& c : cases) {
        const UnitLite a(1, c.a, 0, 10), b(2, c.b, 0, 10);
        EXPECT_NEAR(duelLossRatio(a, b, c.terrain, nullptr), c.ratio, 1e-5f) << c.what;
    }
}

TEST_F(ArmyEvaluation, DuelTableAndBestResponse)
{
    threeNations();
    DuelTable table;
    for (auto& row : table)
        row.fill(7.0f);
    LiteUnitList swords, militia, none;
    swords.push_back(std::make_unique<UnitLite>(1, kSword, 0, 10));
    militia.push_back(std::make_unique<UnitLite>(2, kMilitia, 0, 10));
    militia.push_back(std::make_unique<UnitLite>(2, kMilitia, 0, 10));
    fillDuelTable(table, swords, militia, 0, nullptr);
    EXPECT_NEAR(table[0][0], 0.4f, 1e-5f);
    EXPECT_NEAR(table[0][1], 0.4f, 1e-5f);
    EXPECT_EQ(table[0][2], 0.0f);  // nothing stale is left beyond the armies
    EXPECT_EQ(table[1][0], 0.0f);
    fillDuelTable(table, swords, none, 0, nullptr);
    EXPECT_EQ(table[0][0], 0.0f);

    for (auto& row : table)
        row.fill(0.0f);
    table[0][0] = 0.5f;
    table[1][0] = 0.3f;
    table[2][0] = 0.3f;
    table[3][0] = FLT_MAX;
    struct Case {
        float men[4];
        int best;
    };
    for (Case c : {Case{{10, 10, 10, 10}, 1},  // the first of equal rows
                   Case{{10, 0, 5, 5}, 2},     // a row without men is passed over
                   Case{{0, 0, 0, 5}, -1},     // only a unit that cannot win is left
                   Case{{0, 0, 0, 0}, -1}})
        EXPECT_EQ(bestResponseUnit(0, 4, c.men, table), c.best) << c.men[0] << c.men[1] << c.men[2] << c.men[3];
}

TEST_F(ArmyEvaluation, AnArmyBeatsAnotherAloneOrByAJointAttackOnAHuman)
{
    threeNations();
    AIPlayer* me = computer(1);
    Army* swords = army(1, hex(3, 2), {kSword, kSword});
    Army* militia = army(1, hex(4, 2), {kMilitia});
    Army* weakTarget = army(2, hex(5, 2), {kMilitia});
    Army* strongTarget = army(2, hex(6, 2), {kSword});
    Army* human = army(0, hex(7, 2), {kSword});
    // One swordsman of 7 men beats what a militia left of a human's swordsman (6 men) only as a
    // companion's blow, 1.15 times as hard: 7 x 0.8 x 1.15 = 6.44.
    Army* companion = armyOfMen(1, hex(8, 2), {{kSword, 7}});
    Army* feeble = army(1, hex(9, 2), {kMilitia});

    JointAttackRecorder joint;
    const RandomState before = RandomState::now();
    EXPECT_TRUE(canDefeatArmy(services(), me, map.get(), *swords, *weakTarget, 0, &joint));
    EXPECT_FALSE(canDefeatArmy(services(), me, map.get(), *militia, *strongTarget, 0, &joint));
    EXPECT_EQ(joint.gathers, 0);  // a computer's army is never attacked jointly
    EXPECT_EQ(drawsSince(before), 0);

    struct Case {
        std::vector<Army*> offer;
        bool queued;
        const char* what;
    };
    const Case cases[] = {
        {{companion}, true, "the companion finishes the human's unit"},
        {{feeble}, false, "too weak a companion"},
        {{}, false, "no companion near"},
    };
    for (const Case& c : cases) {
        joint = {};
        joint.offer = c.offer;
        EXPECT_FALSE(canDefeatArmy(services(), me, map.get(), *militia, *human, 0, &joint)) << c.what;
        EXPECT_EQ(joint.gathers, 1) << c.what;
        if (c.queued) {
            EXPECT_EQ(joint.queued, (std::vector<Army*>{companion, militia})) << c.what;
            EXPECT_EQ(joint.queuedHex, human->position());
        } else {
            EXPECT_TRUE(joint.queued.empty()) << c.what;
        }
    }

    // A running peace offer to the human rules the attack out before any fight.
    joint = {};
    joint.offer = {companion};
    me->setPeaceOfferTurn(0, 5);
    EXPECT_FALSE(canDefeatArmy(services(), me, map.get(), *swords, *human, 0, &joint));
    EXPECT_EQ(joint.gathers, 0);
}

TEST_F(ArmyEvaluation, HumanTerritoryHoldsBackFightsAmongComputers)
{
    threeNations();
    AIPlayer* me = computer(1);
    Army* swords = army(1, hex(3, 2), {kSword, kSword});
    Army* target = army(2, hex(5, 2), {kMilitia});
    humanTerritory(target->position());
    // Above easy, three chances in four to leave a computer's army alone on a human's land.
    for (bool spare : {true, false}) {
        pinDraws(1, [spare](const std::vector<uint32_t>& d) { return (d[0] % 100 < 75) == spare; });
        const RandomState before = RandomState::now();
        EXPECT_EQ(canDefeatArmy(services(), me, map.get(), *swords, *target, 0), !spare);
        EXPECT_EQ(drawsSince(before), 1);
    }
    GameModeSettings::instance()->setDifficulty(0);
    const RandomState before = RandomState::now();
    EXPECT_TRUE(canDefeatArmy(services(), me, map.get(), *swords, *target, 0));
    EXPECT_EQ(drawsSince(before), 0);

    // A full army on a human's land is kept for the human: no fight with a computer's army.
    Army* full = army(1, hex(9, 2), {kSword, kSword, kSword, kSword, kSword, kSword});
    Army* elsewhere = army(2, hex(11, 2), {kMilitia});
    EXPECT_TRUE(canDefeatArmy(services(), me, map.get(), *full, *elsewhere, 0));
    humanTerritory(full->position());
    EXPECT_FALSE(canDefeatArmy(services(), me, map.get(), *full, *elsewhere, 0));
}

TEST_F(ArmyEvaluation, CommitmentToAHumanAndDefendingPoints)
{
    threeNations();
    AIPlayer* me = computer(1);
    Army* five = army(1, hex(3, 2), {kSword, kSword, kSword, kSword, kSword});
    Army* four = army(1, hex(4, 2), {kSword, kSword, kSword, kSword});
    Army* six = army(1, hex(5, 2), {kSword, kSword, kSword, kSword, kSword, kSword});
    Army* outside = army(1, hex(6, 2), {kSword, kSword, kSword, kSword, kSword, kSword});
    for (uint16_t h : {hex(3, 2), hex(4, 2), hex(5, 2)})
        humanTerritory(h);
    EXPECT_TRUE(isCommittedToHuman(me, map.get(), *six));
    EXPECT_FALSE(isCommittedToHuman(me, map.get(), *outside));
    EXPECT_FALSE(isCommittedToHuman(me, map.get(), *five));  // five units only when at war
    ai().setRelationState(1, 0, 1);
    EXPECT_TRUE(isCommittedToHuman(me, map.get(), *five));
    EXPECT_FALSE(isCommittedToHuman(me, map.get(), *four));

    ai().setRelationState(1, 2, 1);
    ai().setAttitude(1, 2, -49);
    struct Case {
        int turn;
        uint8_t owner;
        size_t units;
        bool defend;
    };
    for (Case c : {Case{0, 2, 6, true}, {16, 2, 5, true}, {15, 2, 5, false}, {16, 2, 4, false},
                   {16, 0, 5, true}})
        EXPECT_EQ(shouldDefendPoint(1, c.turn, c.owner, c.units), c.defend) << c.turn << " " << int(c.owner) << " " << c.units;
    ai().setAttitude(1, 2, -50);
    EXPECT_FALSE(shouldDefendPoint(1, 16, 2, 5));
    ai().setRelationState(1, 2, 0);
    ai().setAttitude(1, 2, 0);
    EXPECT_FALSE(shouldDefendPoint(1, 16, 2, 5));
}

TEST_F(ArmyEvaluation, DefendedPointsLieOnUnfriendlyHumansLand)
{
    threeNations();
    // Points near the human's city at (0, 0): open land of the human, blocked land of the human,
    // a closed hex of the human, and a hex of nobody's territory.
    const uint16_t open = hex(0, 2), blocked = hex(1, 2), closed = hex(0, 3), unclaimed = hex(0, 1);
    City* humanCity = CitiesManager::instance()->cityAt(0);
    std::vector<StrategicPoint> points;
    for (uint16_t p : {open, blocked, closed, unclaimed})
        points.push_back({humanCity, p});
    ai().initForCampaign(map.get(), nullptr, points);
    ASSERT_EQ(ai().cityPointLists()[0].size(), 4u);
    for (uint16_t p : {open, blocked, closed})
        humanTerritory(p);
    map->nodeAtPos(blocked)->setTerrain(5);
    map->nodeAtPos(closed)->setFlag(HexNode::FlagClosed, true);
    AIPlayer& me = *computer(1);

    // One chance in two for the open point, read from the low bit of the draw.
    for (bool taken : {true, false}) {
        pinDraws(1, [taken](const std::vector<uint32_t>& d) { return ((d[0] & 1) == 0) == taken; });
        const RandomState before = RandomState::now();
        std::vector<uint16_t> out;
        collectDefendPoints(me, map.get(), out);
        EXPECT_EQ(out, taken ? std::vector<uint16_t>{open} : std::vector<uint16_t>{});
        EXPECT_EQ(drawsSince(before), 1);
    }
    // A closed hex that is opening counts again.
    map->nodeAtPos(closed)->setFlag(HexNode::FlagOpening, true);
    pinDraws(2, [](const std::vector<uint32_t>& d) { return (d[0] & 1) == 0 && (d[1] & 1) == 0; });
    std::vector<uint16_t> out;
    collectDefendPoints(me, map.get(), out);
    EXPECT_EQ(out, (std::vector<uint16_t>{open, closed}));

    // Nothing on a friend's land, nor on the land of a human offered peace.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            ai().setAttitude(1, 0, 40);
        else {
            ai().setAttitude(1, 0, 0);
            me.setPeaceOfferTurn(0, 3);
        }
        const RandomState before = RandomState::now();
        out.clear();
        collectDefendPoints(me, map.get(), out);
        EXPECT_TRUE(out.empty()) << pass;
        EXPECT_EQ(drawsSince(before), 0) << pass;
    }
}

TEST_F(ArmyEvaluation, RatingsOfMergesAttacksAndCities)
{
    threeNations();
    // Merges: two own armies of 2 and 3 units at distance 0 are worth 2.2 x lead + 2 x 31; player 1
    // leads the computers (as many cities as 2, lower id), player 2 does not.
    Army* two = army(1, hex(3, 2), {kSword, kSword});
    Army* three = army(1, hex(4, 2), {kSword, kSword, kSword});
    EXPECT_NEAR(armyStrengthRating(services(), *two, *three, 0, 0, false), 2.2f + 62.0f, 1e-4f);
    EXPECT_NEAR(armyStrengthRating(services(), *army(2, hex(3, 3), {kSword, kSword}),
                                   *army(2, hex(4, 3), {kSword, kSword, kSword}), 0, 0, false),
                1.1f + 62.0f, 1e-4f);
    // Too many units together: only a lopsided pair still draws by closeness.
    Army* five = army(1, hex(5, 2), {kSword, kSword, kSword, kSword, kSword});
    Army* four = army(1, hex(6, 2), {kSword, kSword, kSword, kSword});
    EXPECT_NEAR(armyStrengthRating(services(), *five, *two, 5, 0, false), 0.5f, 1e-6f);
    EXPECT_EQ(armyStrengthRating(services(), *four, *three, 5, 0, false), 0.0f);

    // Attacks on a human's army of equal strength, out of reach of every city, at hostility 0.5:
    // (closeness 0 + share 0.5 + 0) / 3, lifted toward 1 by the duel score, halved with hostility.
    Army* human = army(0, hex(9, 3), {kSword, kSword, kSword, kSword});
    Army* humanThree = army(0, hex(10, 3), {kSword, kSword, kSword});
    struct Case {
        Army* target;
        float score;
        bool threat;
        int difficulty;
        float rating;
    };
    const float base = 0.5f * (0.5f / 3) + 0.15f;
    const float lifted = 0.5f * ((1.0f + 0.5f / 3) / 2) + 0.15f;
    const Case cases[] = {
        {human, 0, false, 0, base},          {human, 5, false, 0, lifted},
        {human, 10, false, 0, lifted},       {human, 0, true, 0, base},
        {human, 0, false, 1, base + 0.1f},
        {human, 0, true, 1, base + 0.2f},    {human, 0, true, 2, base + 0.3f},
        {human, 0, false, 2, base + 0.2f},   {humanThree, 0, true, 2, base + 0.1f},
    };
    for (const Case& c : cases) {
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        Army& a = c.target == human ? *four : *three;
        EXPECT_NEAR(armyStrengthRating(services(), a, *c.target, 10, c.score, c.threat), c.rating, 1e-5f)
            << c.score << " " << c.threat << " " << c.difficulty;
    }
    EXPECT_EQ(armyStrengthRating(services(), *three, *human, 10, 0, false), 0.0f);  // the target has more units
    // Armies without strength rate 0, never NaN.
    Army* idle = army(1, hex(12, 2), {kPeasant});
    EXPECT_EQ(armyStrengthRating(services(), *idle, *army(2, hex(13, 2), {kPeasant}), 10, 0, false), 0.0f);

    // Cities: an own city short of its garrison calls small armies home; a foreign one is rated
    // by hostility and the duel score.
    City& own = *CitiesManager::instance()->cityAt(1);
    City& foreign = *CitiesManager::instance()->cityAt(2);
    EXPECT_NEAR(cityTargetRating(*three, own, 0), 0.5f, 1e-6f);
    EXPECT_EQ(cityTargetRating(*four, own, 0), 0.0f);
    garrison(own, kSword, 2);
    EXPECT_EQ(cityTargetRating(*three, own, 0), 0.0f);
    EXPECT_NEAR(cityTargetRating(*three, foreign, 0), 0.15f, 1e-6f);
    EXPECT_NEAR(cityTargetRating(*three, foreign, 5), 0.4f, 1e-6f);
    EXPECT_NEAR(cityTargetRating(*three, foreign, 50), 0.4f, 1e-6f);
    EXPECT_EQ(defendPointRating(), 10.0f);
}

TEST_F(ArmyEvaluation, RefillBandsAndTheirDraws)
{
    threeNations();
    struct Case {
        uint8_t men;     // of the second of two units
        int chance;      // in 101; -1: no draw
        bool always;
    };
    for (Case c : {Case{10, -1, false}, {9, 30, false}, {7, 60, false}, {4, 85, false}, {1, -1, true}}) {
        Army* a = armyOfMen(1, hex(3, 2), {{kSword, 10}, {kSword, c.men}});
        for (int offset : {-1, 0}) {
            if (c.chance >= 0)
                pinDraws(1, [&](const std::vector<uint32_t>& d) { return int(d[0] % 101) == c.chance + offset; });
            const RandomState before = RandomState::now();
            EXPECT_EQ(needsRefill(*a), c.always || (c.chance >= 0 && offset < 0)) << int(c.men) << " " << offset;
            EXPECT_EQ(drawsSince(before), c.chance >= 0 ? 1 : 0) << int(c.men);
        }
        ArmiesManager::instance()->removeArmy(a);
    }
    Army empty(1, false, 0);
    const RandomState before = RandomState::now();
    EXPECT_FALSE(needsRefill(empty));
    EXPECT_EQ(drawsSince(before), 0);
}

TEST_F(ArmyEvaluation, SummonProhibitionByMilitaryBuildings)
{
    threeNations();
    struct Case {
        std::vector<City::Slot> buildings;
        int percent;
    };
    const Case cases[] = {
        {{}, 65},
        {{{KindBarracks, 0}}, 55},
        {{{KindBarracks, 2}, {KindStables, 2}}, 9},
        {{{KindBarracks, 2}, {KindStables, 2}, {KindArmoury, 0}}, 0},
        {{{KindBlacksmith, 2}, {KindPractiseRange, 2}, {KindArmoury, 2}}, 0},
        {{{KindFortification, 2}, {KindVault, 2}}, 65},
    };
    int x = 3;
    for (const Case& c : cases) {
        std::array<City::Slot, City::kSlotCount> slots;
        slots[0] = {KindTownHall, 0};
        for (size_t i = 0; i < c.buildings.size(); ++i)
            slots[i + 1] = c.buildings[i];
        City* city = CitiesManager::instance()->addCity(1, std::make_unique<City>("City", 1, slots, std::vector<uint16_t>{}),
                                                        hex(x++, 3));
        EXPECT_EQ(summonProhibition(*city), c.percent) << c.buildings.size();
    }
}

TEST_F(ArmyEvaluation, MergesAndSummonHexes)
{
    threeNations();
    AIPlayer& me = *computer(1);
    Army* three = army(1, hex(3, 2), {kSword, kSword, kSword});
    Army* otherThree = army(1, hex(4, 2), {kSword, kSword, kSword});
    Army* four = army(1, hex(5, 2), {kSword, kSword, kSword, kSword});
    Army* sixMilitia = army(1, hex(6, 2), {kMilitia, kMilitia, kMilitia, kMilitia, kMilitia, kMilitia});
    Army* oneMilitia = army(1, hex(7, 2), {kMilitia});
    Army* sixSwords = army(1, hex(8, 2), {kSword, kSword, kSword, kSword, kSword, kSword});
    EXPECT_TRUE(canMergeArmies(me, *three, *otherThree));
    EXPECT_TRUE(canMergeArmies(me, *four, *three));
    // A full army takes a unit only when their units differ clearly in a duel.
    EXPECT_FALSE(canMergeArmies(me, *sixMilitia, *oneMilitia));
    EXPECT_TRUE(canMergeArmies(me, *sixSwords, *oneMilitia));

    // With a Barracks in a planned city the armies stay apart unless they fit into one.
    std::array<City::Slot, City::kSlotCount> slots;
    slots[0] = {KindTownHall, 0};
    slots[1] = {KindBarracks, 0};
    City* barracks = CitiesManager::instance()->addCity(1, std::make_unique<City>("City", 1, slots, std::vector<uint16_t>{}),
                                                        hex(9, 3));
    me.cityAI().addPlanner(barracks);
    me.cityAI().updateBarracksFlag();
    ASSERT_TRUE(me.cityAI().hasBarracks());
    EXPECT_FALSE(canMergeArmies(me, *four, *three));
    EXPECT_TRUE(canMergeArmies(me, *three, *otherThree));

    // One neighbour is drawn: free, or taken by an army.
    City& city = *CitiesManager::instance()->cityAt(1);
    const std::vector<uint16_t> around = map->neighbours(city.position());
    uint16_t out = 0;
    const RandomState before = RandomState::now();
    EXPECT_TRUE(findSummonHex(*map, city, out));
    EXPECT_EQ(drawsSince(before), 1);
    EXPECT_NE(std::find(around.begin(), around.end(), out), around.end());
    for (uint16_t h : around)
        if (map->isFreeForArmy(h))
            army(2, h, {kMilitia});
    EXPECT_FALSE(findSummonHex(*map, city, out));
    EXPECT_NE(std::find(around.begin(), around.end(), out), around.end());
}

TEST_F(ArmyEvaluation, SummoningTakesItsDrawsInOrder)
{
    threeNations();
    AIPlayer& me = *computer(1);
    City& city = *CitiesManager::instance()->cityAt(1);
    garrison(city, kSword, 4);
    ASSERT_TRUE(me.cityAI().delayOver(&city));
    const int turn = 5;
    // Each case: the draws it wants (taken modulo 100), what comes out and how many are taken.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::vector<std::function<bool(uint32_t)>> draws;
        bool summon;
    };
    auto below = [](uint32_t p) { return [p](uint32_t d) { return d % 100 < p; }; };
    auto atLeast = [](uint32_t p) { return [p](uint32_t d) { return d % 100 >= p; }; };
    auto exactly = [](uint32_t p) { return [p](uint32_t d) { return d % 100 == p; }; };
    auto mode = GameModeSettings::instance();
    const Case cases[] = {
        {"easy holds back 70 in 100", [&] { mode->setDifficulty(0); }, {below(70)}, false},
        {"the prohibition draw", [] {}, {below(65)}, false},
        {"campaign 28 never summons", [&] { mode->setCampaignId(28); }, {}, false},
        {"too early in the campaign", [&] {}, {atLeast(65)}, false},  // run at turn 2 below
        {"a garrison at the minimum stays", [&] { city.garrison().clearUnits(false); garrison(city, kSword, 2); },
         {atLeast(65)}, false},
        {"the common chance fails above 15", [] {}, {atLeast(65), exactly(16)}, false},
        {"at 15 the garrison's own chance decides: 60 for 4 units", [] {}, {atLeast(65), exactly(15), below(60)}, true},
        {"and fails at 60", [] {}, {atLeast(65), below(16), exactly(60)}, false},
        {"an unprotected city sends the army out", [&] { addCity(1, hex(5, 3)); me.cityAI().createPlanners(); },
         {atLeast(65), below(70)}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        mode->setDifficulty(1);
        mode->setCampaignId(9);
        c.setUp();
        pinDraws(int(c.draws.size()), [&](const std::vector<uint32_t>& d) {
            for (size_t k = 0; k < d.size(); ++k)
                if (!c.draws[k](d[k]))
                    return false;
            return true;
        });
        const RandomState before = RandomState::now();
        EXPECT_EQ(shouldSummonArmy(me, city, i == 3 ? 2 : turn), c.summon) << c.what;
        EXPECT_EQ(drawsSince(before), int(c.draws.size())) << c.what;
        if (i == 4) {
            city.garrison().clearUnits(false);
            garrison(city, kSword, 4);
        }
    }
}

TEST_F(ArmyEvaluation, AGarrisonMinimumOfZeroNeverReadsPastTheChances)
{
    threeNations();
    TuningParams::current().AS_MINIMAL_GARRISON_SIZE_LEFT = 0;
    TuningParams::current().summonChanceByGarrison = {0, 0, 0, 100};
    GameModeSettings::instance()->setDifficulty(1);
    City& city = *CitiesManager::instance()->cityAt(1);
    garrison(city, kSword, 6);  // six above the minimum: the last chance, 100
    pinDraws(2, [](const std::vector<uint32_t>& d) { return d[0] % 100 >= 65 && d[1] % 100 <= 15; });
    EXPECT_TRUE(shouldSummonArmy(*computer(1), city, 5));
}

TEST_F(ArmyEvaluation, GoldIsHeldBeforeAPeaceDeadline)
{
    threeNations();
    AIPlayer& me = *computer(1);
    PlayerCities& treasury = CitiesManager::instance()->playerCities(1);
    treasury.goldCap = 300;
    treasury.gold = 300;
    RandomState before = RandomState::now();
    EXPECT_FALSE(shouldHoldGold(me, 5));  // a full treasury holds nothing back
    EXPECT_EQ(drawsSince(before), 0);

    treasury.gold = 100;
    ai().setRelationState(1, 0, 1);
    me.setPeaceOfferTurn(0, 4);
    const int eve = me.peaceOfferDeadline(0) - 1;
    before = RandomState::now();
    EXPECT_TRUE(shouldHoldGold(me, eve));
    EXPECT_EQ(drawsSince(before), 0);
    for (bool hold : {true, false}) {
        pinDraws(1, [hold](const std::vector<uint32_t>& d) { return (d[0] % 101 < 10) == hold; });
        EXPECT_EQ(shouldHoldGold(me, eve + 1), hold);
    }
}

}  // namespace
