// What the city screen's panels offer the city and its building menus; the city screen provides it
// while it is open (a city without one shows no panels).
#pragma once
#include <cstdint>

class Building;

class CityStatsController {
public:
    virtual ~CityStatsController() = default;
    // The choice panel of kind 0 to 5: building choices for kinds 0 and 1, unit choices for 2 to 5.
    virtual void openChoiceKind(uint8_t kind) = 0;
    // Hides the open panel unless it is pinned.
    virtual void hidePanels() = 0;
    virtual void showSelectedBuilding() = 0;
};
