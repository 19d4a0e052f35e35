// The world as a save holds it, read through the live objects' accessors.
#include "tests/exerciser/WorldPicture.h"

#include "engine/core/GameRandom.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/ai/CityAIManager.h"
#include "game/ai/CityBuildPlanner.h"
#include "game/battle/BattleRandom.h"
#include "game/world/CampaignObjectives.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

namespace {

// The city flags a save keeps: recently captured, a computer's recruit, a repeat, a fresh garrison.
constexpr unsigned kSavedCityFlags = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 10);

// Writes each unit as type/experience/men in the army's own order. The units are not sorted, so
// two units that change places count as a difference. The casts make small fields print as
// numbers, not as characters.
void units(std::ostringstream& line, const Army& army)
{
    line << " units";
    for (const auto& unit : army.units())
        line << " " << unit->type << "/" << int(unit->experience) << "/" << int(unit->men);
}

// Writes the ids in rising order, so the order of the list does not matter. A null entry becomes
// -1 and still shows, instead of being dropped.
template <class List>
void players(std::ostringstream& line, const List& list)
{
    std::vector<int> ids;
    for (const Player* p : list)
        ids.push_back(p ? int(p->id()) : -1);
    std::sort(ids.begin(), ids.end());
    for (int id : ids)
        line << " " << id;
}

std::string number(float value)
{
    char text[32];
    // Nine significant digits are enough to tell two different floats apart, so comparing the
    // texts is as strict as comparing the values.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Names an army by its name and place, never by its address, because a load may build the objects
// anew. A garrison carries a trailing g, which tells it from a field army of the same name at the
// same position.
std::string nameOf(const Army* army)
{
    if (!army)
        return "none";
    std::ostringstream text;
    text << army->name() << "@" << army->position() << (army->isGarrison() ? "g" : "");
    return text.str();
}

// Like nameOf, replaces a pointer with something that can be compared after a load.
std::string cityIndexOf(const City* city) { return city ? std::to_string(city->index()) : "none"; }

// What a save keeps of each computer player besides the world: its record in the slot (war
// cooldowns, peace offers, a planner per city) and its working memory beside the slot.
void computers(std::vector<std::string>& lines, const PlayersManager& registry, const AIManager* ai)
{
    const uint8_t count = registry.playerCount();
    for (const AIPlayer* computer : registry.aiPlayers()) {
        std::ostringstream line;
        line << "computer " << int(computer->id()) << ": war cooldowns";
        // Written for every player id, the computer's own included, so the place in the row tells
        // which player a cooldown is for.
        for (uint8_t other = 0; other < count; ++other)
            line << " " << int(computer->warCooldown(other));
        line << ", peace offers " << computer->peaceOfferTurn(0) << " " << computer->peaceOfferTurn(1)
             << ", aggression";
        const AIPlayer::WorkingState working = computer->workingState();
        for (float a : working.aggression)
            line << " " << number(a);
        line << ", neighbours";
        for (uint8_t n : working.neighbours)
            line << " " << int(n);
        const CityAIManager& cityAI = computer->cityAI();
        // No marked city reads as none and no marked player as -1, so a mark lost or gained in a
        // load shows up.
        line << ", marked city " << cityIndexOf(cityAI.markedCity()) << " player "
             << (cityAI.markedPlayer() ? int(cityAI.markedPlayer()->id()) : -1);
        const CityAIManager::WorkingState cityState = cityAI.workingState();
        line << ", barracks " << cityState.barracks << ", unit counts";
        for (int n : cityState.unitCounts)
            line << " " << n;
        line << " of " << cityState.maxUnitCount;
        lines.push_back(line.str());
        // Each planner gets a line of its own, so that a difference names the city concerned and
        // not just the computer. Planners are written in the order they are held, so that order is
        // part of what is compared.
        for (const auto& planner : cityAI.planners()) {
            std::ostringstream p;
            const CityBuildPlanner::SavedFields& f = planner->savedFields();
            const CityBuildPlanner::WorkingState w = planner->workingState();
            p << "computer " << int(computer->id()) << " plans city " << cityIndexOf(planner->city()) << ": mode "
              << int(f.mode) << ", reserved " << int(f.reservedUnit) << ", weights " << number(f.valueWeight) << " "
              << number(f.rarityWeight) << ", plan " << int(f.category) << "/" << int(f.variant) << "/"
              << int(f.stage) << ", delay " << int(f.delay) << ", military";
            // The order of the types is kept unsorted, so a changed order counts as a difference.
            for (int type : w.militaryOrder)
                p << " " << type;
            p << ", saving " << w.saving << ", vault " << w.vault << ", done " << w.done << ", build "
              << number(w.buildWeight) << " recruit " << number(w.recruitWeight);
            lines.push_back(p.str());
        }
    }
    // Without the manager the lines of the individual computers stand, and only the shared memory
    // and the threats are left out.
    if (!ai)
        return;
    const AIManager::WorkingState state = ai->workingState();
    std::ostringstream memory;
    memory << "computers' memory: point threats";
    for (float t : state.memory.pointThreats)
        memory << " " << number(t);
    memory << ", distances";
    for (uint8_t d : state.memory.playerDistances)
        memory << " " << int(d);
    memory << " of " << int(state.memory.maxPlayerDistance) << ", strongest city " << number(state.memory.maxCityStrength)
           << ", script seed " << state.memory.scriptSeeded << "/" << state.memory.scriptSeed;
    lines.push_back(memory.str());
    // Cities are named here by their place in the list of threats, so that order must be the same
    // after a load.
    for (size_t c = 0; c < state.cities.size(); ++c) {
        const auto& threats = state.cities[c];
        std::ostringstream line;
        line << "threats to city " << c << ": " << number(threats.threat) << ", own " << number(threats.ownStrength);
        // Contributions are turned into text and sorted, so the order in which the container walks
        // its armies does not matter. The words enemy and own keep the two groups apart once they
        // are mixed in one list.
        std::vector<std::string> parts;
        for (const auto& [army, value] : threats.enemyContributions)
            parts.push_back(" enemy " + nameOf(army) + " " + number(value));
        for (const auto& [army, value] : threats.ownContributions)
            parts.push_back(" own " + nameOf(army) + " " + number(value));
        std::sort(parts.begin(), parts.end());
        for (const std::string& part : parts)
            line << part;
        lines.push_back(line.str());
    }
}

}  // namespace

// Builds the picture as lines of text in a fixed order: calendar and objectives, random numbers,
// players with their diplomacy, computers, then cities and armies. Only managers that already
// exist are read, and the lines of an absent one are left out. An unchanged world must give the
// same lines on every call, so nothing that depends on addresses or on the order of the city and
// army lists may be written. A field added here is compared after every load and must therefore
// survive one.
std::vector<std::string> pictureOfWorld()
{
    std::vector<std::string> lines;
    PlayersManager* registry = PlayersManager::existing();
    CitiesManager* cities = CitiesManager::existing();
    if (const CampaignRules* rules = cities ? cities->campaignRules() : nullptr) {
        lines.push_back("calendar: year " + std::to_string(rules->currentYear()) + ", " +
                        std::to_string(rules->yearsElapsed()) + " elapsed");
        const auto progress = rules->objectiveProgress();
        for (size_t i = 0; i < rules->objectives().size(); ++i) {
            const CampaignObjective* objective = rules->objectives()[i].objective.get();
            // The buffer starts as zeros, so a null objective gives an empty text, and the
            // description ends at the first zero.
            std::wstring text(256, L'\0');
            if (objective)
                objective->describe(text.data(), text.size());
            std::string narrow;
            for (wchar_t c : text.substr(0, text.find(L'\0')))
                narrow += c < 128 ? char(c) : '?';
            // The progress list may be shorter than the objectives; an entry it lacks reads as 0.
            lines.push_back("objective " + std::to_string(i) + ": \"" + narrow + "\", status " +
                            std::to_string(rules->objectives()[i].status) + ", years in a row " +
                            std::to_string(i < progress.size() ? progress[i].counter : 0));
        }
    }
    {
        // The generators' state is part of the picture: a load that brings back the cities and
        // armies but not the random state counts as a different world, and so does a number drawn
        // before the comparison.
        const std::array<uint16_t, 4> shuffle = ShuffleRandom::shared().state();
        std::ostringstream line;
        line << "random: " << Kestra::GameRandom::value1() << " " << Kestra::GameRandom::carry1() << " "
             << Kestra::GameRandom::value2() << " " << Kestra::GameRandom::carry2() << ", shuffle " << shuffle[0]
             << " " << shuffle[1] << " " << shuffle[2] << " " << shuffle[3];
        lines.push_back(line.str());
    }
    // With no registry the count is 0, so the player and diplomacy lines are skipped without
    // reading the null pointer.
    const uint8_t count = registry ? registry->playerCount() : 0;
    AIManager* ai = AIManager::existing();
    for (uint8_t id = 0; id < count; ++id) {
        const Player* p = registry->playerById(GameData::PlayerId(id));
        std::ostringstream line;
        line << "player " << int(id) << ": tribe " << p->tribeKey().value << ", gold " << p->gold() << ", "
             << (registry->isHumanId(id) ? "human" : "computer") << ", reveals cities to";
        // Revealing has a direction: the line lists the players who may see this one's cities, not
        // those whose cities it sees. Armies follow in the same way.
        for (uint8_t other = 0; other < count; ++other)
            if (p->revealsCitiesTo(registry->playerById(GameData::PlayerId(other))))
                line << " " << int(other);
        line << ", armies to";
        for (uint8_t other = 0; other < count; ++other)
            if (p->revealsArmiesTo(registry->playerById(GameData::PlayerId(other))))
                line << " " << int(other);
        lines.push_back(line.str());
        if (ai)
            for (uint8_t other = 0; other < count; ++other) {
                // A player has no relation to itself. Both directions of a pair are written, so
                // three players give six lines.
                if (other == id)
                    continue;
                char text[128];
                // Attitude is rounded to three decimals, unlike the other floats here, so a change
                // from 0.50001 to 0.50002 does not show.
                std::snprintf(text, sizeof text, "diplomacy %d to %d: state %d, %s, attitude %.3f", int(id), int(other),
                              ai->relationState(id, other), ai->atWar(id, other) ? "war" : "peace",
                              double(ai->attitude(id, other)));
                lines.push_back(text);
            }
    }
    if (registry)
        computers(lines, *registry, ai);
    // Cities and armies are collected apart from the lines above, whose order is fixed and must
    // not be disturbed by the sorting.
    std::vector<std::string> places;
    if (cities)
        for (const City* city : cities->allCities()) {
            std::ostringstream line;
            const City::Task& task = city->task();
            // Flags outside the saved mask are cut off first, or a flag that a save does not keep
            // would be reported as a difference after a load.
            line << "city " << city->name() << " at " << city->position() << ": owner " << city->ownerKey()
                 << ", population " << int(city->population()) << ", flags " << (city->flags() & kSavedCityFlags)
                 << ", task " << int(task.type);
            // With task type 0 the other task fields are not written, so values left in them
            // cannot cause a difference. Of the turns done only the low two bits are compared: 5
            // would read as 1.
            if (task.type != 0)
                line << " slot " << int(task.slot) << " kind " << int(task.buildingKind) << " unit "
                     << int(task.unitType) << " done " << int(task.turnsDone & 3);
            line << ", slots";
            // Slots are written by position, so a building that moved to another slot is a
            // difference. A null building shows as a dash.
            for (uint8_t slot = 0; slot < City::kSlotCount; ++slot) {
                const Building* b = city->buildingInSlot(slot);
                line << " " << (b ? std::to_string(b->kind()) + "/" + std::to_string(b->level()) : "-");
            }
            line << ", spied by";
            players(line, city->spiedBy());
            const Army& garrison = city->garrison();
            // The garrison is written inside the city's line and not as an army of its own, so it
            // is sorted together with its city.
            line << ", garrison movement " << int(garrison.movementLeft()) << ", flags " << int(garrison.flags())
                 << ", serial " << garrison.serial() << ", group next " << nameOf(garrison.groupNext())
                 << ", strength " << number(garrison.strength());
            units(line, garrison);
            places.push_back(line.str());
        }
    // Only the armies in the full list are pictured; waiting armies are not looked at here.
    if (ArmiesManager* armies = ArmiesManager::existing())
        for (const Army* army : armies->allArmies()) {
            std::ostringstream line;
            // Name, owner and position come first, so the sorted armies keep their places when
            // only later fields differ, and the first difference then sets an army against itself.
            line << "army " << army->name() << " of " << army->owner().value << " at " << army->position()
                 << ": movement " << int(army->movementLeft()) << " of " << int(army->movementAllowance())
                 << ", arrival " << int(army->arrivalCounter()) << ", flags " << int(army->flags()) << ", serial "
                 << army->serial() << ", group next " << nameOf(army->groupNext()) << ", strength "
                 << number(army->strength()) << ", spied by";
            players(line, army->spiedBy());
            units(line, *army);
            places.push_back(line.str());
        }
    // The lists may come back in another order.
    std::sort(places.begin(), places.end());
    lines.insert(lines.end(), places.begin(), places.end());
    return lines;
}

// Compares line by line at equal positions and stops at the first mismatch. A line missing in the
// middle shifts all that follow, so the pair reported may be two different cities rather than one
// that changed. An empty result means the pictures are equal.
std::string firstDifference(const std::vector<std::string>& then, const std::vector<std::string>& now)
{
    const size_t n = std::max(then.size(), now.size());
    for (size_t i = 0; i < n; ++i) {
        // The shorter list is filled up, so lines a, b, c against a, b report saved "c", loaded
        // "(nothing)".
        const std::string a = i < then.size() ? then[i] : "(nothing)";
        const std::string b = i < now.size() ? now[i] : "(nothing)";
        if (a != b)
            return "saved \"" + a + "\", loaded \"" + b + "\"";
    }
    return "";
}
