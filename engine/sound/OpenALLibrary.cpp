// Binds the OpenAL shared library at run time.
#include "engine/sound/OpenALLibrary.h"

#include "engine/sound/OALSoundDevice.h"
#include "engine/sound/SoundDeviceList.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

namespace Kestra {

namespace {

// ALSA's error handler and its setter, looked up at run time so that the engine does not link it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card OpenAL Soft logs every backend that fails to open, and ALSA's
// default handler prints its own errors, a screenful before the engine's one line. Both stay
// quiet unless the user has chosen a log level for OpenAL Soft (ALSOFT_LOGLEVEL other than 0).
// Libasound stays open for the process, so the handler holds whenever OpenAL Soft uses it.
// Answers whether they were quieted.
bool quietSoundLibraries()
{
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    const char* level = std::getenv("ALSOFT_LOGLEVEL");
    if (level && std::strtol(level, nullptr, 0) != 0)
        return false;
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        if (auto setHandler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            setHandler(ignoreAlsaError);
        else
            dlclose(alsa);
    }
    return true;
}

}  // namespace

OpenALLibrary::OpenALLibrary(const std::string& fileName)
{
    // Decided once for the process, before OpenAL Soft first reads its log level.
    [[maybe_unused]] static const bool quiet = quietSoundLibraries();
    handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error("Unable to open a dynamic library " + fileName);
    auto fetch = [this](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
        if (!entry) {
            unload();
            throw std::runtime_error(std::string("Failed to retrieve '") + name + "' function address");
        }
    };
#define KESTRA_OPENAL_FETCH(name) fetch(name, #name);
    KESTRA_OPENAL_ENTRIES(KESTRA_OPENAL_FETCH)
#undef KESTRA_OPENAL_FETCH
}

OpenALLibrary::~OpenALLibrary()
{
    unload();
}

void OpenALLibrary::unload()
{
    if (handle)
        dlclose(handle);
    handle = nullptr;
}

OALSoundDevice* OpenALLibrary::createDevice(const SoundDeviceInfo* info)
{
    if (!info || info->name.empty())
        throw std::invalid_argument("Invalid SoundDeviceInfo");
    return new OALSoundDevice(this, *info);
}

}  // namespace Kestra
