// An Ogg Vorbis sound: decoded on demand through vorbisfile, or all at once into memory.
#pragma once
#include "engine/sound/Sound.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestra {

class FileHandle;

class OggSoundFile : public Sound {
    KESTRA_DECLARE_TYPE()

public:
    // Takes the handle over. A stream vorbisfile cannot open, or of an unsupported channel count,
    // is an empty sound (size 0). With decodeAll the whole sound is decoded now and the handle
    // released; `size` is then the bytes actually decoded.
    OggSoundFile(std::unique_ptr<FileHandle> handle, bool decodeAll);
    ~OggSoundFile() override;

    // Writes up to `length` bytes of 16-bit little-endian PCM from byte `position` into
    // `destination`; answers the bytes written (0 at the end or on a decoder error).
    int32_t decode(uint32_t position, void* destination, int32_t length);

    const std::string& formatName() const { return formatName_; }
    int32_t sampleRate() const { return sampleRate_; }
    uint32_t size() const { return size_; }
    int32_t channels() const { return channels_; }
    int32_t bytesPerFrame() const { return bytesPerFrame_; }
    // Whether vorbisfile opened the stream (and still holds it).
    bool isOpen() const { return opened; }
    OggVorbis_File* decoder() { return opened ? &file : nullptr; }

private:
    int32_t decodeStream(uint32_t position, uint8_t* destination, int32_t length);

    std::unique_ptr<FileHandle> handle;
    std::vector<uint8_t> pcm;
    std::string formatName_;
    OggVorbis_File file{};
    bool opened = false;
    bool decodeAll;
    int32_t channels_ = 0;
    int32_t bytesPerFrame_ = 0;
    uint32_t size_ = 0;
    int32_t sampleRate_ = 0;
    int64_t frames = 0;
};

}  // namespace Kestra
