// The city view: what the city screen shows of a city (walls, the buildings' pictures and the
// selection marker, the info labels and the caption), the pointer over its buildings and the
// city's question and requirement cards.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/battle/BattleServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/world/City.h"
#include "game/world/CityListener.h"
#include "generated/TextIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CityStatsController;
class LayersManager;

class CityView : public CityListener {
public:
    // The city's view, made on first asking and kept while the city lives: it is the city's
    // listener, and it goes with the city.
    static CityView& of(const BattleServices& services, const City& city);
    // The city's view if one was made, else null; makes none (the city may be gone already).
    static CityView* find(const City* city);

    ~CityView() override;
    CityView(const CityView&) = delete;
    CityView& operator=(const CityView&) = delete;

    City& city() const { return city_; }
    // The city screen's panels while the screen shows this city (null for none): the view and the
    // building menus show their descriptions there.
    void setStatsController(CityStatsController* controller) { statsController_ = controller; }
    CityStatsController* statsController() const { return statsController_; }

    // As the city screen shows it while it is open (its atlases loaded, six layers): the walls of
    // a Fortification on layers 1 and 4, the buildings' pictures on layer 2 and the selected
    // building's marker on layer 3. Releasing the view first closes an open building menu, whose
    // rows point into it.
    void createCityViewSprites();
    void releaseCityViewSprites();
    bool isCityViewShown() const { return viewShown_; }
    // Slot positions in camera units: x from the view's left edge, y the ground line as an offset
    // from a top 300 pixels above the centre.
    static std::pair<float, float> citySlotPosition(const LayersManager& layers, uint8_t slot);
    // The six info labels on layer 5 (index 4 is the caption), filled by refreshInfoPanel.
    void buildInfoLabels();
    void releaseInfoShapes();
    void refreshInfoPanel();
    Kestra::Graphics2D::String2D* infoLabel(size_t index) const;
    SpriteHandle* wallSprite(size_t index) const { return index < 2 ? walls_[index].get() : nullptr; }
    SpriteHandle* selectionMarker() const { return selectionMarker_.get(); }

    // A slot's building picture (CityBuildings, render layer 2), centred on its slot's position and
    // standing on its ground line; made only while the view is shown and the atlas loaded.
    void createSprite(uint8_t slot);
    void removeSprite(uint8_t slot);
    SpriteHandle* sprite(uint8_t slot) const { return slot < City::kSlotCount ? pictures_[slot].get() : nullptr; }
    // The point lies in the 150 x 150 pixel box centred on the slot's picture and standing on its
    // lower edge (edges included); never without a picture.
    bool hitTest(uint8_t slot, float x, float y) const;

    // The pointer over the view: the first building hit (slot 7 down to 0) sets cursor 3 (a free
    // slot) or 2 and, when it was not selected and the pointer has a hover point
    // (GInputManager::hoverPoint), becomes selected with effect 0 and its caption.
    // False when no building is hit.
    bool hoverBuildingAt(float x, float y);
    // How a click comes: in the alternative view (the city seen through spying), and with the
    // button gone up over the building (a press).
    struct BuildingClick {
        bool alternative = false;
        bool press = true;
    };
    // A click in the view. Another building becomes selected; the selected one opens its menu, or
    // while a task runs (and in the alternative view) only pulses, the TownHall opening its menu
    // (its spy menu). A click on nothing hides the panels and returns false.
    bool clickBuildingAt(float x, float y, BuildingClick click);
    void selectTownHall();
    // Set by a click that could not open a menu; the city screen flashes the task line and clears it.
    bool selectionPulse() const { return selectionPulse_; }
    void clearSelectionPulse() { selectionPulse_ = false; }

    // Captions (label 4): each changes the text only while no task runs (the task line stands
    // there) and then makes it visible; the stats panels show what the caption describes.
    void showBuildingCaption(const Building* building, bool withRefund);
    void showUpgradeCaption(const Building* building);
    // The kind at level 0; hidden while a task runs.
    void showKindCaption(int kind);
    // The building panel alone; the caption stays.
    void showBuildingStats(const Building* building);
    // City text id (the building menus' hovers).
    void showTextCaption(TextId::City id);
    void showUnitCaption(int type);
    void hideCaption();

    // Cards: OK cancels the task (StopUpgrade, StopBuilding or StopRecruiting by its type); OK demolishes the building
    // (DemolishBuilding); OK recruits once, Cancel repeats (RecruitOnceOrRepeat, its own box and buttons).
    void askCancelTask();
    void askDemolish(const Building* building);
    void askRepeatRecruitment();
    // The player's build order from the view: the building hint the first time, then the city's order.
    void orderBuild(int kind, uint8_t slot);
    // The requirement texts on OK-only cards; no card where there is nothing to say (a free slot).
    void showBuildingRequirements(int kind) const;
    void showUpgradeRequirements(const Building& building) const;
    void showUnitRequirements(int type) const;

    // The city's reports.
    void onSlotChanged(uint8_t slot) override;
    void onSlotSelected(uint8_t slot) override;
    void onCityChanged() override;
    void onOrderGiven() override;
    void onDemolished(uint8_t slot) override;
    void onCityDestroyed(City& city) override;

private:
    CityView(const BattleServices& services, City& city);
    // The first building hit, slots 7 down to 0.
    Building* buildingAt(float x, float y) const;
    void setCaption(const std::wstring& text);
    void createWalls();
    void releaseWalls();
    // The selection marker over the slot's picture's hit box.
    void placeMarker(uint8_t slot) const;
    // The demolish card's OK: the marked slot's building goes.
    void demolishChosen();

    BattleServices services_;
    City& city_;
    CityStatsController* statsController_ = nullptr;
    bool viewShown_ = false;
    bool wallsAtlasLoaded_ = false;
    std::array<std::unique_ptr<SpriteHandle>, 2> walls_;
    std::unique_ptr<SpriteHandle> selectionMarker_;
    std::array<std::unique_ptr<SpriteHandle>, City::kSlotCount> pictures_;
    // The kind each picture shows: a Fortification's walls change with it.
    std::array<int, City::kSlotCount> pictureKinds_{};
    std::vector<Kestra::CountedRef<Kestra::Graphics2D::String2D>> infoShapes_;
    bool selectionPulse_ = false;
    // The slot whose demolition a card asks about.
    uint8_t demolishSlot_ = City::kNoSlot;
};
