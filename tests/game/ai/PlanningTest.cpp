// A computer player's planning phases: merges committed as links or joins, the order of commitment, and the proposals for armies, cities and points.
#include "AIFixture.h"

#include "game/ai/AITarget.h"
#include "game/ai/ArmyGroups.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/world/CampaignRules.h"
#include "game/world/HexNode.h"

#include <algorithm>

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
        WorldTest::destroyServices();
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

}  // namespace
