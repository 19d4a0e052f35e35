// Positioned sources and the listener on OpenAL Soft's null output.
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/PCSoundAssetsManager.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundSource.h"
#include "engine/sound/WavSoundFile.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tools/content/audio/OggEncoder.h"
#include "tools/content/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SoundTest;

namespace {

// Checks positioned sources and the listener by setting them up through the engine's classes and
// reading the result back from OpenAL itself. Each source test takes a source from the factory and
// a channel from the device, joins the two, and then looks at the source's own flags or at the
// state of the OpenAL source behind it. The fixture owns the tone the channels play, so tear-down
// has to let go of the source and the channels before the tone, and of the tone before the
// library.
class Sources : public NullDevice {
protected:
    void SetUp() override
    {
        NullDevice::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it is checked
        // here before going on.
        if (HasFatalFailure())
            return;
        // No file system is needed: the tests build their sounds in memory and ask the factory
        // only for sources and a listener.
        factory = std::make_unique<Kestra::PCSoundAssetsManager>(nullptr, al);
        tone.reset(new Kestra::WavSoundFile(memoryFile(Content::writeWav16(sine16(440, 0.5, 22050), 1, 22050)), al));
    }
    void TearDown() override
    {
        // The source goes first, while the device that an adopted channel is given back to still
        // exists.
        source.reset();
        if (device)
            device->stopAll();
        tone.reset();
        NullDevice::TearDown();
    }
    float sourceFloat(ALenum what)
    {
        // Stays at -1 if OpenAL rejects the query, which matches none of the expected values.
        float value = -1;
        al->alGetSourcef(source->sourceId(), what, &value);
        return value;
    }

    std::unique_ptr<Kestra::PCSoundAssetsManager> factory;
    std::unique_ptr<Kestra::WavSoundFile> tone;
    std::unique_ptr<Kestra::OALSoundSource> source;
};

TEST_F(Sources, AttachedChannelGetsTheRangeAndTheStoredState)
{
    source.reset(static_cast<Kestra::OALSoundSource*>(factory->createSource(7, 50.0f)));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->name, "soundSource");
    EXPECT_EQ(source->value(), 7);
    // Set before there is a channel: 1.5 is held to 1.0 and 0.1 to 0.5, and the attach below must
    // carry both to OpenAL.
    source->setVolume(1.5f);
    source->setPitch(0.1f);
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    EXPECT_FLOAT_EQ(source->pitch(), 0.5f);
    Kestra::SoundChannel* channel = device->createChannel(tone.get());
    // Adopting makes the source responsible for returning the channel to the device; attaching
    // alone, as in the other tests, leaves that to the caller.
    source->adoptChannel(channel, device.get());
    source->attachChannel(channel);
    ASSERT_NE(source->sourceId(), 0u);
    EXPECT_FLOAT_EQ(sourceFloat(AL_MAX_DISTANCE), 50.0f);
    // A tenth of the range of 50 given to createSource.
    EXPECT_FLOAT_EQ(sourceFloat(AL_REFERENCE_DISTANCE), 5.0f);
    EXPECT_FLOAT_EQ(sourceFloat(AL_ROLLOFF_FACTOR), 2.0f);
    EXPECT_FLOAT_EQ(sourceFloat(AL_GAIN), 1.0f);
    EXPECT_FLOAT_EQ(sourceFloat(AL_PITCH), 0.5f);
    ALint relative = -1;
    al->alGetSourcei(source->sourceId(), AL_SOURCE_RELATIVE, &relative);
    // Not relative, so the position is in world coordinates and not an offset from the listener.
    EXPECT_EQ(relative, AL_FALSE);
    source->world.position = {3.0f, -2.0f, 8.0f};
    source->updatePosition();
    float position[3] = {};
    al->alGetSourcefv(source->sourceId(), AL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], 3.0f);
    EXPECT_FLOAT_EQ(position[1], -2.0f);
    EXPECT_FLOAT_EQ(position[2], 8.0f);
    source.reset();  // gives the channel back
    EXPECT_EQ(device->channelCount(), 0u);
}

TEST_F(Sources, PlayPauseAndResumeFollowTheirRules)
{
    source.reset(static_cast<Kestra::OALSoundSource*>(factory->createSource(0, 10.0f)));
    Kestra::SoundChannel* channel = device->createChannel(tone.get());
    source->attachChannel(channel);
    source->play(false);
    EXPECT_TRUE(source->playingFlag());
    EXPECT_TRUE(source->started());
    EXPECT_TRUE(source->isPlaying());
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->playingFlag()) << "a pause keeps the play";
    source->resume();
    EXPECT_FALSE(source->isPlaying()) << "a started sound that does not loop is not resumed";
    source->play(true);
    source->pause();
    source->resume();
    EXPECT_TRUE(source->isPlaying()) << "a looping one is";
    source->stop();
    EXPECT_FALSE(source->playingFlag());
    EXPECT_FALSE(source->isPlaying());
    source->resume();
    EXPECT_FALSE(source->isPlaying()) << "nothing resumes a stopped source";
    // The channel was attached but not adopted, so the test destroys it.
    device->destroyChannel(channel);
}

TEST_F(Sources, StreamedChannelsCannotBePlaced)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Content::encodeOggVorbis(sineFloat(330, 0.5, 22050), 1, 22050, 0.3f, 3, bytes, error));
    // False leaves the sound to be decoded as it plays, which makes its channel a streamed one.
    Kestra::OggSoundFile music(memoryFile(bytes), false);
    Kestra::SoundChannel* stream = device->createChannel(&music);
    ASSERT_NE(stream, nullptr);
    source.reset(static_cast<Kestra::OALSoundSource*>(factory->createSource(0, 10.0f)));
    source->attachChannel(stream);
    // The attach is refused, so the source has neither a channel nor an OpenAL source.
    EXPECT_EQ(source->channel(), nullptr);
    EXPECT_EQ(source->sourceId(), 0u);
    // Without a channel the request to play is still remembered in the flag, but nothing starts.
    source->play(true);
    EXPECT_TRUE(source->playingFlag());
    EXPECT_FALSE(source->started());
    EXPECT_FALSE(source->isPlaying());
    // Must come before the end of the test, where the sound it reads is destroyed.
    device->destroyChannel(stream);
}

TEST_F(Sources, ListenerFacesMinusZWithYUp)
{
    std::unique_ptr<Kestra::SoundListener> listener(factory->createListener());
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->name, "soundListener");
    // The sine and cosine of 45 degrees, half of the 90 degree turn, as a quaternion stores half
    // angles.
    const float half = std::sqrt(0.5f);
    const struct {
        Kestra::Quaternion rotation;
        float at[3];
    } cases[] = {
        {{0, 0, 0, 1}, {0, 0, -1}},
        {{0, half, 0, half}, {-1, 0, 0}},  // turned 90 degrees left about +Y
        {{0, 1, 0, 0}, {0, 0, 1}},         // turned round
    };
    for (const auto& c : cases) {
        listener->world.position = {1.0f, 2.0f, 3.0f};
        listener->world.rotation = c.rotation;
        listener->update();
        // OpenAL returns the facing direction in the first three floats and the up vector in the
        // last three.
        float orientation[6] = {}, position[3] = {};
        al->alGetListenerfv(AL_ORIENTATION, orientation);
        al->alGetListenerfv(AL_POSITION, position);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(orientation[i], c.at[i], 1e-5) << i;
            // Each rotation is about Y, so up remains (0, 1, 0).
            EXPECT_NEAR(orientation[3 + i], i == 1 ? 1.0f : 0.0f, 1e-5) << i;
            EXPECT_FLOAT_EQ(position[i], float(i + 1));
        }
    }
}

}  // namespace
