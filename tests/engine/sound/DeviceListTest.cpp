// The OpenAL binding, device enumeration and the device choice, on a fake table and on the null
// output of OpenAL Soft.
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/SoundDeviceList.h"
#include "tests/engine/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <stdexcept>

using Kestra::OpenALLibrary;
using Kestra::SoundDeviceInfo;
using Kestra::SoundDeviceList;

namespace {

// Runs the action and returns the message of the expected exception type. An exception of another
// type passes through and fails the test, while no exception gives a text that matches none of the
// expected messages.
template <class Exception>
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(OpenALLibrary, MissingLibraryAndMissingEntryPointAreReported)
{
    EXPECT_EQ(messageOf<std::runtime_error>([] { OpenALLibrary library("libnothing-here.so.9"); }),
              "Unable to open a dynamic library libnothing-here.so.9");
    // The stub library does open, so the failure comes from the later step of looking up the entry
    // points.
    EXPECT_EQ(messageOf<std::runtime_error>([] { OpenALLibrary library(OPENAL_STUB_PATH); }),
              "Failed to retrieve 'alcGetEnumValue' function address");
}

TEST(OpenALLibrary, BindsEveryEntryOfTheRealLibraryAndUnloads)
{
    OpenALLibrary library(Kestra::kOpenALLibraryName);
    EXPECT_TRUE(library.isLoaded());
    int bound = 0, total = 0;
// The entry list applies this macro to each name. The comparison binds tighter than +=, so an
// entry adds 1 to bound only when its pointer is set.
#define COUNT_ENTRY(name) ++total, bound += library.name != nullptr;
    KESTRA_OPENAL_ENTRIES(COUNT_ENTRY)
#undef COUNT_ENTRY
    EXPECT_EQ(total, 66);
    // Both counts are pinned: dropping an entry from the list changes total, and an entry left
    // null makes bound fall short of it.
    EXPECT_EQ(bound, 66);
    library.unload();
    EXPECT_FALSE(library.isLoaded());
    // Even with the library unloaded, a null info and one without a name are both refused with the
    // message about the argument.
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { library.createDevice(nullptr); }), "Invalid SoundDeviceInfo");
    SoundDeviceInfo unnamed;
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { library.createDevice(&unnamed); }), "Invalid SoundDeviceInfo");
}

// A scripted ALC: device lists, which devices open and make contexts, their versions and how
// many sources each can generate.
struct FakeAlc {
    // Both lists hold names that each end in a null, with one more null after the last, as list()
    // builds them.
    std::string basicList, allList;
    std::set<std::string> wontOpen, wontMakeContext;
    // A device without an entry here can generate no sources, whereas one missing from versions
    // reports 1.1.
    std::map<std::string, int> sources;
    std::map<std::string, std::pair<int, int>> versions;
    std::set<std::string> extensions;
    // Device handles are pointers to these strings. A deque keeps its elements in place on
    // push_back, so earlier handles stay valid as more devices are opened.
    std::deque<std::string> handles;
    std::string current;
    int generated = 0;
    ALenum error = AL_NO_ERROR;
    int opened = 0, closed = 0;
};
// The table's entries are plain function pointers and can capture nothing, so they reach the
// script through this pointer. It is set only while a FakeDevices test runs.
FakeAlc* fake = nullptr;

// Works for devices and contexts alike, since the fake's context handle is the device handle under
// another type.
std::string nameOf(const void* handle) { return *static_cast<const std::string*>(handle); }

OpenALLibrary* fakeTable()
{
    static OpenALLibrary table;
    table.alcIsExtensionPresent = [](ALCdevice* device, const ALCchar* name) -> ALCboolean {
        // Without a device the question is about enumeration: each extension is present when its
        // list is not empty, so a test turns one off by leaving that list unset.
        if (!device)
            return std::string(name) == "ALC_ENUMERATION_EXT" ? !fake->basicList.empty()
                 : std::string(name) == "ALC_ENUMERATE_ALL_EXT" ? !fake->allList.empty() : ALC_FALSE;
        return fake->extensions.count(name) ? ALC_TRUE : ALC_FALSE;
    };
    table.alcGetString = [](ALCdevice*, ALCenum what) -> const ALCchar* {
        return what == ALC_DEVICE_SPECIFIER ? fake->basicList.c_str() : fake->allList.c_str();
    };
    table.alcOpenDevice = [](const ALCchar* name) -> ALCdevice* {
        // A refused device returns before the count goes up, so opened and closed can be compared
        // directly.
        if (fake->wontOpen.count(name))
            return nullptr;
        ++fake->opened;
        fake->handles.push_back(name);
        return reinterpret_cast<ALCdevice*>(&fake->handles.back());
    };
    table.alcCloseDevice = [](ALCdevice*) -> ALCboolean {
        ++fake->closed;
        return ALC_TRUE;
    };
    table.alcGetIntegerv = [](ALCdevice* device, ALCenum what, ALCsizei, ALCint* out) {
        // Looking the name up first keeps operator[] from adding a 0.0 version for a device the
        // test did not list.
        auto version = fake->versions.count(nameOf(device)) ? fake->versions[nameOf(device)] : std::make_pair(1, 1);
        *out = what == ALC_MAJOR_VERSION ? version.first : version.second;
    };
    table.alcCreateContext = [](ALCdevice* device, const ALCint*) -> ALCcontext* {
        return fake->wontMakeContext.count(nameOf(device)) ? nullptr : reinterpret_cast<ALCcontext*>(device);
    };
    table.alcMakeContextCurrent = [](ALCcontext* context) -> ALCboolean {
        fake->current = context ? nameOf(context) : "";
        // Each switch of context starts the source count again, so one device's probing does not
        // use up the next one's allowance.
        fake->generated = 0;
        return ALC_TRUE;
    };
    table.alcDestroyContext = [](ALCcontext*) {};
    table.alIsExtensionPresent = [](const ALchar* name) -> ALboolean { return fake->extensions.count(name) ? AL_TRUE : AL_FALSE; };
    // Reading the error also clears it, as in OpenAL, so one failure is reported once.
    table.alGetError = []() -> ALenum { return std::exchange(fake->error, AL_NO_ERROR); };
    table.alGenSources = [](ALsizei, ALuint* id) {
        // With an allowance of 17, calls 1 to 17 give ids 1 to 17 and the 18th sets the error and
        // leaves the id alone. Deleting sources gives nothing back; only a context switch does.
        if (fake->generated >= fake->sources[fake->current]) {
            fake->error = AL_OUT_OF_MEMORY;
            return;
        }
        *id = ALuint(++fake->generated);
    };
    table.alDeleteSources = [](ALsizei, const ALuint*) {};
    return &table;
}

std::string list(std::initializer_list<const char*> names)
{
    std::string out;
    for (const char* n : names)
        out += std::string(n) + '\0';
    // The extra null ends the list: "A" and "B" become A, null, B, null, null.
    return out + '\0';
}

class FakeDevices : public ::testing::Test {
protected:
    void SetUp() override { fake = &alc; }
    void TearDown() override { fake = nullptr; }
    std::vector<std::string> names(const SoundDeviceList& devices)
    {
        std::vector<std::string> out;
        for (const auto& d : devices.devices())
            out.push_back(d.name);
        return out;
    }
    FakeAlc alc;
};

// Speakers stands in both lists but must appear once. Broken fails to open and No context opens
// without yielding a context, so both are left out.
TEST_F(FakeDevices, EnumerationListsEachWorkingDeviceOnceAndProbesIt)
{
    alc.basicList = list({"Speakers", "Broken", "Headset"});
    alc.allList = list({"Speakers", "No context", "USB"});
    alc.wontOpen = {"Broken"};
    alc.wontMakeContext = {"No context"};
    alc.sources = {{"Speakers", 256}, {"Headset", 16}, {"USB", 40}};
    alc.versions = {{"Speakers", {1, 1}}, {"Headset", {1, 0}}, {"USB", {0, 9}}};
    alc.extensions = {"ALC_EXT_EFX", "AL_EXT_OFFSET"};
    SoundDeviceList devices(fakeTable());
    ASSERT_EQ(names(devices), (std::vector<std::string>{"Speakers", "Headset", "USB"}));
    EXPECT_EQ(devices.devices()[0].maxSources, 256);
    EXPECT_EQ(devices.devices()[1].maxSources, 16);
    EXPECT_EQ(devices.devices()[0].versionClass, 2);
    EXPECT_EQ(devices.devices()[1].versionClass, 1);
    EXPECT_EQ(devices.devices()[2].versionClass, 0);
    EXPECT_EQ(devices.devices()[0].extensions, (std::vector<std::string>{"ALC_EXT_EFX", "AL_EXT_OFFSET"}));
    // This includes the device that opened but made no context: it has to be closed too.
    EXPECT_EQ(alc.opened, alc.closed);
}

TEST_F(FakeDevices, NoWorkingDeviceThrows)
{
    alc.basicList = list({"Broken"});
    alc.allList = list({"No context"});
    alc.wontOpen = {"Broken"};
    alc.wontMakeContext = {"No context"};
    EXPECT_EQ(messageOf<std::runtime_error>([] { SoundDeviceList devices(fakeTable()); }),
              "There are no sound devices available");
}

TEST_F(FakeDevices, ChoiceTakesTheHighestScoreAboveZeroAndTheFirstOnATie)
{
    const struct {
        std::vector<int> sources;
        int chosen;  // -1 for none
    } cases[] = {
        {{16}, -1},            // never more than the 16 asked for: no device qualifies
        {{8, 12}, -1},
        {{17}, 0},
        {{17, 256, 256}, 1},
        {{256, 40}, 0},
    };
    for (const auto& c : cases) {
        // Assigning a fresh script keeps the address that fake points to, and clears the lists and
        // sources of the case before.
        alc = FakeAlc{};
        std::vector<const char*> devices;
        std::vector<std::string> storage;
        for (size_t i = 0; i < c.sources.size(); ++i)
            storage.push_back("Device " + std::to_string(i));
        for (size_t i = 0; i < c.sources.size(); ++i) {
            alc.basicList += storage[i] + '\0';
            alc.sources[storage[i]] = c.sources[i];
        }
        alc.basicList += '\0';
        SoundDeviceList list(fakeTable());
        SoundDeviceInfo request;
        request.maxSources = 16;
        const SoundDeviceInfo* chosen = list.selectDevice(request, 1, 0, 1);
        if (c.chosen < 0)
            EXPECT_EQ(chosen, nullptr) << c.sources.size();
        else
            EXPECT_EQ(chosen, &list.devices()[size_t(c.chosen)]) << c.sources.size();
    }
}

TEST_F(FakeDevices, ExtensionsAndVersionCountWhenWeighted)
{
    alc.basicList = list({"Plain", "Effects"});
    alc.sources = {{"Plain", 64}, {"Effects", 64}};
    SoundDeviceList devices(fakeTable());
    // The fake has one extension set for all devices, so giving an extension to Effects alone
    // means writing to its entry after enumeration.
    auto& entries = const_cast<std::vector<SoundDeviceInfo>&>(devices.devices());
    entries[1].extensions = {"ALC_EXT_EFX"};
    SoundDeviceInfo request;
    request.maxSources = 16;
    request.extensions = {"ALC_EXT_EFX"};
    EXPECT_EQ(devices.selectDevice(request, 1, 0, 1), &entries[1]);
    // With the last weight at 0 the extension no longer counts, the two devices tie at 64 sources,
    // and the first one wins.
    EXPECT_EQ(devices.selectDevice(request, 1, 0, 0), &entries[0]);
}

TEST(SoundDeviceInfo, VersionClasses)
{
    // Rows are major, minor and expected class: 1.0 gives 1, 1.1 and higher majors give 2, and
    // anything below 1.0 or with a negative part gives 0.
    const int table[][3] = {{1, 0, 1}, {1, 1, 2}, {1, -1, 0}, {2, 0, 2}, {3, 5, 2}, {0, 9, 0}, {-1, 0, 0}};
    for (const auto& row : table)
        EXPECT_EQ(Kestra::versionClassOf(row[0], row[1]), row[2]) << row[0] << "." << row[1];
}

TEST(SoundDeviceList, NullOutputOffersAGoodDevice)
{
    // OpenAL Soft's null driver needs no sound hardware. The final 0 keeps values already in the
    // environment, and both must be set before the library starts up and reads them.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    OpenALLibrary library(Kestra::kOpenALLibraryName);
    SoundDeviceList devices(&library);
    ASSERT_FALSE(devices.devices().empty());
    SoundDeviceInfo request;
    request.maxSources = 16;
    const SoundDeviceInfo* chosen = devices.selectDevice(request, 1, 0, 1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->maxSources, 256);
    EXPECT_EQ(chosen->versionClass, 2);
    const auto& x = chosen->extensions;
    EXPECT_NE(std::find(x.begin(), x.end(), "ALC_EXT_EFX"), x.end());
    EXPECT_NE(std::find(x.begin(), x.end(), "AL_EXT_OFFSET"), x.end());
}

}  // namespace
