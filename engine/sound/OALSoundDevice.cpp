// The OpenAL sound device.
#include "engine/sound/OALSoundDevice.h"

#include "engine/sound/OggSoundChannel.h"
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/WavSoundFile.h"

#include <algorithm>
#include <stdexcept>

namespace Kestra {

// Opens an OpenAL device with one context and one reverb effect, then hands out channels from two
// fixed pools, one for WAV sounds and one for Ogg streams. A channel claims its slot in
// createSoundChannel; createChannel and createStreamChannel add the record through which
// destroyChannel or stopAll later deletes the channel and frees the slot. Special channels are
// wrapped, so onChannelReleased can give the slot back while the wrapper lives on. Reverb settings
// go into the effect first and are heard once it is attached to the effect slot.
OALSoundDevice::OALSoundDevice(OpenALLibrary* library, const SoundDeviceInfo& info)
    : service(library), deviceInfo(info), al(library)
{
    device = al->alcOpenDevice(info.name.c_str());
    if (!device)
        throw std::runtime_error("Unable to open the sound device " + info.name);
    context = al->alcCreateContext(device, nullptr);
    if (!context) {
        // The destructor does not run when a constructor throws, so each failure undoes by hand
        // what was opened before it.
        al->alcCloseDevice(device);
        throw std::runtime_error("Cannot create a context for sound device");
    }
    if (!al->alcMakeContextCurrent(context)) {
        al->alcDestroyContext(context);
        al->alcCloseDevice(device);
        throw std::runtime_error("Cannot make the sound device's context current");
    }

    if (al->alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        effects = true;
// Each entry point is looked up by its own name, and a single missing one leaves the device
// without effects.
#define KESTRA_EFX_FETCH(name, type)                                       \
    efx.name = reinterpret_cast<type>(al->alGetProcAddress(#name));        \
    effects = effects && efx.name != nullptr;
        KESTRA_EFX_ENTRIES(KESTRA_EFX_FETCH)
#undef KESTRA_EFX_FETCH
    }
    if (effects) {
        // OpenAL keeps an error until it is read, so an old one is cleared before the call being
        // tested.
        al->alGetError();
        efx.alGenAuxiliaryEffectSlots(1, &effectSlot);
        effects = al->alGetError() == AL_NO_ERROR;
    }
    effects = createEffect();

    wavInUse.assign(kWavSlots, 0);
    streamInUse.assign(kStreamSlots, 0);
    service.createSlots(int32_t(kStreamSlots), effectSlot);
}

// A driver may generate an effect and still refuse the EAX reverb type; the effect is then deleted
// and its id returns to 0. The result becomes the effects flag.
bool OALSoundDevice::createEffect()
{
    if (!effects)
        return false;
    al->alGetError();
    efx.alGenEffects(1, &effect);
    if (al->alGetError() != AL_NO_ERROR) {
        effect = 0;
        return false;
    }
    efx.alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    if (al->alGetError() == AL_NO_ERROR)
        return true;
    efx.alDeleteEffects(1, &effect);
    effect = 0;
    return false;
}

OALSoundDevice::~OALSoundDevice()
{
    stopAll();
    // Ids and pointers are tested instead of the effects flag, because a slot can exist although
    // creating the effect failed.
    if (effectSlot && efx.alAuxiliaryEffectSloti)
        efx.alAuxiliaryEffectSloti(effectSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
    if (effect && efx.alDeleteEffects)
        efx.alDeleteEffects(1, &effect);
    if (effectSlot && efx.alDeleteAuxiliaryEffectSlots)
        efx.alDeleteAuxiliaryEffectSlots(1, &effectSlot);
    effectSlot = effect = 0;
    // The streaming service has to finish before the context goes.
    service.stopAndWait();
    al->alcMakeContextCurrent(nullptr);
    al->alcDestroyContext(context);
    al->alcCloseDevice(device);
}

SoundChannel* OALSoundDevice::channelAt(uint32_t n) const
{
    return n < records.size() ? records[n].channel : nullptr;
}

// The type must match exactly, so a sound of a derived class gets null, as does a full pool or an
// Ogg sound without an initialised service. The slot is marked here, but no record is added;
// createChannel and createStreamChannel do that.
SoundChannel* OALSoundDevice::createSoundChannel(Sound* sound)
{
    if (!sound)
        return nullptr;
    const TypeDescriptor* type = sound->typeDescriptor();
    if (TypeDescriptor::isExactly(type, &WavSoundFile::staticType())) {
        auto free = std::find(wavInUse.begin(), wavInUse.end(), 0);
        if (free == wavInUse.end())
            return nullptr;
        *free = 1;
        return new WavSoundChannel(static_cast<WavSoundFile*>(sound), &effectSlot,
                                   uint32_t(free - wavInUse.begin()), al);
    }
    if (TypeDescriptor::isExactly(type, &OggSoundFile::staticType())) {
        auto free = std::find(streamInUse.begin(), streamInUse.end(), 0);
        if (free == streamInUse.end() || !service.isInitialised())
            return nullptr;
        *free = 1;
        return new OggSoundChannel(static_cast<OggSoundFile*>(sound), uint32_t(free - streamInUse.begin()), &service);
    }
    return nullptr;
}

void OALSoundDevice::recordKindOf(SoundChannel* inner, Record& record) const
{
    record.kind = KindNone;
    record.slot = 0;
    if (!inner)
        return;
    if (inner->isKindOf(&WavSoundChannel::staticType())) {
        record.kind = KindWav;
        record.slot = static_cast<WavSoundChannel*>(inner)->slot();
    } else if (inner->isKindOf(&OggSoundChannel::staticType())) {
        record.kind = KindStream;
        record.slot = static_cast<OggSoundChannel*>(inner)->slot();
    }
}

SoundChannel* OALSoundDevice::createChannel(Sound* sound)
{
    SoundChannel* channel = createSoundChannel(sound);
    if (channel) {
        Record record{channel, KindNone, 0};
        recordKindOf(channel, record);
        records.push_back(record);
    }
    return channel;
}

void OALSoundDevice::freeSlot(int32_t kind, uint32_t slot)
{
    if (kind == KindWav && slot < wavInUse.size())
        wavInUse[slot] = 0;
    else if (kind == KindStream && slot < streamInUse.size())
        streamInUse[slot] = 0;
}

void OALSoundDevice::destroyChannel(SoundChannel* channel)
{
    if (!channel)
        return;
    channel->stop();
    // Most channels are not wrappers: the special entries are compared as channels instead.
    std::replace_if(specialChannels.begin(), specialChannels.end(),
                    [channel](const SoundChannel* special) { return special == channel; }, nullptr);
    auto found = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.channel == channel; });
    // A channel without a record is stopped but neither deleted nor its slot freed.
    if (found == records.end())
        return;
    // Copied because erase destroys the element; the slot is freed only once the channel using it
    // is gone.
    Record record = *found;
    records.erase(found);
    delete record.channel;
    freeSlot(record.kind, record.slot);
}

// Indices wrap at 256, so 300 lands on entry 44. A wrapper is returned even without a provider or
// a free slot, then with no channel inside.
LockableSoundChannel* OALSoundDevice::createStreamChannel(uint32_t index, Sound* sound)
{
    index &= 0xFF;
    if (specialChannels.size() < index + 1)
        specialChannels.resize(index + 1, nullptr);
    // The old channel goes before the new one is made, so its slot can be reused: with all four
    // stream slots busy, replacing one of those streams can still succeed.
    if (specialChannels[index])
        destroyChannel(specialChannels[index]);
    SoundChannel* inner = provider ? provider->createChannel(index, sound) : nullptr;
    auto* wrapper = new LockableSoundChannel(inner);
    Record record{wrapper, KindNone, 0};
    recordKindOf(inner, record);
    records.push_back(record);
    specialChannels[index] = wrapper;
    return wrapper;
}

void OALSoundDevice::onChannelReleased(uint32_t index)
{
    index &= 0xFF;
    if (index >= specialChannels.size() || !specialChannels[index])
        return;
    LockableSoundChannel* wrapper = specialChannels[index];
    wrapper->releaseInner();
    // The slot is free again; the wrapper stays recorded, silent, with nothing to free.
    for (Record& record : records)
        if (record.channel == wrapper) {
            freeSlot(record.kind, record.slot);
            // Destroying the wrapper later must not free this slot again, because another channel
            // may hold it by then.
            record.kind = KindNone;
        }
    specialChannels[index] = nullptr;
}

void OALSoundDevice::stopAll()
{
    // Swapped out first, so a destroyChannel call made while the channels are being stopped finds
    // no record and cannot delete one twice.
    std::vector<Record> all;
    all.swap(records);
    for (Record& record : all) {
        record.channel->stop();
        delete record.channel;
    }
    specialChannels.clear();
    std::fill(wavInUse.begin(), wavInUse.end(), 0);
    std::fill(streamInUse.begin(), streamInUse.end(), 0);
}

void OALSoundDevice::applyEffect(const SoundFX* fx)
{
    auto* oal = dynamic_cast<const OALSoundFX*>(fx);
    if (!effects || !oal)
        return;
    eaxReverbToEfx(&oal->reverb, &efxReverb);
    applyReverb();
    // Attaching copies the effect's settings into the slot, so changed parameters are heard only
    // after attaching it again.
    efx.alAuxiliaryEffectSloti(effectSlot, AL_EFFECTSLOT_EFFECT, ALint(effect));
}

void OALSoundDevice::applyReverb()
{
    if (!effects)
        return;
    const EfxReverb& r = efxReverb;
    const float floats[] = {r.density, r.diffusion, r.gain, r.gainHF, r.gainLF, r.decayTime, r.decayHFRatio,
                            r.decayLFRatio, r.reflectionsGain, r.reflectionsDelay};
    // The array follows the numbering of the EFX constants, from 1 for density to 10 for
    // reflections delay, so one counter serves. Reordering or inserting a value would set the
    // wrong parameters; the tail below works the same way.
    ALenum parameter = AL_EAXREVERB_DENSITY;
    for (float value : floats)
        efx.alEffectf(effect, parameter++, value);
    efx.alEffectfv(effect, AL_EAXREVERB_REFLECTIONS_PAN, r.reflectionsPan);
    efx.alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, r.lateReverbGain);
    efx.alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, r.lateReverbDelay);
    efx.alEffectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, r.lateReverbPan);
    const float tail[] = {r.echoTime, r.echoDepth, r.modulationTime, r.modulationDepth, r.airAbsorptionGainHF,
                          r.hfReference, r.lfReference, r.roomRolloffFactor};
    parameter = AL_EAXREVERB_ECHO_TIME;
    for (float value : tail)
        efx.alEffectf(effect, parameter++, value);
    efx.alEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, r.decayHFLimit);
}

void OALSoundDevice::clearEffect()
{
    if (effects)
        efx.alAuxiliaryEffectSloti(effectSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
}

// Calls createSoundChannel because createChannel would record the inner channel as well, beside
// the wrapper that createStreamChannel records, with the same slot in both.
SoundChannel* OALSpecialChannelsProvider::createChannel(uint32_t, Sound* sound)
{
    return device->createSoundChannel(sound);
}

}  // namespace Kestra
