// Campaign map tests' ground: the world's fresh services and small maps, a display of 1024 x 768
// that draws nothing, the frame timer moved by hand, and the scroll step size reset.
#pragma once
#include "game/campaign/MapScroller.h"
#include "game/framework/LayersManager.h"
#include "tests/game/framework/PresentationFixture.h"
#include "tests/game/world/WorldFixture.h"

namespace CampaignTest {

class CampaignFixture : public WorldTest::WorldFixture {
protected:
    CampaignFixture()
    {
        Kestra::getBase()->timer = timer.get();
        Kestra::getBase()->renderer = &renderer;
        LayersManager::instance()->createCamera();
        SmoothScrollMode::resetStepSize();
    }
    ~CampaignFixture() override
    {
        map.reset();
        GameStateStack::destroy();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
        Kestra::getBase()->renderer = nullptr;
        Kestra::getBase()->timer = nullptr;
    }
    static LayersManager& layers() { return *LayersManager::instance(); }

    TestSupport::LogCapture log;
    NullRenderer renderer{1024, 768};
    Presentation::HandTimer timer;
};

}  // namespace CampaignTest
