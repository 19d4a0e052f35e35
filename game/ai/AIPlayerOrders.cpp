// A computer player's work lists: busy and threatening armies, joint attacks, assignments and what it forgets when armies and targets disappear.
#include "game/ai/AIPlayer.h"

#include "game/campaign/ArmyCommands.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {

// Of 4 units or more: strong enough to join a joint attack.
constexpr size_t kJointAttackUnits = 4;

}  // namespace

ArmyCommands* AIPlayer::armyCommands() const { return CitiesManager::instance()->armyCommands(); }

bool AIPlayer::isBusy(const Army* army) const { return army && busyArmies_.count(army->serial()) != 0; }

void AIPlayer::markBusy(Army* army)
{
    if (army)
        busyArmies_[army->serial()] = army;
}

bool AIPlayer::isThreatArmy(const Army* army) const { return army && threatArmies_.count(army->serial()) != 0; }

void AIPlayer::collectThreatArmies()
{
    threatArmies_.clear();
    if (!hexMap_)
        return;
    const PlayersManager* players = PlayersManager::instance();
    const uint8_t near = TuningParams::current().nearHexRadius;
    std::vector<const City*> computerCities;
    for (const City* city : CitiesManager::instance()->allCities())
        if (players->isAIId(city->ownerIndex()))
            computerCities.push_back(city);
    for (const Player* human : players->humanPlayers())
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
    groupWaitDone_ = 0;
    resetAllTargets();
    collectThreatArmies();
}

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
    if (!attacker || !hexMap_ || attacker->unitCount() <= kJointAttackUnits ||
        hexPathEstimate(attacker->position(), target, 1) > range)
        return false;
    HexNode* node = hexMap_->nodeAtPos(target);
    if (!node)
        return false;
    uint8_t owner = PlayersManager::kNone;
    if (const City* city = CitiesManager::instance()->cityAtHex(target, CitiesManager::kAnyOwner))
        owner = city->ownerIndex();
    else if (const Army* army = node->army())
        owner = army->ownerIndex();
    if (owner == PlayersManager::kNone || !PlayersManager::instance()->isHumanId(owner))
        return false;

    CampaignPathExplorer& explorer = hexMap_->explorer();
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
    explorer.reset();
    if (!found) {
        companions.clear();
        return false;
    }
    return !companions.empty();
}

void AIPlayer::queueJointAttack(const std::vector<Army*>& armies, uint16_t target)
{
    const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(target) : nullptr;
    if (!node || armies.empty())
        return;
    AITarget* goal = nullptr;
    if (City* city = CitiesManager::instance()->cityAtHex(target, CitiesManager::kAnyOwner))
        goal = findOrCreateCityTarget(*city, id());
    else if (Army* army = node->army())
        goal = findOrCreateArmyTarget(*army, id());
    if (!goal)
        return;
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

bool AIPlayer::orderNextJointAttack()
{
    if (jointAttacks_.empty())
        return false;
    const JointAttack pair = jointAttacks_.back();
    jointAttacks_.pop_back();
    Army* army = pair.first;
    if (isBusy(army) || army->movementLeft() == 0)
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
    const TargetProposal pair = *found;
    assignments_.erase(found);
    pair.target->unassign(*pair.army);
}

void AIPlayer::forgetArmy(Army* army)
{
    std::erase_if(jointAttacks_, [army](const JointAttack& pair) { return pair.first == army; });
    if (army)
        busyArmies_.erase(army->serial());
    std::vector<TargetProposal> dropped;
    for (const TargetProposal& entry : assignments_)
        if (entry.army == army)
            dropped.push_back(entry);
    for (const TargetProposal& entry : dropped)
        dropAssignment(entry);
}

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
    if (pendingOrderArmy_ == army) {
        pendingOrderArmy_ = nullptr;
        pendingOrderHex_ = 0xFFFF;
    }
    if (ArmyTarget* target = findArmyTarget(*army, id())) {
        forgetTarget(target);
        deleteArmyTarget(*army, id());
    }
}
