// The table of the campaign's strategic points.
#include "game/world/StrategicPoints.h"

// Holds the points as a position list and two maps keyed by position, which set and clear change
// together so the lookups agree.
void StrategicPoints::set(const std::vector<StrategicPoint>& points)
{
    clear();
    // Stopping at 255 points keeps the last index at 254, so no stored index equals kNoPoint.
    for (size_t k = 0; k < points.size() && k < kNoPoint; ++k) {
        const uint16_t position = points[k].position;
        indexes_[position] = uint8_t(k);
        positions_.push_back(position);
        cities_[position] = points[k].city;
    }
}

void StrategicPoints::clear()
{
    positions_.clear();
    indexes_.clear();
    cities_.clear();
}

uint8_t StrategicPoints::pointIndex(uint16_t position) const
{
    auto found = indexes_.find(position);
    return found == indexes_.end() ? kNoPoint : found->second;
}

City* StrategicPoints::pointCity(uint16_t position) const
{
    auto found = cities_.find(position);
    return found == cities_.end() ? nullptr : found->second;
}
