// The campaign map screen: loading, the scene, the frame, the screen modes, notices and saving.
#include "game/campaign/CampaignMapScreen.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "engine/text/WideString.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/campaign/ArmyCommandsImpl.h"
#include "game/campaign/ArmyFigure.h"
#include "game/campaign/CampaignMapMarkers.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMenu.h"
#include "game/campaign/CityMapView.h"
#include "game/campaign/HexMarks.h"
#include "game/campaign/MapBackground.h"
#include "game/campaign/MapScroller.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SaveFailureText.h"
#include "game/saves/SavesManager.h"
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
#include "game/world/WorldReport.h"

#include <algorithm>

namespace {

// Screen pixels between the save menu and the campaign menu's panel.
constexpr int kSaveMenuGap = 4;
// The campaign's music while the map is shown, and the menu's once the campaign is over.
constexpr int kCampaignMusic = 0;
constexpr int kMenuMusic = 1;

}  // namespace

CampaignMapScreen::CampaignMapScreen(const CampaignServices& services, std::string basePath, bool continueFromSave)
    : services_(services), basePath_(std::move(basePath)), continueFromSave_(continueFromSave),
      defaultMode_(services.ai), queue_(services.ai), cityMapView_(std::make_unique<CityMapView>(services.cities)),
      hexMarks_(std::make_unique<HexMarks>()), positioningMode_(*this, services), attackMode_(*this, *this, services),
      cityManagementMode_(*this, *this, services), mergeMode_(*this, services), peekMode_(*this, services),
      splitMode_(*this, services), currentMode_(&defaultMode_), turns_(*this, services, services.settings.isHotSeat()),
      interaction_(*this, services), input_(*this, services)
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
    services_.ai.setTurnSink(&turns_);
    if (services_.cities.armyCommands() == armyCommands_.get())
        services_.cities.setArmyCommands(nullptr);
    armyCommands_.reset();
    if (map) {
        armyCommands_ = std::make_unique<ArmyCommandsImpl>(services_, *map, *this, scroller, *this, interaction_);
        services_.cities.setArmyCommands(armyCommands_.get());
    }
}

void CampaignMapScreen::stepFrame()
{
    // Walks and the computers' thinking go on in the default mode only.
    if (currentMode_)
        currentMode_->tick();
    if (scroller_)
        scroller_->update();
    queue_.pump();
}

void DefaultCampaignMapScreenMode::tick()
{
    if (hexMap_)
        hexMap_->updateArmyMove();
    if (ai_)
        aiManager_.stepAI(ai_);
}

// The screen's life: loading, the scene, input and the frame.

void CampaignMapScreen::create()
{
    turns_.setFramedCards(true);
    auto background = [this](uint8_t w, uint8_t h) {
        return MapBackground::forRunningCampaign(w, h, services_.settings.campaignId());
    };
    CampaignLoadSetup setup;
    setup.backgroundFactory = background;
    setup.turnListener = &turns_;
    GameModeSettings& settings = services_.settings;
    if (continueFromSave_) {
        // The save is read while the map is: its players, cities and armies; the computer players
        // and the AI's relations follow once the AI knows the map.
        settings.setLoadingSave(true);
        setup.loadSave = [this, &settings] {
            const SavesManager::LoadResult result = services_.saves.loadGame(
                settings.currentSlot(), [this](Player* first, Player* second, SavesManager::SavedHumans saved) {
                    turns_.beginWithHumanPlayers(first, second,
                                                 {.deferStart = saved.loaded, .firstPlays = saved.savedByFirst});
                });
            if (result != SavesManager::LoadResult::Ok) {
                loadError_ = SavesManager::describe(result);
                loadErrorText_ = turns_.message(TextId::Message::SavedGameDamaged);
            }
            return result == SavesManager::LoadResult::Ok;
        };
    }
    bool loaded = loadCampaignWorld(services_, basePath_, setup, world_, loadError_);
    if (loaded && continueFromSave_ && !services_.saves.finishLoad()) {
        loadError_ = "The saved game's computer players could not be restored";
        loadErrorText_ = turns_.message(TextId::Message::SavedGameDamaged);
        unloadCampaignWorld(services_, world_);
        loaded = false;
    }
    // A new campaign is no longer a saved one; a continued one stays marked for the way back.
    settings.setLoadingSave(continueFromSave_);
    // The slot read: a kept copy goes on in another.
    const uint8_t slotRead = settings.currentSlot();
    if (loaded && continueFromSave_)
        keepContinuedCopy();
    if (!loaded) {
        turns_.forgetPlayers();
        // A save that does not hold is said in the game's words; a campaign file at fault by name.
        turns_.showCard(loadErrorText_.empty() ? Kestra::wideFromUtf8(loadError_) : loadErrorText_, false, nullptr);
        services_.stack.pop(1);
        return;
    }
    if (continueFromSave_)
        WorldReport::saveLoaded(slotRead);
    const Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    const int height = renderer && renderer->height() > 0 ? int(renderer->height()) : 768;
    ownedMarkers_ = std::make_unique<CampaignMapMarkers>(services_);
    ownedScroller_ = std::make_unique<MapScroller>(services_, 1024, uint16_t(height), world_.hexMap.get(),
                                                   world_.background.get(), [this] { return turns_.currentPlayer(); });
    // The campaign menu docks over the view's right edge: the map's last columns scroll out from
    // under it.
    AtlasesManager& atlases = services_.atlases;
    if (atlases.isLoaded(AtlasesManager::kInterface)) {
        const float panel = atlases.frameSize(AtlasesManager::kInterface, CampaignMenu::kPanelFrame).x;
        const int covered = services_.layers.toPixelsX(panel) - CampaignMenu::kDockedOverlap;
        ownedScroller_->setCoveredRight(uint16_t(std::max(0, covered)));
    }
    // The scroller made above is the map's camera; the armies ask the map for it.
    services_.armies.setHexMap(world_.hexMap.get());
    // Battles are fought on the battlegrounds of this map's hexes for as long as the screen lives.
    services_.grounds.bindMap(world_.hexMap.get());
    setWorld(world_.rules.get(), world_.hexMap.get(), ownedMarkers_.get(), ownedScroller_.get());
    panels_ = std::make_unique<CampaignMapPanels>(*this, services_);
    queue_.clear();
    enterDefaultMode();
    if (world_.hexMap->width() > 0 && world_.hexMap->height() > 0)
        interaction_.selectNodeAt(world_.hexMap->nodeAt(0, 0));
}

void CampaignMapScreen::destroy()
{
    defaultMode_.setHexMap(nullptr);
    defaultMode_.setAIPlayer(nullptr);
    currentMode_ = &defaultMode_;
    interaction_.clear();
    turns_.forgetPlayers();
    queue_.clear();
    unbindBattleGrounds();
    services_.ai.setTurnSink(nullptr);
    if (services_.cities.armyCommands() == armyCommands_.get())
        services_.cities.setArmyCommands(nullptr);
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
    unloadCampaignWorld(services_, world_);
    services_.sounds.playMusic(kMenuMusic);
}

void CampaignMapScreen::enter()
{
    // The "Loading..." of the screen that pushed this one has been drawn; the map shows now.
    turns_.restoreBanner();
    if (!isLoaded())
        return;
    // Coming back to the map (from a city, the options or a battle) frames no card on the splash
    // picture: the cards that follow are about the map, and stand over it. Only a campaign's
    // start, from create, frames its first cards.
    LayersManager& layers = services_.layers;
    layers.createLayers(kLayerCount);
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->setFont(layers.mainFont());
    markers_->attach();
    hexMap_->setOverlay(markers_);
    hexMarks_->createMapSprites(*hexMap_);
    if (currentMode_)
        currentMode_->onReturn();
    world_.background->attach();
    ArmyFigure::showArmiesOnMap();
    ArmyFigure::refreshMapSprites();
    cityMapView_->createMapSprites();
    turns_.choosePlayers(continueFromSave_);
    markers_->setViewer(turns_.currentPlayer());
    sceneBuilt_ = true;
    scroller_->update(true);
    world_.background->placeVisibleTiles();
    hexMap_->updateVisibleWindow(true);
    panels_->enter();
    // The names keep clear of the panels just put on the screen.
    cityMapView_->setNameBounds(panels_->nameBounds());
    turns_.refreshHumanMarkers();
    // Also after a sub-screen: a city plays its own music, and a battle's result stops the music.
    services_.sounds.playMusic(kCampaignMusic);
    // Input only while a human plays: a computer's turn keeps it locked.
    services_.stack.lockInput(!turns_.humanPlays());
    interaction_.reselect();
}

void CampaignMapScreen::leave()
{
    if (!isLoaded())
        return;
    // Another screen over the map, or the map gone: an army waiting to be placed goes back first.
    giveBackHeldUnits();
    interaction_.resetArmySelection();
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->reset();
    cityMapView_->releaseMapSprites();
    world_.background->detach();
    hexMap_->hideAllVisuals();
    ArmyFigure::releaseMapSprites();
    hexMarks_->releaseMapSprites();
    markers_->detach();
    panels_->leave();
    services_.layers.clearLayers();
    turns_.hideBanner();
    sceneBuilt_ = false;
}

void CampaignMapScreen::render()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    if (renderer)
        renderer->clear();
    // A card asks or tells something else while the map stands still under it: no hover card is
    // left there; the next update brings it back for whatever is under the pointer then.
    if (services_.dialog.shown && panels_ && panels_->nodeInfo().kind() != CampaignNodeInfo::KindNone)
        panels_->nodeInfo().hide();
    services_.layers.submitLayers();
    if (ContextMenuManager* menus = ContextMenuManager::existing())
        menus->render();
}

void CampaignMapScreen::update()
{
    if (turns_.takeLeaveRequest()) {
        leaveToMenu();
        return;
    }
    if (!isLoaded())
        return;
    services_.dialog.keepScreenUpdating = false;
    TutorialHintsManager& hints = services_.hints;
    hints.showOnce(TextId::Tutorial::CampaignMap, turns_.framedCards());
    world_.background->placeVisibleTiles();
    hexMap_->updateVisibleWindow(false);
    markers_->updateSelection(interaction_.selectedNode());
    if (panels_)
        panels_->update();
    stepFrame();
    if (rules_ && rules_->yearsElapsed() == 1)
        hints.showOnce(TextId::Tutorial::NewYear, turns_.framedCards());
    turns_.checkTurnLimits();
}

// Controller.

void CampaignMapScreen::giveBackHeldUnits()
{
    // The placing's cancel comes back here through enterDefaultMode with the army already gone.
    if (currentMode_ == &positioningMode_ && positioningMode_.army())
        positioningMode_.cancel();
}

void CampaignMapScreen::switchMode(CampaignMapScreenMode& mode)
{
    // Whatever comes next (the end of a turn, a save, a sub-screen's mode or another placing), an
    // army still waiting to be placed gives its units back as the placing is left.
    giveBackHeldUnits();
    currentMode_ = &mode;
}

void CampaignMapScreen::enterDefaultMode()
{
    switchMode(defaultMode_);
    defaultMode_.setHexMap(hexMap_);
    interaction_.resetInteraction(nullptr);
    defaultMode_.enter();
}

void CampaignMapScreen::enterSplitArmiesMode(Army* army, uint8_t fromCity)
{
    switchMode(splitMode_);
    splitMode_.setArmies(army, army ? army->owner() : 55, fromCity);
    splitMode_.enter();
}

void CampaignMapScreen::enterPeekArmiesModeWith(Army* army, uint8_t fromCity)
{
    switchMode(peekMode_);
    peekMode_.setArmy(army, fromCity);
    peekMode_.enter();
}

void CampaignMapScreen::enterMergeArmiesMode(Army* first, Army* second, uint8_t garrison)
{
    switchMode(mergeMode_);
    mergeMode_.setArmies(first, second, garrison);
    mergeMode_.enter();
}

bool CampaignMapScreen::enterArmyPositioningMode(std::unique_ptr<Army> army, uint16_t origin)
{
    switchMode(positioningMode_);
    positioningMode_.setArmy(hexMap_, std::move(army), origin);
    positioningMode_.enter();
    return !positioningMode_.wasCancelled();
}

void CampaignMapScreen::enterAttackMode(Army* attacker, Army* defender, HexNode* node)
{
    attackMode_.setBattle(attacker, defender, node);
    const PlayersManager& players = services_.players;
    if (attacker && defender && !players.isHumanKey(attacker->owner()) && players.isHumanKey(defender->owner())) {
        City* city = defender->isGarrison() && node ? node->city() : nullptr;
        announceAttack(attacker->owner(), defender->owner(), city, AttackNotice::BeforeAttack);
        return;
    }
    switchMode(attackMode_);
    attackMode_.enter();
}

void CampaignMapScreen::enterCityManagementMode(City* city, uint8_t viewOnly)
{
    switchMode(cityManagementMode_);
    cityManagementMode_.setCityMode(city, viewOnly);
    cityManagementMode_.enter();
}

// Logics manager.

// Notices, cycling, leaving and saving.

void CampaignMapScreen::announceAttack(GameData::TribeKey attackerKey, GameData::TribeKey defenderKey, City* city,
                                       AttackNotice notice)
{
    const TextsManager& texts = services_.texts;
    auto nation = [&texts](int key) {
        const wchar_t* name = texts.nationName(uint8_t(key));
        return name ? name : L"";
    };
    std::wstring cityName;
    if (city)
        cityName = Kestra::wideFromUtf8(city->name()).substr(0, 24);
    wchar_t buffer[256] = {};
    if (services_.players.livingHumanCount() < 2) {
        if (!city)
            texts.formatMessage(buffer, 256, TextId::Message::NationAttacksYourArmy, nation(attackerKey));
        else
            texts.formatMessage(buffer, 256,
                                notice == AttackNotice::CityTaken ? TextId::Message::NationTookYourCity
                                                                  : TextId::Message::NationAttacksYourCity,
                                nation(attackerKey), cityName.c_str());
    } else if (city) {
        texts.formatMessage(buffer, 256, TextId::Message::NationAttacksNationCity, nation(attackerKey),
                            nation(defenderKey), cityName.c_str());
    } else {
        texts.formatMessage(buffer, 256, TextId::Message::NationAttacksNationArmy, nation(attackerKey),
                            nation(defenderKey));
    }
    RUSureDialogRequest::Callback attack;
    if (notice == AttackNotice::BeforeAttack)
        attack = [this] {
            switchMode(attackMode_);
            attackMode_.enter();
        };
    services_.dialog.showCard({.text = buffer, .onOk = std::move(attack), .owner = this});
}

void CampaignMapScreen::announceCapture(GameData::TribeKey attackerKey, GameData::TribeKey formerOwnerKey,
                                        const City& city)
{
    const PlayersManager& players = services_.players;
    const bool attackerHuman = players.isHumanKey(attackerKey);
    const bool formerHuman = players.isHumanKey(formerOwnerKey);
    if (!attackerHuman && !formerHuman)
        return;
    if (!attackerHuman && players.livingHumanCount() < 2) {
        announceAttack(attackerKey, formerOwnerKey, const_cast<City*>(&city), AttackNotice::CityTaken);
        return;
    }
    const TextsManager& texts = services_.texts;
    auto nation = [&texts](int key) {
        const wchar_t* name = texts.nationName(uint8_t(key));
        return name ? name : L"";
    };
    const std::wstring cityName = Kestra::wideFromUtf8(city.name()).substr(0, 24);
    wchar_t buffer[256] = {};
    if (players.livingHumanCount() < 2)
        texts.formatMessage(buffer, 256, TextId::Message::CityTaken, cityName.c_str());
    else
        texts.formatMessage(buffer, 256, TextId::Message::NationTookCityFrom, nation(attackerKey), cityName.c_str(),
                            nation(formerOwnerKey));
    turns_.showCard(buffer, false, nullptr);
}

void CampaignMapScreen::refreshMinimap()
{
    if (panels_ && panels_->minimap().isBuilt())
        panels_->minimap().rebuildCities();
}

void CampaignMapScreen::refreshNodeInfo()
{
    if (panels_)
        panels_->nodeInfo().refresh(turns_.currentPlayer(), interaction_.selectedNode());
}

void CampaignMapScreen::saveGame()
{
    if (!turns_.currentPlayer())
        return;
    ContextMenuManager& menus = services_.menus;
    const Kestra::Vec2 at = services_.input.pointerPosition;
    ContextMenuLevel* level = menus.open(at.x, at.y, L"", 1);
    if (!level)
        return;
    // The slots as they stand now: another copy of the game may have saved since.
    services_.saves.refreshSlots();
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
        level->addOption(
            menus.makeOption({.text = saveRowText(slot).c_str(), .choice = [this, slot] { saveInto(slot); }}));
    const wchar_t* cancel = services_.texts.uiText(TextId::Ui::Cancel);
    level->addOption(menus.makeOption({.text = cancel ? cancel : L""}));
    // Beside the campaign menu, not over it: every button's caption stays readable.
    if (panels_)
        if (const SpriteHandle* panel = panels_->menu().panel())
            menus.keepLeftOf(panel->x() - services_.layers.toCameraX(kSaveMenuGap));
    // The button acts on the press; the release still to come is as old as the press, made before
    // the menu was shown, so it chooses none of the rows that open under the pointer.
    menus.show();
}

std::wstring CampaignMapScreen::saveRowText(uint8_t slot) const
{
    const GameModeSettings& settings = services_.settings;
    const TextsManager& texts = services_.texts;
    const int campaign = settings.slotCampaignId(slot);
    const wchar_t* name = campaign == GameModeSettings::kNoCampaign ? texts.uiText(TextId::Ui::EmptySlot)
                                                                    : texts.campaignTitle(uint8_t(campaign));
    std::wstring row = std::to_wstring(slot + 1) + L". " + (name ? name : L"");
    if (slot == settings.currentSlot()) {
        const wchar_t* autosave = texts.uiText(TextId::Ui::Autosave);
        row += L" (" + std::wstring(autosave ? autosave : L"") + L")";
    }
    return row;
}

void CampaignMapScreen::saveInto(uint8_t slot)
{
    const GameModeSettings& settings = services_.settings;
    if (!turns_.currentPlayer() || slot >= GameModeSettings::kSlotCount)
        return;
    // Another slot's game, or the campaign's own slot once it shows another copy's game there.
    const bool ownTaken = slot == settings.currentSlot() && services_.saves.holdsAnotherGame(slot);
    if ((slot != settings.currentSlot() && settings.slotCampaignId(slot) != GameModeSettings::kNoCampaign) ||
        ownTaken) {
        pendingSaveSlot_ = slot;
        turns_.ask(turns_.message(TextId::Message::ReplaceSavedGame),
                   [this] { writeSave(pendingSaveSlot_, {.replacingShown = true}); }, true);
        return;
    }
    writeSave(slot, {});
}

void CampaignMapScreen::writeSave(uint8_t slot, SavesManager::SaveIntent intent)
{
    if (!turns_.currentPlayer() || slot >= GameModeSettings::kSlotCount)
        return;
    // A copy in another slot: the campaign goes on in its own, where the autosave writes, unless
    // another copy's game stands there now.
    const SavesManager::SaveResult saved = services_.saves.saveFromMenu(slot, turns_.currentPlayer()->id(), intent);
    services_.settings.setCurrentSlot(saved.campaignSlot);
    // What the save found in the folder (a damaged list kept aside) is said on its card.
    std::wstring text = saved ? turns_.message(TextId::Message::GameSaved) : saveFailedText(services_.texts, saved);
    for (const std::wstring& notice : noticeTexts(services_.texts, services_.saves.takeSettingsNotice()))
        text += L"\n" + notice;
    // Said over the map the game was saved from.
    services_.dialog.showCard({.text = std::move(text), .owner = this});
}

void CampaignMapScreen::keepContinuedCopy()
{
    GameModeSettings& settings = services_.settings;
    const uint8_t copy = settings.currentSlot();
    if (!services_.saves.loadedKeptCopy())
        return;
    uint8_t own = GameModeSettings::kNoSlot;
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount && own == GameModeSettings::kNoSlot; ++slot)
        if (settings.slotCampaignId(slot) == GameModeSettings::kNoCampaign)
            own = slot;
    settings.setCurrentSlot(own);
    // Slots are counted from 1, as the save menu's rows are.
    wchar_t text[256] = {};
    if (own < GameModeSettings::kSlotCount)
        services_.texts.formatMessage(text, 256, TextId::Message::KeptCopyGoesOn, copy + 1, own + 1);
    else
        services_.texts.formatMessage(text, 256, TextId::Message::KeptCopyNoSlotFree, copy + 1);
    turns_.showCard(text, false, nullptr);
}

void CampaignMapScreen::leaveToMenu()
{
    // Back over the front-end screens that led here, whichever they were, to the marked main menu.
    GameStateStack& stack = services_.stack;
    stack.popTo(stack.marked());
}
