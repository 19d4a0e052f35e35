// The sound bank over a sound device and a sound factory that record what they are asked.
#include "engine/base/Base.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundAssetsManager.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundDevice.h"
#include "game/framework/SoundsManager.h"
#include "tests/game/framework/PresentationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Logs its own deletion, so a test can check that a sound goes after the channel that plays it.
// The log is held by reference and has to outlive the sound.
class FakeSound : public Kestra::Sound {
public:
    FakeSound(std::string path, Log& log) : path(std::move(path)), log(log) {}
    ~FakeSound() override { log.push_back("delete " + path); }
    std::string path;

private:
    Log& log;
};

// Nothing here ends a sound by itself: it counts as playing until it is stopped or a test clears
// the public flag by hand.
class FakeChannel : public Kestra::SoundChannel {
public:
    FakeChannel(std::string name, Log& log) : name(std::move(name)), log(log) {}
    bool isPlaying() override { return playing; }
    void play() override
    {
        playing = true;
        log.push_back(name + " play");
    }
    void stop() override
    {
        playing = false;
        log.push_back(name + " stop");
    }
    void setLooping(bool on) override { log.push_back(name + (on ? " loop" : " once")); }
    void setEffectSend(bool) override {}
    void setVolume(float volume) override
    {
        char text[32];
        // Two decimals keep float rounding out of the expected lines: 0.3f is logged as 0.30.
        std::snprintf(text, sizeof text, " volume %.2f", double(volume));
        log.push_back(name + text);
    }
    void setPitch(float) override {}

    std::string name;
    bool playing = false;

private:
    Log& log;
};

// Channels are named after their sound and numbered; a full device gives none.
class FakeDevice : public Kestra::SoundDevice {
public:
    explicit FakeDevice(Log& log) : log(log) {}
    ~FakeDevice() override
    {
        // Channels nobody gave back are freed here. This adds nothing to the log, as only
        // destroyChannel records a destruction.
        for (FakeChannel* c : live)
            delete c;
    }
    uint32_t channelCount() const override { return uint32_t(live.size()); }
    Kestra::SoundChannel* channelAt(uint32_t n) const override { return n < live.size() ? live[n] : nullptr; }
    Kestra::SoundChannel* createChannel(Kestra::Sound* sound) override
    {
        if (!sound) {
            log.push_back("create with no sound");
            return nullptr;
        }
        // The cast relies on the sounds coming from FakeFactory, which makes no other kind.
        const std::string path = static_cast<FakeSound*>(sound)->path;
        // A refusal is logged with the full path and uses up no number, so the numbers count only
        // the channels really made.
        if (full) {
            log.push_back("create " + path + ": no slot");
            return nullptr;
        }
        // The name is the last part of the path and the running number: snd/fx/btn_1 becomes
        // btn_1#1. With no slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole
        // path.
        auto* channel = new FakeChannel(path.substr(path.rfind('/') + 1) + "#" + std::to_string(++made), log);
        log.push_back("create " + channel->name);
        live.push_back(channel);
        return channel;
    }
    void destroyChannel(Kestra::SoundChannel* channel) override
    {
        auto* fake = static_cast<FakeChannel*>(channel);
        // The name is read before the channel is deleted, and a null channel still leaves a line
        // in the log, so a needless call would show up in a test.
        log.push_back("destroy " + (fake ? fake->name : std::string("null")));
        if (!fake)
            return;
        // Taken out of the live list before the delete, or the device's destructor would delete it
        // a second time.
        live.erase(std::remove(live.begin(), live.end(), fake), live.end());
        delete fake;
    }
    Kestra::LockableSoundChannel* createStreamChannel(uint32_t, Kestra::Sound*) override { return nullptr; }
    void stopAll() override {}
    void update() override { ++updates; }
    void applyEffect(const Kestra::SoundFX*) override {}
    void clearEffect() override {}
    void onChannelReleased(uint32_t) override {}

    std::vector<FakeChannel*> live;
    bool full = false;
    int made = 0;
    int updates = 0;

private:
    Log& log;
};

// Opens every path except those a test lists as missing, for which it returns null as a failed
// open.
class FakeFactory : public Kestra::SoundAssetsManager {
public:
    explicit FakeFactory(Log& log) : log(log) {}
    Kestra::SoundListener* createListener() override { return nullptr; }
    Kestra::SoundSource* createSource(int32_t, float) override { return nullptr; }
    Kestra::Sound* openSound(const std::string& path, bool decodeAll) override
    {
        if (missing.contains(path))
            return nullptr;
        // Only music opens are logged; effects are opened silently. Deletions are logged for both,
        // by the sound itself.
        if (path.starts_with("snd/mus/"))
            log.push_back("open " + path + (decodeAll ? " whole" : " streamed"));
        return new FakeSound(path, log);
    }

    std::set<std::string> missing;

private:
    Log& log;
};

// Puts the fake device and factory in the engine's base for each test and collects what both are
// asked in one log, so the order between them can be checked too.
class SoundBank : public Presentation::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be tested here before the engine is used.
        if (HasFatalFailure())
            return;
        Kestra::getBase()->soundDevice = &device;
        Kestra::getBase()->soundAssets = &factory;
    }
    void TearDown() override
    {
        // The bank goes first, while the device and the factory are still installed, so that
        // anything it still has to give back can reach them.
        SoundsManager::destroy();
        Kestra::getBase()->soundDevice = nullptr;
        Kestra::getBase()->soundAssets = nullptr;
        Fixture::TearDown();
    }
    SoundsManager& bank()
    {
        // The first call loads the sounds and drops what loading logged, so tests start from an
        // empty log. The flag stays set after releaseSounds, so a later call does not load again.
        if (!loaded) {
            SoundsManager::instance()->loadSounds();
            loaded = true;
            events.clear();
        }
        return *SoundsManager::instance();
    }
    // Hands over the log and leaves it empty, so each expectation sees only what happened since
    // the previous take.
    Log take() { return std::exchange(events, {}); }

    // Declared before the device and the factory, which keep references to it: members are
    // destroyed in reverse order, so the log outlives both.
    Log events;
    FakeDevice device{events};
    FakeFactory factory{events};
    bool loaded = false;
};

TEST_F(SoundBank, OneTrackPlaysAtATimeLoopedAtTheMusicVolume)
{
    bank().playMusic(1);
    EXPECT_EQ(take(), (Log{"open snd/mus/menu streamed", "create menu#1", "menu#1 loop", "menu#1 volume 0.50",
                           "menu#1 play"}));
    bank().playMusic(1);
    EXPECT_TRUE(take().empty()) << "the track already playing goes on";

    bank().playMusic(0);
    // The old channel is stopped and destroyed before its sound is deleted, so no channel is left
    // on a deleted sound, and only then is the next track opened.
    EXPECT_EQ(take(), (Log{"menu#1 stop", "destroy menu#1", "delete snd/mus/menu", "open snd/mus/campaign streamed",
                           "create campaign#2", "campaign#2 loop", "campaign#2 volume 0.50", "campaign#2 play"}));
    EXPECT_EQ(bank().currentTrack(), 0);

    bank().setMusicVolume(0.8f);
    EXPECT_EQ(take(), (Log{"campaign#2 volume 0.80"}));
    bank().stopMusic();
    EXPECT_EQ(take(), (Log{"campaign#2 stop", "destroy campaign#2", "delete snd/mus/campaign"}));
    EXPECT_EQ(bank().currentTrack(), SoundsManager::kNoTrack);
    // Stopping with no track playing, and asking for track 7 or -1, must all leave the log empty.
    bank().stopMusic();
    bank().playMusic(7);
    bank().playMusic(-1);
    EXPECT_TRUE(take().empty());
}

TEST_F(SoundBank, EffectsTakeTheHighestFreeVoiceAndTheEleventhIsDropped)
{
    // The fake channels never finish, so ten calls fill voices 9 down to 0 and the eleventh finds
    // none free.
    for (int i = 0; i < 11; ++i)
        bank().playEffect(i % 3);
    const Log log = take();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("create"); }), 10);
    // Voice and number always add up to 10: voice 9 holds channel #1, voice 4 holds #6 and voice 0
    // holds #10.
    for (int voice = 9, made = 1; voice >= 0; --voice, ++made) {
        ASSERT_NE(bank().voice(voice), nullptr) << voice;
        EXPECT_TRUE(static_cast<FakeChannel*>(bank().voice(voice))->name.ends_with("#" + std::to_string(made)))
            << "voice " << voice << " is the " << made << "th";
    }
    EXPECT_EQ(log[0], "create btn_1#1");
    EXPECT_EQ(log[1], "btn_1#1 volume 0.30");
    EXPECT_EQ(log[2], "btn_1#1 play");

    // A finished voice is taken again, its old channel destroyed first.
    static_cast<FakeChannel*>(bank().voice(4))->playing = false;
    bank().playEffect(7);
    // Voice 4 was filled by the sixth call, i = 5, and 5 % 3 = 2 is btn_3, hence btn_3#6. The new
    // channel is #11 because the dropped effect never made one.
    EXPECT_EQ(take(), (Log{"destroy btn_3#6", "create gong#11", "gong#11 volume 0.30", "gong#11 play"}));
}

TEST_F(SoundBank, MutingZeroesTheVolumesAndUnmutingRestoresTheDefaults)
{
    // The last two columns are the volumes expected after music and effects are set: a muted bank
    // stays at 0 whatever it is given.
    const struct {
        const char* what;
        bool muted;
        float music;
        float effects;
        float music2;
        float effects2;
    } rows[] = {
        {"muted", true, 0.8f, 0.9f, 0.0f, 0.0f},
        {"not muted", false, 0.8f, 0.9f, 0.8f, 0.9f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        bank().setMuted(row.muted);
        // Checked before the row sets its volumes. The second row follows a muted one, so it also
        // shows 0.5 and 0.3 coming back.
        EXPECT_EQ(bank().musicVolume(), row.muted ? 0.0f : 0.5f);
        EXPECT_EQ(bank().effectVolume(), row.muted ? 0.0f : 0.3f);
        bank().setMusicVolume(row.music);
        bank().setEffectVolume(row.effects);
        EXPECT_EQ(bank().musicVolume(), row.music2);
        EXPECT_EQ(bank().effectVolume(), row.effects2);
    }
    // The bank now holds 0.8 and 0.9 from the last row, so a bank that restored the earlier
    // volumes would fail here.
    bank().setMuted(true);
    bank().setMuted(false);
    EXPECT_EQ(bank().musicVolume(), 0.5f) << "not the volumes set before";
    EXPECT_EQ(bank().effectVolume(), 0.3f);
}

TEST_F(SoundBank, TheMarchLoopsAndIsSilencedWhileACardIsShown)
{
    // Silenced before any loop exists: the state is remembered, and the loop then starts at volume
    // 0.00 and still plays.
    bank().silenceWalkLoop(true);
    bank().startWalkLoop(1);
    EXPECT_EQ(take(),
              (Log{"create walk_horse#1", "walk_horse#1 loop", "walk_horse#1 volume 0.00", "walk_horse#1 play"}));
    // Only the volume of the running channel changes; the loop is not started again.
    bank().silenceWalkLoop(false);
    EXPECT_EQ(take(), (Log{"walk_horse#1 volume 0.30"}));
    bank().startWalkLoop(2);
    EXPECT_EQ(take(), (Log{"destroy walk_horse#1", "create walk_chariot#2", "walk_chariot#2 loop",
                           "walk_chariot#2 volume 0.30", "walk_chariot#2 play"}));
    // Stopping keeps the channel, so the log has a stop and no destroy. Starting another loop is
    // what destroys the old channel, as above.
    bank().stopWalkLoop();
    EXPECT_EQ(take(), (Log{"walk_chariot#2 stop"}));
    // Kinds 0, 1 and 2 have a loop; 3 starts nothing.
    bank().startWalkLoop(3);
    EXPECT_TRUE(take().empty());
}

TEST_F(SoundBank, AMissingSoundOrAFullDeviceMakesNoSound)
{
    // Set before the first call of bank(), which loads the sounds. The two paths belong to effect
    // 7 and track 4.
    factory.missing = {"snd/fx/gong", "snd/mus/townL"};
    EXPECT_EQ(bank().effect(7), nullptr);
    bank().playEffect(7);
    bank().playMusic(4);
    EXPECT_TRUE(take().empty()) << "nothing is asked of the device for a sound that is not there";
    // The track is remembered as current although its sound could not be opened.
    EXPECT_EQ(bank().currentTrack(), 4);

    device.full = true;
    bank().playEffect(0);
    bank().playMusic(5);
    bank().startWalkLoop(0);
    // Each request is tried once and given up. The refused track's sound has been opened, and it
    // is not deleted at this point.
    EXPECT_EQ(take(), (Log{"create snd/fx/btn_1: no slot", "open snd/mus/townM streamed",
                           "create snd/mus/townM: no slot", "create snd/fx/walk_infantry: no slot"}));
    EXPECT_EQ(bank().voice(9), nullptr);
    EXPECT_EQ(bank().musicChannel(), nullptr);

    device.full = false;
    bank().playEffect(0);
    EXPECT_NE(bank().voice(9), nullptr) << "the voice left empty is taken";
    bank().stopMusic();
    EXPECT_EQ(bank().currentTrack(), SoundsManager::kNoTrack);
}

TEST_F(SoundBank, ReleaseDestroysEveryChannelThenDeletesTheSounds)
{
    // The numbers follow the calls: music #1, the walk loop #2, effect 8 on voice 9 as #3 and
    // effect 9 on voice 8 as #4.
    bank().playMusic(2);
    bank().startWalkLoop(0);
    bank().playEffect(8);
    bank().playEffect(9);
    bank().update();
    EXPECT_EQ(device.updates, 1);
    take();
    bank().releaseSounds();
    const Log log = take();
    ASSERT_GE(log.size(), 4u);
    // The voices are released from the lowest up, so bow#4 on voice 8 goes before swords#3 on
    // voice 9. All four channels go before the first sound is deleted.
    EXPECT_EQ(Log(log.begin(), log.begin() + 4),
              (Log{"destroy battle_01#1", "destroy walk_infantry#2", "destroy bow#4", "destroy swords#3"}));
    // One deletion for the music track and one for each effect sound the bank had loaded.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("delete"); }),
              1 + SoundsManager::kEffectCount);
    EXPECT_TRUE(device.live.empty());
    bank().releaseSounds();
    EXPECT_TRUE(take().empty());
}

TEST_F(SoundBank, WithoutASoundDeviceEveryOperationSkipsItsWork)
{
    Kestra::getBase()->soundDevice = nullptr;
    // Uses the instance directly because bank() clears the log after loading, and here loading
    // itself must ask for nothing.
    SoundsManager* silent = SoundsManager::instance();
    silent->loadSounds();
    silent->playMusic(1);
    silent->playEffect(0);
    silent->startWalkLoop(0);
    silent->silenceWalkLoop(true);
    silent->stopWalkLoop();
    silent->setMusicVolume(0.7f);
    silent->update();
    silent->stopMusic();
    silent->releaseSounds();
    // The message is built only when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_EQ(silent->currentTrack(), SoundsManager::kNoTrack);
    EXPECT_EQ(silent->musicVolume(), 0.7f) << "the volumes are still remembered";
}

}  // namespace
