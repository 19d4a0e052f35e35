// The campaign map screen's turn loop: starting the campaign, ending turns, handing them to the
// computer players and back, closing years and showing the verdict.
#include "game/campaign/CampaignMapScreen.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/core/GameRandom.h"
#include "engine/render/Renderer.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/campaign/ArmyCommandsImpl.h"
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/BusyStateProgress.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/FinanceReport.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMenu.h"
#include "game/campaign/ChooseHumanPlayerCard.h"
#include "game/campaign/CityMapView.h"
#include "game/campaign/HexMarks.h"
#include "game/campaign/MapBackground.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CampaignPathExplorer.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/CostAlgorithm.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/SpyMission.h"

#include <algorithm>
#include <cmath>

namespace {

// The screens take no input while the computer players move.
void lockInput(bool locked)
{
    GameStateStack::instance()->lockInput(locked);
}

constexpr int kMaxScrollDelta = 100;

}  // namespace

CampaignMapScreen::CampaignMapScreen(std::string basePath, bool continueFromSave)
    : basePath_(std::move(basePath)), continueFromSave_(continueFromSave),
      secondIntroPending_(GameModeSettings::instance()->isHotSeat()), cityMapView_(std::make_unique<CityMapView>()),
      hexMarks_(std::make_unique<HexMarks>()),
      positioningMode_(*this), attackMode_(*this, *this),
      cityManagementMode_(*this, *this), mergeMode_(*this), peekMode_(*this), splitMode_(*this),
      currentMode_(&defaultMode_), armyInteraction_(*this, *this), cityInteraction_(*this, *this),
      attackPositionInteraction_(*this), actionPositionInteraction_(*this), currentInteraction_(this)
{
}

CampaignMapScreen::~CampaignMapScreen()
{
    unbindBattleGrounds();
    if (AIManager* ai = AIManager::existing())
        ai->setTurnSink(nullptr);
    if (CitiesManager* cities = CitiesManager::existing(); cities && cities->armyCommands() == armyCommands_.get())
        cities->setArmyCommands(nullptr);
}

void CampaignMapScreen::unbindBattleGrounds()
{
    BattleGroundsManager* grounds = BattleGroundsManager::existing();
    if (grounds && world_.hexMap && grounds->boundMap() == world_.hexMap.get())
        grounds->bindMap(nullptr);
}

void CampaignMapScreen::setWorld(CampaignRules* rules, HexMap* map, CampaignMapMarkers* markers, MapScroller* scroller)
{
    rules_ = rules;
    hexMap_ = map;
    markers_ = markers;
    scroller_ = scroller;
    defaultMode_.setHexMap(map);
    AIManager::instance()->setTurnSink(this);
    if (CitiesManager::instance()->armyCommands() == armyCommands_.get())
        CitiesManager::instance()->setArmyCommands(nullptr);
    armyCommands_.reset();
    if (map) {
        armyCommands_ = std::make_unique<ArmyCommandsImpl>(*map, *this, scroller, *this, *this);
        CitiesManager::instance()->setArmyCommands(armyCommands_.get());
    }
}

bool CampaignMapScreen::isHuman(const Player* player) const
{
    return player && PlayersManager::instance()->isHumanId(player->id());
}

Player* CampaignMapScreen::nextLivingPlayer(const Player* player) const
{
    const PlayersManager* players = PlayersManager::instance();
    const Player* p = player;
    for (int i = 0; i < kMaxPlayers && p; ++i) {
        p = players->nextLivingPlayer(p);
        if (p && players->isAlive(p))
            return const_cast<Player*>(p);
    }
    return nullptr;
}

std::wstring CampaignMapScreen::message(TextId::Message id) const
{
    const wchar_t* text = TextsManager::instance()->text(GameData::kMessages, uint8_t(id));
    return text ? text : L"";
}

void CampaignMapScreen::showCard(const std::wstring& text, bool withCancel, RUSureDialogRequest::Callback ok,
                                 RUSureDialogRequest::Callback cancel)
{
    RUSureDialog::instance()->showCard({.text = text,
                                        .buttons = withCancel ? RUSureDialogRequest::OkAndCancel : RUSureDialogRequest::OkOnly,
                                        .onOk = std::move(ok),
                                        .onCancel = std::move(cancel),
                                        .owner = this,
                                        .opaqueBackdrop = framedCards_});
}

RUSureDialogRequest::Callback CampaignMapScreen::endTurnAnswer()
{
    return [this] { endTurn(); };
}

RUSureDialogRequest::Callback CampaignMapScreen::leaveAnswer()
{
    return [this] { leaveRequested_ = true; };
}

void CampaignMapScreen::showBanner(const std::wstring& text)
{
    bannerText_ = text;
    BusyStateNotifier::instance()->showWithIcon(text.c_str(),
                                                AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, 16));
}

void CampaignMapScreen::hideBanner()
{
    bannerText_.clear();
    BusyStateNotifier::instance()->hide();
}

void CampaignMapScreen::showAiProgress(const Player* player)
{
    bannerText_ = aiProgressText(player);
    showAiProgressFor(*BusyStateNotifier::instance(), player);
}

void CampaignMapScreen::beginWithHumanPlayers(Player* first, Player* second, bool deferStart, bool useFirst)
{
    PlayersManager* players = PlayersManager::instance();
    if (first)
        players->makeHuman(first);
    if (second)
        players->makeHuman(second);
    GameModeSettings* settings = GameModeSettings::instance();
    if (settings->hasTurnTimer()) {
        settings->restartTurnTimer();
        settings->resumeTurnTimer();
    }
    if (settings->hasActionLimit())
        settings->refillActions();
    // The players' places among the campaign's nations go into the save.
    std::vector<int> nations;
    GameModeSettings::playableNations(settings->campaignId(), nations);
    auto indexOf = [&nations](const Player* player) {
        for (size_t i = 0; player && i < nations.size(); ++i)
            if (nations[i] == player->tribeKey())
                return uint8_t(i);
        return uint8_t(0);
    };
    settings->setHumanPlayers(indexOf(first), settings->isHotSeat() ? indexOf(second) : uint8_t(0));
    currentPlayer_ = useFirst || !second ? first : second;
    if (deferStart) {
        playersChosen_ = true;
    } else {
        startFirstTurn(currentPlayer_, true);
    }
    if (markers_)
        markers_->setViewer(currentPlayer_);
    players->setRoundStartPlayer(first);
}

void CampaignMapScreen::startFirstTurn(Player* player, bool newGame)
{
    playersChosen_ = false;
    // A loaded game keeps the relations its save restored.
    const GameModeSettings* settings = GameModeSettings::instance();
    // A new campaign's computer players get their scripted armies and prepared cities first.
    if (newGame)
        AIManager::instance()->runScenarioSetup();
    if (newGame && (settings->isCooperative() || settings->isSandboxMode()))
        AIManager::instance()->initRelations();
    else if (newGame)
        AIManager::instance()->randomizeRelations();
    if (!isHuman(player))
        defaultMode_.setAIPlayer(PlayersManager::instance()->findAIPlayer(player));
    else
        defaultMode_.setAIPlayer(nullptr, player);
    if (rules_)
        rules_->createObjectivesProcessor(player);
    if (player) {
        focusTurnStart(player->tribeKey());
        if (isHuman(player))
            showIntroCard();
    }
    framedCards_ = false;
}

void CampaignMapScreen::beginWithComputerPlayers(Player* first, bool newGame)
{
    currentPlayer_ = first;
    PlayersManager::instance()->setRoundStartPlayer(first);
    startFirstTurn(first, newGame);
}

std::wstring CampaignMapScreen::objectivesText() const
{
    const wchar_t* title = TextsManager::instance()->uiText(TextId::Ui::Objectives);
    std::wstring text = L"\n \n" + std::wstring(title ? title : L"") + L": \n";
    if (!rules_)
        return text;
    for (const auto& entry : rules_->objectives()) {
        wchar_t buffer[256] = {};
        entry.objective->describe(buffer, 256);
        text += buffer;
        text += L"\n";
    }
    return text;
}

void CampaignMapScreen::showIntroCard()
{
    if (!currentPlayer_)
        return;
    const TextsManager* texts = TextsManager::instance();
    auto label = [texts](TextId::Label id) {
        const wchar_t* text = texts->labelText(id);
        return std::wstring(text ? text : L"");
    };
    const wchar_t* nation = texts->nationName(uint8_t(currentPlayer_->tribeKey()));
    std::wstring text = label(TextId::Label::YourNation) + L": " + (nation ? nation : L"") + L"\n" + label(TextId::Label::Cities) + L": ";
    bool first = true;
    for (const City* city : currentPlayer_->cities()) {
        text += (first ? L"" : L", ") + std::wstring(city->name().begin(), city->name().end());
        first = false;
    }
    text += objectivesText();
    showCard(text.substr(0, kLongCardLength), false, nullptr);
}

void CampaignMapScreen::showTurnNotices()
{
    if (!currentPlayer_)
        return;
    const uint16_t cap = CitiesManager::instance()->playerCities(currentPlayer_->tribeKey()).goldCap;
    if (cap > 0 && currentPlayer_->gold() >= cap) {
        wchar_t buffer[256] = {};
        TextsManager::instance()->formatMessage(buffer, 256, TextId::Message::TreasuryFull, int(cap));
        showCard(buffer, false, nullptr);
    }
}

void CampaignMapScreen::showAllDoneNotice()
{
    framedCards_ = true;
    showCard(message(TextId::Message::AllArmiesMoved), true, endTurnAnswer());
}

void CampaignMapScreen::focusTurnStart(int tribeKey)
{
    if (!hexMap_)
        return;
    uint16_t target = 0;
    if (Army* last = ArmiesManager::instance()->lastFinishedArmy(tribeKey))
        target = last->position();
    else if (const Player* p = PlayersManager::instance()->playerByKey(GameData::TribeKey(tribeKey)); p && !p->cities().empty())
        target = p->cities().front()->position();
    else if (!ArmiesManager::instance()->armiesOf(tribeKey).empty())
        target = ArmiesManager::instance()->armiesOf(tribeKey).front()->position();
    if (scroller_) {
        const MapPoint at = hexMap_->nodeScreenPosition(target);
        scroller_->scrollToPoint(at.x, at.y, nullptr, false);
    }
}

void CampaignMapScreen::confirmEndTurn()
{
    if (endTurnPending_ || !isHuman(currentPlayer_))
        return;
    showCard(L"End Turn?", true, endTurnAnswer());
}

void CampaignMapScreen::endTurn()
{
    if (endTurnPending_ || !isHuman(currentPlayer_))
        return;
    PlayersManager::instance()->computeFinances(currentPlayer_);
    const Player* next = nextLivingPlayer(currentPlayer_);
    if (next && !isHuman(next)) {
        const wchar_t* label = TextsManager::instance()->labelText(kBannerLabel);
        showBanner(std::wstring(label ? label : L"").substr(0, kBannerLength));
    }
    if (GameModeSettings::instance()->isAutoSave())
        queue_.push(std::make_unique<AutoSaveAction>(*this));
    queue_.push(std::make_unique<EndTurnAction>(*this));
    framedCards_ = false;
    endTurnPending_ = true;
}

void CampaignMapScreen::endAITurn()
{
    if (queue_.holdsEndOfTurn() || !currentPlayer_ || isHuman(currentPlayer_))
        return;
    queue_.push(std::make_unique<EndTurnAction>(*this));
}

void CampaignMapScreen::autoSave()
{
    // A failed save is told; the turn ends all the same.
    if (currentPlayer_ &&
        !SavesManager::instance()->saveGame(GameModeSettings::instance()->currentSlot(), currentPlayer_->id()))
        showCard(message(TextId::Message::SaveFailed), false, nullptr);
}

void CampaignMapScreen::runEndTurn()
{
    PlayersManager* players = PlayersManager::instance();
    if (rules_ && currentPlayer_)
        rules_->notifyTurnEnded(currentPlayer_->tribeKey());
    Player* next = currentPlayer_ ? nextLivingPlayer(currentPlayer_) : nullptr;
    if (!next) {
        // Nobody is left alive: the campaign is over.
        endTurnPending_ = false;
        hideBanner();
        const Player* human = players->humanAt(0);
        showCampaignResult(false, human ? human->tribeKey() : 55, false);
        return;
    }
    currentPlayer_ = next;
    spyTarget_ = nullptr;
    const bool human = isHuman(next);
    if (human)
        focusTurnStart(next->tribeKey());
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(SoundEffect::Gong);
    players->resetTurnNotice();
    hideBanner();
    if (!human) {
        lockInput(true);
        defaultMode_.setAIPlayer(players->findAIPlayer(next));
        showAiProgress(next);
    } else {
        lockInput(false);
        defaultMode_.setAIPlayer(nullptr, next);
        if (rules_)
            rules_->createObjectivesProcessor(next);
        ArmiesManager::instance()->setSelectedArmy(nullptr);
        GameModeSettings* settings = GameModeSettings::instance();
        if (settings->hasTurnTimer()) {
            settings->restartTurnTimer();
            settings->resumeTurnTimer();
        }
        if (settings->hasActionLimit())
            settings->refillActions();
        // Two humans at one machine: the seat changes hands behind the turn's first cards, which
        // hide the map until their OK.
        const bool wasFramed = framedCards_;
        framedCards_ = framedCards_ || (settings->isHotSeat() && players->livingHumanCount() > 1);
        showFinanceReport(next, framedCards_);
        if (settings->isHotSeat() && secondIntroPending_) {
            showIntroCard();
            secondIntroPending_ = false;
        }
        framedCards_ = wasFramed;
        showTurnNotices();
        endTurnPending_ = false;
    }
    if (players->opensRound(next) && rules_) {
        const int verdict = rules_->endYear();
        ++yearsClosed_;
        if (verdict != 0) {
            const Player* concerned = human ? next : players->humanAt(0);
            showCampaignResult(verdict == 1, concerned ? concerned->tribeKey() : 55, verdict == 3);
        }
        for (Player* p : players->playablePlayers())
            p->updateArmyStrength();
    }
    reset();
    enterDefaultMode();
    if (human && markers_) {
        markers_->setViewer(next);
        markers_->clearAll();
        if (hexMap_) {
            hexMap_->refreshCityMarkers(*markers_);
            hexMap_->refreshArmyMarkers(*markers_);
        }
    }
    if (markers_)
        markers_->animate();
    if (hexMap_)
        hexMap_->updateVisibleWindow(true);
}

void CampaignMapScreen::showCampaignResult(bool victory, int tribeKey, bool timeOver)
{
    if (!pending_)
        pending_ = Result{victory, tribeKey, timeOver};
    // Computer players alone (a simulated campaign) are shown nothing.
    if (PlayersManager::instance()->humanPlayers().empty())
        return;
    framedCards_ = true;
    lockInput(false);
    const PlayersManager* players = PlayersManager::instance();
    const GameModeSettings* settings = GameModeSettings::instance();
    const wchar_t* nation = TextsManager::instance()->nationName(uint8_t(tribeKey));
    const std::wstring name = nation ? nation : L"";
    if (settings->isHotSeat()) {
        if (timeOver)
            return showCard(message(TextId::Message::Defeat), false, leaveAnswer());
        if (victory)
            return showCard(settings->isCooperative() ? message(TextId::Message::Victory) : message(TextId::Message::NationWon) + L" " + name, false,
                            [this] { leaveWonCampaign(); });
        if (!settings->isCooperative() && players->livingAICount() == 0)
            return;
        if (players->livingHumanCount() > 0)
            return showCard(message(TextId::Message::NationDefeated) + L" " + name, false, nullptr);
        return showCard(message(TextId::Message::NationDefeated) + L" " + name, false, leaveAnswer());
    }
    if (victory && !settings->isSandboxMode() && players->livingAICount() > 0)
        return showCard(message(TextId::Message::VictoryPlayOn), true, [this] { continueAfterEnd(); },
                        [this] { leaveWonCampaign(); });
    if (victory)
        return showCard(message(TextId::Message::Victory), false,
                        [this] { leaveWonCampaign(); });
    showCard(message(TextId::Message::Defeat), false, leaveAnswer());
}

void CampaignMapScreen::leaveWonCampaign()
{
    const uint8_t slot = GameModeSettings::instance()->currentSlot();
    if (slot < GameModeSettings::kSlotCount)
        SavesManager::instance()->clearSlot(slot);
    requestLeave();
}

std::optional<CampaignMapScreen::Result> CampaignMapScreen::takeResult()
{
    std::optional<Result> result = pending_;
    pending_.reset();
    return result;
}

void CampaignMapScreen::continueAfterEnd()
{
    if (rules_)
        rules_->setDefaultObjectives();
    GameModeSettings::instance()->setPlayOn(true);
}

void CampaignMapScreen::stepFrame()
{
    defaultMode_.tick();
    if (scroller_)
        scroller_->update();
    queue_.pump();
}

void DefaultCampaignMapScreenMode::tick()
{
    if (hexMap_)
        hexMap_->updateArmyMove();
    if (ai_)
        AIManager::instance()->stepAI(ai_);
}

// The screen's life: loading, the scene, input and the frame.

void CampaignMapScreen::create()
{
    framedCards_ = true;
    auto background = [](uint8_t w, uint8_t h) { return MapBackground::forRunningCampaign(w, h); };
    CampaignLoadSetup setup;
    setup.backgroundFactory = background;
    setup.turnListener = this;
    GameModeSettings* settings = GameModeSettings::instance();
    if (continueFromSave_) {
        // The save is read while the map is: its players, cities and armies; the computer players
        // and the AI's relations follow once the AI knows the map.
        settings->setLoadingSave(true);
        setup.loadSave = [this, settings] {
            const SavesManager::LoadResult result = SavesManager::instance()->loadGame(
                settings->currentSlot(), [this](Player* first, Player* second, bool deferStart, bool useFirst) {
                    beginWithHumanPlayers(first, second, deferStart, useFirst);
                });
            if (result != SavesManager::LoadResult::Ok) {
                loadError_ = SavesManager::describe(result);
                loadErrorText_ = message(TextId::Message::SavedGameDamaged);
            }
            return result == SavesManager::LoadResult::Ok;
        };
    }
    bool loaded = loadCampaignWorld(basePath_, setup, world_, loadError_);
    if (loaded && continueFromSave_ && !SavesManager::instance()->finishLoad()) {
        loadError_ = "The saved game's computer players could not be restored";
        loadErrorText_ = message(TextId::Message::SavedGameDamaged);
        unloadCampaignWorld(world_);
        loaded = false;
    }
    // A new campaign is no longer a saved one; a continued one stays marked for the way back.
    settings->setLoadingSave(continueFromSave_);
    if (!loaded) {
        currentPlayer_ = nullptr;
        playersChosen_ = false;
        std::string error = loadError_;
        // A save that does not hold is said in the game's words; a campaign file at fault by name.
        showCard(loadErrorText_.empty() ? std::wstring(error.begin(), error.end()) : loadErrorText_, false, nullptr);
        GameStateStack::instance()->pop(1);
        return;
    }
    const Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    const int height = renderer && renderer->height() > 0 ? int(renderer->height()) : 768;
    ownedMarkers_ = std::make_unique<CampaignMapMarkers>();
    ownedScroller_ = std::make_unique<MapScroller>(1024, uint16_t(height), world_.hexMap.get(), world_.background.get(),
                                                   [this] { return currentPlayer_; });
    // The campaign menu docks over the view's right edge: the map's last columns scroll out from
    // under it.
    AtlasesManager* atlases = AtlasesManager::instance();
    if (atlases->isLoaded(AtlasesManager::kInterface)) {
        const float panel = atlases->frameSize(AtlasesManager::kInterface, CampaignMenu::kPanelFrame).x;
        const int covered = LayersManager::instance()->toPixelsX(panel) - CampaignMenu::kDockedOverlap;
        ownedScroller_->setCoveredRight(uint16_t(std::max(0, covered)));
    }
    // The scroller made above is the map's camera; the armies ask the map for it.
    ArmiesManager::instance()->setHexMap(world_.hexMap.get());
    // Battles are fought on the battlegrounds of this map's hexes for as long as the screen lives.
    BattleGroundsManager::instance()->bindMap(world_.hexMap.get());
    setWorld(world_.rules.get(), world_.hexMap.get(), ownedMarkers_.get(), ownedScroller_.get());
    panels_ = std::make_unique<CampaignMapPanels>(*this);
    queue_.clear();
    enterDefaultMode();
    if (world_.hexMap->width() > 0 && world_.hexMap->height() > 0)
        selectNodeAt(world_.hexMap->nodeAt(0, 0));
}

void CampaignMapScreen::destroy()
{
    defaultMode_.setHexMap(nullptr);
    defaultMode_.setAIPlayer(nullptr);
    currentMode_ = &defaultMode_;
    currentInteraction_ = this;
    currentPlayer_ = nullptr;
    selectedNode_ = nullptr;
    spyTarget_ = nullptr;
    queue_.clear();
    unbindBattleGrounds();
    AIManager::instance()->setTurnSink(nullptr);
    if (CitiesManager::instance()->armyCommands() == armyCommands_.get())
        CitiesManager::instance()->setArmyCommands(nullptr);
    armyCommands_.reset();
    if (world_.hexMap)
        world_.hexMap->setOverlay(nullptr);
    hexMarks_->releaseMapSprites();
    panels_.reset();
    ownedScroller_.reset();
    ownedMarkers_.reset();
    hexMap_ = nullptr;
    rules_ = nullptr;
    markers_ = nullptr;
    scroller_ = nullptr;
    unloadCampaignWorld(world_);
}

void CampaignMapScreen::enter()
{
    // The "Loading..." of the screen that pushed this one has been drawn; the map shows now. A
    // banner suspended for a battle in a computer's turn comes back for the rest of that turn.
    BusyStateNotifier* banner = BusyStateNotifier::instance();
    if (banner->state == BusyStateNotifier::Picture) {
        banner->hide();
    } else if (banner->isSuspendedHidden()) {
        banner->resume();
        if (banner->isShown() && currentPlayer_ && !isHuman(currentPlayer_))
            bannerText_ = aiProgressText(currentPlayer_);
    }
    if (!isLoaded())
        return;
    framedCards_ = true;
    LayersManager* layers = LayersManager::instance();
    layers->createLayers(kLayerCount);
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->setFont(layers->mainFont());
    markers_->attach();
    hexMap_->setOverlay(markers_);
    hexMarks_->createMapSprites(*hexMap_);
    if (currentMode_)
        currentMode_->onReturn();
    world_.background->attach();
    ArmyFigure::showArmiesOnMap();
    ArmyFigure::refreshMapSprites();
    cityMapView_->createMapSprites();
    choosePlayers();
    markers_->setViewer(currentPlayer_);
    sceneBuilt_ = true;
    scroller_->update(true);
    world_.background->placeVisibleTiles();
    hexMap_->updateVisibleWindow(true);
    panels_->enter();
    refreshHumanMarkers();
    // Input only while a human plays: a computer's turn keeps it locked.
    lockInput(!isHuman(currentPlayer_));
    reselect();
}

void CampaignMapScreen::choosePlayers()
{
    if (playersChosen_) {
        // A continued game: its players came with the save.
        startFirstTurn(currentPlayer_, !continueFromSave_);
        if (hexMap_)
            hexMap_->updateVisibleWindow(true);
        return;
    }
    if (currentPlayer_ || choosingPlayers_)
        return;
    choosingPlayers_ = true;
    // A new campaign opens with the hints on choosing a nation and on objectives, before the card.
    TutorialHintsManager::instance()->showOnce(TextId::Tutorial::ChoosingNation, framedCards_);
    TutorialHintsManager::instance()->showOnce(TextId::Tutorial::Objectives, framedCards_);
    if (GameModeSettings::instance()->isHotSeat()) {
        const std::vector<Player*> playable = PlayersManager::instance()->playablePlayers();
        currentPlayer_ = playable.empty() ? nullptr : playable.front();
        RUSureDialog::instance()->showCard(
            {.card = std::make_unique<ChooseMultiHumanPlayerCard>(&currentPlayer_, &secondHuman_),
             .onOk = [this] { playersChosen(); },
             .owner = this,
             .opaqueBackdrop = framedCards_});
    } else {
        RUSureDialog::instance()->showCard({.card = std::make_unique<ChooseHumanPlayerCard>(&currentPlayer_),
                                            .onOk = [this] { playersChosen(); },
                                            .owner = this,
                                            .opaqueBackdrop = framedCards_});
    }
}

void CampaignMapScreen::playersChosen()
{
    choosingPlayers_ = false;
    Player* second = secondHuman_;
    secondHuman_ = nullptr;
    // A card answered with no nation (none playable) leaves the campaign unstarted.
    if (!currentPlayer_)
        return;
    beginWithHumanPlayers(currentPlayer_, second, false, true);
    refreshHumanMarkers();
    lockInput(!isHuman(currentPlayer_));
    if (hexMap_)
        hexMap_->updateVisibleWindow(true);
}

void CampaignMapScreen::refreshHumanMarkers()
{
    if (!markers_ || !hexMap_ || !currentPlayer_ || !isHuman(currentPlayer_))
        return;
    hexMap_->refreshCityMarkers(*markers_);
    hexMap_->refreshArmyMarkers(*markers_);
}

void CampaignMapScreen::reselect()
{
    HexNode* node = selectedNode_;
    if (!node || !currentPlayer_ || !isHuman(currentPlayer_) || currentMode_ != &defaultMode_)
        return;
    if (Army* army = node->army(); army && !army->isGarrison()) {
        if (army->owner() == currentPlayer_->tribeKey()) {
            selectArmy(node, false, 0);
        } else {
            currentInteraction_ = this;
            selectNodeAt(node);
        }
    } else if (const City* city = node->city()) {
        if (city->ownerKey() == currentPlayer_->tribeKey())
            selectCity(node, {});
        else if (city->isVisibleTo(currentPlayer_))
            selectCity(node, {.visible = true,
                              .offerSpying = PlayersManager::instance()->playerByKey(city->ownerKey()) &&
                                             !PlayersManager::instance()->playerByKey(city->ownerKey())->allCitiesKnownTo(currentPlayer_)});
        else
            selectCity(node, {.offerSpying = true});
    }
}

void CampaignMapScreen::leave()
{
    if (!isLoaded())
        return;
    resetArmySelection();
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->reset();
    cityMapView_->releaseMapSprites();
    world_.background->detach();
    hexMap_->hideAllVisuals();
    hexMarks_->releaseMapSprites();
    markers_->detach();
    panels_->leave();
    LayersManager::instance()->clearLayers();
    hideBanner();
    sceneBuilt_ = false;
}

void CampaignMapScreen::render()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    if (renderer)
        renderer->clear();
    LayersManager::instance()->submitLayers();
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->render();
}

void CampaignMapScreen::update()
{
    if (leaveRequested_) {
        leaveRequested_ = false;
        leaveToMenu();
        return;
    }
    if (!isLoaded())
        return;
    RUSureDialog::instance()->keepScreenUpdating = false;
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->showOnce(TextId::Tutorial::CampaignMap, framedCards_);
    world_.background->placeVisibleTiles();
    hexMap_->updateVisibleWindow(false);
    markers_->updateSelection(selectedNode_);
    markers_->animate();
    if (panels_)
        panels_->update();
    stepFrame();
    if (rules_ && rules_->yearsElapsed() == 1)
        hints->showOnce(TextId::Tutorial::NewYear, framedCards_);
    checkTurnLimits();
}

void CampaignMapScreen::checkTurnLimits()
{
    const GameModeSettings* settings = GameModeSettings::instance();
    if (endTurnPending_ || !isHuman(currentPlayer_))
        return;
    if (settings->hasTurnTimer() && settings->turnTimeLeft() <= 0.0f)
        forceEndTurn(TextId::Message::TimeUp);
    else if (settings->hasActionLimit() && settings->actionsLeft() == 0)
        forceEndTurn(TextId::Message::NoActionsLeft);
}

void CampaignMapScreen::forceEndTurn(TextId::Message id)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    if (currentMode_)
        currentMode_->cancel();
    // Each interaction hands back to the plain one on reset; a few rounds at most.
    for (int i = 0; i < 4 && currentInteraction_ != this; ++i)
        currentInteraction_->reset();
    currentInteraction_ = this;
    reset();
    enterDefaultMode();
    // One card: the check runs again next frame until the card's OK ends the turn.
    if (!forcedCardShown_) {
        forcedCardShown_ = true;
        showCard(message(id), false, [this] {
            forcedCardShown_ = false;
            endTurn();
        });
    }
}

void CampaignMapScreen::handleInput()
{
    if (!hexMap_ || !scroller_ || !isHuman(currentPlayer_) || (panels_ && panels_->handleInput()))
        return;
    GInputManager* input = GInputManager::instance();
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    // A long frame (a load, a hitch) scrolls no further than a tenth of a second's worth.
    const int delta = timer ? std::min(int(timer->frameDelta()), kMaxScrollDelta) : 0;
    const Kestra::Vec2 pointer = input->pointerPosition;
    const MapPoint pointerPoint{pointer.x, pointer.y};
    if (HexNode* hovered = hexMap_->nodeAtScreenPoint(pointerPoint)) {
        if (currentMode_ && currentMode_ != &defaultMode_)
            currentMode_->nodeHover(hovered);
        else
            input->setCursor(cursorFor(*hovered));
    }
    if (currentMode_ && currentMode_->capturesClicks()) {
        currentMode_->pointerHover(-1.0f, -1.0f);
        return;
    }
    const ContextMenuManager* menus = ContextMenuManager::existing();
    const bool menuOpen = menus && menus->isOpen();
    if (menuOpen)
        return;
    edgeScroll(pointer, delta);
    if (input->leftPressed()) {
        dragMoved_ = false;
        dragStart_ = dragLast_ = input->buttonPosition;
    }
    const bool dragging = dragStart_.has_value();
    if (input->leftHeld() && dragging) {
        const Kestra::Vec2 at = input->buttonPosition;
        const float dx = dragLast_.x - at.x, dy = dragLast_.y - at.y;
        const float fromStartX = at.x - dragStart_->x, fromStartY = at.y - dragStart_->y;
        if (std::sqrt(fromStartX * fromStartX + fromStartY * fromStartY) > kDragThreshold)
            dragMoved_ = true;
        const LayersManager* layers = LayersManager::instance();
        scroller_->scrollBy(layers->toPixelsX(dx), layers->toPixelsY(dy), true);
        dragLast_ = at;
    }
    if (input->leftReleased() && dragging) {
        const bool moved = dragMoved_;
        dragStart_.reset();
        dragMoved_ = false;
        if (!moved)
            clickAt(input->buttonPosition, true);
    }
    if (input->rightReleased() && !input->rightPressed()) {
        dragStart_.reset();
        clickAt(input->buttonPosition, false);
    }
    const int dx = input->isHeld(InputAction::Left) ? -1 : input->isHeld(InputAction::Right) ? 1 : 0;
    const int dy = input->isHeld(InputAction::Up) ? -1 : input->isHeld(InputAction::Down) ? 1 : 0;
    scroller_->scrollBy(int16_t(delta * dx), int16_t(delta * dy), true);
    if (input->isPressed(InputAction::Home))
        cycleCity(true);
    else if (input->isPressed(InputAction::End))
        cycleCity(false);
    else if (input->isPressed(InputAction::PageUp))
        cycleArmy(true);
    else if (input->isPressed(InputAction::PageDown))
        cycleArmy(false);
    else if (input->isPressed(InputAction::Escape))
        confirmLeave();
    else if (input->isPressed(InputAction::Enter))
        confirmEndTurn();
}

void CampaignMapScreen::edgeScroll(const Kestra::Vec2& pointer, int delta)
{
    const bool resting = pointer.x == lastPointer_.x && pointer.y == lastPointer_.y;
    lastPointer_ = pointer;
    if (!resting)
        return;
    const LayersManager* layers = LayersManager::instance();
    const float marginX = layers->toCameraX(kEdgeMarginX), marginY = layers->toCameraY(kEdgeMarginY);
    const float left = layers->leftEdge(), right = layers->rightEdge();
    const float top = layers->topEdge(), bottom = layers->bottomEdge();
    const int hx = pointer.x <= left + marginX ? -1 : pointer.x >= right - marginX ? 1 : 0;
    const int vy = pointer.y <= top + marginY ? -1 : (pointer.y >= bottom - marginY && pointer.y <= bottom) ? 1 : 0;
    if (hx || vy)
        scroller_->scrollBy(int16_t(delta * hx), int16_t(delta * vy), true);
}

void CampaignMapScreen::clickAt(const Kestra::Vec2& at, bool primary)
{
    clickNode(hexMap_->nodeAtScreenPoint({at.x, at.y}), primary);
}

void CampaignMapScreen::clickNode(HexNode* node, bool primary)
{
    if (!node || !hexMap_)
        return;
    if (primary && (node->army() || node->city()))
        if (SoundsManager* sounds = SoundsManager::existing())
            sounds->playEffect(SoundEffect::Click);
    currentInteraction_->onNodeClicked(node, primary);
    if (node->army() || node->city())
        selectNodeAt(node);
    else if (selectedNode_ && currentInteraction_ == this) {
        selectedNode_->setSelected({.selected = false, .forAttack = false});
        selectedNode_ = node;
    }
}

uint8_t CampaignMapScreen::cursorFor(const HexNode& node) const
{
    const HoverInteraction interaction = currentInteraction_ == &actionPositionInteraction_ ? HoverInteraction::ActionPosition
                                         : currentInteraction_ == &armyInteraction_         ? HoverInteraction::Army
                                                                                            : HoverInteraction::Other;
    const HoveredHex hovered = HoveredHex::of(node, selectedNode_, currentPlayer_);
    const int key = currentPlayer_ ? currentPlayer_->tribeKey() : -1;
    const Army* selectedArmy = selectedNode_ ? selectedNode_->army() : nullptr;
    const City* selectedCity = selectedNode_ ? selectedNode_->city() : nullptr;
    if (selectedArmy && !selectedArmy->isGarrison() && selectedArmy->owner() == key)
        return hoverCursorWithSelection(interaction, true, hovered);
    if (selectedCity && selectedCity->ownerKey() == key)
        return hoverCursorWithSelection(interaction, false, hovered);
    return hoverCursor(interaction, hovered);
}

void CampaignMapScreen::selectNodeAt(HexNode* node)
{
    if (!node || !hexMap_ || !hexMap_->nodeAt(node->x(), node->y()) || hexMap_->nodeAt(node->x(), node->y()) != node)
        return;
    if (selectedNode_)
        selectedNode_->setSelected({.selected = false, .forAttack = false});
    selectedNode_ = node;
    const bool forAttack =
        currentInteraction_ == &actionPositionInteraction_ || currentInteraction_ == &attackPositionInteraction_;
    selectedNode_->setSelected({.selected = true, .forAttack = forAttack});
}

void CampaignMapScreen::resetArmySelection()
{
    if (hexMap_)
        hexMap_->clearMarkedNodes();
}

Army* CampaignMapScreen::selectedArmy() const
{
    return currentInteraction_ == &armyInteraction_ ? armyInteraction_.army() : nullptr;
}

Army* CampaignMapScreen::orderedArmy() const
{
    if (currentInteraction_ == &actionPositionInteraction_)
        return actionPositionInteraction_.army();
    return selectedArmy();
}

Army* CampaignMapScreen::spyTarget() const { return isRegisteredArmy(spyTarget_) ? spyTarget_ : nullptr; }

// The plain interaction.

void CampaignMapScreen::onNodeClicked(HexNode* node, bool primary)
{
    if (!node || !hexMap_ || !currentPlayer_)
        return;
    const int key = currentPlayer_->tribeKey();
    Army* army = node->army() && !node->army()->isGarrison() ? node->army() : nullptr;
    City* city = node->city();
    if (army && army->owner() == key) {
        ArmiesManager::instance()->setSelectedArmy(army);
        selectArmy(node, false, 0);
    } else if (army) {
        const bool visible = army->isVisibleTo(currentPlayer_);
        const bool sameAgain = spyTarget() == army && node == selectedNode_;
        // A click on another army than the remembered one always replaces it.
        if (spyTarget() != army)
            spyTarget_ = army;
        if (!primary) {
            openSpyMenu(*node, *army, visible);
            selectNodeAt(node);
        } else if (sameAgain && visible) {
            openSpiedArmy();
        } else if (sameAgain) {
            if (canPayForSpying(*currentPlayer_, SpyScope::OneArmy))
                RUSureDialog::instance()->showCard({.text = message(TextId::Message::SpyOnArmyCost),
                                                    .buttons = RUSureDialogRequest::OkAndCancel,
                                                    .onOk = [this] { onSpyMissionResult(); },
                                                    .owner = this});
            else
                showCard(message(TextId::Message::NoGoldForArmySpy), false, nullptr);
        }
        return;
    } else if (city) {
        if (city->ownerKey() == key) {
            selectCity(node, {});
        } else if (city->isVisibleTo(currentPlayer_)) {
            const Player* owner = PlayersManager::instance()->playerByKey(city->ownerKey());
            selectCity(node, {.visible = true, .offerSpying = owner && !owner->allCitiesKnownTo(currentPlayer_)});
        } else {
            selectCity(node, {.offerSpying = true});
        }
    } else {
        return;
    }
    if (!primary && currentInteraction_ != this && selectedNode_)
        currentInteraction_->onNodeClicked(selectedNode_, false);
    selectNodeAt(node);
}

void CampaignMapScreen::reset()
{
    if (hexMap_)
        hexMap_->clearMarkedNodes();
    resetInteraction(nullptr);
}

void CampaignMapScreen::openSpyMenu(HexNode& node, Army& army, bool visible)
{
    ContextMenuManager* menus = ContextMenuManager::existing();
    if (!menus)
        return;
    const TextsManager* texts = TextsManager::instance();
    auto ui = [texts](TextId::Ui id) {
        const wchar_t* text = texts->uiText(id);
        return text ? text : L"";
    };
    const bool sandbox = GameModeSettings::instance()->isSandboxMode();
    const MapPoint at = node.screenPosition();
    menus->closeAll();
    ContextMenuLevel* level = menus->open(at.x, at.y, ui(TextId::Ui::Army), 1);
    auto spyOne = [this] { onSpyMissionResult(); };
    auto spyAll = [this] { spyOnAllArmies(); };
    auto peek = [this] { openSpiedArmy(); };
    auto close = [] {
        if (ContextMenuManager* m = ContextMenuManager::existing())
            m->closeAll();
    };
    const std::wstring oneCost = std::to_wstring(spyTerms(SpyScope::OneArmy).cost),
                       allCost = std::to_wstring(spyTerms(SpyScope::AllArmies).cost);
    if (visible)
        level->addOption(menus->makeOption({.text = ui(TextId::Ui::ViewArmy), .choice = peek}));
    else if (canPayForSpying(*currentPlayer_, SpyScope::OneArmy))
        level->addOption(menus->makeOption({.text = ui(TextId::Ui::SpyOnArmy), .secondText = oneCost.c_str(), .choice = spyOne}));
    else
        level->addOption(menus->makeLabel({.text = ui(TextId::Ui::SpyOnArmy), .secondText = oneCost.c_str()}));
    const Player* owner = PlayersManager::instance()->playerByKey(army.owner());
    const bool allKnown = owner && owner->allArmiesKnownTo(currentPlayer_);
    if (!sandbox && !(visible && allKnown)) {
        if (canPayForSpying(*currentPlayer_, SpyScope::AllArmies))
            level->addOption(menus->makeOption({.text = ui(TextId::Ui::FindNationArmies), .secondText = allCost.c_str(), .choice = spyAll}));
        else
            level->addOption(menus->makeGreyedOption({.text = ui(TextId::Ui::FindNationArmies), .secondText = allCost.c_str()}));
    }
    level->addOption(menus->makeOption({.text = ui(TextId::Ui::Cancel), .choice = close}));
    menus->show();
}

void CampaignMapScreen::onSpyMissionResult() { spyMission(false); }

void CampaignMapScreen::spyOnAllArmies() { spyMission(true); }

void CampaignMapScreen::spyMission(bool allArmies)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    Army* target = spyTarget();
    spyTarget_ = nullptr;
    if (!target || !currentPlayer_)
        return;
    const SpyOutcome outcome = sendSpy(*currentPlayer_, allArmies ? SpyScope::AllArmies : SpyScope::OneArmy, target,
                                       nullptr, Kestra::GameRandom::next);
    switch (outcome.result) {
    case SpyOutcome::Result::CannotPay:
        showCard(message(TextId::Message::NoGoldForArmySpy), false, nullptr);
        return;
    case SpyOutcome::Result::Succeeded:
        if (markers_ && hexMap_) {
            if (allArmies)
                hexMap_->refreshArmyMarkers(*markers_);
            else if (HexNode* node = hexMap_->nodeAtPos(target->position()))
                markers_->refreshMarker(*node);
        }
        showCard(message(TextId::Message::SpySucceeded), false, nullptr);
        break;
    case SpyOutcome::Result::Caught:
        showCard(message(TextId::Message::SpyCaught), false, nullptr);
        break;
    }
}

void CampaignMapScreen::openSpiedArmy()
{
    Army* target = spyTarget();
    spyTarget_ = nullptr;
    if (target)
        enterPeekArmiesModeWith(target, 0);
}

// Controller.

void CampaignMapScreen::enterDefaultMode()
{
    defaultMode_.setHexMap(hexMap_);
    currentMode_ = &defaultMode_;
    resetInteraction(nullptr);
    defaultMode_.enter();
}

void CampaignMapScreen::enterSplitArmiesMode(Army* army, uint8_t fromCity)
{
    splitMode_.setArmies(army, army ? army->owner() : 55, fromCity);
    currentMode_ = &splitMode_;
    splitMode_.enter();
}

void CampaignMapScreen::enterPeekArmiesModeWith(Army* army, uint8_t fromCity)
{
    peekMode_.setArmy(army, fromCity);
    currentMode_ = &peekMode_;
    peekMode_.enter();
}

void CampaignMapScreen::enterMergeArmiesMode(Army* first, Army* second, uint8_t garrison)
{
    mergeMode_.setArmies(first, second, garrison);
    currentMode_ = &mergeMode_;
    mergeMode_.enter();
}

bool CampaignMapScreen::enterArmyPositioningMode(std::unique_ptr<Army> army, uint16_t origin)
{
    positioningMode_.setArmy(hexMap_, std::move(army), origin);
    currentMode_ = &positioningMode_;
    positioningMode_.enter();
    return !positioningMode_.wasCancelled();
}

void CampaignMapScreen::enterAttackMode(Army* attacker, Army* defender, HexNode* node)
{
    attackMode_.setBattle(attacker, defender, node);
    const PlayersManager* players = PlayersManager::instance();
    if (attacker && defender && !players->isHumanKey(attacker->owner()) && players->isHumanKey(defender->owner())) {
        City* city = defender->isGarrison() && node ? node->city() : nullptr;
        announceAttack(attacker->owner(), defender->owner(), true, city, false);
        return;
    }
    currentMode_ = &attackMode_;
    attackMode_.enter();
}

void CampaignMapScreen::enterCityManagementMode(City* city, uint8_t viewOnly)
{
    cityManagementMode_.setCityMode(city, viewOnly);
    currentMode_ = &cityManagementMode_;
    cityManagementMode_.enter();
}

bool CampaignMapScreen::focusNode(float x, float y)
{
    HexNode* node = hexMap_ ? hexMap_->nodeAtScreenPoint({x, y}) : nullptr;
    if (!node)
        return false;
    scrollToHex(node->position());
    currentInteraction_->onNodeClicked(node, true);
    return true;
}

void CampaignMapScreen::scrollToHex(uint16_t position)
{
    if (!hexMap_ || !scroller_)
        return;
    const MapPoint at = hexMap_->nodeScreenPosition(position);
    scroller_->scrollToPoint(at.x, at.y, nullptr, false);
}

void CampaignMapScreen::scrollToAndSelect(uint16_t position)
{
    scrollToHex(position);
    if (hexMap_)
        selectNode(hexMap_->nodeAtPos(position));
}

// Logics manager.

void CampaignMapScreen::resetInteraction(HexNode* node)
{
    currentInteraction_ = this;
    if (node)
        onNodeClicked(node, false);
}

void CampaignMapScreen::selectArmy(HexNode* node, bool peek, uint16_t value)
{
    if (!node)
        return;
    if (peek) {
        spyTarget_ = node->army();
        if (spyTarget_) {
            Army* army = spyTarget_;
            spyTarget_ = nullptr;
            enterPeekArmiesModeWith(army, 0);
        }
        return;
    }
    if (node->position() == kBlankHexPosition) {
        if (!selectedNode_ || !selectedNode_->army())
            return;
        selectNode(selectedNode_);
        node = selectedNode_;
    }
    armyInteraction_.setSelection(node, hexMap_, armyCommands_.get(), currentPlayer_, value != 0);
    currentInteraction_ = &armyInteraction_;
    selectNodeAt(node);
}

void CampaignMapScreen::selectCity(HexNode* node, CitySelection selection)
{
    if (!node)
        return;
    cityInteraction_.setSelection(node, currentPlayer_, selection);
    currentInteraction_ = &cityInteraction_;
    selectNodeAt(node);
}

void CampaignMapScreen::openCity(HexNode* node)
{
    if (node && node->city())
        enterCityManagementMode(node->city(), 1);
}

void CampaignMapScreen::chooseAttackPosition(bool useSecondList, const std::vector<uint16_t>& firstList,
                                             const std::vector<uint16_t>& secondList, Army*)
{
    const std::vector<uint16_t>& list = useSecondList ? secondList : firstList;
    if (!list.empty())
        scrollToAndSelect(list.front());
    currentInteraction_ = &attackPositionInteraction_;
}

void CampaignMapScreen::chooseActionPosition(uint16_t value, const std::vector<uint16_t>& hexes, Army* army)
{
    if (!hexes.empty())
        scrollToAndSelect(hexes.front());
    currentInteraction_ = &actionPositionInteraction_;
    actionPositionInteraction_.start(value, hexes, army, hexMap_, armyCommands_.get());
}

// Notices, cycling, leaving and saving.

void CampaignMapScreen::announceAttack(int attackerKey, int defenderKey, bool startAttack, City* city, bool cityNotice)
{
    const TextsManager* texts = TextsManager::instance();
    auto nation = [texts](int key) {
        const wchar_t* name = texts->nationName(uint8_t(key));
        return name ? name : L"";
    };
    std::wstring cityName;
    if (city)
        cityName = std::wstring(city->name().begin(), city->name().end()).substr(0, 24);
    wchar_t buffer[256] = {};
    if (PlayersManager::instance()->livingHumanCount() < 2) {
        if (!city)
            texts->formatMessage(buffer, 256, TextId::Message::NationAttacksYourArmy, nation(attackerKey));
        else
            texts->formatMessage(buffer, 256,
                                 cityNotice ? TextId::Message::NationTookYourCity : TextId::Message::NationAttacksYourCity,
                                 nation(attackerKey), cityName.c_str());
    } else if (city) {
        texts->formatMessage(buffer, 256, TextId::Message::NationAttacksNationCity, nation(attackerKey), nation(defenderKey),
                             cityName.c_str());
    } else {
        texts->formatMessage(buffer, 256, TextId::Message::NationAttacksNationArmy, nation(attackerKey), nation(defenderKey));
    }
    RUSureDialogRequest::Callback attack;
    if (startAttack)
        attack = [this] {
            currentMode_ = &attackMode_;
            attackMode_.enter();
        };
    RUSureDialog::instance()->showCard({.text = buffer, .onOk = std::move(attack), .owner = this});
}

void CampaignMapScreen::announceCapture(int attackerKey, int formerOwnerKey, const City& city)
{
    const PlayersManager* players = PlayersManager::instance();
    const bool attackerHuman = players->isHumanKey(attackerKey);
    const bool formerHuman = players->isHumanKey(formerOwnerKey);
    if (!attackerHuman && !formerHuman)
        return;
    if (!attackerHuman && players->livingHumanCount() < 2) {
        announceAttack(attackerKey, formerOwnerKey, false, const_cast<City*>(&city), true);
        return;
    }
    const TextsManager* texts = TextsManager::instance();
    auto nation = [texts](int key) {
        const wchar_t* name = texts->nationName(uint8_t(key));
        return name ? name : L"";
    };
    const std::wstring cityName = std::wstring(city.name().begin(), city.name().end()).substr(0, 24);
    wchar_t buffer[256] = {};
    if (players->livingHumanCount() < 2)
        texts->formatMessage(buffer, 256, TextId::Message::CityTaken, cityName.c_str());
    else
        texts->formatMessage(buffer, 256, TextId::Message::NationTookCityFrom, nation(attackerKey), cityName.c_str(),
                             nation(formerOwnerKey));
    showCard(buffer, false, nullptr);
}

void CampaignMapScreen::refreshMinimap()
{
    if (panels_ && panels_->minimap().isBuilt())
        panels_->minimap().rebuildCities();
}

void CampaignMapScreen::refreshNodeInfo()
{
    if (!panels_ || !hexMap_)
        return;
    const Kestra::Vec2 pointer = GInputManager::instance()->pointerPosition;
    panels_->nodeInfo().refresh(currentPlayer_, hexMap_->nodeAtScreenPoint(MapPoint{pointer.x, pointer.y}));
}

void CampaignMapScreen::cycleArmy(bool next)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    if (!currentPlayer_ || !hexMap_ || ArmiesManager::instance()->armiesOf(currentPlayer_->tribeKey()).empty())
        return;
    Army* army = ArmiesManager::instance()->cycleArmy(currentPlayer_, next);
    HexNode* node = army ? hexMap_->nodeAtPos(army->position()) : nullptr;
    if (!node)
        return;
    ArmiesManager::instance()->setSelectedArmy(army);
    selectNodeAt(node);
    scrollToHex(node->position());
    selectArmy(node, false, 0);
    hexMap_->clearPathPreview();
}

void CampaignMapScreen::cycleCity(bool next)
{
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->closeAll();
    if (!currentPlayer_ || !hexMap_)
        return;
    City* city = CitiesManager::instance()->cycleCity(currentPlayer_, next);
    HexNode* node = city ? hexMap_->nodeAtPos(city->position()) : nullptr;
    if (!node)
        return;
    selectNodeAt(node);
    scrollToHex(node->position());
    currentInteraction_->reset();
    hexMap_->clearPathPreview();
    selectCity(selectedNode_, {});
}

void CampaignMapScreen::confirmLeave()
{
    if (!isHuman(currentPlayer_))
        return;
    showCard(message(TextId::Message::Leave), true, leaveAnswer());
}

void CampaignMapScreen::saveGame()
{
    if (!currentPlayer_)
        return;
    ContextMenuManager* menus = ContextMenuManager::instance();
    const Kestra::Vec2 at = GInputManager::instance()->pointerPosition;
    ContextMenuLevel* level = menus->open(at.x, at.y, L"", 1);
    if (!level)
        return;
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
        level->addOption(
            menus->makeOption({.text = saveRowText(slot).c_str(), .choice = [this, slot] { saveInto(slot); }}));
    const wchar_t* cancel = TextsManager::instance()->uiText(TextId::Ui::Cancel);
    level->addOption(menus->makeOption({.text = cancel ? cancel : L""}));
    menus->show();
    // The button acts on the press: the release still to come would choose the row that opened
    // under the pointer.
    const GInputManager* input = GInputManager::instance();
    if ((input->leftPressed() && !input->leftReleased()) || input->leftHeld())
        menus->ignoreOpeningRelease();
}

std::wstring CampaignMapScreen::saveRowText(uint8_t slot)
{
    const GameModeSettings* settings = GameModeSettings::instance();
    const TextsManager* texts = TextsManager::instance();
    const int campaign = settings->slotCampaignId(slot);
    const wchar_t* name = campaign == GameModeSettings::kNoCampaign ? texts->uiText(TextId::Ui::EmptySlot)
                                                                    : texts->campaignTitle(uint8_t(campaign));
    std::wstring row = std::to_wstring(slot + 1) + L". " + (name ? name : L"");
    if (slot == settings->currentSlot()) {
        const wchar_t* autosave = texts->uiText(TextId::Ui::Autosave);
        row += L" (" + std::wstring(autosave ? autosave : L"") + L")";
    }
    return row;
}

void CampaignMapScreen::saveInto(uint8_t slot)
{
    const GameModeSettings* settings = GameModeSettings::instance();
    if (!currentPlayer_ || slot >= GameModeSettings::kSlotCount)
        return;
    if (slot != settings->currentSlot() && settings->slotCampaignId(slot) != GameModeSettings::kNoCampaign) {
        pendingSaveSlot_ = slot;
        showCard(message(TextId::Message::ReplaceSavedGame), true,
                 [this] { writeSave(pendingSaveSlot_); });
        return;
    }
    writeSave(slot);
}

void CampaignMapScreen::writeSave(uint8_t slot)
{
    GameModeSettings* settings = GameModeSettings::instance();
    if (!currentPlayer_ || slot >= GameModeSettings::kSlotCount)
        return;
    const uint8_t own = settings->currentSlot();
    const bool saved = SavesManager::instance()->saveGame(slot, currentPlayer_->id());
    // A copy in another slot: the campaign goes on in its own, where the autosave writes (a
    // campaign without one takes the slot it was saved in).
    if (own < GameModeSettings::kSlotCount)
        settings->setCurrentSlot(own);
    showCard(message(saved ? TextId::Message::GameSaved : TextId::Message::SaveFailed), false, nullptr);
}

void CampaignMapScreen::leaveToMenu()
{
    // Back over the front-end screens that led here, whichever they were, to the marked main menu.
    GameStateStack* stack = GameStateStack::instance();
    stack->popTo(stack->marked());
}
