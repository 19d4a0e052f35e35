// Decoding Ogg Vorbis through vorbisfile over the engine's file handles.
#include "engine/sound/OggSoundFile.h"

#include "engine/files/FileHandle.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Kestra {

// Turns an Ogg Vorbis stream into 16-bit PCM addressed by byte position. The callbacks let
// vorbisfile read through a FileHandle, and the constructor derives format, frame size and length
// from the stream. decode() then either copies from memory, when everything was decoded up front,
// or goes through decodeStream(), which seeks and reads on demand. The on-demand path shares one
// decoder position among all callers.
KESTRA_DEFINE_TYPE(OggSoundFile, Sound)

namespace {

size_t readCallback(void* destination, size_t itemSize, size_t items, void* source)
{
    auto* handle = static_cast<FileHandle*>(source);
    if (itemSize == 0 || items == 0)
        return 0;
    // The handle counts in int32_t, so larger requests are cut short; vorbisfile accepts short
    // reads and takes 0 as the end of data.
    size_t wanted = std::min<size_t>(itemSize * items, size_t(std::numeric_limits<int32_t>::max()));
    int32_t got = handle->read(destination, int32_t(wanted));
    return got > 0 ? size_t(got) / itemSize : 0;
}

// vorbisfile wants 0 on success and -1 on failure. Every origin becomes an absolute position, so
// the handle's own reading of a distance from the end does not matter.
int seekCallback(void* source, ogg_int64_t offset, int origin)
{
    auto* handle = static_cast<FileHandle*>(source);
    int64_t base;
    switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = handle->tell(); break;
    case SEEK_END: base = handle->size(); break;
    default: return -1;
    }
    // For example, an offset of -100 from the end of a 1000-byte file gives 900.
    int64_t target = base + offset;
    if (base < 0 || target < 0 || target > handle->size())
        return -1;
    handle->seek(int32_t(target), SeekStart);
    return handle->tell() == target ? 0 : -1;
}

long tellCallback(void* source)
{
    return static_cast<FileHandle*>(source)->tell();
}

// Vorbis orders 5.1 as FL, FC, FR, RL, RR, LFE; OpenAL as FL, FR, FC, LFE, RL, RR.
void reorderSurround(uint8_t* bytes, int32_t length)
{
    static const int kFrom[6] = {0, 2, 1, 5, 3, 4};
    for (int32_t at = 0; at + 12 <= length; at += 12) {
        // The frame is copied first because the reordering is done in place. Output channel 3
        // (LFE) takes input channel 5, so bytes 10 and 11 move to 6 and 7.
        uint8_t frame[12];
        std::memcpy(frame, bytes + at, 12);
        for (int ch = 0; ch < 6; ++ch)
            std::memcpy(bytes + at + 2 * ch, frame + 2 * kFrom[ch], 2);
    }
}

}  // namespace

OggSoundFile::OggSoundFile(std::unique_ptr<FileHandle> fileHandle, bool decodeAll)
    : handle(std::move(fileHandle)), decodeAll(decodeAll)
{
    if (!handle || !handle->isOpen())
        return;
    handle->seek(0, SeekStart);
    // There is no close callback because the unique_ptr owns the handle; ov_clear must not close
    // it too.
    ov_callbacks callbacks{readCallback, seekCallback, nullptr, tellCallback};
    if (ov_open_callbacks(handle.get(), &file, nullptr, 0, callbacks) != 0)
        return;
    opened = true;
    vorbis_info* info = ov_info(&file, -1);
    if (!info)
        return;
    sampleRate_ = int32_t(info->rate);
    channels_ = info->channels;
    switch (channels_) {
    case 1: formatName_ = "AL_FORMAT_MONO16"; break;
    case 2: formatName_ = "AL_FORMAT_STEREO16"; break;
    case 4: formatName_ = "AL_FORMAT_QUAD16"; break;
    case 6: formatName_ = "AL_FORMAT_51CHN16"; break;
    default: formatName_ = "AL_FORMAT_UNKNOWN"; break;
    }
    if (formatName_ == "AL_FORMAT_UNKNOWN")
        return;
    bytesPerFrame_ = 2 * channels_;
    ogg_int64_t total = ov_pcm_total(&file, -1);
    frames = total > 0 ? total : 0;
    // Computed in 64 bits, then capped to whole frames: for stereo, with 4 bytes a frame, the cap
    // is 2147483644.
    uint64_t bytes = uint64_t(frames) * uint64_t(bytesPerFrame_);
    // Positions are 32-bit: a longer stream plays its first 2 GiB.
    size_ = uint32_t(std::min<uint64_t>(bytes, uint64_t(std::numeric_limits<int32_t>::max()) / bytesPerFrame_ * bytesPerFrame_));
    if (!decodeAll)
        return;
    pcm.resize(size_);
    uint32_t filled = 0;
    // Requests are trimmed to whole frames, so the loop advances by what came back: a 5.1 request
    // of 1048576 bytes yields at most 1048572.
    while (filled < size_) {
        int32_t n = decodeStream(filled, pcm.data() + filled, int32_t(std::min<uint32_t>(size_ - filled, 1u << 20)));
        if (n <= 0)
            break;
        filled += uint32_t(n);
    }
    // If the decoder stopped early, the size shrinks to match, so decode() cannot read past the
    // data.
    pcm.resize(filled);
    size_ = filled;
    ov_clear(&file);
    opened = false;
    handle.reset();
}

OggSoundFile::~OggSoundFile()
{
    if (opened)
        ov_clear(&file);
}

int32_t OggSoundFile::decode(uint32_t position, void* destination, int32_t length)
{
    if (!destination || length <= 0 || position >= size_ || bytesPerFrame_ == 0)
        return 0;
    if (decodeAll) {
        int32_t count = int32_t(std::min<uint32_t>(uint32_t(length), size_ - position));
        std::memcpy(destination, pcm.data() + position, size_t(count));
        return count;
    }
    return decodeStream(position, static_cast<uint8_t*>(destination), length);
}

int32_t OggSoundFile::decodeStream(uint32_t position, uint8_t* destination, int32_t length)
{
    if (!opened || bytesPerFrame_ == 0)
        return 0;
    // Whole frames only, so a 5.1 frame is never split between two calls.
    length -= length % bytesPerFrame_;
    ogg_int64_t frame = position / uint32_t(bytesPerFrame_);
    // Reading on from the last position skips the seek, which is costly; a loop or another reader
    // of the same sound triggers it.
    if (ov_pcm_tell(&file) != frame && ov_pcm_seek(&file, frame) != 0)
        return 0;
    int32_t written = 0;
    int section = 0;
    // ov_read returns at most one decoded packet per call, so filling the request takes many
    // calls. An error after some data still returns that data.
    while (written < length) {
        long n = ov_read(&file, reinterpret_cast<char*>(destination) + written, length - written, 0, 2, 1, &section);
        if (n <= 0)
            break;
        written += int32_t(n);
    }
    if (channels_ == 6)
        reorderSurround(destination, written);
    return written;
}

}  // namespace Kestra
