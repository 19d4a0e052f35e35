// The sound bank.
#include "game/framework/SoundsManager.h"

#include "engine/base/Base.h"
#include "engine/sound/SoundAssetsManager.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundDevice.h"

// Plays music, effects and the march loop on channels made by the engine's sound device, choosing
// files by track or effect number. loadSounds has to run before effects or the march can be heard,
// while a music track is opened only when it is asked for. A channel plays from a sound held here,
// so channels have to go before their sounds. A channel gets its volume when it starts, which is
// how muting reaches later sounds.
const char* const SoundsManager::kTrackFiles[kTrackCount] = {
    "snd/mus/campaign", "snd/mus/menu",  "snd/mus/battle_01", "snd/mus/battle_02",
    "snd/mus/townL",    "snd/mus/townM", "snd/mus/townS",
};

// Only the count is checked (12 + 1 = 13); the order of the files must be kept in step with the
// enum by hand.
static_assert(SoundsManager::kEffectCount == effectIndex(SoundEffect::WalkChariot) + 1, "one file per named effect");

const char* const SoundsManager::kEffectFiles[kEffectCount] = {
    "snd/fx/btn_1", "snd/fx/btn_2", "snd/fx/btn_3", "snd/fx/page", "snd/fx/collapse",
    "snd/fx/victory", "snd/fx/defeat", "snd/fx/gong", "snd/fx/swords", "snd/fx/bow",
    "snd/fx/walk_infantry", "snd/fx/walk_horse", "snd/fx/walk_chariot",
};

SoundsManager::~SoundsManager()
{
    // The sounds would free themselves, but the channels must be destroyed through the device, so
    // the engine base must still exist here.
    releaseSounds();
}

Kestra::SoundDevice* SoundsManager::device()
{
    return Kestra::getBase()->soundDevice;
}

void SoundsManager::setMuted(bool flag)
{
    muted_ = flag;
    musicVolume_ = flag ? 0.0f : kMusicVolume;
    effectVolume_ = flag ? 0.0f : kEffectVolume;
}

void SoundsManager::setMusicVolume(float volume)
{
    if (muted_) {
        // The requested volume is not remembered: asking for 0.8 while muted stores 0, and
        // unmuting then gives 0.5.
        musicVolume_ = 0.0f;
        return;
    }
    musicVolume_ = volume;
    if (musicChannel_ && device())
        musicChannel_->setVolume(volume);
}

void SoundsManager::setEffectVolume(float volume)
{
    effectVolume_ = muted_ ? 0.0f : volume;
}

void SoundsManager::loadSounds()
{
    Kestra::SoundAssetsManager* factory = Kestra::getBase()->soundAssets;
    for (int i = 0; i < kEffectCount; ++i)
        effects[size_t(i)].reset(factory && device() ? factory->openSound(kEffectFiles[i], true) : nullptr);
    // This overwrites the voice pointers without destroying their channels, so call releaseSounds
    // before loading again.
    voices.assign(kVoiceCount, nullptr);
}

Kestra::Sound* SoundsManager::effect(int index) const
{
    return index >= 0 && index < kEffectCount ? effects[size_t(index)].get() : nullptr;
}

Kestra::SoundChannel* SoundsManager::voice(int index) const
{
    return index >= 0 && size_t(index) < voices.size() ? voices[size_t(index)] : nullptr;
}

void SoundsManager::playMusic(int track)
{
    Kestra::SoundDevice* sound = device();
    Kestra::SoundAssetsManager* factory = Kestra::getBase()->soundAssets;
    // Checked before anything stops, so a bad number such as kNoTrack leaves the current track
    // playing.
    if (track < 0 || track >= kTrackCount || track == currentTrack_ || !sound || !factory)
        return;
    stopMusic();
    std::unique_ptr<Kestra::Sound>& opened = tracks[size_t(track)];
    opened.reset(factory->openSound(kTrackFiles[track], false));
    // A track that cannot be played stays silent until another one is asked for.
    currentTrack_ = track;
    if (!opened)
        return;
    musicChannel_ = sound->createChannel(opened.get());
    if (!musicChannel_)
        return;
    musicChannel_->setLooping(true);
    musicChannel_->setVolume(musicVolume_);
    musicChannel_->play();
}

void SoundsManager::stopMusic()
{
    Kestra::SoundDevice* sound = device();
    if (currentTrack_ == kNoTrack || !sound)
        return;
    // A track that could not be opened or given a channel is still current, with no channel to
    // destroy.
    if (musicChannel_) {
        musicChannel_->stop();
        sound->destroyChannel(musicChannel_);
        musicChannel_ = nullptr;
    }
    // The channel is gone first: it plays from the sound.
    tracks[size_t(currentTrack_)].reset();
    currentTrack_ = kNoTrack;
}

void SoundsManager::playEffect(int effect)
{
    Kestra::SoundDevice* sound = device();
    Kestra::Sound* preloaded = this->effect(effect);
    if (!sound || !preloaded || voices.empty())
        return;
    // If voices 9 and 8 are playing and 7 has finished, 7's old channel is destroyed and replaced
    // by one made for this sound.
    for (int index = kVoiceCount - 1; index >= 0; --index) {
        Kestra::SoundChannel*& voice = voices[size_t(index)];
        if (voice && voice->isPlaying())
            continue;
        if (voice)
            sound->destroyChannel(voice);
        voice = sound->createChannel(preloaded);
        if (!voice)
            return;
        voice->setVolume(effectVolume_);
        voice->play();
        return;
    }
}

void SoundsManager::startWalkLoop(int kind)
{
    Kestra::SoundDevice* sound = device();
    if (!sound || kind < 0 || kind > 2)
        return;
    if (walkChannel_) {
        sound->destroyChannel(walkChannel_);
        walkChannel_ = nullptr;
    }
    // Kind 1 gives 10 + 1 = 11, the horse march.
    Kestra::Sound* march = effect(kFirstWalkEffect + kind);
    if (!march)
        return;
    walkChannel_ = sound->createChannel(march);
    if (!walkChannel_)
        return;
    walkChannel_->setLooping(true);
    // A silenced march still runs at volume 0, so silenceWalkLoop(false) can bring it back without
    // a restart.
    walkChannel_->setVolume(walkSilenced ? 0.0f : effectVolume_);
    walkChannel_->play();
}

void SoundsManager::stopWalkLoop()
{
    // The stopped channel is kept until the next startWalkLoop or releaseSounds destroys it.
    if (walkChannel_ && device())
        walkChannel_->stop();
}

void SoundsManager::silenceWalkLoop(bool flag)
{
    // Stored even when no march is playing, so the next one starts silent.
    walkSilenced = flag;
    if (walkChannel_ && device())
        walkChannel_->setVolume(flag ? 0.0f : effectVolume_);
}

void SoundsManager::update()
{
    if (Kestra::SoundDevice* sound = device())
        sound->update();
}

void SoundsManager::releaseSounds()
{
    if (Kestra::SoundDevice* sound = device()) {
        for (Kestra::SoundChannel* channel : {musicChannel_, walkChannel_})
            if (channel)
                sound->destroyChannel(channel);
        for (Kestra::SoundChannel* channel : voices)
            if (channel)
                sound->destroyChannel(channel);
    }
    // Cleared even without a device, since the channels belong to it and the pointers must not
    // outlive it.
    musicChannel_ = nullptr;
    walkChannel_ = nullptr;
    voices.clear();
    currentTrack_ = kNoTrack;
    for (auto& track : tracks)
        track.reset();
    for (auto& sound : effects)
        sound.reset();
}
