// The computer players' army groups: rings of armies linked through each army's next member.
#pragma once
#include <cstdint>
#include <functional>

class ArmiesManager;
class Army;

// Every walk along a ring stops after kMaxLinks links: a ring that does not come back by then is
// broken, and the asking army leaves its group.
class ArmyGroups {
public:
    static constexpr int kMaxLinks = 83;
    // Whether the computer player holds the army as having had its order this turn.
    using BusyQuery = std::function<bool(const Army&)>;

    static ArmyGroups& instance();

    // a and b form a new group of two.
    void link(Army& a, Army& b);
    // a goes into m's group, just before m; nothing when m's predecessor cannot be found.
    void join(Army& a, Army& m);
    // The ring closes over a; a group of two is gone (the partner's link cleared). a's own link is
    // left for the caller to clear.
    void leave(Army& a);
    // a's link names an army of its own owner.
    bool isGrouped(const Army& a) const;
    // The member whose link is a (or the first whose link is null); none for a broken ring.
    Army* predecessor(Army& a);
    // Members of a's group, a included; 0 for an army linked to itself or a broken ring.
    uint8_t memberCount(Army& a);
    // Units of all members, a included.
    uint8_t unitCount(Army& a);
    // The other member nearest to a by hex steps (the first in link order on ties, only those
    // nearer than 255); null when none.
    Army* nearestMember(Army& a);
    // Whether a is the member nearest to the point its members that are not busy gather on; a
    // wins ties, and leads when every member is busy.
    bool isLeader(Army& a, const BusyQuery& isBusy = nullptr);
    // The army is going away: it leaves its group and every army linked to it forgets the link.
    void onArmyRemoved(Army& removed, const ArmiesManager& armies);

private:
    ArmyGroups() = default;
    // Calls visit on each member after a in link order, a last; false (a out of its group, nothing
    // visited) when the ring does not come back to a.
    bool walk(Army& a, const std::function<void(Army&)>& visit);
};
