// The build planner of one computer player's city: the fields its owner's save record keeps.
#pragma once
#include <cstdint>

class City;
class CityAIManager;

class CityBuildPlanner {
public:
    // The planner's fields the save keeps.
    struct SavedFields {
        uint8_t mode = 3;           // 0 recruit, 1 build, 2 recruit then build, 3 undecided
        uint8_t reservedUnit = 29;  // 29 = none
        float valueWeight = 0;
        float rarityWeight = 0;
        uint8_t category = 0;       // plan a
        uint8_t variant = 0;        // plan b
        uint8_t stage = 0;          // plan c
        uint8_t delay = 0;
        bool operator==(const SavedFields&) const = default;
    };

    // A planner rebuilt from a save.
    CityBuildPlanner(CityAIManager* manager, City* city, const SavedFields& fields)
        : manager_(manager), city_(city), fields_(fields)
    {
    }

    CityAIManager* manager() const { return manager_; }
    City* city() const { return city_; }
    const SavedFields& savedFields() const { return fields_; }

private:
    CityAIManager* manager_;
    City* city_;
    SavedFields fields_;
};
