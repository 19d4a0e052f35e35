// Converting EAX reverb blocks to EFX.
#include "engine/sound/Reverb.h"

#include <cmath>

namespace Kestra {

// Turns an EAX reverb block into an EFX one field by field: levels in millibels become linear
// gains, while times, ratios, pans and reference frequencies are copied unchanged. For instance,
// -1000 mB gives 10^-0.5, about 0.316.
float millibelToGain(float millibels)
{
    // The formula alone would give 0.00001 here, not true silence.
    if (millibels == -10000.0f)
        return 0.0f;
    return std::pow(10.0f, millibels / 2000.0f);
}

void eaxReverbToEfx(const EaxReverb* eax, EfxReverb* efx)
{
    if (!eax || !efx)
        return;
    float size = eax->environmentSize;
    // Density follows the cube of the size, capped at 1: size 2 gives 8 * 0.0625 = 0.5, the
    // default 7.5 gives about 26.4 and so 1.
    float density = size * size * size * 0.0625f;
    efx->density = density > 1.0f ? 1.0f : density;
    efx->diffusion = eax->environmentDiffusion;
    efx->gain = millibelToGain(float(eax->room));
    efx->gainHF = millibelToGain(float(eax->roomHF));
    efx->gainLF = millibelToGain(float(eax->roomLF));
    efx->decayTime = eax->decayTime;
    efx->decayHFRatio = eax->decayHFRatio;
    efx->decayLFRatio = eax->decayLFRatio;
    efx->reflectionsGain = millibelToGain(float(eax->reflections));
    efx->reflectionsDelay = eax->reflectionsDelay;
    for (int i = 0; i < 3; ++i) {
        efx->reflectionsPan[i] = eax->reflectionsPan[i];
        efx->lateReverbPan[i] = eax->reverbPan[i];
    }
    efx->lateReverbGain = millibelToGain(float(eax->reverb));
    efx->lateReverbDelay = eax->reverbDelay;
    efx->echoTime = eax->echoTime;
    efx->echoDepth = eax->echoDepth;
    efx->modulationTime = eax->modulationTime;
    efx->modulationDepth = eax->modulationDepth;
    efx->airAbsorptionGainHF = millibelToGain(eax->airAbsorptionHF);
    efx->hfReference = eax->hfReference;
    efx->lfReference = eax->lfReference;
    efx->roomRolloffFactor = eax->roomRolloffFactor;
    // Of the flags only bit 0x20 is carried over.
    efx->decayHFLimit = (eax->flags & 0x20) ? 1 : 0;
}

}  // namespace Kestra
