// A fixture of the presentation tests that need OpenGL (textures of atlases and backgrounds, font
// layouts): the engine's window opened once for the suite, the test data set's archives, the
// game's camera, and every service deleted after each test.
#pragma once
#include "engine/base/Base.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "tests/game/framework/PresentationData.h"
#include "tests/support/ArchivesSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

namespace Presentation {

class ScreenFixture : public TestSupport::ArchivesSuite<PresentationData::Archives> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data->ok()) << "the test data did not build";
        ASSERT_TRUE(screen_->ok()) << "no window or OpenGL context";
        setDisplay(1024, 768);
        data->use();
    }
    void TearDown() override
    {
        GameStateStack::destroy();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
    }

    // A windowed display of that size and the game's camera fitted to it.
    static void setDisplay(int width, int height)
    {
        screen_->renderer().setDisplayMode(width, height, false);
        LayersManager::instance()->createCamera();
    }
    static TestSupport::Screen& screen() { return *screen_; }
    static LayersManager& layers() { return *LayersManager::instance(); }

    TestSupport::LogCapture log;
};

}  // namespace Presentation
