// The RIFF WAVE writer.
#include "tools/content/audio/WavWriter.h"

#include <cstring>

namespace Content {

namespace {

// Builds a WAVE file in memory by appending to one byte vector, low byte first. writeWav16 splits
// signed samples into bytes and hands them to writeWav, which appends the header and data in file
// order and then goes back to fill in the total size.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putId(std::vector<uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(id[i]));
}

// KSDATAFORMAT_SUBTYPE_PCM.
const uint8_t kPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

std::vector<uint8_t> writeWav(const WavSpec& spec, const uint8_t* samples, size_t size)
{
    // Bytes in one frame over all channels: 2 channels of 16 bits give 4.
    const uint32_t blockAlign = uint32_t(spec.channels) * spec.bitsPerSample / 8;
    const uint32_t fmtSize = spec.extensible ? 40 : 16;
    std::vector<uint8_t> out;
    putId(out, "RIFF");
    // Holds the place of the size, which is patched at offset 4 once everything is written.
    put32(out, 0);
    putId(out, "WAVE");
    putId(out, "fmt ");
    put32(out, fmtSize);
    put16(out, spec.extensible ? 0xFFFE : 1);
    put16(out, spec.channels);
    put32(out, spec.sampleRate);
    put32(out, spec.sampleRate * blockAlign);
    put16(out, blockAlign);
    put16(out, spec.bitsPerSample);
    if (spec.extensible) {
        put16(out, 22);
        put16(out, spec.bitsPerSample);
        put32(out, spec.channelMask);
        for (uint8_t b : kPcmGuid)
            out.push_back(b);
    }
    putId(out, "data");
    put32(out, uint32_t(size));
    if (size) {
        const size_t at = out.size();
        out.resize(at + size);
        std::memcpy(out.data() + at, samples, size);
    }
    // The pad byte keeps the chunk's length even; it counts in the RIFF size but not in the data
    // size above.
    if (size & 1)
        out.push_back(0);
    // Leaves out the id and the size field themselves: a plain header with 4 data bytes is 48
    // bytes long and stores 40.
    const uint32_t riffSize = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(riffSize >> (8 * i));
    return out;
}

std::vector<uint8_t> writeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(interleaved.size() * 2);
    for (int16_t s : interleaved) {
        bytes.push_back(uint8_t(uint16_t(s)));
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
    }
    WavSpec spec;
    spec.channels = channels;
    spec.sampleRate = sampleRate;
    return writeWav(spec, bytes.data(), bytes.size());
}

}  // namespace Content
