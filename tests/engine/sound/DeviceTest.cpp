// The OpenAL device on OpenAL Soft's null output: channel pools, special channels, EFX reverb,
// and the whole-buffer channel's clamps, effect sends and playing state.
#include "engine/sound/OggSoundChannel.h"
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/Reverb.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/WavSoundFile.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/support/Deadlines.h"
#include "tools/content/audio/OggEncoder.h"
#include "tools/content/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace SoundTest;
using Kestra::OALSoundDevice;
using Kestra::SoundChannel;
using Kestra::WavSoundChannel;
using Kestra::WavSoundFile;

namespace {

// Exercises an OpenAL sound device through its public calls and reads the results back from the
// channels, the streaming service or OpenAL itself. The Device fixture makes short sounds in
// memory and keeps them alive while a test builds channels on them. Teardown silences the device
// before those sounds go, and the base fixture closes down last. One test swaps an entry of the
// OpenAL function table to watch the calls passing through, and the closing test needs no device
// at all.
class OtherSound : public Kestra::Sound {};

// Counts the calls a channel gets; the device never made it.
class CountingChannel : public SoundChannel {
public:
    bool isPlaying() override { return false; }
    void play() override {}
    // Stopping is the one call that leaves a trace, so a test can tell that the device stopped
    // this channel and how often.
    void stop() override { ++stops; }
    void setLooping(bool) override {}
    void setEffectSend(bool) override {}
    void setVolume(float) override {}
    void setPitch(float) override {}
    int stops = 0;
};

// Lends sounds to the tests as raw pointers. The fixture stays their owner, so a test must not
// delete them, and they live until TearDown.
class Device : public NullDevice {
protected:
    WavSoundFile* tone(double seconds = 0.2, double hz = 440.0)
    {
        auto* sound = new WavSoundFile(memoryFile(Content::writeWav16(sine16(hz, seconds, 22050), 1, 22050)), al);
        sounds.emplace_back(sound);
        return sound;
    }
    // The encoder is checked with EXPECT because GoogleTest's ASSERT macros work only in functions
    // returning void. A failure is therefore recorded and the test runs on.
    Kestra::OggSoundFile* oggTone(double seconds = 0.5)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Content::encodeOggVorbis(sineFloat(440.0, seconds, 22050), 1, 22050, 0.3f, 1, bytes, error));
        auto* sound = new Kestra::OggSoundFile(memoryFile(bytes), false);
        oggs.emplace_back(sound);
        return sound;
    }
    // The order matters: OpenAL refuses to delete a buffer still attached to a source, so channels
    // stop before the sounds are freed, and the base class goes last because the sounds were
    // loaded through its OpenAL functions. The null check covers a setup that failed before making
    // a device, since GoogleTest runs TearDown even then.
    void TearDown() override
    {
        if (device)
            device->stopAll();
        sounds.clear();
        oggs.clear();
        NullDevice::TearDown();
    }
    // Starts from -1, a value no test here expects, so a query that fails and writes nothing shows
    // up as a mismatch.
    float sourceFloat(ALuint source, ALenum what)
    {
        float value = -1.0f;
        al->alGetSourcef(source, what, &value);
        return value;
    }

    std::vector<std::unique_ptr<WavSoundFile>> sounds;
    std::vector<std::unique_ptr<Kestra::OggSoundFile>> oggs;
};

TEST_F(Device, WholeSoundPoolHas32SlotsAndReusesTheLowestFreed)
{
    WavSoundFile* sound = tone();
    std::vector<SoundChannel*> channels;
    for (int i = 0; i < 32; ++i) {
        channels.push_back(device->createChannel(sound));
        ASSERT_NE(channels.back(), nullptr) << i;
        EXPECT_EQ(static_cast<WavSoundChannel*>(channels.back())->slot(), uint32_t(i));
    }
    EXPECT_EQ(device->createChannel(sound), nullptr);
    EXPECT_EQ(device->channelCount(), 32u);
    // Slot 20 is freed before slot 7, yet 7 is handed out first and 20 second. After that the pool
    // is full again and the next request gets null.
    device->destroyChannel(channels[20]);
    device->destroyChannel(channels[7]);
    auto* again = static_cast<WavSoundChannel*>(device->createChannel(sound));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->slot(), 7u);
    EXPECT_EQ(static_cast<WavSoundChannel*>(device->createChannel(sound))->slot(), 20u);
    EXPECT_EQ(device->createChannel(sound), nullptr);
}

// Four channels share one sound, and each channel's slot is also its index in the streaming
// service. Creating a channel opens that stream and destroying it closes the stream, so freeing
// the third channel makes slot 2 the next one given out.
TEST_F(Device, StreamPoolHasFourSlots)
{
    Kestra::OggSoundFile* music = oggTone();
    std::vector<SoundChannel*> channels;
    for (int i = 0; i < 4; ++i) {
        channels.push_back(device->createChannel(music));
        ASSERT_NE(channels.back(), nullptr);
        EXPECT_EQ(device->streams().state(i), Kestra::OggService::Opened);
    }
    EXPECT_EQ(device->createChannel(music), nullptr);
    device->destroyChannel(channels[2]);
    EXPECT_EQ(device->streams().state(2), Kestra::OggService::Closed);
    auto* again = static_cast<Kestra::OggSoundChannel*>(device->createChannel(music));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->slot(), 2u);
}

TEST_F(Device, NullOrForeignSoundsGetNoChannelAndForeignChannelsAreOnlyStopped)
{
    OtherSound other;
    EXPECT_EQ(device->createChannel(nullptr), nullptr);
    EXPECT_EQ(device->createChannel(&other), nullptr);
    EXPECT_EQ(device->channelCount(), 0u);
    CountingChannel foreign;
    // This channel lives on the stack, so the device may stop it but must not delete it or count
    // it as one of its own.
    device->destroyChannel(&foreign);
    device->destroyChannel(nullptr);
    EXPECT_EQ(foreign.stops, 1);
}

TEST_F(Device, ReleasedSpecialChannelFreesItsSlot)
{
    // The provider is a local that dies before the fixture's device does, so the test unregisters
    // it at the end.
    Kestra::OALSpecialChannelsProvider provider(device.get());
    device->setSpecialChannelsProvider(&provider);
    WavSoundFile* sound = tone();
    // The 3 is the special channel's index, not a pool slot: the inner channel takes slot 0, the
    // lowest free one.
    Kestra::LockableSoundChannel* special = device->createStreamChannel(3, sound);
    ASSERT_NE(special, nullptr);
    ASSERT_NE(special->inner(), nullptr);
    EXPECT_EQ(static_cast<WavSoundChannel*>(special->inner())->slot(), 0u);
    device->onChannelReleased(3);
    EXPECT_EQ(special->inner(), nullptr);
    EXPECT_FALSE(special->isPlaying());
    special->play();  // silent, and harmless
    auto* next = static_cast<WavSoundChannel*>(device->createChannel(sound));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->slot(), 0u);
    device->destroyChannel(special);  // frees nothing more: slot 0 stays with `next`
    EXPECT_EQ(static_cast<WavSoundChannel*>(device->createChannel(sound))->slot(), 1u);
    // A special index already in use replaces its channel.
    Kestra::LockableSoundChannel* first = device->createStreamChannel(1, sound);
    // Slots 0 and 1 are taken, so the first channel got slot 2. The second gets slot 2 as well,
    // which shows that the replaced channel gave up its slot before the new one was made.
    Kestra::LockableSoundChannel* second = device->createStreamChannel(1, sound);
    EXPECT_NE(second->inner(), nullptr);
    EXPECT_EQ(static_cast<WavSoundChannel*>(second->inner())->slot(), 2u) << first;
    device->setSpecialChannelsProvider(nullptr);
}

TEST_F(Device, SpecialChannelWithoutProviderIsSilent)
{
    // Without a provider the caller still gets a wrapper object, not null, but with nothing
    // inside, so calls such as setVolume have no effect.
    Kestra::LockableSoundChannel* special = device->createStreamChannel(0, tone());
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->inner(), nullptr);
    EXPECT_FALSE(special->isPlaying());
    special->setVolume(0.5f);
}

TEST_F(Device, ReverbLoadsIntoTheEffectAndMillibelsConvert)
{
    ASSERT_TRUE(device->effectsAvailable());
    EXPECT_NE(device->effectSlotId(), 0u);
    Kestra::OALSoundFX fx;
    fx.reverb.environmentSize = 2.0f;  // density 8 x 0.0625 = 0.5
    fx.reverb.room = -2000;            // gain 0.1
    fx.reverb.flags = 0;
    // Clears any error left from earlier. OpenAL holds an error until it is read, so an old one
    // would be blamed on applyEffect.
    al->alGetError();
    device->applyEffect(&fx);
    EXPECT_EQ(al->alGetError(), AL_NO_ERROR) << "every parameter and the attachment were taken";
    float density = 0, gain = 0;
    ALint limit = -1;
    device->efxFunctions().alGetEffectf(device->effectId(), AL_EAXREVERB_DENSITY, &density);
    device->efxFunctions().alGetEffectf(device->effectId(), AL_EAXREVERB_GAIN, &gain);
    device->efxFunctions().alGetEffecti(device->effectId(), AL_EAXREVERB_DECAY_HFLIMIT, &limit);
    EXPECT_FLOAT_EQ(density, 0.5f);
    EXPECT_NEAR(gain, 0.1f, 1e-6);
    EXPECT_EQ(limit, 0);
    device->clearEffect();
    EXPECT_EQ(al->alGetError(), AL_NO_ERROR);
    device->applyEffect(nullptr);  // not an OpenAL effect: nothing happens

    // The gain is 10 to the power of millibels / 2000, so -1000 gives 10^-0.5 = 0.3162. At -10000
    // the formula gives 0.00001, which the tolerance of 0.0001 accepts as 0.
    const float table[][2] = {{-10000.0f, 0.0f}, {0.0f, 1.0f}, {-2000.0f, 0.1f}, {-1000.0f, 0.3162f}, {2000.0f, 10.0f}};
    for (const auto& row : table)
        EXPECT_NEAR(Kestra::millibelToGain(row[0]), row[1], 1e-4) << row[0];
}

TEST_F(Device, VolumeAndPitchAreClampedOnTheSource)
{
    auto* channel = static_cast<WavSoundChannel*>(device->createChannel(tone()));
    ASSERT_NE(channel, nullptr);
    // Volume is held to 0..1 and pitch to 0.5..2. Each group tries a value above, one below and
    // one inside the range, which must pass unchanged.
    const struct {
        bool volume;
        float set, expected;
    } cases[] = {{true, 1.5f, 1.0f}, {true, -1.0f, 0.0f}, {true, 0.25f, 0.25f},
                 {false, 0.1f, 0.5f}, {false, 3.0f, 2.0f}, {false, 1.25f, 1.25f}};
    for (const auto& c : cases) {
        if (c.volume) {
            channel->setVolume(c.set);
            EXPECT_FLOAT_EQ(sourceFloat(channel->sourceId(), AL_GAIN), c.expected) << c.set;
            EXPECT_FLOAT_EQ(channel->volume(), c.expected);
        } else {
            channel->setPitch(c.set);
            EXPECT_FLOAT_EQ(sourceFloat(channel->sourceId(), AL_PITCH), c.expected) << c.set;
        }
    }
    ALint relative = 0;
    al->alGetSourcei(channel->sourceId(), AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, AL_TRUE);
}

// Records the effect sends and passes every call on to OpenAL Soft.
struct SendRecorder {
    // Must be set before record is installed, because record calls through it. It is static since
    // a plain C function pointer can carry no object.
    static inline decltype(&::alSource3i) real = nullptr;
    static inline std::vector<ALint> sends;
    static void record(ALuint source, ALenum what, ALint a, ALint b, ALint c)
    {
        // For this property the first value is the effect slot, where 0 means no effect.
        if (what == AL_AUXILIARY_SEND_FILTER)
            sends.push_back(a);
        real(source, what, a, b, c);
    }
};

TEST_F(Device, EffectSendFollowsTheDeviceSlot)
{
    SendRecorder::real = al->alSource3i;
    SendRecorder::sends.clear();
    // Installed before the channel is made, because creation already sends once. The expected list
    // is therefore the slot from creation, 0 from switching off, and the slot again from switching
    // on.
    al->alSource3i = &SendRecorder::record;
    auto* channel = device->createChannel(tone());
    ASSERT_NE(channel, nullptr);
    channel->setEffectSend(false);
    channel->setEffectSend(true);
    al->alSource3i = SendRecorder::real;
    const ALint slot = ALint(device->effectSlotId());
    EXPECT_EQ(SendRecorder::sends, (std::vector<ALint>{slot, 0, slot}));
}

TEST_F(Device, ShortSoundPlaysAtOnceAndThenStops)
{
    SoundChannel* channel = device->createChannel(tone(0.2));
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(channel->isPlaying());
    channel->play();
    EXPECT_TRUE(channel->isPlaying());
    // The device's mixer plays it out in its own time, slower on a busy machine.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !channel->isPlaying(); }, TestSupport::kStepMs))
        << "a sound of 0.2 s still playing after a minute";
    channel->setLooping(true);
    channel->play();
    // Waits twice the sound's 0.2 s, so that a channel still playing afterwards points to looping.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(channel->isPlaying());
    channel->stop();
    EXPECT_FALSE(channel->isPlaying());
}

TEST(LockableSoundChannel, WithoutInnerChannelIsSilentAndIgnoresCalls)
{
    Kestra::LockableSoundChannel empty(nullptr);
    EXPECT_FALSE(empty.isPlaying());
    empty.play();
    empty.stop();
    empty.setLooping(true);
    empty.setEffectSend(false);
    empty.setVolume(0.3f);
    empty.setPitch(1.5f);
    empty.releaseInner();
    EXPECT_FALSE(empty.isPlaying());
    // The wrapper reports SoundChannel itself as its exact type, not a type of its own.
    EXPECT_TRUE(empty.isKindOf(&SoundChannel::staticType()));
    EXPECT_TRUE(Kestra::TypeDescriptor::isExactly(empty.typeDescriptor(), &SoundChannel::staticType()));
}

}  // namespace
