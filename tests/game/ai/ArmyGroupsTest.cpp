// The computer players' army groups: ring shapes, broken rings, counts, leaders and removals.
#include "AIFixture.h"

#include "game/ai/ArmyGroups.h"

using namespace AITest;

namespace {

class Groups : public AIFixture {
protected:
    Groups() { addNations(3, {0}); }
    static ArmyGroups& groups() { return ArmyGroups::instance(); }
    // Player 1's armies of `units` militia at the hexes.
    static std::vector<Army*> armies(const std::vector<uint16_t>& positions, size_t units = 1)
    {
        std::vector<Army*> made;
        for (uint16_t position : positions)
            made.push_back(addArmy(1, position, std::vector<int>(units, 3)));
        return made;
    }
    // The members met following the links from a, a first, until a comes back (at most 10).
    static std::vector<Army*> ring(Army* a)
    {
        std::vector<Army*> members{a};
        for (Army* next = a->groupNext(); next && next != a && members.size() < 10; next = next->groupNext())
            members.push_back(next);
        return members;
    }
};

TEST_F(Groups, LinkJoinAndLeaveShapeTheRing)
{
    struct Case {
        const char* what;
        std::function<void(Army*, Army*, Army*, Army*)> steps;
        std::vector<int> ringFromA;  // indexes of a, b, c, d
        uint8_t members;
    };
    const Case cases[] = {
        {"a pair", [](Army* a, Army* b, Army*, Army*) { groups().link(*a, *b); }, {0, 1}, 2},
        {"c joins before b", [](Army* a, Army* b, Army* c, Army*) { groups().link(*a, *b); groups().join(*c, *b); },
         {0, 2, 1}, 3},
        {"d joins before a",
         [](Army* a, Army* b, Army* c, Army* d) {
             groups().link(*a, *b);
             groups().join(*c, *b);
             groups().join(*d, *a);
         },
         {0, 2, 1, 3}, 4},
        {"c leaves again",
         [](Army* a, Army* b, Army* c, Army*) {
             groups().link(*a, *b);
             groups().join(*c, *b);
             groups().leave(*c);
         },
         {0, 1}, 2},
    };
    for (const Case& c : cases) {
        std::vector<Army*> made = armies({hex(3, 2), hex(4, 2), hex(5, 2), hex(6, 2)});
        c.steps(made[0], made[1], made[2], made[3]);
        std::vector<Army*> expected;
        for (int i : c.ringFromA)
            expected.push_back(made[size_t(i)]);
        EXPECT_EQ(ring(made[0]), expected) << c.what;
        EXPECT_EQ(groups().memberCount(*made[0]), c.members) << c.what;
        EXPECT_EQ(groups().unitCount(*made[0]), c.members) << c.what;
        EXPECT_EQ(groups().predecessor(*made[0]), expected.back()) << c.what;
        EXPECT_TRUE(groups().isGrouped(*made[0])) << c.what;
        for (Army* army : made) {
            army->leaveGroup();
            ArmiesManager::instance()->removeArmy(army);
        }
    }

    // The last but one leaving ends the group: the partner forgets it, the leaver's link is the
    // caller's to clear.
    std::vector<Army*> pair = armies({hex(3, 2), hex(4, 2)});
    groups().link(*pair[0], *pair[1]);
    groups().leave(*pair[0]);
    EXPECT_FALSE(pair[1]->isInGroup());
    EXPECT_EQ(pair[1]->groupNext(), nullptr);
    EXPECT_EQ(pair[0]->groupNext(), pair[1]);

    // A link to another player's army (an attack) makes no group.
    Army* enemy = addArmy(2, hex(8, 2), {3});
    pair[1]->setGroupNext(enemy);
    EXPECT_TRUE(pair[1]->isInGroup());
    EXPECT_FALSE(groups().isGrouped(*pair[1]));
}

TEST_F(Groups, ABrokenRingIsCutOffAndTheArmyLeaves)
{
    // a -> b -> c -> b: the walk from a never returns.
    std::vector<Army*> made = armies({hex(3, 2), hex(4, 2), hex(5, 2)});
    Army &a = *made[0], &b = *made[1], &c = *made[2];
    a.setGroupNext(&b);
    b.setGroupNext(&c);
    c.setGroupNext(&b);
    EXPECT_EQ(groups().memberCount(a), 0);
    EXPECT_FALSE(a.isInGroup());
    a.setGroupNext(&b);
    EXPECT_EQ(groups().predecessor(a), nullptr);
    EXPECT_FALSE(a.isInGroup());
    a.setGroupNext(&b);
    groups().join(*addArmy(1, hex(6, 2), {3}), a);  // a's predecessor is not found: nothing linked
    EXPECT_EQ(c.groupNext(), &b);
    EXPECT_TRUE(groups().isLeader(a));

    // The longest ring the walks follow has 83 members; one more counts as broken.
    for (size_t size : {83u, 84u}) {
        std::vector<std::unique_ptr<Army>> ringOf;
        for (size_t i = 0; i < size; ++i)
            ringOf.push_back(std::make_unique<Army>(1, false, 0));
        for (size_t i = 0; i < size; ++i)
            ringOf[i]->setGroupNext(ringOf[(i + 1) % size].get());
        Army& first = *ringOf[0];
        EXPECT_EQ(groups().predecessor(first), size == 83 ? ringOf.back().get() : nullptr) << size;
        first.setGroupNext(ringOf[1].get());
        EXPECT_EQ(groups().memberCount(first), size == 83 ? 83 : 0) << size;
    }
}

TEST_F(Groups, LeaderAndNearestMember)
{
    // Two armies on one hex: each is its own leader.
    std::vector<Army*> pair = armies({hex(3, 2), hex(4, 2)});
    pair[1]->setPosition(hex(3, 2));
    groups().link(*pair[0], *pair[1]);
    EXPECT_TRUE(groups().isLeader(*pair[0]));
    EXPECT_TRUE(groups().isLeader(*pair[1]));

    // Three on row 0 at columns 0, 2 and 10 gather at column 4: the middle one leads. With the far
    // one busy they gather at column 1, as near to both others, and each of those leads.
    std::vector<Army*> three = armies({hex(0, 1), hex(2, 1), hex(10, 1)});
    groups().link(*three[0], *three[1]);
    groups().join(*three[2], *three[1]);
    EXPECT_FALSE(groups().isLeader(*three[0]));
    EXPECT_TRUE(groups().isLeader(*three[1]));
    EXPECT_FALSE(groups().isLeader(*three[2]));
    auto farBusy = [&](const Army& army) { return &army == three[2]; };
    EXPECT_TRUE(groups().isLeader(*three[0], farBusy));
    EXPECT_TRUE(groups().isLeader(*three[1], farBusy));
    EXPECT_FALSE(groups().isLeader(*three[2], farBusy));
    EXPECT_TRUE(groups().isLeader(*three[2], [](const Army&) { return true; }));  // all busy

    // The nearest other member; the first in link order after a on ties.
    EXPECT_EQ(groups().nearestMember(*three[2]), three[1]);
    EXPECT_EQ(groups().nearestMember(*three[1]), three[0]);
    three[2]->setPosition(hex(4, 1));
    EXPECT_EQ(groups().nearestMember(*three[1]), three[0]);  // ring 0 -> 2 -> 1: after 1 comes 0
    EXPECT_EQ(groups().nearestMember(*three[0]), three[1]);
    // Only members nearer than 255 steps count.
    three[1]->setPosition(hex(255, 1));
    three[2]->setPosition(hex(255, 1));
    EXPECT_EQ(groups().nearestMember(*three[0]), nullptr);
}

TEST_F(Groups, ARemovedArmyLeavesItsGroupAndNoLinkToItStays)
{
    std::vector<Army*> made = armies({hex(3, 2), hex(4, 2), hex(5, 2)});
    groups().link(*made[0], *made[1]);
    groups().join(*made[2], *made[1]);
    Army* enemy = addArmy(2, hex(8, 2), {3});
    Army* hunter = addArmy(2, hex(9, 2), {3});
    hunter->setGroupNext(made[1]);  // an attack on the army about to go
    Army* enemyPartner = addArmy(2, hex(10, 2), {3});
    groups().link(*enemy, *enemyPartner);
    Army* attacker = addArmy(1, hex(11, 2), {3});
    attacker->setGroupNext(enemy);  // a link to another player's army that is in a group of its own

    ArmiesManager::instance()->removeArmy(made[1]);
    EXPECT_EQ(ring(made[0]), (std::vector<Army*>{made[0], made[2]}));
    EXPECT_EQ(made[2]->groupNext(), made[0]);
    EXPECT_FALSE(hunter->isInGroup());
    EXPECT_EQ(hunter->groupNext(), nullptr);

    ArmiesManager::instance()->removeArmy(attacker);
    EXPECT_EQ(ring(enemy), (std::vector<Army*>{enemy, enemyPartner}));
}

}  // namespace
