// Enumerating, probing and choosing OpenAL devices.
#include "engine/sound/SoundDeviceList.h"

#include "engine/sound/OpenALLibrary.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifndef ALC_ALL_DEVICES_SPECIFIER
// Builds the list of usable OpenAL devices and picks one by score. The constructor passes the
// names of two ALC lists to addList, which opens each name not yet listed, has probe measure it
// under a temporary context and closes it again. The result is plain descriptions with no device
// left open, which selectDevice compares with a request.
#define ALC_ALL_DEVICES_SPECIFIER 0x1013
#endif

namespace Kestra {

namespace {

const char* const kProbedExtensions[] = {
    "ALC_EXT_CAPTURE", "ALC_EXT_EFX", "AL_EXT_OFFSET", "AL_EXT_LINEAR_DISTANCE",
    "AL_EXT_EXPONENT_DISTANCE", "EAX2.0", "EAX3.0", "EAX4.0", "EAX5.0", "EAX-RAM",
};

}  // namespace

// Version 1.1 gives 2, 1.0 gives 1 and 0.9 gives 0; so does a version query that leaves probe's
// zeros untouched.
int32_t versionClassOf(int32_t major, int32_t minor)
{
    if (major >= 2)
        return 2;
    if (major == 1)
        return minor == 0 ? 1 : minor > 0 ? 2 : 0;
    return 0;
}

SoundDeviceList::SoundDeviceList(OpenALLibrary* library) : library(library)
{
    OpenALLibrary& al = *library;
    // A null device asks about the library itself. Names from this list are entered first, so they
    // win ties in selectDevice.
    if (al.alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        addList(al.alcGetString(nullptr, ALC_DEVICE_SPECIFIER));
    if (al.alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        addList(al.alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER));
    if (entries.empty())
        throw std::runtime_error("There are no sound devices available");
}

void SoundDeviceList::addList(const char* list)
{
    if (!list)
        return;
    // Names follow one another, each ended by a zero byte, and an empty name ends the list: A,
    // zero, B, zero, zero yields A and B.
    for (const char* name = list; *name; name += std::strlen(name) + 1) {
        // Both lists can name the same device. Only kept entries are compared, so a name that
        // failed before is tried again.
        bool known = std::any_of(entries.begin(), entries.end(),
                                 [name](const SoundDeviceInfo& e) { return e.name == name; });
        if (known)
            continue;
        // A device that opens is probed while it is open; one whose probe fails is left out.
        ALCdevice* device = library->alcOpenDevice(name);
        if (!device)
            continue;
        SoundDeviceInfo info;
        info.name = name;
        bool usable = probe(device, info);
        // Closed whatever the probe found; probe has destroyed its context by now, which
        // alcCloseDevice requires.
        library->alcCloseDevice(device);
        if (usable)
            entries.push_back(std::move(info));
    }
}

bool SoundDeviceList::probe(ALCdevice* device, SoundDeviceInfo& info)
{
    OpenALLibrary& al = *library;
    ALCint major = 0, minor = 0;
    al.alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &major);
    al.alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &minor);
    info.versionClass = versionClassOf(major, minor);
    ALCcontext* context = al.alcCreateContext(device, nullptr);
    if (!context || !al.alcMakeContextCurrent(context)) {
        if (context)
            al.alcDestroyContext(context);
        return false;
    }
    // AL extensions are known only to a current context, ALC ones to the device.
    info.extensions.clear();
    for (const char* name : kProbedExtensions) {
        bool present = std::strncmp(name, "AL_", 3) == 0 ? al.alIsExtensionPresent(name) == AL_TRUE
                                                         : al.alcIsExtensionPresent(device, name) == ALC_TRUE;
        if (present)
            info.extensions.emplace_back(name);
    }
    info.maxSources = measureSources();
    // A context must be released before it is destroyed. No context is current afterwards, even if
    // one was before the probe.
    al.alcMakeContextCurrent(nullptr);
    al.alcDestroyContext(context);
    return true;
}

int32_t SoundDeviceList::measureSources()
{
    OpenALLibrary& al = *library;
    ALuint ids[kMaxProbedSources] = {};
    // Clears an earlier error, which would otherwise end the loop at a count of 0.
    al.alGetError();
    int32_t count = 0;
    while (count < kMaxProbedSources) {
        // Generating one at a time finds the exact limit: if the 33rd call fails, the count stays
        // 32.
        al.alGenSources(1, &ids[count]);
        if (al.alGetError() != AL_NO_ERROR || ids[count] == 0)
            break;
        ++count;
    }
    for (int32_t i = 0; i < count; ++i)
        al.alDeleteSources(1, &ids[i]);
    return count;
}

const SoundDeviceInfo* SoundDeviceList::selectDevice(const SoundDeviceInfo& request, int32_t sourceWeight,
                                                     int32_t versionWeight, int32_t extensionWeight) const
{
    const SoundDeviceInfo* chosen = nullptr;
    // Starting at 0 with a strict comparison means an entry that merely equals the request, with
    // no shared extensions, is not chosen. The result points into entries and lives no longer than
    // this list.
    int64_t best = 0;
    for (const SoundDeviceInfo& entry : entries) {
        int64_t shared = std::count_if(request.extensions.begin(), request.extensions.end(), [&](const std::string& x) {
            return std::find(entry.extensions.begin(), entry.extensions.end(), x) != entry.extensions.end();
        });
        // Differences are signed, so a weaker entry loses points. With weights 1, 10 and 5, an
        // entry of 64 sources and class 2 against a request for 32 and class 1, sharing one
        // extension, scores 32 + 10 + 5 = 47.
        int64_t score = int64_t(sourceWeight) * (entry.maxSources - request.maxSources) +
                        int64_t(versionWeight) * (entry.versionClass - request.versionClass) +
                        int64_t(extensionWeight) * shared;
        if (score > best) {
            best = score;
            chosen = &entry;
        }
    }
    return chosen;
}

}  // namespace Kestra
