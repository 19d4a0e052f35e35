// The OpenAL binding: the shared library opened by name and its entry points in one table.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace Kestra {

class OALSoundDevice;
struct SoundDeviceInfo;

// Every AL and ALC call of the engine goes through this table, so a test may fill it with fakes.
#define KESTRA_OPENAL_ENTRIES(X)                                                                   \
    X(alEnable) X(alDisable) X(alIsEnabled) X(alGetBoolean) X(alGetInteger) X(alGetFloat)           \
    X(alGetDouble) X(alGetBooleanv) X(alGetIntegerv) X(alGetFloatv) X(alGetDoublev) X(alGetString)  \
    X(alGetError) X(alIsExtensionPresent) X(alGetProcAddress) X(alGetEnumValue)                     \
    X(alListeneri) X(alListenerf) X(alListener3f) X(alListenerfv) X(alGetListeneri)                 \
    X(alGetListenerf) X(alGetListener3f) X(alGetListenerfv)                                         \
    X(alGenSources) X(alDeleteSources) X(alIsSource) X(alSourcei) X(alSource3i) X(alSourcef)        \
    X(alSource3f) X(alSourcefv) X(alGetSourcei) X(alGetSourcef) X(alGetSourcefv) X(alSourcePlayv)   \
    X(alSourceStopv) X(alSourcePlay) X(alSourcePause) X(alSourceStop)                               \
    X(alGenBuffers) X(alDeleteBuffers) X(alIsBuffer) X(alBufferData) X(alGetBufferi)                \
    X(alGetBufferf) X(alSourceQueueBuffers) X(alSourceUnqueueBuffers)                               \
    X(alDistanceModel) X(alDopplerFactor) X(alDopplerVelocity)                                      \
    X(alcGetString) X(alcGetIntegerv) X(alcOpenDevice) X(alcCloseDevice) X(alcCreateContext)        \
    X(alcMakeContextCurrent) X(alcProcessContext) X(alcGetCurrentContext) X(alcGetContextsDevice)   \
    X(alcSuspendContext) X(alcDestroyContext) X(alcGetError) X(alcIsExtensionPresent)               \
    X(alcGetProcAddress) X(alcGetEnumValue)

class OpenALLibrary {
public:
    // Opens the library and fetches every entry in table order. Throws std::runtime_error
    // "Unable to open a dynamic library <name>" or "Failed to retrieve '<entry>' function address"
    // for the first entry that is missing (the entries after it stay null). The first one in the
    // process quiets OpenAL Soft's and ALSA's own diagnostics unless ALSOFT_LOGLEVEL asks for a
    // level other than 0.
    explicit OpenALLibrary(const std::string& fileName);
    // An unbound table, every entry null: for tests that fill it themselves.
    OpenALLibrary() = default;
    ~OpenALLibrary();
    OpenALLibrary(const OpenALLibrary&) = delete;
    OpenALLibrary& operator=(const OpenALLibrary&) = delete;

    // Frees the library when it is open and clears the handle; the table keeps its values.
    void unload();
    bool isLoaded() const { return handle != nullptr; }

    // A new device for the entry. Throws std::invalid_argument "Invalid SoundDeviceInfo" when
    // there is no entry or its name is empty, and std::runtime_error when the device cannot be
    // opened or its context cannot be made current.
    OALSoundDevice* createDevice(const SoundDeviceInfo* info);

    void* handle = nullptr;
#define KESTRA_OPENAL_FIELD(name) decltype(&::name) name = nullptr;
    KESTRA_OPENAL_ENTRIES(KESTRA_OPENAL_FIELD)
#undef KESTRA_OPENAL_FIELD
};

// The library file name on this platform.
inline constexpr const char* kOpenALLibraryName = "libopenal.so.1";

}  // namespace Kestra
