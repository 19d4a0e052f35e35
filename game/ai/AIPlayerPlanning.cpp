// A computer player's planning phases: proposals for merges, attacks on armies and cities and points to defend, then their sorting and commitment.
#include "game/ai/AIPlayer.h"

#include "game/ai/AIManager.h"
#include "game/ai/ArmyGroups.h"
#include "game/ai/DiplomacyTests.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/battle/BattleUnit.h"
#include "game/framework/TuningParams.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <cfloat>

// While one lives the player's battle units are built once per army; the outermost one frees them.
class AIPlayer::PlanningCache {
public:
    explicit PlanningCache(AIPlayer& player) : player_(player), outer_(player.planningCache_ == nullptr)
    {
        if (outer_)
            player_.planningCache_ = this;
    }
    ~PlanningCache()
    {
        if (outer_)
            player_.planningCache_ = nullptr;
    }
    PlanningCache(const PlanningCache&) = delete;
    PlanningCache& operator=(const PlanningCache&) = delete;

    // The cache in use: this one, or the phase's that encloses it.
    const BattleUnitList& of(Army& army)
    {
        PlanningCache& cache = *player_.planningCache_;
        auto found = cache.units_.find(army.serial());
        if (found == cache.units_.end())
            found = cache.units_.emplace(army.serial(), army.createBattleUnits()).first;
        return found->second;
    }

private:
    AIPlayer& player_;
    bool outer_;
    std::map<uint64_t, BattleUnitList> units_;
};

namespace {

int terrainAt(const HexMap* map, uint16_t position)
{
    const HexNode* node = map ? map->nodeAtPos(position) : nullptr;
    return node ? node->terrain() : 0;
}

}  // namespace

// --- Proposals and commitment.

void AIPlayer::addProposal(const TargetProposal& proposal)
{
    if (!proposal.army || !proposal.target || isBusy(proposal.army))
        return;
    proposals_.insert(proposal);
}

void AIPlayer::commit(const TargetProposal& proposal)
{
    Army* army = proposal.army;
    AITarget* target = proposal.target;
    if (!army || !target)
        return;
    ArmyGroups& groups = ArmyGroups::instance();
    if (groups.isGrouped(*army))
        return;
    Army* partner = target->targetObject();
    if (partner && partner != army && partner->ownerIndex() == id()) {
        if (partner->isInGroup() && groups.isGrouped(*partner)) {
            if (army->unitCount() + groups.unitCount(*partner) > Army::kMaxUnits)
                return;
            groups.join(*army, *partner);
            if (!army->groupNext())
                return;
        } else {
            groups.link(*army, *partner);
            if (!isBusy(partner)) {
                const TargetProposal back(partner, findOrCreateArmyTarget(*army, id()), 100.0f);
                addProposal(back);
                commitAssignment(back.army, back.target, back.score);
            }
        }
    }
    commitAssignment(army, target, proposal.score);
}

bool AIPlayer::canBeCommitted(const TargetProposal& proposal) const
{
    return proposal.army && !isBusy(proposal.army) && !proposal.army->isInGroup() && proposal.target;
}

void AIPlayer::collectCandidates()
{
    candidates_.assign(proposals_.begin(), proposals_.end());
    std::stable_sort(candidates_.begin(), candidates_.end(), ProposalByScore());
}

void AIPlayer::commitOpenTargets()
{
    for (const TargetProposal& candidate : candidates_)
        if (canBeCommitted(candidate) && !candidate.target->isSatisfied())
            commit(candidate);
}

void AIPlayer::assignArmiesByScore()
{
    const TuningParams& tuning = TuningParams::current();
    deferred_.clear();
    for (const TargetProposal& candidate : candidates_) {
        if (!canBeCommitted(candidate))
            continue;
        const float gain = candidate.target->scoreGain(armyStrength(*candidate.army));
        if (gain >= tuning.minScoreGain && candidate.score >= tuning.minProposalScore)
            commit(candidate);
        else
            deferred_.push_back(candidate);
    }
    std::stable_sort(deferred_.begin(), deferred_.end(), ProposalByScore());
    for (const TargetProposal& entry : deferred_)
        if (canBeCommitted(entry))
            commit(entry);
}

// --- Cities.

void AIPlayer::planCityTarget(City& city, bool marked)
{
    const uint16_t turn = turnCount();
    if (ScenarioAIScript::instance().forbidsAttack(id(), turn))
        return;
    const uint8_t owner = city.ownerIndex();
    if (PlayersManager::instance()->isHumanId(owner)) {
        if (AIManager::instance()->stance(id(), owner) == AIManager::kFriendly || hasPeaceOffer(owner))
            return;
        if (!mayAttackPlayer(*this, turn, owner))
            return;
    }
    const TuningParams& tuning = TuningParams::current();
    PlanningCache cache(*this);
    Army& garrison = city.garrison();
    const BattleUnitList& defenders = cache.of(garrison);
    const int terrain = terrainAt(hexMap_, city.position());
    for (Army* army : std::vector<Army*>(armies())) {
        if (isBusy(army) || army->ownerIndex() == owner)
            continue;
        const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(army->position()) : nullptr;
        if (!node || node->cityDistance(city) >= tuning.cityTargetRange)
            continue;
        const float duel = averageDuelScore(cache.of(*army), defenders);
        if (!canDefeatArmy(this, hexMap_, *army, garrison, terrain, this))
            continue;
        float score = cityTargetRating(*army, city, duel);
        if (marked)
            score += tuning.markedCityBonus;
        addProposal({army, findOrCreateCityTarget(city, id()), score});
    }
}

// --- Defence of strategic points.

void AIPlayer::planDefence()
{
    const uint16_t turn = turnCount();
    if (!hexMap_ || ScenarioAIScript::instance().forbidsAttack(id(), turn))
        return;
    std::vector<uint16_t> points;
    collectDefendPoints(*this, hexMap_, points);
    const std::vector<Army*> own = armies();
    for (uint16_t point : points) {
        const HexNode* node = hexMap_->nodeAtPos(point);
        const City* city = node ? CitiesManager::instance()->cityAt(node->territory()) : nullptr;
        if (!city)
            continue;
        const uint8_t owner = city->ownerIndex();
        if (!mayAttackPlayer(*this, turn, owner))
            continue;
        for (Army* army : own) {
            const HexNode* at = hexMap_->nodeAtPos(army->position());
            if (!at || at->territoryOwnerIsHuman())
                continue;
            if (shouldDefendPoint(id(), turn, owner, army->unitCount()) && !isBusy(army) && army->position() != point)
                addProposal({army, findOrCreateDefendPointTarget(point, id()), defendPointRating()});
        }
    }
}
