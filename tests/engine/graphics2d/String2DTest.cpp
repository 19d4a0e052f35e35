// The text shape in a real window: the game's main font built from its source, labels drawn through
// a scene, change detection, and layouts redone after a display change.
#include "engine/base/Base.h"
#include "engine/assets/AssetLoader.h"
#include "engine/core/CameraOrtho.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"
#include "tests/engine/graphics2d/MemoryAssets.h"

#include <gtest/gtest.h>


using namespace Kestra;
using namespace Kestra::Graphics2D;
using namespace Drawing;
using TestSupport::Box;
using TestSupport::Frame;

namespace {

// Lays out labels in the game's main font, draws them on black and compares the lit pixels with
// what the font and the layout predict. SetUp loads the font and hands the renderer a fitted 2D
// camera, which has to be there before a text can be laid out. A test then makes a String2D with
// label, adds it to a scene, draws that and takes the box around the lit pixels. Layout happens on
// an explicit layout call or, if still pending, during the draw.
class Text : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before the screen is used.
        if (HasFatalFailure())
            return;
        font = assets.mainFont(MERIDAN_DATA_DIR);
        ASSERT_TRUE(font);
        camera = new CameraOrtho("ortho");
        screen->renderer().fitCamera(*camera);
        screen->renderer().camera2D = camera.get();
    }
    void TearDown() override
    {
        if (!screen->ok())
            return;  // no window: SetUp stopped before the camera and font, and so does this
        // The renderer was given a plain pointer, so it is cleared while the camera still exists.
        screen->renderer().camera2D = nullptr;
        font = nullptr;
        // Undoes the 600 pixel high mode that the display change test sets.
        screen->renderer().setDisplayMode(kWidth, kHeight, false);
    }

    // Takes the position in pixels. The label comes back with its layout still pending, so its
    // width, height and vertices mean nothing until layout or a draw has run.
    CountedRef<String2D> label(const wchar_t* text, float px, float py)
    {
        CountedRef<String2D> s = new String2D();
        s->setFont(font.get());
        s->setText(text);
        s->setColour(255, 60, 60, 255);
        s->setPosition(camX(px), camY(py));
        return s;
    }

    // On black, through the 2D camera.
    Frame draw(Scene2D& scene)
    {
        return screen->run([&] {
            beginFrame({0, 0, 0});
            // The scene is drawn directly and not through the renderer's frame cycle, so the
            // camera's projection has to be loaded here.
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(camera->projectionMatrix());
            glMatrixMode(GL_MODELVIEW);
            scene.draw(screen->renderer());
        });
    }

    // The box around every pixel that is not the black background.
    static std::optional<Box> litBox(const Frame& frame)
    {
        // Skips the faintest edge pixels: the label colour 255, 60, 60 sums to 375, so a pixel
        // counts from about 16 percent of full strength. The result is empty if nothing is lit.
        return frame.boundingBox([](const TestSupport::Rgb& c) { return c.r + c.g + c.b >= 60; });
    }

    TestSupport::MemoryAssets assets;
    CountedRef<Font> font;
    CountedRef<CameraOrtho> camera;
};

TEST_F(Text, ALabelLiesInsideItsMeasuredBoxFromItsOffset)
{
    CountedRef<String2D> gold = label(L"Gold: 125", 100, 200);
    ASSERT_TRUE(gold->layout());
    // One camera unit is the height of the screen, so widths are scaled by kHeight too.
    const float widthPx = gold->width() * kHeight, heightPx = gold->height() * kHeight;
    EXPECT_NEAR(heightPx, font->lineHeight, 0.01);
    EXPECT_GT(widthPx, 60);
    // Nine characters with four vertices each, the space included.
    EXPECT_EQ(gold->vertexCount(), 9 * 4);

    Scene2D scene;
    scene.addChild(gold.get());
    const Frame frame = draw(scene);
    const std::optional<Box> lit = litBox(frame);
    ASSERT_TRUE(lit) << TestSupport::saveFailedFrame(frame);
    // Starts where the first glyph's offsets put it, and stays within the measured box.
    int top = 255;
    // The smallest yOffset belongs to the glyph that reaches highest. The space is left out of the
    // string because it has no visible pixels.
    for (wchar_t c : std::wstring(L"Gold:125"))
        top = std::min(top, int(font->glyph(c)->yOffset));
    EXPECT_NEAR(lit->left, 100 + font->glyph('G')->xOffset, 1) << TestSupport::saveFailedFrame(frame);
    EXPECT_NEAR(lit->top, 200 + top, 1) << TestSupport::saveFailedFrame(frame);
    EXPECT_LE(lit->right, 100 + widthPx) << TestSupport::saveFailedFrame(frame);
    EXPECT_LE(lit->bottom, 200 + heightPx) << TestSupport::saveFailedFrame(frame);
    // The lower limit for the right edge: the measured width may exceed the visible text by less
    // than 4 pixels.
    EXPECT_GT(lit->right, 100 + widthPx - 4);
    // The colour comes through the white glyphs.
    EXPECT_TRUE(frame.boundingBox({255, 60, 60}, 3)) << TestSupport::saveFailedFrame(frame);
}

TEST_F(Text, CentredTextIsCentredInItsBox)
{
    CountedRef<String2D> title = label(L"Merchants of the river", 300, 100);
    // A box of 400 x 60 pixels at 300, 100 has its centre at 500, 130. The vertical tolerance is
    // wider because the middle of the lit pixels also depends on how far letters rise and descend.
    title->setBoxSize(units(400), units(60));
    title->setFlags(TextCentre | TextCentreVertically);
    Scene2D scene;
    scene.addChild(title.get());
    const Frame frame = draw(scene);
    const std::optional<Box> lit = litBox(frame);
    ASSERT_TRUE(lit) << TestSupport::saveFailedFrame(frame);
    EXPECT_NEAR((lit->left + lit->right) / 2.0, 500, 2) << TestSupport::saveFailedFrame(frame);
    EXPECT_NEAR((lit->top + lit->bottom) / 2.0, 130, 4) << TestSupport::saveFailedFrame(frame);
}

TEST_F(Text, ChangesAreLaidOutOnceAndAnEmptyTextDoesNotStickLater)
{
    CountedRef<String2D> s = label(L"Hello", 0, 0);
    ASSERT_TRUE(s->layout());
    EXPECT_FALSE(s->layoutPending());
    // Setting the same values again must not cost a layout, since callers may do it every frame.
    s->setText(L"Hello");
    s->setColour(255, 60, 60, 255);
    EXPECT_FALSE(s->layoutPending()) << "an equal text or colour changes nothing";
    // One step in one channel is the smallest change there is, and it has to be noticed.
    s->setColour(255, 60, 61, 255);
    EXPECT_TRUE(s->layoutPending());
    ASSERT_TRUE(s->layout());
    // Index 2 is the blue of the first vertex in the colours and its z in the positions.
    EXPECT_EQ(s->vertexBuffer().colours[2], 61);
    EXPECT_EQ(s->vertexBuffer().positions[2], 1.0f) << "glyphs lie at depth 1";

    s->setText(L"");
    EXPECT_EQ(s->vertexCount(), 0) << "an empty text clears the glyphs at once";
    EXPECT_FALSE(s->layout());
    // The same text as the last one laid out, with only the empty text in between. Comparing it
    // with that older layout would wrongly find nothing to do and leave the label blank.
    s->setText(L"Hello");
    EXPECT_TRUE(s->layoutPending());
    Scene2D scene;
    scene.addChild(s.get());
    draw(scene);
    // No layout call was made here, so the 20 vertices show that drawing did the pending layout.
    EXPECT_EQ(s->vertexCount(), 5 * 4);

    // Null text clears as well; a text shape never given a text draws nothing.
    s->setText(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(s->vertexCount(), 0);
    CountedRef<String2D> blank = new String2D();
    blank->setFont(font.get());
    EXPECT_FALSE(blank->layout());
}

TEST_F(Text, ADisplayChangeLaysTextOutAgain)
{
    CountedRef<String2D> s = label(L"Gold: 125", 100, 100);
    ASSERT_TRUE(s->layout());
    const float width768 = s->width();
    // The camera is fitted again after the mode change because its projection depends on the new
    // size.
    screen->renderer().setDisplayMode(kWidth, 600, false);
    screen->renderer().fitCamera(*camera);
    EXPECT_TRUE(s->layoutPending());
    Scene2D scene;
    scene.addChild(s.get());
    // Only the layout done on the way matters here, so the frame is neither cleared nor looked at.
    screen->run([&] { scene.draw(screen->renderer()); });
    EXPECT_FALSE(s->layoutPending());
    // The same pixels are more camera units on the shorter screen.
    EXPECT_NEAR(s->width(), width768 * 768.0f / 600.0f, 1e-4);
}

TEST_F(Text, WithoutAFontPageOrACameraNothingIsDrawn)
{
    CountedRef<String2D> s = label(L"Gold", 100, 100);
    screen->renderer().camera2D = nullptr;
    EXPECT_FALSE(s->layout());
    // A layout that fails for want of a camera stays pending, so it can still succeed once there
    // is one.
    EXPECT_TRUE(s->layoutPending());
    screen->renderer().camera2D = camera.get();
    // Has the glyphs and measures of the real font but is given no texture page, so there is text
    // to lay out and nothing to draw it with.
    CountedRef<Font> pageless = new Font();
    pageless->glyphs = font->glyphs;
    pageless->lineHeight = font->lineHeight;
    pageless->textureWidth = font->textureWidth;
    pageless->textureHeight = font->textureHeight;
    s->setFont(pageless.get());
    Scene2D scene;
    scene.addChild(s.get());
    EXPECT_FALSE(litBox(draw(scene)));
}

}  // namespace
