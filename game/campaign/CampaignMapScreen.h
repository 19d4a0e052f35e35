// The screen on which a campaign is played: it owns the campaign's map objects and modes, runs
// every order through its action queue and passes the turn from player to player, closing a year
// after every round.
#pragma once
#include "engine/graphics2d/Vec2.h"
#include "game/ai/AIManager.h"
#include "game/campaign/CampaignAction.h"
#include "game/campaign/CampaignCursorRules.h"
#include "game/campaign/CampaignInteractionModes.h"
#include "game/campaign/CampaignLoad.h"
#include "game/campaign/CampaignMapScreenController.h"
#include "game/campaign/CampaignMapScreenMode.h"
#include "game/campaign/CampaignMapScreenModes.h"
#include "game/data/Tribes.h"
#include "game/framework/IGameState.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/CampaignRules.h"
#include "game/world/TurnListener.h"

#include <memory>
#include <optional>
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

class CampaignMapScreen : public IGameState,
                          public CampaignMapScreenController,
                          public CampaignInteractionsLogicsManager,
                          public CampaignInteractionMode,
                          public CampaignResultSink,
                          public AITurnSink,
                          public TurnListener {
public:
    static constexpr uint8_t kLayerCount = 9;
    struct Result {
        bool victory = false;
        int tribeKey = GameData::kNoTribe;
        bool timeOver = false;
        bool operator==(const Result&) const = default;
    };
    // The most players a campaign has: the walks over players stop after as many steps.
    static constexpr int kMaxPlayers = 16;
    static constexpr uint32_t kBannerLabel = 44;
    static constexpr size_t kBannerLength = 50;
    // The intro and verdict texts are cut to this many characters.
    static constexpr size_t kLongCardLength = 1024;

    explicit CampaignMapScreen(std::string basePath = {}, bool continueFromSave = false);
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
    // Nothing while the current player is not human. The hover cursor; a mode that takes the
    // pointer; edge scrolling while the pointer rests; a left drag scrolls, a left click without a
    // drag and a right click go to the current interaction; held arrows scroll; Home, End, Page
    // Up and Down cycle cities and armies, Escape asks to leave, Enter to end the turn.
    void handleInput() override;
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
    HexNode* selectedNode() const { return selectedNode_; }
    // The army of the army interaction, while it is the current one.
    Army* selectedArmy() const;
    // The army the player is giving orders to: the selected one, or the one choosing its next step
    // after a move.
    Army* orderedArmy() const;

    // The plain interaction's click: an own army is selected; a foreign army is remembered for
    // spying (a second left click peeks at a visible one or offers the mission on a hidden one, a
    // right click opens the spy menu); a city is selected.
    void onNodeClicked(HexNode* node, bool primary) override;
    void reset() override;
    // A click on the hex as the pointer gives it: the current interaction takes it, and a hex with
    // an army or a city becomes the selected one.
    void clickNode(HexNode* node, bool primary);
    void selectNodeAt(HexNode* node);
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
    bool focusNode(float x, float y) override;
    void queueAction(std::unique_ptr<CampaignAction> action) override { queue_.push(std::move(action)); }
    void selectNode(HexNode* node) override { selectNodeAt(node); }
    void scrollToAndSelect(uint16_t position) override;
    void refreshMinimap() override;
    void refreshNodeInfo() override;
    // Logics manager.
    void resetInteraction(HexNode* node) override;
    void selectArmy(HexNode* node, bool peek, uint16_t value) override;
    void selectCity(HexNode* node, uint8_t a, uint8_t b, uint8_t c) override;
    void openCity(HexNode* node) override;
    void chooseAttackPosition(bool useSecondList, const std::vector<uint16_t>& firstList,
                              const std::vector<uint16_t>& secondList, Army* army) override;
    void chooseActionPosition(uint16_t value, const std::vector<uint16_t>& hexes, Army* army) override;

    // The attack notice for a human whose army or city a computer attacks: message 14, 66 or 13
    // with one living human, 11 or 12 with two; with startAttack its OK starts the attack mode.
    void announceAttack(int attackerKey, int defenderKey, bool startAttack, City* city, bool cityNotice);
    // A city has changed hands in an attack: the human who took it is told (with two humans
    // playing, both hear who took it from whom); a computer taking a lone human's city is told
    // with the attack notice's message 66.
    void announceCapture(int attackerKey, int formerOwnerKey, const City& city);
    // Cycling through the current player's armies and cities.
    void cycleArmy(bool next);
    void cycleCity(bool next);
    // Message 21, OK leaves (a human's turn only).
    void confirmLeave();
    // The slot and the settings saved with the current player, then message 50.
    // The Save button: a menu of the six slots at the pointer. The campaign's own slot, which the
    // end of every turn also writes, is marked as the autosave's; another slot keeps a copy that
    // the autosave leaves alone (one holding a game asks first).
    void saveGame();
    // Saves into the slot (asking first when it holds another game); the campaign's own slot
    // stays the autosave's.
    void saveInto(uint8_t slot);
    // The menu row of a slot: "N. <campaign>" or "N. Empty slot", "(Autosave)" after the campaign's own.
    static std::wstring saveRowText(uint8_t slot);
    // Spy missions on the remembered foreign army (75 gold, success below 75) and on all armies of
    // its owner (500 gold, success below 60); the gold is checked again when the mission starts.
    void onSpyMissionResult();
    void spyOnAllArmies();
    void openSpiedArmy();
    // The remembered foreign army, while it is still on the map.
    Army* spyTarget() const;

    CampaignMapScreenMode* currentMode() const { return currentMode_; }
    CampaignInteractionMode* currentInteraction() const { return currentInteraction_; }
    ArmyInteractionMode& armyInteraction() { return armyInteraction_; }
    CityInteractionMode& cityInteraction() { return cityInteraction_; }
    ActionPositionInteractionMode& actionPositionInteraction() { return actionPositionInteraction_; }
    ArmyPositioningMode& positioningMode() { return positioningMode_; }
    AttackMode& attackMode() { return attackMode_; }
    CityManagementMode& cityManagementMode() { return cityManagementMode_; }
    MergeArmiesMode& mergeMode() { return mergeMode_; }
    PeekArmiesMode& peekMode() { return peekMode_; }
    SplitArmiesMode& splitMode() { return splitMode_; }
    ArmyCommandsImpl* armyCommands() const { return armyCommands_.get(); }
    // The cursor the hover rules give over the node.
    uint8_t cursorFor(const HexNode& node) const;
    // A left-button drag of this press has moved the map.
    bool dragMoved() const { return dragMoved_; }
    static constexpr float kNoDrag = 666.0f;
    // How far (camera units) the pointer may move during a press that still counts as a click.
    static constexpr float kDragThreshold = 0.07f;
    static constexpr int kEdgeMarginX = 20;
    static constexpr int kEdgeMarginY = 15;
    // Pops down to the main menu.
    void leaveToMenu();

    // The world the turn loop plays on (the load hands them over); each may be null.
    void setWorld(CampaignRules* rules, HexMap* map, CampaignMapMarkers* markers, MapScroller* scroller);

    // Turn loop.
    // Makes the chosen players human; a deferred start waits for the next scene set-up.
    void beginWithHumanPlayers(Player* first, Player* second, bool deferStart, bool useFirst);
    // The first turn of a campaign, or of a loaded game (newGame false: its relations stay).
    void startFirstTurn(Player* player, bool newGame);
    // A campaign with no human (never in the game): the first player opens every round and starts.
    void beginWithComputerPlayers(Player* first, bool newGame);
    // The "End Turn?" card (a human's turn only); its OK ends the turn.
    void confirmEndTurn();
    // The human's turn ends: finances, the busy banner when a computer follows, the autosave when
    // on, the end-of-turn action. Once: nothing while an end of turn is pending or the current
    // player is not human.
    void endTurn();
    // A computer player has finished: its end-of-turn action, unless one is already queued.
    void endAITurn() override;
    // The body of the end-of-turn action.
    void runEndTurn();
    void autoSave();
    // The nation, its cities and the objectives.
    void showIntroCard();
    // Treasury full: message 8 with the cap.
    void showTurnNotices();
    // Nothing left to do this turn: message 36, OK ends the turn.
    void showAllDoneNotice() override;
    std::wstring objectivesText() const;
    // The campaign verdict's card (kept too for whoever asks).
    void showCampaignResult(bool victory, int tribeKey, bool timeOver) override;
    const std::optional<Result>& pendingResult() const { return pending_; }
    std::optional<Result> takeResult();
    // The play-on card's OK: the default objectives from now on, remembered in the settings.
    void continueAfterEnd();
    void requestLeave() { leaveRequested_ = true; }
    // Leaving a won campaign: its slot is emptied, so that it does not bring back the turn before
    // the victory; the next frame returns to the front end.
    void leaveWonCampaign();

    // One frame of the turn loop's parts: the default mode's tick, the camera, the queue.
    void stepFrame();
    // A human's turn whose time or actions are used up ends by itself (one card, whose OK ends it).
    void checkTurnLimits();

    const ActionQueue& actionQueue() const { return queue_; }
    Player* currentPlayer() const { return currentPlayer_; }
    bool isEndTurnPending() const { return endTurnPending_; }
    bool leaveRequested() const { return leaveRequested_; }
    // "Processing AI (i/n)..." and the like; empty while the banner is hidden.
    const std::wstring& bannerText() const { return bannerText_; }
    DefaultCampaignMapScreenMode& defaultMode() { return defaultMode_; }
    // Years closed by this screen.
    unsigned yearsClosed() const { return yearsClosed_; }

private:
    // The battleground registry forgets this screen's map (when it is the one bound).
    void unbindBattleGrounds();
    void resetArmySelection();
    bool isHuman(const Player* player) const;
    void choosePlayers();
    // OK of the player-choice card: the chosen players become human and the campaign starts.
    // The nation card's OK: the chosen humans start the campaign.
    void playersChosen();
    // The human viewer's marker on every city's and army's hex.
    void refreshHumanMarkers();
    // The turn ends by itself (time or actions used up): everything back to the plain interaction
    // and the default mode, then the message's card whose OK ends the turn.
    void forceEndTurn(uint8_t message);
    // Re-selects what the selected hex holds after the scene was rebuilt.
    void reselect();
    void edgeScroll(const Kestra::Vec2& pointer, int delta);
    void clickAt(const Kestra::Vec2& at, bool primary);
    void scrollToHex(uint16_t position);
    void spyMission(bool allArmies);
    void openSpyMenu(HexNode& node, Army& army, bool visible);
    // The next living player after `player` (at most 16 steps); null when nobody is alive.
    Player* nextLivingPlayer(const Player* player) const;
    void showBanner(const std::wstring& text);
    void hideBanner();
    void showAiProgress(const Player* player);
    void focusTurnStart(int tribeKey);
    void showCard(const std::wstring& text, bool withCancel, RUSureDialogRequest::Callback ok,
                  RUSureDialogRequest::Callback cancel = nullptr);
    RUSureDialogRequest::Callback endTurnAnswer();
    RUSureDialogRequest::Callback leaveAnswer();
    std::wstring message(uint8_t id) const;
    void writeSave(uint8_t slot);
    uint8_t pendingSaveSlot_ = 255;

    std::string basePath_;
    bool continueFromSave_;
    bool leaveRequested_ = false;
    bool playersChosen_ = false;
    bool choosingPlayers_ = false;
    bool endTurnPending_ = false;
    bool framedCards_ = false;
    bool secondIntroPending_ = false;
    Player* currentPlayer_ = nullptr;
    Player* secondHuman_ = nullptr;
    CampaignRules* rules_ = nullptr;
    HexMap* hexMap_ = nullptr;
    CampaignMapMarkers* markers_ = nullptr;
    MapScroller* scroller_ = nullptr;
    DefaultCampaignMapScreenMode defaultMode_;
    ActionQueue queue_;
    std::wstring bannerText_;
    std::optional<Result> pending_;
    unsigned yearsClosed_ = 0;
    CampaignWorld world_;
    std::unique_ptr<MapScroller> ownedScroller_;
    std::unique_ptr<CampaignMapMarkers> ownedMarkers_;
    std::unique_ptr<CityMapView> cityMapView_;
    std::unique_ptr<HexMarks> hexMarks_;
    std::unique_ptr<CampaignMapPanels> panels_;
    std::string loadError_;
    // The card of a save that could not be restored (empty for a campaign file at fault).
    std::wstring loadErrorText_;
    HexNode* selectedNode_ = nullptr;
    bool sceneBuilt_ = false;
    std::unique_ptr<ArmyCommandsImpl> armyCommands_;
    ArmyPositioningMode positioningMode_;
    AttackMode attackMode_;
    CityManagementMode cityManagementMode_;
    MergeArmiesMode mergeMode_;
    PeekArmiesMode peekMode_;
    SplitArmiesMode splitMode_;
    CampaignMapScreenMode* currentMode_;
    ArmyInteractionMode armyInteraction_;
    CityInteractionMode cityInteraction_;
    AttackPositionInteractionMode attackPositionInteraction_;
    ActionPositionInteractionMode actionPositionInteraction_;
    CampaignInteractionMode* currentInteraction_;
    Army* spyTarget_ = nullptr;
    bool forcedCardShown_ = false;
    bool dragMoved_ = false;
    Kestra::Vec2 lastPointer_{0.0f, 0.0f};
    Kestra::Vec2 dragStart_{kNoDrag, kNoDrag};
    Kestra::Vec2 dragLast_{kNoDrag, kNoDrag};
};
