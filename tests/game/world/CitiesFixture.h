// Cities tests' ground: a small rule table (every building 100/200/300 gold over three levels, every
// unit 100 gold), a human and a computer nation, and cities made from slot lists.
#pragma once
#include "game/world/Building.h"
#include "game/world/CampaignRules.h"
#include "tests/game/world/WorldFixture.h"

#include <vector>

namespace WorldTest {

constexpr int kHuman = 1;
constexpr int kComputer = 2;

class CitiesFixture : public WorldFixture {
protected:
    CitiesFixture()
    {
        GameModeSettings::instance()->setDifficulty(1);
        for (int kind = 0; kind < 24; ++kind) {
            if (kind == KindEmptySlot || kind == KindNone)
                continue;
            BuildingSpec& spec = specs[kind];
            spec.levelCount = 3;
            spec.gold = {100, 200, 300};
            spec.turns = {2, 3, 4};
        }
        for (int type = 0; type < 28; ++type)
            costs[type] = UnitCost{100, 5, 2};
    }

    // The tables as the schema would hand them over, the players added.
    void adopt()
    {
        CitiesManager::instance()->adoptTables({}, specs, costs);
        human = addPlayer(kHuman);
        PlayersManager::instance()->makeHuman(human);
        computer = addPlayer(kComputer);
    }

    static CitiesManager& cities() { return *CitiesManager::instance(); }

    // A city with the buildings {kind, level} in slots 0 on, the other slots free up to slot 5
    // and closed above (unless a TownHall opens them).
    City* cityWith(int owner, const std::vector<City::Slot>& buildings, uint16_t position = 0xFFFF)
    {
        std::array<City::Slot, City::kSlotCount> slots;
        for (uint8_t i = 0; i < 6; ++i)
            slots[i] = {KindEmptySlot, 0};
        uint8_t i = 0;
        for (const City::Slot& b : buildings)
            slots[i++] = b;
        const uint16_t at = position == 0xFFFF ? hex(int(cities().allCities().size()), 0) : position;
        City* city = cities().addCity(owner, std::make_unique<City>("City", owner, slots, std::vector<uint16_t>{}), at);
        cities().updateGoldCap(owner);
        return city;
    }

    static void setGold(int owner, uint16_t gold) { cities().playerCities(owner).gold = gold; }
    static uint16_t gold(int owner) { return cities().playerCities(owner).gold; }
    // Enough room in the treasury for the tests' prices: a Vault of level 2 somewhere.
    City* richCity(int owner) { return cityWith(owner, {{KindTownHall, 0}, {KindVault, 2}}); }

    BuildingSpecTable specs;
    UnitCostTable costs;
    Player* human = nullptr;
    Player* computer = nullptr;
};

}  // namespace WorldTest
