// Every city of the campaign in list order, each tribe's treasury record, and the rule tables of
// buildings and unit costs.
#pragma once
#include "engine/core/Singleton.h"
#include "game/data/RuleTables.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class City;

// One tribe's treasury and its cities, in the order they were added.
struct PlayerCities {
    uint8_t ownsWonder = 0;
    uint16_t gold = 0;
    uint16_t goldCap = 0;
    std::vector<City*> cities;
};

class CitiesManager : public Kestra::Singleton<CitiesManager> {
public:
    // Cities the save image has room for.
    static constexpr size_t kMaxCities = 28;

    CitiesManager();
    ~CitiesManager();
    CitiesManager(const CitiesManager&) = delete;
    CitiesManager& operator=(const CitiesManager&) = delete;

    // Takes the city over for the tribe at the packed hex position. Returns it.
    City* addCity(int tribeKey, std::unique_ptr<City> city, uint16_t position);
    // Sorts all cities by hex position, column first, then row, and numbers them in that order.
    void indexCities();
    // Deletes every city and zeroes every treasury.
    void clearCities();

    // The tribe's record, made empty when there is none.
    PlayerCities& playerCities(int tribeKey) { return records_[tribeKey]; }
    const std::vector<City*>& allCities() const { return allCities_; }
    // Null when the index is not below the number of cities.
    City* cityAt(uint8_t index) const;

    // The rule tables from the game-data schema at start-up, with the empty treasury records of
    // tribe keys 0 to 43: they replace the manager's; the fixed prerequisite corrections are made,
    // then "schema.cfg" overrides unit costs and gives their requirements, then building costs.
    void adoptTables(std::map<int, PlayerCities> records, BuildingSpecTable specs, UnitCostTable costs);
    // The kind's row, or null.
    const BuildingSpec* buildingSpec(int kind) const;
    // 0 when the kind has no row.
    uint8_t levelCount(int kind) const;
    // Null when the level is not below the kind's level count or has no record.
    const BuildingRequirements* buildingRequirements(int kind, uint8_t level) const;
    // The type's cost row as the data gives it (no city, discount or scaling), or null.
    const UnitCost* unitCostRow(int type) const;
    // The buildings the type needs, or null when it needs none.
    const UnitRequirements* unitRequirements(int type) const;

    // Moves the city from its owner's list to the new owner's and makes the new key its owner
    // and its garrison's (how a saved city returns to the tribe that held it).
    void transferCity(int newKey, City* city);

private:
    std::map<int, PlayerCities> records_;
    BuildingSpecTable buildingSpecs_;
    UnitCostTable unitCosts_;
    UnitRequirementsTable unitRequirements_;
    std::vector<City*> allCities_;
    std::vector<std::unique_ptr<City>> owned_;
};
