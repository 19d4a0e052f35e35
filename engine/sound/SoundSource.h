// Positioned sound: a scene node that gives a whole-sound channel a place in space, and the node
// that carries the listener.
#pragma once
#include "engine/core/Node.h"

#include <AL/al.h>

#include <cstdint>
#include <string>

namespace Kestra {

class OpenALLibrary;
class SoundChannel;
class SoundDevice;
class WavSoundChannel;

class SoundSource : public Node {
    KESTRA_DECLARE_TYPE()

public:
    SoundSource(std::string name, int32_t value, float range);
    // Gives an owned channel back to the device it came from.
    ~SoundSource() override;

    virtual void updatePosition() = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() = 0;
    virtual void play(bool looping) = 0;
    virtual void stop() = 0;
    virtual void setEffectSend(bool on) = 0;
    virtual void setVolume(float volume) = 0;
    virtual void setPitch(float pitch) = 0;
    virtual void setFilter(float, float, float, float) {}
    virtual void attachChannel(SoundChannel* channel) = 0;
    virtual void detachChannel() = 0;

    // The source owns `channel` from now on and returns it to `device` when it goes.
    void adoptChannel(SoundChannel* channel, SoundDevice* device);

    float range() const { return range_; }
    bool looping() const { return looping_; }
    float volume() const { return volume_; }
    float pitch() const { return pitch_; }
    bool effectSend() const { return effectSend_; }
    // A play was asked and not stopped.
    bool playingFlag() const { return playing_; }
    // The last play or resume reached a channel.
    bool started() const { return started_; }
    int32_t value() const { return value_; }

protected:
    float range_;
    SoundChannel* ownedChannel = nullptr;
    SoundDevice* ownedDevice = nullptr;
    bool looping_ = false;
    float volume_ = 1.0f;
    bool effectSend_ = true;
    float pitch_ = 1.0f;
    bool playing_ = false;
    bool started_ = false;
    int32_t value_;
};

class OALSoundSource : public SoundSource {
    KESTRA_DECLARE_TYPE()

public:
    OALSoundSource(std::string name, int32_t value, float range, OpenALLibrary* al);

    void updatePosition() override;
    void resume() override;
    void pause() override;
    bool isPlaying() override;
    void play(bool looping) override;
    void stop() override;
    void setEffectSend(bool on) override;
    void setVolume(float volume) override;
    void setPitch(float pitch) override;
    // Only a whole-sound channel can be placed; any other leaves the source without a channel.
    void attachChannel(SoundChannel* channel) override;
    void detachChannel() override;

    ALuint sourceId() const { return alSource; }
    WavSoundChannel* channel() const { return channel_; }

private:
    OpenALLibrary* al;
    ALuint alSource = 0;
    WavSoundChannel* channel_ = nullptr;
};

class SoundListener : public Node {
    KESTRA_DECLARE_TYPE()

public:
    SoundListener() : Node("soundListener") {}
    void update() override = 0;
};

// Places OpenAL's listener at the node's world position. It faces the node's -Z axis with +Y up,
// as a camera does, so an unturned listener hears a source at +X on its right.
class OALSoundListener : public SoundListener {
    KESTRA_DECLARE_TYPE()

public:
    explicit OALSoundListener(OpenALLibrary* al) : al(al) {}
    void update() override;

private:
    OpenALLibrary* al;
};

// The 4x4 matrix of a transform, column-major: rotation and scale, translation in the last column.
void transformMatrix(const Transform& transform, float out[16]);

}  // namespace Kestra
