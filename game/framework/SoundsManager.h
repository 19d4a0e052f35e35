// The sound bank: the thirteen preloaded effects, the volumes and the muted state.
#pragma once
#include "engine/core/Singleton.h"
#include "engine/sound/Sound.h"

#include <array>
#include <memory>
#include <vector>

namespace Kestra {
class SoundChannel;
}

// The music tracks (streamed when played), playing effects and the marching loop come with the
// screens that use them; here are the bank's start-up, its volumes and its release.
class SoundsManager : public Kestra::Singleton<SoundsManager> {
public:
    static constexpr int kEffectCount = 13;
    static constexpr int kVoiceCount = 10;
    static const char* const kEffectFiles[kEffectCount];

    // Releases whatever releaseSounds has not.
    ~SoundsManager();

    // Muted: both volumes 0; otherwise the music volume 0.5 and the effect volume 0.3.
    void setMuted(bool flag);
    bool muted() const { return muted_; }
    float musicVolume() const { return musicVolume_; }
    float effectVolume() const { return effectVolume_; }

    // Opens the effects in effect order (one that cannot be opened stays empty and makes no
    // sound) and makes the voice array with every voice empty.
    void loadSounds();
    // The effect's opened sound, or null.
    Kestra::Sound* effect(int index) const;
    // The sound device's per-frame step.
    void update();
    // Destroys every voice's channel through the device and deletes every sound.
    void releaseSounds();

private:
    std::array<std::unique_ptr<Kestra::Sound>, kEffectCount> effects;
    // The effect voices; the device owns their channels.
    std::vector<Kestra::SoundChannel*> voices;
    float musicVolume_ = 0.5f;
    float effectVolume_ = 0.3f;
    bool muted_ = false;
};
