// The campaign's strategic points in index order: the index that addresses a hex node's point-distance table, and the city each point serves.
#pragma once
#include "game/world/StrategicPoint.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Kept with the cities; the strategic AI sets it when a campaign is set up and empties it when the
// campaign goes, and the map's nodes read their point distances through it.
class StrategicPoints {
public:
    static constexpr uint8_t kNoPoint = 255;

    // Replaces the table with the first 255 points of the list, in its order; a position listed
    // twice keeps its later index and city.
    void set(const std::vector<StrategicPoint>& points);
    void clear();

    // The index under which the point at this position is kept; 255 for a position that is no
    // point.
    uint8_t pointIndex(uint16_t position) const;
    // The positions in index order.
    const std::vector<uint16_t>& positions() const { return positions_; }
    size_t size() const { return positions_.size(); }
    // The city the point at this position belongs to; null for a position that is no point.
    City* pointCity(uint16_t position) const;

private:
    std::vector<uint16_t> positions_;
    std::map<uint16_t, uint8_t> indexes_;
    std::map<uint16_t, City*> cities_;
};
