// Army groups: linking, joining, leaving, and the walks that count members and pick the leader.
#include "game/ai/ArmyGroups.h"

#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"

#include <vector>

// Keeps armies in groups that are closed rings: each member links to the next, and the last links
// back to the first. No list exists beside the links, so every question about a group is answered
// by going round the ring. These rounds stop after kMaxLinks steps, and an army whose ring does
// not close is taken out of its group.
ArmyGroups& ArmyGroups::instance()
{
    static ArmyGroups groups;
    return groups;
}

void ArmyGroups::link(Army& a, Army& b)
{
    a.setGroupNext(&b);
    b.setGroupNext(&a);
}

bool ArmyGroups::isGrouped(const Army& a) const
{
    return a.groupNext() && a.groupNext()->owner() == a.owner();
}

// Links run one way, so the army before a is found only by going all the way round. An army
// without a link is its own predecessor, which lets join form a ring of two from it.
Army* ArmyGroups::predecessor(Army& a)
{
    Army* current = &a;
    for (int step = 0; step < kMaxLinks; ++step) {
        Army* next = current->groupNext();
        if (!next || next == &a)
            return current;
        current = next;
    }
    a.leaveGroup();
    return nullptr;
}

// Puts a directly before m: X, M becomes X, A, M. Any earlier link of a is overwritten.
void ArmyGroups::join(Army& a, Army& m)
{
    Army* p = predecessor(m);
    if (!p)
        return;
    p->setGroupNext(&a);
    a.setGroupNext(&m);
}

void ArmyGroups::leave(Army& a)
{
    // An army in no ring (no link, or linked to itself) has nothing to close over.
    if (!a.groupNext() || a.groupNext() == &a) {
        if (a.groupNext() == &a)
            a.leaveGroup();
        return;
    }
    Army* p = predecessor(a);
    if (!p)
        return;
    // In a ring of two the partner would end up linked to itself, so it leaves too.
    if (p == a.groupNext())
        p->leaveGroup();
    else
        p->setGroupNext(a.groupNext());
}

// Visits only once the ring has proved closed, with a itself last; a broken ring visits nobody.
bool ArmyGroups::walk(Army& a, const std::function<void(Army&)>& visit)
{
    std::vector<Army*> members;
    Army* current = &a;
    for (int links = 0;; ++links) {
        Army* next = links < kMaxLinks ? current->groupNext() : nullptr;
        if (!next) {
            a.leaveGroup();
            return false;
        }
        if (next == &a)
            break;
        members.push_back(next);
        current = next;
    }
    members.push_back(&a);
    for (Army* member : members)
        visit(*member);
    return true;
}

uint8_t ArmyGroups::memberCount(Army& a)
{
    if (a.groupNext() == &a)
        return 0;
    uint8_t count = 0;
    walk(a, [&count](Army&) { ++count; });
    return count;
}

uint8_t ArmyGroups::unitCount(Army& a)
{
    unsigned units = 0;
    if (a.groupNext() == &a || !walk(a, [&units](Army& member) { units += unsigned(member.unitCount()); }))
        units = unsigned(a.unitCount());
    return uint8_t(units);
}

Army* ArmyGroups::nearestMember(Army& a)
{
    Army* nearest = nullptr;
    uint8_t best = 255;
    walk(a, [&](Army& member) {
        if (&member == &a)
            return;
        const uint8_t estimate = hexPathEstimate(a.position(), member.position(), 1);
        if (estimate < best) {
            best = estimate;
            nearest = &member;
        }
    });
    return nearest;
}

bool ArmyGroups::isLeader(Army& a, const BusyQuery& isBusy)
{
    std::vector<Army*> members;
    if (!walk(a, [&members](Army& member) { members.push_back(&member); }))
        return true;
    unsigned count = 0, columns = 0, rows = 0;
    for (const Army* member : members) {
        if (isBusy && isBusy(*member))
            continue;
        ++count;
        columns += member->column();
        rows += member->row();
    }
    if (count == 0)
        return true;
    // The average place, column in the low byte and row in the high: (4,6) and (7,9) give column
    // 5, row 7.
    const uint16_t gathering = uint16_t((columns / count) | ((rows / count) << 8));
    const Army* best = nullptr;
    unsigned bestEstimate = 256;
    for (const Army* member : members) {
        const uint8_t estimate = hexPathEstimate(member->position(), gathering, 1);
        if (estimate <= bestEstimate) {
            bestEstimate = estimate;
            best = member;
        }
    }
    return best == &a;
}

void ArmyGroups::onArmyRemoved(Army& removed, const ArmiesManager& armies)
{
    // A link to another player's army (an attack target) is no group to close.
    if (isGrouped(removed))
        leave(removed);
    removed.leaveGroup();
    // Clears links still aimed at the army, such as those of attackers, so none outlives it.
    for (Army* army : armies.allArmies())
        if (army != &removed && army->groupNext() == &removed)
            army->leaveGroup();
}
