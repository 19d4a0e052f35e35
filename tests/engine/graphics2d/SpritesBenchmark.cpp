// Benchmark: 2,000 sprites from one atlas in one scene, drawn at 1024 x 768 in a real window
// through the renderer's frame cycle, every frame drawn (and 0 and 200 for comparison), each frame
// followed by one of the same quads drawn with raw OpenGL in one batch (the baseline).
// Run by hand under Xvfb with Mesa's software renderer, for example:
//   LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 xvfb-run -s "-screen 0 1024x768x24" build/tests/engine/graphics2d/bench_sprites
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/core/CameraOrtho.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"
#include "tests/support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Kestra;
using namespace Kestra::Graphics2D;

static void BM_TwoThousandAtlasSprites(benchmark::State& state)
{
    TestSupport::Screen screen(Drawing::kWidth, Drawing::kHeight);
    if (!screen.ok()) {
        state.SkipWithError("no window or GL context");
        return;
    }
    static_cast<CompressedFilesystemManager*>(getBase()->filesystem)->setArchiveFolder(MERIDAN_RUN_DIR);
    CountedRef<TextureAtlasData> atlas = getBase()->assetLoader->loadAtlas("atlas/Demo.atl");
    if (!atlas || !atlas->loaded) {
        state.SkipWithError("atlas/Demo.atl did not load");
        return;
    }

    CountedRef<Scene2D> scene = new Scene2D();
    scene->sharedAppearance = new Appearance();
    scene->sharedAppearance->material = new Material();
    scene->sharedAppearance->material->depthTest = false;
    scene->sharedAppearance->material->blending = true;
    CountedRef<TextureMaterial> unit = new TextureMaterial();
    unit->texture = atlas->texture;
    scene->sharedAppearance->textureUnits[0] = unit;
    scene->useSharedAppearance = true;
    scene->materialFromLayer = true;
    std::mt19937 random(1);
    std::vector<SideBySide::Quad> quads;
    for (int i = 0; i < int(state.range(0)); ++i) {
        uint32_t frame = random() % atlas->frames.size();
        CountedRef<Rectangle2D> sprite = new Rectangle2D();
        sprite->textureRect = *atlas->frame(frame);
        sprite->width = Drawing::units(float(atlas->frameSize(frame)->width));
        sprite->height = Drawing::units(float(atlas->frameSize(frame)->height));
        sprite->setPosition(Drawing::camX(float(random() % 1000)), Drawing::camY(float(random() % 740)));
        scene->addChild(sprite.get());
        quads.push_back(SideBySide::quadOf(*sprite));
    }

    RendererWin& renderer = screen.renderer();
    CountedRef<CameraOrtho> camera = new CameraOrtho("ortho");
    renderer.fitCamera(*camera);
    renderer.camera2D = camera.get();
    renderer.clearRed = 20;
    renderer.clearGreen = 20;
    renderer.clearBlue = 40;
    // Both frames are finished before their swap.
    renderer.beforeSwap = [] { glFinish(); };
    const GLuint texture = static_cast<BitmapTextureData*>(atlas->texture.get())->textureId();
    // The layer's material colour is opaque black, and replace shows the texels as they are.
    const SideBySide::Look raw{texture, GL_REPLACE, {0, 0, 0, 255}};
    SideBySide::run(
        state, renderer, [&] { EngineFrames::draw(renderer, {scene.get()}); },
        [&] {
            Drawing::beginFrame({20, 20, 40});
            SideBySide::drawQuads(camera->projectionMatrix(), raw, quads);
            renderer.present();
        });
    state.counters["sprites"] = double(state.range(0));
    renderer.beforeSwap = nullptr;
    renderer.camera2D = nullptr;
}
BENCHMARK(BM_TwoThousandAtlasSprites)->Arg(0)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
