// Opening sound files by their first four bytes.
#include "engine/sound/PCSoundAssetsManager.h"

#include "engine/files/FilesystemManager.h"
#include "engine/platform/LogSink.h"
#include "engine/sound/OggSoundFile.h"
#include "engine/sound/SoundSource.h"
#include "engine/sound/WavFormat.h"
#include "engine/sound/WavSoundFile.h"


namespace Kestra {

// Builds sounds, sources and listeners for the game. openSound turns a path into a file handle and
// passes it to openStream, which reads four bytes, rewinds and lets the matching sound class take
// the handle over. Ogg sounds do not need the OpenAL binding here, so they still open without it.
SoundListener* PCSoundAssetsManager::createListener()
{
    return al ? new OALSoundListener(al) : nullptr;
}

SoundSource* PCSoundAssetsManager::createSource(int32_t value, float range)
{
    return al ? new OALSoundSource("soundSource", value, range, al) : nullptr;
}

Sound* PCSoundAssetsManager::openSound(const std::string& path, bool decodeAll)
{
    if (!filesystem)
        return nullptr;
    std::unique_ptr<FileHandle> handle = filesystem->open(path, ModeRead, SourcePack);
    if (!handle) {
        Platform::logf(Platform::LogStream::Output, "Could not open file: [path : %s]\n", path.c_str());
        return nullptr;
    }
    Sound* sound = openStream(handle, decodeAll);
    if (!sound)
        Platform::logf(Platform::LogStream::Output, "Unusable sound file: [path : %s]\n", path.c_str());
    return sound;
}

// Ownership moves only after the magic has matched: a null result before that leaves the handle
// with the caller, possibly four bytes in. Once moved, an unusable sound is deleted together with
// its handle.
Sound* PCSoundAssetsManager::openStream(std::unique_ptr<FileHandle>& handle, bool decodeAll)
{
    if (!handle || !handle->isOpen())
        return nullptr;
    uint8_t magic[4] = {};
    if (handle->read(magic, 4) != 4)
        return nullptr;
    if (isRiffMagic(magic)) {
        if (!al)
            return nullptr;
        // Undoes the magic read, so the sound gets the file from its first byte.
        handle->seek(0, SeekStart);
        auto* wav = new WavSoundFile(std::move(handle), al);
        if (wav->usable())
            return wav;
        delete wav;
        return nullptr;
    }
    if (isOggMagic(magic)) {
        handle->seek(0, SeekStart);
        auto* ogg = new OggSoundFile(std::move(handle), decodeAll);
        if (ogg->size() > 0)
            return ogg;
        delete ogg;
        return nullptr;
    }
    return nullptr;
}

}  // namespace Kestra
