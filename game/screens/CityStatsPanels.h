// The city screen's stats controller: the building and unit panels, their tooltips and the choice
// popup through which the player orders a building or a recruit; the city's view and its building
// menus reach it as the CityStatsController the view holds.
#pragma once
#include "game/battle/BattleServices.h"
#include "game/framework/TooltipRegistry.h"
#include "game/screens/BuildingStats.h"
#include "game/screens/CityChoicePopup.h"
#include "game/screens/CityUnitStats.h"
#include "game/screens/CityStatsController.h"

#include <cstdint>
#include <memory>

class City;

class CityStatsPanels : public CityStatsController {
public:

    // Makes both panels for the city and becomes the city's controller.
    CityStatsPanels(const BattleServices& services, City* city);
    // The panels go, and the city no longer points here.
    ~CityStatsPanels() override;
    CityStatsPanels(const CityStatsPanels&) = delete;
    CityStatsPanels& operator=(const CityStatsPanels&) = delete;

    // The panels and tooltips on the layer (the city screen's enter).
    void build(uint8_t layer);
    // Everything off the layer, an open popup closed, the tooltips gone (the city screen's leave).
    void release();
    // Another city: the panels describe it and the building panel slides out of view.
    void setCity(City* city);
    void animate();

    // Input, in the city screen's order. The pointer: the tooltips, and while a popup is open the
    // panel follows the cell under the pointer or else the highlighted one.
    void hover(float x, float y);
    // A press or hold: with a popup open it is the popup's (a click on a cell moves the highlight).
    bool pressAt(float x, float y);
    // Enter (or Space) and Escape while a popup is open.
    bool handleKeys();
    // The release: confirm, close, or outside the popup close it and let the click through (false).
    bool handleClick(float x, float y);
    // What Enter and the confirm button do: order the highlighted choice, or explain why not; a
    // building kind the city has keeps the popup open. False when nothing is highlighted.
    bool confirmChoice();
    // Escape: the popup goes without sliding the panels, the selected building shown again.
    void escapeChoice();

    // The world's calls.
    void openChoiceKind(uint8_t kind) override;
    void hidePanels() override;
    void showSelectedBuilding() override;
    void showBuildingStats(const Building* building, BuildingShown shown) override;
    void showBuildingKind(int kind) override;
    void showUnitStats(int type) override;
    void dockForSlot(uint8_t slot) override;

    void closeChoice();
    // Slots 2, 3, 6 and 7 dock the building panel on the left.
    static bool docksLeft(uint8_t slot);

    City* city() const { return city_; }
    BuildingStats& buildingPanel() { return *buildingPanel_; }
    CityUnitStats& unitPanel() { return *unitPanel_; }
    CityChoicePopup* popup() const { return popup_.get(); }
    TooltipRegistry* tooltips() const { return tooltips_.get(); }

private:
    BattleServices services_;
    void buildTooltips();
    // The panel describes the cell's code unless it is the popup's miss.
    void follow(uint8_t code);

    City* city_;
    std::unique_ptr<CityUnitStats> unitPanel_;
    std::unique_ptr<BuildingStats> buildingPanel_;
    std::unique_ptr<CityChoicePopup> popup_;
    std::unique_ptr<TooltipRegistry> tooltips_;
    uint8_t layer_ = 5;
};
