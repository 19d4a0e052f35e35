// Frames of 1,000 textured, alpha-blended 32 x 32 sprites at 1024 x 768, drawn through the 2D
// camera and the scene queue and swapped (every one drawn: none is still, see EngineFrames.h),
// each followed by a frame of the same quads drawn with raw OpenGL in one batch (the baseline).
// Run by hand under an X server (see docs/benchmarks.md); llvmpipe is held to two threads unless
// LP_NUM_THREADS says otherwise, so results compare between machines.
#include "engine/core/CameraOrtho.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererWin.h"
#include "tests/support/Screen.h"
#include "tests/support/SideBySide.h"
#include "tools/content/Png.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace Kestra;

constexpr int kSprites = 1000;

// state.range(0): 0 when every sprite applies its own appearance, 1 when the layer applies one
// shared appearance around them all.
void FrameOf1000BlendedSprites(benchmark::State& state)
{
    const bool shared = state.range(0) == 1;
    TestSupport::Screen screen(1024, 768);
    if (!screen.ok()) {
        state.SkipWithError("no window or OpenGL context (needs an X server)");
        return;
    }
    RendererWin& renderer = screen.renderer();
    CountedRef<CameraOrtho> camera = new CameraOrtho("ortho", renderer.aspect());
    renderer.camera2D = camera.get();

    // A disc of soft-edged colour: alpha falls from the middle outwards.
    Content::RgbaImage image{32, 32, {}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int d = std::abs(x - 16) + std::abs(y - 16);
            image.pixels.insert(image.pixels.end(), {uint8_t(8 * x), uint8_t(8 * y), 200, uint8_t(d > 30 ? 0 : 255 - 8 * d)});
        }
    const std::vector<uint8_t> png = Content::writePng(image);
    CountedRef<BitmapTextureData> texture = new BitmapTextureData();
    texture->upload(png.data(), png.size(), 0);
    texture->loaded = true;

    CountedRef<Appearance> look = new Appearance();
    look->material = new Material();
    look->material->blending = true;
    look->material->depthTest = false;
    look->material->colour = {255, 255, 255, 255};
    CountedRef<TextureMaterial> unit = new TextureMaterial();
    unit->texture = texture.get();
    unit->envMode = TextureMaterial::EnvModulate;
    look->textureUnits[0] = unit;

    CountedRef<Graphics2D::Scene2D> scene = new Graphics2D::Scene2D();
    scene->useSharedAppearance = shared;
    scene->materialFromLayer = shared;
    if (shared)
        scene->sharedAppearance = look;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    std::vector<SideBySide::Quad> quads;
    for (int i = 0; i < kSprites; ++i) {
        auto* sprite = new Graphics2D::Rectangle2D();
        if (!shared)
            sprite->appearance = look;
        sprite->width = sprite->height = 32.0f / 768.0f;
        sprite->setPosition((next(1024 - 32) - 512) / 768.0f, (next(768 - 32) - 384) / 768.0f);
        scene->addChild(sprite);
        quads.push_back(SideBySide::quadOf(*sprite));
    }

    const SideBySide::Look raw{texture->textureId(), GL_MODULATE, {255, 255, 255, 255}};
    SideBySide::run(
        state, renderer, [&] { EngineFrames::draw(renderer, {scene.get()}); },
        [&] {
            renderer.clear();
            SideBySide::drawQuads(camera->projectionMatrix(), raw, quads);
            renderer.present();
        });
    renderer.camera2D = nullptr;
}
BENCHMARK(FrameOf1000BlendedSprites)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
