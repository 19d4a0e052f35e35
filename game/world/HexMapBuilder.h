// The receiver of a campaign map file, and the campaign's builder: map, cities with their
// territories, points and starting gold, armies and garrisons, players, calendar and objectives.
#pragma once
#include "game/data/CampaignMapFormat.h"
#include "game/world/CampaignObjectives.h"
#include "game/world/CampaignParameters.h"
#include "game/world/HexMap.h"
#include "game/world/StrategicPoint.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ArmiesManager;
class Army;
class CampaignRules;
class CitiesManager;
class City;
class PlayersManager;

class HexMapBuilder {
public:
    virtual ~HexMapBuilder() = default;
    virtual void begin() = 0;
    virtual void finish() = 0;
    virtual void createMap(uint8_t width, uint8_t height) = 0;
    virtual void addHex(uint8_t x, uint8_t y, MapHexRecord& record) = 0;
    virtual void setNameTableHeader(uint16_t a, uint16_t b) = 0;
    virtual void addName(const std::string& name, uint8_t a, uint8_t b) = 0;
    virtual void setCampaignRules(uint16_t startYear, uint16_t endYear, const std::set<int>& playable,
                                  std::vector<std::unique_ptr<CampaignParameter>> parameters,
                                  std::vector<std::unique_ptr<CampaignObjective>> objectives) = 0;
};

class TamarokMapBuilder : public HexMapBuilder {
public:
    // The map is made with the geometry the map screen shows it in.
    TamarokMapBuilder(std::string campaignName, std::unique_ptr<HexMap>& mapSlot, const MapGeometry& geometry,
                      PlayersManager& players, CitiesManager& cities, ArmiesManager& armies, CampaignRules& rules,
                      std::vector<StrategicPoint>& points);
    ~TamarokMapBuilder() override;

    void begin() override {}
    // Players by ascending tribe key, the points sorted (those on their own city's hex
    // dropped), rankings, treasury caps, distance tables.
    void finish() override;
    void createMap(uint8_t width, uint8_t height) override;
    // Terrain, city, army (on a city hex: its units join the garrison), flags. Off the map: nothing.
    void addHex(uint8_t x, uint8_t y, MapHexRecord& record) override;
    void setNameTableHeader(uint16_t a, uint16_t b) override;
    void addName(const std::string& name, uint8_t a, uint8_t b) override;
    void setCampaignRules(uint16_t startYear, uint16_t endYear, const std::set<int>& playable,
                          std::vector<std::unique_ptr<CampaignParameter>> parameters,
                          std::vector<std::unique_ptr<CampaignObjective>> objectives) override;

    // Eight slots from the record's first eight pairs (the TownHall's levels 1 and 2 open slots 6
    // and 7); the rest empty (15) when open, else closed (16); the territory; the starting gold.
    std::unique_ptr<City> createCity(MapCityRecord& record);
    // A field army of up to six units of 10 men; in sandbox mode "Army_N" waits N - 1 turns.
    std::unique_ptr<Army> createArmy(const MapArmyRecord& record);
    // The record's entries on the map in y x 10000 + x order: kind 0 to the territory, 1 to the
    // points; others dropped.
    void splitCityHexes(MapCityRecord& record, std::vector<uint16_t>& territory, std::vector<uint16_t>& points);

    const std::set<int>& owners() const { return owners_; }

private:
    // The registries the builder fills, as the context of what it makes.
    WorldServices world() const { return {players_, cities_, armies_}; }

    std::string campaignName_;
    std::unique_ptr<HexMap>& mapSlot_;
    MapGeometry geometry_;
    PlayersManager& players_;
    CitiesManager& cities_;
    ArmiesManager& armies_;
    CampaignRules& rules_;
    std::vector<StrategicPoint>& points_;
    uint8_t largestNameA_ = 0;
    uint8_t largestNameB_ = 0;
    uint16_t headerA_ = 0;
    uint16_t headerB_ = 0;
    struct Name {
        uint8_t a, b;
        std::string text;
    };
    std::vector<Name> names_;
    std::set<int> owners_;
    std::set<int> playable_;
};
