// Shapes and tile maps drawn into a real window under Xvfb, checked by pixels.
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/TileMap.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"

#include <gtest/gtest.h>

using namespace Kestra;
using namespace Kestra::Graphics2D;
using namespace Drawing;
using TestSupport::pixelIs;
using TestSupport::Rgb;

namespace {

// Draws rectangles, circles, lines, tile maps and bounds outlines into a window and judges each by
// single pixels or whole frames of the result. Tests place shapes in pixels, which camX, camY and
// units turn into camera units. The frame that draw returns is then sampled well inside and just
// outside the expected area. Where GL state matters, a callback passed to draw reads it, or the
// test builds the frame by hand to set the state first.
class Shapes : public ScreenTest {};

// A tile that counts its instances.
struct CountedTile : Tile {
    CountedTile() { ++live; }
    ~CountedTile() override { --live; }
    // Shared by the whole process, and the tile map test compares it with absolute numbers, so no
    // other test may leave a counted tile alive.
    static inline int live = 0;
};

}  // namespace

TEST_F(Shapes, RectangleShowsTheImageUprightAndItsTextureRectangle)
{
    // Four 2 x 2 blocks of colour. On a 64 pixel quad each texel covers 16 pixels and each block
    // 32, so the samples at 116 and 148 are block centres, where linear filtering mixes only equal
    // texels.
    auto picture = texture(image(4, 4, [](int x, int y) { return y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kYellow); }));
    CountedRef<Rectangle2D> quad = new Rectangle2D();
    quad->left = camX(100);
    quad->top = camY(100);
    quad->width = units(64);
    quad->height = units(64);
    quad->appearance = appearance(kWhite, 255, picture.get());
    TestSupport::Frame frame = draw({quad.get()});
    EXPECT_TRUE(pixelIs(frame, 116, 116, kRed));
    EXPECT_TRUE(pixelIs(frame, 148, 116, kGreen));
    EXPECT_TRUE(pixelIs(frame, 116, 148, kBlue));
    EXPECT_TRUE(pixelIs(frame, 148, 148, kYellow));
    EXPECT_TRUE(pixelIs(frame, 98, 116, kClear));
    EXPECT_TRUE(pixelIs(frame, 166, 148, kClear));

    // Selects the top-right block alone and stretches it over the quad, so a texel now covers 32
    // pixels and the two texel centres lie at 116 and 148.
    quad->textureRect = {0.5f, 0.0f, 1.0f, 0.5f};
    frame = draw({quad.get()});
    // Within the texel centres of the top-right quadrant (linear filtering blends beyond them).
    for (int x : {117, 132, 147})
        for (int y : {117, 132, 147})
            EXPECT_TRUE(pixelIs(frame, x, y, kGreen));

    // Without an appearance the quad draws with the state the layer left.
    quad->appearance = nullptr;
    // The colour depends on the inherited state, so this checks only that the quad covered the
    // background.
    frame = draw({quad.get()});
    EXPECT_NE(frame.at(132, 132).g, kClear.g);
}

TEST_F(Shapes, CircleIsAFanOf42PointsFilledToItsRadius)
{
    CountedRef<Circle2D> circle = new Circle2D();
    // The position is the corner of the circle's box, not its centre: x 300 with radius 10 puts
    // the centre, points[0], at 310.
    circle->setCircle(camX(300), camY(300), units(10));
    circle->rebuild();
    EXPECT_EQ(circle->points.size(), 42u);
    EXPECT_FLOAT_EQ(circle->points[0].x, camX(310));
    // Points 1 to 41 are the rim. The last one comes back to the x of the first, as a fan needs to
    // close its final triangle.
    EXPECT_FLOAT_EQ(circle->points[1].x, circle->points[41].x);
    // No explicit rebuild this time: drawing has to notice the new radius and clear needsRebuild.
    // The centre is now at 350, 350.
    circle->setCircle(camX(300), camY(300), units(50));
    circle->appearance = appearance(kRed);
    TestSupport::Frame frame = draw({circle.get()});
    EXPECT_EQ(circle->points.size(), 42u) << "rebuilt, not appended to";
    EXPECT_FALSE(circle->needsRebuild);
    EXPECT_TRUE(pixelIs(frame, 350, 350, kRed));
    EXPECT_TRUE(pixelIs(frame, 350 + 45, 350, kRed));
    EXPECT_TRUE(pixelIs(frame, 350, 350 - 45, kRed));
    EXPECT_TRUE(pixelIs(frame, 350 + 53, 350, kClear));
    // 38 pixels along both axes is about 53.7 from the centre, beyond the radius of 50 but inside
    // the bounding square, so a filled square would fail here.
    EXPECT_TRUE(pixelIs(frame, 350 + 38, 350 + 38, kClear)) << "outside the rim on the diagonal";
}

TEST_F(Shapes, LineModesDrawAStripPairsOrNothing)
{
    CountedRef<Line2D> line = new Line2D();
    // A square whose first corner is repeated as the fifth point, so that a strip closes. The
    // added 0.5 aims the line at pixel centres.
    for (auto [x, y] : {std::pair{500, 100}, {600, 100}, {600, 200}, {500, 200}, {500, 100}})
        line->points.push_back({camX(x + 0.5f), camY(y + 0.5f), 0.0f});
    line->appearance = appearance(kYellow);
    line->lineWidth = 3.0f;
    // Midpoints of the top, right, bottom and left edges, in the order the strip draws them.
    // Segments pairs points 0-1 and 2-3, which lights only top and bottom and leaves the fifth
    // point without a partner.
    const int edges[4][2] = {{550, 100}, {600, 150}, {550, 200}, {500, 150}};
    const struct {
        int32_t mode;
        bool lit[4];
    } cases[] = {
        {Line2D::Strip, {true, true, true, true}},
        {Line2D::Segments, {true, false, true, false}},
        {Line2D::None, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        line->mode = c.mode;
        // Starts at a value the check below rejects, so the test also fails if the width is never
        // read.
        float width = 0;
        TestSupport::Frame frame = draw({line.get()}, [&] { glGetFloatv(GL_LINE_WIDTH, &width); });
        for (int e = 0; e < 4; ++e)
            EXPECT_TRUE(pixelIs(frame, edges[e][0], edges[e][1], c.lit[e] ? kYellow : kClear)) << "mode " << c.mode << " edge " << e;
        EXPECT_EQ(width, 1.0f) << "the line width is set back";
    }
    CountedRef<Line2D> unset = new Line2D();
    unset->points = line->points;
    unset->appearance = appearance(kYellow);
    EXPECT_TRUE(pixelIs(draw({unset.get()}), 550, 100, kClear)) << "a new line draws nothing until its mode is set";
}

TEST_F(Shapes, TileMapDrawsFilledCellsUprightAndSkipsTheRest)
{
    CountedRef<TileMap> map = new TileMap();
    // Three columns by two rows. Column 3 and row 2 are therefore the first indices out of range:
    // reading there gives null and setting there returns false.
    ASSERT_TRUE(map->createGrid(3, 2, 1, 1));
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(map->tile(c, r), nullptr);
    EXPECT_EQ(map->tile(3, 0), nullptr);
    EXPECT_FALSE(map->setTile(0, 2, std::make_unique<Tile>()));

    auto redOverGreen = texture(image(2, 2, [](int, int y) { return y == 0 ? kRed : kGreen; }));
    // Fills opposite corners of the grid, so swapped rows and columns or a flipped map would put
    // an image in the wrong cell.
    for (auto [c, r] : {std::pair{0u, 0u}, {2u, 1u}}) {
        auto tile = std::make_unique<CountedTile>();
        tile->texture = redOverGreen.get();
        map->setTile(c, r, std::move(tile));
    }
    map->setTile(1, 1, std::make_unique<CountedTile>());  // no texture: skipped
    auto unloaded = std::make_unique<CountedTile>();
    unloaded->texture = new BitmapTextureData();
    map->setTile(1, 0, std::move(unloaded));  // a texture that never loaded: skipped
    // The map owns all four tiles, including the two it will not draw.
    EXPECT_EQ(CountedTile::live, 4);

    // One model unit per tile, scaled to 64 pixels.
    map->setPosition(camX(100), camY(400));
    map->setScale(units(64), units(64));
    map->showBounds = true;
    // Each flag starts as the opposite of what is expected after the draw, so a callback that did
    // not run cannot pass.
    GLboolean depth = GL_FALSE, blend = GL_TRUE, textured = GL_TRUE;
    TestSupport::Frame frame = draw({map.get()}, [&] {
        depth = glIsEnabled(GL_DEPTH_TEST);
        blend = glIsEnabled(GL_BLEND);
        textured = glIsEnabled(GL_TEXTURE_2D);
    });
    // Cell (c, r) starts at pixel 100 + 64c, 400 + 64r. The samples sit 8 pixels from its top and
    // bottom edges, away from the middle where filtering blends red into green.
    EXPECT_TRUE(pixelIs(frame, 100 + 32, 400 + 8, kRed));
    EXPECT_TRUE(pixelIs(frame, 100 + 32, 400 + 56, kGreen));
    EXPECT_TRUE(pixelIs(frame, 100 + 160, 464 + 8, kRed));
    EXPECT_TRUE(pixelIs(frame, 100 + 160, 464 + 56, kGreen));
    // The four cells without an image, in this order: the unloaded texture at (1, 0), no texture
    // at (1, 1), then (2, 0) and (0, 1), which hold no tile.
    EXPECT_TRUE(pixelIs(frame, 100 + 96, 400 + 32, kClear));
    EXPECT_TRUE(pixelIs(frame, 100 + 96, 464 + 32, kClear));
    EXPECT_TRUE(pixelIs(frame, 100 + 160, 400 + 32, kClear));
    EXPECT_TRUE(pixelIs(frame, 100 + 32, 464 + 32, kClear));
    EXPECT_TRUE(depth);
    EXPECT_FALSE(blend);
    EXPECT_FALSE(textured);

    ASSERT_TRUE(map->createGrid(2, 2, 1, 1));
    EXPECT_EQ(CountedTile::live, 0) << "a new grid frees the old tiles";
    EXPECT_EQ(map->tile(0, 0), nullptr);
}

TEST_F(Shapes, InvisibleShapesDrawNothingNotEvenTheirOutline)
{
    // The reference for the comparison of whole frames, which catches a stray pixel anywhere, not
    // just at chosen points.
    TestSupport::Frame empty = draw({});
    CountedRef<Rectangle2D> quad = new Rectangle2D();
    quad->width = quad->height = 0.2f;
    quad->appearance = appearance(kRed);
    CountedRef<Circle2D> circle = new Circle2D();
    circle->setCircle(0, 0, 0.1f);
    circle->appearance = appearance(kRed);
    for (IShape2D* shape : std::initializer_list<IShape2D*>{quad.get(), circle.get()}) {
        // Larger than either shape, so an outline would show up apart from the fill.
        shape->setVolume(std::make_unique<AABB2D>(-0.3f, -0.3f, 0.3f, 0.3f));
        shape->showBounds = true;
        shape->visible = false;
    }
    EXPECT_EQ(draw({quad.get(), circle.get()}).pixels, empty.pixels);
}

TEST_F(Shapes, BoundsOutlineTheLocalBoxAndLeaveTheStateAsFound)
{
    // A component with no drawing of its own, so any pixel that changes comes from the outline.
    struct Component : IComponent2D {};
    CountedRef<Component> bare = new Component();
    TestSupport::Frame empty = draw({});
    EXPECT_EQ(draw({bare.get()}).pixels, empty.pixels) << "no volume, no outline";

    bare->setVolume(std::make_unique<AABB2D>(-0.1f, -0.1f, 0.1f, 0.1f));
    bare->showBounds = true;
    // A blue texture and a tinted current colour are active when the outline is drawn. It can only
    // come out white if it sets both aside, and the later checks require both to be back.
    auto before = texture(image(1, 1, [](int, int) { return kBlue; }));
    GLboolean textured = GL_FALSE;
    float colour[4] = {};
    CountedRef<Scene2D> scene = new Scene2D();
    scene->addChild(bare.get());
    // Built by hand because the state has to be set between clearing the frame and drawing the
    // scene.
    TestSupport::Frame frame = screen->run([&] {
        beginFrame(kClear);
        glEnable(GL_TEXTURE_2D);
        before->bind(0);
        glColor4f(0.2f, 0.4f, 0.6f, 1.0f);
        scene->draw(screen->renderer());
        // Read before the clean-up below, which turns texturing off itself.
        textured = glIsEnabled(GL_TEXTURE_2D);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        before->unbind();
        glDisable(GL_TEXTURE_2D);
    });
    // 0.1 camera units is 76.8 pixels at this height.
    EXPECT_TRUE(TestSupport::boxIs(frame, kWhite, {435, 307, 588, 460}, 2));
    // The centre and a point 25 pixels inside the left edge stay clear, so the box is outlined and
    // not filled.
    EXPECT_TRUE(pixelIs(frame, 512, 384, kClear));
    EXPECT_TRUE(pixelIs(frame, 460, 384, kClear));
    EXPECT_TRUE(textured);
    EXPECT_NEAR(colour[0], 0.2f, 1e-3f);
    EXPECT_NEAR(colour[2], 0.6f, 1e-3f);
}
