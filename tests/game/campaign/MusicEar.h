// A sound device and a sound factory that hear which music track plays: installed in the engine's
// record for as long as the ear lives, they stand in for the silent sound output of the tests.
#pragma once
#include "engine/base/Base.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundAssetsManager.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundDevice.h"
#include "game/framework/SoundsManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CampaignTest {

// Remembers the path each sound channel was made for and whether it is playing, so that a test can
// ask for the current music. The factory wraps a requested path in a sound, the device copies that
// path into a new channel, and play and stop flip the flag the query reads. Ears that overlap must
// be destroyed in the reverse order of their making, since each puts back the pointers it found.
class MusicEar {
public:
    MusicEar()
    {
        Kestra::Base* base = Kestra::getBase();
        previousDevice_ = std::exchange(base->soundDevice, &device_);
        previousFactory_ = std::exchange(base->soundAssets, &factory_);
    }
    ~MusicEar()
    {
        // The bank's channels and sounds are this ear's: they go before it does.
        if (SoundsManager* sounds = SoundsManager::existing())
            sounds->releaseSounds();
        Kestra::Base* base = Kestra::getBase();
        base->soundDevice = previousDevice_;
        base->soundAssets = previousFactory_;
    }
    // The engine's record points at this object's own members, so a copy would restore pointers it
    // never replaced.
    MusicEar(const MusicEar&) = delete;
    MusicEar& operator=(const MusicEar&) = delete;

    // The file of the music heard now ("snd/mus/campaign"), empty while none plays.
    std::string playing() const
    {
        // Channels are searched in order of creation and the first match wins; a path outside
        // snd/mus/ is passed over even while it plays.
        for (const auto& channel : device_.channels)
            if (channel->playing && channel->path.starts_with("snd/mus/"))
                return channel->path;
        return {};
    }

private:
    struct Sound : Kestra::Sound {
        explicit Sound(std::string path) : path(std::move(path)) {}
        std::string path;
    };
    struct Channel : Kestra::SoundChannel {
        explicit Channel(std::string path) : path(std::move(path)) {}
        // Nothing runs out with time: a channel counts as playing from play() until stop() or its
        // destruction, looping or not.
        bool isPlaying() override { return playing; }
        void play() override { playing = true; }
        void stop() override { playing = false; }
        void setLooping(bool) override {}
        void setEffectSend(bool) override {}
        void setVolume(float) override {}
        void setPitch(float) override {}
        std::string path;
        bool playing = false;
    };
    struct Device : Kestra::SoundDevice {
        uint32_t channelCount() const override { return uint32_t(channels.size()); }
        Kestra::SoundChannel* channelAt(uint32_t n) const override
        {
            return n < channels.size() ? channels[n].get() : nullptr;
        }
        Kestra::SoundChannel* createChannel(Kestra::Sound* sound) override
        {
            if (!sound)
                return nullptr;
            // The cast holds only for sounds opened by this ear's factory. Each channel has its
            // own allocation, so pointers handed out earlier stay valid when the vector grows.
            channels.push_back(std::make_unique<Channel>(static_cast<Sound*>(sound)->path));
            return channels.back().get();
        }
        void destroyChannel(Kestra::SoundChannel* channel) override
        {
            // Erasing the entry also frees the channel, so the caller's pointer is dead
            // afterwards; an unknown pointer changes nothing.
            channels.erase(std::remove_if(channels.begin(), channels.end(),
                                          [channel](const auto& c) { return c.get() == channel; }),
                           channels.end());
        }
        Kestra::LockableSoundChannel* createStreamChannel(uint32_t, Kestra::Sound*) override { return nullptr; }
        void stopAll() override {}
        void update() override {}
        void applyEffect(const Kestra::SoundFX*) override {}
        void clearEffect() override {}
        void onChannelReleased(uint32_t) override {}
        std::vector<std::unique_ptr<Channel>> channels;
    };
    struct Factory : Kestra::SoundAssetsManager {
        Kestra::SoundListener* createListener() override { return nullptr; }
        Kestra::SoundSource* createSource(int32_t, float) override { return nullptr; }
        // No file is looked up, so any path opens. The ear keeps no pointer to the sound and never
        // deletes it.
        Kestra::Sound* openSound(const std::string& path, bool) override { return new Sound(path); }
    };

    Device device_;
    Factory factory_;
    Kestra::SoundDevice* previousDevice_ = nullptr;
    Kestra::SoundAssetsManager* previousFactory_ = nullptr;
};

}  // namespace CampaignTest
