// The screen on which a campaign is played: it owns the campaign's map objects and modes, runs
// every order through its action queue and passes the turn from player to player, closing a year
// after every round.
#pragma once
#include "game/ai/AIManager.h"
#include "game/campaign/CampaignAction.h"
#include "game/campaign/CampaignLoad.h"
#include "game/campaign/CampaignMapScreenMode.h"
#include "game/framework/IGameState.h"
#include "game/world/CampaignRules.h"

#include <memory>
#include <optional>
#include <string>

class Army;
class CampaignMapMarkers;
class CampaignMapPanels;
class HexMap;
class HexNode;
class MapBackground;
class MapScroller;
class Player;

class CampaignMapScreen : public IGameState, public CampaignResultSink, public AITurnSink {
public:
    static constexpr uint8_t kLayerCount = 9;
    struct Result {
        bool victory = false;
        int tribeKey = 55;
        bool timeOver = false;
        bool operator==(const Result&) const = default;
    };
    // The most players a campaign has: the walks over players stop after as many steps.
    static constexpr int kMaxPlayers = 16;
    static constexpr uint32_t kBannerLabel = 44;
    static constexpr size_t kBannerLength = 50;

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
    // Nothing while the current player is not human: keys scroll, Enter asks "End Turn?", Escape
    // leaves, a click goes to the interaction.
    void handleInput() override;
    void render() override;
    void update() override;
    bool isLoaded() const { return world_.hexMap != nullptr; }
    const std::string& loadError() const { return loadError_; }
    HexMap* hexMap() const { return hexMap_; }
    MapScroller* scroller() const { return scroller_; }
    CampaignMapMarkers* markers() const { return markers_; }
    CampaignRules* rules() const { return rules_; }
    // The minimap, the campaign menu and the hover card; null until the campaign is loaded.
    CampaignMapPanels* panels() const { return panels_.get(); }
    HexNode* selectedNode() const { return selectedNode_; }
    Army* selectedArmy() const { return selectedArmy_; }

    // A click on a hex: an own army selected marks where it can go; a primary click on a marked
    // empty hex makes it walk there; any other click resets the selection.
    void onNodeClicked(HexNode* node, bool primary);
    void selectNodeAt(HexNode* node);
    // Pops down to the main menu.
    void leaveToMenu();

    // The world the turn loop plays on (the load hands them over); each may be null.
    void setWorld(CampaignRules* rules, HexMap* map, CampaignMapMarkers* markers, MapScroller* scroller);

    // Turn loop.
    // Makes the chosen players human; a deferred start waits for the next scene set-up.
    void beginWithHumanPlayers(Player* first, Player* second, bool deferStart, bool useFirst);
    // The first turn of a campaign, or of a loaded game (newGame false: its relations stay).
    void startFirstTurn(Player* player, bool newGame);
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
    // The campaign verdict's card (kept too for whoever asks).
    void showCampaignResult(bool victory, int tribeKey, bool timeOver) override;
    const std::optional<Result>& pendingResult() const { return pending_; }
    std::optional<Result> takeResult();
    // The play-on card's OK: the default objectives from now on, remembered in the settings.
    void continueAfterEnd();
    void requestLeave() { leaveRequested_ = true; }

    // One frame of the turn loop's parts: the default mode's tick, the camera, the queue.
    void stepFrame();

    void queueAction(std::unique_ptr<CampaignAction> action) { queue_.push(std::move(action)); }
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
    void resetArmySelection();
    void selectArmy(HexNode& node);
    bool isHuman(const Player* player) const;
    // The next living player after `player` (at most 16 steps); null when nobody is alive.
    Player* nextLivingPlayer(const Player* player) const;
    void showBanner(const std::wstring& text);
    void hideBanner();
    void showAiProgress(const Player* player);
    void focusTurnStart(int tribeKey);
    void showCard(const std::wstring& text, bool withCancel, void (*ok)(void*), void (*cancel)(void*) = nullptr);
    std::wstring message(uint8_t id) const;

    std::string basePath_;
    bool continueFromSave_;
    bool leaveRequested_ = false;
    bool playersChosen_ = false;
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
    std::unique_ptr<CampaignMapPanels> panels_;
    std::string loadError_;
    HexNode* selectedNode_ = nullptr;
    Army* selectedArmy_ = nullptr;
    bool sceneBuilt_ = false;
};
