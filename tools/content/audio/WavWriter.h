// Writes RIFF WAVE files: PCM with a 16-byte "fmt " chunk, or the 40-byte extensible form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Content {

struct WavSpec {
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    // 8 (unsigned) or 16 (signed little-endian).
    uint16_t bitsPerSample = 16;
    // Tag 0xFFFE with cbSize 22, the valid bits, this channel mask and the PCM sub-format.
    bool extensible = false;
    uint32_t channelMask = 0;
};

// "RIFF", the size, "WAVE", the "fmt " chunk, then a "data" chunk with exactly these bytes (and a
// pad byte when their count is odd).
std::vector<uint8_t> writeWav(const WavSpec& spec, const uint8_t* samples, size_t size);

// 16-bit PCM from interleaved samples.
std::vector<uint8_t> writeWav16(const std::vector<int16_t>& interleaved, uint16_t channels, uint32_t sampleRate);

}  // namespace Content
