// Picture decoding shared by the engine, the content compiler and the launcher: PNG, BMP and baseline JPEG.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Kestra {

// The largest side, in pixels, that any picture may have.
constexpr int kMaxImageSide = 8192;

struct ImageDecodeOptions {
    // Four channels, red, green, blue and alpha, whatever the file holds.
    bool rgba = false;
    // The bottom row first, as OpenGL textures store an image whose top has v = 1.
    bool bottomUp = false;
    // Wider or taller pictures are refused before their pixels are read.
    int maxSide = kMaxImageSide;
};

struct DecodedImage {
    int width = 0;
    int height = 0;
    // What the file holds: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA (a PNG's transparent colour
    // counts as alpha).
    int fileChannels = 0;
    // Bytes a pixel in pixels: fileChannels, or 4 with ImageDecodeOptions::rgba.
    int channels = 0;
    // Rows of width * channels bytes without padding.
    std::unique_ptr<uint8_t[]> pixels;

    size_t size() const { return size_t(width) * size_t(height) * size_t(channels); }
};

// Decodes a whole PNG (any kind libpng reads; ancillary chunks other than transparency are
// ignored), an uncompressed or RLE BMP, or a baseline JPEG (grey or colour), told apart by their
// first bytes. False, with a short reason and out left empty, for anything else: an unknown or
// damaged format, a cut file, a progressive JPEG, or a side of 0 or above options.maxSide.
bool decodeImage(const uint8_t* bytes, size_t length, const ImageDecodeOptions& options, DecodedImage& out,
                 std::string& error);

}  // namespace Kestra
