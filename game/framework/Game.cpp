// The game object.
#include "game/framework/Game.h"

#include "engine/base/Base.h"
#include "engine/config/IniFile.h"
#include "engine/core/GameRandom.h"
#include "engine/files/FilesystemManager.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/MessageBox.h"
#include "engine/render/Renderer.h"
#include "game/ai/AIManager.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/battle/BattleRandom.h"
#include "game/battle/TacticalAI.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TamarokSchemaBuilder.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TransitionOverlay.h"
#include "game/framework/TuningParams.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CampaignSubScreenMakers.h"
#include "game/screens/LogoScreen.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"

#include <array>
#include <ctime>

// Brings the game's services up, runs its frames and takes the services down again. init builds in
// order of need and stops at the first missing file; initFailed tells shutdown when it stopped
// before most services were made. update offers the input to the dialog, the menus and at last the
// current screen of GameStateStack, then forgets it and moves everything on, and render draws the
// same parts from the screen up to the cursor. The lock declared here keeps input from the menus
// and the screen, but not from the dialog.
bool inputLocked = false;

namespace {

// Makes the table row of a singleton: its name, a test whether it exists and its deletion. The
// test goes through existing(), so asking does not create the service.
template <class T>
constexpr Game::ServiceRank rank(const char* name)
{
    return {name, [] { return T::existing() != nullptr; }, [] { T::destroy(); }};
}

// The deletion order of Game::shutdown's last step.
constexpr std::array kServiceRanks = {
    rank<AIManager>("AIManager"),
    rank<ArmiesManager>("ArmiesManager"),
    Game::ServiceRank{"BattleGroundsManager", [] { return BattleGroundsManager::existing() != nullptr; },
                      [] {
                          // Needs a row of its own because the grounds are cleared before the
                          // manager is deleted, and only if there is one.
                          if (BattleGroundsManager* grounds = BattleGroundsManager::existing())
                              grounds->clear();
                          BattleGroundsManager::destroy();
                      }},
    rank<GameModeSettings>("GameModeSettings"),
    rank<PlayersManager>("PlayersManager"),
    rank<CitiesManager>("CitiesManager"),
    rank<ContextMenuManager>("ContextMenuManager"),
    rank<RUSureDialog>("RUSureDialog"),
    rank<TextsManager>("TextsManager"),
    rank<BottomMenu>("BottomMenu"),
    rank<TutorialHintsManager>("TutorialHintsManager"),
    rank<SavesManager>("SavesManager"),
    rank<BusyStateNotifier>("BusyStateNotifier"),
    rank<GInputManager>("GInputManager"),
    rank<LayersManager>("LayersManager"),
    rank<AtlasesManager>("AtlasesManager"),
    rank<SoundsManager>("SoundsManager"),
    rank<TransitionOverlay>("TransitionOverlay"),
};

// The width is the same for both shapes of screen; only the height differs: 1024 by 600 is about
// 1.71 to 1, 1024 by 768 is 1.33 to 1.
constexpr int kDisplayWidth = 1024;
constexpr int kWideDisplayHeight = 600;
constexpr int kDisplayHeight = 768;

}  // namespace

std::span<const Game::ServiceRank> Game::serviceRanks()
{
    return kServiceRanks;
}

// Each failure returns at once, so nothing further down is built. The first screen is pushed last,
// when the texts, the tuning values and the sub-screens it may lead to are in place.
void Game::init()
{
    initFailed = false;
    GameModeSettings::instance();
    // One clock reading in whole seconds seeds both generators, so two starts within the same
    // second draw the same numbers.
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    Kestra::GameRandom::seed(now);
    ShuffleRandom::shared().seed(now);

    Kestra::IniFile ini;
    if (!ini.load(kSettingsFolder, kLauncherIni)) {
        Kestra::Platform::showErrorBox(kMissingFileCaption, kMissingLauncherIniText);
        // The launcher starts the game without waiting for it: the code reaches nobody.
        quit(0);
        // Set for this exit alone. The later ones, through stopForMissingFile, leave it false,
        // because services exist by then and shutdown has to take its full path.
        initFailed = true;
        return;
    }

    // Has to be set before matchesScreenAspect is asked, which compares the screen with it.
    ini.targetAspect = float(kDisplayWidth) / float(kWideDisplayHeight);
    const bool wide = ini.matchesScreenAspect();
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
        renderer->setDisplayMode(kDisplayWidth, wide ? kWideDisplayHeight : kDisplayHeight, ini.getBool("Fullscreen"));
    SoundsManager::instance()->setMuted(!ini.getBool("EnableSound"));
    LayersManager::instance()->createCamera();
    SoundsManager::instance()->loadSounds();

    // The cursor and the overlays are made from these; without them nothing can be shown.
    AtlasesManager* atlases = AtlasesManager::instance();
    atlases->reset();
    for (uint8_t id : {AtlasesManager::kInterface, AtlasesManager::kCursors}) {
        if (!atlases->isLoaded(id)) {
            stopForMissingFile(AtlasesManager::fileName(id));
            return;
        }
    }
    Kestra::CountedRef<Kestra::Font> mainFont = LayersManager::instance()->mainFont();
    if (!mainFont || !mainFont->loaded) {
        stopForMissingFile(LayersManager::kMainFontFile);
        return;
    }

    GInputManager::instance()->bindKeys();
    if (!loadGameData()) {
        stopForMissingFile(kSchemaFile);
        return;
    }
    // Also set here, not only at each campaign load, so that a battle started from the menu does
    // not run on zeros.
    TuningParams::setDefaults();
    TextsManager* texts = TextsManager::instance();
    texts->setLanguage(2);
    texts->loadSections();
    BusyStateNotifier::instance()->createVisuals();
    TacticalAI::buildBinomialTable();
    GameStateStack* stack = GameStateStack::instance();
    stack->turnTimer = GameModeSettings::instance();
    registerCampaignSubScreens();
    stack->push(new LogoScreen(this));
}

// Ends with code 1, unlike the missing settings file above. The caller still has to return by
// itself, as init does after each call.
void Game::stopForMissingFile(const std::string& file)
{
    Kestra::Platform::showErrorBox(kMissingFileCaption, "Missing or damaged data file: " + file);
    quit(1);
}

// The serializer reads the schema from the stream and hands it to the builder, which fills the
// cities, armies and battle grounds managers. A missing and a damaged file are logged differently,
// but both return false, and init shows one message for either.
bool Game::loadGameData()
{
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    // Without a file system the stream is null too, and counts as a missing file.
    std::unique_ptr<DSSerializationUtils> stream = files ? DSSerializationUtils::open(*files, kSchemaFile) : nullptr;
    if (!stream) {
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "%s is missing\n", kSchemaFile);
        return false;
    }
    DSSchemaSerializer serializer(*stream);
    BattleGroundsManager* battleGrounds = BattleGroundsManager::instance();
    ArmiesManager* armies = ArmiesManager::instance();
    CitiesManager* cities = CitiesManager::instance();
    TamarokSchemaBuilder builder(*cities, *armies, *battleGrounds);
    // The result is kept rather than returned at once, so that the stream is closed after a failed
    // read as well.
    const bool loaded = serializer.readSchema(builder);
    if (!loaded)
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "%s is damaged: %s\n", kSchemaFile,
                               serializer.error().c_str());
    stream->close();
    return loaded;
}

void Game::shutdown()
{
    if (initFailed) {
        // Only the settings of step 1 were built.
        GameModeSettings::destroy();
        return;
    }
    // The screens go first, while the services they may use still exist. Asking existing() avoids
    // creating a stack only to destroy it.
    if (GameStateStack::existing()) {
        GameStateStack::instance()->clear();
        GameStateStack::destroy();
    }
    // The cursor's sprite comes from an atlas, so it is released before the atlases are unloaded.
    // The destructor of GInputManager releases it again later and finds nothing left.
    GInputManager::instance()->releaseCursor();
    AtlasesManager::instance()->unloadAll();
    TextsManager::instance()->unloadSections();
    BusyStateNotifier::instance()->releaseVisuals();
    SoundsManager::instance()->releaseSounds();
    for (const ServiceRank& service : kServiceRanks)
        service.destroy();
}

void Game::update()
{
    GameStateStack* stack = GameStateStack::instance();
    GameStateStack::HeldChanges held(*stack);
    RUSureDialog* dialog = RUSureDialog::instance();
    ContextMenuManager* menus = ContextMenuManager::instance();
    BusyStateNotifier* banner = BusyStateNotifier::instance();
    GInputManager* input = GInputManager::instance();

    // The dialog is asked first in every frame, even while the banner or the lock blocks the rest;
    // if it takes the input, nobody else is asked.
    if (!dialog->handleInput() && !banner->blocksInput() && !inputLocked) {
        // Stops at the first taker: when the bottom menu handles the input, takeOpenFlag is not
        // called and the screen gets nothing. The screen's turn comes only when all three say no.
        if (!menus->handleInput() && !BottomMenu::instance()->handleInput() && !menus->takeOpenFlag())
            if (IGameState* screen = stack->current())
                screen->handleInput();
    }
    menus->pulseHighlight();
    // After the handlers, which read this frame's keys, and before the updates, which therefore
    // find none. The waiting time of cards and menus is also checked in here.
    input->clearFrameState();
    banner->spinIcon();
    SoundsManager::instance()->update();
    BottomMenu::instance()->updateSlide();
    // A shown dialog normally updates in place of the screen, which stands still behind it. With
    // keepScreenUpdating set the screen's update runs and the dialog's is not called here.
    if (dialog->shown && !dialog->keepScreenUpdating) {
        dialog->update();
    } else if (IGameState* screen = stack->current()) {
        screen->update();
    }
}

// The order of the calls is the order of stacking: the dialog comes after the menu and the banner,
// and the cursor layer is appended last so that it lies over them all.
void Game::render()
{
    GameStateStack* stack = GameStateStack::instance();
    GameStateStack::HeldChanges held(*stack);
    if (IGameState* screen = stack->current())
        screen->render();
    BottomMenu::instance()->render();
    BusyStateNotifier::instance()->render();
    RUSureDialog::instance()->render();
    GInputManager::instance()->submitCursorLayer();
}

void Game::onEvent(Kestra::Event& event)
{
    if (event.type != Kestra::EventDisplayChanged)
        return;
    // An event may arrive when there is no LayersManager; existing() then gives null and the event
    // is dropped, where instance() would create one.
    if (LayersManager* layers = LayersManager::existing())
        layers->refitCamera();
}
