// WAV and Ogg Vorbis sound files, and the factory that tells them apart.
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/PCSoundAssetsManager.h"
#include "engine/sound/WavFormat.h"
#include "engine/sound/WavSoundFile.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tools/content/audio/OggEncoder.h"
#include "tools/content/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <optional>

using namespace SoundTest;
using Kestra::OggSoundFile;
using Kestra::WavSoundFile;

namespace {

// Feeds sound files built in memory, both well-formed and damaged, to the WAV parser, the two
// sound classes and the factory. WAV files are put together chunk by chunk so that any size or
// header can be made to lie, and one table of them drives both the parser test and the test that
// loads them into OpenAL buffers. Ogg files are encoded from tones, then decoded whole and as a
// stream, and the answers are compared. A count of live file handles shows whether the sounds let
// go of theirs.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first, as RIFF requires: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

struct Chunk {
    // Inside the parentheses each name means the parameter, outside them the member, so the
    // arguments are moved into the fields.
    Chunk(std::string id, std::vector<uint8_t> bytes, std::optional<uint32_t> declared = std::nullopt)
        : id(std::move(id)), bytes(std::move(bytes)), declared(declared) {}
    std::string id;
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> declared;  // a size other than the bytes' count
};

// A RIFF file of the given chunks, each followed by its pad byte when odd.
std::vector<uint8_t> riff(const std::vector<Chunk>& chunks)
{
    // The four zero bytes are the overall RIFF size, which is never filled in. These cases
    // therefore need a parser that goes by the real length of the file.
    std::vector<uint8_t> out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        out.insert(out.end(), c.id.begin(), c.id.end());
        put32(out, c.declared.value_or(uint32_t(c.bytes.size())));
        out.insert(out.end(), c.bytes.begin(), c.bytes.end());
        // The pad depends on the bytes really present, not on the declared size, and is not
        // counted in that size: 3 bytes of junk take up 4.
        if (c.bytes.size() & 1)
            out.push_back(0);
    }
    return out;
}

// The "fmt " chunk the writer makes for a spec.
std::vector<uint8_t> fmtOf(const Content::WavSpec& spec)
{
    // Writes a file without samples and cuts the chunk out of it. The RIFF header takes 12 bytes
    // and the chunk's id 4, so its size stands at offset 16 and its contents start at 20. Two
    // bytes of the size are enough, as these chunks are far shorter than 64 KiB.
    std::vector<uint8_t> file = Content::writeWav(spec, nullptr, 0);
    uint32_t size = file[16] | file[17] << 8;
    return std::vector<uint8_t>(file.begin() + 20, file.begin() + 20 + size);
}

Content::WavSpec spec(uint16_t channels, uint16_t bits, bool extensible = false, uint32_t mask = 0)
{
    Content::WavSpec s;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.sampleRate = 22050;
    s.extensible = extensible;
    s.channelMask = mask;
    return s;
}

std::vector<uint8_t> samples(size_t count)
{
    std::vector<uint8_t> out(count);
    // The values wrap at 256 (252 is followed by 3) and, 7 being odd, repeat only after 256 bytes.
    for (size_t i = 0; i < count; ++i)
        out[i] = uint8_t(i * 7);
    return out;
}

// One file with the format name and the data size the parser should report for it, the size being
// what is usable and not what the file declares.
struct WavCase {
    const char* what;
    std::vector<uint8_t> file;
    const char* format;
    uint32_t dataSize;
};

std::vector<WavCase> wavCases()
{
    std::vector<uint8_t> data = samples(400);
    auto written = [&](const Content::WavSpec& s) { return Content::writeWav(s, data.data(), data.size()); };
    std::vector<uint8_t> fmt41 = fmtOf(spec(2, 16));
    // One byte longer than the 40 of the extensible form. The added bytes are zero.
    fmt41.resize(41);
    std::vector<uint8_t> pcm14 = fmtOf(spec(1, 16));
    // Cuts off the last two bytes of the 16, which hold the bits per sample.
    pcm14.resize(14);
    std::vector<uint8_t> ext24 = fmtOf(spec(2, 16, true, 3));
    // Ends right after the channel mask, so the sub-format that would say what the samples are is
    // gone.
    ext24.resize(24);
    // An unknown format does not hide the data, so most of those cases still report 400 bytes.
    // Sizes are cut to whole frames: 401 bytes of 4-byte frames give 400, and 400 bytes of 24-bit
    // stereo, 6 bytes a frame, give 66 frames or 396. A declared size of 0xFFFFFFFF would wrap a
    // 32-bit position, so the walk has to end there, and the data chunk behind it is not found.
    return {
        {"mono16", written(spec(1, 16)), "AL_FORMAT_MONO16", 400},
        {"stereo16", written(spec(2, 16)), "AL_FORMAT_STEREO16", 400},
        {"stereo8", written(spec(2, 8)), "AL_FORMAT_STEREO8", 400},
        {"mono8", written(spec(1, 8)), "AL_FORMAT_MONO8", 400},
        {"quad16", written(spec(4, 16)), "AL_FORMAT_QUAD16", 400},
        {"LIST before data", riff({{"fmt ", fmtOf(spec(2, 16))}, {"LIST", samples(26)}, {"data", data}}), "AL_FORMAT_STEREO16", 400},
        {"odd chunk and its pad byte", riff({{"fmt ", fmtOf(spec(1, 16))}, {"junk", samples(3)}, {"data", data}}), "AL_FORMAT_MONO16", 400},
        {"lower-case ids", riff({{"FMT ", fmtOf(spec(1, 16))}, {"DATA", data}}), "AL_FORMAT_MONO16", 400},
        {"41-byte fmt", riff({{"fmt ", fmt41}, {"data", data}}), "AL_FORMAT_UNKNOWN", 400},
        {"extensible mask 3", written(spec(2, 16, true, 3)), "AL_FORMAT_STEREO16", 400},
        {"extensible mask 0x30", written(spec(2, 16, true, 0x30)), "AL_FORMAT_REAR16", 400},
        {"extensible mask 0x33", written(spec(4, 16, true, 0x33)), "AL_FORMAT_QUAD16", 400},
        {"extensible mono 8", written(spec(1, 8, true, 4)), "AL_FORMAT_MONO8", 400},
        {"extensible mask 7", written(spec(2, 16, true, 7)), "AL_FORMAT_UNKNOWN", 400},
        {"no data", riff({{"fmt ", fmtOf(spec(1, 16))}}), "AL_FORMAT_MONO16", 0},
        // Hostile: none of these may read past the file or play its bytes as noise.
        {"data larger than the file", riff({{"fmt ", fmtOf(spec(1, 16))}, {"data", data, 0x7FFFFFF0}}), "AL_FORMAT_MONO16", 400},
        {"odd bytes cut to whole frames", riff({{"fmt ", fmtOf(spec(2, 16))}, {"data", samples(401)}}), "AL_FORMAT_STEREO16", 400},
        {"2-byte fmt", riff({{"fmt ", {1, 0}}, {"data", data}}), "AL_FORMAT_UNKNOWN", 400},
        {"14-byte PCM fmt", riff({{"fmt ", pcm14}, {"data", data}}), "AL_FORMAT_UNKNOWN", 400},
        {"24-byte extensible fmt", riff({{"fmt ", ext24}, {"data", data}}), "AL_FORMAT_UNKNOWN", 400},
        {"24-bit samples", written(spec(2, 24)), "AL_FORMAT_UNKNOWN", 396},
        {"32-bit samples", written(spec(1, 32)), "AL_FORMAT_UNKNOWN", 400},
        {"fmt larger than the file", riff({{"fmt ", fmtOf(spec(1, 16)), 40}}), "AL_FORMAT_UNKNOWN", 0},
        {"chunk size past 4 GiB", riff({{"fmt ", fmtOf(spec(1, 16))}, {"huge", samples(4), 0xFFFFFFFF}, {"data", data}}), "AL_FORMAT_MONO16", 0},
        {"header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, "AL_FORMAT_UNKNOWN", 0},
    };
}

TEST(WavFormat, ChunkWalkAndFormatNames)
{
    for (const WavCase& c : wavCases()) {
        Kestra::WavLayout layout = Kestra::parseWav(c.file.data(), c.file.size());
        EXPECT_EQ(Kestra::wavFormatName(layout), c.format) << c.what;
        EXPECT_EQ(layout.dataSize, c.dataSize) << c.what;
        // The sum is made in 64 bits, since in 32 it could wrap and pass by mistake.
        EXPECT_LE(uint64_t(layout.dataOffset) + layout.dataSize, c.file.size()) << c.what;
    }
}

class SoundFiles : public NullDevice {};

TEST_F(SoundFiles, WavBufferHoldsExactlyTheDataAndUnusableFilesAreRefused)
{
    for (const WavCase& c : wavCases()) {
        WavSoundFile sound(memoryFile(c.file), al);
        // Only the format decides whether a sound is usable: the case without data has a known
        // format and counts as usable with an empty buffer.
        bool known = std::string(c.format) != "AL_FORMAT_UNKNOWN";
        EXPECT_EQ(sound.usable(), known) << c.what;
        EXPECT_EQ(sound.formatName(), c.format) << c.what;
        // Checked while the sound still exists, so the handle must be let go during loading and
        // not in the destructor.
        EXPECT_EQ(MemoryFile::alive(), 0) << c.what << ": the handle is released";
        if (!known)
            continue;
        // Starts at -1 because 0 is a valid answer for the case without data.
        ALint size = -1;
        al->alGetBufferi(sound.bufferId(), AL_SIZE, &size);
        EXPECT_EQ(size, ALint(c.dataSize)) << c.what;
    }
}

TEST_F(SoundFiles, FactoryTellsFormatsApartByTheirFirstFourBytes)
{
    Kestra::PCSoundAssetsManager factory(nullptr, al);
    std::vector<uint8_t> wav = Content::writeWav16(sine16(440, 0.1, 22050), 1, 22050);
    std::vector<uint8_t> ogg;
    std::string error;
    ASSERT_TRUE(Content::encodeOggVorbis(sineFloat(440, 0.3, 22050), 1, 22050, 0.3f, 7, ogg, error));
    // Takes its argument by value, so the original bytes stay intact for the other cases. Only the
    // four-byte tag is changed.
    auto lower = [](std::vector<uint8_t> bytes) {
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = uint8_t(std::tolower(bytes[size_t(i)]));
        return bytes;
    };
    const struct {
        std::vector<uint8_t> bytes;
        const Kestra::TypeDescriptor* type;  // null: refused
    } cases[] = {
        {wav, &WavSoundFile::staticType()},
        {lower(wav), &WavSoundFile::staticType()},
        {ogg, &OggSoundFile::staticType()},
        {lower(ogg), nullptr},  // vorbisfile itself wants "OggS": an empty sound, refused
        {{'M', 'T', 'h', 'd', 0, 0, 0, 6}, nullptr},
        {{'R', 'I'}, nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Kestra::FileHandle> handle = memoryFile(c.bytes);
        // The factory gets the caller's own pointer and empties it when a sound takes the file
        // over, which the check on the handle below relies on.
        std::unique_ptr<Kestra::Sound> sound(factory.openStream(handle, true));
        if (!c.type) {
            EXPECT_EQ(sound, nullptr);
            continue;
        }
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(Kestra::TypeDescriptor::isExactly(sound->typeDescriptor(), c.type));
        EXPECT_EQ(handle, nullptr) << "the sound took the handle";
    }
    // An unknown format leaves the handle with the caller.
    std::unique_ptr<Kestra::FileHandle> handle = memoryFile({'M', 'T', 'h', 'd', 0});
    EXPECT_EQ(factory.openStream(handle, false), nullptr);
    EXPECT_NE(handle, nullptr);
    handle.reset();
    // Reaches 0 only if the handles of the loop's cases, refused ones included, are gone too.
    EXPECT_EQ(MemoryFile::alive(), 0);
    std::unique_ptr<Kestra::FileHandle> none;
    EXPECT_EQ(factory.openStream(none, false), nullptr);
}

std::vector<uint8_t> oggOf(int channels, double seconds, int rate = 22050)
{
    std::vector<float> pcm = sineFloat(330.0, seconds, rate, 0.5, channels);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Content::encodeOggVorbis(pcm, channels, rate, 0.3f, 11, bytes, error)) << error;
    return bytes;
}

TEST(OggSoundFile, FormatSizeAndRateByChannelCount)
{
    const struct {
        int channels;
        const char* format;
    } cases[] = {{1, "AL_FORMAT_MONO16"}, {2, "AL_FORMAT_STEREO16"}, {4, "AL_FORMAT_QUAD16"},
                 {6, "AL_FORMAT_51CHN16"}, {5, "AL_FORMAT_UNKNOWN"}, {3, "AL_FORMAT_UNKNOWN"}};
    for (const auto& c : cases) {
        // Both modes have to give the same answers, so the size must be known without decoding
        // everything first.
        for (bool all : {false, true}) {
            OggSoundFile sound(memoryFile(oggOf(c.channels, 0.5)), all);
            EXPECT_EQ(sound.formatName(), c.format) << c.channels;
            EXPECT_EQ(sound.sampleRate(), 22050) << c.channels;
            bool known = std::string(c.format) != "AL_FORMAT_UNKNOWN";
            // 0.5 s at 22,050 Hz is 11,025 frames of 2 bytes per channel: 22,050 bytes for mono
            // and 132,300 for six channels. An unknown layout has size 0 but still reports its
            // sample rate.
            EXPECT_EQ(sound.size(), known ? uint32_t(2 * c.channels * 11025) : 0u) << c.channels << " all=" << all;
            std::vector<uint8_t> out(64);
            if (!known) {
                EXPECT_EQ(sound.decode(0, out.data(), 64), 0);
            }
        }
    }
    EXPECT_EQ(MemoryFile::alive(), 0);
}

TEST(OggSoundFile, StreamedSlicesEqualTheDecodedWhole)
{
    std::vector<uint8_t> bytes = oggOf(2, 1.0);
    OggSoundFile whole(memoryFile(bytes), true);
    OggSoundFile stream(memoryFile(bytes), false);
    ASSERT_EQ(whole.size(), stream.size());
    ASSERT_TRUE(stream.decoder() != nullptr);
    // The slices below jump backwards as well as forwards, which the stream can follow only if the
    // decoder can seek.
    EXPECT_EQ(ov_seekable(stream.decoder()), 1);
    // Pairs of byte offset and length. Offsets are multiples of 4, the size of a stereo frame. The
    // whole is 88,200 bytes, so the slice that starts 100 before the end asks for 4096 but has
    // only 100 left.
    const uint32_t slices[][2] = {{0, 4096}, {40000, 10000}, {4, 8}, {whole.size() - 100, 4096}, {12000, 4000}};
    for (const auto& s : slices) {
        std::vector<uint8_t> a(s[1]), b(s[1]);
        int32_t na = whole.decode(s[0], a.data(), int32_t(s[1]));
        int32_t nb = stream.decode(s[0], b.data(), int32_t(s[1]));
        ASSERT_EQ(na, nb) << s[0];
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + na, b.begin())) << s[0];
    }
    std::vector<uint8_t> out(64);
    EXPECT_EQ(whole.decode(whole.size(), out.data(), 64), 0);
    // An offset past the end answers 0, just like one exactly at the end.
    EXPECT_EQ(stream.decode(whole.size() + 40, out.data(), 64), 0);
}

TEST(OggSoundFile, DecodedWholeAnswersWhatRemains)
{
    // 100 bytes of mono: 50 frames.
    std::vector<float> pcm(50, 0.25f);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Content::encodeOggVorbis(pcm, 1, 8000, 0.3f, 3, bytes, error));
    OggSoundFile sound(memoryFile(bytes), true);
    ASSERT_EQ(sound.size(), 100u);
    std::vector<uint8_t> out(64);
    // Asks for 64 bytes with 10 left and gets the 10. At offset 100, the end, nothing is left.
    EXPECT_EQ(sound.decode(90, out.data(), 64), 10);
    EXPECT_EQ(sound.decode(100, out.data(), 64), 0);
}

TEST(OggSoundFile, DamagedStreamsAreEmptyNotGarbage)
{
    std::vector<uint8_t> bytes = oggOf(1, 1.0);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    std::vector<uint8_t> headerOnly(bytes.begin(), bytes.begin() + 200);
    for (const auto& file : {cut, headerOnly, std::vector<uint8_t>{'O', 'g', 'g', 'S', 1, 2, 3}}) {
        OggSoundFile sound(memoryFile(file), true);
        std::vector<uint8_t> out(1 << 16);
        uint32_t total = 0;
        for (int32_t n; (n = sound.decode(total, out.data(), int32_t(out.size()))) > 0;)
            total += uint32_t(n);
        // The size a damaged file reports must equal what decoding delivers, so a caller that
        // trusts it neither waits for missing bytes nor reads beyond them.
        EXPECT_EQ(total, sound.size()) << file.size();
        // The undamaged second of mono 16-bit sound is 44,100 bytes, and a damaged copy may not
        // claim more.
        EXPECT_LE(sound.size(), 2u * 22050u) << file.size();
    }
}

TEST(OggSoundFile, SurroundIsReorderedForOpenAL)
{
    // Only Vorbis channel 1 (front centre) carries a tone; OpenAL wants it third.
    const int rate = 22050;
    const size_t frames = rate / 2;
    std::vector<float> pcm(frames * 6, 0.0f);
    for (size_t i = 0; i < frames; ++i)
        pcm[i * 6 + 1] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Content::encodeOggVorbis(pcm, 6, rate, 0.5f, 5, bytes, error));
    OggSoundFile sound(memoryFile(bytes), true);
    ASSERT_EQ(sound.formatName(), "AL_FORMAT_51CHN16");
    // The size is in bytes, the vector in 16-bit samples, hence the half.
    std::vector<int16_t> out(sound.size() / 2);
    ASSERT_EQ(sound.decode(0, out.data(), int32_t(sound.size())), int32_t(sound.size()));
    double energy[6] = {};
    // Adds up the squares per output channel, i % 6 being the channel of an interleaved sample.
    // The sums are doubles because they would overflow an int.
    for (size_t i = 0; i < out.size(); ++i)
        energy[i % 6] += double(out[i]) * out[i];
    for (int ch = 0; ch < 6; ++ch)
        if (ch != 2) {
            // Vorbis is lossy and can leave faint traces in the silent channels, so they are held
            // to a hundredth of the tone's energy and not to zero.
            EXPECT_LT(energy[ch], energy[2] / 100) << ch;
        }
}

}  // namespace
