// What the engine plays, captured by OpenAL Soft's wave-file output: pitch, level, silence after a
// stop, a streamed loop without gaps, and a stream that ran dry going on with what it had not played.
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/sound/OALSoundDevice.h"
#include "engine/sound/OggService.h"
#include "engine/sound/OggSoundChannel.h"
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/PCSoundAssetsManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundDeviceList.h"
#include "engine/sound/WavFormat.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/support/Deadlines.h"
#include "tests/support/TempFolder.h"
#include "tools/content/PackWriter.h"
#include "tools/content/audio/OggEncoder.h"
#include "tools/content/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

using namespace SoundTest;

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class WaveOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string conf = folder / "alsoft.conf";
        std::ofstream(conf) << "[general]\nchannels = mono\nsample-type = int16\ndither = false\nfrequency = 44100\n"
                               "[wave]\nfile = " << (folder / "out.wav") << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        library = std::make_unique<Kestra::OpenALLibrary>(Kestra::kOpenALLibraryName);
        Kestra::SoundDeviceList list(library.get());
        Kestra::SoundDeviceInfo request;
        request.maxSources = 16;
        device.reset(library->createDevice(list.selectDevice(request, 1, 0, 1)));

        // The sounds come from a pack archive, as the game's do.
        std::vector<uint8_t> tone = Content::writeWav16(sine16(440.0, 1.0, 22050, 0.5), 1, 22050);
        std::vector<uint8_t> music;
        std::string error;
        ASSERT_TRUE(Content::encodeOggVorbis(sineFloat(330.0, 1.0, 22050, 0.5), 1, 22050, 0.4f, 2, music, error));
        std::vector<Content::PackEntry> entries{{"sndfxtone", &tone}, {"sndmustrack", &music}};
        TestSupport::writeBytes(folder.path() / "snd", Content::writeArchive(entries));
        files.setArchiveFolder(folder.path().string());
        factory = std::make_unique<Kestra::PCSoundAssetsManager>(&files, library.get());
    }

    // Closes the device, which writes the file's sizes, and reads the samples back.
    std::vector<int16_t> capture()
    {
        device.reset();
        library.reset();
        std::ifstream in(folder / "out.wav", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Kestra::WavLayout layout = Kestra::parseWav(bytes.data(), bytes.size());
        EXPECT_EQ(Kestra::wavFormatName(layout), "AL_FORMAT_MONO16");
        rate = int(layout.sampleRate());
        std::vector<int16_t> samples(layout.dataSize / 2);
        std::memcpy(samples.data(), bytes.data() + layout.dataOffset, samples.size() * 2);
        return samples;
    }

    size_t onset(const std::vector<int16_t>& s, size_t from = 0)
    {
        for (size_t i = from; i < s.size(); ++i)
            if (std::abs(s[i]) > 1000)
                return i;
        return s.size();
    }
    double frequency(const std::vector<int16_t>& s, size_t from, size_t count)
    {
        int crossings = 0;
        for (size_t i = from + 1; i < from + count && i < s.size(); ++i)
            crossings += (s[i - 1] < 0) != (s[i] < 0);
        return crossings / 2.0 / (double(count) / rate);
    }
    int peak(const std::vector<int16_t>& s, size_t from, size_t count)
    {
        int most = 0;
        for (size_t i = from; i < from + count && i < s.size(); ++i)
            most = std::max(most, std::abs(int(s[i])));
        return most;
    }

    TestSupport::TempFolder folder;
    Kestra::CompressedFilesystemManager files;
    std::unique_ptr<Kestra::OpenALLibrary> library;
    std::unique_ptr<Kestra::OALSoundDevice> device;
    std::unique_ptr<Kestra::PCSoundAssetsManager> factory;
    int rate = 0;
};

TEST_F(WaveOutput, EffectIsHeardAtItsPitchAndItsLevelAndSilenceFollowsTheStop)
{
    std::unique_ptr<Kestra::Sound> tone(factory->openSound("snd/fx/tone", true));
    ASSERT_NE(tone, nullptr);
    Kestra::SoundChannel* channel = device->createChannel(tone.get());
    ASSERT_NE(channel, nullptr);
    channel->play();
    sleepMs(350);
    channel->stop();
    sleepMs(150);
    channel->setVolume(0.5f);
    channel->play();
    sleepMs(350);
    channel->stop();
    sleepMs(300);
    device->destroyChannel(channel);
    tone.reset();
    std::vector<int16_t> s = capture();
    ASSERT_GT(rate, 0);
    const size_t first = onset(s);
    ASSERT_LT(first, s.size()) << "nothing was heard";
    const size_t window = size_t(rate) / 5;
    EXPECT_NEAR(frequency(s, first + 100, window), 440.0, 440.0 * 0.02);
    // The second play at half volume, after a gap of silence. The gap is found in the sound, not
    // assumed from the pauses above: on a loaded machine a pause may last longer than asked.
    const size_t step = size_t(rate) / 100;
    const size_t silentRun = size_t(rate) / 20;
    size_t gap = first;
    while (gap < s.size() && peak(s, gap, silentRun) >= 50)
        gap += step;
    ASSERT_LT(gap + silentRun, s.size()) << "the first play was never stopped";
    EXPECT_GE(gap - first, window + 100) << "the first play was cut short";
    const size_t quiet = [&] {
        for (size_t i = gap; i < s.size(); ++i)
            if (std::abs(s[i]) > 300)
                return i;
        return s.size();
    }();
    ASSERT_LT(quiet, s.size()) << "the second play was not heard";
    const double ratio = double(peak(s, quiet + 100, window)) / peak(s, first + 100, window);
    EXPECT_NEAR(ratio, 0.5, 0.025);
    EXPECT_NEAR(frequency(s, quiet + 100, window), 440.0, 440.0 * 0.02);
    // The last 0.2 s, after the stop, are silent.
    EXPECT_LT(peak(s, s.size() - size_t(rate) / 5, size_t(rate) / 5), 50);
}

TEST_F(WaveOutput, StreamedMusicLoopsWithoutGaps)
{
    std::unique_ptr<Kestra::Sound> music(factory->openSound("snd/mus/track", false));
    ASSERT_NE(music, nullptr);
    Kestra::SoundChannel* channel = device->createChannel(music.get());
    ASSERT_NE(channel, nullptr);
    channel->setLooping(true);
    channel->play();
    sleepMs(2600);
    EXPECT_TRUE(channel->isPlaying());
    device->destroyChannel(channel);
    music.reset();
    std::vector<int16_t> s = capture();
    const size_t first = onset(s);
    ASSERT_LT(first + size_t(rate) * 2, s.size()) << "under two seconds were heard";
    EXPECT_NEAR(frequency(s, first + 100, size_t(rate)), 330.0, 330.0 * 0.02);
    // Over two seconds, across both loop points, the tone never drops out for more than 5 ms.
    size_t longestQuiet = 0, run = 0;
    for (size_t i = first; i < first + size_t(rate) * 2; ++i) {
        run = std::abs(s[i]) < 200 ? run + 1 : 0;
        longestQuiet = std::max(longestQuiet, run);
    }
    EXPECT_LT(longestQuiet, size_t(rate) / 200);
}

// A stream whose worker falls behind plays its queue dry and stops; refilled, it goes on with the
// sound it had not played, and the buffer it had played is not heard a second time.
TEST_F(WaveOutput, AStreamThatRanDryGoesOnWithoutPlayingAnythingTwice)
{
    std::unique_ptr<Kestra::Sound> music(factory->openSound("snd/mus/track", false));
    ASSERT_NE(music, nullptr);
    Kestra::OggService& streams = device->streams();
    // One second of sound, 44,100 bytes: fills of 16,000, 16,000 and 12,100.
    streams.setFillBytes(16000);
    auto* channel = static_cast<Kestra::OggSoundChannel*>(device->createChannel(music.get()));
    ASSERT_NE(channel, nullptr);
    const int slot = int(channel->slot());
    const auto sourceState = [&] {
        ALint state = 0;
        library->alGetSourcei(streams.sourceOf(slot), AL_SOURCE_STATE, &state);
        return state;
    };
    streams.holdRefills(true);
    channel->play();
    const bool ranDry = TestSupport::waitUntil([&] { return sourceState() == AL_STOPPED; }, TestSupport::kStepMs);
    streams.holdRefills(false);
    ASSERT_TRUE(ranDry) << "the source never played its two buffers out";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return streams.state(slot) == Kestra::OggService::Stopped; },
                                       TestSupport::kStepMs))
        << "the stream never ended";
    device->destroyChannel(channel);
    music.reset();
    std::vector<int16_t> s = capture();
    ASSERT_GT(rate, 0);
    // The sound heard, in hundredths of a second: the gap while the queue was dry is silent.
    const size_t window = size_t(rate) / 100;
    int heard = 0;
    for (size_t from = 0; from + window <= s.size(); from += window)
        heard += peak(s, from, window) > 1000;
    EXPECT_NEAR(heard, 100, 4) << "one second of sound was heard for " << heard << " hundredths";
}

}  // namespace
