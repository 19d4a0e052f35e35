// What the campaign map's window tests share: the engine reading the built archives with nothing
// cached from an earlier test, the settings of a new single-player campaign, its map begun as a
// nation (alone in the window or on the game's screen stack), camera units to the window's pixels,
// and the grey veil under a question.
#pragma once
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "game/app/Game.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/GInputManager.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CampaignSubScreenMakers.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/campaign/AnswerPlayerCard.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

#include <SDL_rect.h>

#include <filesystem>
#include <memory>
#include <optional>

// A 1024 x 768 window over the run folder's archives, every unused atlas and texture dropped, and
// the fonts loaded again: those of an earlier window had their pictures in its OpenGL context, and
// drawn in this one their letters showed other textures' pixels.
inline void useBuiltArchives(TestSupport::Screen& window)
{
    window.renderer().setDisplayMode(1024, 768, false);
    static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)->setArchiveFolder(MERIDAN_RUN_DIR);
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    loader->atlases()->purgeUnused();
    loader->textures()->purgeUnused();
    LayersManager::instance()->loadMainFont(LayersManager::kMainFontFile);
    LayersManager::instance()->loadSecondFont(LayersManager::kSecondFontFile);
}

// The game as it runs a campaign map on its screen stack, in the window: the world's services
// afresh, the built archives, the camera, the game's data and texts, the keys bound, and the
// context menus and the sub-screens' makers made as the front end's frames make them. Fails when
// the game's data does not load.
inline ::testing::AssertionResult startGameForMaps(TestSupport::Screen& window, std::unique_ptr<Game>& game)
{
    WorldTest::destroyServicesAndAI();
    useBuiltArchives(window);
    LayersManager::instance()->createCamera();
    game = std::make_unique<Game>();
    if (!game->loadGameData())
        return ::testing::AssertionFailure() << "the game's data did not load";
    TextsManager::instance()->loadSections();
    GInputManager::instance()->bindKeys();
    ContextMenuManager::instance();
    registerCampaignSubScreens(CampaignServices::fromSingletons());
    return ::testing::AssertionSuccess();
}

// A new campaign of the type in slot 0, single player, difficulty 1, no autosave, no tutorial hints
// (their cards would stand before the player-choice card); input free.
inline void setNewCampaign(uint8_t campaign)
{
    TutorialHintsManager::instance()->setEnabled(false);
    GameModeSettings* settings = GameModeSettings::instance();
    settings->setSessionKind(0);
    settings->setCampaignId(campaign);
    settings->setCampaignMode(1);
    settings->setCurrentSlot(0);
    settings->setDifficulty(1);
    settings->setAutoSave(false);
    GameStateStack::instance()->lockInput(false);
}

// A new campaign's map begun as the nation: the screen made and entered, the nation chosen on the
// player-choice card, and the intro card that follows read, so that no card stands over the map.
// Fails with the load's error when the map does not load, or when no choice card offers the nation.
inline ::testing::AssertionResult beginAs(CampaignMapScreen& screen, int tribeKey)
{
    screen.create();
    if (!screen.isLoaded())
        return ::testing::AssertionFailure() << "the map did not load: " << screen.loadError();
    screen.enter();
    if (!answerPlayerCard(tribeKey))
        return ::testing::AssertionFailure() << "no player-choice card offering the nation " << tribeKey;
    RUSureDialog::instance()->withdraw(&screen);
    return ::testing::AssertionSuccess();
}

// The campaign's map pushed on the game's screen stack (as started by startGameForMaps) and begun as
// the nation: chosen on the player-choice card, the intro card read; frames of 16 ms, and a
// "screenshots" folder for what the test writes. Fails with the load's error when the map does not
// load, or when no choice card offers the nation.
inline ::testing::AssertionResult pushMapAs(TestSupport::Screen& window, uint8_t campaign, int tribeKey,
                                            CampaignMapScreen*& map)
{
    setNewCampaign(campaign);
    map = new CampaignMapScreen(CampaignServices::fromSingletons(), GameData::campaignName(campaign), false);
    GameStateStack::instance()->push(map);
    if (!map->isLoaded())
        return ::testing::AssertionFailure() << "the map did not load: " << map->loadError();
    if (!answerPlayerCard(tribeKey))
        return ::testing::AssertionFailure() << "no player-choice card offering the nation " << tribeKey;
    RUSureDialog::instance()->withdraw(map);
    window.setFrameDelta(16.0f);
    std::filesystem::create_directories("screenshots");
    return ::testing::AssertionSuccess();
}

// A camera point to the window's pixel, as the engine reports the pointer there.
inline SDL_Point windowPixelOf(float x, float y)
{
    return {layers().toPixelsX(x) + 512, layers().toPixelsY(y) + 384};
}

// A map's pixel as it shows under the grey veil of a question: (100, 100, 100) at alpha 150 over it.
inline TestSupport::Rgb underTheVeil(TestSupport::Rgb map)
{
    const auto veiled = [](int under) { return (100 * 150 + under * 105) / 255; };
    return {veiled(map.r), veiled(map.g), veiled(map.b)};
}

// The world's services made afresh, before a window that the map opens in.
struct FreshServices {
    FreshServices() { WorldTest::destroyServicesAndAI(); }
};

// Declared after a window, so that it goes first: the sound bank lets go of its channels and sounds
// before the window's engine takes the sound device along (the map's music plays on a channel of
// it). The bank itself stays: services made before hold on to it.
struct WindowSounds {
    WindowSounds() = default;
    WindowSounds(const WindowSounds&) = delete;
    WindowSounds& operator=(const WindowSounds&) = delete;
    ~WindowSounds()
    {
        if (SoundsManager* sounds = SoundsManager::existing())
            sounds->releaseSounds();
    }
};

// The ground of a campaign map's window test, made in the order each piece needs: the world's
// services afresh, the window over the built archives, the log captured, the camera, and the
// game's data loaded (with the texts' sections unless told otherwise).
class CampaignWindow : private FreshServices {
public:
    // Fails, saying why, without a window or OpenGL context, or when the game's data does not load.
    ::testing::AssertionResult open(bool texts = true)
    {
        if (!window.ok())
            return ::testing::AssertionFailure() << "no window or OpenGL context";
        useBuiltArchives(window);
        log_.emplace();
        LayersManager::instance()->createCamera();
        if (!game_.emplace().loadGameData())
            return ::testing::AssertionFailure() << "the game's data did not load";
        if (texts)
            TextsManager::instance()->loadSections();
        return ::testing::AssertionSuccess();
    }
    const TestSupport::LogCapture& log() const { return *log_; }

    TestSupport::Screen window;

private:
    WindowSounds sounds_;
    std::optional<TestSupport::LogCapture> log_;
    std::optional<Game> game_;
};

// The pointer to a point in camera units, as the engine's input manager hands it over.
inline Kestra::PointerState pointAtCamera(float x, float y)
{
    Kestra::PointerState p{true, float(layers().toPixelsX(x)), float(layers().toPixelsY(y))};
    GInputManager::instance()->onPointerMove(p);
    return p;
}

// A campaign begun in the engine's window at a display height, the screen alone (not on the game's
// stack), with its frames drawn with or without the card dialog's. `ok` once the window, the
// game's data and the map are there and, when asked, the nation was chosen on the player-choice
// card and the intro card read.
class CampaignMapInWindow {
public:
    explicit CampaignMapInWindow(int height = 768, uint8_t campaign = 9, int tribeKey = 12, bool answerChoice = true)
    {
        ok = window.ok();
        if (!ok)
            return;
        useBuiltArchives(window);
        if (height != 768)
            window.renderer().setDisplayMode(1024, height, false);
        layers().createCamera();
        AtlasesManager::instance()->reset();
        ok = game.loadGameData();
        TextsManager::instance()->loadSections();
        setNewCampaign(campaign);
        screen = std::make_unique<CampaignMapScreen>(CampaignServices::fromSingletons(), GameData::campaignName(campaign), false);
        if (answerChoice) {
            ok = ok && beginAs(*screen, tribeKey);
        } else {
            screen->create();
            ok = ok && screen->isLoaded();
            screen->enter();
        }
        window.setFrameDelta(16.0f);
        std::filesystem::create_directories("screenshots");
    }
    ~CampaignMapInWindow()
    {
        RUSureDialog& dialog = *RUSureDialog::instance();
        while (!dialog.requests().empty())
            dialog.withdraw(dialog.requests().front().owner);
        if (screen) {
            screen->leave();
            screen->destroy();
        }
        GameStateStack::instance()->lockInput(false);
    }
    CampaignMapInWindow(const CampaignMapInWindow&) = delete;
    CampaignMapInWindow& operator=(const CampaignMapInWindow&) = delete;

    // The screen's update and render.
    TestSupport::Frame frames(int n)
    {
        return window.run(
            [&] {
                screen->update();
                screen->render();
            },
            n);
    }
    // The frames as the game has them with the card dialog: a card shown takes the update, and is
    // drawn over the map.
    TestSupport::Frame framesWithCards(int n)
    {
        return window.run(
            [&] {
                if (RUSureDialog::instance()->shown)
                    RUSureDialog::instance()->update();
                else
                    screen->update();
                screen->render();
                RUSureDialog::instance()->render();
            },
            n);
    }
    // Camera units to the frame's pixels.
    static int pixelX(float x) { return layers().toPixelsX(x - layers().leftEdge()); }
    static int pixelY(float y) { return layers().toPixelsY(y - layers().topEdge()); }
    // A sprite's rectangle in the frame's pixels.
    template <class Sprite>
    static TestSupport::Box boxOf(const Sprite& s)
    {
        return {pixelX(s.x()), pixelY(s.y()), pixelX(s.x() + s.width()) - 1, pixelY(s.y() + s.height()) - 1};
    }

    FreshServices fresh;
    TestSupport::Screen window;
    WindowSounds sounds;
    TestSupport::LogCapture log;
    Game game;
    std::unique_ptr<CampaignMapScreen> screen;
    bool ok = false;
};
