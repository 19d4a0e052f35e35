// Every city of the campaign in list order, each tribe's treasury record, and the rule tables of
// buildings and unit costs.
#pragma once
#include "engine/core/Singleton.h"
#include "game/data/RuleTables.h"
#include "game/world/TimedEntity.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CampaignRules;
class City;
class HexMap;
class Player;

// One tribe's treasury and its cities, in the order they were added.
struct PlayerCities {
    uint8_t ownsWonder = 0;
    uint16_t gold = 0;
    uint16_t goldCap = 0;
    std::vector<City*> cities;
};

class CitiesManager : public Kestra::Singleton<CitiesManager>, public TimedEntity {
public:
    // Cities the save image has room for.
    static constexpr size_t kMaxCities = 28;
    // In look-ups by hex: any owner.
    static constexpr int kAnyOwner = 55;

    CitiesManager();
    ~CitiesManager() override;
    CitiesManager(const CitiesManager&) = delete;
    CitiesManager& operator=(const CitiesManager&) = delete;

    // Takes the city over for the tribe at the packed hex position (attached to its node when a
    // map is linked). Returns it.
    City* addCity(int tribeKey, std::unique_ptr<City> city, uint16_t position);
    // Sorts all cities by hex position, column first, then row, numbers them in that order and,
    // with a map, marks their territories.
    void indexCities();
    // Deletes every city (off the map first), zeroes every treasury and forgets the map, the
    // campaign rules and the ranking.
    void clearCities();

    // The first city at the position among the tribe's cities, or among all for key 55.
    City* cityAtHex(uint16_t position, int tribeKey) const;
    // Some city of the tribe is not known to the player.
    bool hasCityHiddenFrom(int tribeKey, const Player* player);

    // The map the cities stand on: each is attached to its node.
    void setHexMap(HexMap* map);
    HexMap* hexMap() const { return hexMap_; }
    void linkCitiesToMap();
    // Every city off its node; the map is forgotten.
    void detachFromMap();
    void setCampaignRules(CampaignRules* rules) { rules_ = rules; }
    CampaignRules* campaignRules() const { return rules_; }

    // Adds a signed amount to the tribe's gold modulo 65536, clipped to its cap unless noClip
    // (the starting gold, before the caps exist); nothing in sandbox mode.
    void addGold(int tribeKey, int16_t amount, bool noClip);
    // The cap is the sum of the tribe's cities' capacities; gold above it is cut. Returns it.
    uint16_t updateGoldCap(int tribeKey);
    // Every tribe's cap (and gold cut to it); the owns-a-wonder marks cleared.
    void initPlayerRecords();
    // Each human player's owns-a-wonder mark from the wonders its cities hold.
    void updateWonderFlags();
    // Every player of the registry, unsorted.
    void initWealthRanking();
    const std::vector<Player*>& wealthRanking() const { return wealthRanking_; }

    // The end of a nation's turn. The cities' economy and production join with the city rules;
    // until then a turn changes no treasury and only marks the wealth ranking unsorted.
    void processTurn(int tribeKey) override;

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
    HexMap* hexMap_ = nullptr;
    CampaignRules* rules_ = nullptr;
    std::vector<Player*> wealthRanking_;
    bool wealthSorted_ = false;
};
