// A computer player's summoning phase (new armies from city garrisons), its strike target, the nearest strategic point and the reset of its planning lists.
#include "game/ai/AIPlayer.h"

#include "game/ai/AIManager.h"
#include "game/ai/DiplomacyTests.h"
#include "game/ai/Evaluation.h"
#include "game/ai/RandomBag.h"
#include "game/ai/ScenarioAIScript.h"
#include "game/battle/DuelScore.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TuningParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/ArmyCommands.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>

// Raises new armies from a computer player's city garrisons and clears its planning lists for the
// turn. In summonArmies, findStrikeTarget may first name one garrison able to beat the weakest
// potential enemy city. Then, city by city, a free hex is sought, summonSize settles how many
// units leave, and raiseArmy picks which ones and issues the command. resetTurnLists belongs to
// the phase after that, and nearestPoint stands apart as a lookup that changes nothing.
std::pair<Army*, City*> AIPlayer::findStrikeTarget(const std::vector<Player*>& players)
{
    const uint16_t turn = turnCount();
    City* weakest = nullptr;
    for (const Player* player : players) {
        if (!player || player == this || !isPotentialEnemy(*this, turn, player->id()))
            continue;
        // A negative duel makes the first garrison the new weakest, so a tie at 0 keeps the city
        // met earlier.
        for (City* city : player->cities())
            if (!weakest || garrisonDuel(city->garrison(), weakest->garrison()) < 0.0f)
                weakest = city;
    }
    if (!weakest)
        return {nullptr, nullptr};
    Army& target = weakest->garrison();
    const int terrain = terrainAt(hexMap_, weakest->position());
    // Field armies are tried before garrisons, and the first one able to win is taken, not the
    // strongest. Both loops walk copies, so a change to the player's lists during the test can't
    // invalidate the iteration.
    for (Army* army : std::vector<Army*>(armies()))
        if (canDefeatArmy(services_, this, hexMap_, *army, target, terrain, this))
            return {army, weakest};
    for (City* own : std::vector<City*>(cities()))
        if (own->garrison().unitCount() > 0 &&
            canDefeatArmy(services_, this, hexMap_, own->garrison(), target, terrain, this))
            return {&own->garrison(), weakest};
    return {nullptr, nullptr};
}

// Tries three sources in turn: distances from the map node, a fixed point for one campaign, then
// path estimates. Both searches compare with a strict less, so the earlier of two equal points
// stays.
uint16_t AIPlayer::nearestPoint(uint16_t position) const
{
    const std::vector<uint16_t>& points = AIManager::instance()->strategicPoints();
    const HexNode* node = hexMap_ ? hexMap_->nodeAtPos(position) : nullptr;
    const uint16_t* best = nullptr;
    // A point at distance 255 can't beat this start value, so best stays null if no point is
    // nearer than that.
    uint8_t bestDistance = 255;
    if (node)
        for (const uint16_t& point : points) {
            const uint8_t distance = node->pointDistance(point);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = &point;
            }
        }
    if (best)
        return *best;
    // Packs 4 into the high byte and 11 into the low one: 4 * 256 + 11 = 1035.
    if (services_.settings.campaignId() == ScenarioAIScript::kQBabylon)
        return uint16_t(11 | (4 << 8));
    if (points.empty())
        return position;
    // The list isn't empty here, so some point is returned even if every estimate is 255.
    best = &points.front();
    uint8_t bestEstimate = hexPathEstimate(position, *best, 1);
    for (const uint16_t& point : points) {
        const uint8_t estimate = hexPathEstimate(position, point, 1);
        if (estimate < bestEstimate) {
            bestEstimate = estimate;
            best = &point;
        }
    }
    return *best;
}

// --- Phase 1.

uint8_t AIPlayer::summonSize(size_t garrison, SummoningCity city)
{
    const TuningParams& tuning = TuningParams::current();
    const size_t minimum = tuning.AS_MINIMAL_GARRISON_SIZE_LEFT;
    // A garrison at or below the minimum goes out whole, and so does one in a strike. An empty
    // garrison gives 0.
    if (garrison <= minimum || city.strikeCity)
        return uint8_t(garrison);
    // The table has rows for one to four units above the minimum; a smaller "params.cfg" minimum
    // draws from the last row.
    const size_t surplus = std::min<size_t>(garrison - minimum, tuning.summonSizeTable.size());
    // With a minimum of 2 and a garrison of 5 the surplus is 3: the bag gets the first three
    // entries of row 2, and the size is the pick plus one.
    RandomBag bag{uint8_t(surplus)};
    for (size_t i = 0; i < surplus; ++i)
        bag.push(tuning.summonSizeTable[surplus - 1][i]);
    const uint8_t size = uint8_t(bag.pick() + 1);
    // The player's only city sends nobody rather than a single unit; summonArmies raises nothing
    // on 0.
    return city.onlyCity && size == 1 ? 0 : size;
}

void AIPlayer::summonArmies()
{
    if (!hexMap_)
        return;
    City* strikeCity = nullptr;
    if (cityAIWantsArmies()) {
        const std::pair<Army*, City*> strike = findStrikeTarget(services_.players.humanPlayers());
        // The striker may also be a field army. Then strikeCity stays null and the cities are
        // judged in the ordinary way.
        if (strike.first && strike.first->isGarrison())
            for (City* city : cities())
                if (&city->garrison() == strike.first)
                    strikeCity = city;
    }
    ArmiesManager& armiesManager = services_.armies;
    const std::vector<City*> own = cities();
    for (City* city : own) {
        uint16_t hex = 0xFFFF;
        // Asked again for each city, so the answer takes in the armies raised earlier in this
        // loop.
        if (!armiesManager.canRaiseArmy(tribeKey()) || !findSummonHex(*hexMap_, *city, hex))
            continue;
        // The city whose garrison is to strike skips the usual judgement of whether summoning is
        // wise.
        if (city != strikeCity && !shouldSummonArmy(*this, *city, turnCount()))
            continue;
        const uint8_t size = summonSize(city->garrison().unitCount(),
                                             {.strikeCity = strikeCity != nullptr, .onlyCity = own.size() == 1});
        if (size > 0)
            raiseArmy(city, hex, size);
    }
}

// Picks units in three passes: the weakest up to a limit, then every other one of the strongest,
// then those passed over. A count above the garrison's size takes everyone.
Army* AIPlayer::raiseArmy(City* city, uint16_t hex, size_t count)
{
    if (!city)
        return nullptr;
    cityAIManager_.resetDelay(city);
    const Army& garrison = city->garrison();
    std::vector<UnitLite*> ranked;
    for (const auto& unit : garrison.units())
        ranked.push_back(unit.get());
    const auto stronger = [](const UnitLite* a, const UnitLite* b) { return a->strength() > b->strength(); };
    std::stable_sort(ranked.begin(), ranked.end(), stronger);

    // The garrison's weakest in duels against the rest go first; equal sums keep garrison order.
    std::vector<std::pair<float, UnitLite*>> weak;
    for (const auto& u : garrison.units()) {
        float sum = 0.0f;
        // Compared by identity, so two units of the same type and tier still duel each other.
        for (const auto& v : garrison.units())
            if (v != u)
                sum += unitTypeDuelScore(u->type, u->experienceTier(), v->type, v->experienceTier());
        weak.emplace_back(sum, u.get());
    }
    std::stable_sort(weak.begin(), weak.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<UnitLite*> taken;
    // Taking a unit also removes it from ranked, so the later passes can't pick it twice.
    const auto take = [&](UnitLite* unit) {
        taken.push_back(unit);
        ranked.erase(std::find(ranked.begin(), ranked.end(), unit));
    };
    const size_t weakLimit = TuningParams::current().AS_WEAK_UNIT_SUMMON_LIMIT;
    for (size_t i = 0; i < weak.size() && i < weakLimit && taken.size() < count; ++i)
        take(weak[i].second);
    // Then the strongest left, taken and kept by turns, the kept ones filling up what is missing.
    std::vector<UnitLite*> kept;
    // With a limit of 1, a count of 3 and A to D left in falling strength, the weakest unit is
    // already taken; A is taken, B kept and C taken. With a count of 5, D is kept too, and B and D
    // fill the last places.
    for (bool taking = true; !ranked.empty() && taken.size() < count; taking = !taking) {
        UnitLite* strongest = ranked.front();
        if (taking) {
            take(strongest);
        } else {
            kept.push_back(strongest);
            ranked.erase(ranked.begin());
        }
    }
    for (size_t i = 0; i < kept.size() && taken.size() < count; ++i)
        taken.push_back(kept[i]);

    ArmyCommands fallback;
    // The local object stands in when the player has no command queue, and lives just for this
    // call.
    ArmyCommands* commands = armyCommands() ? armyCommands() : &fallback;
    return commands->raiseArmy(city, taken, hex);
}

// --- Phase 2.

void AIPlayer::resetTurnLists()
{
    candidates_.clear();
    deferred_.clear();
    // Walks a copy, so dropAssignment may remove entries from assignments_ meanwhile.
    for (const TargetProposal& entry : Assignments(assignments_))
        dropAssignment(entry);
    for (Army* army : std::vector<Army*>(armies()))
        army->leaveGroup();
    // Refreshes the required strength of all computer players' targets, not just this one's; the
    // sums already assigned to them stay.
    recomputeAllTargets(services_.players);
    proposals_.clear();
}
