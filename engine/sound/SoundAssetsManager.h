// The sound-asset factory interface: sounds from files, and positioned sources and listeners.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Kestra {

class Sound;
class SoundListener;
class SoundSource;
class FileHandle;

class SoundAssetsManager {
public:
    virtual ~SoundAssetsManager() = default;
    virtual SoundListener* createListener() = 0;
    virtual SoundSource* createSource(int32_t value, float range) = 0;
    // A new sound from a pack path (no extension), or null; the caller owns it.
    virtual Sound* openSound(const std::string& path, bool decodeAll) = 0;
    // The same from a handle the caller opened; the sound takes the handle over. Null (and the
    // handle stays with the caller) when it is missing, not open or neither WAV nor Ogg.
    virtual Sound* openStream(std::unique_ptr<FileHandle>& handle, bool decodeAll)
    {
        (void)handle;
        (void)decodeAll;
        return nullptr;
    }
};

}  // namespace Kestra
