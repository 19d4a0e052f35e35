// Helpers of the presentation tests without a window: a renderer of a chosen size that draws
// nothing, a frame timer moved by hand, the game's camera, and every service deleted afterwards.
#pragma once
#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/platform/Clock.h"
#include "game/app/Game.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NullRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Presentation {

// A clock that moves only when told to.
class HandClock : public Kestra::Platform::Clock {
public:
    uint64_t counterFrequency() const override { return 1000000; }
    uint64_t counter() const override { return micros; }
    uint32_t tickCount() const override { return uint32_t(micros / 1000); }
    void advance(float milliseconds) { micros += uint64_t(std::llround(double(milliseconds) * 1000.0)); }

private:
    uint64_t micros = 1000000;
};

// The engine's frame timer over the hand clock: step makes the next frame delta.
class HandTimer {
public:
    void step(float milliseconds)
    {
        clock.advance(milliseconds);
        timer.update();
    }
    Kestra::Timer* get() { return &timer; }

private:
    HandClock clock;
    Kestra::Timer timer{clock};
};

// A sprite of the given size without a texture.
inline std::unique_ptr<SpriteHandle> box(float width, float height)
{
    return std::make_unique<SpriteHandle>(nullptr, Kestra::FrameRect{}, width, height);
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kestra::getBase()->timer = timer.get();
        useDisplay(1024, 768);
    }
    void TearDown() override
    {
        GameStateStack::destroy();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
        Kestra::getBase()->renderer = nullptr;
        Kestra::getBase()->timer = nullptr;
    }

    // A display of that size with the game's camera fitted to it.
    void useDisplay(float width, float height)
    {
        renderer = std::make_unique<NullRenderer>(width, height);
        Kestra::getBase()->renderer = renderer.get();
        LayersManager::instance()->createCamera();
    }
    static LayersManager& layers() { return *LayersManager::instance(); }

    // Quiet: the atlases and fonts these tests do without are logged as missing.
    TestSupport::LogCapture log;
    std::unique_ptr<NullRenderer> renderer;
    HandTimer timer;
};

}  // namespace Presentation
