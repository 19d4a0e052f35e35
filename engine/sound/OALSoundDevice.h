// The OpenAL sound device: device and context, EFX reverb, the fixed channel pools and the Ogg
// streaming service; and the provider of its special channels.
#pragma once
#include "engine/sound/OggService.h"
#include "engine/sound/Reverb.h"
#include "engine/sound/SoundDevice.h"
#include "engine/sound/SoundDeviceList.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <cstdint>
#include <vector>

namespace Kestra {

// Keeps an OpenAL device, its context, one reverb effect and the channels playing on them together
// for the lifetime of a single object. Two flag arrays limit how many sounds of each kind hold a
// slot at once, and a list of records ties each channel to the flag it must give back. Callers
// create and destroy channels through the SoundDevice interface, while the provider leads special
// channels back into createSoundChannel. The EFX functions are extension entry points, so they sit
// in a table of pointers filled at run time.
class OpenALLibrary;

// One list yields both the fields of EfxFunctions and their lookup in the constructor, so the two
// cannot drift apart: X(alIsEffect, LPALISEFFECT) becomes a field of that type and a lookup of the
// string "alIsEffect". An added entry is also one more function the driver must offer for effects
// to work.
#define KESTRA_EFX_ENTRIES(X)                                                                      \
    X(alGenEffects, LPALGENEFFECTS) X(alDeleteEffects, LPALDELETEEFFECTS) X(alIsEffect, LPALISEFFECT) \
    X(alEffecti, LPALEFFECTI) X(alEffectiv, LPALEFFECTIV) X(alEffectf, LPALEFFECTF)                  \
    X(alEffectfv, LPALEFFECTFV) X(alGetEffecti, LPALGETEFFECTI) X(alGetEffectiv, LPALGETEFFECTIV)    \
    X(alGetEffectf, LPALGETEFFECTF) X(alGetEffectfv, LPALGETEFFECTFV)                                \
    X(alGenFilters, LPALGENFILTERS) X(alDeleteFilters, LPALDELETEFILTERS) X(alIsFilter, LPALISFILTER) \
    X(alFilteri, LPALFILTERI) X(alFilteriv, LPALFILTERIV) X(alFilterf, LPALFILTERF)                  \
    X(alFilterfv, LPALFILTERFV) X(alGetFilteri, LPALGETFILTERI) X(alGetFilteriv, LPALGETFILTERIV)    \
    X(alGetFilterf, LPALGETFILTERF) X(alGetFilterfv, LPALGETFILTERFV)                                \
    X(alGenAuxiliaryEffectSlots, LPALGENAUXILIARYEFFECTSLOTS)                                      \
    X(alDeleteAuxiliaryEffectSlots, LPALDELETEAUXILIARYEFFECTSLOTS)                                \
    X(alIsAuxiliaryEffectSlot, LPALISAUXILIARYEFFECTSLOT)                                          \
    X(alAuxiliaryEffectSloti, LPALAUXILIARYEFFECTSLOTI)                                            \
    X(alAuxiliaryEffectSlotiv, LPALAUXILIARYEFFECTSLOTIV)                                          \
    X(alAuxiliaryEffectSlotf, LPALAUXILIARYEFFECTSLOTF)                                            \
    X(alAuxiliaryEffectSlotfv, LPALAUXILIARYEFFECTSLOTFV)                                          \
    X(alGetAuxiliaryEffectSloti, LPALGETAUXILIARYEFFECTSLOTI)                                      \
    X(alGetAuxiliaryEffectSlotiv, LPALGETAUXILIARYEFFECTSLOTIV)                                    \
    X(alGetAuxiliaryEffectSlotf, LPALGETAUXILIARYEFFECTSLOTF)                                      \
    X(alGetAuxiliaryEffectSlotfv, LPALGETAUXILIARYEFFECTSLOTFV)

// The pointers stay null without the extension, so calls belong behind the effects flag or a test
// of the pointer.
struct EfxFunctions {
#define KESTRA_EFX_FIELD(name, type) type name = nullptr;
    KESTRA_EFX_ENTRIES(KESTRA_EFX_FIELD)
#undef KESTRA_EFX_FIELD
};

class OALSoundDevice : public SoundDevice {
public:
    static constexpr uint32_t kWavSlots = 32;
    static constexpr uint32_t kStreamSlots = 4;

    // Opens the device by the entry's name, makes its context current and starts the streaming
    // worker. Throws std::runtime_error when the device cannot be opened or its context cannot be
    // created or made current.
    OALSoundDevice(OpenALLibrary* library, const SoundDeviceInfo& info);
    ~OALSoundDevice() override;

    void onChannelReleased(uint32_t index) override;
    // Counts records, which include wrappers whose inner channel has already been released.
    uint32_t channelCount() const override { return uint32_t(records.size()); }
    SoundChannel* channelAt(uint32_t n) const override;
    SoundChannel* createChannel(Sound* sound) override;
    void destroyChannel(SoundChannel* channel) override;
    LockableSoundChannel* createStreamChannel(uint32_t index, Sound* sound) override;
    void stopAll() override;
    void applyEffect(const SoundFX* effect) override;
    void clearEffect() override;

    // A channel for a WAV or Ogg sound in the lowest free slot of its kind, or null.
    SoundChannel* createSoundChannel(Sound* sound);

    bool effectsAvailable() const { return effects; }
    ALuint effectSlotId() const { return effectSlot; }
    ALuint effectId() const { return effect; }
    const EfxReverb& reverb() const { return efxReverb; }
    const EfxFunctions& efxFunctions() const { return efx; }
    OggService& streams() { return service; }
    const SoundDeviceInfo& info() const { return deviceInfo; }
    OpenALLibrary* library() const { return al; }

private:
    enum Kind : int32_t { KindWav = 0, KindStream = 1, KindNone = -1 };
    // For a special channel, channel is the wrapper while kind and slot describe the channel
    // inside it. With KindNone the slot number has no meaning.
    struct Record {
        SoundChannel* channel;
        int32_t kind;
        uint32_t slot;
    };

    bool createEffect();
    void applyReverb();
    void recordKindOf(SoundChannel* inner, Record& record) const;
    void freeSlot(int32_t kind, uint32_t slot);

    std::vector<uint8_t> wavInUse;
    std::vector<uint8_t> streamInUse;
    // Declared before al and so initialised before it, which is why the constructor passes on its
    // library parameter and not al.
    OggService service;
    std::vector<Record> records;
    // Indexed by special channel number, at most 256 entries, null where none is active. These
    // pointers do not own: the wrappers are deleted through records.
    std::vector<LockableSoundChannel*> specialChannels;
    SoundDeviceInfo deviceInfo;
    OpenALLibrary* al;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint effectSlot = 0;
    ALuint effect = 0;
    EfxReverb efxReverb;
    // True only with both a slot and a working reverb effect. effectSlot can be non-zero while
    // this is false, when the slot was made but the reverb was refused.
    bool effects = false;
    EfxFunctions efx;
};

// Hands its device's own channels out as special channels, whatever the index.
class OALSpecialChannelsProvider : public SpecialChannelsProvider {
public:
    explicit OALSpecialChannelsProvider(OALSoundDevice* device) : device(device) {}
    bool supports(uint32_t) const override { return true; }
    SoundChannel* createChannel(uint32_t index, Sound* sound) override;

private:
    // Not owned; the device must still exist whenever createChannel is called.
    OALSoundDevice* device;
};

}  // namespace Kestra
