// The battle screen.
#include "game/battle/BattleScreen.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/graphics2d/String2D.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/Army.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <array>
#include <cwchar>

namespace {

constexpr uint32_t kTimerFlags = 16;
constexpr uint8_t kTurnNoticeSeconds = 2;

bool armyIsHuman(const Army* army)
{
    const PlayersManager* players = PlayersManager::existing();
    return army && players && players->isHumanKey(army->owner());
}

void resumeTimer(const UiServices& services)
{
    services.settings.resumeBattleTimer();
}

void showHintNow(const UiServices& services, TextId::Tutorial topic)
{
    services.hints.showOnce(topic, false);
}

}  // namespace

BattleScreen::BattleScreen(const BattleServices& services, Army* army, Army* otherArmy,
                           std::unique_ptr<BattleGroundCreator> creator, bool hotSeat)
    : services_(services)
{
    controller_ = std::make_unique<BattleController>(army, otherArmy, std::move(creator), hotSeat, armyIsHuman(army));
    ownerA_ = controller_->firstArmy ? controller_->firstArmy->owner() : 55;
    ownerB_ = controller_->secondArmy ? controller_->secondArmy->owner() : 55;
}

BattleScreen::~BattleScreen() = default;

void BattleScreen::create()
{
    services_.settings.pauseTurnTimer();
    provider_ = std::make_unique<ArmySpriteProvider>();
    provider_->loadBattleAtlases();
    panels_ = std::make_unique<BattleInfoPanels>(services_);
    turnNotice_ = std::make_unique<TimedText>(L"", services_.layers.leftEdge(), services_.layers.topEdge());
    if (Kestra::Graphics2D::String2D* text = turnNotice_->text()) {
        text->setBoxSize(services_.layers.viewWidth() - services_.layers.designX(200.0f), services_.layers.viewHeight());
        text->setFlags(144);
    }
    services_.stack.keepTimerPaused = true;
    single_ = services_.settings.sessionKind() == GameModeSettings::kSingleBattleSession;
}

void BattleScreen::destroy()
{
    // Destroyed without its leave (a stack cleared below another screen): the losses are written
    // back and the pictures freed all the same.
    if (entered_ && !written_)
        leave();
    turnNotice_.reset();
    sprites_.reset();
    background_.reset();
    panels_.reset();
    controller_.reset();
    if (provider_)
        provider_->unloadBattleAtlases();
    provider_.reset();
    services_.stack.keepTimerPaused = false;
    services_.settings.resumeTurnTimer();
}

void BattleScreen::enter()
{
    if (entered_)
        return;
    entered_ = true;
    BattleController& battle = *controller_;
    TextsManager* texts = &services_.texts;
    BottomMenu* bar = &services_.bottomMenu;
    if (single_) {
        bar->setButton2(texts->uiText(kLeaveText), [this] { askLeave(); });
        bar->showButton2();
    }
    bar->setButton3(texts->uiText(kEndDeploymentText), [this] { askEndDeployment(); });
    bar->showButton3();

    services_.layers.createLayers(kLayers);
    services_.menus.setFont(services_.layers.mainFont());
    AtlasesManager* atlases = &services_.atlases;
    atlases->load(kBattleBG);
    background_ = atlases->createBackground(kBackgroundScreen, AtlasesManager::kNoVariant);
    services_.layers.setBackground(background_->item(0), background_->item(1));

    // Side A's pictures are the left-hand zone's (side 1), side B's the right-hand one's, whichever
    // army came first.
    const int leftOwner = battle.ownerOfSide(1);
    const int rightOwner = battle.ownerOfSide(0);
    provider_->setSideA(services_.players.armySideOfKey(leftOwner));
    provider_->setSideB(services_.players.armySideOfKey(rightOwner));
    provider_->createHitEffects();
    provider_->createSelectionMarkers();
    panels_->build(kPanelLayer, leftOwner, rightOwner, provider_.get());

    BattleBoard& board = battle.board();
    sprites_ = std::make_unique<BattleSprites>(services_, board, *provider_);
    sprites_->setZoneOwners(rightOwner, leftOwner);
    board.setInfoPanels(panels_.get());
    board.setShowMoveRange(services_.settings.showMoveRange());
    showHintNow(services_, TextId::Tutorial::Battlefield);
    showHintNow(services_, TextId::Tutorial::Deployment);
    battle.enter();
    provider_->setTileVariant(battle.alternativeTiles);
    sprites_->paintHexes();
    services_.sounds.playMusic(battle.musicTrack);

    if (services_.settings.hasBattleTimer()) {
        timerLabel_ = new Kestra::Graphics2D::String2D();
        timerLabel_->setFont(services_.layers.mainFont().get());
        timerLabel_->setScale(0.7f, 0.7f);
        timerLabel_->setBoxSize(services_.layers.designX(100.0f) / 0.7f, services_.layers.designY(30.0f) / 0.7f);
        timerLabel_->setFlags(kTimerFlags);
        timerLabel_->setColour(255, 255, 255, 255);
        timerLabel_->setPosition(services_.layers.leftEdge() + services_.layers.designX(190.0f), services_.layers.topEdge());
        services_.layers.addShape(kPanelLayer, timerLabel_.get());
        services_.settings.restartBattleTimer();
    }
    services_.sounds.stopWalkLoop();
    turnsSeen_ = battle.turnSwitches;
    // Two humans at one machine: the first of them to deploy is called to the seat.
    if (battle.hotSeat)
        showHandOver();
}

void BattleScreen::leave()
{
    if (!entered_ || written_)
        return;
    written_ = true;
    // The cards and menus still queued hold this screen in their callbacks.
    services_.dialog.withdraw(this);
    services_.menus.reset();
    if (timerLabel_) {
        services_.layers.removeShape(kPanelLayer, timerLabel_.get());
        timerLabel_ = nullptr;
    }
    if (turnNotice_ && turnNotice_->isActive())
        turnNotice_->finish();
    BattleController& battle = *controller_;
    battle.writeResults();
    battle.board().setInfoPanels(nullptr);
    for (std::vector<BattleUnit*>* units : {&battle.firstUnits, &battle.secondUnits})
        for (BattleUnit* unit : *units)
            unit->releaseSprites();
    sprites_.reset();
    provider_->unloadSideA();
    provider_->unloadSideB();
    provider_->releaseEffects();
    provider_->removeSelectionMarkers();
    panels_->release();
    services_.atlases.unload(kBattleBG);
    services_.sounds.stopWalkLoop();
    services_.layers.clearLayers();
    services_.layers.releaseBackground();
    background_.reset();
}

void BattleScreen::render()
{
    // Under a card the battle stands still, its panels too: a panel on its way in or out stands
    // where it was going, not across the window's edge with its lines cut, for as long as the card.
    if (services_.dialog.shown && panels_)
        panels_->settle();
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
        renderer->clear();
    services_.layers.submitBackground();
    services_.layers.submitLayers();
    // A unit's orders, opened by a right click, over the board.
    services_.menus.render();
}

void BattleScreen::popSelf()
{
    if (leaving_)
        return;
    leaving_ = true;
    services_.input.shownNoLonger(this);
    controller_->state = BattleController::Leaving;
    services_.stack.pop(1);
}

void BattleScreen::update()
{
    if (leaving_ || !entered_)
        return;
    BattleController& battle = *controller_;
    const BattleController::State before = battle.state;
    if (const Kestra::Timer* timer = Kestra::getBase()->timer)
        battle.board().clock().frameMilliseconds = timer->frameDelta();
    battle.update();
    if (battle.turnSwitches != turnsSeen_) {
        turnsSeen_ = battle.turnSwitches;
        // Two humans at one machine: the seat changes hands at every turn, as at the deployment, and
        // the card that calls the side to the seat says whose turn it is: no banner says it again.
        if (battle.hotSeat)
            showHandOver();
        else
            showTurnNotice();
        // A human's turn begins with the whole time.
        if (battle.currentSide != battle.computerSide && services_.settings.hasBattleTimer()) {
            services_.settings.restartBattleTimer();
            services_.settings.resumeBattleTimer();
        }
    }
    // The computer's side is done: the human's clock runs again.
    if (before == BattleController::ComputerPlays && battle.state == BattleController::HumanPlays)
        services_.settings.resumeBattleTimer();
    if (battle.board().turn().battleOver() && !summaryShown_)
        showSummary();
    // The result's lines stand grey until a key or click leaves it, white from then on.
    if (Kestra::Graphics2D::String2D* summary = summaryShown_ ? provider_->resultSummary() : nullptr) {
        const uint8_t shade = services_.input.takingInput() ? 255 : 150;
        summary->setColour(shade, shade, shade, 255);
    }
    if (sprites_)
        sprites_->update();
    // A unit that fell this frame (in the computer's turn, or the battle's last blow) leaves the
    // panels, which the hover alone would not tell while no input comes.
    panels_->refresh();
    panels_->animate();
    if (turnNotice_)
        turnNotice_->update();
    if (!battle.board().turn().battleOver())
        updateTimer();
    // The board reads the pointer only in the frames whose input it takes: in the others (the
    // computer's turn, a unit's move or shot, the result) no tooltip is left naming what lay under
    // the pointer when they began.
    if (services_.stack.inputLocked() || battle.board().turn().battleOver())
        services_.input.setTooltip(L" ");
}

void BattleScreen::updateTimer()
{
    GameModeSettings* s = &services_.settings;
    BattleController& battle = *controller_;
    BattleBoard& board = battle.board();
    if (!s->hasBattleTimer())
        return;
    if (battle.state == BattleController::Deployment) {
        s->pauseBattleTimer();
        return;
    }
    if (!s->isBattleTimerPaused())
        if (const Kestra::Timer* timer = Kestra::getBase()->timer)
            s->setBattleTimeLeft(s->battleTimeLeft() - timer->frameDelta());
    const bool humanMoves = battle.currentSide != battle.computerSide || battle.hotSeat;
    if (((battle.currentSide != battle.computerSide && !board.turn().allDoneRequested()) || battle.hotSeat) &&
        s->battleTimeLeft() > 0.0f && timerLabel_) {
        const int seconds = int(s->battleTimeLeft() / 1000.0f);
        if (seconds != lastSecond_) {
            lastSecond_ = seconds;
            const wchar_t* label = services_.texts.labelText(kTimerLabel);
            std::array<wchar_t, 64> text{};
            std::swprintf(text.data(), text.size(), L"%ls\n%d", label ? label : L"", seconds);
            timerLabel_->setText(text.data());
        }
    }
    // Time is up in a human's turn: the turn ends by itself.
    if (humanMoves && battle.state == BattleController::HumanPlays && !board.turn().allDoneRequested() &&
        s->battleTimeLeft() <= 0.0f) {
        services_.menus.closeAll();
        endTurn();
    }
}

void BattleScreen::showTurnNotice()
{
    if (!turnNotice_)
        return;
    BattleController& battle = *controller_;
    const int owner = battle.ownerOfSide(battle.currentSide);
    const wchar_t* nation = owner >= 0 && owner < 256 ? services_.texts.nationName(uint8_t(owner)) : nullptr;
    std::array<wchar_t, 256> text{};
    services_.texts.formatMessage(text.data(), text.size(), kTurnMessage, nation ? nation : L"");
    if (Kestra::Graphics2D::String2D* shape = turnNotice_->text())
        shape->setText(text.data());
    turnNotice_->show(kNoticeLayer, kTurnNoticeSeconds);
}

std::wstring BattleScreen::summaryText() const
{
    const BattleController& battle = *controller_;
    const TextsManager* texts = &services_.texts;
    const auto nation = [&](uint8_t side) {
        const int owner = battle.ownerOfSide(side);
        const wchar_t* name = owner >= 0 && owner < 256 ? texts->nationName(uint8_t(owner)) : nullptr;
        return name ? name : L"";
    };
    const auto losses = [](const std::vector<BattleUnit*>& units, int& lost) {
        lost = int(std::count_if(units.begin(), units.end(), [](const BattleUnit* unit) { return unit->men <= 0; }));
        return int(units.size());
    };
    std::wstring text;
    std::array<wchar_t, 256> line{};
    const uint8_t winner = battle.board().turn().winnerSide();
    if (winner != 255) {
        texts->formatMessage(line.data(), line.size(), kWinnerMessage, nation(winner));
        text = line.data();
        text += L"\n";
    }
    int firstLost = 0, secondLost = 0;
    const int firstCount = losses(battle.firstUnits, firstLost);
    const int secondCount = losses(battle.secondUnits, secondLost);
    const uint8_t firstSide = battle.firstUnits.empty() ? uint8_t(!battle.computerSide) : battle.firstUnits.front()->side;
    line.fill(0);
    texts->formatMessage(line.data(), line.size(), kLossesMessage, nation(firstSide), firstLost, firstCount,
                         nation(uint8_t(!firstSide)), secondLost, secondCount);
    return text + line.data();
}

void BattleScreen::showSummary()
{
    summaryShown_ = true;
    // Under the result any key or click leaves the battle: the bar's buttons act on nothing now.
    // It came by itself (the last blow, the automatic resolution): a key or click made before the
    // player can have read it (a second click on Auto-resolve) does not leave it.
    services_.bottomMenu.holdButtons();
    services_.input.showingSomethingToRead(this);
    provider_->showBattleSummary(summaryText());
}

void BattleScreen::showHandOver()
{
    BattleController& battle = *controller_;
    const int owner = battle.ownerOfSide(battle.currentSide);
    const wchar_t* nation = owner >= 0 && owner < 256 ? services_.texts.nationName(uint8_t(owner)) : nullptr;
    std::array<wchar_t, 256> text{};
    services_.texts.formatMessage(text.data(), text.size(), kTurnMessage, nation ? nation : L"");
    services_.dialog.showCard({.text = std::wstring(text.data()), .owner = this});
}

void BattleScreen::handleInput()
{
    if (leaving_ || !entered_)
        return;
    GInputManager* input = &services_.input;
    BattleController& battle = *controller_;
    BattleBoard& board = battle.board();
    if (board.turn().battleOver()) {
        if (input->anyPressed() || input->leftPressed())
            leaveBattle();
        return;
    }
    if (board.handleKeys(battle.state == BattleController::HumanPlays, battle.currentSide))
        return;
    // Enter asks to end the turn or the deployment; Space, pressed to get through cards, does not.
    if (input->isPressed(InputAction::Enter)) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        if (battle.state == BattleController::HumanPlays)
            askEndTurn();
        else if (battle.state == BattleController::Deployment)
            askEndDeployment();
        return;
    }
    if (single_ && input->isPressed(InputAction::Escape))
        return;
    const float x = input->pointerPosition.x, y = input->pointerPosition.y;
    const bool deploying = battle.state == BattleController::Deployment;
    const bool humanSide = battle.currentSide != battle.computerSide;
    board.onHover(x, y, !deploying);
    panels_->updateTooltips(x, y);
    const bool onCycle = panels_->hitLeftCycleButton(x, y) || panels_->hitRightCycleButton(x, y);
    if (input->leftPressed()) {
        if (!deploying && panels_->hitLeftCycleButton(x, y))
            board.cycle(true, battle.currentSide);
        else if (!deploying && panels_->hitRightCycleButton(x, y))
            board.cycle(false, battle.currentSide);
        else if (deploying && humanSide)
            board.onMouseClick(0, battle.currentSide, x, y, true);
    }
    if (input->leftHeld() && !onCycle && deploying && humanSide)
        board.dragFollow(x, y);
    if (input->leftReleased() && !onCycle && !(deploying && !humanSide))
        board.onMouseClick(battle.state, battle.currentSide, x, y, true);
    if (input->rightReleased() && !deploying)
        board.onMouseClick(battle.state, battle.currentSide, x, y, false);
}

void BattleScreen::showCard(TextId::Message message, std::function<void()> ok, std::function<void()> cancel)
{
    std::array<wchar_t, 256> text{};
    services_.texts.formatMessage(text.data(), text.size(), message);
    services_.dialog.showCard({.text = std::wstring(text.data()),
                                        .buttons = RUSureDialogRequest::OkAndCancel,
                                        .onOk = std::move(ok),
                                        .onCancel = std::move(cancel),
                                        .owner = this});
}

void BattleScreen::askEndTurn()
{
    if (leaving_ || controller_->state != BattleController::HumanPlays)
        return;
    services_.settings.pauseBattleTimer();
    showCard(kEndTurnMessage, [this] { endTurn(); }, [this] { resumeTimer(services_); });
}

void BattleScreen::askEndDeployment()
{
    if (leaving_ || controller_->state != BattleController::Deployment)
        return;
    showCard(kEndDeploymentMessage, [this] { endDeployment(); }, nullptr);
}

void BattleScreen::askLeave()
{
    if (leaving_)
        return;
    services_.settings.pauseBattleTimer();
    showCard(kLeaveMessage, [this] { leaveBattle(); }, [this] { resumeTimer(services_); });
}

void BattleScreen::endTurn()
{
    BattleController& battle = *controller_;
    if (leaving_ || battle.state != BattleController::HumanPlays)
        return;
    battle.endTurn();
    if (services_.settings.hasBattleTimer() && battle.currentSide != battle.computerSide) {
        services_.settings.restartBattleTimer();
        services_.settings.pauseBattleTimer();
    }
}

void BattleScreen::endDeployment()
{
    BattleController& battle = *controller_;
    if (leaving_ || battle.state != BattleController::Deployment)
        return;
    battle.endDeployment();
    TextsManager* texts = &services_.texts;
    BottomMenu* bar = &services_.bottomMenu;
    // The second hot-seat player deploys now, once the seat has changed hands.
    if (battle.state == BattleController::Deployment) {
        showHandOver();
        return;
    }
    // The battle has started.
    bar->setButton3(texts->uiText(kEndTurnText), [this] { askEndTurn(); });
    bar->showButton3();
    if (!single_ && !battle.hotSeat) {
        bar->setButton2(texts->uiText(kAutoResolveText), [this] { autoResolve(); });
        bar->showButton2();
    }
    showHintNow(services_, TextId::Tutorial::Orders);
    showHintNow(services_, TextId::Tutorial::GroundAndClasses);
}

void BattleScreen::autoResolve()
{
    BattleController& battle = *controller_;
    if (leaving_ || battle.state == BattleController::Deployment || battle.board().turn().battleOver())
        return;
    battle.autoResolve();
}

void BattleScreen::leaveBattle()
{
    popSelf();
}
