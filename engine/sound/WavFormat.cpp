// The RIFF WAVE chunk walk and format names.
#include "engine/sound/WavFormat.h"

#include <cctype>
#include <cstring>

namespace Kestra {

namespace {

// Finds the format and sample bytes of a RIFF WAVE file held in memory and picks the OpenAL format
// name that fits them. parseWav() walks the chunks and copies the format fields raw into a
// WavLayout; the accessors decode them on demand at fixed little-endian offsets, and
// wavFormatName() chooses a name from the decoded values. Nothing here keeps state between calls.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// overflow a signed int.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool sameId(const uint8_t* id, const char* text)
{
    for (int i = 0; i < 4; ++i)
        if (std::tolower(id[i]) != std::tolower(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;

}  // namespace

uint16_t WavLayout::formatTag() const { return u16(formatChunk); }
uint16_t WavLayout::channels() const { return u16(formatChunk + 2); }
uint32_t WavLayout::sampleRate() const { return u32(formatChunk + 4); }
uint16_t WavLayout::bitsPerSample() const { return u16(formatChunk + 14); }
// The mask lies past the 16 bytes a PCM chunk fills, so it is read only for the extensible kind.
uint32_t WavLayout::channelMask() const { return formatKind == 2 ? u32(formatChunk + 20) : 0; }

bool isRiffMagic(const uint8_t magic[4]) { return sameId(magic, "RIFF"); }
bool isOggMagic(const uint8_t magic[4]) { return sameId(magic, "OggS"); }

WavLayout parseWav(const uint8_t* bytes, size_t size)
{
    WavLayout layout;
    uint64_t at = 12;
    while (bytes && at + 8 <= size) {
        const uint8_t* id = bytes + at;
        uint64_t chunkSize = u32(bytes + at + 4);
        uint64_t contents = at + 8;
        uint64_t available = size - contents;
        if (sameId(id, "fmt ")) {
            // Two bytes are the least needed to read the tag; the upper limit is the size of
            // formatChunk.
            if (chunkSize <= 40 && chunkSize <= available && chunkSize >= 2) {
                uint16_t tag = u16(bytes + contents);
                if (tag == kTagPcm && chunkSize >= 16) {
                    // Clears what an earlier extensible chunk may have left beyond the first 16
                    // bytes.
                    std::memset(layout.formatChunk, 0, sizeof layout.formatChunk);
                    std::memcpy(layout.formatChunk, bytes + contents, 16);
                    layout.formatKind = 1;
                } else if (tag == kTagExtensible && chunkSize == 40) {
                    std::memcpy(layout.formatChunk, bytes + contents, 40);
                    layout.formatKind = 2;
                }
            }
        } else if (sameId(id, "data")) {
            layout.hasData = true;
            layout.dataOffset = uint32_t(contents);
            layout.dataSize = uint32_t(chunkSize < available ? chunkSize : available);
        }
        // A 5-byte chunk whose header is at 12 has its contents at 20, so the next header is
        // looked for at 20 + 5 + 1 = 26.
        at = contents + chunkSize + (chunkSize & 1);
    }
    if (layout.formatKind != 0) {
        uint32_t frame = uint32_t(layout.channels()) * (layout.bitsPerSample() / 8u);
        // 16-bit stereo has 4-byte frames, so 10 bytes are cut to 8. Fewer than 8 bits or no
        // channels give a frame of 0, which must not reach the modulo.
        if (frame > 0)
            layout.dataSize -= layout.dataSize % frame;
    }
    return layout;
}

std::string wavFormatName(const WavLayout& layout)
{
    const uint16_t c = layout.channels();
    const uint16_t b = layout.bitsPerSample();
    const uint32_t m = layout.channelMask();
    if (b != 8 && b != 16)
        return "AL_FORMAT_UNKNOWN";
    const char* depth = b == 16 ? "16" : "8";
    if (layout.formatKind == 1) {
        if (c == 1)
            return std::string("AL_FORMAT_MONO") + depth;
        if (c == 2)
            return std::string("AL_FORMAT_STEREO") + depth;
        if (c == 4 && b == 16)
            return "AL_FORMAT_QUAD16";
    } else if (layout.formatKind == 2) {
        // Each mask accepted in this branch sets as many bits as there are channels: 0x13F has
        // seven for c == 7.
        if (c == 1 && m == 4)
            return std::string("AL_FORMAT_MONO") + depth;
        if (c == 2 && m == 3)
            return std::string("AL_FORMAT_STEREO") + depth;
        if (b == 16) {
            if (c == 2 && m == 0x30)
                return "AL_FORMAT_REAR16";
            if (c == 4 && m == 0x33)
                return "AL_FORMAT_QUAD16";
            if (c == 6 && m == 0x3F)
                return "AL_FORMAT_51CHN16";
            if (c == 7 && m == 0x13F)
                return "AL_FORMAT_61CHN16";
            if (c == 8 && m == 0x63F)
                return "AL_FORMAT_71CHN16";
        }
    }
    return "AL_FORMAT_UNKNOWN";
}

}  // namespace Kestra
