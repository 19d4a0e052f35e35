// The sound device interface the engine record holds (null when the game runs silent), and the
// provider of its indexed special channels.
#pragma once
#include <cstdint>
#include <vector>

namespace Kestra {

class Sound;
class SoundChannel;
class LockableSoundChannel;
class SpecialChannelsProvider;

// The base of effect descriptions handed to applyEffect.
class SoundFX {
public:
    virtual ~SoundFX() = default;
};

// A device told when the provider takes back one of its special channels.
class SpecialChannelsObserver {
public:
    virtual ~SpecialChannelsObserver() = default;
    virtual void onChannelReleased(uint32_t index) = 0;

protected:
    SpecialChannelsProvider* provider = nullptr;
};

class SoundDevice : public SpecialChannelsObserver {
public:
    ~SoundDevice() override;

    virtual uint32_t channelCount() const = 0;
    virtual SoundChannel* channelAt(uint32_t n) const = 0;
    // A channel that plays the sound, or null (no sound, a sound of another kind, no free slot).
    // The device owns it; the sound must outlive it.
    virtual SoundChannel* createChannel(Sound* sound) = 0;
    // Stops the channel and, when the device made it, deletes it and frees its slot.
    virtual void destroyChannel(SoundChannel* channel) = 0;
    virtual LockableSoundChannel* createStreamChannel(uint32_t index, Sound* sound) = 0;
    virtual void stopAll() = 0;
    // Per-frame hook.
    virtual void update() {}
    virtual void applyEffect(const SoundFX* effect) = 0;
    virtual void clearEffect() = 0;

    // Leaves the old provider's observers and joins the new one's.
    void setSpecialChannelsProvider(SpecialChannelsProvider* provider);
};

// Makes the inner channels of a device's special channels.
class SpecialChannelsProvider {
public:
    virtual ~SpecialChannelsProvider() = default;
    virtual bool supports(uint32_t index) const = 0;
    virtual SoundChannel* createChannel(uint32_t index, Sound* sound) = 0;

    void addObserver(SpecialChannelsObserver* observer);
    void removeObserver(SpecialChannelsObserver* observer);
    const std::vector<SpecialChannelsObserver*>& observers() const { return observerList; }

private:
    std::vector<SpecialChannelsObserver*> observerList;
};

}  // namespace Kestra
