// Engine frames of the drawing benchmarks: drawn through the renderer's frame cycle as the main loop
// draws them, each one changed so that none is skipped as still, and the frames actually drawn
// counted and printed.
#pragma once
#include "engine/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

namespace EngineFrames {

// One frame: begun, cleared with the renderer's clear colour, the layers queued, and ended (drawn
// and swapped unless still). The clear colour's red moves by one step each frame: the renderer
// skips a frame that would draw what the last one drew, and a benchmark draws every frame it times.
inline void draw(Kestra::Renderer& renderer, std::initializer_list<Kestra::ILayer2D*> layers)
{
    renderer.inFrame = true;
    renderer.beginFrame();
    renderer.clearRed ^= 1;
    renderer.clear();
    for (Kestra::ILayer2D* layer : layers)
        renderer.scenes2D.push_back(layer);
    renderer.endFrame();
}

// Counts the frames the renderer draws from its making on; report prints them as the counter
// "drawn", frames drawn per iteration (1 when every frame timed was drawn, 0 when all were
// skipped).
class Count {
public:
    explicit Count(const Kestra::Renderer& renderer) : renderer(renderer), start(renderer.framesDrawn()) {}
    void report(benchmark::State& state) const
    {
        if (state.iterations() > 0)
            state.counters["drawn"] = double(renderer.framesDrawn() - start) / double(state.iterations());
    }

private:
    const Kestra::Renderer& renderer;
    const uint64_t start;
};

}  // namespace EngineFrames
