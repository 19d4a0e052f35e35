// The sound bank: seven music tracks (one at a time, looped), thirteen preloaded effects on ten
// voices, the looping march of armies in battle, the volumes and the muted state.
#pragma once
#include "engine/core/Singleton.h"
#include "engine/sound/Sound.h"
#include "game/framework/SoundEffect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kestra {
class SoundChannel;
class SoundDevice;
}

// Sounds are opened through the engine's sound-asset factory and played on channels of the sound
// device. A sound that cannot be opened, or a channel the device cannot give, makes no sound; with
// no sound device (the game runs silent) every operation that would play, stop or release skips
// its work.
class SoundsManager : public Kestra::Singleton<SoundsManager> {
public:
    static constexpr int kTrackCount = 7;
    // The current track when none plays.
    static constexpr int kNoTrack = 7;
    static constexpr int kEffectCount = 13;
    static constexpr int kVoiceCount = 10;
    // The march of infantry, horse and chariots (walk kinds 0 to 2) follow each other.
    static constexpr int kFirstWalkEffect = effectIndex(SoundEffect::WalkInfantry);
    static constexpr float kMusicVolume = 0.5f;
    static constexpr float kEffectVolume = 0.3f;
    static const char* const kTrackFiles[kTrackCount];
    static const char* const kEffectFiles[kEffectCount];

    // Releases whatever releaseSounds has not.
    ~SoundsManager();

    // Opens the effects in effect order and makes the voices, every one empty.
    void loadSounds();
    // The effect's opened sound, or null.
    Kestra::Sound* effect(int index) const;

    // Loops the track (0 to 6) on its own channel at the music volume after stopping the one
    // playing; the track already playing goes on.
    void playMusic(int track);
    // Stops and forgets the playing track.
    void stopMusic();
    int currentTrack() const { return currentTrack_; }
    // Plays the effect once on the highest free voice (9 down to 0); dropped when all ten play.
    void playEffect(SoundEffect effect) { playEffect(effectIndex(effect)); }
    // The same by the effect's index in the bank.
    void playEffect(int effect);
    // Starts the march loop of a walk kind (0 to 2) in place of the one before, at volume 0 while
    // the march is silenced.
    void startWalkLoop(int kind);
    void stopWalkLoop();
    // Silences the march (a card is shown) or gives it the effect volume again.
    void silenceWalkLoop(bool flag);

    // While muted the volume stays 0. The music volume applies to the playing track at once, the
    // effect volume to effects started afterwards.
    void setMusicVolume(float volume);
    void setEffectVolume(float volume);
    // Muted: both volumes 0; otherwise 0.5 and 0.3, whatever they were before. Channels already
    // playing keep their volume.
    void setMuted(bool flag);
    bool muted() const { return muted_; }
    float musicVolume() const { return musicVolume_; }
    float effectVolume() const { return effectVolume_; }

    // The sound device's per-frame step.
    void update();
    // Destroys every channel through the device and deletes every sound.
    void releaseSounds();

    Kestra::SoundChannel* musicChannel() const { return musicChannel_; }
    Kestra::SoundChannel* walkChannel() const { return walkChannel_; }
    // The voice's channel, or null.
    Kestra::SoundChannel* voice(int index) const;

private:
    static Kestra::SoundDevice* device();

    std::array<std::unique_ptr<Kestra::Sound>, kTrackCount> tracks;
    std::array<std::unique_ptr<Kestra::Sound>, kEffectCount> effects;
    // The device owns the channels.
    Kestra::SoundChannel* musicChannel_ = nullptr;
    Kestra::SoundChannel* walkChannel_ = nullptr;
    std::vector<Kestra::SoundChannel*> voices;
    float musicVolume_ = kMusicVolume;
    float effectVolume_ = kEffectVolume;
    int currentTrack_ = kNoTrack;
    bool walkSilenced = false;
    bool muted_ = false;
};
