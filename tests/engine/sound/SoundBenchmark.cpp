// Decoding one minute of Ogg Vorbis music to PCM, whole and in the streaming service's pieces.
#include "engine/files/MemoryFileHandle.h"
#include "engine/sound/OggService.h"
#include "engine/sound/OggSoundFile.h"
#include "tools/content/audio/OggEncoder.h"
#include "tools/content/audio/Synth.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A minute of the kind of music the game ships: a stereo 22,050 Hz loop of lyre, flute and drum.
const std::vector<uint8_t>& minuteOfMusic()
{
    // The static is built on the first call, which both benchmarks make before their timed loops,
    // so synthesis and encoding are not measured and both decode the same bytes.
    static const std::vector<uint8_t> bytes = [] {
        // 120 beats at a tempo of 120 last 60 s. Each part fills them: the lyre's 4 beats 30
        // times, the flute's 8 beats 15 times.
        const char* score = "rate 22050\nchannels 2\ntempo 120\nlength 120\nloop\n"
                            "instrument lyre pluck gain 0.5 decay 0.8 pan -0.3\n"
                            "instrument flute sine gain 0.3 attack 0.05 pan 0.3 vibrato 5 0.004\n"
                            "instrument drum sine gain 0.8 decay 0.12\n"
                            "at 0 every 4 times 30: lyre D4/0.5 A4/0.5 F4/0.5 A4/0.5 D5/1 A4/1\n"
                            "at 0 every 8 times 15: flute A5/1.5 G5/0.5 F5/1 E5/1 D5/2 C5/2\n"
                            "at 0 every 1 times 120: drum D2/0.25\n";
        Content::SynthResult sound;
        std::string error;
        std::vector<uint8_t> out;
        if (Content::renderScore(score, sound, error))
            Content::encodeOggVorbis(sound.samples, sound.channels, sound.sampleRate, sound.quality, 1, out, error);
        return out;
    }();
    return bytes;
}

void DecodeWholeMinute(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = minuteOfMusic();
    for (auto _ : state) {
        Kestra::OggSoundFile sound(std::make_unique<Kestra::MemoryFileHandle>(bytes), true);
        benchmark::DoNotOptimize(sound.size());
    }
    // Counts decoded PCM, not Ogg input: 60 s x 22,050 frames x 4 bytes per stereo 16-bit frame =
    // 5,292,000 bytes per pass.
    state.SetBytesProcessed(int64_t(state.iterations()) * 60 * 22050 * 4);
}
BENCHMARK(DecodeWholeMinute)->Unit(benchmark::kMillisecond);

void DecodeMinuteInStreamPieces(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = minuteOfMusic();
    std::vector<uint8_t> piece(Kestra::OggService::kDecodeBytes);
    for (auto _ : state) {
        Kestra::OggSoundFile sound(std::make_unique<Kestra::MemoryFileHandle>(bytes), false);
        uint32_t position = 0;
        // The position is a byte offset into the PCM. Each call moves it on by what was really
        // decoded, which may be less than a full piece, and 0 or a negative result ends the loop.
        for (int32_t n; (n = sound.decode(position, piece.data(), int32_t(piece.size()))) > 0;)
            position += uint32_t(n);
        benchmark::DoNotOptimize(position);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 60 * 22050 * 4);
}
BENCHMARK(DecodeMinuteInStreamPieces)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
