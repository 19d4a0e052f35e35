// The campaign's turn loop: whose turn it is, the computer players' turns, the end of a turn and of
// a round, the busy banner while the computers move, and the campaign's verdict.
#pragma once
#include "game/ai/AIManager.h"
#include "game/campaign/CampaignServices.h"
#include "game/data/Tribes.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/CampaignRules.h"
#include "game/world/TurnListener.h"
#include "generated/TextIds.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

class CampaignMapScreen;
class HexNode;
class Player;

// How chosen humans begin: the first turn waits for the map's scene (a save being loaded), and the
// first human plays first (else the second, when there is one).
struct CampaignHumanStart {
    bool deferStart = false;
    bool firstPlays = true;
};

// Passes the turn from player to player on the map screen that owns it, closing a year after
// every round; the cards it shows belong to the screen.
class CampaignTurnLoop : public CampaignResultSink, public AITurnSink, public TurnListener {
public:
    using Result = CampaignResult;
    using HumanStart = CampaignHumanStart;
    // The most players a campaign has: the walks over players stop after as many steps.
    static constexpr int kMaxPlayers = 16;
    static constexpr TextId::Label kBannerLabel = TextId::Label::OtherNationsMoving;
    static constexpr size_t kBannerLength = 50;
    // The intro and verdict texts are cut to this many characters.
    static constexpr size_t kLongCardLength = 1024;
    // A message formatted with its arguments is cut to this many characters.
    static constexpr size_t kMessageLength = 256;

    CampaignTurnLoop(CampaignMapScreen& screen, const CampaignServices& services, bool hotSeat);
    CampaignTurnLoop(const CampaignTurnLoop&) = delete;
    CampaignTurnLoop& operator=(const CampaignTurnLoop&) = delete;

    // Makes the chosen players human; a deferred start waits for the next scene set-up.
    void beginWithHumanPlayers(Player* first, Player* second, HumanStart start = {});
    // The first turn of a campaign, or of a loaded game (newGame false: its relations stay).
    void startFirstTurn(Player* player, bool newGame);
    // A campaign with no human (never in the game): the first player opens every round and starts.
    void beginWithComputerPlayers(Player* first, bool newGame);
    // The scene is up: a continued game's players start, a new campaign asks for its nations.
    void choosePlayers(bool continuedGame);
    // The campaign was not loaded or is unloaded: nobody plays.
    void forgetPlayers();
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
    // Treasury full: TreasuryFull with the cap.
    void showTurnNotices();
    // Nothing left to do this turn: AllArmiesMoved, OK ends the turn.
    void showAllDoneNotice() override;
    std::wstring objectivesText() const;
    // The campaign verdict's card (kept too for whoever asks).
    void showCampaignResult(const Result& result) override;
    const std::optional<Result>& pendingResult() const { return pending_; }
    std::optional<Result> takeResult();
    // The play-on card's OK: the default objectives from now on, remembered in the settings.
    void continueAfterEnd();
    // Message 21, OK leaves (a human's turn only).
    void confirmLeave();
    void requestLeave() { leaveRequested_ = true; }
    bool leaveRequested() const { return leaveRequested_; }
    // True once after a leave was asked for.
    bool takeLeaveRequest() { return std::exchange(leaveRequested_, false); }
    // Leaving a won campaign: its slot is emptied, so that it does not bring back the turn before
    // the victory; the next frame returns to the front end.
    void leaveWonCampaign();
    // A human's turn whose time or actions are used up ends by itself (one card, whose OK ends it).
    void checkTurnLimits();

    Player* currentPlayer() const { return currentPlayer_; }
    // The current player is human.
    bool humanPlays() const;
    bool isEndTurnPending() const { return endTurnPending_; }
    // Years closed by this loop.
    unsigned yearsClosed() const { return yearsClosed_; }
    // The human viewer's marker on every city's and army's hex.
    void refreshHumanMarkers();

    // "Processing AI (i/n)..." and the like; empty while the banner is hidden.
    const std::wstring& bannerText() const { return bannerText_; }
    // The map shows again: a banner suspended for a battle in a computer's turn comes back for
    // the rest of that turn; the "Loading..." picture of the screen that pushed the map goes.
    void restoreBanner();
    void hideBanner();

    // The screen's cards: OK only or OK and Cancel, on the opaque backdrop while cards are framed;
    // a card whose OK destroys a save takes only Enter or a click for it.
    void showCard(const std::wstring& text, bool withCancel, RUSureDialogRequest::Callback ok,
                  RUSureDialogRequest::Callback cancel = nullptr, bool okDestroysSave = false);
    // A question of the player's own asking ("End Turn?", leaving, replacing a save), OK and
    // Cancel, always over the map it is about, framed cards or not.
    void ask(const std::wstring& text, RUSureDialogRequest::Callback ok, bool okDestroysSave = false);
    std::wstring message(TextId::Message id) const;
    // Cards hide the map (the campaign's opening, a verdict, a seat changing hands).
    bool framedCards() const { return framedCards_; }
    void setFramedCards(bool framed) { framedCards_ = framed; }

private:
    bool isHuman(const Player* player) const;
    // OK of the player-choice card: the chosen players become human and the campaign starts.
    void playersChosen();
    // The turn ends by itself (time or actions used up): everything back to the plain interaction
    // and the default mode, then the message's card whose OK ends the turn.
    void forceEndTurn(TextId::Message message);
    // The next living player after `player` (at most 16 steps); null when nobody is alive.
    Player* nextLivingPlayer(const Player* player) const;
    void showBanner(const std::wstring& text);
    void showAiProgress(const Player* player);
    // Scrolls to the hex where the player's turn begins (its last finished army's, which is then
    // forgotten, else its first city's, else its first army's, else (0, 0)), selects it and gives
    // its node; null without a map.
    HexNode* focusTurnStart(int tribeKey);
    RUSureDialogRequest::Callback endTurnAnswer();
    RUSureDialogRequest::Callback leaveAnswer();
    void lockInput(bool locked);

    CampaignMapScreen& screen_;
    CampaignServices services_;
    bool leaveRequested_ = false;
    bool playersChosen_ = false;
    bool choosingPlayers_ = false;
    bool endTurnPending_ = false;
    bool framedCards_ = false;
    bool secondIntroPending_;
    bool forcedCardShown_ = false;
    Player* currentPlayer_ = nullptr;
    Player* secondHuman_ = nullptr;
    std::wstring bannerText_;
    std::optional<Result> pending_;
    unsigned yearsClosed_ = 0;
};
