// PNG through libpng's simplified interface.
#include "tools/content/Png.h"

#include <algorithm>
#include <memory>
#include <png.h>

namespace Content {

namespace {
// Converts between PNG bytes and RGBA images through libpng, and can read the header fields
// straight from the bytes without decoding. Failures come back as an empty result or false.
// Decoding checks this pixel limit once the header is parsed, before memory for the pixels is
// taken.
constexpr uint64_t kMaxPixels = uint64_t(8192) * 8192;
}  // namespace

std::vector<uint8_t> writePng(const RgbaImage& image, PngCompression compression)
{
    // libpng gets no buffer length and reads by width and height, so the size must match exactly:
    // 2 x 3 pixels need 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
        return {};
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width);
    info.height = static_cast<png_uint_32>(image.height);
    info.format = PNG_FORMAT_RGBA;
    if (compression == PngCompression::Fast)
        info.flags = PNG_IMAGE_FLAG_FAST;
    // Written once into room for the largest PNG the image can give (left uninitialised: it is
    // several times the image's size).
    const png_alloc_size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(info);
    std::unique_ptr<uint8_t[]> room(new uint8_t[capacity]);
    // Goes in as the room available and comes back as the bytes written.
    png_alloc_size_t size = capacity;
    if (!png_image_write_to_memory(&info, room.get(), &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    return std::vector<uint8_t>(room.get(), room.get() + size);
}

bool readPng(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error)
{
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&info, bytes.data(), bytes.size())) {
        error = info.message;
        return false;
    }
    // Limits the area, not each side: 16384 x 4096 just passes. The 64-bit product cannot wrap.
    if (uint64_t(info.width) * info.height > kMaxPixels) {
        error = "larger than 8192 x 8192 pixels";
        png_image_free(&info);
        return false;
    }
    // Must follow the begin call, which fills in the file's own format; PNG_IMAGE_SIZE and the
    // conversion both go by this value.
    info.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(info));
    if (!png_image_finish_read(&info, nullptr, pixels.data(), 0, nullptr)) {
        error = info.message;
        png_image_free(&info);
        return false;
    }
    image.width = static_cast<int>(info.width);
    image.height = static_cast<int>(info.height);
    image.pixels = std::move(pixels);
    return true;
}

bool readPngHeader(const std::vector<uint8_t>& bytes, PngHeader& header)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8) and the whole IHDR chunk (4 + 4 + 13 + 4), which keeps every
    // fixed index below in range.
    if (bytes.size() < 33 || !std::equal(signature, signature + 8, bytes.begin()))
        return false;
    if (std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return false;
    // PNG numbers have the high byte first: 00 00 01 00 is 256.
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    header.width = word(16);
    header.height = word(20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    header.interlace = bytes[28];
    return true;
}

}  // namespace Content
