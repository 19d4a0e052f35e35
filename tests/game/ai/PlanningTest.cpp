// A computer player's planning phases: merges committed as links or joins, the order of commitment, and the proposals for armies, cities and points.
#include "AIFixture.h"

#include "game/ai/AITarget.h"
#include "game/ai/ArmyGroups.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/battle/ArmyBattleUnits.h"
#include "game/battle/BattleUnit.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CampaignRules.h"
#include "game/world/HexNode.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace AITest;

namespace {

class Planning : public AIFixture {
protected:
    static bool assigned(const AIPlayer& player, const Army* army, const AITarget* target)
    {
        const auto& set = player.assignments();
        return std::any_of(set.begin(), set.end(), [&](const TargetProposal& p) { return p.army == army && p.target == target; });
    }
    static bool proposed(const AIPlayer& player, const Army* army, const AITarget* target)
    {
        const auto& set = player.proposals();
        return std::any_of(set.begin(), set.end(), [&](const TargetProposal& p) { return p.army == army && p.target == target; });
    }
    static std::vector<int> types(int count) { return std::vector<int>(size_t(count), 0); }

    CampaignRules rules;
};

TEST_F(Planning, AMergeLinksAFreePartnerOrJoinsItsGroupWithinSixUnits)
{
    struct Case {
        const char* name;
        int units;         // of the committed army
        int partnerUnits;  // of the own army it is sent to
        int groupUnits;    // of a third army already linked with the partner (0: none)
        bool partnerBusy;
        bool joins;
        bool assignedBack;
    };
    const Case cases[] = {
        {"a free partner is linked and assigned back", 2, 2, 0, false, true, true},
        {"a busy partner is linked but gets no order back", 2, 2, 0, true, true, false},
        {"a group of six units takes the army in", 2, 2, 2, false, true, false},
        {"a group that would pass six units is left as it is", 3, 2, 2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldTest::destroyServicesAndAI();
        map.reset();
        addNations(3, {0});
        AIPlayer& me = *computer(1);
        Army* army = addArmy(1, hex(2, 2), types(c.units));
        Army* partner = addArmy(1, hex(4, 2), types(c.partnerUnits));
        Army* third = c.groupUnits ? addArmy(1, hex(6, 2), types(c.groupUnits)) : nullptr;
        if (third)
            ArmyGroups::instance().link(*partner, *third);
        if (c.partnerBusy)
            me.markBusy(partner);
        ArmyTarget* toPartner = findOrCreateArmyTarget(*partner, me.id());

        me.commit({army, toPartner, 0.7f});

        EXPECT_EQ(army->isInGroup(), c.joins);
        EXPECT_EQ(assigned(me, army, toPartner), c.joins);
        if (c.joins) {
            EXPECT_EQ(army->groupNext(), partner);
            EXPECT_EQ(ArmyGroups::instance().memberCount(*army), third ? 3 : 2);
            EXPECT_EQ(toPartner->assignedCount(), 1);
        }
        ArmyTarget* back = findArmyTarget(*army, me.id());
        EXPECT_EQ(back != nullptr && assigned(me, partner, back), c.assignedBack);
        EXPECT_EQ(back != nullptr && proposed(me, partner, back), c.assignedBack);
        if (c.assignedBack) {
            EXPECT_EQ(me.assignments().find({partner, back, 0})->score, 100.0f);
        }
        if (third) {
            EXPECT_EQ(ArmyGroups::instance().unitCount(*partner), c.joins ? 6 : 4);
        }
    }
}

TEST_F(Planning, AGroupedArmyOrAnArmyOfAnotherPlayerIsNoMerge)
{
    addNations(3, {0});
    AIPlayer& me = *computer(1);
    Army* a = addArmy(1, hex(2, 2), {0});
    Army* b = addArmy(1, hex(4, 2), {0});
    Army* c = addArmy(1, hex(6, 2), {0});
    Army* enemy = addArmy(2, hex(8, 2), {0});
    ArmyGroups::instance().link(*a, *b);
    me.commit({a, findOrCreateArmyTarget(*c, me.id()), 1.0f});
    EXPECT_TRUE(me.assignments().empty());
    EXPECT_EQ(a->groupNext(), b);

    // An attack: the army is linked to its prey, which is not assigned back.
    ArmyTarget* prey = findOrCreateArmyTarget(*enemy, me.id());
    me.commit({c, prey, 1.0f});
    EXPECT_TRUE(assigned(me, c, prey));
    EXPECT_EQ(c->groupNext(), enemy);
    EXPECT_EQ(enemy->groupNext(), nullptr);
    EXPECT_EQ(me.assignments().size(), 1u);
}

TEST_F(Planning, PhaseTenCommitsTheCandidatesThatGainEnoughFirstThenTheRest)
{
    addNations(3, {0});
    AIPlayer& me = *computer(1);
    Army* partner = addArmy(1, hex(4, 2), types(2));
    Army* mate = addArmy(1, hex(5, 2), types(2));
    Army* weak = addArmy(1, hex(2, 2), types(2));  // the best score, but it adds too little
    for (auto& unit : weak->units())
        unit->men = 1;
    weak->updateStrength();
    Army* strong = addArmy(1, hex(3, 2), types(2));
    Army* early = addArmy(1, hex(6, 2), {0});  // two low scores, proposed in the reverse order
    Army* late = addArmy(1, hex(7, 2), {0});
    Army* busy = addArmy(1, hex(8, 2), {0});
    City* city = CitiesManager::instance()->cityAt(2);
    ArmyTarget* toPartner = findOrCreateArmyTarget(*partner, me.id());
    CityTarget* toCity = findOrCreateCityTarget(*city, me.id());
    me.commit({mate, toPartner, 1.0f});  // a group of 4 units with room for 2 more
    ASSERT_EQ(ArmyGroups::instance().unitCount(*partner), 4);

    me.addProposal({late, toCity, 0.2f});
    me.addProposal({early, toCity, 0.2f});
    me.addProposal({weak, toPartner, 0.9f});
    me.addProposal({strong, toPartner, 0.5f});
    me.addProposal({busy, toCity, 0.95f});
    me.markBusy(busy);
    me.addProposal({busy, toPartner, 0.9f});  // a busy army proposes nothing
    ASSERT_EQ(me.proposals().size(), 6u);  // the partner's reverse proposal too

    me.collectCandidates();
    std::vector<Army*> order;
    for (const TargetProposal& c : me.candidates())
        order.push_back(c.army);
    // Best first; equal scores in creation order of the armies.
    EXPECT_EQ(order, (std::vector<Army*>{partner, busy, weak, strong, early, late}));

    me.assignArmiesByScore();
    std::vector<Army*> deferred;
    for (const TargetProposal& d : me.deferred())
        deferred.push_back(d.army);
    EXPECT_EQ(deferred, (std::vector<Army*>{weak, early, late}));
    // The strong army took the group's last room before the deferred weak one came to it.
    EXPECT_TRUE(assigned(me, strong, toPartner));
    EXPECT_EQ(ArmyGroups::instance().memberCount(*partner), 3);
    EXPECT_FALSE(weak->isInGroup());
    EXPECT_FALSE(assigned(me, weak, toPartner));
    // Every valid candidate is committed, the low scores too.
    EXPECT_TRUE(assigned(me, early, toCity));
    EXPECT_TRUE(assigned(me, late, toCity));
    EXPECT_FALSE(busy->isInGroup());
    EXPECT_EQ(me.assignments().size(), 5u);
}

// The human 0 and computers 1 and 2 on an open 16 x 8 map, each with the cities given; the
// distance tables count hex steps, and none runs across column 12 (two regions).
class PlanningWorld : public Planning {
protected:
    void build(const std::vector<std::pair<int, uint16_t>>& cityList, const std::vector<uint16_t>& points = {})
    {
        makeMap(16, 8);
        addNations(3, {0}, false);
        for (const auto& [owner, at] : cityList)
            addCity(owner, at);
        CitiesManager::instance()->indexCities();
        const std::vector<City*>& all = CitiesManager::instance()->allCities();
        map->allocCityDistances(all.size());
        forEachNode([&](HexNode& node) {
            for (size_t i = 0; i < all.size(); ++i)
                node.setCityDistance(i, distance(node.position(), all[i]->position()));
        });
        std::vector<StrategicPoint> strategic;
        for (uint16_t point : points)
            strategic.push_back({all.front(), point});
        ai().initForCampaign(map.get(), &rules, strategic);
        map->allocPointDistances(points.size());
        forEachNode([&](HexNode& node) {
            for (uint16_t point : points)
                node.setPointDistanceFor(point, distance(node.position(), point));
        });
        // No grace period; hard, so a human never counts as weak.
        TuningParams& tuning = TuningParams::current();
        tuning.DIP_TURNS_WITHOUT_ATTACK_EASY = tuning.DIP_TURNS_WITHOUT_ATTACK_NORMAL = 0;
        tuning.DIP_TURNS_WITHOUT_ATTACK_HARD = 0;
        ai().script().setSeed(0);
        GameModeSettings::instance()->setDifficulty(2);
    }
    // Every computer wants war with everyone it may fight (or with nobody).
    static void warReadiness(bool always) { TuningParams::current().warReadinessChance = always ? 100 : 0; }
    static uint8_t distance(uint16_t a, uint16_t b)
    {
        return ((a & 0xFF) >= 12) == ((b & 0xFF) >= 12) ? hexPathEstimate(a, b, 1) : 255;
    }
    void forEachNode(const std::function<void(HexNode&)>& visit)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                if (HexNode* n = map->nodeAt(x, y))
                    visit(*n);
    }
    static City* cityOf(int owner, size_t i = 0) { return PlayersManager::instance()->playerById(GameData::PlayerId(uint8_t(owner)))->cities()[i]; }
    // The owners of what the proposals name.
    static std::set<uint8_t> proposedOwners(const AIPlayer& player, bool cities)
    {
        std::set<uint8_t> owners;
        for (const TargetProposal& p : player.proposals())
            if (p.target->isCity() == cities && !p.target->isDefendPoint())
                owners.insert(p.target->ownerPlayer());
        return owners;
    }
};

TEST_F(PlanningWorld, ACooperativeGameKeepsTheOtherComputerOutOfEveryProposal)
{
    for (bool cooperative : {false, true}) {
        SCOPED_TRACE(cooperative ? "co-operative" : "free for all");
        WorldTest::destroyServicesAndAI();
        map.reset();
        build({{0, hex(1, 6)}, {1, hex(1, 1)}, {2, hex(7, 1)}}, {hex(4, 3)});
        GameModeSettings::instance()->setCooperative(cooperative);
        warReadiness(true);
        ai().setRelationState(1, 0, 1);
        AIPlayer& me = *computer(1);
        addArmy(1, hex(4, 2), types(3));
        addArmy(1, hex(3, 2), {0});
        addArmy(2, hex(5, 3), {0});
        addArmy(0, hex(3, 4), {0});
        computer(2)->cityAI().setMarkedCity(cityOf(2));

        me.planArmyTargets();
        me.planCityTargets();

        const std::set<uint8_t> everyone{0, 1, 2}, noOtherComputer{0, 1};
        EXPECT_EQ(proposedOwners(me, false), cooperative ? noOtherComputer : everyone);  // armies
        const std::set<uint8_t> humanOnly{0}, humanAndComputer{0, 2};
        EXPECT_EQ(proposedOwners(me, true), cooperative ? humanOnly : humanAndComputer);  // cities
        // Nor does it claim the other computer's marked city.
        EXPECT_EQ(computer(2)->cityAI().markedPlayer(), cooperative ? nullptr : &me);
    }
}

TEST_F(PlanningWorld, ACityListedOncePerArmyNearItGetsOneProposalPerArmy)
{
    build({{0, hex(1, 6)}, {1, hex(1, 1)}, {2, hex(8, 3)}});
    warReadiness(false);  // computer 2 is only a potential enemy
    AIPlayer& me = *computer(1);
    addArmy(1, hex(6, 3), {0});  // both within 2 steps
    addArmy(1, hex(7, 2), {0});
    me.planCityTargets();
    ASSERT_EQ(me.proposals().size(), 2u);
    const CityTarget* target = findCityTarget(*cityOf(2), me.id());
    for (const TargetProposal& p : me.proposals())
        EXPECT_EQ(p.target, target);
    EXPECT_NE(me.proposals().begin()->army, std::next(me.proposals().begin())->army);

    // Beyond the strike range nothing lists the city.
    WorldTest::destroyServicesAndAI();
    map.reset();
    build({{0, hex(1, 6)}, {1, hex(1, 1)}, {2, hex(8, 3)}});
    warReadiness(false);
    addArmy(1, hex(3, 3), {0});
    computer(1)->planCityTargets();
    EXPECT_TRUE(computer(1)->proposals().empty());
}

TEST_F(PlanningWorld, TheLeadingComputerClaimsAnotherComputersMarkedCity)
{
    struct Case {
        const char* name;
        bool friendly;     // computer 1 likes computer 2: no strike on it
        int markedBefore;  // the player paired with the mark before (-1 none)
        bool claimed;
    };
    const Case cases[] = {
        {"the leader with a strike claims the mark", false, -1, true},
        {"without a strike it gives up its claim", true, 1, false},
        {"without a strike it leaves another player's claim", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldTest::destroyServicesAndAI();
        map.reset();
        build({{0, hex(1, 6)}, {1, hex(1, 1)}, {2, hex(9, 2)}});
        warReadiness(false);
        AIPlayer& me = *computer(1);
        me.cityAI().deleteAllPlanners();  // no Barracks built or planned
        if (c.friendly)
            ai().setAttitude(1, 2, 50);
        Army* army = addArmy(1, hex(3, 2), types(3));  // out of strike range, within reach
        CityAIManager& theirs = computer(2)->cityAI();
        theirs.setMarkedCity(cityOf(2));
        if (c.markedBefore >= 0)
            theirs.setMarkedPlayer(PlayersManager::instance()->playerById(GameData::PlayerId(uint8_t(c.markedBefore))));

        me.planCityTargets();

        Player* expected = c.claimed ? &me : c.markedBefore >= 0 && c.markedBefore != 1
                                              ? PlayersManager::instance()->playerById(GameData::PlayerId(uint8_t(c.markedBefore)))
                                              : nullptr;
        EXPECT_EQ(theirs.markedPlayer(), expected);
        ASSERT_EQ(me.proposals().size(), c.claimed ? 1u : 0u);
        if (c.claimed) {
            const TargetProposal& p = *me.proposals().begin();
            EXPECT_EQ(p.army, army);
            EXPECT_EQ(p.target, findCityTarget(*cityOf(2), me.id()));
            // The garrison is empty: the duel score is the cap, and the mark adds its bonus.
            const TuningParams& tuning = TuningParams::current();
            EXPECT_EQ(p.score, cityTargetRating(*army, *cityOf(2), tuning.ratingCap) + tuning.markedCityBonus);
        }
    }
}

TEST_F(PlanningWorld, WithoutStrategicPointsOrAWayToACityPlanningGoesOn)
{
    // No points: army distances are hex steps from the army. Computer 2's city lies in the other
    // region, where no city of computer 1 reaches.
    build({{0, hex(1, 6)}, {1, hex(1, 1)}, {2, hex(13, 6)}});
    warReadiness(true);
    AIPlayer& me = *computer(1);
    Army* army = addArmy(1, hex(4, 2), types(3));
    Army* near = addArmy(2, hex(6, 2), {0});  // 2 steps
    addArmy(2, hex(14, 2), {0});              // 10 steps: out of range
    ASSERT_EQ(ai().pointCount(), 0u);
    ASSERT_EQ(ai().nearestOwnCity(1, cityOf(2)), nullptr);

    me.planArmyTargets();
    ASSERT_EQ(me.proposals().size(), 1u);
    const TargetProposal& p = *me.proposals().begin();
    EXPECT_EQ(p.target, findArmyTarget(*near, me.id()));
    EXPECT_EQ(p.score, armyStrengthRating(services(), *army, *near, 2,
                                          averageDuelScore(createBattleUnits(*army), createBattleUnits(*near)), false));

    me.planCityTargets();  // lists the unreachable city, which no army can reach either
    EXPECT_EQ(findCityTarget(*cityOf(2), me.id()), nullptr);
}

TEST_F(PlanningWorld, PointsOnAnEnemyHumansLandDrawFullArmiesFromOutsideIt)
{
    const uint16_t point = hex(5, 5);
    build({{0, hex(3, 5)}, {1, hex(1, 1)}, {2, hex(13, 1)}}, {point});
    for (int y = 4; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x)
            node(x, y).setTerritory(cityOf(0)->index());
    ai().setRelationState(1, 0, 1);
    AIPlayer& me = *computer(1);
    Army* six = addArmy(1, hex(7, 3), types(6));
    addArmy(1, hex(8, 3), types(5));  // five units only defend late in a war
    addArmy(1, hex(4, 4), types(6));  // already on the human's land
    // The point is taken on an even draw.
    auto evenDraw = [] {
        for (uint16_t s = 1; (peekDraws(1)[0] & 1) != 0; ++s)
            Kestra::GameRandom::setState(s, 7, uint16_t(s * 3 + 1), 11);
    };

    // In the grace period nothing is planned.
    TuningParams::current().DIP_TURNS_WITHOUT_ATTACK_HARD = 5;
    evenDraw();
    me.planDefence();
    EXPECT_TRUE(me.proposals().empty());

    TuningParams::current().DIP_TURNS_WITHOUT_ATTACK_HARD = 0;
    evenDraw();
    me.planDefence();
    ASSERT_EQ(me.proposals().size(), 1u);
    const TargetProposal& p = *me.proposals().begin();
    EXPECT_EQ(p.army, six);
    EXPECT_TRUE(p.target->isDefendPoint());
    EXPECT_EQ(static_cast<DefendPointTarget*>(p.target)->position(), point);
    EXPECT_EQ(p.score, defendPointRating());
}

TEST_F(PlanningWorld, ATurnCommitsItsPlansAndLeavesNoListBehind)
{
    struct Sink : AITurnSink {
        void endAITurn() override { ++ends; }
        int ends = 0;
    } sink;
    build({{0, hex(1, 6)}, {1, hex(1, 1)}, {2, hex(7, 1)}}, {hex(4, 3)});
    ai().setTurnSink(&sink);
    warReadiness(true);
    ai().setRelationState(1, 0, 1);
    AIPlayer& me = *computer(1);
    addArmy(1, hex(4, 2), types(3));
    addArmy(1, hex(3, 2), {0});
    addArmy(2, hex(5, 3), {0});
    addArmy(0, hex(3, 4), {0});
    auto step = [&] {
        ai().setWorldIdle(true);
        ai().stepAI(&me);
    };
    for (int i = 0; i < 20 && me.phase() != 11; ++i)
        step();
    ASSERT_EQ(me.phase(), 11);
    EXPECT_FALSE(me.candidates().empty());
    EXPECT_FALSE(me.assignments().empty());
    for (const TargetProposal& entry : me.assignments())
        EXPECT_TRUE(entry.army->isInGroup());

    for (int i = 0; i < 100 && sink.ends == 0; ++i)
        step();
    EXPECT_EQ(sink.ends, 1);
    EXPECT_TRUE(me.proposals().empty());
    EXPECT_TRUE(me.candidates().empty());
    EXPECT_TRUE(me.deferred().empty());
    EXPECT_TRUE(me.assignments().empty());
    ai().setTurnSink(nullptr);
}

}  // namespace
