// A computer player's planning phases: proposals for merges, attacks on armies and cities and points to defend, then their sorting and commitment.
#include "game/ai/AIPlayer.h"

#include "game/ai/AIManager.h"
#include "game/ai/ArmyGroups.h"
#include "game/ai/DiplomacyTests.h"
#include "game/ai/Evaluation.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/battle/ArmyBattleUnits.h"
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
    // An instance made while another is installed leaves the player's pointer alone, so
    // planCityTarget shares the units already built by planCityTargets.
    explicit PlanningCache(AIPlayer& player) : player_(player), outer_(player.planningCache_ == nullptr)
    {
        if (outer_)
            player_.planningCache_ = this;
    }
    // An inner instance must not clear the pointer, or the enclosing phase would lose its cache
    // halfway through.
    ~PlanningCache()
    {
        if (outer_)
            player_.planningCache_ = nullptr;
    }
    // A copy would also carry outer_ and clear the player's pointer when it died, while the
    // original was still in use.
    PlanningCache(const PlanningCache&) = delete;
    PlanningCache& operator=(const PlanningCache&) = delete;

    // The cache in use: this one, or the phase's that encloses it.
    const BattleUnitList& of(Army& army)
    {
        // Goes through the player's pointer, not this, so an inner instance's own map stays empty.
        PlanningCache& cache = *player_.planningCache_;
        auto found = cache.units_.find(army.serial());
        if (found == cache.units_.end())
            found = cache.units_.emplace(army.serial(), createBattleUnits(army)).first;
        // The reference stays valid while more armies are added, since std::map does not move its
        // elements. planArmyTargets relies on this when it holds one list and asks for others.
        return found->second;
    }

private:
    AIPlayer& player_;
    bool outer_;
    // Keyed by army serial. A list is not rebuilt when its army changes, so armies should keep
    // their units while a cache lives.
    std::map<uint64_t, BattleUnitList> units_;
};

// --- Proposals and commitment.

void AIPlayer::addProposal(const TargetProposal& proposal)
{
    if (!proposal.army || !proposal.target || isBusy(proposal.army))
        return;
    proposals_.insert(proposal);
}

// Turns a proposal into an assignment. If the target is another army of this player, the two are
// grouped first, and a failed grouping leaves no assignment.
void AIPlayer::commit(const TargetProposal& proposal)
{
    Army* army = proposal.army;
    AITarget* target = proposal.target;
    if (!army || !target)
        return;
    ArmyGroups& groups = ArmyGroups::instance();
    // An army already in a group keeps the assignment that put it there.
    if (groups.isGrouped(*army))
        return;
    Army* partner = target->targetObject();
    if (partner && partner != army && partner->ownerIndex() == id()) {
        if (partner->isInGroup() && groups.isGrouped(*partner)) {
            // The joining army and the whole group must fit into one army, not just the army and
            // this partner.
            if (army->unitCount() + groups.unitCount(*partner) > Army::kMaxUnits)
                return;
            groups.join(*army, *partner);
            // No next member after the join means the army did not get into the group, so it is
            // not sent after the partner.
            if (!army->groupNext())
                return;
        } else {
            groups.link(*army, *partner);
            // A free partner gets the matching assignment back, so both move towards each other.
            // If army X is committed to Y with score 40, Y is also committed to X with score 100.
            // A busy partner is linked but gets no assignment.
            if (!isBusy(partner)) {
                const TargetProposal back(partner, findOrCreateArmyTarget(*army, id()), 100.0f);
                addProposal(back);
                commitAssignment(back.army, back.target, back.score);
            }
        }
    }
    commitAssignment(army, target, proposal.score);
}

// Has to be asked again before each commit, because earlier commits in the same loop can put an
// army into a group.
bool AIPlayer::canBeCommitted(const TargetProposal& proposal) const
{
    return proposal.army && !isBusy(proposal.army) && !proposal.army->isInGroup() && proposal.target;
}

// Works on a copy, so commit may add proposals while the candidates are being walked through.
// Those additions show up at the next collection. Equal scores keep the order of the proposal set.
void AIPlayer::collectCandidates()
{
    candidates_.assign(proposals_.begin(), proposals_.end());
    std::stable_sort(candidates_.begin(), candidates_.end(), ProposalByScore());
}

// The target is asked afresh for each candidate, after earlier ones in the loop have been assigned
// to it.
void AIPlayer::commitOpenTargets()
{
    for (const TargetProposal& candidate : candidates_)
        if (canBeCommitted(candidate) && !candidate.target->isSatisfied(services_.settings))
            commit(candidate);
}

// The two thresholds decide who goes first, not who is left out: candidates that miss either one
// wait for the second pass.
void AIPlayer::assignArmiesByScore()
{
    const TuningParams& tuning = TuningParams::current();
    deferred_.clear();
    for (const TargetProposal& candidate : candidates_) {
        if (!canBeCommitted(candidate))
            continue;
        // Measured at this moment, so the order of the candidates matters when several armies want
        // the same target.
        const float gain = candidate.target->scoreGain(armyStrength(*candidate.army));
        if (gain >= tuning.minScoreGain && candidate.score >= tuning.minProposalScore)
            commit(candidate);
        else
            deferred_.push_back(candidate);
    }
    std::stable_sort(deferred_.begin(), deferred_.end(), ProposalByScore());
    // No threshold applies here, but an army that was grouped in the first pass or earlier in this
    // one is refused.
    for (const TargetProposal& entry : deferred_)
        if (canBeCommitted(entry))
            commit(entry);
}

// --- Armies and cities.

void AIPlayer::planArmyTargets()
{
    const TuningParams& tuning = TuningParams::current();
    const PlayersManager& players = services_.players;
    const AIManager* manager = AIManager::instance();
    const uint16_t turn = turnCount();
    PlanningCache cache(*this);
    // A copy, so that both loops over own armies run on a fixed list.
    const std::vector<Army*> own = armies();
    for (Army* army : own) {
        if (isBusy(army))
            continue;
        const BattleUnitList& mine = cache.of(*army);
        // Distances run to the strategic point nearest the army; without one (no points on the
        // map) they are estimated from where the army stands.
        const uint16_t from = manager->pointCount() ? nearestPoint(army->position()) : army->position();
        const bool fromPoint = manager->pointIndex(from) != AIManager::kNoPoint;
        auto distanceTo = [&](const Army& other) -> uint8_t {
            if (!fromPoint)
                return hexPathEstimate(from, other.position(), 1);
            const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(other.position()) : nullptr;
            // 255 is the largest value of the type, so an army without a node counts as farthest
            // away.
            return node ? node->pointDistance(from) : 255;
        };
        for (uint8_t p = 0; p < players.playerCount(); ++p) {
            Player* player = players.playerById(GameData::PlayerId(p));
            if (!player || !players.isAlive(player) || !considers(*player))
                continue;
            if (p == id()) {
                for (Army* partner : own) {
                    if (partner == army)
                        continue;
                    // Measured from the chosen starting point, which can be a strategic point near
                    // the army and not the army's own hex.
                    const uint8_t d = distanceTo(*partner);
                    // Merges are rated without a duel score or a threat, which concern enemies.
                    if (d < tuning.armyTargetRange && canMergeArmies(*this, *army, *partner))
                        addProposal({army, findOrCreateArmyTarget(*partner, id()),
                                     armyStrengthRating(services_, *army, *partner, d, 0.0f, false)});
                }
                continue;
            }
            if (!wantsWarWith(*this, turn, p))
                continue;
            for (Army* enemy : std::vector<Army*>(player->armies())) {
                const uint8_t d = distanceTo(*enemy);
                if (d >= tuning.armyTargetRange)
                    continue;
                // Both unit lists come from the cache, so an enemy met by several own armies has
                // its battle units built once.
                const float duel = averageDuelScore(mine, cache.of(*enemy));
                const bool threat = isThreatArmy(enemy);
                if (canDefeatArmy(services_, this, hexMap_, *army, *enemy, terrainAt(hexMap_, enemy->position()), this))
                    addProposal({army, findOrCreateArmyTarget(*enemy, id()),
                                 armyStrengthRating(services_, *army, *enemy, d, duel, threat)});
            }
        }
    }
}

// Ranks other players' cities, plans attacks on the best few, then deals with cities marked by
// this player and by other computer players.
void AIPlayer::planCityTargets()
{
    const TuningParams& tuning = TuningParams::current();
    PlayersManager& players = services_.players;
    const AIManager* manager = AIManager::instance();
    const uint16_t turn = turnCount();
    PlanningCache cache(*this);
    const bool ownsCity = !cities().empty();
    struct Entry {
        float priority;
        City* city;
    };
    std::vector<Entry> list;
    for (uint8_t m = 0; m < players.playerCount(); ++m) {
        Player* player = players.playerById(GameData::PlayerId(m));
        if (m == id() || !player || !players.isAlive(player) || !considers(*player))
            continue;
        const std::vector<City*> theirs = player->cities();
        // Without a city of its own there is no distance to weigh and no wish for war is asked:
        // weaker cities simply rank higher. A strength share of 0.2 gives priority 0.8.
        if (!ownsCity) {
            for (City* city : theirs)
                list.push_back({1.0f - manager->cityStrengthShare(city), city});
        } else if (wantsWarWith(*this, turn, m)) {
            const float h = manager->hostility(id(), m);
            for (City* city : theirs) {
                // A city no own city can reach is not near at all.
                const City* nearest = manager->nearestOwnCity(id(), city);
                const float y =
                    nearest ? manager->closenessToCity(*city, nearest->position(), manager->maxPlayerDistance()) : 0.0f;
                const float weakness = 1.0f - manager->cityStrengthShare(city);
                // Nearness counts twice, hence the division by 3. With a strength share of 0.3 and
                // a closeness of 0.5, (0.7 + 1.0) / 3 is about 0.57; a hostility of 0.5 halves
                // that to about 0.28, and a human owner adds humanBias.
                const float nearness = 2.0f * y;
                const float sum = weakness + nearness;
                const float mean = sum / 3.0f;
                float priority = mean * h;
                if (players.isHumanId(m))
                    priority += tuning.humanBias;
                list.push_back({priority, city});
            }
        } else if (isPotentialEnemy(*this, turn, m)) {
            // Once for every own army close enough to strike.
            for (City* city : theirs)
                for (const Army* army : armies())
                    if (hexPathEstimate(army->position(), city->position(), 1) <= tuning.jointAttackRange)
                        list.push_back({FLT_MAX, city});
        }
    }
    // Ascending, as the best are taken from the end. With equal priorities the city with the
    // higher index is therefore planned first.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.city->index() < b.city->index();
    });
    // Counts list entries, not different cities: a city entered for three armies takes up three
    // places.
    const size_t count = std::min<size_t>(list.size(), tuning.cityTargetCount);
    // With 10 entries and a count of 3, entries 9, 8 and 7 are planned, in that order.
    for (size_t i = 0; i < count; ++i)
        planCityTarget(*list[list.size() - 1 - i].city, false);

    if (cityAI().hasMarkedCity()) {
        const auto [army, city] = findStrikeTarget(players.humanPlayers());
        // Tested before the call because the argument would otherwise create a city target even
        // for an army that addProposal refuses.
        if (army && city && !isBusy(army) && !army->isGarrison())
            addProposal({army, findOrCreateCityTarget(*city, id()), 100.0f});
    }
    // The leading computer player claims the cities the others have marked, unless a
    // co-operative game keeps it from their cities.
    for (AIPlayer* other : std::vector<AIPlayer*>(players.aiPlayers())) {
        if (other == this)
            continue;
        CityAIManager& theirs = other->cityAI();
        // The strike search comes last and runs only if the other conditions hold and this player
        // neither has nor plans barracks.
        const bool claims = considers(*other) && theirs.hasMarkedCity() && leadsComputerPlayers(other) &&
                            (cityAI().hasOrPlansBarracks() || findStrikeTarget({other}).first);
        if (claims) {
            theirs.setMarkedPlayer(this);
            planCityTarget(*theirs.markedCity(), true);
        } else {
            // Gives up a claim this player may have made earlier, naming itself so that another
            // player's claim can stay.
            theirs.clearMarkedPlayerIf(this);
        }
    }
}

// Proposes each free own army that is in range and able to beat the garrison. The marked bonus
// raises the score but does not replace either test.
void AIPlayer::planCityTarget(City& city, bool marked)
{
    const uint16_t turn = turnCount();
    if (AIManager::instance()->script().forbidsAttack(id(), turn))
        return;
    const uint8_t owner = city.ownerIndex();
    // Stance, peace offers and permission to attack are checked for human owners; a computer
    // player's city goes straight on to the range and strength tests.
    if (services_.players.isHumanId(owner)) {
        if (AIManager::instance()->stance(id(), owner) == AIManager::kFriendly || hasPeaceOffer(owner))
            return;
        if (!mayAttackPlayer(*this, turn, owner))
            return;
    }
    const TuningParams& tuning = TuningParams::current();
    // Called from planCityTargets this joins the cache already open there; called alone it opens
    // its own.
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
        // The garrison stands for the city's defence, fought on the terrain of the city's hex.
        if (!canDefeatArmy(services_, this, hexMap_, *army, garrison, terrain, this))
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
    if (!hexMap_ || AIManager::instance()->script().forbidsAttack(id(), turn))
        return;
    std::vector<uint16_t> points;
    collectDefendPoints(*this, hexMap_, points);
    const std::vector<Army*> own = armies();
    for (uint16_t point : points) {
        const HexNode* node = hexMap_->nodeAtPos(point);
        // The city whose territory holds the point decides whose ground it is; points without such
        // a city are skipped.
        const City* city = node ? services_.cities.cityAt(node->territory()) : nullptr;
        if (!city)
            continue;
        const uint8_t owner = city->ownerIndex();
        if (!mayAttackPlayer(*this, turn, owner))
            continue;
        for (Army* army : own) {
            const HexNode* at = hexMap_->nodeAtPos(army->position());
            // Armies standing on human territory are left out.
            if (!at || at->territoryOwnerIsHuman())
                continue;
            // An army already on the point gets no proposal. The rating takes no arguments, so it
            // does not weigh the army or its distance.
            if (shouldDefendPoint(id(), turn, owner, army->unitCount()) && !isBusy(army) && army->position() != point)
                addProposal({army, findOrCreateDefendPointTarget(point, id()), defendPointRating()});
        }
    }
}
