// The side record of a save slot taken from the campaign and put back over it, checked whole before any of it is applied.
#include "game/ai/ResumeRecord.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/CityBuildPlanner.h"
#include "game/ai/SideRecordFields.h"
#include "game/battle/BattleRandom.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace ResumeRecord {

namespace {

using SideRecord::ArmyEntry;
using SideRecord::CityEntry;
using SideRecord::ComputerEntry;
using SideRecord::Contribution;
using SideRecord::kGarrisonBit;
using SideRecord::kNoArmy;
using SideRecord::kNone;
using SideRecord::Payload;
using SideRecord::PlannerEntry;
using SideRecord::PlayerEntry;

// Every army the record may name: field armies in list order, then the garrisons in city order.
std::vector<Army*> namedArmies(const AIServices& services)
{
    // A place in this list is what a saved reference stands for. Capturing and applying both build
    // the list here, so any change to its order makes existing records name the wrong armies.
    std::vector<Army*> armies = services.armies.allArmies();
    for (City* city : services.cities.allCities())
        armies.push_back(&city->garrison());
    return armies;
}

uint16_t refOf(size_t place, size_t fieldArmies)
{
    // With 3 field armies, place 2 becomes plain 2, while place 3 becomes the garrison bit with 0,
    // the garrison of the first city in the list.
    return place < fieldArmies ? uint16_t(place) : uint16_t(kGarrisonBit | (place - fieldArmies));
}

// The army a reference names, null when it names none.
Army* armyOfRef(uint16_t ref, const std::vector<Army*>& armies, size_t fieldArmies)
{
    // Undoes refOf. The bit is tested first because the rest of the number then counts from the
    // first garrison and not from the first field army.
    if (ref & kGarrisonBit) {
        const size_t place = fieldArmies + (ref & ~kGarrisonBit);
        return place < armies.size() ? armies[place] : nullptr;
    }
    // The bound is the field armies' count, not the list's size: a plain number past the field
    // armies must give null and not run on into the garrisons.
    return ref < fieldArmies ? armies[ref] : nullptr;
}

std::vector<uint8_t> idsOf(const std::vector<Player*>& players)
{
    std::vector<uint8_t> ids;
    // A null place in the ranking is written as kNone and not skipped, so the places after it
    // don't move up.
    for (const Player* player : players)
        ids.push_back(player ? player->id() : kNone);
    return ids;
}

// Only armies that still stand can be named. A contribution is never walked, so the order is free:
// by reference, the same whatever the armies' addresses.
std::vector<Contribution> contributionsOf(const std::map<const Army*, float>& contributions,
                                          const std::map<const Army*, uint16_t>& refs)
{
    std::vector<Contribution> named;
    // The key serves only as an address to look up and is not dereferenced, so an entry whose army
    // is no longer in refs is dropped without touching that army.
    for (const auto& [army, value] : contributions)
        if (auto ref = refs.find(army); ref != refs.end())
            named.push_back({ref->second, value});
    std::sort(named.begin(), named.end(), [](const Contribution& a, const Contribution& b) {
        return std::tie(a.army, a.value) < std::tie(b.army, b.value);
    });
    return named;
}

// Gathers the world's state into one payload. On the way back the same parts pass through misfit
// and then applyPayload, so a field added here also needs its check there and its restoring step,
// besides a place in the written record.
Payload payloadOfWorld(const AIManager& manager)
{
    Payload p;
    const Generators state = generators();
    p.random = state.game;
    p.shuffle = state.shuffle;

    PlayersManager& players = manager.services().players;
    for (uint8_t id = 0; id < players.playerCount(); ++id) {
        const Player* player = players.playerById(GameData::PlayerId(id));
        // The cities go in as the player lists them, unsorted, because that order is itself part
        // of the state: applyPayload hands it to restoreCityOrder.
        PlayerEntry entry{player->totalArmyStrength(), player->strongestArmy(), {}};
        for (const City* city : player->cities())
            entry.cities.push_back(city->index());
        p.players.push_back(std::move(entry));
    }

    ArmiesManager& armiesManager = manager.services().armies;
    const size_t fieldArmies = armiesManager.allArmies().size();
    const std::vector<Army*> armies = namedArmies(manager.services());
    // The map is filled for the whole list before any army is written, since an army's groupNext
    // may point to one that stands later in the list.
    std::map<const Army*, uint16_t> refs;
    for (size_t i = 0; i < armies.size(); ++i)
        refs[armies[i]] = refOf(i, fieldArmies);
    p.lastSerial = Army::lastSerial();
    p.fieldArmies = uint16_t(fieldArmies);
    p.garrisons = uint8_t(manager.services().cities.allCities().size());
    for (const Army* army : armies) {
        // A link to an army outside the list is written as kNoArmy, just like no link at all, so
        // the record holds no reference that can't be resolved.
        auto next = army->groupNext() ? refs.find(army->groupNext()) : refs.end();
        p.armies.push_back({army->workingState(), next == refs.end() ? kNoArmy : next->second});
    }

    // Each ranking is saved as it stands, together with its sorted flag, so one that is still
    // waiting to be sorted comes back in that same condition.
    p.strengthRanking = idsOf(armiesManager.strengthRanking());
    p.strengthSorted = armiesManager.isStrengthRankingSorted();
    const CitiesManager& cities = manager.services().cities;
    p.wealthRanking = idsOf(cities.wealthRanking());
    p.wealthSorted = cities.isWealthRankingSorted();

    const AIManager::WorkingState ai = manager.workingState();
    for (const AIManager::WorkingState::CityThreats& city : ai.cities)
        p.cities.push_back({city.threat, city.ownStrength, contributionsOf(city.enemyContributions, refs),
                            contributionsOf(city.ownContributions, refs)});
    p.ai = ai.memory;
    // Without campaign rules the objectives stay empty, which is what misfit expects of a campaign
    // that has none.
    if (const CampaignRules* rules = manager.rules())
        p.objectives = rules->objectiveProgress();

    // Computer players and their planners are saved by position. The id and the city index written
    // with them let misfit confirm that the same position still means the same player and city.
    for (const AIPlayer* computer : players.aiPlayers()) {
        ComputerEntry entry{computer->id(), computer->workingState(), computer->cityAI().workingState(), {}};
        for (const auto& planner : computer->cityAI().planners())
            entry.planners.push_back({planner->city() ? planner->city()->index() : kNone, planner->workingState()});
        p.computers.push_back(std::move(entry));
    }
    return p;
}

// Every player once, or none (a ranking not set up).
bool isPlayerList(const std::vector<uint8_t>& ids, uint8_t playerCount)
{
    if (ids.empty())
        return true;
    std::vector<bool> seen(playerCount, false);
    for (uint8_t id : ids) {
        // The range test has to come first, as seen has only playerCount places and a larger id
        // would read past its end.
        if (id >= playerCount || seen[id])
            return false;
        seen[id] = true;
    }
    // Distinct ids in range that number playerCount must be every player once. With 3 players, 2 0
    // 1 passes, 0 1 fails here on its length, and 0 0 1 has already failed on the repeat.
    return ids.size() == playerCount;
}

// Strengths come from the units: an army holds at most six, each worth at most the strongest
// type's value at full strength; a player's total, a city's own strength and the largest of these
// are sums over the armies, and a threat is a strength scaled by closeness and by the side (-1 for
// an own army, the hostility from 0 to 1 for another's). Running sums drift a little from their
// exact values, so the bounds leave room for that.
bool strengthsWithinReach(const Payload& s, float armyMost, size_t armyCount)
{
    // With armyMost 60 and 10 armies, worldMost is 600 and slack 0.001 + 0.06 = 0.061: a total of
    // -0.05 still passes as drift, while 600.1 is refused.
    const float worldMost = armyMost * float(armyCount);
    const float slack = 1e-3f + worldMost * 1e-4f;
    // Written as what must hold, not as what must not, so that a NaN, for which both comparisons
    // are false, is refused too.
    auto within = [slack](float v, float low, float high) { return v >= low - slack && v <= high + slack; };
    auto strength = [&](float v, float most) { return within(v, 0.0f, most); };
    auto threat = [&](float v, float most) { return within(v, -most, most); };
    for (const PlayerEntry& player : s.players)
        if (!strength(player.totalStrength, worldMost) || !strength(player.strongestArmy, armyMost))
            return false;
    for (const ArmyEntry& army : s.armies)
        if (!strength(army.state.strength, armyMost) || !strength(army.state.value, armyMost))
            return false;
    for (const CityEntry& city : s.cities) {
        if (!threat(city.threat, worldMost) || !strength(city.ownStrength, worldMost))
            return false;
        // An enemy contribution may lie on either side of zero, as hostility and closeness scale
        // it; the own ones below are plain strengths and may not be negative beyond the slack.
        for (const Contribution& enemy : city.enemy)
            if (!threat(enemy.value, armyMost))
                return false;
        for (const Contribution& own : city.own)
            if (!strength(own.value, armyMost))
                return false;
    }
    // A point's threat moves with the threats of every city it serves.
    const float pointMost = worldMost * float(2 * s.cities.size() + 1);
    // With 4 cities a point's threat may reach 9 times worldMost in either direction.
    return strength(s.ai.maxCityStrength, worldMost) &&
           std::all_of(s.ai.pointThreats.begin(), s.ai.pointThreats.end(), [&](float v) { return threat(v, pointMost); });
}

// The record's fit to the loaded campaign; empty when it fits. What holds whatever the campaign (a
// finite number, a flag of 0 or 1, a result or a building kind the game has) the reading checked.
std::string misfit(const AIManager& manager, const Payload& s, const std::vector<Army*>& armies, size_t fieldArmies)
{
    // Such a state would pass all the checks below, yet once restored it would make every later
    // draw the same, and with it each pick and jitter that rests on the draws.
    if (Kestra::GameRandom::standsStill(s.random) || Kestra::GameRandom::standsStill(s.shuffle))
        return "a random generator that draws one number for ever";
    // The bound comes from the loaded game's own unit values: if the strongest type is worth 10
    // and an army holds six units, no army may claim more than 60.
    const float armyMost = float(Army::kMaxUnits) * manager.services().armies.maxUnitValue();
    if (!strengthsWithinReach(s, armyMost, armies.size()))
        return "a strength that no armies reach";
    const PlayersManager& players = manager.services().players;
    const uint8_t playerCount = players.playerCount();
    const size_t cityCount = manager.services().cities.allCities().size();
    // This must come before the loop, which indexes the saved players by id.
    if (s.players.size() != playerCount)
        return "another number of players";
    for (uint8_t id = 0; id < playerCount; ++id) {
        // Both lists are sorted as copies, because only the ownership has to agree. A saved order
        // of 4 1 against a loaded 1 4 fits, and the saved order is what applyPayload then
        // restores.
        std::vector<uint8_t> listed, saved = s.players[id].cities;
        for (const City* city : players.playerById(GameData::PlayerId(id))->cities())
            listed.push_back(city->index());
        std::sort(listed.begin(), listed.end());
        std::sort(saved.begin(), saved.end());
        if (listed != saved)
            return "cities of other owners";
    }
    // The total alone isn't enough: 5 field armies with 3 garrisons and 4 with 4 both make 8, but
    // the fifth army would then take a garrison's state. Equal sizes also let applyPayload index
    // the saved armies by place.
    if (s.fieldArmies != fieldArmies || s.armies.size() != armies.size())
        return "another number of armies";
    for (const ArmyEntry& army : s.armies)
        if (army.groupNext != kNoArmy && !armyOfRef(army.groupNext, armies, fieldArmies))
            return "a group naming no army";
    // Serials must be distinct and none may exceed lastSerial, which is restored beside them. Each
    // army is compared with those before it, so every pair is met once.
    for (size_t i = 0; i < s.armies.size(); ++i) {
        if (s.armies[i].state.serial > s.lastSerial)
            return "an army numbered after the last";
        for (size_t j = 0; j < i; ++j)
            if (s.armies[i].state.serial == s.armies[j].state.serial)
                return "two armies of one serial";
    }
    if (!isPlayerList(s.strengthRanking, playerCount) || !isPlayerList(s.wealthRanking, playerCount))
        return "a ranking of other players";
    const AIManager::WorkingState ai = manager.workingState();
    if (s.cities.size() != ai.cities.size())
        return "another number of cities";
    for (const CityEntry& city : s.cities)
        for (const auto* list : {&city.enemy, &city.own})
            for (const Contribution& contribution : *list)
                if (!armyOfRef(contribution.army, armies, fieldArmies))
                    return "a threat naming no army";
    // Both lists are put back whole as the manager's memory, so their lengths must equal those the
    // loaded campaign has set up.
    if (s.ai.pointThreats.size() != ai.memory.pointThreats.size() ||
        s.ai.playerDistances.size() != ai.memory.playerDistances.size())
        return "other strategic points or players";
    const CampaignRules* rules = manager.rules();
    // A campaign without rules counts as having no objectives, so a record that carries some is
    // refused there.
    if (s.objectives.size() != (rules ? rules->objectiveCount() : 0))
        return "other objectives";
    const std::vector<AIPlayer*>& computers = players.aiPlayers();
    if (s.computers.size() != computers.size())
        return "another number of computer players";
    for (size_t c = 0; c < computers.size(); ++c) {
        const ComputerEntry& entry = s.computers[c];
        const auto& planners = computers[c]->cityAI().planners();
        // The aggression list may be shorter than the number of players but not longer, while the
        // planners must match one for one, since the loop below and applyPayload walk them by
        // position.
        if (entry.id != computers[c]->id() || entry.player.aggression.size() > playerCount ||
            entry.planners.size() != planners.size())
            return "other computer players";
        for (uint8_t id : entry.player.neighbours)
            if (id >= playerCount)
                return "a neighbour that is no player";
        // kNone means that nothing is marked and passes; any other value must be an index within
        // the campaign.
        if ((entry.cityAI.markedCity != kNone && entry.cityAI.markedCity >= cityCount) ||
            (entry.cityAI.markedPlayer != kNone && entry.cityAI.markedPlayer >= playerCount))
            return "a marked city or player that is not in the campaign";
        for (size_t p = 0; p < planners.size(); ++p) {
            const PlannerEntry& planner = entry.planners[p];
            if (!planners[p]->city() || planner.city != planners[p]->city()->index())
                return "a planner of another city";
            if (!CityBuildPlanner::isWeighting(planner.state.buildWeight, planner.state.recruitWeight))
                return "a planner's weights";
        }
    }
    // The empty string is the only answer that lets apply go on; every other return is the reason
    // shown to its caller.
    return {};
}

// Puts back a payload that misfit has accepted. Nothing here tests an index or a reference again,
// and there is no way to report a failure halfway, so it must not be called with an unchecked
// payload or with another army list than the one checked.
void applyPayload(AIManager& manager, const Payload& s, const std::vector<Army*>& armies, size_t fieldArmies)
{
    PlayersManager& players = manager.services().players;
    CitiesManager& cities = manager.services().cities;
    for (uint8_t id = 0; id < players.playerCount(); ++id) {
        Player* player = players.playerById(GameData::PlayerId(id));
        player->restoreArmyStrengths(s.players[id].totalStrength, s.players[id].strongestArmy);
        std::vector<City*> order;
        // The indices are known to be good: misfit has found them to be exactly the cities this
        // player holds, in whatever order.
        for (uint8_t index : s.players[id].cities)
            order.push_back(cities.cityAt(index));
        cities.restoreCityOrder(player->tribeKey(), order);
    }
    for (size_t i = 0; i < armies.size(); ++i) {
        // The link first: setting it marks the army grouped, which the flags then say as they were.
        armies[i]->setGroupNext(armyOfRef(s.armies[i].groupNext, armies, fieldArmies));
        armies[i]->restoreWorkingState(s.armies[i].state);
    }
    Army::restoreLastSerial(s.lastSerial);
    // A null can't come from a saved id here, as misfit let through only lists that hold each
    // player once or nobody.
    auto playersOf = [&players](const std::vector<uint8_t>& ids) {
        std::vector<Player*> list;
        for (uint8_t id : ids)
            list.push_back(players.playerById(GameData::PlayerId(id)));
        return list;
    };
    manager.services().armies.restoreStrengthRanking(playersOf(s.strengthRanking), s.strengthSorted);
    cities.restoreWealthRanking(playersOf(s.wealthRanking), s.wealthSorted);

    AIManager::WorkingState ai;
    // The contributions are keyed by army address, which means nothing outside the running game,
    // so the maps are rebuilt from the references with the loaded armies' addresses. Should a list
    // name one army twice, the later value stands.
    for (const CityEntry& city : s.cities) {
        AIManager::WorkingState::CityThreats threats{city.threat, city.ownStrength, {}, {}};
        for (const Contribution& enemy : city.enemy)
            threats.enemyContributions[armyOfRef(enemy.army, armies, fieldArmies)] = enemy.value;
        for (const Contribution& own : city.own)
            threats.ownContributions[armyOfRef(own.army, armies, fieldArmies)] = own.value;
        ai.cities.push_back(std::move(threats));
    }
    ai.memory = s.ai;
    // The city threats and the rest of the memory are assembled first and handed over in one call,
    // the counterpart of the single workingState taken when capturing.
    manager.restoreWorkingState(ai);
    if (CampaignRules* rules = manager.rules())
        rules->restoreObjectiveProgress(s.objectives);

    const std::vector<AIPlayer*>& computers = players.aiPlayers();
    for (size_t c = 0; c < computers.size(); ++c) {
        const ComputerEntry& entry = s.computers[c];
        computers[c]->restoreWorkingState(entry.player);
        computers[c]->cityAI().restoreWorkingState(entry.cityAI);
        const auto& planners = computers[c]->cityAI().planners();
        for (size_t p = 0; p < planners.size(); ++p)
            planners[p]->restoreWorkingState(entry.planners[p].state);
    }

    // The generators go last, so that a draw made by any of the steps above can't shift the
    // sequence that the restored game continues with.
    restoreGenerators({s.random, s.shuffle});
}

// Offers this namespace's functions through the slot interface, and adds the one thing they don't
// hold themselves: the generators' state from before a load, kept between beginLoad and
// finishLoad.
class Keeper : public SlotSideRecord {
public:
    // The namespace has to be spelled out: inside the class the plain name finds the member
    // itself, which would call itself without end. The same goes for belongsTo and rebind.
    std::vector<uint8_t> capture(const std::vector<uint8_t>& image) override { return ResumeRecord::capture(image); }
    bool belongsTo(const std::vector<uint8_t>& record, const std::vector<uint8_t>& image) const override
    {
        return ResumeRecord::belongsTo(record, image);
    }
    std::vector<uint8_t> rebind(const std::vector<uint8_t>& record, const std::vector<uint8_t>& from,
                                const std::vector<uint8_t>& to) const override
    {
        return ResumeRecord::rebind(record, from, to);
    }
    // Must run before the load makes its first draw, as finishLoad returns to this state whenever
    // no record is applied.
    void beginLoad() override { beforeLoad_ = generators(); }
    bool finishLoad(const std::vector<uint8_t>& record, const std::vector<uint8_t>& image, std::string& why) override
    {
        // There are three outcomes. An applied record brings its own generators and gives true; an
        // empty one puts the earlier generators back and still gives true, as a slot may have no
        // record; a refused one puts them back too, but gives false with the reason in why.
        if (!record.empty() && apply(record, image, why))
            return true;
        restoreGenerators(beforeLoad_);
        return record.empty();
    }

private:
    Generators beforeLoad_;
};

}  // namespace

SlotSideRecord& keeper()
{
    // Created on the first call and shared by all callers, so the state that beginLoad keeps is
    // there for finishLoad, and only one load can be under way at a time.
    static Keeper keeper;
    return keeper;
}

Generators generators()
{
    // The order value, carry, value, carry is the one in which restoreGenerators hands the four
    // numbers to setState; change both together.
    return {{Kestra::GameRandom::value1(), Kestra::GameRandom::carry1(), Kestra::GameRandom::value2(),
             Kestra::GameRandom::carry2()},
            ShuffleRandom::shared().state()};
}

void restoreGenerators(const Generators& state)
{
    Kestra::GameRandom::setState(state.game[0], state.game[1], state.game[2], state.game[3]);
    ShuffleRandom::shared().setState(state.shuffle);
}

uint64_t fingerprint(const uint8_t* bytes, size_t size)
{
    // Each byte is mixed in by XOR and a multiplication that wraps at 64 bits, so the order of the
    // bytes counts as well as their values. No bytes at all give the starting number. Changing
    // either constant would part every stored record from its save.
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The record's two entry points belong to the campaign's save and load, which reach the AI through
// its manager; the world they read and restore is the one the manager works on.
std::vector<uint8_t> capture(const std::vector<uint8_t>& slotImage)
{
    // The record carries the fingerprint of the save's bytes beside the state of the running
    // world, so the image passed in must be the one written from that same state.
    return SideRecord::write(fingerprint(slotImage.data(), slotImage.size()), payloadOfWorld(*AIManager::instance()));
}

bool belongsTo(const std::vector<uint8_t>& record, const std::vector<uint8_t>& slotImage)
{
    uint64_t image = 0;
    std::string why;
    // The image number is compared only once readSealed has succeeded. This tells whether the
    // record goes with the save, not whether its payload fits the loaded campaign; apply finds
    // that out.
    return SideRecord::readSealed(record, image, why) && image == fingerprint(slotImage.data(), slotImage.size());
}

std::vector<uint8_t> rebind(const std::vector<uint8_t>& record, const std::vector<uint8_t>& from,
                            const std::vector<uint8_t>& to)
{
    // A record that doesn't go with the old bytes gives an empty result, so a stray one can't be
    // tied to the new save. Otherwise the saved state stays as captured and only the fingerprint
    // is replaced.
    if (!belongsTo(record, from))
        return {};
    return SideRecord::rebound(record, fingerprint(to.data(), to.size()));
}

bool apply(const std::vector<uint8_t>& record, const std::vector<uint8_t>& slotImage, std::string& why)
{
    uint64_t image = 0;
    if (!SideRecord::readSealed(record, image, why))
        return false;
    // Tested before the payload is read, so that a record from another save is refused for that
    // reason and not for some mismatch found deeper in.
    if (image != fingerprint(slotImage.data(), slotImage.size())) {
        why = "it was written with another save";
        return false;
    }
    Payload payload;
    if (!SideRecord::read(record, image, payload, why))
        return false;
    AIManager& manager = *AIManager::instance();
    // The list and the field army count are taken once and given to both misfit and applyPayload,
    // so a reference that was checked resolves to the same army when it is applied.
    const std::vector<Army*> armies = namedArmies(manager.services());
    const size_t fieldArmies = manager.services().armies.allArmies().size();
    // The whole payload is checked before the first change, so a refusal leaves the loaded
    // campaign as it was, with the reason in why.
    why = misfit(manager, payload, armies, fieldArmies);
    if (!why.empty())
        return false;
    applyPayload(manager, payload, armies, fieldArmies);
    return true;
}

}  // namespace ResumeRecord
