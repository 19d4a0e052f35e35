// Positioned sound sources and the listener.
#include "engine/sound/SoundSource.h"

#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundDevice.h"

namespace Kestra {

// Gives a WAV channel a place in space and positions the listener. A source stores its own volume,
// pitch and effect send, so values set without a channel are applied when one is attached; looping
// is passed on by play and resume. Positions reach OpenAL only through updatePosition and the
// listener's update, which must run again after a node moves.
KESTRA_DEFINE_TYPE(SoundSource, Node)
KESTRA_DEFINE_TYPE(OALSoundSource, SoundSource)
KESTRA_DEFINE_TYPE(SoundListener, Node)
KESTRA_DEFINE_TYPE(OALSoundListener, SoundListener)

void transformMatrix(const Transform& t, float m[16])
{
    const float x = t.rotation.x, y = t.rotation.y, z = t.rotation.z, w = t.rotation.w;
    // Three columns of three values. The quaternion must have unit length, or the result is no
    // pure rotation.
    const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    const float scale[3] = {t.scale.x, t.scale.y, t.scale.z};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row)
            m[column * 4 + row] = r[column * 3 + row] * scale[column];
        m[column * 4 + 3] = 0.0f;
    }
    m[12] = t.position.x;
    m[13] = t.position.y;
    m[14] = t.position.z;
    m[15] = 1.0f;
}

SoundSource::SoundSource(std::string name, int32_t value, float range)
    : Node(std::move(name)), range_(range), value_(value)
{
}

SoundSource::~SoundSource()
{
    // Only an adopted channel is given back, and its device must still be alive; one merely
    // attached is left alone.
    if (ownedChannel && ownedDevice)
        ownedDevice->destroyChannel(ownedChannel);
}

void SoundSource::adoptChannel(SoundChannel* channel, SoundDevice* device)
{
    ownedChannel = channel;
    ownedDevice = device;
}

OALSoundSource::OALSoundSource(std::string name, int32_t value, float range, OpenALLibrary* al)
    : SoundSource(std::move(name), value, range), al(al)
{
}

void OALSoundSource::attachChannel(SoundChannel* channel)
{
    if (!channel || !channel->isKindOf(&WavSoundChannel::staticType())) {
        channel_ = nullptr;
        alSource = 0;
        return;
    }
    channel_ = static_cast<WavSoundChannel*>(channel);
    alSource = channel_->sourceId();
    // The channel was created listener-relative; world positions from updatePosition need this
    // off.
    al->alSourcei(alSource, AL_SOURCE_RELATIVE, AL_FALSE);
    al->alSourcef(alSource, AL_MAX_DISTANCE, range_);
    al->alSourcef(alSource, AL_ROLLOFF_FACTOR, 2.0f);
    // A range of 50 gives a reference distance of 5 and a maximum of 50.
    al->alSourcef(alSource, AL_REFERENCE_DISTANCE, range_ * 0.1f);
    // These calls push the stored settings to the new channel, replacing whatever it had.
    setEffectSend(effectSend_);
    setVolume(volume_);
    setPitch(pitch_);
}

void OALSoundSource::detachChannel()
{
    channel_ = nullptr;
}

void OALSoundSource::play(bool loop)
{
    looping_ = loop;
    if (channel_) {
        channel_->setLooping(loop);
        channel_->play();
        started_ = true;
    } else {
        // Without a channel the request is still remembered through playing_, so resume can start
        // it once a channel is attached.
        started_ = false;
    }
    playing_ = true;
}

void OALSoundSource::stop()
{
    if (!playing_)
        return;
    if (channel_)
        channel_->stop();
    playing_ = false;
}

void OALSoundSource::pause()
{
    // playing_ stays set, which lets resume tell a pause from a stop.
    if (playing_ && channel_)
        channel_->stop();
}

void OALSoundSource::resume()
{
    // Pausing stops the channel, so playing again starts from the beginning. A one-shot that
    // already started is therefore not repeated, while a loop or a sound that never reached a
    // channel is played.
    if (!playing_ || (started_ && !looping_))
        return;
    if (channel_) {
        channel_->setLooping(looping_);
        channel_->play();
        started_ = true;
    }
}

bool OALSoundSource::isPlaying()
{
    return channel_ && channel_->isPlaying();
}

void OALSoundSource::setEffectSend(bool on)
{
    effectSend_ = on;
    if (channel_)
        channel_->setEffectSend(on);
}

void OALSoundSource::setVolume(float volume)
{
    volume_ = clampVolume(volume);
    if (channel_)
        channel_->setVolume(volume_);
}

void OALSoundSource::setPitch(float pitch)
{
    pitch_ = clampPitch(pitch);
    if (channel_)
        channel_->setPitch(pitch_);
}

void OALSoundSource::updatePosition()
{
    if (!channel_ || !alSource)
        return;
    float m[16];
    transformMatrix(world, m);
    al->alSource3f(alSource, AL_POSITION, m[12], m[13], m[14]);
}

void OALSoundListener::update()
{
    float m[16];
    transformMatrix(world, m);
    al->alListener3f(AL_POSITION, m[12], m[13], m[14]);
    // Forward vector first, then up. With no rotation and unit scale this is (0, 0, -1) and (0, 1,
    // 0).
    const float orientation[6] = {-m[8], -m[9], -m[10], m[4], m[5], m[6]};
    al->alListenerfv(AL_ORIENTATION, orientation);
}

}  // namespace Kestra
