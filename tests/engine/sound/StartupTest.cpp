// Engine start-up binds OpenAL and opens the best device, or runs silent when there is none.
#include "engine/base/Base.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/WindowShell.h"
#include "engine/sound/OALSoundDevice.h"
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/PCSoundAssetsManager.h"
#include "engine/startup/BaseCreator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs the creator's and deleter's sound steps on the engine record, with OpenAL Soft driven by
// `drivers` (set before the library is bound).
class SoundStartup : public ::testing::Test {
protected:
    void start(const char* drivers)
    {
        setenv("ALSOFT_DRIVERS", drivers, 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        base->impl = Kestra::BaseImplSingleton::instance();
        Kestra::Platform::setLogSink([this](Kestra::Platform::LogStream stream, const std::string& text) {
            if (stream == Kestra::Platform::LogStream::Error)
                log += text;
        });
        // As the creator does, the services made are owned where the deleter releases them.
        owned.soundDevice.reset(base->soundDevice = creator.createSoundDevice());
        Kestra::Platform::setLogSink({});
        owned.soundAssets.reset(base->soundAssets = creator.createSoundAssets());
    }
    void TearDown() override
    {
        deleter.destroySoundDevice();
        deleter.destroySoundAssets();
        EXPECT_EQ(base->impl->openAL, nullptr);
        EXPECT_EQ(base->impl->channelsProvider, nullptr);
        Kestra::BaseImplSingleton::destroy();
        base->impl = nullptr;
    }

    Kestra::Base* base = Kestra::getBase();
    Kestra::Detail::BaseCreator creator{base};
    Kestra::Detail::BaseDeleter deleter{base};
    Kestra::Detail::OwnedServices& owned = Kestra::Detail::ownedServices();
    std::string log;
};

TEST_F(SoundStartup, NoUsableDeviceRunsSilentWithOneLogLine)
{
    start("no-such-driver");
    EXPECT_EQ(base->soundDevice, nullptr);
    EXPECT_EQ(base->impl->openAL, nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("There are no sound devices available"), std::string::npos) << log;
    EXPECT_NE(log.find("the game runs silent"), std::string::npos) << log;
    ASSERT_NE(base->soundAssets, nullptr);
    EXPECT_EQ(base->soundAssets->openSound("snd/fx/btn_1", true), nullptr);
}

TEST_F(SoundStartup, NullOutputGivesADeviceWithItsProvider)
{
    start("null");
    ASSERT_NE(base->soundDevice, nullptr);
    EXPECT_EQ(log, "");
    ASSERT_NE(base->impl->openAL, nullptr);
    ASSERT_NE(base->impl->channelsProvider, nullptr);
    auto* device = static_cast<Kestra::OALSoundDevice*>(base->soundDevice);
    EXPECT_TRUE(device->streams().isInitialised());
    ASSERT_EQ(base->impl->channelsProvider->observers().size(), 1u);
    EXPECT_EQ(base->impl->channelsProvider->observers()[0], device);
    EXPECT_NE(base->soundAssets, nullptr);
}

}  // namespace
