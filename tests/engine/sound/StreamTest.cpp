// The Ogg streaming service on OpenAL Soft's null output, in real time.
#include "engine/sound/OggService.h"
#include "engine/sound/OggSoundChannel.h"
#include "engine/sound/OggSoundFile.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/support/Deadlines.h"
#include "tools/content/audio/OggEncoder.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace SoundTest;
using Kestra::OggService;
using Kestra::OggSoundFile;

namespace {

using Clock = std::chrono::steady_clock;

class Streams : public NullDevice {
protected:
    // A mono 22,050 Hz tone: 44,100 bytes a second.
    OggSoundFile* tone(double seconds, bool decodeAll = false)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Content::encodeOggVorbis(sineFloat(440.0, seconds, 22050), 1, 22050, 0.3f, 9, bytes, error));
        sounds.emplace_back(new OggSoundFile(memoryFile(bytes), decodeAll));
        return sounds.back().get();
    }
    OggSoundFile* broken()
    {
        sounds.emplace_back(new OggSoundFile(memoryFile({'O', 'g', 'g', 'S', 0, 0, 0}), false));
        return sounds.back().get();
    }
    void TearDown() override
    {
        if (device)
            device->stopAll();
        NullDevice::TearDown();
        sounds.clear();
    }
    OggService& service() { return device->streams(); }
    // Waits for the slot to reach `state`.
    bool reaches(int slot, int32_t state)
    {
        return TestSupport::waitUntil([&] { return service().state(slot) == state; }, TestSupport::kStepMs, 5);
    }
    // Waits until the worker has taken `count` played buffers off the slot's source to refill them
    // (each time the source's offset, counted from its first queued buffer, falls back).
    bool buffersPlayed(int slot, int count)
    {
        ALint offset = sourceInt(slot, AL_SAMPLE_OFFSET);
        return TestSupport::waitUntil(
            [&] {
                const ALint now = sourceInt(slot, AL_SAMPLE_OFFSET);
                count -= now < offset;
                offset = now;
                return count <= 0;
            },
            TestSupport::kStepMs, 5);
    }
    // Waits until the slot's source has played `samples` samples of its current buffers.
    bool samplesPlayed(int slot, int samples)
    {
        return TestSupport::waitUntil([&] { return sourceInt(slot, AL_SAMPLE_OFFSET) >= samples; }, TestSupport::kStepMs, 1);
    }
    // Waits until the worker has made `count` more passes.
    bool passesMade(uint64_t count)
    {
        const uint64_t until = service().passes() + count;
        return TestSupport::waitUntil([&] { return service().passes() >= until; }, TestSupport::kStepMs, 5);
    }
    ALint sourceInt(int slot, ALenum what)
    {
        ALint value = -1;
        al->alGetSourcei(service().sourceOf(slot), what, &value);
        return value;
    }
    std::pair<ALint, ALint> bufferSizes(int slot)
    {
        ALuint ids[2];
        service().buffersOf(slot, ids);
        ALint a = -1, b = -1;
        al->alGetBufferi(ids[0], AL_SIZE, &a);
        al->alGetBufferi(ids[1], AL_SIZE, &b);
        return {a, b};
    }

    std::vector<std::unique_ptr<OggSoundFile>> sounds;
};

TEST_F(Streams, PlayReturnsWithBothBuffersQueuedAndTheSourcePlaying)
{
    OggSoundFile* sound = tone(2.0);
    service().openStream(0, sound);
    ASSERT_EQ(service().state(0), OggService::Opened);
    EXPECT_FALSE(service().play(1)) << "slot 1 is closed";
    ASSERT_TRUE(service().play(0));
    EXPECT_EQ(service().state(0), OggService::Playing);
    EXPECT_EQ(sourceInt(0, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(sourceInt(0, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FALSE(service().play(0)) << "already playing";
    EXPECT_TRUE(service().closeStream(0));
    EXPECT_EQ(service().state(0), OggService::Playing) << "a playing slot is not closed";
    service().stop(0);
    EXPECT_EQ(service().state(0), OggService::Stopped);
    EXPECT_EQ(sourceInt(0, AL_BUFFERS_QUEUED), 0);
    service().closeStream(0);
    EXPECT_EQ(service().state(0), OggService::Closed);
}

TEST_F(Streams, ShortAndEmptyStreamsEndByThemselves)
{
    auto* shortOne = device->createChannel(tone(0.3));
    auto* empty = device->createChannel(broken());
    ASSERT_NE(shortOne, nullptr);
    ASSERT_NE(empty, nullptr);
    auto start = Clock::now();
    shortOne->play();
    empty->play();
    EXPECT_TRUE(reaches(0, OggService::Stopped));
    EXPECT_TRUE(reaches(1, OggService::Stopped));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250)) << "the tone played for its length";
    EXPECT_FALSE(shortOne->isPlaying());
    EXPECT_FALSE(empty->isPlaying());
    // Played again, it starts over.
    shortOne->play();
    EXPECT_TRUE(shortOne->isPlaying());
}

TEST_F(Streams, LoopingStreamKeepsPlayingAndWrapsInsideAFill)
{
    service().setFillBytes(16000);
    OggSoundFile* sound = tone(0.5);  // 22,050 bytes
    ASSERT_EQ(sound->size(), 22050u);
    auto* channel = device->createChannel(sound);
    ASSERT_NE(channel, nullptr);
    channel->setLooping(true);
    channel->play();
    // The second fill holds the sound's last 6,050 bytes and then its start again.
    EXPECT_EQ(bufferSizes(0), std::make_pair(16000, 16000));
    // Four buffers played: the sound twice over and more.
    EXPECT_TRUE(buffersPlayed(0, 4));
    EXPECT_TRUE(channel->isPlaying());
    EXPECT_EQ(sourceInt(0, AL_SOURCE_STATE), AL_PLAYING);
    device->destroyChannel(channel);
}

TEST_F(Streams, PlayAfterStopStartsFromTheBeginning)
{
    service().setFillBytes(8000);
    OggSoundFile* sound = tone(0.5);  // 22,050 bytes: fills of 8,000, 8,000, 6,050
    service().openStream(0, sound);
    service().play(0);
    EXPECT_EQ(bufferSizes(0), std::make_pair(8000, 8000));
    service().stop(0);
    service().play(0);
    EXPECT_EQ(bufferSizes(0), std::make_pair(8000, 8000)) << "not 6,050 and 0 from where it stopped";
}

TEST_F(Streams, VolumeAndPitchAreClamped)
{
    service().openStream(2, tone(1.0));
    service().setVolume(2, 2.0f);
    service().setPitch(2, 0.25f);
    float gain = -1, pitch = -1;
    al->alGetSourcef(service().sourceOf(2), AL_GAIN, &gain);
    al->alGetSourcef(service().sourceOf(2), AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    EXPECT_FLOAT_EQ(pitch, 0.5f);
    service().play(2);
    service().setVolume(2, -3.0f);
    service().setEffectSend(2, false);
    service().stop(2);  // waits behind the volume and send commands
    al->alGetSourcef(service().sourceOf(2), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.0f);
}

TEST_F(Streams, ChannelIsDestroyedBeforeItsSoundAndTheSlotIsClosedByThen)
{
    std::unique_ptr<OggSoundFile> sound(new OggSoundFile(memoryFile({}), false));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Content::encodeOggVorbis(sineFloat(220.0, 1.0, 22050), 1, 22050, 0.3f, 4, bytes, error));
    sound.reset(new OggSoundFile(memoryFile(bytes), false));
    for (int round = 0; round < 5; ++round) {
        auto* channel = device->createChannel(sound.get());
        ASSERT_NE(channel, nullptr);
        channel->setLooping(true);
        channel->play();
        // Destroyed after 0 to 80 ms of playing (441 samples are 20 ms).
        EXPECT_TRUE(samplesPlayed(0, 441 * round)) << round;
        device->destroyChannel(channel);
        EXPECT_EQ(service().state(0), OggService::Closed) << round;
    }
    sound.reset();  // nothing reads it any more
    EXPECT_TRUE(passesMade(3));
}

TEST_F(Streams, AfterStopAndWaitNothingIsLeftAndNothingHangs)
{
    service().openStream(0, tone(1.0));
    service().play(0);
    service().openStream(1, tone(1.0));
    ALuint source0 = service().sourceOf(0), source1 = service().sourceOf(1);
    ALuint buffers[2];
    service().buffersOf(0, buffers);
    service().stopAndWait();
    EXPECT_FALSE(service().isInitialised());
    EXPECT_FALSE(al->alIsSource(source0));
    EXPECT_FALSE(al->alIsSource(source1));
    EXPECT_FALSE(al->alIsBuffer(buffers[0]));
    EXPECT_FALSE(al->alIsBuffer(buffers[1]));
    service().openStream(2, tone(0.2));
    EXPECT_EQ(service().state(2), OggService::Closed);
    EXPECT_FALSE(service().play(0));
    EXPECT_FALSE(service().stop(0));
    EXPECT_FALSE(service().closeStream(0));
    EXPECT_FALSE(service().setVolume(0, 0.5f));
    EXPECT_FALSE(service().setPitch(0, 1.5f));
    EXPECT_FALSE(service().setEffectSend(0, true));
    EXPECT_FALSE(service().setLooping(0, true));
    EXPECT_EQ(device->createChannel(tone(0.2)), nullptr);
    // A service may be started again, with a quit flag of its own.
    EXPECT_TRUE(service().createSlots(4, 0));
    service().openStream(0, tone(0.2));
    EXPECT_EQ(service().state(0), OggService::Opened);
}

// The threads of this process, by id.
std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(pid_t(std::stol(entry.path().filename().string())));
    return ids;
}

// The processor time one thread of this process has had, in seconds (user and system, as the
// kernel counts it in clock ticks); negative when it cannot be read.
double threadSeconds(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the name in parentheses, from the state (the third field) on.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            user = std::stoull(field);
        else if (number == 15)
            system = std::stoull(field);
    }
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

TEST_F(Streams, WorkerRestsBetweenPasses)
{
    // Idle, and then with one stream playing: sixty passes take at least half of their rests (a
    // command or a spurious wake may cut a rest short) and well under a tenth of a second of the
    // worker's own processor time. Its time alone: the mixer's thread and this one's, which a busy
    // machine makes slower, are not the worker's.
    service().stopAndWait();
    const std::set<pid_t> before = threadIds();
    ASSERT_TRUE(service().createSlots(4, 0));
    std::vector<pid_t> started;
    const std::set<pid_t> after = threadIds();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(started));
    ASSERT_EQ(started.size(), 1u) << "the worker's thread, started anew";
    const pid_t worker = started.front();
    constexpr uint64_t kPasses = 60;
    const auto rests = std::chrono::milliseconds(kPasses * OggService::kPassMilliseconds / 2);
    for (const bool playing : {false, true}) {
        if (playing) {
            service().openStream(0, tone(3.0));
            service().setLooping(0, true);
            service().play(0);
        }
        const double cpuBefore = threadSeconds(worker);
        ASSERT_GE(cpuBefore, 0.0);
        const auto start = Clock::now();
        ASSERT_TRUE(passesMade(kPasses)) << playing;
        EXPECT_GE(Clock::now() - start, rests) << playing;
        EXPECT_LT(threadSeconds(worker) - cpuBefore, 0.1) << playing;
    }
}

}  // namespace
