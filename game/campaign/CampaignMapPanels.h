// The campaign map screen's panels: the minimap, the campaign menu with its status bar and the
// hover card, made with the campaign, put on the screen's layers on enter and taken off on leave,
// fed each frame's input before the map's and updated each frame.
#pragma once
#include "game/campaign/CampaignMenu.h"
#include "game/campaign/CampaignNodeInfo.h"
#include "game/campaign/CampaignServices.h"
#include "game/campaign/CityFigure.h"
#include "game/campaign/Minimap.h"

#include <memory>
#include <vector>

class CampaignMapScreen;
class Player;

class CampaignMapPanels : public CampaignMenu::Navigation {
public:
    static constexpr uint8_t kMinimapPictureLayer = 6;
    static constexpr uint8_t kMinimapMarkerLayer = 7;
    static constexpr uint8_t kMenuLayer = 8;
    static constexpr uint8_t kCardLayer = 6;
    static constexpr uint8_t kOptionsMode = 1;

    // After the campaign is loaded: the screen's map, scroller and rules.
    CampaignMapPanels(CampaignMapScreen& screen, const CampaignServices& services);
    ~CampaignMapPanels() override;

    void enter();
    void leave();
    // The minimap's blink and markers, the status bar while a human plays, the hover card.
    void update();
    // A press, hold or release of the left button on the minimap scrolls the map and takes the
    // frame's input.
    bool minimapTakesInput();
    // The pointer over the menu's panel takes the frame's input (a press clicks the button under it).
    bool menuTakesInput();
    // The point lies on the menu's panel or the minimap's picture, over the map.
    bool cover(float x, float y) const;

    // Where the cities' names may stand while the panels are on the screen: inside the view, off
    // the menu's panel and the minimap's picture.
    CityNameBounds nameBounds() const;

    // The player's next or previous city or army, scrolled to and selected.
    void cycleCity(bool forward) override;
    void cycleArmy(bool forward) override;
    // The diplomacy screen for the current player over the map, with this minimap.
    bool openDiplomacy();
    // The options screen in its campaign form.
    bool openOptions();

    Minimap& minimap() { return *minimap_; }
    CampaignMenu& menu() { return *menu_; }
    CampaignNodeInfo& nodeInfo() { return *nodeInfo_; }

private:
    // The menu's panel and the minimap's picture (once built), which stand over the map.
    std::vector<CityNameBounds::Rect> covered() const;
    // The status bar's figures of the human who plays or played last.
    void refreshStatusBar();
    CampaignMapScreen& screen_;
    CampaignServices services_;
    std::unique_ptr<Minimap> minimap_;
    std::unique_ptr<CampaignMenu> menu_;
    std::unique_ptr<CampaignNodeInfo> nodeInfo_;
    // The player the minimap was last told of.
    const Player* viewer_ = nullptr;
    // The human whose figures the status bar shows: the current player while a human plays, the
    // one who played last through the computers' turns; none before any.
    int statusKey_ = -1;
};
