// The synthesised sounds: the shipped scores, the synthesiser's rules and what the module refuses.
#include "engine/files/MemoryFileHandle.h"
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/WavFormat.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/audio/Synth.h"
#include "tools/content/modules/SoundModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Content;

namespace {

// One shape for both sound formats, so the checks need not know which one a file uses. Each entry
// of `mono` is one frame and lies between -1 and 1, which makes the length in seconds mono.size()
// divided by the rate.
struct Decoded {
    int rate = 0;
    int channels = 0;
    std::vector<float> mono;  // channels averaged
};

Decoded decode(const ContentFile& file)
{
    Decoded d;
    // The format is told by the first four bytes, because compiled sounds have no extension. The
    // size is tested first so that the comparison cannot run past the end of a shorter file.
    // Whatever is not RIFF is taken as Ogg.
    if (file.bytes.size() >= 4 && std::equal(file.bytes.begin(), file.bytes.begin() + 4, "RIFF")) {
        Kestra::WavLayout layout = Kestra::parseWav(file.bytes.data(), file.bytes.size());
        d.rate = int(layout.sampleRate());
        d.channels = layout.channels();
        const uint8_t* p = file.bytes.data() + layout.dataOffset;
        // Here `i` counts bytes. A frame is two bytes for each channel, four in stereo, and the
        // condition drops a last frame that is cut short.
        for (uint32_t i = 0; i + 2u * d.channels <= layout.dataSize; i += 2u * d.channels) {
            float sum = 0;
            // The low byte comes first, and the cast to int16_t restores the sign: the bytes 00 80
            // make 0x8000, which becomes -32768 and then -1.0.
            for (int c = 0; c < d.channels; ++c)
                sum += float(int16_t(p[i + 2 * c] | p[i + 2 * c + 1] << 8)) / 32768.0f;
            d.mono.push_back(sum / float(d.channels));
        }
    } else {
        Kestra::OggSoundFile ogg(std::make_unique<Kestra::MemoryFileHandle>(file.bytes), true);
        d.rate = ogg.sampleRate();
        d.channels = ogg.channels();
        // size() is in bytes and a sample takes two, so the buffer has half as many entries, while
        // decode() is given the byte count again.
        std::vector<int16_t> pcm(ogg.size() / 2);
        ogg.decode(0, pcm.data(), int32_t(ogg.size()));
        // Unlike the loop for WAV above, this one counts samples and not bytes, so a stereo frame
        // is a step of two.
        for (size_t i = 0; i + size_t(d.channels) <= pcm.size(); i += size_t(d.channels)) {
            float sum = 0;
            for (int c = 0; c < d.channels; ++c)
                sum += float(pcm[i + size_t(c)]) / 32768.0f;
            d.mono.push_back(sum / float(d.channels));
        }
    }
    return d;
}

// The range is half open, and an empty one gives 0 instead of a division by zero. The caller must
// keep `to` within the samples. A full sine of height 1 gives about 0.707.
double rms(const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

std::map<std::string, ContentFile> shippedSounds()
{
    Report report(false);
    std::vector<ContentFile> sources, out;
    // These are EXPECT and not ASSERT because the function returns a value, and a fatal check can
    // only be used where the return type is void.
    EXPECT_TRUE(readSourceTree(MERIDAN_DATA_DIR, sources, report));
    EXPECT_TRUE(compileSources(sources, allModules(), out, report)) << (report.errors().empty() ? "" : report.errors()[0]);
    std::map<std::string, ContentFile> sounds;
    for (auto& f : out)
        if (f.path.rfind("snd/", 0) == 0)
            sounds[f.path] = f;
    return sounds;
}

TEST(SoundModule, ShipsEveryEffectAsWavAndEveryTrackAsOgg)
{
    const char* effects[] = {"btn_1", "btn_2", "btn_3", "page", "collapse", "victory", "defeat",
                             "gong", "swords", "bow", "walk_infantry", "walk_horse", "walk_chariot"};
    const char* music[] = {"campaign", "menu", "battle_01", "battle_02", "townL", "townM", "townS"};
    std::map<std::string, ContentFile> sounds = shippedSounds();
    // Thirteen effects and seven tracks make twenty. The loops below look up the listed names
    // only, so this count is what catches a sound that was added without being listed here.
    EXPECT_EQ(sounds.size(), 20u);
    std::vector<std::vector<float>> seen;
    // An ASSERT inside the lambda leaves only the lambda, so one missing or broken sound does not
    // keep the rest from being checked.
    auto check = [&](const std::string& path, const char* magic, double shortest, double longest) {
        auto found = sounds.find(path);
        ASSERT_NE(found, sounds.end()) << path;
        const auto& bytes = found->second.bytes;
        EXPECT_TRUE(std::equal(magic, magic + 4, bytes.begin())) << path;
        Decoded d = decode(found->second);
        ASSERT_GT(d.rate, 0) << path;
        const double seconds = double(d.mono.size()) / d.rate;
        EXPECT_GE(seconds, shortest) << path;
        EXPECT_LE(seconds, longest) << path;
        float peak = 0;
        for (float s : d.mono)
            peak = std::max(peak, std::abs(s));
        EXPECT_GT(rms(d.mono, 0, d.mono.size()), 0.03) << path << " is audible";
        EXPECT_LT(peak, 0.95f) << path << " does not clip";
        // Every sound is compared with those checked before it, so each pair is compared once. The
        // match must be exact in all samples, which finds a score copied under a second name but
        // not one that is merely similar.
        for (const auto& other : seen)
            EXPECT_NE(other, d.mono) << path << " sounds like another";
        seen.push_back(d.mono);
    };
    for (const char* e : effects)
        check(std::string("snd/fx/") + e, "RIFF", 0.05, 7.0);
    for (const char* m : music)
        check(std::string("snd/mus/") + m, "OggS", 8.0, 30.0);
    // The marching loops repeat without a click: the last sample leads into the first.
    for (const char* loop : {"walk_infantry", "walk_horse", "walk_chariot"}) {
        Decoded d = decode(sounds["snd/fx/" + std::string(loop)]);
        EXPECT_LT(std::abs(d.mono.back() - d.mono.front()), 0.1f) << loop;
    }
}

// The note table assumes equal temperament from A4 at 440 Hz: C4 lies nine semitones lower, and
// 440 times 2 to the power of -9/12 is 261.626. A name that is no note must give 0, including one
// without an octave or with an octave out of reach.
TEST(Synth, NotesLoopsAndChords)
{
    const struct {
        const char* name;
        double hz;
    } notes[] = {{"A4", 440.0}, {"C4", 261.626}, {"A#4", 466.164}, {"Bb2", 116.541}, {"E1", 41.203}, {"H4", 0}, {"A", 0}, {"A9", 0}, {"Cb", 0}};
    for (const auto& n : notes)
        EXPECT_NEAR(noteFrequency(n.name), n.hz, 0.01) << n.name;

    // A 440 Hz tone of half a second: 440 cycles a second, silent where the score rests.
    SynthResult result;
    std::string error;
    ASSERT_TRUE(renderScore("rate 8000\nlength 1\ninstrument t sine attack 0 release 0\nat 0: t A4/0.5\n", result, error)) << error;
    ASSERT_EQ(result.samples.size(), 8000u);
    // A sine changes sign twice in a cycle. Half a second at 440 Hz is 220 cycles and so 440
    // changes, with two to spare for the ends of the range.
    int crossings = 0;
    for (size_t i = 1; i < 4000; ++i)
        crossings += (result.samples[i - 1] < 0) != (result.samples[i] < 0);
    EXPECT_NEAR(crossings, 440, 2);
    // The note ends at sample 4000. The range starts 100 samples later to leave some slack, but
    // from there on the silence must be exact.
    EXPECT_EQ(rms(result.samples, 4100, 8000), 0.0);

    // In a loop a note that rings past the end comes back in at the start.
    ASSERT_TRUE(renderScore("rate 8000\nlength 1\nloop\ninstrument t sine attack 0 release 0\nat 0.75: t 200/0.5\n", result, error));
    // The note runs from 0.75 to 1.25, which is sample 6000 to 10000 in a loop of 8000. The 2000
    // samples past the end must sound at the start, and the stretch up to sample 6000 stays
    // silent.
    EXPECT_GT(rms(result.samples, 0, 2000), 0.3);
    EXPECT_EQ(rms(result.samples, 2100, 5900), 0.0);

    // Stereo: a voice panned hard left is silent on the right.
    ASSERT_TRUE(renderScore("channels 2\nlength 0.5\ninstrument l triangle pan -1\nat 0: l C4+E4+G4/0.5\n", result, error));
    double left = 0, right = 0;
    // Stereo samples are interleaved, left on the even places and right on the odd ones. The right
    // side is measured against the left, which leaves room for rounding in the panning.
    for (size_t i = 0; i < result.samples.size(); i += 2) {
        left += std::abs(result.samples[i]);
        right += std::abs(result.samples[i + 1]);
    }
    EXPECT_GT(left, 100.0);
    EXPECT_LT(right, left * 1e-6);
}

TEST(SoundModule, RefusesWhatItCannotRender)
{
    const struct {
        const char* path;
        const char* score;
        const char* message;
    } cases[] = {
        {"snd/fx/a.sfx", "length 1\ninstrument t sine\nat 0: t A4/1\n", ""},
        {"snd/fx/a.sfx", "instrument t sine\nat 0: t A4/1\n", "needs a length"},
        {"snd/fx/a.sfx", "length 1\nat 0: t A4/1\n", "line 2: unknown instrument \"t\""},
        {"snd/fx/a.sfx", "length 1\ninstrument t organ\n", "line 2: instrument takes a name and a wave"},
        {"snd/fx/a.sfx", "length 1\ninstrument t sine gain\n", "\"gain\" needs a number"},
        {"snd/fx/a.sfx", "length 1\ninstrument t sine\nat 0: t A4\n", "needs a length: PITCH/BEATS"},
        {"snd/fx/a.sfx", "length 1\ninstrument t sine\nat 0: t Q4/1\n", "is not a note or a frequency"},
        {"snd/fx/a.sfx", "length 1\ninstrument t sine\nat 0 every 0 times 2: t A4/1\n", "at BEAT every BEATS times N"},
        {"snd/fx/a.sfx", "length 1\nrate 96000\n", "rate takes"},
        {"snd/fx/a.sfx", "length 1\nchannels 3\n", "channels takes 1 or 2"},
        {"snd/fx/a.sfx", "length 1\nvolume 3\n", "unknown statement \"volume\""},
        {"snd/fx/a.sfx", "tempo 10\nlength 1000\n", "three minutes"},
        {"snd/mus/a.sfx", "length 1\n", "do not belong under snd/mus/"},
        {"snd/fx/a.tune", "length 1\n", "music scores belong under snd/mus/"},
        {"snd/mus/a.tune", "channels 2\nlength 1\ninstrument t sine\nat 0: t A4/1\n", ""},
    };
    SoundModule module;
    for (const auto& c : cases) {
        // The length comes from strlen, so the closing zero of the literal does not become part of
        // the score.
        ContentFile source{c.path, std::vector<uint8_t>(c.score, c.score + std::strlen(c.score))};
        std::vector<ContentFile> out;
        Report report(false);
        bool ok = module.compile(source, out, report);
        if (*c.message == '\0') {
            EXPECT_TRUE(ok) << c.path << ": " << (report.errors().empty() ? "" : report.errors()[0]);
            ASSERT_EQ(out.size(), 1u);
            // The output path is the source path without its extension, so "snd/fx/a.sfx" becomes
            // "snd/fx/a", the form in which the shipped sounds are looked up above.
            EXPECT_EQ(out[0].path, std::string(c.path).substr(0, std::string(c.path).rfind('.')));
        } else {
            EXPECT_FALSE(ok) << c.score;
            ASSERT_FALSE(report.errors().empty());
            EXPECT_NE(report.errors()[0].find(c.message), std::string::npos) << report.errors()[0];
        }
    }
}

}  // namespace
