// The toolkit tests' fixture: the engine's window opened once per suite over the toolkit's data set
// (atlas textures need OpenGL), a frame timer moved by hand, a sound device that records the
// effects played, and frames of GInputManager input scripted as the engine's input manager would
// hand them over: the pointer's move, then the left button's press, hold or release, then keys.
#pragma once
#include "engine/base/Base.h"
#include "engine/input/InputManager.h"
#include "engine/render/RendererWin.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundAssetsManager.h"
#include "engine/sound/SoundChannel.h"
#include "engine/sound/SoundDevice.h"
#include "game/app/Game.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/world/PlayersManager.h"
#include "tests/game/framework/PresentationFixture.h"
#include "tests/game/ui/ToolkitData.h"
#include "tests/support/ArchivesSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ToolkitTest {

// The effects played, by their index in the sound bank.
using Effects = std::vector<int>;

class RecordingSound : public Kestra::Sound {
public:
    explicit RecordingSound(int effect) : effect(effect) {}
    int effect;
};

// A voice that is done as soon as it starts, so the bank never runs out of voices.
class RecordingChannel : public Kestra::SoundChannel {
public:
    RecordingChannel(int effect, Effects& played) : effect(effect), played(played) {}
    bool isPlaying() override { return false; }
    void play() override { played.push_back(effect); }
    void stop() override {}
    void setLooping(bool) override {}
    void setEffectSend(bool) override {}
    void setVolume(float v) override { volume = v; }
    void setPitch(float) override {}
    // The last volume set; -1 before any.
    float volume = -1.0f;

private:
    int effect;
    Effects& played;
};

class RecordingDevice : public Kestra::SoundDevice {
public:
    explicit RecordingDevice(Effects& played) : played(played) {}
    uint32_t channelCount() const override { return uint32_t(channels.size()); }
    Kestra::SoundChannel* channelAt(uint32_t n) const override
    {
        return n < channels.size() ? channels[n].get() : nullptr;
    }
    Kestra::SoundChannel* createChannel(Kestra::Sound* sound) override
    {
        if (!sound)
            return nullptr;
        channels.push_back(std::make_unique<RecordingChannel>(static_cast<RecordingSound*>(sound)->effect, played));
        return channels.back().get();
    }
    void destroyChannel(Kestra::SoundChannel* channel) override
    {
        std::erase_if(channels, [&](const auto& c) { return c.get() == channel; });
    }
    Kestra::LockableSoundChannel* createStreamChannel(uint32_t, Kestra::Sound*) override { return nullptr; }
    void stopAll() override {}
    void applyEffect(const Kestra::SoundFX*) override {}
    void clearEffect() override {}
    void onChannelReleased(uint32_t) override {}

private:
    Effects& played;
    std::vector<std::unique_ptr<Kestra::SoundChannel>> channels;
};

// Opens the bank's effects as sounds that know their index; music is not opened.
class RecordingFactory : public Kestra::SoundAssetsManager {
public:
    Kestra::SoundListener* createListener() override { return nullptr; }
    Kestra::SoundSource* createSource(int32_t, float) override { return nullptr; }
    Kestra::Sound* openSound(const std::string& path, bool) override
    {
        for (int i = 0; i < SoundsManager::kEffectCount; ++i)
            if (path == SoundsManager::kEffectFiles[i])
                return new RecordingSound(i);
        return nullptr;
    }
};

class Fixture : public TestSupport::ArchivesSuite<ToolkitData::Archives> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data->ok()) << "the test data did not build";
        ASSERT_TRUE(screen_->ok()) << "no window or OpenGL context";
        screen_->renderer().setDisplayMode(1024, 768, false);
        data->use();
        Kestra::Base* base = Kestra::getBase();
        engineTimer = std::exchange(base->timer, timer.get());
        engineDevice = std::exchange(base->soundDevice, &device);
        engineSounds = std::exchange(base->soundAssets, &factory);
        PlayersManager::setComputerPlayerMaker(nullptr);  // plain computer players: no AI runs here
        LayersManager::instance()->createCamera();
        AtlasesManager::instance()->reset();
        TextsManager::instance()->setLanguage(2);
        TextsManager::instance()->loadSections();
        SoundsManager::instance()->loadSounds();
        LayersManager::instance()->createLayers(4);
        timer.step(16.0f);
    }
    void TearDown() override
    {
        GameStateStack::destroy();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
        Kestra::Base* base = Kestra::getBase();
        base->timer = engineTimer;
        base->soundDevice = engineDevice;
        base->soundAssets = engineSounds;
    }

    static LayersManager& layers() { return *LayersManager::instance(); }
    static AtlasesManager& atlases() { return *AtlasesManager::instance(); }
    static GInputManager& input() { return *GInputManager::instance(); }
    static TestSupport::Screen& screen() { return *screen_; }
    static std::unique_ptr<SpriteHandle> sprite(uint16_t frame)
    {
        return atlases().createSprite(AtlasesManager::kInterface, frame);
    }
    // The frame's size in camera units.
    static Kestra::Vec2 frameSize(uint16_t frame) { return atlases().frameSize(AtlasesManager::kInterface, frame); }
    // How many shapes the layer holds.
    static size_t onLayer(uint8_t layer) { return layers().layer(layer)->children().size(); }
    Effects takeEffects() { return std::exchange(played, {}); }

    // Design units from the view's top-left corner, in camera units.
    static float atX(float design) { return layers().leftEdge() + layers().designX(design); }
    static float atY(float design) { return layers().topEdge() + layers().designY(design); }

    // One frame of input: the frame timer steps and the last frame's input is forgotten. Then, as
    // they come: the pointer moves to (x, y) in camera units (to the pixel under it), and the left
    // button or keys go down, stay down or come up there.
    void frame(float milliseconds = 16.0f)
    {
        timer.step(milliseconds);
        input().clearFrameState();
    }
    void pointTo(float x, float y)
    {
        pointer = {true, float(layers().toPixelsX(x)), float(layers().toPixelsY(y))};
        input().onPointerMove(pointer);
    }
    void press() { input().onKeyDown(GInputManager::kLeftButton, pointer); }
    void hold() { input().onKeyHeld(GInputManager::kLeftButton, pointer); }
    void release() { input().onKeyUp(GInputManager::kLeftButton, pointer); }
    void key(uint8_t action) { input().onKeyDown(action, pointer); }
    // Where the pointer is, in camera units as the game sees it.
    static Kestra::Vec2 pointed() { return input().pointerPosition; }

    TestSupport::LogCapture log;
    Presentation::HandTimer timer;
    Effects played;
    RecordingDevice device{played};
    RecordingFactory factory;
    Kestra::PointerState pointer;

private:
    Kestra::Timer* engineTimer = nullptr;
    Kestra::SoundDevice* engineDevice = nullptr;
    Kestra::SoundAssetsManager* engineSounds = nullptr;
};

}  // namespace ToolkitTest
