// A channel that plays an Ogg sound through one stream slot of the streaming service.
#pragma once
#include "engine/sound/SoundChannel.h"

namespace Kestra {

class OggService;
class OggSoundFile;

// The sound is not owned and must outlive the channel: the destructor stops the stream and waits
// until the worker has closed the slot, after which nothing reads the sound.
class OggSoundChannel : public SoundChannel {
    KESTRA_DECLARE_TYPE()

public:
    // Opens the stream slot and waits until it is open.
    OggSoundChannel(OggSoundFile* sound, uint32_t slotIndex, OggService* service);
    ~OggSoundChannel() override;

    bool isPlaying() override;
    void play() override;
    void stop() override;
    void setLooping(bool on) override;
    void setEffectSend(bool on) override;
    void setVolume(float volume) override;
    void setPitch(float pitch) override;

    uint32_t slot() const { return slotIndex; }

private:
    OggService* service;
    uint32_t slotIndex;
};

}  // namespace Kestra
