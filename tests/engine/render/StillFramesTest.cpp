// Still frames: a screen where nothing changes stops being drawn and swapped after two frames, and
// any change to what reaches the screen (an item, a layer, a texture, the camera, the clear, the
// window's contents) draws the very next frame, which shows it. Frames that change only above
// still bottom layers take those from a kept picture and show what drawing them whole shows.
#include "engine/base/Base.h"
#include "engine/base/IGame.h"
#include "engine/core/CameraOrtho.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/platform/WindowShell.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"
#include "tests/support/Screen.h"
#include "tests/support/SdlEvents.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Kestra;
using Graphics2D::Rectangle2D;
using Graphics2D::Scene2D;
using TestSupport::Rgb;

// Queues its layers every frame; before each update it runs the step of the frame (counted from 1)
// and notes whether the frame before was drawn ('D') or skipped ('S').
class LayersGame : public IGame {
public:
    void update() override
    {
        const uint64_t drawn = renderer().framesDrawn();
        if (frame > 0)
            record += drawn > lastDrawn ? 'D' : 'S';
        lastDrawn = drawn;
        ++frame;
        if (step)
            step(frame);
    }
    void render() override
    {
        if (clear)
            renderer().clear();
        for (Scene2D* layer : layers)
            renderer().scenes2D.push_back(layer);
    }
    // The record with the last frame's mark added.
    std::string finish()
    {
        record += renderer().framesDrawn() > lastDrawn ? 'D' : 'S';
        return record;
    }
    static Renderer& renderer() { return *getBase()->renderer; }
    // Frames counted from 1 again, nothing recorded.
    void restart()
    {
        frame = 0;
        lastDrawn = 0;
        record.clear();
    }

    std::vector<Scene2D*> layers;
    bool clear = true;
    std::function<void(int frame)> step;
    std::string record;

private:
    int frame = 0;
    uint64_t lastDrawn = 0;
};

// An item kind the engine does not know: no signature can tell what it draws.
class CustomItem : public Graphics2D::IComponent2D {
public:
    void render(bool, bool) override {}
};

class StillFrames : public Drawing::ScreenTest {
protected:
    void SetUp() override
    {
        Drawing::ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        camera = new CameraOrtho("ortho");
        renderer().fitCamera(*camera);
        renderer().camera2D = camera.get();
        renderer().clearRed = 20;
        renderer().clearGreen = 20;
        renderer().clearBlue = 40;
        picture = Drawing::texture(Drawing::image(4, 4, [](int, int) { return Rgb{255, 255, 255}; }));
        square = new Rectangle2D();
        square->left = Drawing::camX(100);
        square->top = Drawing::camY(100);
        square->width = square->height = Drawing::units(50);
        square->appearance = Drawing::appearance(Drawing::kRed, 255, picture.get());
        layer = new Scene2D();
        layer->addChild(square.get());
        game.layers = {layer.get()};
    }
    void TearDown() override
    {
        renderer().camera2D = nullptr;
        renderer().skipStillFrames = true;
    }
    static RendererWin& renderer() { return screen->renderer(); }

    // Frames of the game; the picture of the last one drawn.
    TestSupport::Frame run(int frames) { return screen->run(game, frames); }

    CountedRef<CameraOrtho> camera;
    CountedRef<BitmapTextureData> picture;
    CountedRef<Rectangle2D> square;
    CountedRef<Scene2D> layer;
    LayersGame game;
};

TEST_F(StillFrames, AStillScreenIsDrawnTwiceThenNoLongerAndKeepsItsPicture)
{
    ASSERT_TRUE(renderer().skipStillFrames) << "on unless switched off";
    const uint64_t drawnBefore = renderer().framesDrawn();
    const uint64_t skippedBefore = renderer().framesSkipped();
    const TestSupport::Frame frame = run(60);
    EXPECT_EQ(game.finish(), "DD" + std::string(58, 'S'));
    EXPECT_EQ(renderer().framesDrawn() - drawnBefore, 2u);
    EXPECT_EQ(renderer().framesSkipped() - skippedBefore, 58u);
    EXPECT_TRUE(TestSupport::boxIs(frame, Drawing::kRed, {100, 100, 149, 149}));
    EXPECT_TRUE(TestSupport::pixelIs(frame, 300, 300, {20, 20, 40}));
    // The window's back buffer still holds the picture the screen shows.
    EXPECT_TRUE(TestSupport::boxIs(screen->capture(), Drawing::kRed, {100, 100, 149, 149}));
}

TEST_F(StillFrames, OneChangeDrawsTheNextFrameAndTheOneAfter)
{
    CountedRef<Rectangle2D> other = new Rectangle2D();
    other->left = Drawing::camX(400);
    other->top = Drawing::camY(100);
    other->width = other->height = Drawing::units(20);
    other->appearance = Drawing::appearance(Drawing::kBlue);
    CountedRef<Scene2D> second = new Scene2D();
    second->addChild(other.get());
    CountedRef<CameraOrtho> moved = new CameraOrtho("ortho");

    struct Case {
        const char* what;
        std::function<void()> change;
        // What the frame drawn after the change shows.
        std::function<::testing::AssertionResult(const TestSupport::Frame&)> shows;
    };
    const Case cases[] = {
        {"the square moved", [&] { square->setPosition(Drawing::units(10), 0); },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kRed, {110, 100, 159, 149}); }},
        {"the square resized", [&] { square->width = Drawing::units(30); },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kRed, {100, 100, 129, 149}); }},
        {"the square's colour changed", [&] { square->appearance->material->colour = {0, 255, 0, 255}; },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kGreen, {100, 100, 149, 149}); }},
        {"the square hidden", [&] { square->visible = false; },
         [](const TestSupport::Frame& f) { return TestSupport::pixelIs(f, 120, 120, {20, 20, 40}); }},
        {"the texture uploaded again", [&] {
             const auto yellow = Content::writePng(Drawing::image(4, 4, [](int, int) { return Rgb{255, 255, 0}; }));
             picture->release();
             picture->upload(yellow.data(), yellow.size(), 0);
         },
         // Yellow modulated by red.
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kRed, {100, 100, 149, 149}); }},
        {"an item added to the layer", [&] { layer->addChild(other.get()); },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kBlue, {400, 100, 419, 119}); }},
        {"a layer queued", [&] { game.layers.push_back(second.get()); },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kBlue, {400, 100, 419, 119}); }},
        {"the layer's shared appearance", [&] {
             layer->useSharedAppearance = true;
             layer->materialFromLayer = true;
             layer->sharedAppearance = Drawing::appearance(Drawing::kYellow);
         },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kYellow, {100, 100, 149, 149}); }},
        {"the clear colour", [&] { renderer().clearBlue = 90; },
         [](const TestSupport::Frame& f) { return TestSupport::pixelIs(f, 300, 300, {20, 20, 90}); }},
        {"the 2D camera", [&] {
             moved->left = camera->left - Drawing::units(10);
             moved->right = camera->right - Drawing::units(10);
             moved->top = camera->top;
             moved->bottom = camera->bottom;
             moved->near = camera->near;
             moved->far = camera->far;
             moved->updateProjection();
             renderer().camera2D = moved.get();
         },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kRed, {110, 100, 159, 149}); }},
        {"the window exposed", [] { SdlEvents::push(SdlEvents::windowEvent(SDL_WINDOWEVENT_EXPOSED)); },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kRed, {100, 100, 149, 149}); }},
        {"a redraw asked for", [] { renderer().redrawNextFrame(); },
         [](const TestSupport::Frame& f) { return TestSupport::boxIs(f, Drawing::kRed, {100, 100, 149, 149}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        game.restart();
        // The change is made before the update of frame 5; an event pushed then is read by the
        // pump of frame 6.
        const bool pumped = std::string(c.what) == "the window exposed";
        game.step = [&](int frame) {
            if (frame == 5)
                c.change();
        };
        const TestSupport::Frame frame = run(10);
        EXPECT_EQ(game.finish(), pumped ? "DDSSSDDSSS" : "DDSSDDSSSS");
        EXPECT_TRUE(c.shows(frame));
        TearDown();
    }
}

TEST_F(StillFrames, AnAnimationIsDrawnEveryFrameWhileItRuns)
{
    // Moves the square a pixel a frame from frame 4 to frame 9.
    game.step = [&](int frame) {
        if (frame >= 4 && frame <= 9)
            square->move(Drawing::units(1), 0);
    };
    const TestSupport::Frame frame = run(14);
    EXPECT_EQ(game.finish(), "DDSDDDDDDDSSSS");
    EXPECT_TRUE(TestSupport::boxIs(frame, Drawing::kRed, {106, 100, 155, 149}));
}

TEST_F(StillFrames, WhatNoSignatureDescribesIsDrawnEveryFrame)
{
    CountedRef<CustomItem> custom = new CustomItem();
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"an item of a kind the engine does not know", [&] { layer->addChild(custom.get()); }},
        {"a layer with a pre-draw callback", [&] { layer->preDraw = [](void*, Scene2D::Children&) {}; }},
        {"still frames switched off", [] { renderer().skipStillFrames = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        game.restart();
        c.make();
        const TestSupport::Frame frame = run(6);
        EXPECT_EQ(game.finish(), "DDDDDD");
        EXPECT_TRUE(TestSupport::boxIs(frame, Drawing::kRed, {100, 100, 149, 149}));
        TearDown();
    }
}

// A pulsing highlight over still layers, with changes below it on some frames: every frame drawn
// with the bottom layers kept is, pixel for pixel, the frame drawn whole, and the kept picture
// stood in for the still layers on most frames.
TEST_F(StillFrames, FramesOverKeptLayersAreTheFramesDrawnWhole)
{
    using Drawing::camX;
    using Drawing::camY;
    using Drawing::units;
    auto rectangle = [](float left, float top, float width, float height, CountedRef<Appearance> look) {
        CountedRef<Rectangle2D> r = new Rectangle2D();
        r->left = camX(left);
        r->top = camY(top);
        r->width = units(width);
        r->height = units(height);
        // Depth-tested, as the game's sprites are.
        look->material->depthTest = true;
        r->appearance = look;
        return r;
    };
    struct Play {
        std::vector<TestSupport::Frame> frames;
        std::string record;
        uint64_t layersFromKept = 0;
    };
    auto play = [&](bool keep) {
        // A ground of many colours, drawn stretched (a picture put back a pixel off shows), over all
        // but a strip at the bottom where the clear shows; the square; a glass over part of both;
        // the highlight on top.
        CountedRef<BitmapTextureData> colours = Drawing::texture(Drawing::image(64, 48, [](int x, int y) {
            return Rgb{(x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, (x * y) % 256};
        }));
        CountedRef<Rectangle2D> ground = rectangle(0, 0, Drawing::kWidth, Drawing::kHeight - 40,
                                                   Drawing::appearance(Drawing::kWhite, 255, colours.get()));
        CountedRef<Rectangle2D> glass = rectangle(120, 80, 300, 200, Drawing::appearance(Drawing::kBlue, 120));
        CountedRef<Rectangle2D> highlight = rectangle(80, 60, 200, 120, Drawing::appearance(Drawing::kWhite, 40));
        CountedRef<Rectangle2D> late = rectangle(600, 300, 40, 40, Drawing::appearance(Drawing::kGreen));
        CountedRef<Scene2D> groundLayer = new Scene2D(), glassLayer = new Scene2D(), top = new Scene2D(),
                            lateLayer = new Scene2D();
        groundLayer->addChild(ground.get());
        glassLayer->addChild(glass.get());
        top->addChild(highlight.get());
        lateLayer->addChild(late.get());
        game.layers = {groundLayer.get(), layer.get(), glassLayer.get(), top.get()};
        square->setPosition(0, 0);
        renderer().clearBlue = 40;
        renderer().keepUnchangedLayers = keep;
        game.restart();
        game.step = [&](int frame) {
            // What a swap leaves in the depth buffer is the driver's: some keep it, some do not.
            // Spoilt before every frame, it must not matter to what either way draws.
            glClearDepth(0.0);
            glClear(GL_DEPTH_BUFFER_BIT);
            glClearDepth(1.0);
            // The highlight pulses until frame 24, then rests.
            if (frame < 24)
                highlight->appearance->material->colour.a = uint8_t(40 + frame * 7);
            if (frame == 9)
                square->move(units(7), 0);
            if (frame == 13)
                glass->appearance->material->colour = {0, 200, 120, 150};
            if (frame == 16)
                renderer().clearBlue = 90;
            if (frame == 19)
                game.layers.push_back(lateLayer.get());
            if (frame == 21)
                renderer().redrawNextFrame();
        };
        Play out;
        const uint64_t keptBefore = renderer().layersFromKept();
        screen->run(game, 30, &out.frames);
        out.record = game.finish();
        out.layersFromKept = renderer().layersFromKept() - keptBefore;
        game.layers = {layer.get()};
        renderer().keepUnchangedLayers = true;
        return out;
    };
    // In a window of the picture's size, and full screen at the desktop's own size, where the
    // picture of 800 x 500 is scaled to 1024 x 640 between bars: the kept picture is copied from
    // and put back to its place on the window.
    const struct {
        const char* what;
        int width, height;
        bool fullscreen;
    } displays[] = {{"a window", Drawing::kWidth, Drawing::kHeight, false}, {"full screen, scaled", 800, 500, true}};
    for (const auto& d : displays) {
        SCOPED_TRACE(d.what);
        renderer().setDisplayMode(d.width, d.height, d.fullscreen);
        renderer().fitCamera(*camera);
        const Play whole = play(false);
        const Play kept = play(true);
        EXPECT_EQ(whole.layersFromKept, 0u);
        // Every frame before the rest drawn, then the still frames skipped, the same with either.
        EXPECT_EQ(kept.record, whole.record);
        EXPECT_EQ(kept.record, std::string(24, 'D') + "SSSSSS");
        ASSERT_EQ(kept.frames.size(), whole.frames.size());
        // Taken from the picture: the three still layers on most frames, fewer on the frames right after
        // a change below the highlight, none on the frame of the change.
        EXPECT_GE(kept.layersFromKept, 40u);
        for (size_t i = 0; i < whole.frames.size(); ++i) {
            const TestSupport::Frame& a = whole.frames[i];
            const TestSupport::Frame& b = kept.frames[i];
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            size_t differing = 0;
            for (size_t p = 0; p < a.pixels.size(); p += 4)
                differing += a.pixels[p] != b.pixels[p] || a.pixels[p + 1] != b.pixels[p + 1] || a.pixels[p + 2] != b.pixels[p + 2];
            EXPECT_EQ(differing, 0u) << "frame " << i + 1 << " over the kept picture: " << TestSupport::saveFailedFrame(b)
                                     << "; drawn whole: " << (a.savePng("screenshots/kept-layers-whole.png") ? "screenshots/kept-layers-whole.png" : "not saved");
        }
        // The changed clear and the late layer are in the last frame.
        const TestSupport::Frame& last = kept.frames.back();
        if (!d.fullscreen) {
            EXPECT_TRUE(TestSupport::pixelIs(last, 500, 750, {20, 20, 90}));
            EXPECT_TRUE(TestSupport::boxIs(last, Drawing::kGreen, {600, 300, 639, 339}));
        } else {
            // The clear's strip at the picture's foot, 64 rows above the window's; the bars black.
            EXPECT_TRUE(TestSupport::pixelIs(last, 500, 690, {20, 20, 90}));
            EXPECT_TRUE(TestSupport::pixelIs(last, 500, 720, {0, 0, 0}));
            EXPECT_TRUE(TestSupport::pixelIs(last, 500, 40, {0, 0, 0}));
        }
    }
    renderer().setDisplayMode(Drawing::kWidth, Drawing::kHeight, false);
    renderer().fitCamera(*camera);
}

}  // namespace
