// The picture decoder: PNG kinds, BMP and JPEG, channels and row order, and refused files (cut
// at every length, forged sizes, unknown formats).
#include "engine/platform/ImageDecoder.h"

#include <SDL.h>
#include <csetjmp>
#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <vector>

using namespace Kestra;

namespace {

using Bytes = std::vector<uint8_t>;

// A PNG written through libpng's full interface; rows are packed as the kind stores them.
Bytes pngOfKind(int width, int height, int colourType, int bitDepth, bool interlaced, const Bytes& rows,
                bool transparentFirstEntry = false)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so both structs are freed here. The
    // empty result tells the caller that no picture was made.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // The callback gets `&out` back through png_get_io_ptr and appends each piece, so the whole
    // file grows in memory.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before the picture is written. Two entries are enough for one-bit
    // indices: 0 is (10, 20, 30) and 1 is (255, 128, 0).
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{10, 20, 30}, {255, 128, 0}};
        png_set_PLTE(png, info, palette, 2);
        // A transparency list of one gives entry 0 the alpha 7. Entries past the end of the list
        // stay opaque, so entry 1 keeps 255.
        png_byte alpha[1] = {7};
        if (transparentFirstEntry)
            png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    std::vector<png_bytep> pointers(static_cast<size_t>(height));
    // The stride comes from the bytes given, not from width and depth, so one rule serves each
    // kind. Two rows of one-bit pixels in 2 bytes give a stride of 1, and two rows of 16-bit RGB
    // in 24 bytes give 12. The height must not be zero.
    const size_t stride = rows.size() / size_t(height);
    for (int y = 0; y < height; ++y)
        pointers[size_t(y)] = const_cast<png_bytep>(&rows[size_t(y) * stride]);
    png_set_rows(png, info, pointers.data());
    // Writes header, rows and end in one call and makes the interlace passes itself. It reads the
    // rows through borrowed pointers, so `pointers` and `rows` must live until it returns.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A BMP written by SDL from RGBA rows: 24-bit without alpha, 32-bit with it.
Bytes bmpOf(int width, int height, const Bytes& rgba, bool alpha)
{
    // The surface borrows the pixels of `rgba` instead of copying them, so it must be freed while
    // they still exist. RGBA32 means the byte order R, G, B, A on any processor.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* surface = alpha ? source : SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_BGR24, 0);
    // Four bytes a pixel is the larger of the two kinds, and 1024 more leaves room for the
    // headers. The 64 x 32 card gets 8192 + 1024 = 9216 bytes.
    Bytes out(size_t(width) * size_t(height) * 4 + 1024);
    SDL_RWops* memory = SDL_RWFromMem(out.data(), int(out.size()));
    EXPECT_EQ(SDL_SaveBMP_RW(surface, memory, 0), 0) << SDL_GetError();
    // After saving, the stream stands at the end of the file, so its position is the file's
    // length. It must be read before the close, and the cut tests rely on a size without spare
    // bytes.
    out.resize(size_t(SDL_RWtell(memory)));
    SDL_RWclose(memory);
    // With alpha both names mean the same surface, which must be freed only once.
    if (surface != source)
        SDL_FreeSurface(surface);
    SDL_FreeSurface(source);
    return out;
}

// A JPEG of RGB or grey rows at quality 100; progressive on request.
Bytes jpegOf(int width, int height, int components, const Bytes& rows, bool progressive = false)
{
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from null and 0 makes libjpeg allocate the buffer and enlarge it as needed. It then
    // belongs to this function, which releases it with free.
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = components;
    jpeg.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. Quality and progression
    // change what the defaults set, so they come after.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < jpeg.image_height) {
        // Rows are packed without padding, and each write moves next_scanline on. For 64 RGB
        // pixels a row, row 2 starts at 2 * 64 * 3 = 384.
        JSAMPROW row = const_cast<JSAMPROW>(&rows[size_t(jpeg.next_scanline) * size_t(width) * size_t(components)]);
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // The copy waits for jpeg_finish_compress, which writes out the last bytes and sets the final
    // pointer and size.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// 64 x 32: red, green, blue and white squares of 16 pixels on top, grey below (blocks JPEG keeps).
constexpr int kCardWidth = 64;
// Both sides are multiples of 16, the block size libjpeg uses by default when it halves the colour
// resolution. Each block therefore holds one flat colour, which the lossy coding hardly moves.
constexpr int kCardHeight = 32;
const std::array<uint8_t, 4> kCardColours[] = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

Bytes testCard()
{
    Bytes rgba;
    for (int y = 0; y < kCardHeight; ++y)
        for (int x = 0; x < kCardWidth; ++x) {
            // At (40, 3) the index is 40 / 16 = 2, the blue square. From row 16 down the index is
            // not used and the pixel is grey.
            const auto& c = y < 16 ? kCardColours[x / 16] : std::array<uint8_t, 4>{128, 128, 128, 255};
            rgba.insert(rgba.end(), c.begin(), c.end());
        }
    return rgba;
}

// Keeps the first three bytes of every four, so {1, 2, 3, 4, 5, 6, 7, 8} becomes {1, 2, 3, 5, 6,
// 7}. The input must hold whole pixels.
Bytes dropAlpha(const Bytes& rgba)
{
    Bytes rgb;
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    return rgb;
}

ImageDecodeOptions rgbaOptions(bool bottomUp = false)
{
    ImageDecodeOptions options;
    options.rgba = true;
    options.bottomUp = bottomUp;
    return options;
}

// Needs an image decoded to four channels, with its rows packed, and does not check the
// coordinates. `y` counts rows as they are stored, so in a bottom-up image row 0 is the picture's
// lowest.
std::array<uint8_t, 4> pixelAt(const DecodedImage& image, int x, int y)
{
    const uint8_t* p = image.pixels.get() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Rewrites a PNG's header size and its checksum, as a forger would.
Bytes withPngSize(Bytes png, uint32_t width, uint32_t height)
{
    // The width is at bytes 16 to 19 and the height at 20 to 23, highest byte first: 8193 becomes
    // 00 00 20 01.
    for (int i = 0; i < 4; ++i) {
        png[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
        png[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
    // stored at byte 29. With the old checksum the file could be refused as damaged before its
    // size is looked at.
    const uint32_t crc = uint32_t(crc32(0, &png[12], 17));
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

}  // namespace

// Each file is decoded twice, once with the default options, which keep the file's own channels,
// and once as RGBA, where a missing alpha becomes 255. Either way a channel comes out as one byte,
// whether the file stores 1, 8 or 16 bits.
TEST(ImageDecoder, PngKindsDecodeToTheirOwnChannelsOrToRgba)
{
    // Two by two; the first pixel, then the last.
    const struct {
        const char* what;
        int colourType;
        int bitDepth;
        bool interlaced;
        bool transparent;
        // With one bit a pixel, 0x80 is the row 1, 0 and 0x40 the row 0, 1. That is why both the
        // first and the last pixel of "grey 1" are white, and both of "palette" are entry 0.
        Bytes rows;
        // Counted after the palette lookup: 3 for plain palette colours, 4 when an entry has its
        // own alpha.
        int fileChannels;
        Bytes firstAsStored;
        std::array<uint8_t, 4> firstRgba;
        std::array<uint8_t, 4> lastRgba;
    } cases[] = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, {0, 85, 170, 255}, 1, {0}, {0, 0, 0, 255},
         {255, 255, 255, 255}},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, {0x80, 0x40}, 1, {255}, {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, {9, 1, 9, 2, 9, 3, 9, 4}, 2, {9, 1}, {9, 9, 9, 1},
         {9, 9, 9, 4}},
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3, {1, 2, 3},
         {1, 2, 3, 255}, {10, 11, 12, 255}},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, false, Bytes(24, 0xFF), 3, {255, 255, 255}, {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {"RGBA interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4, {1, 2, 3, 4}, {1, 2, 3, 4}, {13, 14, 15, 16}},
        {"palette", PNG_COLOR_TYPE_PALETTE, 1, false, false, {0x40, 0x80}, 3, {10, 20, 30}, {10, 20, 30, 255},
         {10, 20, 30, 255}},
        {"palette with a transparent entry", PNG_COLOR_TYPE_PALETTE, 8, false, true, {0, 1, 1, 0}, 4,
         {10, 20, 30, 7}, {10, 20, 30, 7}, {10, 20, 30, 7}},
    };
    for (const auto& c : cases) {
        const Bytes png = pngOfKind(2, 2, c.colourType, c.bitDepth, c.interlaced, c.rows, c.transparent);
        ASSERT_FALSE(png.empty()) << c.what;
        DecodedImage asStored;
        std::string error;
        ASSERT_TRUE(decodeImage(png.data(), png.size(), {}, asStored, error)) << c.what << ": " << error;
        EXPECT_EQ(asStored.fileChannels, c.fileChannels) << c.what;
        ASSERT_EQ(asStored.channels, c.fileChannels) << c.what;
        // Compares one pixel, as many bytes as there are channels. The assertion before it keeps
        // this range equal in length to the expected bytes.
        EXPECT_EQ(Bytes(asStored.pixels.get(), asStored.pixels.get() + asStored.channels), c.firstAsStored) << c.what;

        DecodedImage rgba;
        ASSERT_TRUE(decodeImage(png.data(), png.size(), rgbaOptions(), rgba, error)) << c.what << ": " << error;
        ASSERT_EQ(rgba.channels, 4) << c.what;
        // The file's own channel count is still reported when the pixels were widened to four.
        EXPECT_EQ(rgba.fileChannels, c.fileChannels) << c.what;
        EXPECT_EQ(rgba.width, 2);
        EXPECT_EQ(rgba.height, 2);
        EXPECT_EQ(pixelAt(rgba, 0, 0), c.firstRgba) << c.what;
        EXPECT_EQ(pixelAt(rgba, 1, 1), c.lastRgba) << c.what;
    }
}

TEST(ImageDecoder, BmpAndJpegPicturesDecodeWithTheirRowsInEitherOrder)
{
    const Bytes card = testCard();
    const struct {
        const char* what;
        Bytes bytes;
        int fileChannels;
        int tolerance;  // JPEG is lossy
    } cases[] = {
        {"24-bit BMP", bmpOf(kCardWidth, kCardHeight, card, false), 3, 0},
        {"32-bit BMP", bmpOf(kCardWidth, kCardHeight, card, true), 4, 0},
        {"colour JPEG", jpegOf(kCardWidth, kCardHeight, 3, dropAlpha(card)), 3, 8},
    };
    for (const auto& c : cases) {
        for (bool bottomUp : {false, true}) {
            DecodedImage image;
            std::string error;
            ASSERT_TRUE(decodeImage(c.bytes.data(), c.bytes.size(), rgbaOptions(bottomUp), image, error))
                << c.what << ": " << error;
            EXPECT_EQ(image.fileChannels, c.fileChannels) << c.what;
            ASSERT_EQ(image.width, kCardWidth);
            ASSERT_EQ(image.height, kCardHeight);
            // `top` is the stored row that holds the picture's first row: 0 from the top down, 31
            // from the bottom up, with `bottom` as the other end. If the option were ignored, row
            // 31 would give grey where red is expected.
            const int top = bottomUp ? kCardHeight - 1 : 0;
            const int bottom = kCardHeight - 1 - top;
            // Reads columns 8, 24, 40 and 56, the middle of each square, away from the edges where
            // JPEG colours may mix.
            for (int square = 0; square < 4; ++square)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(pixelAt(image, square * 16 + 8, top)[size_t(k)], kCardColours[square][size_t(k)],
                                c.tolerance)
                        << c.what << " square " << square << " channel " << k;
            EXPECT_NEAR(pixelAt(image, 8, bottom)[0], 128, c.tolerance) << c.what;
        }
    }
    // A grey JPEG keeps one channel unless RGBA is asked for.
    const Bytes grey = jpegOf(8, 8, 1, Bytes(64, 200));
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decodeImage(grey.data(), grey.size(), {}, image, error)) << error;
    EXPECT_EQ(image.channels, 1);
    EXPECT_NEAR(image.pixels[0], 200, 2);
    // Decodes into the image that still holds the one-channel result, which the new pixels must
    // replace.
    ASSERT_TRUE(decodeImage(grey.data(), grey.size(), rgbaOptions(), image, error)) << error;
    EXPECT_EQ(image.channels, 4);
    EXPECT_NEAR(pixelAt(image, 3, 3)[1], 200, 2);
    EXPECT_EQ(pixelAt(image, 3, 3)[3], 255);
}

TEST(ImageDecoder, EveryCutOfAPictureIsRefused)
{
    const Bytes card = testCard();
    const struct {
        const char* what;
        Bytes bytes;
        size_t wholeFrom;  // JPEG decodes without its end marker
    } cases[] = {
        {"PNG", pngOfKind(kCardWidth, kCardHeight, PNG_COLOR_TYPE_RGBA, 8, false, card), 0},
        {"BMP", bmpOf(kCardWidth, kCardHeight, card, false), 0},
        {"JPEG", jpegOf(kCardWidth, kCardHeight, 3, dropAlpha(card)), 2},
    };
    for (const auto& c : cases) {
        // A JPEG without its two-byte end marker still decodes, so its cuts stop short of that
        // length. For PNG and BMP even a file one byte short must be refused.
        const size_t whole = c.bytes.size() - c.wholeFrom;
        for (size_t length = 0; length < whole; ++length) {
            DecodedImage image;
            std::string error;
            // The copy is exactly as long as the cut, so a read past its end would leave the
            // allocation instead of finding the rest of the picture.
            const Bytes cut(c.bytes.begin(), c.bytes.begin() + long(length));
            EXPECT_FALSE(decodeImage(cut.data(), cut.size(), rgbaOptions(), image, error))
                << c.what << " cut to " << length << " of " << c.bytes.size() << " bytes";
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(image.pixels, nullptr);
            EXPECT_EQ(image.width, 0);
        }
    }
    // The 50-byte PNG says why.
    const Bytes png = pngOfKind(kCardWidth, kCardHeight, PNG_COLOR_TYPE_RGBA, 8, false, card);
    DecodedImage image;
    std::string error;
    // The signature (8 bytes) and the header chunk (25) end at byte 33, so the cut falls 17 bytes
    // into what follows. The size is known by then, and the refusal is about the missing data.
    EXPECT_FALSE(decodeImage(png.data(), 50, {}, image, error));
    EXPECT_EQ(error, "PNG: the file is cut short");
}

TEST(ImageDecoder, ForgedSizesAndOtherFormatsAreRefusedWithTheirReason)
{
    const Bytes card = testCard();
    const Bytes png = pngOfKind(kCardWidth, kCardHeight, PNG_COLOR_TYPE_RGBA, 8, false, card);
    Bytes bmp = bmpOf(kCardWidth, kCardHeight, card, false);
    Bytes hugeBmp = bmp;
    // The width is stored lowest byte first at bytes 18 to 21, so this changes its highest byte.
    // The value stays positive as a signed number, but a row of that many pixels would overflow 32
    // bits in bytes.
    hugeBmp[21] = 0x7F;  // width 0x7F000040
    Bytes wideJpeg = jpegOf(kCardWidth, kCardHeight, 3, dropAlpha(card));
    // The frame header's width, two bytes after its height.
    for (size_t i = 0; i + 8 < wideJpeg.size(); ++i)
        if (wideJpeg[i] == 0xFF && wideJpeg[i + 1] == 0xC0) {
            // After the marker come two bytes of length, one of precision and two of height, then
            // the width, highest byte first. 60000 is still within what libjpeg itself accepts, so
            // the decoder's own limit has to refuse it.
            wideJpeg[i + 7] = 0xEA;
            wideJpeg[i + 8] = 0x60;  // 60000
            break;
        }
    Bytes damaged = png;
    damaged[damaged.size() / 2] ^= 0xFF;
    ImageDecodeOptions small;
    // The card is 64 wide and 32 high, so only its width breaks this limit.
    small.maxSide = 40;
    const struct {
        const char* what;
        Bytes bytes;
        ImageDecodeOptions options;
        const char* reason;
    } cases[] = {
        {"PNG of 100000 x 100000", withPngSize(png, 100000, 100000), {}, "PNG: larger than 8192 pixels a side"},
        {"PNG of 8193 x 1", withPngSize(png, 8193, 1), {}, "PNG: larger than 8192 pixels a side"},
        {"PNG wider than asked", png, small, "PNG: larger than 40 pixels a side"},
        {"BMP of 2 billion pixels a row", hugeBmp, {}, "BMP: larger than 8192 pixels a side"},
        {"BMP wider than asked", bmp, small, "BMP: larger than 40 pixels a side"},
        {"JPEG of 60000 a row", wideJpeg, {}, "JPEG: larger than 8192 pixels a side"},
        {"progressive JPEG", jpegOf(kCardWidth, kCardHeight, 3, dropAlpha(card), true), {}, "JPEG: a progressive JPEG"},
        {"PNG with damaged data", damaged, {}, "PNG: IDAT: "},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, {}, "not a PNG, BMP or JPEG picture"},
        {"nothing", {}, {}, "no bytes"},
    };
    for (const auto& c : cases) {
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), c.options, image, error)) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // It lets "PNG: IDAT: " be followed by the library's own words.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << " gave: " << error;
        EXPECT_EQ(image.pixels, nullptr) << c.what;
    }
}
