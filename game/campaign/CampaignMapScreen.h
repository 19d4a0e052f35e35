// The screen on which a campaign is played: it owns the campaign's map objects and modes, runs
// every order through its action queue, and composes the turn loop, the plain interaction and the
// input that play the campaign on it.
#pragma once
#include "game/campaign/CampaignAction.h"
#include "game/campaign/CampaignMapInput.h"
#include "game/campaign/CampaignMapInteraction.h"
#include "game/campaign/CampaignLoad.h"
#include "game/campaign/CampaignMapScreenController.h"
#include "game/campaign/CampaignMapScreenMode.h"
#include "game/campaign/CampaignMapScreenModes.h"
#include "game/campaign/CampaignServices.h"
#include "game/campaign/CampaignTurnLoop.h"
#include "game/data/Tribes.h"
#include "game/framework/IGameState.h"
#include "game/saves/SavesManager.h"

#include <memory>
#include <string>

class Army;
class ArmyCommandsImpl;
class CampaignMapMarkers;
class CampaignMapPanels;
class CityMapView;
class HexMarks;
class HexMap;
class HexNode;
class MapBackground;
class MapScroller;
class Player;

// The map screen: the scene, the screen modes and the action queue, with the pieces it owns: the
// turn loop (turns()), the plain interaction and its switch (interaction()) and the input (input()).
class CampaignMapScreen : public IGameState, public CampaignMapScreenController {
public:
    static constexpr uint8_t kLayerCount = 9;

    // The screen and every part it owns or makes reach the game's services through `services`.
    explicit CampaignMapScreen(const CampaignServices& services, std::string basePath = {},
                               bool continueFromSave = false);
    ~CampaignMapScreen() override;
    CampaignMapScreen(const CampaignMapScreen&) = delete;
    CampaignMapScreen& operator=(const CampaignMapScreen&) = delete;

    // Loads the campaign; a refused map file leaves nothing built, queues a card naming it and
    // pops the screen.
    void create() override;
    void destroy() override;
    // The scene, the players chosen (the first playable one for now) or the deferred first turn,
    // input unlocked only while a human plays.
    void enter() override;
    void leave() override;
    // The input's frame (CampaignMapInput::handleInput).
    void handleInput() override { input_.handleInput(); }
    void render() override;
    void update() override;
    bool isLoaded() const { return world_.hexMap != nullptr; }
    const std::string& loadError() const { return loadError_; }
    HexMap* hexMap() const { return hexMap_; }
    MapScroller* scroller() const { return scroller_; }
    CampaignMapMarkers* markers() const { return markers_; }
    // The cities' figures, made while the scene is built.
    CityMapView& cityMapView() const { return *cityMapView_; }
    CampaignRules* rules() const { return rules_; }
    // The minimap, the campaign menu and the hover card; null until the campaign is loaded.
    CampaignMapPanels* panels() const { return panels_.get(); }

    // The pieces the screen is made of.
    CampaignTurnLoop& turns() { return turns_; }
    const CampaignTurnLoop& turns() const { return turns_; }
    CampaignMapInteraction& interaction() { return interaction_; }
    const CampaignMapInteraction& interaction() const { return interaction_; }
    CampaignMapInput& input() { return input_; }
    const CampaignMapInput& input() const { return input_; }

    // Controller.
    void enterDefaultMode() override;
    void enterSplitArmiesMode(Army* army, uint8_t fromCity) override;
    void enterPeekArmiesMode(Army* army) override { enterPeekArmiesModeWith(army, 0); }
    void enterPeekArmiesModeWith(Army* army, uint8_t fromCity) override;
    void enterMergeArmiesMode(Army* first, Army* second, uint8_t garrison) override;
    bool enterArmyPositioningMode(std::unique_ptr<Army> army, uint16_t origin) override;
    // A computer attacking a human tells the human first; the card's OK starts the attack mode.
    void enterAttackMode(Army* attacker, Army* defender, HexNode* node) override;
    void enterCityManagementMode(City* city, uint8_t viewOnly) override;
    bool focusNode(float x, float y) override { return interaction_.focusNode(x, y); }
    void queueAction(std::unique_ptr<CampaignAction> action) override { queue_.push(std::move(action)); }
    void selectNode(HexNode* node) override { interaction_.selectNodeAt(node); }
    void scrollToAndSelect(uint16_t position) override { interaction_.scrollToAndSelect(position); }
    void refreshMinimap() override;
    void refreshNodeInfo() override;

    // What the attack notice tells: an attack about to be fought, whose OK starts the attack mode,
    // or a city taken, whose OK only closes the card.
    enum class AttackNotice { BeforeAttack, CityTaken };
    // The attack notice for a human whose army or city a computer attacks: NationAttacksYourArmy,
    // NationTookYourCity or NationAttacksYourCity with one living human, NationAttacksNationCity
    // or NationAttacksNationArmy with two.
    void announceAttack(GameData::TribeKey attackerKey, GameData::TribeKey defenderKey, City* city,
                        AttackNotice notice);
    // A city has changed hands in an attack: the human who took it is told (with two humans
    // playing, both hear who took it from whom); a computer taking a lone human's city is told
    // with the attack notice's NationTookYourCity.
    void announceCapture(GameData::TribeKey attackerKey, GameData::TribeKey formerOwnerKey, const City& city);
    // The slot and the settings saved with the current player, then GameSaved.
    // The Save button: a menu of the six slots at the pointer. The campaign's own slot, which the
    // end of every turn also writes, is marked as the autosave's; another slot keeps a copy that
    // the autosave leaves alone (one holding a game asks first).
    void saveGame();
    // Saves into the slot (asking first when it holds another game); the campaign's own slot
    // stays the autosave's.
    void saveInto(uint8_t slot);
    // The menu row of a slot: "N. <campaign>" or "N. Empty slot", "(Autosave)" after the campaign's own.
    std::wstring saveRowText(uint8_t slot) const;

    const CampaignServices& services() const { return services_; }
    CampaignMapScreenMode* currentMode() const { return currentMode_; }
    ArmyPositioningMode& positioningMode() { return positioningMode_; }
    AttackMode& attackMode() { return attackMode_; }
    CityManagementMode& cityManagementMode() { return cityManagementMode_; }
    MergeArmiesMode& mergeMode() { return mergeMode_; }
    PeekArmiesMode& peekMode() { return peekMode_; }
    SplitArmiesMode& splitMode() { return splitMode_; }
    DefaultCampaignMapScreenMode& defaultMode() { return defaultMode_; }
    ArmyCommandsImpl* armyCommands() const { return armyCommands_.get(); }
    // Pops down to the main menu.
    void leaveToMenu();

    // The world the turn loop plays on (the load hands them over); each may be null.
    void setWorld(CampaignRules* rules, HexMap* map, CampaignMapMarkers* markers, MapScroller* scroller);

    // One frame of the turn loop's parts: the current mode's tick, the camera, the queue.
    void stepFrame();
    const ActionQueue& actionQueue() const { return queue_; }

private:
    // The battleground registry forgets this screen's map (when it is the one bound).
    void unbindBattleGrounds();
    void writeSave(uint8_t slot, SavesManager::SaveIntent intent);
    // A game continued from a copy the player saved by hand leaves the copy as it is: it goes on in
    // the first empty slot, or in none until the player saves it, and a card says which.
    void keepContinuedCopy();
    // An army split off or raised and still waiting to be placed gives its units back to where
    // they came from: as the map is left (leave) and as its mode changes (switchMode), the two
    // ways every end of a turn, save and way off the map pass through.
    void giveBackHeldUnits();
    // The one place the map's mode changes: the placing left gives its units back first.
    void switchMode(CampaignMapScreenMode& mode);
    uint8_t pendingSaveSlot_ = 255;

    CampaignServices services_;
    std::string basePath_;
    bool continueFromSave_;
    CampaignRules* rules_ = nullptr;
    HexMap* hexMap_ = nullptr;
    CampaignMapMarkers* markers_ = nullptr;
    MapScroller* scroller_ = nullptr;
    DefaultCampaignMapScreenMode defaultMode_;
    ActionQueue queue_;
    CampaignWorld world_;
    std::unique_ptr<MapScroller> ownedScroller_;
    std::unique_ptr<CampaignMapMarkers> ownedMarkers_;
    std::unique_ptr<CityMapView> cityMapView_;
    std::unique_ptr<HexMarks> hexMarks_;
    std::unique_ptr<CampaignMapPanels> panels_;
    std::string loadError_;
    // The card of a save that could not be restored (empty for a campaign file at fault).
    std::wstring loadErrorText_;
    bool sceneBuilt_ = false;
    std::unique_ptr<ArmyCommandsImpl> armyCommands_;
    ArmyPositioningMode positioningMode_;
    AttackMode attackMode_;
    CityManagementMode cityManagementMode_;
    MergeArmiesMode mergeMode_;
    PeekArmiesMode peekMode_;
    SplitArmiesMode splitMode_;
    CampaignMapScreenMode* currentMode_;
    CampaignTurnLoop turns_;
    CampaignMapInteraction interaction_;
    CampaignMapInput input_;
};
