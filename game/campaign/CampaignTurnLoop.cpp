// The campaign's turn loop: starting the campaign, ending turns, handing them to the computer
// players and back, closing years and showing the verdict.
#include "game/campaign/CampaignTurnLoop.h"

#include "engine/text/WideString.h"
#include "game/ai/AIPlayer.h"
#include "game/campaign/BusyStateProgress.h"
#include "game/campaign/CampaignAction.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/campaign/FinanceReport.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/saves/SaveFailureText.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/WorldReport.h"

namespace {

// A human's turn begins: the turn timer runs from the start again and the actions are refilled.
void renewTurnAllowances(GameModeSettings& settings)
{
    if (settings.hasTurnTimer()) {
        settings.restartTurnTimer();
        settings.resumeTurnTimer();
    }
    if (settings.hasActionLimit())
        settings.refillActions();
}

}  // namespace

CampaignTurnLoop::CampaignTurnLoop(CampaignMapScreen& screen, const CampaignServices& services, bool hotSeat)
    : screen_(screen), services_(services), secondIntroPending_(hotSeat)
{
}

// The screens take no input while the computer players move.
void CampaignTurnLoop::lockInput(bool locked) { services_.stack.lockInput(locked); }

bool CampaignTurnLoop::humanPlays() const
{
    return isHuman(currentPlayer_);
}

void CampaignTurnLoop::forgetPlayers()
{
    currentPlayer_ = nullptr;
    playersChosen_ = false;
}

void CampaignTurnLoop::restoreBanner()
{
    BusyStateNotifier& banner = services_.busy;
    if (banner.state == BusyStateNotifier::Picture) {
        banner.hide();
    } else if (banner.isSuspendedHidden()) {
        banner.resume();
        if (banner.isShown() && currentPlayer_ && !isHuman(currentPlayer_))
            bannerText_ = aiProgressText(services_.players, currentPlayer_);
    }
}

bool CampaignTurnLoop::isHuman(const Player* player) const
{
    return player && services_.players.isHumanId(player->id());
}

Player* CampaignTurnLoop::nextLivingPlayer(const Player* player) const
{
    const PlayersManager& players = services_.players;
    const Player* p = player;
    for (int i = 0; i < kMaxPlayers && p; ++i) {
        p = players.nextLivingPlayer(p);
        if (p && players.isAlive(p))
            return const_cast<Player*>(p);
    }
    return nullptr;
}

std::wstring CampaignTurnLoop::message(TextId::Message id) const
{
    const wchar_t* text = services_.texts.text(GameData::kMessages, uint8_t(id));
    return text ? text : L"";
}

void CampaignTurnLoop::showCard(const std::wstring& text, bool withCancel, RUSureDialogRequest::Callback ok,
                                RUSureDialogRequest::Callback cancel, bool okDestroysSave)
{
    services_.dialog.showCard({.text = text,
                               .buttons = withCancel ? RUSureDialogRequest::OkAndCancel : RUSureDialogRequest::OkOnly,
                               .onOk = std::move(ok),
                               .onCancel = std::move(cancel),
                               .owner = &screen_,
                               .opaqueBackdrop = framedCards_,
                               .okDestroysSave = okDestroysSave});
}

void CampaignTurnLoop::ask(const std::wstring& text, RUSureDialogRequest::Callback ok, bool okDestroysSave)
{
    services_.dialog.showCard({.text = text,
                               .buttons = RUSureDialogRequest::OkAndCancel,
                               .onOk = std::move(ok),
                               .owner = &screen_,
                               .opaqueBackdrop = false,
                               .okDestroysSave = okDestroysSave});
}

RUSureDialogRequest::Callback CampaignTurnLoop::endTurnAnswer()
{
    return [this] { endTurn(); };
}

RUSureDialogRequest::Callback CampaignTurnLoop::leaveAnswer()
{
    return [this] { leaveRequested_ = true; };
}

void CampaignTurnLoop::showBanner(const std::wstring& text)
{
    bannerText_ = text;
    services_.busy.showWithIcon(text.c_str(), services_.atlases.createSprite(AtlasesManager::kInterface, 16));
}

void CampaignTurnLoop::hideBanner()
{
    bannerText_.clear();
    services_.busy.hide();
}

void CampaignTurnLoop::showAiProgress(const Player* player)
{
    bannerText_ = aiProgressText(services_.players, player);
    showAiProgressFor(services_, player);
}

void CampaignTurnLoop::beginWithHumanPlayers(Player* first, Player* second, HumanStart start)
{
    PlayersManager& players = services_.players;
    if (first)
        players.makeHuman(first);
    if (second)
        players.makeHuman(second);
    GameModeSettings& settings = services_.settings;
    renewTurnAllowances(settings);
    // The players' places among the campaign's nations go into the save.
    std::vector<int> nations;
    GameModeSettings::playableNations(settings.campaignId(), nations);
    auto indexOf = [&nations](const Player* player) {
        for (size_t i = 0; player && i < nations.size(); ++i)
            if (nations[i] == player->tribeKey())
                return uint8_t(i);
        return uint8_t(0);
    };
    settings.setHumanPlayers(indexOf(first), settings.isHotSeat() ? indexOf(second) : uint8_t(0));
    currentPlayer_ = start.firstPlays || !second ? first : second;
    if (start.deferStart) {
        playersChosen_ = true;
    } else {
        startFirstTurn(currentPlayer_, true);
    }
    if (screen_.markers())
        screen_.markers()->setViewer(currentPlayer_);
    players.setRoundStartPlayer(first);
}

void CampaignTurnLoop::startFirstTurn(Player* player, bool newGame)
{
    playersChosen_ = false;
    // A loaded game keeps the relations its save restored.
    const GameModeSettings& settings = services_.settings;
    // A new campaign's computer players get their scripted armies and prepared cities first.
    if (newGame)
        services_.ai.runScenarioSetup();
    if (newGame && (settings.isCooperative() || settings.isSandboxMode()))
        services_.ai.initRelations();
    else if (newGame)
        services_.ai.randomizeRelations();
    if (!isHuman(player))
        screen_.defaultMode().setAIPlayer(services_.players.findAIPlayer(player));
    else
        screen_.defaultMode().setAIPlayer(nullptr, player);
    if (screen_.rules())
        screen_.rules()->createObjectivesProcessor(player);
    if (player) {
        focusTurnStart(player->tribeKey());
        if (isHuman(player))
            showIntroCard();
    }
    framedCards_ = false;
}

void CampaignTurnLoop::beginWithComputerPlayers(Player* first, bool newGame)
{
    currentPlayer_ = first;
    services_.players.setRoundStartPlayer(first);
    startFirstTurn(first, newGame);
}

std::wstring CampaignTurnLoop::objectivesText() const
{
    const wchar_t* title = services_.texts.uiText(TextId::Ui::Objectives);
    std::wstring text = L"\n \n" + std::wstring(title ? title : L"") + L": \n";
    if (!screen_.rules())
        return text;
    for (const auto& entry : screen_.rules()->objectives()) {
        wchar_t buffer[256] = {};
        entry.objective->describe(buffer, 256);
        text += buffer;
        text += L"\n";
    }
    return text;
}

void CampaignTurnLoop::showIntroCard()
{
    if (!currentPlayer_)
        return;
    const TextsManager& texts = services_.texts;
    auto label = [&texts](TextId::Label id) {
        const wchar_t* text = texts.labelText(id);
        return std::wstring(text ? text : L"");
    };
    const wchar_t* nation = texts.nationName(uint8_t(currentPlayer_->tribeKey()));
    std::wstring text = label(TextId::Label::YourNation) + L": " + (nation ? nation : L"") + L"\n" + label(TextId::Label::Cities) + L": ";
    bool first = true;
    for (const City* city : currentPlayer_->cities()) {
        text += (first ? L"" : L", ") + Kestra::wideFromUtf8(city->name());
        first = false;
    }
    text += objectivesText();
    showCard(text.substr(0, kLongCardLength), false, nullptr);
}

void CampaignTurnLoop::showTurnNotices()
{
    if (!currentPlayer_)
        return;
    const uint16_t cap = services_.cities.playerCities(currentPlayer_->tribeKey()).goldCap;
    if (cap > 0 && currentPlayer_->gold() >= cap) {
        wchar_t buffer[256] = {};
        services_.texts.formatMessage(buffer, 256, TextId::Message::TreasuryFull, int(cap));
        showCard(buffer, false, nullptr);
    }
}

void CampaignTurnLoop::showAllDoneNotice()
{
    // The question is about the map: it stands over it, the map still in sight under it, also in
    // the first turn of a game loaded from its save.
    services_.hints.showOnce(TextId::Tutorial::EndingTurn, false);
    ask(message(TextId::Message::AllArmiesMoved), endTurnAnswer());
}

HexNode* CampaignTurnLoop::focusTurnStart(int tribeKey)
{
    if (!screen_.hexMap())
        return nullptr;
    uint16_t target = 0;
    if (Army* last = services_.armies.lastFinishedArmy(tribeKey)) {
        // Used once: a later turn starts at the first city again unless another army finishes.
        target = last->position();
        services_.armies.setLastFinishedArmy(tribeKey, nullptr);
    } else if (const Player* p = services_.players.playerByKey(GameData::TribeKey(tribeKey)); p && !p->cities().empty())
        target = p->cities().front()->position();
    else if (!services_.armies.armiesOf(tribeKey).empty())
        target = services_.armies.armiesOf(tribeKey).front()->position();
    if (screen_.scroller()) {
        const MapPoint at = screen_.hexMap()->nodeScreenPosition(target);
        screen_.scroller()->scrollToPoint(at.x, at.y, nullptr, false);
    }
    // The selection (and its outline) follows the view, away from whatever the previous player
    // left selected.
    HexNode* node = screen_.hexMap()->nodeAtPos(target);
    screen_.interaction().selectNodeAt(node);
    return node;
}

void CampaignTurnLoop::confirmEndTurn()
{
    if (endTurnPending_ || !isHuman(currentPlayer_))
        return;
    // The hint on ending a turn comes the first time the game asks whether to end one, over the
    // map as the question is.
    services_.hints.showOnce(TextId::Tutorial::EndingTurn, false);
    ask(L"End Turn?", endTurnAnswer());
}

void CampaignTurnLoop::endTurn()
{
    if (endTurnPending_ || !isHuman(currentPlayer_))
        return;
    WorldReport::moment(WorldReport::Moment::TurnEnded);
    // The figures of the finance card this nation's next turn opens with: what its cities pay when
    // this turn ends.
    services_.players.computeFinances(currentPlayer_);
    const Player* next = nextLivingPlayer(currentPlayer_);
    if (next && !isHuman(next)) {
        const wchar_t* label = services_.texts.labelText(kBannerLabel);
        showBanner(std::wstring(label ? label : L"").substr(0, kBannerLength));
    }
    if (services_.settings.isAutoSave())
        screen_.queueAction(std::make_unique<AutoSaveAction>(*this));
    screen_.queueAction(std::make_unique<EndTurnAction>(*this));
    framedCards_ = false;
    endTurnPending_ = true;
}

void CampaignTurnLoop::endAITurn()
{
    if (screen_.actionQueue().holdsEndOfTurn() || !currentPlayer_ || isHuman(currentPlayer_))
        return;
    screen_.queueAction(std::make_unique<EndTurnAction>(*this));
}

void CampaignTurnLoop::autoSave()
{
    // A game without a slot of its own (a kept copy continued with every slot used) waits for the
    // player's Save. A failed save is told, with its reason; the turn ends all the same.
    const uint8_t slot = services_.settings.currentSlot();
    if (!currentPlayer_ || slot >= GameModeSettings::kSlotCount)
        return;
    if (const SavesManager::SaveResult saved = services_.saves.saveGame(slot, currentPlayer_->id()); !saved)
        showCard(saveFailedText(services_.texts, saved), false, nullptr);
}

void CampaignTurnLoop::runEndTurn()
{
    PlayersManager& players = services_.players;
    if (screen_.rules() && currentPlayer_)
        screen_.rules()->notifyTurnEnded(currentPlayer_->tribeKey());
    Player* next = currentPlayer_ ? nextLivingPlayer(currentPlayer_) : nullptr;
    if (!next) {
        // Nobody is left alive: the campaign is over.
        endTurnPending_ = false;
        hideBanner();
        const Player* human = players.humanAt(0);
        showCampaignResult({.victory = false, .tribeKey = human ? human->tribeKey() : 55});
        return;
    }
    currentPlayer_ = next;
    screen_.interaction().forgetSpyTarget();
    const bool human = isHuman(next);
    if (human)
        focusTurnStart(next->tribeKey());
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(SoundEffect::Gong);
    players.resetTurnNotice();
    hideBanner();
    if (!human) {
        lockInput(true);
        screen_.defaultMode().setAIPlayer(players.findAIPlayer(next));
        showAiProgress(next);
    } else {
        lockInput(false);
        screen_.defaultMode().setAIPlayer(nullptr, next);
        if (screen_.rules())
            screen_.rules()->createObjectivesProcessor(next);
        // The army and city keys start again from the nation's first.
        services_.armies.setSelectedArmy(nullptr);
        services_.cities.setSelectedCity(nullptr);
        GameModeSettings& settings = services_.settings;
        renewTurnAllowances(settings);
        // Two humans at one machine: the seat changes hands behind the turn's first cards, which
        // hide the map until their OK.
        const bool wasFramed = framedCards_;
        framedCards_ = framedCards_ || (settings.isHotSeat() && players.livingHumanCount() > 1);
        // The card tells what the nation's last turn paid into its treasury (figured when that
        // turn ended), the change the player sees in the treasury.
        showFinanceReport(services_, next, framedCards_);
        // What the card adds up is told the first time one comes.
        services_.hints.showOnce(TextId::Tutorial::GoldAndUpkeep, framedCards_);
        if (settings.isHotSeat() && secondIntroPending_) {
            showIntroCard();
            secondIntroPending_ = false;
        }
        framedCards_ = wasFramed;
        showTurnNotices();
        endTurnPending_ = false;
    }
    const bool newRound = players.opensRound(next);
    if (newRound && screen_.rules()) {
        const int verdict = screen_.rules()->endYear();
        ++yearsClosed_;
        if (verdict != 0) {
            const Player* concerned = human ? next : players.humanAt(0);
            showCampaignResult({.victory = verdict == CampaignRules::AllMet,
                                .tribeKey = concerned ? concerned->tribeKey() : 55,
                                .timeOver = verdict == CampaignRules::TimeOver});
        }
    }
    // Every nation's strength, the computers' too, is measured again at the start of a round: the
    // diplomacy ranks and the computers' comparisons read it.
    if (newRound)
        services_.ai.updateAllPlayers();
    screen_.interaction().reset();
    screen_.enterDefaultMode();
    if (human && screen_.markers()) {
        screen_.markers()->setViewer(next);
        screen_.markers()->clearAll();
        if (screen_.hexMap()) {
            screen_.hexMap()->refreshCityMarkers(*screen_.markers());
            screen_.hexMap()->refreshArmyMarkers(*screen_.markers());
        }
    }
    if (screen_.markers())
        screen_.markers()->animate();
    if (screen_.hexMap())
        screen_.hexMap()->updateVisibleWindow(true);
    // The turn's first cards hold the map still until their OK: the status bar shows the turn as
    // it begins, so that the treasury beside the finance card already holds what the card reports.
    if (human && screen_.panels() && screen_.rules())
        screen_.panels()->menu().updateStatusBar(screen_.rules()->currentYear(), next->tribeKey());
}

void CampaignTurnLoop::showCampaignResult(const Result& result)
{
    if (!pending_)
        pending_ = result;
    // Computer players alone (a simulated campaign) are shown nothing.
    if (services_.players.humanPlayers().empty())
        return;
    framedCards_ = true;
    lockInput(false);
    const PlayersManager& players = services_.players;
    const GameModeSettings& settings = services_.settings;
    // Every verdict is followed by the objectives it judged.
    const auto verdict = [this](TextId::Message id) {
        return (message(id) + objectivesText()).substr(0, kLongCardLength);
    };
    const auto nationVerdict = [this, &result](TextId::Message id) {
        wchar_t text[kMessageLength] = {};
        services_.texts.formatMessage(text, kMessageLength, id, services_.texts.nationName(uint8_t(result.tribeKey)));
        return (text + objectivesText()).substr(0, kLongCardLength);
    };
    if (settings.isHotSeat()) {
        if (result.timeOver)
            return showCard(verdict(TextId::Message::Defeat), false, leaveAnswer());
        if (result.victory)
            return showCard(settings.isCooperative() ? verdict(TextId::Message::Victory)
                                                     : nationVerdict(TextId::Message::NationWon),
                            false, [this] { leaveWonCampaign(); });
        if (!settings.isCooperative() && players.livingAICount() == 0)
            return;
        if (players.livingHumanCount() > 0)
            return showCard(nationVerdict(TextId::Message::NationDefeated), false, nullptr);
        return showCard(nationVerdict(TextId::Message::NationDefeated), false, leaveAnswer());
    }
    if (result.victory && !settings.isSandboxMode() && players.livingAICount() > 0)
        return showCard(verdict(TextId::Message::VictoryPlayOn), true, [this] { continueAfterEnd(); },
                        [this] { leaveWonCampaign(); });
    if (result.victory)
        return showCard(verdict(TextId::Message::Victory), false, [this] { leaveWonCampaign(); });
    showCard(verdict(TextId::Message::Defeat), false, leaveAnswer());
}

void CampaignTurnLoop::leaveWonCampaign()
{
    // The won game is not offered again; a deletion refused is told, as on the slot screen, and
    // the campaign left once the player has read why.
    const uint8_t slot = services_.settings.currentSlot();
    if (slot < GameModeSettings::kSlotCount && services_.settings.slotCampaignId(slot) != GameModeSettings::kNoCampaign)
        if (const SavesManager::SaveResult deleted = services_.saves.clearSlot(slot); !deleted)
            return showCard(deleteFailedText(services_.texts, deleted), false, [this] { requestLeave(); });
    requestLeave();
}

std::optional<CampaignTurnLoop::Result> CampaignTurnLoop::takeResult()
{
    std::optional<Result> result = pending_;
    pending_.reset();
    return result;
}

void CampaignTurnLoop::continueAfterEnd()
{
    if (screen_.rules())
        screen_.rules()->setDefaultObjectives();
    services_.settings.setPlayOn(true);
}

void CampaignTurnLoop::choosePlayers(bool continuedGame)
{
    if (playersChosen_) {
        // A continued game: its players came with the save.
        startFirstTurn(currentPlayer_, !continuedGame);
        if (screen_.hexMap())
            screen_.hexMap()->updateVisibleWindow(true);
        return;
    }
    if (currentPlayer_ || choosingPlayers_)
        return;
    choosingPlayers_ = true;
    // A new campaign opens with the hints on choosing a nation and on objectives, before the card.
    services_.hints.showOnce(TextId::Tutorial::ChoosingNation, framedCards_);
    services_.hints.showOnce(TextId::Tutorial::Objectives, framedCards_);
    if (services_.settings.isHotSeat()) {
        const std::vector<Player*> playable = services_.players.playablePlayers();
        currentPlayer_ = playable.empty() ? nullptr : playable.front();
        services_.dialog.showCard(
            {.card = std::make_unique<ChooseMultiHumanPlayerCard>(services_, &currentPlayer_, &secondHuman_),
             .onOk = [this] { playersChosen(); },
             .owner = &screen_,
             .opaqueBackdrop = framedCards_});
    } else {
        services_.dialog.showCard({.card = std::make_unique<ChooseHumanPlayerCard>(services_, &currentPlayer_),
                                   .onOk = [this] { playersChosen(); },
                                   .owner = &screen_,
                                   .opaqueBackdrop = framedCards_});
    }
}

void CampaignTurnLoop::playersChosen()
{
    choosingPlayers_ = false;
    Player* second = secondHuman_;
    secondHuman_ = nullptr;
    // A card answered with no nation (none playable) leaves the campaign unstarted.
    if (!currentPlayer_)
        return;
    beginWithHumanPlayers(currentPlayer_, second);
    refreshHumanMarkers();
    lockInput(!isHuman(currentPlayer_));
    if (screen_.hexMap())
        screen_.hexMap()->updateVisibleWindow(true);
}

void CampaignTurnLoop::refreshHumanMarkers()
{
    if (!screen_.markers() || !screen_.hexMap() || !currentPlayer_ || !isHuman(currentPlayer_))
        return;
    screen_.hexMap()->refreshCityMarkers(*screen_.markers());
    screen_.hexMap()->refreshArmyMarkers(*screen_.markers());
}

void CampaignTurnLoop::checkTurnLimits()
{
    const GameModeSettings& settings = services_.settings;
    if (endTurnPending_ || !isHuman(currentPlayer_))
        return;
    if (settings.hasTurnTimer() && settings.turnTimeLeft() <= 0.0f)
        forceEndTurn(TextId::Message::TimeUp);
    else if (settings.hasActionLimit() && settings.actionsLeft() == 0)
        forceEndTurn(TextId::Message::NoActionsLeft);
}

void CampaignTurnLoop::forceEndTurn(TextId::Message id)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    if (CampaignMapScreenMode* mode = screen_.currentMode())
        mode->cancel();
    screen_.interaction().backToPlain();
    screen_.enterDefaultMode();
    // One card: the check runs again next frame until the card's OK ends the turn.
    if (!forcedCardShown_) {
        forcedCardShown_ = true;
        showCard(message(id), false, [this] {
            forcedCardShown_ = false;
            endTurn();
        });
    }
}

void CampaignTurnLoop::confirmLeave()
{
    if (!isHuman(currentPlayer_))
        return;
    ask(message(TextId::Message::Leave), leaveAnswer());
}
