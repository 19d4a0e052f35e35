// Shared pieces of the sound tests: files in memory, a device on OpenAL Soft's null output, tones.
#pragma once
#include "engine/files/MemoryFileHandle.h"
#include "engine/sound/OALSoundDevice.h"
#include "engine/sound/OpenALLibrary.h"
#include "engine/sound/SoundDeviceList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace SoundTest {

// A file in memory that counts the handles alive, so tests see who released one.
class MemoryFile : public Kestra::MemoryFileHandle {
public:
    explicit MemoryFile(std::vector<uint8_t> bytes) : MemoryFileHandle(std::move(bytes)) { ++alive(); }
    ~MemoryFile() override { --alive(); }
    static int& alive()
    {
        static int count = 0;
        return count;
    }
};

inline std::unique_ptr<Kestra::FileHandle> memoryFile(std::vector<uint8_t> bytes)
{
    return std::make_unique<MemoryFile>(std::move(bytes));
}

// A sine at `hz`, amplitude `level` of full scale, `channels` interleaved copies.
inline std::vector<int16_t> sine16(double hz, double seconds, int rate, double level = 0.5, int channels = 1)
{
    const size_t frames = size_t(seconds * rate);
    std::vector<int16_t> out(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * size_t(channels) + size_t(c)] = int16_t(std::lround(32767.0 * level * std::sin(2.0 * M_PI * hz * double(i) / rate)));
    return out;
}

inline std::vector<float> sineFloat(double hz, double seconds, int rate, double level = 0.5, int channels = 1)
{
    std::vector<int16_t> s = sine16(hz, seconds, rate, level, channels);
    std::vector<float> out(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = float(s[i]) / 32768.0f;
    return out;
}

// Binds OpenAL Soft and opens its best device; the null output unless the test chose another.
class NullDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        library = std::make_unique<Kestra::OpenALLibrary>(Kestra::kOpenALLibraryName);
        Kestra::SoundDeviceList list(library.get());
        Kestra::SoundDeviceInfo request;
        request.maxSources = 16;
        device.reset(library->createDevice(list.selectDevice(request, 1, 0, 1)));
        al = library.get();
    }
    void TearDown() override
    {
        device.reset();
        library.reset();
    }

    std::unique_ptr<Kestra::OpenALLibrary> library;
    std::unique_ptr<Kestra::OALSoundDevice> device;
    Kestra::OpenALLibrary* al = nullptr;
};

}  // namespace SoundTest
