// Channels, the playing end of a sound: the interface, the whole-buffer channel and the owning
// forwarder the device hands out as a special channel.
#pragma once
#include "engine/core/IObject.h"

#include <AL/al.h>

#include <cstdint>

namespace Kestra {

class OpenALLibrary;
class WavSoundFile;

class SoundChannel : public IObject {
    KESTRA_DECLARE_TYPE()

public:
    virtual bool isPlaying() = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void setLooping(bool on) = 0;
    virtual void rewind() {}
    virtual void setEffectSend(bool on) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setFilter(float, float, float, float) {}
    virtual void setPitch(float pitch) = 0;
};

// Clamps of every channel and source.
inline float clampVolume(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }
inline float clampPitch(float x) { return x < 0.5f ? 0.5f : x > 2.0f ? 2.0f : x; }

// Plays a WAV sound's buffer on a listener-relative source of its own. The sound is not owned and
// must outlive the channel; `effectSlot` points at the device's slot id, read at each send change.
class WavSoundChannel : public SoundChannel {
    KESTRA_DECLARE_TYPE()

public:
    WavSoundChannel(WavSoundFile* sound, const ALuint* effectSlot, uint32_t slotIndex, OpenALLibrary* al);
    ~WavSoundChannel() override;

    bool isPlaying() override;
    void play() override;
    void stop() override;
    void setLooping(bool on) override;
    void setEffectSend(bool on) override;
    void setVolume(float volume) override;
    void setPitch(float pitch) override;

    ALuint sourceId() const { return source; }
    uint32_t slot() const { return slotIndex; }
    bool looping() const { return looping_; }
    float volume() const { return volume_; }
    float pitch() const { return pitch_; }

private:
    OpenALLibrary* al;
    ALuint source = 0;
    const ALuint* effectSlot;
    // The file whose buffer the source plays; the device that made the channel owns both.
    [[maybe_unused]] WavSoundFile* sound;
    bool looping_ = false;
    float volume_ = 1.0f;
    uint32_t slotIndex;
    float pitch_ = 1.0f;
};

// Owns another channel and forwards every operation to it; without one it is silent.
class LockableSoundChannel : public SoundChannel {
public:
    explicit LockableSoundChannel(SoundChannel* channel) : channel(channel) {}
    ~LockableSoundChannel() override;

    bool isPlaying() override { return channel && channel->isPlaying(); }
    void play() override { if (channel) channel->play(); }
    void stop() override { if (channel) channel->stop(); }
    void setLooping(bool on) override { if (channel) channel->setLooping(on); }
    void rewind() override { if (channel) channel->rewind(); }
    void setEffectSend(bool on) override { if (channel) channel->setEffectSend(on); }
    void setVolume(float volume) override { if (channel) channel->setVolume(volume); }
    void setFilter(float a, float b, float c, float d) override { if (channel) channel->setFilter(a, b, c, d); }
    void setPitch(float pitch) override { if (channel) channel->setPitch(pitch); }

    SoundChannel* inner() const { return channel; }
    // Deletes the wrapped channel; the wrapper goes on, silent.
    void releaseInner();

private:
    SoundChannel* channel;
};

}  // namespace Kestra
