// The whole-buffer channel and the forwarding channel.
#include "engine/sound/SoundChannel.h"

#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/WavSoundFile.h"

#include <AL/efx.h>

namespace Kestra {

// Plays a whole WAV buffer on one OpenAL source. The constructor generates the source and gives it
// a full set of starting properties, the setters then change one property each, and the destructor
// stops and deletes it. The wrapper's part here is only the disposal of the channel it owns.
KESTRA_DEFINE_TYPE(SoundChannel, IObject)
KESTRA_DEFINE_TYPE(WavSoundChannel, SoundChannel)

WavSoundChannel::WavSoundChannel(WavSoundFile* sound, const ALuint* effectSlot, uint32_t slotIndex, OpenALLibrary* al)
    : al(al), effectSlot(effectSlot), sound(sound), slotIndex(slotIndex)
{
    al->alGenSources(1, &source);
    // Position is relative to the listener, so the sound stays with it until an OALSoundSource
    // attaches the channel and turns this off.
    al->alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    al->alSourcei(source, AL_BUFFER, sound ? ALint(sound->bufferId()) : 0);
    al->alSourcef(source, AL_PITCH, 1.0f);
    al->alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    al->alSourcei(source, AL_LOOPING, AL_FALSE);
    al->alSourcef(source, AL_GAIN, 1.0f);
    // Slot 0 connects send 0 to no effect; the null filter leaves the signal unfiltered.
    al->alSource3i(source, AL_AUXILIARY_SEND_FILTER, effectSlot ? ALint(*effectSlot) : 0, 0, AL_FILTER_NULL);
}

WavSoundChannel::~WavSoundChannel()
{
    if (source) {
        al->alSourceStop(source);
        al->alDeleteSources(1, &source);
    }
}

bool WavSoundChannel::isPlaying()
{
    ALint state = 0;
    al->alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void WavSoundChannel::play() { al->alSourcePlay(source); }

void WavSoundChannel::stop() { al->alSourceStop(source); }

void WavSoundChannel::setLooping(bool on)
{
    looping_ = on;
    al->alSourcei(source, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
}

void WavSoundChannel::setEffectSend(bool on)
{
    al->alSource3i(source, AL_AUXILIARY_SEND_FILTER, on && effectSlot ? ALint(*effectSlot) : 0, 0, AL_FILTER_NULL);
}

void WavSoundChannel::setVolume(float volume)
{
    // The clamped value is what volume() reports: 1.5 is stored as 1.
    volume_ = clampVolume(volume);
    al->alSourcef(source, AL_GAIN, volume_);
}

void WavSoundChannel::setPitch(float pitch)
{
    pitch_ = clampPitch(pitch);
    al->alSourcef(source, AL_PITCH, pitch_);
}

LockableSoundChannel::~LockableSoundChannel()
{
    delete channel;
}

void LockableSoundChannel::releaseInner()
{
    delete channel;
    // Keeps the destructor from deleting the channel again and makes the forwarding calls do
    // nothing.
    channel = nullptr;
}

}  // namespace Kestra
