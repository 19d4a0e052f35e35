// Owners that delete their overlays from the overlays' own callbacks, and an army sprite provider
// outliving the screen's layers; built with AddressSanitizer, a touch of freed memory fails here.
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/TimedOverlay.h"
#include "tests/game/framework/PresentationFixture.h"

#include <gtest/gtest.h>

namespace {

class OverlayLifetimes : public Presentation::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        layers().createLayers(10);
    }
    size_t on(uint8_t layer) const { return layers().layer(layer)->children().size(); }
};

// Owns an overlay and deletes it when told it finished, as a banner that is done would.
struct Owner {
    TimedSprite* overlay = new TimedSprite(std::make_unique<SpriteHandle>(0.0f, 0.0f, 0.1f, 0.1f));
    int finished = 0;
    static void onFinished(void* user)
    {
        auto* owner = static_cast<Owner*>(user);
        ++owner->finished;
        delete owner->overlay;
        owner->overlay = nullptr;
    }
};

TEST_F(OverlayLifetimes, ACallbackMayDeleteItsOverlay)
{
    // By time.
    Owner timed;
    timed.overlay->show(2, 1, [o = &timed] { Owner::onFinished(o); });
    timer.step(1001);
    timed.overlay->update();
    EXPECT_EQ(timed.finished, 1);
    EXPECT_EQ(timed.overlay, nullptr);
    EXPECT_EQ(on(2), 0u);

    // By a call.
    Owner called;
    called.overlay->show(3, 5, [o = &called] { Owner::onFinished(o); });
    called.overlay->finish();
    EXPECT_EQ(called.finished, 1);
    EXPECT_EQ(on(3), 0u);

    // For no time: on its layer until the next update, which finishes it.
    Owner instant;
    instant.overlay->show(4, 0, [o = &instant] { Owner::onFinished(o); });
    EXPECT_EQ(instant.finished, 0);
    EXPECT_EQ(on(4), 1u);
    timer.step(16);
    instant.overlay->update();
    EXPECT_EQ(instant.finished, 1);
    EXPECT_EQ(instant.overlay, nullptr);
    EXPECT_EQ(on(4), 0u);

    // Moved to another layer: the old callback deletes it, and the move stops there.
    Owner moved;
    moved.overlay->show(5, 5, [o = &moved] { Owner::onFinished(o); });
    moved.overlay->show(6, 5);
    EXPECT_EQ(moved.finished, 1);
    EXPECT_EQ(on(5), 0u);
    EXPECT_EQ(on(6), 0u);
}

TEST_F(OverlayLifetimes, TheArmySpritesGoAfterTheLayersWithoutTouchingThem)
{
    struct Unit : ScreenPlaced {
        Kestra::Vec2 screenPosition() const override { return {0.1f, 0.1f}; }
    } unit;
    auto provider = std::make_unique<ArmySpriteProvider>();
    provider->createSelectionMarkers();
    provider->createHitEffects();
    provider->showHit(unit, 3);
    provider->showMovedMarker(&unit);
    provider->showBattleResult(false);
    layers().clearLayers();
    LayersManager::destroy();
    provider.reset();
    EXPECT_EQ(LayersManager::existing(), nullptr);
}

TEST_F(OverlayLifetimes, ReleasesTwiceAndWithoutTheirCreationDoNothing)
{
    ArmySpriteProvider provider;
    provider.releaseEffects();
    provider.removeSelectionMarkers();
    provider.update();
    provider.createHitEffects();
    provider.releaseEffects();
    provider.releaseEffects();
    provider.createSelectionMarkers();
    provider.removeSelectionMarkers();
    provider.removeSelectionMarkers();
    EXPECT_EQ(on(3) + on(9), 0u);
}

}  // namespace
