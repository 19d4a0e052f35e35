// The campaign map screen's turn loop: starting the campaign, ending turns, handing them to the
// computer players and back, closing years and showing the verdict.
#include "game/campaign/CampaignMapScreen.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/render/Renderer.h"
#include "game/ai/AIPlayer.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/MapBackground.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/Game.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BusyStateNotifier.h"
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


namespace {

constexpr int kGongEffect = 7;

void endTurnCallback(void* screen) { static_cast<CampaignMapScreen*>(screen)->endTurn(); }
void leaveCallback(void* leave) { *static_cast<bool*>(leave) = true; }

}  // namespace

CampaignMapScreen::CampaignMapScreen(std::string basePath, bool continueFromSave)
    : basePath_(std::move(basePath)), continueFromSave_(continueFromSave),
      secondIntroPending_(GameModeSettings::instance()->isHotSeat())
{
}

CampaignMapScreen::~CampaignMapScreen()
{
    if (AIManager* ai = AIManager::existing())
        ai->setTurnSink(nullptr);
}

void CampaignMapScreen::setWorld(CampaignRules* rules, HexMap* map, CampaignMapMarkers* markers, MapScroller* scroller)
{
    rules_ = rules;
    hexMap_ = map;
    markers_ = markers;
    scroller_ = scroller;
    defaultMode_.setHexMap(map);
    AIManager::instance()->setTurnSink(this);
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

std::wstring CampaignMapScreen::message(uint8_t id) const
{
    const wchar_t* text = TextsManager::instance()->text(GameData::kMessages, id);
    return text ? text : L"";
}

void CampaignMapScreen::showCard(const std::wstring& text, bool withCancel, void (*ok)(void*), void (*cancel)(void*))
{
    void* data = ok == leaveCallback ? static_cast<void*>(&leaveRequested_) : static_cast<void*>(this);
    RUSureDialog::instance()->showCard(std::make_unique<BasicTextCard>(text),
                                       withCancel ? RUSureDialogRequest::OkAndCancel : RUSureDialogRequest::OkOnly,
                                       data, ok, this, cancel, framedCards_);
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
    bannerText_ = BusyStateNotifier::aiProgressText(player);
    BusyStateNotifier::instance()->showAiProgressFor(player);
}

void CampaignMapScreen::beginWithHumanPlayers(Player* first, Player* second, bool deferStart, bool useFirst)
{
    PlayersManager* players = PlayersManager::instance();
    if (first)
        players->makeHuman(first);
    if (second)
        players->makeHuman(second);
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
    if (player)
        focusTurnStart(player->tribeKey());
    framedCards_ = false;
}

void CampaignMapScreen::focusTurnStart(int tribeKey)
{
    if (!hexMap_)
        return;
    uint16_t target = 0;
    if (Army* last = ArmiesManager::instance()->lastFinishedArmy(tribeKey))
        target = last->position();
    else if (const Player* p = PlayersManager::instance()->playerByKey(tribeKey); p && !p->cities().empty())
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
    showCard(L"End Turn?", true, endTurnCallback);
}

void CampaignMapScreen::endTurn()
{
    if (endTurnPending_ || !isHuman(currentPlayer_))
        return;
    PlayersManager::instance()->computeFinances(currentPlayer_);
    const Player* next = nextLivingPlayer(currentPlayer_);
    if (next && !isHuman(next)) {
        const wchar_t* label = TextsManager::instance()->text(GameData::kLabels, kBannerLabel);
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
    if (currentPlayer_)
        SavesManager::instance()->saveGame(GameModeSettings::instance()->currentSlot(), currentPlayer_->id());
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
    const bool human = isHuman(next);
    if (human)
        focusTurnStart(next->tribeKey());
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->playEffect(kGongEffect);
    players->resetTurnNotice();
    hideBanner();
    if (!human) {
        inputLocked = true;
        defaultMode_.setAIPlayer(players->findAIPlayer(next));
        showAiProgress(next);
    } else {
        inputLocked = false;
        defaultMode_.setAIPlayer(nullptr, next);
        if (rules_)
            rules_->createObjectivesProcessor(next);
        ArmiesManager::instance()->setSelectedArmy(nullptr);
        players->showFinanceReport(next, framedCards_);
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
    if (human && markers_) {
        markers_->setViewer(next);
        markers_->clearAll();
        for (City* city : CitiesManager::instance()->allCities())
            if (HexNode* node = hexMap_ ? hexMap_->nodeAtPos(city->position()) : nullptr)
                markers_->refreshMarker(*node);
        for (Army* army : ArmiesManager::instance()->allArmies())
            if (HexNode* node = hexMap_ ? hexMap_->nodeAtPos(army->position()) : nullptr)
                markers_->refreshMarker(*node);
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
    framedCards_ = true;
    inputLocked = false;
    const PlayersManager* players = PlayersManager::instance();
    const GameModeSettings* settings = GameModeSettings::instance();
    const wchar_t* nation = TextsManager::instance()->nationName(uint8_t(tribeKey));
    const std::wstring name = nation ? nation : L"";
    if (settings->isHotSeat()) {
        if (timeOver)
            return showCard(message(23), false, leaveCallback);
        if (victory)
            return showCard(settings->isCooperative() ? message(22) : message(54) + L" " + name, false, leaveCallback);
        if (!settings->isCooperative() && players->livingAICount() == 0)
            return;
        if (players->livingHumanCount() > 0)
            return showCard(message(55) + L" " + name, false, nullptr);
        return showCard(message(55) + L" " + name, false, leaveCallback);
    }
    if (victory && !settings->isSandboxMode() && players->livingAICount() > 0)
        return showCard(message(56), true, [](void* screen) { static_cast<CampaignMapScreen*>(screen)->continueAfterEnd(); },
                        [](void* screen) { static_cast<CampaignMapScreen*>(screen)->requestLeave(); });
    showCard(victory ? message(22) : message(23), false, leaveCallback);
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
    if (!loadCampaignWorld(basePath_, setup, world_, loadError_)) {
        std::string error = loadError_;
        showCard(std::wstring(error.begin(), error.end()), false, nullptr);
        GameStateStack::instance()->pop(1);
        return;
    }
    const Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    const int height = renderer && renderer->height() > 0 ? int(renderer->height()) : 768;
    ownedMarkers_ = std::make_unique<CampaignMapMarkers>();
    ownedScroller_ = std::make_unique<MapScroller>(1024, uint16_t(height), world_.hexMap.get(), world_.background.get(),
                                                   [this] { return currentPlayer_; });
    ArmiesManager::instance()->setHexMap(world_.hexMap.get(), ownedScroller_.get());
    setWorld(world_.rules.get(), world_.hexMap.get(), ownedMarkers_.get(), ownedScroller_.get());
    queue_.clear();
    if (world_.hexMap->width() > 0 && world_.hexMap->height() > 0)
        selectNodeAt(world_.hexMap->nodeAt(0, 0));
}

void CampaignMapScreen::destroy()
{
    defaultMode_.setHexMap(nullptr);
    defaultMode_.setAIPlayer(nullptr);
    currentPlayer_ = nullptr;
    selectedNode_ = nullptr;
    selectedArmy_ = nullptr;
    queue_.clear();
    AIManager::instance()->setTurnSink(nullptr);
    if (world_.hexMap)
        world_.hexMap->setOverlay(nullptr);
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
    if (!isLoaded())
        return;
    LayersManager* layers = LayersManager::instance();
    layers->createLayers(kLayerCount);
    markers_->attach();
    hexMap_->setOverlay(markers_);
    world_.background->attach();
    for (Army* army : ArmiesManager::instance()->allArmies())
        army->refreshMapSprite();
    CitiesManager::instance()->createMapSprites();
    if (!currentPlayer_ && !playersChosen_) {
        const std::vector<Player*> playable = PlayersManager::instance()->playablePlayers();
        if (!playable.empty())
            beginWithHumanPlayers(playable.front(), nullptr, false, true);
    } else if (playersChosen_) {
        startFirstTurn(currentPlayer_, false);
    }
    markers_->setViewer(currentPlayer_);
    sceneBuilt_ = true;
    scroller_->update(true);
    world_.background->placeVisibleTiles();
    hexMap_->updateVisibleWindow(true);
    if (currentPlayer_ && isHuman(currentPlayer_)) {
        for (City* city : CitiesManager::instance()->allCities())
            if (HexNode* node = hexMap_->nodeAtPos(city->position()))
                markers_->refreshMarker(*node);
        for (Army* army : ArmiesManager::instance()->allArmies())
            if (HexNode* node = hexMap_->nodeAtPos(army->position()))
                markers_->refreshMarker(*node);
    }
    // Input only while a human plays: a computer's turn keeps it locked.
    inputLocked = !isHuman(currentPlayer_);
}

void CampaignMapScreen::leave()
{
    if (!isLoaded())
        return;
    resetArmySelection();
    CitiesManager::instance()->releaseMapSprites();
    world_.background->detach();
    hexMap_->hideAllVisuals();
    markers_->detach();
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
    world_.background->placeVisibleTiles();
    hexMap_->updateVisibleWindow(false);
    markers_->updateSelection(selectedNode_);
    markers_->animate();
    stepFrame();
}

void CampaignMapScreen::handleInput()
{
    if (!isLoaded() || !isHuman(currentPlayer_))
        return;
    const GInputManager* input = GInputManager::instance();
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    const int delta = timer ? int(timer->frameDelta()) : 0;
    const int dx = input->isHeld(3) ? -1 : input->isHeld(4) ? 1 : 0;
    const int dy = input->isHeld(1) ? -1 : input->isHeld(2) ? 1 : 0;
    scroller_->scrollBy(int16_t(delta * dx), int16_t(delta * dy), true);
    if (input->leftReleased() || input->rightReleased()) {
        const Kestra::Vec2 at = input->buttonPosition;
        if (HexNode* node = hexMap_->nodeAtScreenPoint({at.x, at.y}))
            onNodeClicked(node, input->leftReleased());
    }
    if (input->isPressed(12))
        requestLeave();
    else if (input->isPressed(11))
        confirmEndTurn();
}

void CampaignMapScreen::selectNodeAt(HexNode* node)
{
    if (!node || !hexMap_ || !hexMap_->nodeAt(node->x(), node->y()))
        return;
    if (selectedNode_)
        selectedNode_->setSelected(false, false);
    selectedNode_ = node;
    selectedNode_->setSelected(true, false);
}

void CampaignMapScreen::resetArmySelection()
{
    if (hexMap_)
        hexMap_->clearMarkedNodes();
    selectedArmy_ = nullptr;
}

void CampaignMapScreen::selectArmy(HexNode& node)
{
    resetArmySelection();
    Army* army = node.army();
    selectedArmy_ = army;
    ArmiesManager::instance()->setSelectedArmy(army);
    if (army->canMove()) {
        const ArmyInteractionCostAlg costs(*hexMap_, army->slowestUnitClass(), army->owner());
        ReachedList reached = hexMap_->explorer().reachable(army->position(), costs, army->movementLeft());
        hexMap_->explorer().reset();
        hexMap_->markNodes(std::move(reached), &node);
    }
}

void CampaignMapScreen::onNodeClicked(HexNode* node, bool primary)
{
    if (!node || !hexMap_)
        return;
    Army* army = selectedArmy_ && isRegisteredArmy(selectedArmy_) ? selectedArmy_ : nullptr;
    if (primary && army && node->isMarked() && hexMap_->isFreeForArmy(node->position())) {
        std::vector<uint16_t> path = PathFinder::buildPath(hexMap_->markedRecords(), army->position(), node->position());
        resetArmySelection();
        if (!path.empty())
            queue_.push(std::make_unique<MoveArmyAction>(*hexMap_, army, std::move(path)));
        selectNodeAt(node);
        return;
    }
    if (node->army() && !node->army()->isGarrison() && currentPlayer_ &&
        node->army()->owner() == currentPlayer_->tribeKey()) {
        selectArmy(*node);
        selectNodeAt(node);
        return;
    }
    resetArmySelection();
    selectNodeAt(node);
}

void CampaignMapScreen::leaveToMenu()
{
    GameStateStack* stack = GameStateStack::instance();
    if (stack->size() > 1)
        stack->pop(uint8_t(stack->size() - 1));
}
