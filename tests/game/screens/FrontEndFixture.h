// The front-end screens' ground: the game started in the engine's window over the built archives,
// with a private data folder and its "LAUNCHER.INI", and ways to reach a screen and to read it.
#pragma once
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/render/RendererWin.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "game/ai/AIPlayer.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignLoad.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/screens/LogoScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/world/PlayersManager.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/ui/RUSureDialog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"
#include "tests/support/LauncherIni.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace FrontEndTest {

namespace fs = std::filesystem;

class FrontEnd : public TestSupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        useArchives(MERIDAN_RUN_DIR);
        bool created = false;
        ASSERT_TRUE(TestSupport::writeLauncherIni(gameFolder().string(), created));
        Kestra::getBase()->gameObject = &game;
    }
    void TearDown() override
    {
        game.shutdown();
        Kestra::getBase()->gameObject = nullptr;
        useArchives(MERIDAN_RUN_DIR);
        unsetenv("XDG_DATA_HOME");
    }

    static void useArchives(const std::string& folder)
    {
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)->setArchiveFolder(folder);
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
    }
    fs::path gameFolder() const { return home.path() / "My Games/MERIDAN Velmo Dunmarrow Demo"; }

    // Starts the game (at the given height) and skips the logos: the main menu is on top, its
    // first tutorial hint answered and the slot screen's taken as read, so that the slots open
    // without a card over them.
    MainMenuScreen* startAtMainMenu(int height = 768)
    {
        if (!startPastTheLogos(height))
            return nullptr;
        answerCards(true);
        TutorialHintsManager* hints = TutorialHintsManager::instance();
        hints->setShownFlags(hints->shownFlags().set(unsigned(TextId::Tutorial::Saving)));
        return dynamic_cast<MainMenuScreen*>(top());
    }
    // The same, leaving the cards the main menu opens with queued; false when start-up failed.
    bool startPastTheLogos(int height = 768)
    {
        game.init();
        if (game.initFailed)
            return false;
        if (height != 768) {
            screen().renderer().setDisplayMode(1024, height, false);
            LayersManager::instance()->refitCamera();
            // What start-up laid out for the first display.
            BusyStateNotifier::instance()->releaseVisuals();
            BusyStateNotifier::instance()->createVisuals();
        }
        screen().setFrameDelta(16.0f);
        for (int i = 0; i < 3 && dynamic_cast<LogoScreen*>(top()); ++i) {
            screen().run(game, 1);
            pressKey();
        }
        screen().run(game, 1);
        return true;
    }
    // One frame with an action pressed (Return is bound), as the input system reports it.
    void pressKey()
    {
        Kestra::PointerState pointer{};
        GInputManager::instance()->onKeyDown(11, pointer);
        game.update();
    }
    // Answers every queued card with Enter (OK) or Escape.
    void answerCards(bool ok)
    {
        for (int i = 0; i < 20 && !RUSureDialog::instance()->requests().empty(); ++i) {
            Kestra::PointerState pointer{};
            GInputManager::instance()->onKeyDown(ok ? 11 : 12, pointer);
            game.update();
        }
    }
    // The services the game hands its screens, once it is started.
    const CampaignServices& services() const { return *game.services(); }
    static IGameState* top() { return GameStateStack::instance()->current(); }
    static GameModeSettings& settings() { return *GameModeSettings::instance(); }
    // Back to the main menu (the second screen from the bottom).
    static void popToMainMenu()
    {
        GameStateStack* stack = GameStateStack::instance();
        if (stack->size() > 2)
            stack->pop(uint8_t(stack->size() - 2));
    }
    // Frames of the whole game; the last is returned.
    TestSupport::Frame frames(int n) { return screen().run(game, n); }
    static void saveShot(const TestSupport::Frame& frame, const std::string& name)
    {
        fs::create_directories("screenshots");
        frame.savePng("screenshots/" + name + ".png");
    }
    // Slot files of the right size for the used slots of a fixture.
    void writeSlotFile(uint8_t slot, size_t size = SavesManager::kSlotSize)
    {
        std::ofstream(SavesManager::instance()->slotPath(slot), std::ios::binary) << std::string(size, '\0');
    }

    // A real save of the campaign a slot's description names, with its human nations, written by
    // the game's own save (which also writes "settings.sav"); the slot becomes the current one.
    void writeSavedGame(uint8_t slot)
    {
        GameModeSettings& s = settings();
        const GameModeSettings::Slot described = s.slot(slot);
        s.setCampaignId(described.campaignId);
        s.setCampaignMode(described.campaignMode);
        described.campaignMode == 3 ? s.enableHotSeat() : s.disableHotSeat();
        s.setLoadingSave(false);
        CampaignWorld world;
        std::string error;
        ASSERT_TRUE(loadCampaignWorld(CampaignServices::fromSingletons(), GameData::campaignName(described.campaignId),
                                      {}, world, error))
            << error;
        const std::vector<int>& nations = GameData::playableNations(described.campaignId);
        PlayersManager* players = PlayersManager::instance();
        Player* first = players->playerByKey(GameData::TribeKey(nations.at(described.humans[0])));
        players->makeHuman(first);
        if (described.campaignMode == 3)
            players->makeHuman(players->playerByKey(GameData::TribeKey(nations.at(described.humans[1]))));
        for (AIPlayer* computer : players->aiPlayers())
            for (City* city : computer->cities())
                computer->cityAI().addRestoredPlanner(city, {});
        s.setHumanPlayers(described.humans[0], described.humans[1]);
        s.setYear(described.record.year);
        // Saved as the campaign's own slot, not as a copy beside it.
        s.setCurrentSlot(slot);
        ASSERT_TRUE(SavesManager::instance()->saveGame(slot, first->id()));
        unloadCampaignWorld(CampaignServices::fromSingletons(), world);
    }

    TestSupport::TempFolder home;
    Game game;
    TestSupport::LogCapture log;
};

}  // namespace FrontEndTest
