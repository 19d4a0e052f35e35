// A computer player's work lists and orders: busy and threatening armies, joint attacks, assignments, unit exchanges, and what it forgets when armies and targets disappear.
#include "game/ai/AIPlayer.h"

#include "game/ai/ArmyGroups.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/ArmyCommands.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>

namespace {

// Of 4 units or more: strong enough to join a joint attack.
constexpr size_t kJointAttackUnits = 4;
// A gathering group of this many members waits for its leader.
constexpr uint8_t kWaitingGroupMembers = 3;

}  // namespace

ArmyCommands* AIPlayer::armyCommands() const { return services_.cities.armyCommands(); }

// A null army counts as not busy, so callers that go on to use the army have to test the pointer
// themselves.
bool AIPlayer::isBusy(const Army* army) const { return army && busyArmies_.count(army->serial()) != 0; }

// The mark is keyed by serial, so marking an army twice leaves one entry; null is ignored.
void AIPlayer::markBusy(Army* army)
{
    if (army)
        busyArmies_[army->serial()] = army;
}

bool AIPlayer::isThreatArmy(const Army* army) const { return army && threatArmies_.count(army->serial()) != 0; }

// Rebuilds the set from human armies closer than nearHexRadius to a city of any computer player,
// not just this one. An army near several cities is stored once, by serial. Without a map the set
// stays empty.
void AIPlayer::collectThreatArmies()
{
    threatArmies_.clear();
    if (!hexMap_)
        return;
    const PlayersManager& players = services_.players;
    const uint8_t near = TuningParams::current().nearHexRadius;
    std::vector<const City*> computerCities;
    for (const City* city : services_.cities.allCities())
        if (players.isAIId(city->ownerIndex()))
            computerCities.push_back(city);
    for (const Player* human : players.humanPlayers())
        for (Army* army : human->armies()) {
            const HexNode* node = hexMap_->nodeAtPos(army->position());
            if (node && std::any_of(computerCities.begin(), computerCities.end(),
                                    [&](const City* city) { return node->cityDistance(*city) < near; }))
                threatArmies_[army->serial()] = army;
        }
}

void AIPlayer::resetTargets()
{
    deleteAllArmyTargets();
    deleteAllCityTargets();
    deleteAllDefendPointTargets();
    busyArmies_.clear();
    // Lets group leaders wait again in orderNextAssignment.
    groupWaitDone_ = 0;
    resetAllTargets(services_.players);
    collectThreatArmies();
}

// Empties the lists without calling unassign on any target, unlike dropAssignment. The threat set
// and groupWaitDone_ keep their values.
void AIPlayer::clearTurnLists()
{
    busyArmies_.clear();
    assignments_.clear();
    jointAttacks_.clear();
    proposals_.clear();
    candidates_.clear();
    deferred_.clear();
}

// --- Joint attacks.

bool AIPlayer::gatherJointAttack(uint16_t target, Army* attacker, std::vector<Army*>& companions)
{
    const uint8_t range = TuningParams::current().jointAttackRange;
    // The attacker needs at least 5 units here, while 4 are enough for a companion below. The
    // distance estimate turns away far attackers before the explorer has to run.
    if (!attacker || !hexMap_ || attacker->unitCount() <= kJointAttackUnits ||
        hexPathEstimate(attacker->position(), target, 1) > range)
        return false;
    HexNode* node = hexMap_->nodeAtPos(target);
    if (!node)
        return false;
    // A city on the hex decides the owner before an army standing there does. With neither, the
    // owner stays kNone and the attack is refused.
    uint8_t owner = PlayersManager::kNone;
    if (const City* city = services_.cities.cityAtHex(target, CitiesManager::kAnyOwner))
        owner = city->ownerIndex();
    else if (const Army* army = node->army())
        owner = army->ownerIndex();
    if (owner == PlayersManager::kNone || !services_.players.isHumanId(owner))
        return false;

    CampaignPathExplorer& explorer = hexMap_->explorer();
    // The search starts from the target, so one run finds the companions and also shows whether
    // the attacker is within range.
    explorer.explore(*node, range, ConstCostAlg(1), false);
    bool found = false;
    for (const HexNode* reached : explorer.reachedNodes()) {
        Army* army = reached->army();
        if (!army)
            continue;
        if (army == attacker)
            found = true;
        else if (army->ownerIndex() == id() && army->unitCount() >= kJointAttackUnits && !isBusy(army))
            companions.push_back(army);
    }
    // The reached nodes have been read by now; the explorer is reset on both the failing and the
    // succeeding path.
    explorer.reset();
    // The estimate above can accept an attacker that the search does not reach. Companions
    // gathered so far are then thrown away.
    if (!found) {
        companions.clear();
        return false;
    }
    return !companions.empty();
}

// Pairs each army with one shared goal: the city on the hex or, without a city, the army standing
// there. A pair already queued is skipped, but the same army may still be queued against another
// goal.
void AIPlayer::queueJointAttack(const std::vector<Army*>& armies, uint16_t target)
{
    const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(target) : nullptr;
    if (!node || armies.empty())
        return;
    AITarget* goal = nullptr;
    if (City* city = services_.cities.cityAtHex(target, CitiesManager::kAnyOwner))
        goal = findOrCreateCityTarget(*city, id());
    else if (Army* army = node->army())
        goal = findOrCreateArmyTarget(*army, id());
    if (!goal)
        return;
    // Start of the new batch. Sorting from here leaves older batches in their order, and since
    // orders are taken from the back, this batch is carried out before them.
    const size_t first = jointAttacks_.size();
    for (Army* army : armies) {
        const JointAttack pair{army, goal};
        if (army && std::find(jointAttacks_.begin(), jointAttacks_.end(), pair) == jointAttacks_.end())
            jointAttacks_.push_back(pair);
    }
    // Taken from the back: the strongest of the batch moves first.
    std::stable_sort(jointAttacks_.begin() + long(first), jointAttacks_.end(),
                     [](const JointAttack& a, const JointAttack& b) { return armyStrength(*a.first) < armyStrength(*b.first); });
}

// Uses up one queued pair per call. True means a pair was taken, even when its army could not move
// and got no order; false means the queue is empty, which lets manageArmyGroups go on to
// assignments.
bool AIPlayer::orderNextJointAttack()
{
    if (jointAttacks_.empty())
        return false;
    // Copied, because pop_back destroys the element.
    const JointAttack pair = jointAttacks_.back();
    jointAttacks_.pop_back();
    Army* army = pair.first;
    if (isBusy(army) || !army->canMove())
        return true;
    if (ArmyCommands* commands = armyCommands(); commands && hexMap_)
        pair.second->orderArmy({*this, *commands, *hexMap_, *army});
    markBusy(army);
    return true;
}

// --- Assignments and forgetting.

void AIPlayer::commitAssignment(Army* army, AITarget* target, float score)
{
    if (!army || !target || assignments_.count(TargetProposal(army, target, score)))
        return;
    target->assign(*army);
    assignments_.insert(TargetProposal(army, target, score));
}

void AIPlayer::dropAssignment(const TargetProposal& entry)
{
    auto found = assignments_.find(entry);
    if (found == assignments_.end())
        return;
    // The copy outlives the erased element, whose pointers are still needed for unassign.
    const TargetProposal pair = *found;
    assignments_.erase(found);
    pair.target->unassign(*pair.army);
}

// Removes the army as a mover from joint attacks, busy marks and assignments. Targets aimed at
// this army are handled by forgetRemovedArmy.
void AIPlayer::forgetArmy(Army* army)
{
    std::erase_if(jointAttacks_, [army](const JointAttack& pair) { return pair.first == army; });
    if (army)
        busyArmies_.erase(army->serial());
    // Entries are collected first because dropAssignment erases from the set, which would
    // invalidate the iterator of a loop running over it.
    std::vector<TargetProposal> dropped;
    for (const TargetProposal& entry : assignments_)
        if (entry.army == army)
            dropped.push_back(entry);
    for (const TargetProposal& entry : dropped)
        dropAssignment(entry);
}

// Has to run while the target still exists, since dropAssignment calls unassign on it. Busy marks
// stay, as the armies themselves live on.
void AIPlayer::forgetTarget(AITarget* target)
{
    std::erase_if(jointAttacks_, [target](const JointAttack& pair) { return pair.second == target; });
    std::vector<TargetProposal> dropped;
    for (const TargetProposal& entry : assignments_)
        if (entry.target == target)
            dropped.push_back(entry);
    for (const TargetProposal& entry : dropped)
        dropAssignment(entry);
}

void AIPlayer::forgetRemovedArmy(Army* army)
{
    if (!army)
        return;
    forgetArmy(army);
    // runPendingOrder compares this field with its own copy to learn whether the army survived the
    // order.
    if (pendingOrderArmy_ == army) {
        pendingOrderArmy_ = nullptr;
        pendingOrderHex_ = 0xFFFF;
    }
    // The removed army may also be a goal. Joint attacks and assignments that point to its target
    // go first, then the target is deleted.
    if (ArmyTarget* target = findArmyTarget(*army, id())) {
        forgetTarget(target);
        deleteArmyTarget(*army, id());
    }
}

// --- Carrying out orders.

void AIPlayer::manageArmyGroups()
{
    if (phase_ == 13) {
        phase_ = 12;
        runPendingOrder();
    } else if (phase_ == 14) {
        // Refilling comes before the busy marks are cleared, because it passes over busy armies.
        refillIdleArmies();
        busyArmies_.clear();
        advancePhase();
    } else if (phase_ == 12 && !orderNextJointAttack() && !orderNextAssignment()) {
        advancePhase();
    }
}

// Handles at most one army per call and returns true while there may be more to do; false means no
// assignments are left.
bool AIPlayer::orderNextAssignment()
{
    if (assignments_.empty())
        return false;
    ArmyGroups& groups = ArmyGroups::instance();
    const ArmyGroups::BusyQuery busy = [this](const Army& army) { return isBusy(&army); };
    for (auto entry = assignments_.begin(); entry != assignments_.end(); ++entry) {
        Army* army = entry->army;
        // A busy or immobile army loses this entry without an order. This is also how further
        // assignments of an army that has already had its order are used up.
        if (isBusy(army) || !army->canMove()) {
            assignments_.erase(entry);
            markBusy(army);
            return true;
        }
        AITarget* target = entry->target;
        if (groups.isGrouped(*army) && groups.memberCount(*army) >= kWaitingGroupMembers) {
            // On the first pass the leader is skipped so that others move before it. With leader A
            // and member B in a group of 3, one call orders B, the next finds A alone and sets
            // groupWaitDone_, and the one after that orders A.
            if (!groupWaitDone_ && groups.isLeader(*army, busy))
                continue;
            // The group gathers: the army joins its nearest member (none in reach: its own target).
            if (Army* nearest = groups.nearestMember(*army))
                target = findOrCreateArmyTarget(*nearest, id());
        }
        // Army and target were copied out above, as the iterator is invalid from here on.
        assignments_.erase(entry);
        // A refill takes the place of the attack: the assignment is already gone and the army is
        // marked busy below.
        if (needsRefill(*army)) {
            army->refill(false);
        } else if (ArmyCommands* commands = armyCommands(); commands && hexMap_ && target) {
            target->orderArmy({*this, *commands, *hexMap_, *army});
        }
        markBusy(army);
        return true;
    }
    // Reached when each remaining entry belongs to a waiting leader. Returning true keeps the
    // phase going so that the next call can order them.
    groupWaitDone_ = 1;
    return true;
}

void AIPlayer::runPendingOrder()
{
    // Local copies, because carrying out the order can remove the army and clear both fields.
    Army* army = pendingOrderArmy_;
    const uint16_t hex = pendingOrderHex_;
    if (army) {
        City* city = services_.cities.cityAtHex(hex, CitiesManager::kAnyOwner);
        const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(hex) : nullptr;
        Army* standing = node ? node->army() : nullptr;
        // An own city comes before an own army on the hex; anything else is treated as an attack.
        // A recruiting city keeps one garrison place free.
        if (city && city->ownerIndex() == id()) {
            exchangeInto(army, &city->garrison(), city->isAIRecruit() ? 1 : 0);
        } else if (standing && standing != army && standing->ownerIndex() == id()) {
            exchangeInto(army, standing, 0);
        } else if (ArmyCommands* commands = armyCommands()) {
            commands->queueAttack(army, hex);
        }
        // An army that gave all its units away is gone: the removal cleared the pending order, and
        // the army must not be marked busy again.
        if (pendingOrderArmy_ == army)
            markBusy(army);
    }
    pendingOrderArmy_ = nullptr;
    pendingOrderHex_ = 0xFFFF;
}

// Moves units from a to b. If they all fit, a gives everything; otherwise both sides swap units so
// that the strong ones are spread between them.
void AIPlayer::exchangeInto(Army* a, Army* b, uint8_t reserve)
{
    if (!a || !b || a == b)
        return;
    markBusy(a);
    // Read before the exchange, after which b may no longer exist. Garrisons are not marked busy.
    const bool garrison = b->isGarrison();
    if (!garrison)
        markBusy(b);
    std::vector<UnitLite*> toB, toA;
    const int max = int(ArmyCommands::kMaxUnits);
    // Signed, because the net flow into b can be negative.
    const int countA = int(a->unitCount()), countB = int(b->unitCount());
    if (countA + countB + reserve <= max) {
        for (const auto& unit : a->units())
            toB.push_back(unit.get());
    } else {
        struct Ranked {
            UnitLite* unit;
            bool ofA;
            float strength;
        };
        std::vector<Ranked> ranking;
        for (const auto& unit : a->units())
            ranking.push_back({unit.get(), true, unit->strength()});
        for (const auto& unit : b->units())
            ranking.push_back({unit.get(), false, unit->strength()});
        std::stable_sort(ranking.begin(), ranking.end(),
                         [](const Ranked& x, const Ranked& y) { return x.strength > y.strength; });
        // Ranks go in turn to b and a, and the turn passes even if a unit stays put. With a limit
        // of 10, a holding 6, b 5 and a reserve of 1, 12 do not fit. If rank 1 is in a, it moves,
        // as 5 + 0 + 1 < 10; if rank 2 is in b, it moves back, as 6 - 1 < 10.
        bool turnOfB = true;
        for (const Ranked& entry : ranking) {
            // Net number of units b has gained so far; a has lost the same number, so one value
            // checks the room on both sides.
            const int intoB = int(toB.size()) - int(toA.size());
            if (turnOfB && entry.ofA && countB + intoB + reserve < max)
                toB.push_back(entry.unit);
            else if (!turnOfB && !entry.ofA && countA - intoB < max)
                toA.push_back(entry.unit);
            turnOfB = !turnOfB;
        }
    }
    if (ArmyCommands* commands = armyCommands())
        commands->exchangeUnits(a, b, toB, toA);
    // A garrison is never removed, so b still stands when it is one.
    if (garrison)
        cityAIManager_.resetDelayOfGarrison(b);
}

void AIPlayer::refillIdleArmies()
{
    for (Army* army : armies())
        if (army->canMove() && !isBusy(army) && army->missingMen() != 0)
            army->refill(false);
}
