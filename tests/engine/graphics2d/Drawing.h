// Helpers of the 2D drawing tests: the 2D camera's projection, pixel-to-camera conversion,
// textures from images and appearances.
#pragma once
#include "engine/graphics2d/Scene2D.h"
#include "engine/render/Appearance.h"
#include "engine/render/BitmapTextureData.h"
#include "tests/support/Screen.h"
#include "tools/content/Png.h"

#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace Drawing {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

inline constexpr TestSupport::Rgb kClear{20, 20, 40};
inline constexpr TestSupport::Rgb kRed{255, 0, 0};
inline constexpr TestSupport::Rgb kGreen{0, 255, 0};
inline constexpr TestSupport::Rgb kBlue{0, 0, 255};
inline constexpr TestSupport::Rgb kYellow{255, 255, 0};
inline constexpr TestSupport::Rgb kWhite{255, 255, 255};

// The 2D camera at 1024 x 768: the origin at the centre, y downwards, the height one unit.
inline void cameraProjection()
{
    const double halfWidth = double(kWidth) / kHeight / 2;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-halfWidth, halfWidth, 0.5, -0.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Camera units of a pixel edge (x from the left, y from the top of the window).
inline float camX(float px) { return (px - kWidth / 2.0f) / kHeight; }
inline float camY(float py) { return (py - kHeight / 2.0f) / kHeight; }
inline float units(float pixels) { return pixels / kHeight; }

// Clears to the colour and draws with the camera, as a frame of the game would.
inline void beginFrame(TestSupport::Rgb clear)
{
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    cameraProjection();
}

// An image of width x height whose pixel (x, y) is colour(x, y).
template <class F>
Content::RgbaImage image(int width, int height, F colour)
{
    Content::RgbaImage out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            TestSupport::Rgb c = colour(x, y);
            uint8_t* p = &out.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            p[3] = 255;
        }
    return out;
}

// The image written as the content compiler writes it, uploaded and marked loaded.
inline Kestra::CountedRef<Kestra::BitmapTextureData> texture(const Content::RgbaImage& picture)
{
    Kestra::CountedRef<Kestra::BitmapTextureData> t = new Kestra::BitmapTextureData();
    std::vector<uint8_t> png = Content::writePng(picture);
    t->upload(png.data(), png.size(), 0);
    t->loaded = true;
    return t;
}

// A material of one colour (alpha blending when alpha < 255), with the texture in unit 0 when
// given, modulated by the colour.
inline Kestra::CountedRef<Kestra::Appearance> appearance(TestSupport::Rgb colour, int alpha = 255,
                                                       Kestra::ITexture* picture = nullptr)
{
    Kestra::CountedRef<Kestra::Appearance> a = new Kestra::Appearance();
    a->material = new Kestra::Material();
    a->material->colour = {uint8_t(colour.r), uint8_t(colour.g), uint8_t(colour.b), uint8_t(alpha)};
    a->material->blending = alpha < 255;
    a->material->depthTest = false;
    if (picture) {
        Kestra::CountedRef<Kestra::TextureMaterial> unit = new Kestra::TextureMaterial();
        unit->texture = picture;
        unit->envMode = Kestra::TextureMaterial::EnvModulate;
        a->textureUnits[0] = unit;
    }
    return a;
}

// A window shared by the tests of a suite, and frames drawn into it.
class ScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { screen = new TestSupport::Screen(kWidth, kHeight); }
    static void TearDownTestSuite()
    {
        delete screen;
        screen = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(screen->ok()); }

    // One frame: cleared, the scene drawn, then after run.
    static TestSupport::Frame draw(Kestra::Graphics2D::Scene2D& scene, const std::function<void()>& after = {})
    {
        return screen->run([&] {
            beginFrame(kClear);
            scene.draw(screen->renderer());
            if (after)
                after();
        });
    }
    // The same for the components as one scene.
    static TestSupport::Frame draw(std::initializer_list<Kestra::Graphics2D::IComponent2D*> items,
                                   const std::function<void()>& after = {})
    {
        Kestra::CountedRef<Kestra::Graphics2D::Scene2D> scene = new Kestra::Graphics2D::Scene2D();
        for (Kestra::Graphics2D::IComponent2D* item : items)
            scene->addChild(item);
        return draw(*scene, after);
    }

    static inline TestSupport::Screen* screen = nullptr;
};

}  // namespace Drawing
