// Scenes loaded from scene-library XML and drawn in a real window: a textured rectangle with its
// outline, and a tile map whose cells keep their last tile.
#include "engine/assets/AssetLoader.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/TileMap.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"
#include "tests/engine/graphics2d/MemoryAssets.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Kestra;
using namespace Kestra::Graphics2D;
using namespace Drawing;
using TestSupport::Frame;
using TestSupport::pixelIs;

namespace {

std::string f(float value)
{
    return std::to_string(value);
}

class SceneLoad : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        auto& files = assets.files;
        // Green over blue, to show which way up the image is drawn.
        files.files["img/halves.tex"] = Content::writePng(image(8, 8, [](int, int y) { return y < 4 ? kGreen : kBlue; }));
        files.files["img/red.tex"] = Content::writePng(image(4, 4, [](int, int) { return kRed; }));
        files.files["img/blue.tex"] = Content::writePng(image(4, 4, [](int, int) { return kBlue; }));
    }
    bool load(Scene2D& scene, const std::string& text)
    {
        return scene.load(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0);
    }

    TestSupport::MemoryAssets assets;
};

TEST_F(SceneLoad, AFixtureLoadsAndDraws)
{
    // A 200 x 100 pixel rectangle at pixel (100, 100), outlined; a 2 x 1 tile map of 64-pixel
    // tiles at pixel (600, 100) whose first cell is given twice.
    const std::string w = f(units(200)), h = f(units(100));
    const std::string document = R"(<?xml version="1.0"?>
<scenelib>
<library>
  <materials><material n="m" depth="false" alpha="false" blend="false" mode="0" cull="0" front="1" shade="1"/>
    <background r="255" g="255" b="255" a="255"/></materials>
  <texmaterials><texmaterial n="t" u="0" ws="1" wt="1" k="0" mag="0" min="0" env="0"></texmaterial>
    <texture file="img/halves.tex"/></texmaterials>
  <effects><effect/></effects>
  <appearances><appearance n="a" material="0"/><texprop t="0"/></appearances>
</library>
<rectangle l="0" t="0" w=")" + w + R"(" h=")" + h + R"(">
  <aabb a="0" b="0" c=")" + w + R"(" d=")" + h + R"("/>
  <genericcomponent visible="true" u="true" bounds="true"/>
  <affinetrans2d x=")" + f(camX(100)) + R"(" y=")" + f(camY(100)) + R"(" sx="1" sy="1" r="0"></affinetrans2d>
  <appearanceinstance a="0"/>
</rectangle>
<tilemap c="2" r="1" w="1" h="1">
  <affinetrans2d x=")" + f(camX(600)) + R"(" y=")" + f(camY(100)) + R"(" sx=")" + f(units(64)) + R"(" sy=")" + f(units(64)) + R"(" r="0"/>
  <tiles><tile f="img/red.tex"/><tile f="img/blue.tex"/><tile f="img/missing.tex"/></tiles>
  <mapdef><tileinstance r="0" c="0" t="0"/><tileinstance r="0" c="0" t="1"/><tileinstance r="0" c="1" t="0"/></mapdef>
</tilemap>
</scenelib>)";
    Scene2D scene;
    ASSERT_TRUE(load(scene, document));
    ASSERT_EQ(scene.children().size(), 2u);
    auto* rectangle = dynamic_cast<Rectangle2D*>(scene.children()[0].get());
    ASSERT_NE(rectangle, nullptr);
    ASSERT_TRUE(rectangle->appearance);
    EXPECT_TRUE(rectangle->appearance->material);
    ASSERT_TRUE(rectangle->appearance->textureUnits.count(0));
    EXPECT_TRUE(rectangle->appearance->textureUnits[0]->texture);
    EXPECT_TRUE(rectangle->showBounds);
    // The world box follows the position.
    const auto* world = dynamic_cast<const AABB2D*>(rectangle->worldVolume());
    ASSERT_NE(world, nullptr);
    EXPECT_NEAR(world->minX, camX(100), 1e-5);
    EXPECT_NEAR(world->maxY, camY(200), 1e-5);
    auto* map = dynamic_cast<TileMap*>(scene.children()[1].get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->columns(), 2u);

    const Frame frame = draw(scene);
    EXPECT_TRUE(pixelIs(frame, 200, 125, kGreen));  // the image's top half at the top
    EXPECT_TRUE(pixelIs(frame, 200, 175, kBlue));
    EXPECT_TRUE(pixelIs(frame, 90, 150, kClear));
    EXPECT_TRUE(pixelIs(frame, 310, 150, kClear));
    // The white outline runs along the box's edges.
    bool outlined = false;
    for (int x = 99; x <= 101; ++x)
        outlined = outlined || (frame.at(x, 150).r == 255 && frame.at(x, 150).g == 255);
    EXPECT_TRUE(outlined) << TestSupport::saveFailedFrame(frame);
    // The second tile given for the first cell is the one drawn.
    EXPECT_TRUE(pixelIs(frame, 632, 132, kBlue));
    EXPECT_TRUE(pixelIs(frame, 696, 132, kRed));
    EXPECT_TRUE(pixelIs(frame, 760, 132, kClear));
}

TEST_F(SceneLoad, RefusedAndEmptyDocumentsLoadNothingAndSayWhy)
{
    for (const std::string text : {"<scenelib></scenelib>", "<scenelib><rectangle", ""}) {
        Scene2D scene;
        scene.name = "scenes/empty.xml";
        TestSupport::LogCapture log;
        EXPECT_FALSE(load(scene, text)) << text;
        EXPECT_NE(log.output.find("scenes/empty.xml"), std::string::npos);
        EXPECT_TRUE(scene.children().empty());
    }
}

TEST_F(SceneLoad, MissingTransformsStillLoadEveryRectangleAndTheyDraw)
{
    const std::string document = R"(<scenelib>
<rectangle l="0" t="0" w=")" + f(units(50)) + R"(" h=")" + f(units(50)) + R"("><affinetrans2d x=")" + f(camX(100)) + R"(" y=")" + f(camY(100)) + R"(" sx="1" sy="1" r="0"/></rectangle>
<rectangle l="0" t="0" w="1" h="1"></rectangle>
<rectangle l=")" + f(camX(300)) + R"(" t=")" + f(camY(100)) + R"(" w=")" + f(units(50)) + R"(" h=")" + f(units(50)) + R"("><genericcomponent visible="false"/></rectangle>
</scenelib>)";
    Scene2D scene;
    ASSERT_TRUE(load(scene, document));
    ASSERT_EQ(scene.children().size(), 3u);
    // Without an appearance a rectangle draws in the current colour; the invisible one not at all.
    scene.children()[1]->visible = false;
    const Frame frame = draw(scene);
    EXPECT_FALSE(frame.at(125, 125).r == kClear.r && frame.at(125, 125).b == kClear.b) << TestSupport::saveFailedFrame(frame);
    EXPECT_TRUE(pixelIs(frame, 325, 125, kClear));
}

}  // namespace
