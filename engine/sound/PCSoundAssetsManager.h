// The sound-asset factory of this platform: WAV and Ogg Vorbis sounds told apart by their first
// four bytes, and OpenAL sources and listeners.
#pragma once
#include "engine/sound/SoundAssetsManager.h"

namespace Kestra {

class FilesystemManager;
class OpenALLibrary;

class PCSoundAssetsManager : public SoundAssetsManager {
public:
    // Files come from `filesystem`'s pack archives; WAV buffers and sources need the OpenAL
    // binding, so without one (the game runs silent) WAV sounds, sources and the listener are null.
    PCSoundAssetsManager(FilesystemManager* filesystem, OpenALLibrary* al) : filesystem(filesystem), al(al) {}

    SoundListener* createListener() override;
    SoundSource* createSource(int32_t value, float range) override;
    // Null, with a line on standard output, for a missing file or one that would play nothing
    // (an unknown format, samples OpenAL refuses, an Ogg stream that does not decode).
    Sound* openSound(const std::string& path, bool decodeAll) override;
    Sound* openStream(std::unique_ptr<FileHandle>& handle, bool decodeAll) override;

private:
    FilesystemManager* filesystem;
    OpenALLibrary* al;
};

}  // namespace Kestra
