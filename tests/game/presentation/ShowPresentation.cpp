// Writes screenshots of the presentation test screen over the game's own archives, at 1024 x 768
// and 1024 x 600, as "showcase-1024x<height>.png" in the folder given (or the working folder).
// Atlases and pictures the archives lack are named on standard error and left out of the frame.
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/platform/Display.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "tests/game/presentation/ShowcaseScreen.h"
#include "tests/support/Screen.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(folder);
    TestSupport::Screen screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "No window or OpenGL context\n");
        return 1;
    }
    static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)->setArchiveFolder(MERIDAN_RUN_DIR);
    for (const int height : {768, 600}) {
        screen.renderer().setDisplayMode(1024, height, false);
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->fonts()->purgeUnused();
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
        ShowcaseGame game;
        game.init();
        // The mouse over the side A unit, then two seconds of frames.
        const int x = int(ShowcaseLayout::kUnitAX * LayersManager::kDesignScaleX) + 10;
        const int y = int(ShowcaseLayout::kUnitsY * LayersManager::kDesignScaleY) + 10;
        const float wanted = LayersManager::instance()->toCameraX(x - 512);
        screen.setFrameDelta(0.0f);
        SDL_WarpMouseInWindow(Kestra::Platform::display().window(), x, y);
        for (int pass = 0; pass < 200 && GInputManager::instance()->pointerPosition.x != wanted; ++pass) {
            SDL_Delay(10);
            screen.run(game, 1);
        }
        screen.setFrameDelta(500.0f);
        const TestSupport::Frame frame = screen.run(game, 4);
        const std::filesystem::path file = folder / ("showcase-1024x" + std::to_string(height) + ".png");
        if (!frame.savePng(file.string())) {
            std::fprintf(stderr, "Could not write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
        game.shutdown();
    }
    return 0;
}
