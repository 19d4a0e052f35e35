// Writing and reading the side record of a save slot, checked whole before any of it is applied.
#include "game/ai/ResumeRecord.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/CityBuildPlanner.h"
#include "game/battle/BattleRandom.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <array>
#include <bit>
#include <algorithm>
#include <cmath>
#include <map>

namespace ResumeRecord {

namespace {

// "MRDR", then the version: a record of another version is not read.
constexpr uint8_t kMagic[4] = {'M', 'R', 'D', 'R'};
constexpr uint16_t kVersion = 1;
// Magic, version, the image's fingerprint and the payload's length; the record's own
// fingerprint follows the payload.
constexpr size_t kHeaderSize = 4 + 2 + 8 + 4;
constexpr size_t kTrailerSize = 8;
// An army named in the record: a field army by its place in the list of all armies, a garrison by
// its city's index with this bit.
constexpr uint16_t kGarrisonBit = 0x8000;
constexpr uint16_t kNoArmy = 0xFFFF;
constexpr uint8_t kNone = 255;

class Out {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    std::vector<uint8_t> bytes;
};

class In {
public:
    In(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    uint8_t u8()
    {
        if (at_ >= size_) {
            failed_ = true;
            return 0;
        }
        return bytes_[at_++];
    }
    uint16_t u16()
    {
        const uint16_t low = u8();
        return uint16_t(low | uint16_t(u8()) << 8);
    }
    uint32_t u32()
    {
        const uint32_t low = u16();
        return low | uint32_t(u16()) << 16;
    }
    uint64_t u64()
    {
        const uint64_t low = u32();
        return low | uint64_t(u32()) << 32;
    }
    float f32() { return std::bit_cast<float>(u32()); }
    // A count that cannot exceed what is left of the record (each item at least `itemSize` bytes).
    size_t count(size_t value, size_t itemSize)
    {
        if (value * itemSize > size_ - std::min(at_, size_))
            failed_ = true;
        return failed_ ? 0 : value;
    }
    bool failed() const { return failed_; }
    bool atEnd() const { return at_ == size_; }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
    bool failed_ = false;
};

struct ArmyEntry {
    Army::WorkingState state;
    uint16_t groupNext = kNoArmy;
};

struct CityThreats {
    float threat = 0.0f;
    float ownStrength = 0.0f;
    std::vector<std::pair<uint16_t, float>> enemy;
    std::vector<std::pair<uint16_t, float>> own;
};

struct PlannerEntry {
    uint8_t city = 0;
    CityBuildPlanner::WorkingState state;
};

struct ComputerEntry {
    uint8_t id = 0;
    AIPlayer::WorkingState player;
    CityAIManager::WorkingState cityAI;
    std::vector<PlannerEntry> planners;
};

// The whole record as read, before anything is applied.
struct Snapshot {
    std::array<uint16_t, 4> random{};
    std::array<uint16_t, 4> shuffle{};
    std::vector<std::pair<float, float>> strengths;  // total, strongest; by player id
    std::vector<std::vector<uint8_t>> cityOrders;    // city indexes; by player id
    size_t fieldArmies = 0;
    uint64_t lastSerial = 0;
    std::vector<ArmyEntry> armies;                   // field armies in list order, then garrisons
    std::vector<uint8_t> strengthRanking;
    bool strengthSorted = false;
    std::vector<uint8_t> wealthRanking;
    bool wealthSorted = false;
    std::vector<CityThreats> cities;
    std::vector<float> pointThreats;
    std::vector<uint8_t> playerDistances;
    uint8_t maxPlayerDistance = 0;
    float maxCityStrength = 0.0f;
    bool scriptSeeded = false;
    uint32_t scriptSeed = 0;
    std::vector<CampaignRules::ObjectiveProgress> objectives;
    std::vector<ComputerEntry> computers;
};

// Every army the record may name: field armies in list order, then the garrisons in city order.
std::vector<Army*> namedArmies(const AIServices& services)
{
    std::vector<Army*> armies = services.armies.allArmies();
    for (City* city : services.cities.allCities())
        armies.push_back(&city->garrison());
    return armies;
}

uint16_t refOf(size_t place, size_t fieldArmies)
{
    return place < fieldArmies ? uint16_t(place) : uint16_t(kGarrisonBit | (place - fieldArmies));
}

// The army a reference names, null when it names none.
Army* armyOfRef(uint16_t ref, const std::vector<Army*>& armies, size_t fieldArmies)
{
    if (ref & kGarrisonBit) {
        const size_t place = fieldArmies + (ref & ~kGarrisonBit);
        return place < armies.size() ? armies[place] : nullptr;
    }
    return ref < fieldArmies ? armies[ref] : nullptr;
}

void writeIds(Out& out, const std::vector<Player*>& players)
{
    out.u8(uint8_t(players.size()));
    for (const Player* player : players)
        out.u8(player ? player->id() : kNone);
}

std::vector<uint8_t> readIds(In& in)
{
    std::vector<uint8_t> ids(in.count(in.u8(), 1));
    for (uint8_t& id : ids)
        id = in.u8();
    return ids;
}

void writeContributions(Out& out, const std::map<const Army*, float>& contributions,
                        const std::map<const Army*, uint16_t>& refs)
{
    // Only armies that still stand can be named. A contribution is never walked, so the order is
    // free: by reference, the same whatever the armies' addresses.
    std::vector<std::pair<uint16_t, float>> named;
    for (const auto& [army, value] : contributions)
        if (auto ref = refs.find(army); ref != refs.end())
            named.push_back({ref->second, value});
    std::sort(named.begin(), named.end());
    out.u16(uint16_t(named.size()));
    for (const auto& [ref, value] : named) {
        out.u16(ref);
        out.f32(value);
    }
}

std::vector<std::pair<uint16_t, float>> readContributions(In& in)
{
    std::vector<std::pair<uint16_t, float>> contributions(in.count(in.u16(), 6));
    for (auto& [ref, value] : contributions) {
        ref = in.u16();
        value = in.f32();
    }
    return contributions;
}

std::vector<uint8_t> payloadOfWorld(const AIManager& manager)
{
    Out out;
    const Generators state = generators();
    for (uint16_t word : state.game)
        out.u16(word);
    for (uint16_t word : state.shuffle)
        out.u16(word);

    PlayersManager& players = manager.services().players;
    out.u8(players.playerCount());
    for (uint8_t id = 0; id < players.playerCount(); ++id) {
        const Player* player = players.playerById(GameData::PlayerId(id));
        out.f32(player->totalArmyStrength());
        out.f32(player->strongestArmy());
        const std::vector<City*>& owned = player->cities();
        out.u8(uint8_t(owned.size()));
        for (const City* city : owned)
            out.u8(city->index());
    }

    ArmiesManager& armiesManager = manager.services().armies;
    const size_t fieldArmies = armiesManager.allArmies().size();
    const std::vector<Army*> armies = namedArmies(manager.services());
    std::map<const Army*, uint16_t> refs;
    for (size_t i = 0; i < armies.size(); ++i)
        refs[armies[i]] = refOf(i, fieldArmies);
    out.u64(Army::lastSerial());
    out.u16(uint16_t(fieldArmies));
    out.u8(uint8_t(manager.services().cities.allCities().size()));
    for (const Army* army : armies) {
        const Army::WorkingState state = army->workingState();
        out.u8(state.movementLeft);
        out.u8(state.arrivalCounter);
        out.u8(state.flags);
        out.f32(state.strength);
        out.f32(state.value);
        out.u64(state.serial);
        auto next = army->groupNext() ? refs.find(army->groupNext()) : refs.end();
        out.u16(next == refs.end() ? kNoArmy : next->second);
    }

    writeIds(out, armiesManager.strengthRanking());
    out.u8(armiesManager.isStrengthRankingSorted());
    const CitiesManager& cities = manager.services().cities;
    writeIds(out, cities.wealthRanking());
    out.u8(cities.isWealthRankingSorted());

    const AIManager::WorkingState ai = manager.workingState();
    out.u8(uint8_t(ai.cities.size()));
    for (const AIManager::WorkingState::CityThreats& city : ai.cities) {
        out.f32(city.threat);
        out.f32(city.ownStrength);
        writeContributions(out, city.enemyContributions, refs);
        writeContributions(out, city.ownContributions, refs);
    }
    out.u16(uint16_t(ai.pointThreats.size()));
    for (float threat : ai.pointThreats)
        out.f32(threat);
    out.u16(uint16_t(ai.playerDistances.size()));
    for (uint8_t distance : ai.playerDistances)
        out.u8(distance);
    out.u8(ai.maxPlayerDistance);
    out.f32(ai.maxCityStrength);
    out.u8(ai.scriptSeeded);
    out.u32(ai.scriptSeed);
    const CampaignRules* rules = manager.rules();
    const std::vector<CampaignRules::ObjectiveProgress> objectives =
        rules ? rules->objectiveProgress() : std::vector<CampaignRules::ObjectiveProgress>{};
    out.u8(uint8_t(objectives.size()));
    for (const CampaignRules::ObjectiveProgress& objective : objectives) {
        out.u8(uint8_t(objective.status));
        out.u8(objective.counter);
    }

    const std::vector<AIPlayer*>& computers = players.aiPlayers();
    out.u8(uint8_t(computers.size()));
    for (const AIPlayer* computer : computers) {
        out.u8(computer->id());
        const AIPlayer::WorkingState player = computer->workingState();
        out.u8(uint8_t(player.aggression.size()));
        for (float aggression : player.aggression)
            out.f32(aggression);
        out.u8(uint8_t(player.neighbours.size()));
        for (uint8_t id : player.neighbours)
            out.u8(id);
        const CityAIManager::WorkingState cityAI = computer->cityAI().workingState();
        out.u8(cityAI.markedCity);
        out.u8(cityAI.markedPlayer);
        out.u8(cityAI.barracks);
        for (int count : cityAI.unitCounts)
            out.u32(uint32_t(count));
        out.u32(uint32_t(cityAI.maxUnitCount));
        const auto& planners = computer->cityAI().planners();
        out.u8(uint8_t(planners.size()));
        for (const auto& planner : planners) {
            out.u8(planner->city() ? planner->city()->index() : kNone);
            const CityBuildPlanner::WorkingState state = planner->workingState();
            out.u8(uint8_t(state.militaryOrder.size()));
            for (int kind : state.militaryOrder)
                out.u8(uint8_t(kind));
            out.u8(uint8_t(state.saving | state.vault << 1 | state.done << 2 | state.restored << 3));
            out.f32(state.buildWeight);
            out.f32(state.recruitWeight);
        }
    }
    return std::move(out.bytes);
}

bool readPayload(In& in, Snapshot& s)
{
    for (uint16_t& word : s.random)
        word = in.u16();
    for (uint16_t& word : s.shuffle)
        word = in.u16();
    s.strengths.resize(in.count(in.u8(), 9));
    s.cityOrders.resize(s.strengths.size());
    for (size_t id = 0; id < s.strengths.size(); ++id) {
        s.strengths[id].first = in.f32();
        s.strengths[id].second = in.f32();
        s.cityOrders[id] = readIds(in);
    }
    s.lastSerial = in.u64();
    s.fieldArmies = in.u16();
    const size_t garrisons = in.u8();
    s.armies.resize(in.count(s.fieldArmies + garrisons, 21));
    for (ArmyEntry& army : s.armies) {
        army.state.movementLeft = in.u8();
        army.state.arrivalCounter = in.u8();
        army.state.flags = in.u8();
        army.state.strength = in.f32();
        army.state.value = in.f32();
        army.state.serial = in.u64();
        army.groupNext = in.u16();
    }
    s.strengthRanking = readIds(in);
    s.strengthSorted = in.u8() != 0;
    s.wealthRanking = readIds(in);
    s.wealthSorted = in.u8() != 0;
    s.cities.resize(in.count(in.u8(), 12));
    for (CityThreats& city : s.cities) {
        city.threat = in.f32();
        city.ownStrength = in.f32();
        city.enemy = readContributions(in);
        city.own = readContributions(in);
    }
    s.pointThreats.resize(in.count(in.u16(), 4));
    for (float& threat : s.pointThreats)
        threat = in.f32();
    s.playerDistances.resize(in.count(in.u16(), 1));
    for (uint8_t& distance : s.playerDistances)
        distance = in.u8();
    s.maxPlayerDistance = in.u8();
    s.maxCityStrength = in.f32();
    s.scriptSeeded = in.u8() != 0;
    s.scriptSeed = in.u32();
    s.objectives.resize(in.count(in.u8(), 2));
    for (CampaignRules::ObjectiveProgress& objective : s.objectives) {
        objective.status = in.u8();
        objective.counter = in.u8();
    }
    s.computers.resize(in.count(in.u8(), 1));
    for (ComputerEntry& computer : s.computers) {
        computer.id = in.u8();
        computer.player.aggression.resize(in.count(in.u8(), 4));
        for (float& aggression : computer.player.aggression)
            aggression = in.f32();
        computer.player.neighbours = std::vector<uint8_t>(in.count(in.u8(), 1));
        for (uint8_t& id : computer.player.neighbours)
            id = in.u8();
        computer.cityAI.markedCity = in.u8();
        computer.cityAI.markedPlayer = in.u8();
        computer.cityAI.barracks = in.u8() != 0;
        for (int& count : computer.cityAI.unitCounts)
            count = int(in.u32());
        computer.cityAI.maxUnitCount = int(in.u32());
        computer.planners.resize(in.count(in.u8(), 11));
        for (PlannerEntry& planner : computer.planners) {
            planner.city = in.u8();
            planner.state.militaryOrder.resize(in.count(in.u8(), 1));
            for (int& kind : planner.state.militaryOrder)
                kind = in.u8();
            const uint8_t bits = in.u8();
            planner.state.saving = bits & 1;
            planner.state.vault = bits & 2;
            planner.state.done = bits & 4;
            planner.state.restored = bits & 8;
            planner.state.buildWeight = in.f32();
            planner.state.recruitWeight = in.f32();
        }
    }
    return !in.failed() && in.atEnd();
}

// Every player once, or none (a ranking not set up).
bool isPlayerList(const std::vector<uint8_t>& ids, uint8_t playerCount)
{
    if (ids.empty())
        return true;
    std::vector<bool> seen(playerCount, false);
    for (uint8_t id : ids) {
        if (id >= playerCount || seen[id])
            return false;
        seen[id] = true;
    }
    return ids.size() == playerCount;
}

// Every number the snapshot holds is a finite one.
bool allFinite(const Snapshot& s)
{
    std::vector<float> values{s.maxCityStrength};
    for (const auto& [total, strongest] : s.strengths)
        values.insert(values.end(), {total, strongest});
    for (const ArmyEntry& army : s.armies)
        values.insert(values.end(), {army.state.strength, army.state.value});
    for (const CityThreats& city : s.cities) {
        values.insert(values.end(), {city.threat, city.ownStrength});
        for (const auto* list : {&city.enemy, &city.own})
            for (const auto& entry : *list)
                values.push_back(entry.second);
    }
    values.insert(values.end(), s.pointThreats.begin(), s.pointThreats.end());
    for (const ComputerEntry& computer : s.computers) {
        values.insert(values.end(), computer.player.aggression.begin(), computer.player.aggression.end());
        for (const PlannerEntry& planner : computer.planners)
            values.insert(values.end(), {planner.state.buildWeight, planner.state.recruitWeight});
    }
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Strengths come from the units: an army holds at most six, each worth at most the strongest
// type's value at full strength; a player's total, a city's own strength and the largest of these
// are sums over the armies, and a threat is a strength scaled by closeness and by the side (-1 for
// an own army, the hostility from 0 to 1 for another's). Running sums drift a little from their
// exact values, so the bounds leave room for that.
bool strengthsWithinReach(const Snapshot& s, float armyMost, size_t armyCount)
{
    const float worldMost = armyMost * float(armyCount);
    const float slack = 1e-3f + worldMost * 1e-4f;
    auto within = [slack](float v, float low, float high) { return v >= low - slack && v <= high + slack; };
    auto strength = [&](float v, float most) { return within(v, 0.0f, most); };
    auto threat = [&](float v, float most) { return within(v, -most, most); };
    for (const auto& [total, strongest] : s.strengths)
        if (!strength(total, worldMost) || !strength(strongest, armyMost))
            return false;
    for (const ArmyEntry& army : s.armies)
        if (!strength(army.state.strength, armyMost) || !strength(army.state.value, armyMost))
            return false;
    for (const CityThreats& city : s.cities) {
        if (!threat(city.threat, worldMost) || !strength(city.ownStrength, worldMost))
            return false;
        for (const auto& [ref, value] : city.enemy)
            if (!threat(value, armyMost))
                return false;
        for (const auto& [ref, value] : city.own)
            if (!strength(value, armyMost))
                return false;
    }
    // A point's threat moves with the threats of every city it serves.
    const float pointMost = worldMost * float(2 * s.cities.size() + 1);
    return strength(s.maxCityStrength, worldMost) &&
           std::all_of(s.pointThreats.begin(), s.pointThreats.end(), [&](float v) { return threat(v, pointMost); });
}

// The snapshot's fit to the loaded campaign; empty when it fits.
std::string misfit(const AIManager& manager, const Snapshot& s, const std::vector<Army*>& armies, size_t fieldArmies)
{
    if (!allFinite(s))
        return "a number that is no number";
    if (Kestra::GameRandom::standsStill(s.random) || Kestra::GameRandom::standsStill(s.shuffle))
        return "a random generator that draws one number for ever";
    const float armyMost = float(Army::kMaxUnits) * manager.services().armies.maxUnitValue();
    if (!strengthsWithinReach(s, armyMost, armies.size()))
        return "a strength that no armies reach";
    const PlayersManager& players = manager.services().players;
    const uint8_t playerCount = players.playerCount();
    const size_t cityCount = manager.services().cities.allCities().size();
    if (s.strengths.size() != playerCount)
        return "another number of players";
    for (uint8_t id = 0; id < playerCount; ++id) {
        std::vector<uint8_t> listed, saved = s.cityOrders[id];
        for (const City* city : players.playerById(GameData::PlayerId(id))->cities())
            listed.push_back(city->index());
        std::sort(listed.begin(), listed.end());
        std::sort(saved.begin(), saved.end());
        if (listed != saved)
            return "cities of other owners";
    }
    if (s.fieldArmies != fieldArmies || s.armies.size() != armies.size())
        return "another number of armies";
    for (const ArmyEntry& army : s.armies)
        if (army.groupNext != kNoArmy && !armyOfRef(army.groupNext, armies, fieldArmies))
            return "a group naming no army";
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
    for (const CityThreats& city : s.cities)
        for (const auto* list : {&city.enemy, &city.own})
            for (const auto& [ref, value] : *list)
                if (!armyOfRef(ref, armies, fieldArmies))
                    return "a threat naming no army";
    if (s.pointThreats.size() != ai.pointThreats.size() || s.playerDistances.size() != ai.playerDistances.size())
        return "other strategic points or players";
    const CampaignRules* rules = manager.rules();
    if (s.objectives.size() != (rules ? rules->objectiveCount() : 0))
        return "other objectives";
    for (const CampaignRules::ObjectiveProgress& objective : s.objectives)
        if (objective.status > CampaignRules::TimeOver)
            return "an objective's result";
    const std::vector<AIPlayer*>& computers = players.aiPlayers();
    if (s.computers.size() != computers.size())
        return "another number of computer players";
    for (size_t c = 0; c < computers.size(); ++c) {
        const ComputerEntry& entry = s.computers[c];
        const auto& planners = computers[c]->cityAI().planners();
        if (entry.id != computers[c]->id() || entry.player.aggression.size() > playerCount ||
            entry.planners.size() != planners.size())
            return "other computer players";
        for (uint8_t id : entry.player.neighbours)
            if (id >= playerCount)
                return "a neighbour that is no player";
        if ((entry.cityAI.markedCity != kNone && entry.cityAI.markedCity >= cityCount) ||
            (entry.cityAI.markedPlayer != kNone && entry.cityAI.markedPlayer >= playerCount))
            return "a marked city or player that is not in the campaign";
        for (size_t p = 0; p < planners.size(); ++p) {
            const PlannerEntry& planner = entry.planners[p];
            if (!planners[p]->city() || planner.city != planners[p]->city()->index())
                return "a planner of another city";
            if (planner.state.militaryOrder.size() > 3)
                return "a planner's military order";
            if (!CityBuildPlanner::isWeighting(planner.state.buildWeight, planner.state.recruitWeight))
                return "a planner's weights";
            for (int kind : planner.state.militaryOrder)
                if (kind < KindArmoury || kind > KindPractiseRange)
                    return "a planner's military order";
        }
    }
    return {};
}

void applySnapshot(AIManager& manager, const Snapshot& s, const std::vector<Army*>& armies, size_t fieldArmies)
{
    PlayersManager& players = manager.services().players;
    CitiesManager& cities = manager.services().cities;
    for (uint8_t id = 0; id < players.playerCount(); ++id) {
        Player* player = players.playerById(GameData::PlayerId(id));
        player->restoreArmyStrengths(s.strengths[id].first, s.strengths[id].second);
        std::vector<City*> order;
        for (uint8_t index : s.cityOrders[id])
            order.push_back(cities.cityAt(index));
        cities.restoreCityOrder(player->tribeKey(), order);
    }
    for (size_t i = 0; i < armies.size(); ++i) {
        // The link first: setting it marks the army grouped, which the flags then say as they were.
        armies[i]->setGroupNext(armyOfRef(s.armies[i].groupNext, armies, fieldArmies));
        armies[i]->restoreWorkingState(s.armies[i].state);
    }
    Army::restoreLastSerial(s.lastSerial);
    auto playersOf = [&players](const std::vector<uint8_t>& ids) {
        std::vector<Player*> list;
        for (uint8_t id : ids)
            list.push_back(players.playerById(GameData::PlayerId(id)));
        return list;
    };
    manager.services().armies.restoreStrengthRanking(playersOf(s.strengthRanking), s.strengthSorted);
    cities.restoreWealthRanking(playersOf(s.wealthRanking), s.wealthSorted);

    AIManager::WorkingState ai;
    for (const CityThreats& city : s.cities) {
        AIManager::WorkingState::CityThreats threats{city.threat, city.ownStrength, {}, {}};
        for (const auto& [ref, value] : city.enemy)
            threats.enemyContributions[armyOfRef(ref, armies, fieldArmies)] = value;
        for (const auto& [ref, value] : city.own)
            threats.ownContributions[armyOfRef(ref, armies, fieldArmies)] = value;
        ai.cities.push_back(std::move(threats));
    }
    ai.pointThreats = s.pointThreats;
    ai.playerDistances = s.playerDistances;
    ai.maxPlayerDistance = s.maxPlayerDistance;
    ai.maxCityStrength = s.maxCityStrength;
    ai.scriptSeeded = s.scriptSeeded;
    ai.scriptSeed = s.scriptSeed;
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

    restoreGenerators({s.random, s.shuffle});
}

// The fingerprint of the image a record was written with, when the record is whole: its marker,
// version and length hold and its own fingerprint matches. Otherwise false, with the reason.
bool sealedImageFingerprint(const std::vector<uint8_t>& record, uint64_t& image, std::string& why)
{
    if (record.size() < kHeaderSize + kTrailerSize) {
        why = "it is too short";
        return false;
    }
    In header(record.data(), kHeaderSize);
    for (uint8_t c : kMagic)
        if (header.u8() != c) {
            why = "it is not a side record";
            return false;
        }
    if (header.u16() != kVersion) {
        why = "it is of another version";
        return false;
    }
    image = header.u64();
    if (header.u32() != record.size() - kHeaderSize - kTrailerSize) {
        why = "its length is wrong";
        return false;
    }
    In trailer(record.data() + record.size() - kTrailerSize, kTrailerSize);
    if (trailer.u64() != fingerprint(record.data(), record.size() - kTrailerSize)) {
        why = "it is damaged";
        return false;
    }
    return true;
}

// Binds a whole record to another image: that image's fingerprint in the header (after the
// marker and the version), and the record sealed again.
void bindTo(std::vector<uint8_t>& record, uint64_t image)
{
    constexpr size_t kImageAt = sizeof kMagic + 2;
    for (size_t i = 0; i < 8; ++i)
        record[kImageAt + i] = uint8_t(image >> (8 * i));
    const uint64_t own = fingerprint(record.data(), record.size() - kTrailerSize);
    for (size_t i = 0; i < kTrailerSize; ++i)
        record[record.size() - kTrailerSize + i] = uint8_t(own >> (8 * i));
}

class Keeper : public SlotSideRecord {
public:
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
    void beginLoad() override { beforeLoad_ = generators(); }
    bool finishLoad(const std::vector<uint8_t>& record, const std::vector<uint8_t>& image, std::string& why) override
    {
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
    static Keeper keeper;
    return keeper;
}

Generators generators()
{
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
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The record's two entry points belong to the campaign's save and load, which reach the AI through
// its manager; the world they read and restore is the one the manager works on.
std::vector<uint8_t> capture(const std::vector<uint8_t>& slotImage)
{
    const std::vector<uint8_t> payload = payloadOfWorld(*AIManager::instance());
    Out out;
    for (uint8_t c : kMagic)
        out.u8(c);
    out.u16(kVersion);
    out.u64(fingerprint(slotImage.data(), slotImage.size()));
    out.u32(uint32_t(payload.size()));
    out.bytes.insert(out.bytes.end(), payload.begin(), payload.end());
    out.u64(fingerprint(out.bytes.data(), out.bytes.size()));
    return std::move(out.bytes);
}

bool belongsTo(const std::vector<uint8_t>& record, const std::vector<uint8_t>& slotImage)
{
    uint64_t image = 0;
    std::string why;
    return sealedImageFingerprint(record, image, why) && image == fingerprint(slotImage.data(), slotImage.size());
}

std::vector<uint8_t> rebind(const std::vector<uint8_t>& record, const std::vector<uint8_t>& from,
                            const std::vector<uint8_t>& to)
{
    if (!belongsTo(record, from))
        return {};
    std::vector<uint8_t> bound = record;
    bindTo(bound, fingerprint(to.data(), to.size()));
    return bound;
}

bool apply(const std::vector<uint8_t>& record, const std::vector<uint8_t>& slotImage, std::string& why)
{
    uint64_t image = 0;
    if (!sealedImageFingerprint(record, image, why))
        return false;
    if (image != fingerprint(slotImage.data(), slotImage.size())) {
        why = "it was written with another save";
        return false;
    }
    const uint32_t payloadSize = uint32_t(record.size() - kHeaderSize - kTrailerSize);
    Snapshot snapshot;
    In payload(record.data() + kHeaderSize, payloadSize);
    if (!readPayload(payload, snapshot)) {
        why = "it is damaged";
        return false;
    }
    AIManager& manager = *AIManager::instance();
    const std::vector<Army*> armies = namedArmies(manager.services());
    const size_t fieldArmies = manager.services().armies.allArmies().size();
    why = misfit(manager, snapshot, armies, fieldArmies);
    if (!why.empty())
        return false;
    applySnapshot(manager, snapshot, armies, fieldArmies);
    return true;
}

}  // namespace ResumeRecord
