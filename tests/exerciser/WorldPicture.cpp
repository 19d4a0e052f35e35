// The world as a save holds it, read through the live objects' accessors.
#include "tests/exerciser/WorldPicture.h"

#include "game/ai/AIManager.h"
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
#include <cstdio>
#include <sstream>

namespace {

// The city flags a save keeps: recently captured, a computer's recruit, a repeat, a fresh garrison.
constexpr unsigned kSavedCityFlags = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 10);

void units(std::ostringstream& line, const Army& army)
{
    line << " units";
    for (const auto& unit : army.units())
        line << " " << unit->type << "/" << int(unit->experience) << "/" << int(unit->men);
}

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

}  // namespace

std::vector<std::string> pictureOfWorld()
{
    std::vector<std::string> lines;
    PlayersManager* registry = PlayersManager::existing();
    CitiesManager* cities = CitiesManager::existing();
    if (const CampaignRules* rules = cities ? cities->campaignRules() : nullptr)
        lines.push_back("calendar: year " + std::to_string(rules->currentYear()) + ", " +
                        std::to_string(rules->yearsElapsed()) + " elapsed");
    const uint8_t count = registry ? registry->playerCount() : 0;
    AIManager* ai = AIManager::existing();
    for (uint8_t id = 0; id < count; ++id) {
        const Player* p = registry->playerById(GameData::PlayerId(id));
        std::ostringstream line;
        line << "player " << int(id) << ": tribe " << p->tribeKey().value << ", gold " << p->gold() << ", "
             << (registry->isHumanId(id) ? "human" : "computer") << ", reveals cities to";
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
                if (other == id)
                    continue;
                char text[128];
                std::snprintf(text, sizeof text, "diplomacy %d to %d: state %d, %s, attitude %.3f", int(id), int(other),
                              ai->relationState(id, other), ai->atWar(id, other) ? "war" : "peace",
                              double(ai->attitude(id, other)));
                lines.push_back(text);
            }
    }
    std::vector<std::string> places;
    if (cities)
        for (const City* city : cities->allCities()) {
            std::ostringstream line;
            const City::Task& task = city->task();
            line << "city " << city->name() << " at " << city->position() << ": owner " << city->ownerKey()
                 << ", population " << int(city->population()) << ", flags " << (city->flags() & kSavedCityFlags)
                 << ", task " << int(task.type);
            if (task.type != 0)
                line << " slot " << int(task.slot) << " kind " << int(task.buildingKind) << " unit "
                     << int(task.unitType) << " done " << int(task.turnsDone & 3);
            line << ", slots";
            for (uint8_t slot = 0; slot < City::kSlotCount; ++slot) {
                const Building* b = city->buildingInSlot(slot);
                line << " " << (b ? std::to_string(b->kind()) + "/" + std::to_string(b->level()) : "-");
            }
            line << ", spied by";
            players(line, city->spiedBy());
            line << ", garrison";
            units(line, city->garrison());
            places.push_back(line.str());
        }
    if (ArmiesManager* armies = ArmiesManager::existing())
        for (const Army* army : armies->allArmies()) {
            std::ostringstream line;
            line << "army " << army->name() << " of " << army->owner().value << " at " << army->position()
                 << ": movement " << int(army->movementLeft()) << " of " << int(army->movementAllowance())
                 << ", spied by";
            players(line, army->spiedBy());
            units(line, *army);
            places.push_back(line.str());
        }
    // The lists may come back in another order.
    std::sort(places.begin(), places.end());
    lines.insert(lines.end(), places.begin(), places.end());
    return lines;
}

std::string firstDifference(const std::vector<std::string>& then, const std::vector<std::string>& now)
{
    const size_t n = std::max(then.size(), now.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string a = i < then.size() ? then[i] : "(nothing)";
        const std::string b = i < now.size() ? now[i] : "(nothing)";
        if (a != b)
            return "saved \"" + a + "\", loaded \"" + b + "\"";
    }
    return "";
}
