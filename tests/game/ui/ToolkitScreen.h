// A test screen that builds every widget of the toolkit, for screenshots and scripted input: a list
// of player rows in a scene group with its bar, a unit grid of six units, texture buttons in a group
// and on a layer, and a group of menu widgets (three buttons, a check box, three radio buttons, a
// slider, an icon button and a list of campaign rows); and a small game that runs it. Keys 1 to 8
// open the "End Turn?" card, a paged card, the city spy card, the human-player card, the hot-seat
// card, a context menu with a submenu at the pointer, the bottom bar, and the banner (8 again hides
// it).
#pragma once
#include "engine/base/IGame.h"
#include "engine/graphics2d/Scene2D.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/campaign/WorldRows.h"
#include "game/framework/IGameState.h"
#include "game/screens/CampaignListItem.h"
#include "game/screens/UnitList.h"
#include "game/ui/List.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuCheckbox.h"
#include "game/ui/MenuList.h"
#include "game/ui/MenuRadioButton.h"
#include "game/ui/MenuSoundSlider.h"
#include "game/ui/MenuTexButton.h"
#include "game/ui/MenuWidgetGroup.h"
#include "game/ui/TexButton.h"
#include "game/world/Army.h"

class City;
class Player;

#include <array>
#include <memory>
#include <vector>

// Where things are, in design units from the view's top-left corner.
struct ToolkitLayout {
    // Eight player rows, four in the window, row 5 selected.
    static constexpr float kPlayersX = 20, kPlayersY = 30;
    static constexpr int kPlayerCount = 8, kPlayerWindow = 4;
    static constexpr uint8_t kSelectedPlayer = 5;
    // Six units of the first player.
    static constexpr float kUnitsX = 20, kUnitsY = 140;
    // Texture buttons "OK": in the card group, and on a layer with its highlight at 0.5.
    static constexpr float kTexButtonX = 150, kGroupButtonY = 30, kLayerButtonY = 60;
    // The menu widgets, in the group's order.
    static constexpr float kMenuX = 260;
    static constexpr float kButtonY[3] = {20, 45, 70};
    static constexpr float kCheckboxY = 100;
    static constexpr float kRadioY[3] = {125, 145, 165};
    static constexpr float kSliderY = 185;
    static constexpr float kIconX = 400, kIconY = 100;
    static constexpr float kCampaignsY = 215;
    static constexpr int kCampaignCount = 5, kCampaignWindow = 3;
    // The slider's track inside its frame, in pixels.
    static constexpr int kTrackInsetX = 10, kTrackInsetY = 20, kTrackWidth = 200, kTrackHeight = 16;
};

class ToolkitScreen : public IGameState, public IListItemCollection {
public:
    ToolkitScreen();
    ~ToolkitScreen() override;

    // The rows, the lists and the widgets, added to the group; the first button marked, the check
    // box and the middle radio button checked.
    void create() override;
    void destroy() override;
    // Four layers and the card group, and everything's shapes.
    void enter() override;
    void leave() override;
    // The group (keys, then the pointer); the player list and the unit grid.
    void handleInput() override;
    void render() override;
    // The player list's pulse.
    void update() override;
    // The player rows.
    std::vector<ListItem*>& items() override;

    // Once a frame, before the input: which raw keys went down since the last frame.
    static void pollRawKeys();
    // Raw key (a character) went down this frame.
    static bool rawKeyPressed(char key);

    // What the callbacks did.
    std::array<int, 3> buttonCalls{};
    int cardAnswers = 0, recruits = 0;
    std::array<int, 3> barCalls{};
    City* spiedCity = nullptr;
    std::array<Player*, 2> chosen{};
    int checkboxCalls = 0, radioCalls = 0, sliderCalls = 0, iconCalls = 0, campaignCalls = 0, backCalls = 0;

    List* players() const { return players_.get(); }
    UnitList* units() const { return units_.get(); }
    TexButton* groupButton() const { return groupButton_.get(); }
    TexButton* layerButton() const { return layerButton_.get(); }
    MenuButton* button(int i) const { return buttons_[size_t(i)].get(); }
    MenuCheckbox* checkbox() const { return checkbox_.get(); }
    MenuRadioButton* radio(int i) const { return radios_[size_t(i)].get(); }
    MenuSoundSlider* slider() const { return slider_.get(); }
    MenuTexButton* icon() const { return icon_.get(); }
    MenuList* campaigns() const { return campaigns_.get(); }
    MenuWidgetGroup* group() const { return group_.get(); }
    Army* army() const { return army_.get(); }
    Kestra::Graphics2D::Scene2D* cardGroup() const { return cardGroup_.get(); }

private:
    // Keys 1 to 8; true when one opened something.
    bool openOnKey();
    static void onCardOk(void* answers);
    static void onBarButton(void* calls);
    static void onRecruit(void* screen);

    static inline std::array<bool, 256> keysDown{}, keysWentDown{};
    std::vector<ListItem*> playerRows;
    std::vector<std::unique_ptr<PlayerRow>> ownedPlayerRows;
    std::unique_ptr<List> players_;
    std::unique_ptr<Army> army_;
    std::unique_ptr<UnitList> units_;
    std::unique_ptr<ArmySpriteProvider> armies;
    std::unique_ptr<TexButton> groupButton_;
    std::unique_ptr<TexButton> layerButton_;
    std::array<std::unique_ptr<MenuButton>, 3> buttons_;
    std::unique_ptr<MenuCheckbox> checkbox_;
    std::unique_ptr<MenuRadioGroup> radioGroup;
    std::array<std::unique_ptr<MenuRadioButton>, 3> radios_;
    std::unique_ptr<MenuSoundSlider> slider_;
    std::unique_ptr<MenuTexButton> icon_;
    std::vector<std::unique_ptr<CampaignListItem>> campaignRows;
    struct CampaignCollection : IListItemCollection {
        std::vector<ListItem*> rows;
        std::vector<ListItem*>& items() override { return rows; }
    } campaignCollection;
    std::unique_ptr<MenuList> campaigns_;
    std::unique_ptr<MenuWidgetGroup> group_;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> cardGroup_;
};

// The presentation part of the game's start and frame around the screen: camera, atlases 6 and 7,
// texts, keys and cursor, eight players; the screen's input, update and drawing, then the cursor.
class ToolkitGame : public Kestra::IGame {
public:
    void init() override;
    void shutdown() override;
    void update() override;
    void render() override;

    ToolkitScreen screen;
};
