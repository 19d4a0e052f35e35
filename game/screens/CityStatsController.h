// What the city screen's panels offer the city's view and its building menus; the city screen
// hands it to the view of the city it shows while it is open (a view without one shows no panels).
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
    // The building panel docked for the selected building's slot, showing it, slid into view.
    virtual void showSelectedBuilding() = 0;
    // What the building panel describes of a building: its next level, or the building itself with
    // or without its demolition refund.
    struct BuildingShown {
        bool nextLevel = false;
        bool withRefund = false;
    };
    virtual void showBuildingStats(const Building* building, BuildingShown shown) = 0;
    // The building panel describes the kind at level 0.
    virtual void showBuildingKind(int kind) = 0;
    // The unit panel describes the unit type.
    virtual void showUnitStats(int type) = 0;
    // The building panel docks on the side away from the slot.
    virtual void dockForSlot(uint8_t slot) = 0;
};
