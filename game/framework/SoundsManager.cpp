// The sound bank.
#include "game/framework/SoundsManager.h"

#include "engine/base/Base.h"
#include "engine/sound/SoundAssetsManager.h"
#include "engine/sound/SoundDevice.h"

const char* const SoundsManager::kEffectFiles[kEffectCount] = {
    "snd/fx/btn_1", "snd/fx/btn_2", "snd/fx/btn_3", "snd/fx/page", "snd/fx/collapse",
    "snd/fx/victory", "snd/fx/defeat", "snd/fx/gong", "snd/fx/swords", "snd/fx/bow",
    "snd/fx/walk_infantry", "snd/fx/walk_horse", "snd/fx/walk_chariot",
};

SoundsManager::~SoundsManager()
{
    releaseSounds();
}

void SoundsManager::setMuted(bool flag)
{
    muted_ = flag;
    musicVolume_ = flag ? 0.0f : 0.5f;
    effectVolume_ = flag ? 0.0f : 0.3f;
}

void SoundsManager::loadSounds()
{
    Kestra::SoundAssetsManager* factory = Kestra::getBase()->soundAssets;
    for (int i = 0; i < kEffectCount; ++i)
        effects[size_t(i)].reset(factory ? factory->openSound(kEffectFiles[i], true) : nullptr);
    voices.assign(kVoiceCount, nullptr);
}

Kestra::Sound* SoundsManager::effect(int index) const
{
    return index >= 0 && index < kEffectCount ? effects[size_t(index)].get() : nullptr;
}

void SoundsManager::update()
{
    if (Kestra::SoundDevice* device = Kestra::getBase()->soundDevice)
        device->update();
}

void SoundsManager::releaseSounds()
{
    Kestra::SoundDevice* device = Kestra::getBase()->soundDevice;
    for (Kestra::SoundChannel* voice : voices)
        if (voice && device)
            device->destroyChannel(voice);
    voices.clear();
    for (auto& sound : effects)
        sound.reset();
}
