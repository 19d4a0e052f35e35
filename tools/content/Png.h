// PNG in and out for the content compiler and the test screenshots: 8-bit RGBA, top row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Content {

struct RgbaImage {
    int width = 0;
    int height = 0;
    // Four bytes a pixel, rows from the top.
    std::vector<uint8_t> pixels;
};

// How hard the writer compresses: Small for what is shipped, Fast (several times sooner, files
// larger) for pictures written only to be looked at, such as the tests' screenshots.
enum class PngCompression { Small, Fast };
// An 8-bit RGBA non-interlaced PNG; empty when the image is empty or does not fit its size.
std::vector<uint8_t> writePng(const RgbaImage& image, PngCompression compression = PngCompression::Small);
// Any PNG, converted to 8-bit RGBA. False, with the reason, when it cannot be decoded.
bool readPng(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error);

// What the file's header says.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;  // 6 is RGBA
    int interlace = 0;   // 0 none, 1 Adam7
};
bool readPngHeader(const std::vector<uint8_t>& bytes, PngHeader& header);

}  // namespace Content
