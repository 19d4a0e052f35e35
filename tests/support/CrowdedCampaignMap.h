// The fullest campaign map a file may hold, for benchmarks: 63 x 63 open land in 28 column strips, one city each with a strategic point, and 84 armies of six units spread over the map.
#pragma once
#include "game/data/CampaignMapFormat.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// Cities and armies belong to the given nations in turn; the campaign runs from 800 to endYear.
inline CampaignMapFile crowdedCampaignMap(const std::vector<uint8_t>& owners, uint16_t endYear)
{
    constexpr int side = CampaignMap::kMaxSide;
    CampaignMapFile map;
    map.widthWord = side;
    map.heightWord = side;
    map.hexes.resize(size_t(side * side));
    map.startYear = 800;
    map.endYear = endYear;
    const int cities = int(CampaignMap::kMaxCities);
    for (int i = 0; i < cities; ++i) {
        const int first = i * side / cities, last = (i + 1) * side / cities - 1;
        MapHexRecord& hex = map.hex(first, 31);
        hex.hasCity = true;
        hex.city.owner = owners[size_t(i) % owners.size()];
        hex.city.name = "City";
        hex.city.buildings = {{0, 0}};
        hex.city.addHexEntry(uint16_t(first), 10, CampaignMap::kPointEntry);
        for (int x = first; x <= last; ++x)
            for (int y = 0; y < side; ++y)
                if (CampaignMap::onMap(x, y, side, side))
                    hex.city.addHexEntry(uint16_t(x), uint16_t(y), CampaignMap::kTerritoryEntry);
    }
    for (int i = 0; i < int(CampaignMap::kMaxArmies); ++i) {
        MapHexRecord& hex = map.hex(1 + (i * 5) % 60, 2 + (i / 12) * 8);
        hex.hasArmy = true;
        hex.army.owner = owners[size_t(i) % owners.size()];
        hex.army.name = "Army";
        hex.army.units.assign(6, {uint8_t(i % 4), 0, 0});
    }
    MapObjective take;
    take.code = CampaignMap::CityTaken;
    take.at = {uint16_t(side / cities), 31};
    map.objectives.push_back(take);
    return map;
}

}  // namespace TestSupport
