// Binds the OpenAL shared library at run time.
#include "engine/sound/OpenALLibrary.h"

#include "engine/sound/OALSoundDevice.h"
#include "engine/sound/SoundDeviceList.h"

#include <dlfcn.h>

#include <stdexcept>

namespace Kestra {

OpenALLibrary::OpenALLibrary(const std::string& fileName)
{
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
