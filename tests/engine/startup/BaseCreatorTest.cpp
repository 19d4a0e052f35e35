// The engine record's fixed orders of creation and teardown, with recording factories.
#include "tests/support/NullRenderer.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/InputManager.h"
#include "engine/platform/MessageBox.h"
#include "engine/startup/BaseCreator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kestra::Base;

// Both recording classes append here and the tests compare the whole list, so the order of entries
// is what is under test. SetUp() empties it, and the first test clears it again between creation
// and teardown so that each list is compared by itself.
std::vector<std::string> calls;

class FakeInput : public Kestra::InputManager {
public:
    void update() override {}
};

// Records each slot together with what the record already holds at that moment.
class RecordingCreator : public Kestra::Detail::BaseCreator {
public:
    using BaseCreator::BaseCreator;
    // When set, createInput() returns null, which the last test uses to make create() fail.
    bool failWindow = false;

    Kestra::InputManager* createInput() override
    {
        // Expected as "y" here but "n" in the filesystem entry, which pins the loading of the
        // config between those two slots.
        calls.push_back(std::string("input config=") + (base->config ? "y" : "n"));
        return failWindow ? nullptr : new FakeInput();
    }
    Kestra::FilesystemManager* createFilesystem() override
    {
        // The entry is written before the base method runs, so the flags describe the record as
        // this slot finds it, not as it leaves it.
        calls.push_back(std::string("filesystem logger=") + (base->logger ? "y" : "n") +
                        " config=" + (base->config ? "y" : "n"));
        return BaseCreator::createFilesystem();
    }
    Kestra::Renderer* createRenderer() override
    {
        // The null check must come first, since the other two terms read through the loader. Ready
        // means enabled and pointing at the same filesystem object that the record holds.
        const bool loaderReady = base->assetLoader && base->assetLoader->enabled &&
                                 base->assetLoader->filesystem == base->filesystem;
        calls.push_back(std::string("renderer cursor=") + (base->cursor ? "y" : "n") +
                        " loader=" + (loaderReady ? "y" : "n"));
        return new NullRenderer();
    }
    Kestra::SoundDevice* createSoundDevice() override
    {
        // Gives "y" only when both the timer and the 2D scene are present, so one flag covers two
        // fields.
        calls.push_back(std::string("sound timer=") + (base->timer && base->scene2D ? "y" : "n"));
        // A null device is a permitted result: the first test still expects create() to succeed
        // and soundDevice to stay null.
        return nullptr;
    }
    Kestra::SoundAssetsManager* createSoundAssets() override
    {
        calls.push_back(std::string("soundAssets list=") + (base->soundList ? "y" : "n"));
        return nullptr;
    }
    Kestra::Cursor* createCursor() override
    {
        calls.push_back(std::string("cursor input=") + (base->input ? "y" : "n"));
        return BaseCreator::createCursor();
    }
};

class RecordingDeleter : public Kestra::Detail::BaseDeleter {
public:
    using BaseDeleter::BaseDeleter;

    void destroyCursor() override
    {
        // As in the creator, the entry comes before the base call, so it shows what is still alive
        // when this step starts.
        calls.push_back(std::string("~cursor loader=") + (base->assetLoader ? "y" : "n"));
        BaseDeleter::destroyCursor();
    }
    void destroySoundDevice() override
    {
        calls.push_back(std::string("~sound list=") + (base->soundList ? "y" : "n"));
        BaseDeleter::destroySoundDevice();
    }
    void destroySoundAssets() override
    {
        calls.push_back("~soundAssets");
        BaseDeleter::destroySoundAssets();
    }
    void destroyRenderer() override
    {
        // Uses "or" where the creation entry uses "and": here "n" requires both the timer and the
        // 2D scene to be gone, so the expected value proves both.
        calls.push_back(std::string("~renderer timer=") + (base->timer || base->scene2D ? "y" : "n"));
        BaseDeleter::destroyRenderer();
    }
    void destroyFilesystem() override
    {
        calls.push_back("~filesystem");
        BaseDeleter::destroyFilesystem();
    }
    void destroyInput() override
    {
        calls.push_back(std::string("~input filesystem=") + (base->filesystem ? "y" : "n"));
        BaseDeleter::destroyInput();
    }
};

class EngineRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        // The record is shared by the whole process, so the previous creator and deleter are kept
        // and put back in TearDown(). Otherwise the record would point at members of a destroyed
        // fixture.
        base = Kestra::getBase();
        savedCreator = base->creator;
        savedDeleter = base->deleter;
        base->creator = &creator;
        base->deleter = &deleter;
        // The sink captures this fixture and keeps the second string of each message. It must be
        // replaced before the fixture dies, which TearDown() does.
        Kestra::Platform::setMessageBoxSink([this](const std::string&, const std::string& text) { boxes.push_back(text); });
    }
    void TearDown() override
    {
        // Runs while the record still points at the recording deleter. After a test that has
        // already destroyed everything this is a repeat call, which the first test shows to have
        // no effect.
        deleter.destroy();
        base->creator = savedCreator;
        base->deleter = savedDeleter;
        Kestra::Platform::setMessageBoxSink({});
    }

    Base* base = nullptr;
    // Built from getBase() and not from the base member, because member initialisers run before
    // SetUp(), when base is still null.
    RecordingCreator creator{Kestra::getBase()};
    RecordingDeleter deleter{Kestra::getBase()};
    Kestra::Detail::BaseCreator* savedCreator = nullptr;
    Kestra::Detail::BaseDeleter* savedDeleter = nullptr;
    std::vector<std::string> boxes;
};

TEST_F(EngineRecord, CreatesAndDestroysInTheFixedOrders)
{
    // An assertion and not an expectation, since the lines below rely on a fully built record.
    ASSERT_TRUE(creator.create());
    base->initialised = true;
    // Each entry also fixes what lies between the slots: the cursor finds the input ready, the
    // renderer finds the cursor and a usable loader, and the sound assets find the sound list.
    const std::vector<std::string> created = {
        "filesystem logger=y config=n", "input config=y", "cursor input=y", "renderer cursor=y loader=y",
        "sound timer=y", "soundAssets list=y",
    };
    EXPECT_EQ(calls, created);
    EXPECT_NE(base->impl, nullptr);
    EXPECT_EQ(base->soundDevice, nullptr);  // silent
    // Last step: the two registered engine classes.
    const Kestra::TypeRegistry& types = Kestra::TypeRegistry::instance();
    EXPECT_NE(types.creatorFor(&Kestra::Node::staticType()), nullptr);
    EXPECT_NE(types.creatorFor(&Kestra::SceneManager::staticType()), nullptr);

    calls.clear();
    EXPECT_TRUE(deleter.destroy());
    // Not a plain reversal of creation: the input is made after the filesystem but also destroyed
    // after it, and the cursor goes before the sound device. The sound list, timer and 2D scene go
    // between the recorded steps, hence their "n" flags.
    const std::vector<std::string> destroyed = {
        "~cursor loader=y", "~sound list=n", "~soundAssets", "~renderer timer=n", "~filesystem", "~input filesystem=n",
    };
    EXPECT_EQ(calls, destroyed);
    EXPECT_FALSE(base->initialised);
    // The casts let pointers of unrelated types share one list. soundDevice is left out because it
    // was null from the start.
    for (const void* p : {static_cast<const void*>(base->impl), static_cast<const void*>(base->logger),
                          static_cast<const void*>(base->input), static_cast<const void*>(base->filesystem),
                          static_cast<const void*>(base->renderer), static_cast<const void*>(base->timer),
                          static_cast<const void*>(base->config), static_cast<const void*>(base->assetLoader),
                          static_cast<const void*>(base->cursor), static_cast<const void*>(base->scene2D),
                          static_cast<const void*>(base->soundList)})
        EXPECT_EQ(p, nullptr);

    // A second destroy, like the record's own at exit, does nothing.
    calls.clear();
    EXPECT_TRUE(deleter.destroy());
    EXPECT_TRUE(calls.empty());
}

TEST_F(EngineRecord, DestroyWithoutCreateDoesNothing)
{
    EXPECT_TRUE(deleter.destroy());
    EXPECT_TRUE(calls.empty());
}

TEST_F(EngineRecord, FailedWindowStopsStartUpWithAMessage)
{
    creator.failWindow = true;
    EXPECT_FALSE(creator.create());
    // Must stop the test on failure, because the next line reads boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Could not create the game window.");
    EXPECT_EQ(base->renderer, nullptr);
    // The input entry being last shows that the cursor, renderer and sound slots were not reached
    // after the failure.
    EXPECT_EQ(calls.back(), "input config=y");
    // What was made is torn down.
    base->initialised = true;
    deleter.destroy();
    EXPECT_EQ(base->impl, nullptr);
    EXPECT_EQ(base->filesystem, nullptr);
}

}  // namespace
