// The render layers and the design space: conversions at both display sizes, the camera the
// renderer draws through, refused layer indexes, backgrounds and shared layer appearances.
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/framework/SpritePanel.h"
#include "tests/game/framework/PresentationFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Kestra::CountedRef;
using Kestra::Graphics2D::Scene2D;

// Checks the layers service through its public results: camera units, the camera it gives the
// renderer, and which sprites, backgrounds and appearances the layers hold. layers() reaches one
// shared service; a test may destroy it, and the next layers() call works on a new one. Reference
// counts show ownership, a count of 1 meaning that just the test's own CountedRef is left. The
// renderer's camera and its list of submitted scenes show what would be drawn.
class Layers : public Presentation::Fixture {};

using Presentation::box;

TEST_F(Layers, ConversionsBetweenPixelsDesignUnitsAndCameraUnits)
{
    struct Row {
        const char* what;
        // A function, not a number, because it must be worked out again after useDisplay changes
        // the height.
        std::function<float()> value;
        float at768;
        float at600;
    };
    // One camera unit is the display's height, with 0 in the middle and y growing downwards: 1024
    // pixels are 1024 / 768 = 1.3333 units wide, or 1024 / 600 = 1.7067. The 480 x 320 design
    // space is scaled to 1024 x 600, so at 768 its height takes 600 / 768 = 0.78125 of the view.
    // Going back to pixels drops the fraction: just under 100 gives 99.
    const Row rows[] = {
        {"toCameraX(768)", [] { return layers().toCameraX(768); }, 1.0f, 1.28f},
        {"toCameraY(768)", [] { return layers().toCameraY(768); }, 1.0f, 1.28f},
        {"viewWidth", [] { return layers().viewWidth(); }, 1.3333334f, 1.7066667f},
        {"viewHeight", [] { return layers().viewHeight(); }, 1.0f, 1.0f},
        {"leftEdge", [] { return layers().leftEdge(); }, -0.6666667f, -0.85333335f},
        {"topEdge", [] { return layers().topEdge(); }, -0.5f, -0.5f},
        {"bottomEdge", [] { return layers().bottomEdge(); }, 0.5f, 0.5f},
        {"design width 480", [] { return layers().toCameraX(480) * LayersManager::kDesignScaleX; }, 1.3333334f,
         1.7066667f},
        {"design height 320", [] { return layers().toCameraY(320) * LayersManager::kDesignScaleY; }, 0.78125f, 1.0f},
        {"designX(480)", [] { return layers().designX(480.0f); }, 1.3333334f, 1.7066667f},
        {"designY(320)", [] { return layers().designY(320.0f); }, 0.78125f, 1.0f},
        {"toPixelsX(viewWidth)", [] { return float(layers().toPixelsX(layers().viewWidth())); }, 1024.0f, 1024.0f},
        {"toPixelsY(viewHeight)", [] { return float(layers().toPixelsY(layers().viewHeight())); }, 768.0f, 600.0f},
        {"toPixelsX just below 100 pixels",
         [] { return float(layers().toPixelsX(std::nextafter(layers().toCameraX(100), 0.0f))); }, 99.0f, 99.0f},
        {"toPixelsY(-0.25)", [] { return float(layers().toPixelsY(-0.25f)); }, -192.0f, -150.0f},
    };
    for (const float height : {768.0f, 600.0f}) {
        useDisplay(1024, height);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " at 1024 x " + std::to_string(int(height)));
            EXPECT_FLOAT_EQ(row.value(), height == 768.0f ? row.at768 : row.at600);
        }
    }
}

TEST_F(Layers, ASizeOfZeroKeepsTheLastOtherSize)
{
    const float x = layers().toCameraX(300), y = layers().toCameraY(-200), left = layers().leftEdge();
    NullRenderer minimised(0, 0);
    // The base now points at a local renderer, so the fixture's one must be put back before the
    // test ends.
    Kestra::getBase()->renderer = &minimised;
    minimised.camera2D = layers().camera();
    layers().refitCamera();
    EXPECT_EQ(layers().toCameraX(300), x);
    EXPECT_EQ(layers().toCameraY(-200), y);
    EXPECT_EQ(layers().toPixelsX(x), 300);
    EXPECT_EQ(layers().leftEdge(), left) << "the camera is not refitted to a display of no size";
    // Put back before destroy(), which takes the service's camera off the renderer in use.
    Kestra::getBase()->renderer = renderer.get();

    // A service that never saw a size converts to 0, never to infinity.
    LayersManager::destroy();
    Kestra::getBase()->renderer = &minimised;
    EXPECT_EQ(layers().toCameraX(300), 0.0f);
    EXPECT_EQ(layers().toPixelsY(0.5f), 0);
    EXPECT_TRUE(std::isfinite(layers().designY(320.0f)));
    Kestra::getBase()->renderer = renderer.get();
}

TEST_F(Layers, TheCameraIsTheRenderersUntilItIsReleased)
{
    // This extra reference keeps the first camera alive after it is replaced, so its count can be
    // read and it can serve later as a camera from elsewhere.
    CountedRef<Kestra::CameraOrtho> first = layers().camera();
    EXPECT_EQ(renderer->camera2D, first.get());
    EXPECT_EQ(first->name, "ortho");

    layers().createCamera();
    EXPECT_NE(layers().camera(), first.get());
    EXPECT_EQ(renderer->camera2D, layers().camera());
    EXPECT_EQ(first->references(), 1) << "the replaced camera is released";

    LayersManager::destroy();
    EXPECT_EQ(renderer->camera2D, nullptr) << "the renderer would draw through a deleted camera";

    // A camera the renderer got from elsewhere is left alone.
    layers().createCamera();
    renderer->camera2D = first.get();
    LayersManager::destroy();
    EXPECT_EQ(renderer->camera2D, first.get());
    // The test's reference to this camera ends with the test, so the renderer must not be left
    // pointing at it.
    renderer->camera2D = nullptr;
}

TEST_F(Layers, IndexesPastTheScreensLayersAreRefused)
{
    layers().createLayers(2);
    ASSERT_EQ(layers().layerCount(), 2u);
    auto sprite = box(0.1f, 0.1f);
    CountedRef<Kestra::Appearance> look = new Kestra::Appearance();

    layers().addSprite(1, sprite.get());
    // With two layers the valid indexes are 0 and 1, so 2 is the first one refused.
    layers().addSprite(2, sprite.get());
    layers().addShape(200, sprite->node());
    layers().setLayerAppearance(2, look.get(), 1);
    EXPECT_EQ(layers().layer(2), nullptr);

    EXPECT_EQ(layers().layer(1)->children().size(), 1u);
    EXPECT_EQ(layers().layer(0)->children().size(), 0u);
    EXPECT_EQ(layers().layerAppearanceCount(), 0u);
    EXPECT_EQ(look->references(), 1);
    EXPECT_NE(log.error.find("addSprite: no layer 2 (the screen made 2)"), std::string::npos) << log.error;
    EXPECT_NE(log.error.find("addShape: no layer 200 (the screen made 2)"), std::string::npos) << log.error;

    layers().clearLayers();
    // After clearLayers even index 0 has no layer, so this call has nothing to remove from and
    // must simply return.
    layers().removeSprite(0, sprite.get());
    EXPECT_EQ(layers().layerCount(), 0u);
}

TEST_F(Layers, BackgroundsStackTheirPicturesOrStretchTheOneUnderTheLayers)
{
    layers().createLayers(2);
    auto upper = box(layers().toCameraX(1024), layers().toCameraY(512));
    auto lower = box(layers().toCameraX(1024), layers().toCameraY(256));

    layers().setBackground(upper.get(), lower.get());
    ASSERT_NE(layers().background(), nullptr);
    EXPECT_EQ(layers().background()->children().size(), 2u);
    EXPECT_FLOAT_EQ(upper->x(), layers().leftEdge());
    EXPECT_FLOAT_EQ(upper->y(), layers().topEdge());
    EXPECT_FLOAT_EQ(lower->x(), layers().leftEdge());
    // At 768 pixels high the upper picture ends at -0.5 + 512 / 768 = 0.1667, and the lower adds
    // 256 / 768 to reach the bottom edge at 0.5.
    EXPECT_FLOAT_EQ(lower->y(), layers().topEdge() + upper->height()) << "directly under the upper picture";
    EXPECT_FLOAT_EQ(upper->height(), layers().toCameraY(512)) << "both keep their own sizes";
    EXPECT_FLOAT_EQ(lower->height(), layers().toCameraY(256));

    layers().submitBackground();
    layers().submitLayers();
    // The background is submitted first and the layers follow by index; comparing the whole list
    // also catches a scene submitted twice.
    EXPECT_EQ(renderer->scenes2D,
              (std::vector<Kestra::ILayer2D*>{layers().background(), layers().layer(0), layers().layer(1)}));
    renderer->scenes2D.clear();

    // The same sprite had its own size above; alone it is stretched, so the width and height of
    // the sprite itself change.
    layers().setBackground(upper.get(), nullptr);
    EXPECT_EQ(layers().background()->children().size(), 1u);
    EXPECT_FLOAT_EQ(upper->width(), layers().viewWidth());
    EXPECT_FLOAT_EQ(upper->height(), layers().viewHeight()) << "one picture covers the whole view";

    // Kept to show that the refused call leaves the same background object in place, not a new or
    // empty one.
    Scene2D* before = layers().background();
    layers().setBackground(nullptr, lower.get());
    EXPECT_EQ(layers().background(), before) << "refused without an upper picture";

    layers().releaseBackground();
    layers().submitBackground();
    EXPECT_TRUE(renderer->scenes2D.empty());
}

TEST_F(Layers, ASharedAppearanceGivenTwiceKeepsTheFirstAndClearingReleasesBoth)
{
    layers().createLayers(3);
    CountedRef<Kestra::Appearance> first = new Kestra::Appearance();
    CountedRef<Kestra::Appearance> second = new Kestra::Appearance();
    Scene2D* layer = layers().layer(1);

    layers().setLayerAppearance(1, first.get(), 1);
    EXPECT_TRUE(layer->useSharedAppearance);
    EXPECT_TRUE(layer->materialFromLayer);
    EXPECT_EQ(layer->sharedAppearance.get(), first.get());

    // A second call for a layer changes what it shows but adds no record. The first appearance is
    // then held by the test and the record, the second by the test and the layer, which makes 2
    // for both.
    layers().setLayerAppearance(1, second.get(), 0);
    EXPECT_EQ(layers().layerAppearanceCount(), 1u);
    EXPECT_EQ(layer->sharedAppearance.get(), second.get()) << "the layer shows the last";
    EXPECT_FALSE(layer->materialFromLayer) << "flag 0: each item applies its own material too";
    EXPECT_EQ(first->references(), 2) << "the record keeps the first";
    EXPECT_EQ(second->references(), 2);

    // Undoes both holds: the record drops the first and the layer drops the second, leaving the
    // test's own references.
    layers().clearLayerAppearances();
    EXPECT_FALSE(layer->useSharedAppearance);
    EXPECT_EQ(layer->sharedAppearance.get(), nullptr);
    EXPECT_EQ(first->references(), 1);
    EXPECT_EQ(second->references(), 1);
    EXPECT_EQ(layers().layerAppearanceCount(), 0u);

    // Leaving a screen that used them leaves neither layers nor appearances.
    layers().setLayerAppearance(0, first.get(), 1);
    layers().setLayerAppearance(2, second.get(), 1);
    // Called without clearLayerAppearances first, so the counts of 1 show that clearLayers
    // releases the appearances itself.
    layers().clearLayers();
    EXPECT_EQ(layers().layerCount(), 0u);
    EXPECT_EQ(layers().layerAppearanceCount(), 0u);
    EXPECT_EQ(first->references(), 1);
    EXPECT_EQ(second->references(), 1);
}

TEST_F(Layers, PanelsGoOnAndOffALayerItemByItem)
{
    layers().createLayers(1);
    Scene2D* layer = layers().layer(0);
    SpritePanel empty;
    layers().addPanel(0, empty);
    EXPECT_TRUE(layer->children().empty());

    SpritePanel panel;
    for (int i = 0; i < 3; ++i)
        panel.appendRight(box(0.1f, 0.1f));
    layers().addPanel(0, panel);
    ASSERT_EQ(layer->children().size(), 3u);
    // The layer holds the sprites' nodes in panel order, so child i belongs to item i; the
    // pointers are compared.
    for (uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(layer->children()[i].get(), panel.item(i)->node());
    layers().removePanel(0, panel);
    EXPECT_TRUE(layer->children().empty());
}

}  // namespace
