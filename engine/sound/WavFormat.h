// The RIFF WAVE layout: the chunk walk that finds the format and the sample data, and the OpenAL
// format name for them. Pure functions over bytes in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestra {

struct WavLayout {
    // 0 none found, 1 PCM (tag 1), 2 extensible (tag 0xFFFE).
    int32_t formatKind = 0;
    // The "fmt " chunk as stored: 16 bytes for PCM, 40 for extensible, zeros after.
    uint8_t formatChunk[40] = {};
    // The sample bytes: within the file, and whole frames when the format is known.
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    bool hasData = false;

    uint16_t formatTag() const;
    uint16_t channels() const;
    uint32_t sampleRate() const;
    uint16_t bitsPerSample() const;
    uint32_t channelMask() const;  // extensible only, else 0
};

// Walks the chunks after the 12-byte RIFF header. A "fmt " chunk counts only when it is whole and
// holds every field its format uses (16 bytes for PCM, 40 for extensible); one larger than 40
// bytes is skipped. A "data" size is cut to the bytes the file holds. Odd chunks have a pad byte.
WavLayout parseWav(const uint8_t* bytes, size_t size);

// "AL_FORMAT_MONO16" and so on; "AL_FORMAT_UNKNOWN" for anything OpenAL would not play as
// stored (no format, 24 or 32 bits, unknown channel layouts).
std::string wavFormatName(const WavLayout& layout);

// True for "RIFF" or "OggS", ignoring case.
bool isRiffMagic(const uint8_t magic[4]);
bool isOggMagic(const uint8_t magic[4]);

}  // namespace Kestra
