// Benchmarks of text: 200 labels of 40 characters laid out and drawn in one frame, and the same
// labels drawn steady (no layout), with the game's main font in a real window, through the
// renderer's frame cycle with every frame drawn (EngineFrames.h).
#include "engine/base/Base.h"
#include "engine/assets/AssetLoader.h"
#include "engine/core/CameraOrtho.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/MemoryAssets.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/Screen.h"

#include <benchmark/benchmark.h>
#include <SDL_opengl.h>


namespace {

using namespace Kestra;
using namespace Kestra::Graphics2D;

// Times frames of 200 labels in two ways: with every text changed before each frame, so that
// layout is part of the cost, and with texts that stay the same. Both benchmarks build a TextFrame
// and call start, which must succeed before anything is drawn, then draw its scene once per
// iteration through the renderer. An EngineFrames::Count made before the loop reports on the
// frames after it.
constexpr int kLabels = 200;

struct TextFrame {
    // Declared first so that it is destroyed last: the window outlives the font, labels and scene
    // below.
    TestSupport::Screen screen{1024, 768};
    TestSupport::MemoryAssets assets;
    CountedRef<CameraOrtho> camera;
    CountedRef<Font> font;
    Scene2D scene;
    std::vector<CountedRef<String2D>> labels;
    std::wstring texts[2];

    // Returns false with a reason in error if the window or font is missing. The labels it adds
    // have no text yet; each benchmark sets that.
    bool start(std::string& error)
    {
        if (!screen.ok()) {
            error = "no window";
            return false;
        }
        font = assets.mainFont(MERIDAN_DATA_DIR);
        if (!font) {
            error = "the main font does not build or load";
            return false;
        }
        camera = new CameraOrtho("ortho");
        screen.renderer().fitCamera(*camera);
        screen.renderer().camera2D = camera.get();
        // Waits for OpenGL to complete the frame, so that its drawing is part of the measured
        // time.
        screen.renderer().beforeSwap = [] { glFinish(); };
        // Both texts are 40 characters long, so alternating them changes the content but not the
        // number of glyphs.
        texts[0] = L"Babylon: 12 gold, 3 units, wall level 2.";
        texts[1] = L"Nineveh: 15 gold, 4 units, wall level 1.";
        for (int i = 0; i < kLabels; ++i) {
            CountedRef<String2D> s = new String2D();
            s->setFont(font.get());
            s->setColour(240, 230, 200, 255);
            // Four columns and 50 rows: label 199 is in column 3, row 49, at about 0.33, 0.45.
            s->setPosition(-0.66f + 0.33f * float(i % 4), -0.48f + 0.019f * float(i / 4));
            labels.push_back(s);
            scene.addChild(s.get());
        }
        return font && font->loaded;
    }

    // A frame of the renderer's, finished before its swap.
    void draw() { EngineFrames::draw(screen.renderer(), {&scene}); }

    // Runs before the members are destroyed, so the renderer lets go of the camera while it still
    // exists.
    ~TextFrame()
    {
        screen.renderer().beforeSwap = nullptr;
        screen.renderer().camera2D = nullptr;
        font = nullptr;
    }
};

void LayOutAndDraw200Labels(benchmark::State& state)
{
    TextFrame frame;
    std::string error;
    if (!frame.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int turn = 0;
    const EngineFrames::Count drawn(frame.screen.renderer());
    for (auto _ : state) {
        for (auto& label : frame.labels)
            label->setText(frame.texts[turn]);
        // Switches between the two texts. Setting an equal text again would not cause a layout,
        // and the benchmark would time steady drawing.
        turn ^= 1;
        frame.draw();
    }
    drawn.report(state);
    // Counts labels, so the reported rate is labels per second and not frames.
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(LayOutAndDraw200Labels)->Unit(benchmark::kMillisecond);

void DrawSteady200Labels(benchmark::State& state)
{
    TextFrame frame;
    std::string error;
    if (!frame.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Set once outside the loop: after the first frame has laid the texts out, later frames find
    // nothing pending.
    for (auto& label : frame.labels)
        label->setText(frame.texts[0]);
    const EngineFrames::Count drawn(frame.screen.renderer());
    for (auto _ : state)
        frame.draw();
    drawn.report(state);
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(DrawSteady200Labels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
