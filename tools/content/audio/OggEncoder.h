// Encodes PCM as Ogg Vorbis with libvorbisenc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Content {

// Interleaved samples from -1 to 1, variable bit rate at `quality` (-0.1 to 1). The stream's
// serial number is given, so the same input always gives the same bytes. False, with `error`
// set, when the encoder refuses the settings.
bool encodeOggVorbis(const std::vector<float>& interleaved, int channels, int sampleRate, float quality,
                     uint32_t serial, std::vector<uint8_t>& out, std::string& error);

}  // namespace Content
