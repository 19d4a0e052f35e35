// The sound devices OpenAL offers, each probed, and the choice of one for a request.
#pragma once
#include <AL/alc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kestra {

class OpenALLibrary;

struct SoundDeviceInfo {
    std::string name;
    // 0 any other version, 1 OpenAL 1.0, 2 OpenAL 1.1 or later.
    int32_t versionClass = 0;
    // How many sources the device could generate, at most 256.
    int32_t maxSources = 0;
    std::vector<std::string> extensions;
};

class SoundDeviceList {
public:
    // Enumerates both ALC device lists and probes every device that opens. A device whose probe
    // fails drops out. Throws std::runtime_error "There are no sound devices available" when
    // none remains.
    explicit SoundDeviceList(OpenALLibrary* library);

    // The entry with the highest score above 0, the first on a tie, or null:
    // sourceWeight x (maxSources difference) + versionWeight x (versionClass difference)
    // + extensionWeight x (the request's extensions the entry lists).
    const SoundDeviceInfo* selectDevice(const SoundDeviceInfo& request, int32_t sourceWeight,
                                        int32_t versionWeight, int32_t extensionWeight) const;

    const std::vector<SoundDeviceInfo>& devices() const { return entries; }

    static constexpr int32_t kMaxProbedSources = 256;

private:
    void addList(const char* list);
    bool probe(ALCdevice* device, SoundDeviceInfo& info);
    int32_t measureSources();

    OpenALLibrary* library;
    std::vector<SoundDeviceInfo> entries;
};

// 0, 1 or 2 from an ALC version.
int32_t versionClassOf(int32_t major, int32_t minor);

}  // namespace Kestra
