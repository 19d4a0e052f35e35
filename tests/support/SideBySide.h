// The yardstick of the drawing benchmarks: the engine's sprites drawn again with raw OpenGL as one
// glBegin batch (same texture, blending, window and clear), and frames of the engine and of that
// batch timed in turn within one run, so both see the same machine load.
#pragma once
#include "engine/graphics2d/Shapes.h"
#include "tests/support/EngineFrames.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace SideBySide {

// A quad in camera units with the texture coordinates of its top-left and bottom-right corners
// (bottom-up, as the engine stores images).
struct Quad {
    float left, top, right, bottom;
    float sLeft, tTop, sRight, tBottom;
};

// What a rectangle at its position (unscaled, unturned) shows.
inline Quad quadOf(const Kestra::Graphics2D::Rectangle2D& r)
{
    const float x = r.position().x + r.left, y = r.position().y + r.top;
    const Kestra::FrameRect& t = r.textureRect;
    return {x, y, x + r.width, y + r.height, t.left, 1.0f - t.top, t.right, 1.0f - t.bottom};
}

// The texture and how it is combined with the colour (GL_MODULATE or GL_REPLACE).
struct Look {
    GLuint texture;
    GLint envMode;
    uint8_t colour[4];
};

// The quads under the projection as one batch: alpha blending, no depth test or culling, the
// texture with its environment, the colour; then texturing and blending off again.
inline void drawQuads(const float projection[16], const Look& look, const std::vector<Quad>& quads)
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, look.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, look.envMode);
    glColor4ub(look.colour[0], look.colour[1], look.colour[2], look.colour[3]);
    glBegin(GL_QUADS);
    for (const Quad& q : quads) {
        glTexCoord2f(q.sLeft, q.tBottom);
        glVertex2f(q.left, q.bottom);
        glTexCoord2f(q.sRight, q.tBottom);
        glVertex2f(q.right, q.bottom);
        glTexCoord2f(q.sRight, q.tTop);
        glVertex2f(q.right, q.top);
        glTexCoord2f(q.sLeft, q.tTop);
        glVertex2f(q.left, q.top);
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// Warms both up (the first frames compile the rasteriser's shaders), then draws in each iteration
// one engine frame (EngineFrames::draw on `renderer`) and one baseline frame, timed apart. The
// iteration time is the engine's frame (register the benchmark with UseManualTime); the counters
// give both in milliseconds a frame, the ratio engine / baseline, and the engine frames the
// renderer drew per iteration ("drawn", 1 when none was skipped).
inline void run(benchmark::State& state, const Kestra::Renderer& renderer, const std::function<void()>& engineFrame,
                const std::function<void()>& baselineFrame, int warmUpFrames = 20)
{
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < warmUpFrames; ++i) {
        engineFrame();
        baselineFrame();
    }
    const EngineFrames::Count drawn(renderer);
    double engine = 0, baseline = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        engineFrame();
        const Clock::time_point middle = Clock::now();
        baselineFrame();
        const Clock::time_point end = Clock::now();
        const double engineSeconds = std::chrono::duration<double>(middle - start).count();
        engine += engineSeconds;
        baseline += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(engineSeconds);
    }
    drawn.report(state);
    const double frames = double(state.iterations());
    if (frames > 0 && baseline > 0) {
        state.counters["engine_ms"] = 1000.0 * engine / frames;
        state.counters["baseline_ms"] = 1000.0 * baseline / frames;
        state.counters["ratio"] = engine / baseline;
    }
}

}  // namespace SideBySide
