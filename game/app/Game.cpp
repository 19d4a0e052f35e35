// The game object.
#include "game/app/Game.h"

#include "engine/base/Base.h"
#include "engine/config/IniFile.h"
#include "engine/core/GameRandom.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/PackFormat.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/SettingsFolder.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/Renderer.h"
#include "game/ai/AIManager.h"
#include "game/app/TamarokSchemaBuilder.h"
#include "game/battle/BattleGroundsManager.h"
#include "game/battle/BattleRandom.h"
#include "game/battle/TacticalAI.h"
#include "game/campaign/CampaignSubScreens.h"
#include "game/data/CostsFile.h"
#include "game/data/ParamsFormat.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TransitionOverlay.h"
#include "game/framework/TuningParams.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CampaignSubScreenMakers.h"
#include "game/screens/LogoScreen.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/PagedTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/CitiesManager.h"
#include "game/world/PlayersManager.h"

#include <array>
#include <ctime>
#include <sys/stat.h>

namespace {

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

// The file to name when an asset could not be loaded from `file`: the damaged one the asset
// names (an atlas's or a font's picture), else `file`.
std::string faultyAssetFile(const Kestra::IAssetData* asset, const std::string& file)
{
    return asset && !asset->damagedFile.empty() ? asset->damagedFile : file;
}

constexpr int kDisplayWidth = 1024;
constexpr int kWideDisplayHeight = 600;
constexpr int kDisplayHeight = 768;

}  // namespace

std::span<const Game::ServiceRank> Game::serviceRanks()
{
    return kServiceRanks;
}

Game::Game()
{
    connectServices();
}

void Game::connectServices()
{
    GameStateStack::addListener(&BottomMenu::stackListener());
    GameStateStack::addListener(&RUSureDialog::stackListener());
    TutorialHintsManager::setCardSink(&PagedTextCard::hintSink());
    // A hint read stays read after a restart, whether or not anything else is saved.
    TutorialHintsManager::setSeenListener([] {
        if (SavesManager* saves = SavesManager::existing(); saves && saves->initialised())
            saves->saveSettings();
    });
}

void Game::init()
{
    initFailed = false;
    // The world reports what happens in it to the strategic AI.
    AIManager::observeWorld();
    GameModeSettings::instance();
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    Kestra::GameRandom::seed(now);
    ShuffleRandom::shared().seed(now);

    Kestra::IniFile ini;
    if (!ini.load(kSettingsFolder, kLauncherIni)) {
        // Only a missing file is the launcher's to write; one that is there but cannot be read
        // (a folder, a pipe, a path too long) is named, since the launcher cannot help.
        // Without a home folder there is nowhere for the launcher to write it: that is said.
        const std::string home = Kestra::Platform::homeFolder();
        struct stat homeStat {};
        const bool noHome = Kestra::Platform::documentsFolder().empty() ||
                            (!home.empty() && (::stat(home.c_str(), &homeStat) != 0 || !S_ISDIR(homeStat.st_mode)));
        Kestra::Platform::showErrorBox(kMissingFileCaption,
                                       noHome            ? std::string(kNoHomeFolderText)
                                       : ini.missing()   ? std::string(kMissingLauncherIniText)
                                                         : unreadableLauncherIniText(ini.path(), ini.problem()));
        // The launcher starts the game without waiting for it: the code reaches nobody.
        quit(0);
        initFailed = true;
        return;
    }

    ini.targetAspect = float(kDisplayWidth) / float(kWideDisplayHeight);
    const bool fullscreen = ini.getBool("Fullscreen");
    // A desktop of the wide layout's shape takes it; so does one whose panels leave a window of
    // 768 rows no room (a 1280 x 720 screen, a 1366 x 768 laptop with a panel): the window stands
    // whole on the screen. Full screen shows either scaled to the desktop.
    const bool wide = ini.matchesScreenAspect() || (!fullscreen && !Kestra::fitsOnDesktop(kDisplayWidth, kDisplayHeight));
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
        renderer->setDisplayMode(kDisplayWidth, wide ? kWideDisplayHeight : kDisplayHeight, fullscreen);
    // Each service is made as init comes to the step that needs it: a start that stops early has
    // made only those of the steps before. Once all are there, the context is made of them.
    SoundsManager& sounds = *SoundsManager::instance();
    LayersManager& layers = *LayersManager::instance();
    sounds.setMuted(!ini.getBool("EnableSound"));
    layers.createCamera();
    sounds.loadSounds();

    // The cursor and the overlays are made from these; without them nothing can be shown.
    AtlasesManager& atlases = *AtlasesManager::instance();
    atlases.reset();
    for (uint8_t id : {AtlasesManager::kInterface, AtlasesManager::kCursors}) {
        if (!atlases.isLoaded(id)) {
            stopForMissingFile(faultyAssetFile(atlases.atlas(id), AtlasesManager::fileName(id)));
            return;
        }
    }
    Kestra::CountedRef<Kestra::Font> mainFont = layers.mainFont();
    if (!mainFont || !mainFont->loaded) {
        stopForMissingFile(faultyAssetFile(mainFont.get(), LayersManager::kMainFontFile));
        return;
    }

    GInputManager::instance()->bindKeys();
    if (!loadGameData()) {
        stopForMissingFile(faultyDataFile_);
        return;
    }
    // Also set here, not only at each campaign load, so that a battle started from the menu does
    // not run on zeros. A damaged file is refused here, before any campaign could run on the
    // defaults it was meant to change; a missing one leaves the defaults, as it says in the log.
    if (!TuningParams::setDefaults()) {
        stopForMissingFile(GameData::Params::kFile);
        return;
    }
    TextsManager& texts = *TextsManager::instance();
    texts.setLanguage(2);
    texts.loadSections();
    services_.emplace(CampaignServices::fromSingletons());
    services_->busy.createVisuals();
    TacticalAI::buildBinomialTable();
    services_->stack.turnTimer = &services_->settings;
    registerCampaignSubScreens(*services_);
    services_->stack.push(new LogoScreen(this, *services_));
}

std::string Game::unreadableLauncherIniText(const std::string& path, const std::string& problem)
{
    return "The launcher's settings file " + path + " cannot be read: " + problem;
}

std::string Game::missingFileText(const std::string& file)
{
    // An archive that is missing or refused is the file to name: the player cannot find the file
    // it holds. Otherwise the file is named with the archive it is in.
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    const std::string named = files ? files->faultyFileName(file) : file;
    return "Missing or damaged data file: " +
           (named != file ? named : file + " in the archive " + Kestra::Pack::archiveNameFor(file));
}

void Game::stopForMissingFile(const std::string& file)
{
    Kestra::Platform::showErrorBox(kMissingFileCaption, missingFileText(file));
    quit(1);
}

bool Game::loadGameData()
{
    faultyDataFile_ = kSchemaFile;
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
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
    const bool loaded = serializer.readSchema(builder);
    if (!loaded)
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "%s is damaged: %s\n", kSchemaFile,
                               builder.fault().empty() ? serializer.error().c_str() : builder.fault().c_str());
    stream->close();
    // The costs file is read as the tables are handed over; damaged, it is refused as the schema is.
    if (loaded && cities->costsFileDamaged()) {
        faultyDataFile_ = GameData::Costs::kFile;
        return false;
    }
    return loaded;
}

void Game::shutdown()
{
    if (initFailed) {
        // Only the settings of step 1 were built.
        GameModeSettings::destroy();
        return;
    }
    // The context, and the sub-screens' makers that keep a copy of it, point at the services
    // deleted below.
    services_.reset();
    CampaignSubScreens::setMakers({});
    if (GameStateStack* stack = GameStateStack::existing()) {
        stack->clear();
        GameStateStack::destroy();
    }
    // What a start that stopped early made of the services lets go of what it holds, as all do
    // after a full start; none is made only to be deleted.
    if (GInputManager* input = GInputManager::existing())
        input->releaseCursor();
    if (AtlasesManager* atlases = AtlasesManager::existing())
        atlases->unloadAll();
    if (TextsManager* texts = TextsManager::existing())
        texts->unloadSections();
    if (BusyStateNotifier* banner = BusyStateNotifier::existing())
        banner->releaseVisuals();
    if (SoundsManager* sounds = SoundsManager::existing())
        sounds->releaseSounds();
    for (const ServiceRank& service : kServiceRanks)
        service.destroy();
}

void Game::update()
{
    const UiServices ui = frameServices();
    GameStateStack::HeldChanges held(ui.stack);
    if (!ui.dialog.handleInput() && !ui.busy.blocksInput() && !ui.stack.inputLocked()) {
        if (!ui.menus.handleInput() && !ui.bottomMenu.handleInput() && !ui.menus.takeOpenFlag())
            if (IGameState* screen = ui.stack.current())
                screen->handleInput();
    }
    ui.menus.pulseHighlight();
    ui.input.clearFrameState();
    ui.busy.spinIcon();
    ui.sounds.update();
    ui.bottomMenu.updateSlide();
    if (ui.dialog.shown && !ui.dialog.keepScreenUpdating) {
        ui.dialog.update();
    } else if (IGameState* screen = ui.stack.current()) {
        screen->update();
    }
}

void Game::render()
{
    const UiServices ui = frameServices();
    GameStateStack::HeldChanges held(ui.stack);
    if (IGameState* screen = ui.stack.current())
        screen->render();
    // The next frame's input reaches the bar only when the input is not locked by then.
    ui.bottomMenu.showTakingInput(!ui.stack.inputLocked());
    ui.bottomMenu.render();
    ui.busy.render();
    ui.dialog.render();
    ui.input.submitCursorLayer();
}

UiServices Game::frameServices()
{
    // Taken afresh each frame: a frame may come before init has made the services, and a service
    // deleted and made again between frames (as tests do) is the new one.
    return UiServices::fromSingletons();
}

void Game::onEvent(Kestra::Event& event)
{
    if (event.type != Kestra::EventDisplayChanged)
        return;
    if (LayersManager* layers = LayersManager::existing())
        layers->refitCamera();
}
