// What the tests of the options, tutorials, credits and single-battle screens share: the game
// started in the engine's window over the built run folder with a private data folder, frames of
// input handed to GInputManager as the engine's input manager would, and the game's own update.
#pragma once
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/input/InputManager.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/saves/SavesManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/ShapeSite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace MenuScreens {

class Fixture : public TestSupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)
            ->setArchiveFolder(MERIDAN_RUN_DIR);
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->fonts()->purgeUnused();
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
        TestSupport::writeText(folder() / "LAUNCHER.INI", "Fullscreen FALSE\nEnableSound TRUE\n");
        Kestra::getBase()->gameObject = &game;
        start();
    }
    void TearDown() override
    {
        game.shutdown();
        Kestra::getBase()->gameObject = nullptr;
        unsetenv("XDG_DATA_HOME");
    }

    // The game's start as far as the main menu's: the logo screen at the bottom, the settings read.
    void start()
    {
        game.init();
        ASSERT_TRUE(game.isRunning()) << "the game did not start";
        SavesManager::instance()->init();
    }
    // The game quit and started again.
    void restart()
    {
        game.shutdown();
        start();
    }
    // The pixel of the frame at (x, y) in camera units.
    static int pixelX(float x) { return layers().toPixelsX(x - layers().leftEdge()); }
    static int pixelY(float y) { return layers().toPixelsY(y - layers().topEdge()); }

    std::filesystem::path folder() const { return home.path() / "My Games/MERIDAN Velmo Dunmarrow Demo"; }
    // The display at 1024 x height, the camera fitted to it.
    void useHeight(int height)
    {
        screen().renderer().setDisplayMode(1024, height, false);
        LayersManager::instance()->refitCamera();
    }
    // Pushes the screen over the logo screen (the stack's changes run at once outside a frame).
    template <typename T>
    T* open(T* screen)
    {
        GameStateStack::instance()->push(screen);
        return screen;
    }
    // The services the game hands its screens.
    const CampaignServices& services() const { return *game.services(); }
    static IGameState* top() { return GameStateStack::instance()->current(); }
    static LayersManager& layers() { return *LayersManager::instance(); }
    static GInputManager& input() { return *GInputManager::instance(); }

    // The pointer to (x, y) in camera units.
    void pointTo(float x, float y)
    {
        pointer = {true, float(layers().toPixelsX(x)), float(layers().toPixelsY(y))};
        input().onPointerMove(pointer);
    }
    void pointTo(const SpriteHandle& sprite)
    {
        pointTo(sprite.x() + sprite.width() / 2, sprite.y() + sprite.height() / 2);
    }
    // One game frame with the left button pressed, held or released where the pointer is.
    void pressFrame() { input().onKeyDown(GInputManager::kLeftButton, pointer), game.update(); }
    void holdFrame() { input().onKeyHeld(GInputManager::kLeftButton, pointer), game.update(); }
    void releaseFrame() { input().onKeyUp(GInputManager::kLeftButton, pointer), game.update(); }
    // A click: a press frame, then a release frame.
    void click(const SpriteHandle& sprite)
    {
        pointTo(sprite);
        pressFrame();
        releaseFrame();
    }
    void keyFrame(uint8_t action) { input().onKeyDown(action, pointer), game.update(); }
    // Writes the frame as "screenshots/<name>.png" under the working folder, to be looked at.
    static void keep(const TestSupport::Frame& frame, const std::string& name)
    {
        std::filesystem::create_directories("screenshots");
        EXPECT_TRUE(frame.savePng("screenshots/" + name + ".png"));
    }
    // A frame rendered and read back.
    TestSupport::Frame shot() { return screen().run(game, 1); }
    // The frame `draw` makes with a white sheet under every layer: what a sprite lets through of
    // what lies behind it shows white there.
    template <class Draw>
    static TestSupport::Frame drawnOverWhite(Draw draw)
    {
        SpriteHandle white(layers().leftEdge(), layers().topEdge(), layers().rightEdge() - layers().leftEdge(),
                           layers().bottomEdge() - layers().topEdge());
        Toolkit::setColour(white, 255, 255, 255, 255);
        layers().addSprite(0, &white);
        TestSupport::Frame frame = draw();
        layers().removeSprite(0, &white);
        return frame;
    }
    // The largest `at(x, y)` over a sprite's pixels, three pixels in from its edges.
    template <class At>
    static int mostInside(const SpriteHandle& sprite, At at)
    {
        int most = 0;
        for (int y = pixelY(sprite.y()) + 3; y < pixelY(sprite.y() + sprite.height()) - 3; ++y)
            for (int x = pixelX(sprite.x()) + 3; x < pixelX(sprite.x() + sprite.width()) - 3; ++x)
                most = std::max(most, at(x, y));
        return most;
    }

    TestSupport::TempFolder home;
    TestSupport::LogCapture log;
    Game game;
    Kestra::PointerState pointer;
};

}  // namespace MenuScreens
