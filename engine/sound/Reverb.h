// Reverb descriptions: the EAX block an effect is given in, the EFX block OpenAL takes, and the
// conversion between them.
#pragma once
#include "engine/sound/SoundDevice.h"

#include <cstdint>

namespace Kestra {

struct EaxReverb {
    uint32_t environment = 0;
    float environmentSize = 7.5f;
    float environmentDiffusion = 1.0f;
    int32_t room = -1000;
    int32_t roomHF = -100;
    int32_t roomLF = 0;
    float decayTime = 1.49f;
    float decayHFRatio = 0.83f;
    float decayLFRatio = 1.0f;
    int32_t reflections = -2602;
    float reflectionsDelay = 0.007f;
    float reflectionsPan[3] = {0.0f, 0.0f, 0.0f};
    int32_t reverb = 200;
    float reverbDelay = 0.011f;
    float reverbPan[3] = {0.0f, 0.0f, 0.0f};
    float echoTime = 0.25f;
    float echoDepth = 0.0f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float airAbsorptionHF = -5.0f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float roomRolloffFactor = 0.0f;
    uint32_t flags = 0x3F;
};

// Its fields map in order onto AL_EAXREVERB_DENSITY (1) to AL_EAXREVERB_DECAY_HFLIMIT (23).
struct EfxReverb {
    float density = 1.0f;
    float diffusion = 1.0f;
    float gain = 0.32f;
    float gainHF = 0.89f;
    float gainLF = 1.0f;
    float decayTime = 1.49f;
    float decayHFRatio = 0.83f;
    float decayLFRatio = 1.0f;
    float reflectionsGain = 0.05f;
    float reflectionsDelay = 0.007f;
    float reflectionsPan[3] = {0.0f, 0.0f, 0.0f};
    float lateReverbGain = 1.26f;
    float lateReverbDelay = 0.011f;
    float lateReverbPan[3] = {0.0f, 0.0f, 0.0f};
    float echoTime = 0.25f;
    float echoDepth = 0.0f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float airAbsorptionGainHF = 0.994f;
    float hfReference = 5000.0f;
    float lfReference = 250.0f;
    float roomRolloffFactor = 0.0f;
    int32_t decayHFLimit = 1;
};

// An effect for the OpenAL device: one EAX reverb block.
class OALSoundFX : public SoundFX {
public:
    EaxReverb reverb;
};

// Exactly -10000 mB is silence (0); anything else is 10^(mB / 2000).
float millibelToGain(float millibels);

// Fills `efx` from `eax`; does nothing when either is missing.
void eaxReverbToEfx(const EaxReverb* eax, EfxReverb* efx);

}  // namespace Kestra
