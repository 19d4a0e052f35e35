// The renderer's frame: queued 2D scenes drawn through the 2D camera, the object path, the model
// matrix, and a textured, alpha-tested, blended sprite read back from the screen.
#include "engine/core/CameraOrtho.h"
#include "engine/base/Base.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/DrawableNode.h"
#include "engine/render/RendererWin.h"
#include "tests/support/Screen.h"
#include "tools/content/Png.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Kestra;
using Graphics2D::Scene2D;

// Reads the current top of the stack that which names, in OpenGL's column-major order, so elements
// 12 to 14 hold the translation. The buffer is sized for matrix queries.
std::vector<float> matrix(GLenum which)
{
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

// A wrong size leaves this helper before got is indexed, though the calling test runs on. An item
// that was not drawn has an empty matrix and fails here. The size of expected is not checked, so
// callers must pass sixteen values.
void expectMatrixNear(const std::vector<float>& got, const std::vector<float>& expected)
{
    ASSERT_EQ(got.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5f) << "element " << i;
}

// An item that notes its drawing, the flags it was given and the GL state it found.
class RecordingItem : public Graphics2D::IComponent2D {
public:
    RecordingItem(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void render(bool, bool) override
    {
        log.push_back(name);
        // The state is sampled while the item is being drawn, as the renderer may change it
        // afterwards. A second drawing overwrites the first; only the log tells how often the item
        // was drawn.
        modelView = matrix(GL_MODELVIEW_MATRIX);
        projection = matrix(GL_PROJECTION_MATRIX);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        culling = glIsEnabled(GL_CULL_FACE);
    }
    // Held by reference, so the log has to outlive the item.
    std::vector<std::string>& log;
    std::string name;
    std::vector<float> modelView;
    std::vector<float> projection;
    // Both flags start as true, so an item that was not drawn fails the checks that expect them
    // off.
    bool depthTest = true;
    bool culling = true;
};

// The user pointer is cast back unchecked: preDrawUser must be the address of a vector of strings.
void logScene(void* user, Scene2D::Children&)
{
    static_cast<std::vector<std::string>*>(user)->push_back("scene");
}

class FrameCycle : public TestSupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is tested for
        // here before the renderer is used.
        if (HasFatalFailure())
            return;
        camera = new CameraOrtho("ortho");
        renderer().fitCamera(*camera);
        renderer().camera2D = camera.get();
    }
    void TearDown() override
    {
        // The object camera and the sorter are locals of a test body, which has ended by now, so
        // the renderer must not keep pointers to them into the next test.
        renderer().camera2D = nullptr;
        renderer().camera = nullptr;
        renderer().sorter = nullptr;
    }
    static RendererWin& renderer() { return screen().renderer(); }

    CountedRef<CameraOrtho> camera;
};

TEST_F(FrameCycle, QueuedScenesAreDrawnInOrderThroughThe2DCameraAndTheQueueEmptied)
{
    std::vector<std::string> log;
    CountedRef<Scene2D> first = new Scene2D();
    CountedRef<Scene2D> second = new Scene2D();
    // Both scenes share one hook and one log, so the order of the entries also shows that a
    // scene's hook runs before its children are drawn.
    first->preDraw = second->preDraw = logScene;
    first->preDrawUser = second->preDrawUser = &log;
    auto* a = new RecordingItem(log, "a");
    auto* b = new RecordingItem(log, "b");
    first->addChild(a);
    second->addChild(b);
    a->setPosition(0.25f, -0.125f);
    a->setScale(2.0f, 3.0f);

    // Turned on beforehand, so that the false values recorded by the items show the renderer
    // turned them off for the 2D pass.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    size_t queuedDuringFrame = 0;
    const TestSupport::Frame frame = screen().run([&] {
        renderer().scenes2D.push_back(first.get());
        renderer().scenes2D.push_back(second.get());
        // The first scene is queued twice, and the log expects it drawn twice: duplicates are not
        // merged.
        renderer().scenes2D.push_back(first.get());
        queuedDuringFrame = renderer().scenes2D.size();
    });
    EXPECT_EQ(queuedDuringFrame, 3u);
    EXPECT_EQ(frame.width, 1024);  // the frame was swapped
    EXPECT_EQ(log, (std::vector<std::string>{"scene", "a", "scene", "b", "scene", "a"}));
    EXPECT_TRUE(renderer().scenes2D.empty());
    EXPECT_FALSE(renderer().inFrame);

    EXPECT_FALSE(a->depthTest);
    EXPECT_FALSE(a->culling);
    expectMatrixNear(a->projection, std::vector<float>(camera->projectionMatrix(), camera->projectionMatrix() + 16));
    // Scale sits on the diagonal and position in the last column. Nothing else is mixed in, so the
    // 2D camera contributes through the projection alone.
    expectMatrixNear(a->modelView, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0.25f, -0.125f, 0, 1});

    // Without a 2D camera nothing is drawn, and the queue is emptied all the same.
    log.clear();
    renderer().camera2D = nullptr;
    screen().run([&] { renderer().scenes2D.push_back(first.get()); }, 2);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(renderer().scenes2D.empty());
}

TEST_F(FrameCycle, ModelMatrixRotatesThenScalesAlongTheScreenAxesThenMoves)
{
    // Each row sends the point in through the matrix and expects out. With scale (2, 1) and 90
    // degrees, (0, 1) turns to (-1, 0) and then stretches to (-2, 0); scaling first would give
    // (-1, 0). Moving by (3, 4) comes last and gives (1, 4).
    const struct {
        float x, y, sx, sy, degrees;
        float in[2];
        float out[2];
    } cases[] = {
        {0, 0, 1, 1, 0, {1, 0}, {1, 0}},
        {3, 4, 1, 1, 0, {1, 0}, {4, 4}},
        {0, 0, 2, 1, 90, {1, 0}, {0, 1}},
        {0, 0, 2, 1, 90, {0, 1}, {-2, 0}},
        {3, 4, 2, 1, 90, {0, 1}, {1, 4}},
        {0, 0, 1, 1, 180, {1, 2}, {-1, -2}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        RecordingItem item(log, "x");
        item.setPosition(c.x, c.y);
        item.setScale(c.sx, c.sy);
        item.setRotation(c.degrees);
        float m[16];
        item.modelMatrix(m);
        // Column-major product for a point with z = 0 and w = 1: elements 0 and 1 are the image of
        // the x axis, 4 and 5 that of the y axis.
        const float x = m[0] * c.in[0] + m[4] * c.in[1] + m[12];
        const float y = m[1] * c.in[0] + m[5] * c.in[1] + m[13];
        EXPECT_NEAR(x, c.out[0], 1e-5f) << c.degrees << " degrees, (" << c.in[0] << ", " << c.in[1] << ")";
        EXPECT_NEAR(y, c.out[1], 1e-5f) << c.degrees << " degrees, (" << c.in[0] << ", " << c.in[1] << ")";
        EXPECT_EQ(m[10], 1.0f);
        EXPECT_EQ(m[15], 1.0f);
    }
}

// A camera with a view and a projection of the test's choosing.
class FixedCamera : public Camera {
public:
    FixedCamera() : Camera("fixed")
    {
        // The view moves the world by (-1, 0, -5) and the projection only scales, so the two are
        // easy to tell apart in what a node reads back.
        const float v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, -5, 1};
        const float p[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1};
        std::copy(v, v + 16, view);
        std::copy(p, p + 16, projection);
    }
    // Empty, so that a call to either update leaves the constructor's matrices, which the
    // expectations repeat as literals.
    void updateView() override {}
    void updateProjection() override {}
};

class RecordingNode : public DrawableNode {
public:
    RecordingNode(std::vector<std::string>& log, std::string name) : DrawableNode(name), log(log) {}
    void draw() override
    {
        log.push_back(name);
        modelView = matrix(GL_MODELVIEW_MATRIX);
        projection = matrix(GL_PROJECTION_MATRIX);
    }
    std::vector<std::string>& log;
    std::vector<float> modelView;
    std::vector<float> projection;
};

class ReverseSorter : public IObjectSorter {
public:
    // Reversing makes the sorter's work visible: nodes pushed as first, second must be drawn as
    // second, first.
    void sort(std::vector<DrawableNode*>& objects) override { std::reverse(objects.begin(), objects.end()); }
};

TEST_F(FrameCycle, ObjectPathDrawsSortedNodesSeenFromTheCameraAndEmptiesTheList)
{
    std::vector<std::string> log;
    FixedCamera objectCamera;
    ReverseSorter sorter;
    RecordingNode first(log, "first");
    RecordingNode second(log, "second");
    // Turned 90 degrees about z, twice as wide along its own x, moved to (1, 2, 3).
    second.world.position = {1, 2, 3};
    second.world.scale = {2, 1, 1};
    // A quaternion of 90 degrees about z: the sine and cosine of the half angle, 45 degrees, are
    // both the root of 0.5.
    second.world.rotation = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    renderer().camera = &objectCamera;
    renderer().sorter = &sorter;

    screen().run([&] {
        renderer().objects.push_back(&first);
        renderer().objects.push_back(&second);
    });
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(renderer().objects.empty());
    expectMatrixNear(second.projection, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1});
    // view x world: x goes to 2y, y to -x, then the translation (1, 2, 3) moved by (-1, 0, -5).
    expectMatrixNear(second.modelView, {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 2, -2, 1});
    // The first node keeps its default world transform, so it sees the view matrix alone.
    expectMatrixNear(first.modelView, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, -5, 1});
}

// Camera units of a pixel edge at 1024 x 768: the origin at the centre, one unit per 768 pixels.
float camX(float px) { return (px - 512.0f) / 768.0f; }
// Both axes divide by the height, which keeps pixels square in camera units. Row 200 becomes -184
// / 768, about -0.24.
float camY(float py) { return (py - 384.0f) / 768.0f; }

TEST_F(FrameCycle, SpriteTexelsOpaqueTransparentAndHalfTransparentOverTheBackground)
{
    // One row of three texels: opaque red, transparent green, half-transparent white.
    const std::vector<uint8_t> png = Content::writePng({3, 1, {255, 0, 0, 255, 0, 255, 0, 0, 255, 255, 255, 128}});
    CountedRef<BitmapTextureData> texture = new BitmapTextureData();
    texture->upload(png.data(), png.size(), 0);
    // Set by hand, since a texture material leaves OpenGL alone while its texture is not loaded.
    texture->loaded = true;

    // Two sprites of 300 x 100 pixels, one texel per 100 pixels, both alpha-tested; the lower one blends.
    auto sprite = [&](float top, bool blending) {
        CountedRef<Appearance> look = new Appearance();
        look->material = new Material();
        look->material->depthTest = false;
        look->material->alphaTest = true;
        look->material->alphaFunc = Material::AlphaGreater;  // than 0
        look->material->blending = blending;
        look->material->blendMode = Material::BlendAlpha;
        CountedRef<TextureMaterial> unit = new TextureMaterial();
        unit->texture = texture.get();
        // Nearest filtering: each texel fills its 100-pixel block with one flat colour, so exact
        // colours can be expected up to the block's edge.
        unit->magFilter = 0;
        look->textureUnits[0] = unit;
        auto* rectangle = new Graphics2D::Rectangle2D();
        rectangle->appearance = look;
        rectangle->left = camX(200);
        rectangle->top = camY(top);
        rectangle->width = 300.0f / 768.0f;
        rectangle->height = 100.0f / 768.0f;
        return rectangle;
    };
    CountedRef<Scene2D> scene = new Scene2D();
    scene->addChild(sprite(200, false));
    scene->addChild(sprite(400, true));

    const TestSupport::Rgb background{40, 60, 200};
    renderer().clearRed = uint8_t(background.r);
    renderer().clearGreen = uint8_t(background.g);
    renderer().clearBlue = uint8_t(background.b);
    const TestSupport::Frame frame = screen().run([&] {
        // Clearing happens inside the callback, before the queued scenes are drawn, so the sprites
        // land on the fresh background.
        renderer().clear();
        renderer().scenes2D.push_back(scene.get());
    });

    // Half-transparent white over the background: 128/255 of white plus 127/255 of it.
    auto over = [](int c) { return int(std::lround(255 * 128 / 255.0 + c * 127 / 255.0)); };
    // The x values fall in the middle of each texel's block. The blended sample works out to (148,
    // 158, 228): for 40, 128 + 40 * 127 / 255 is 147.9, rounded up.
    const struct {
        int x, y;
        TestSupport::Rgb colour;
    } samples[] = {
        {250, 250, {255, 0, 0}},      // opaque texel
        {350, 250, background},       // transparent texel: tested away, though blending is off
        {450, 250, {255, 255, 255}},  // half-transparent texel without blending: drawn as it is
        {250, 450, {255, 0, 0}},
        {350, 450, background},
        {450, 450, {over(40), over(60), over(200)}},
        {150, 250, background},       // beside the sprites
        {250, 350, background},       // between them
    };
    for (const auto& s : samples)
        EXPECT_TRUE(TestSupport::pixelIs(frame, s.x, s.y, s.colour));
    // The red texels of both sprites together span columns 200 to 299 and rows 200 to 499, the gap
    // included. This checks the sprites' edges, where the samples above look only at the middles.
    EXPECT_TRUE(TestSupport::boxIs(frame, {255, 0, 0}, {200, 200, 299, 499}));
}

}  // namespace
