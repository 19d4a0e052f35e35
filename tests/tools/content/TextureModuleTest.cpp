// The texture writer: generator scripts, PNG sources of every kind, and the check that every ".tex"
// decodes as the engine decodes it.
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/platform/ImageDecoder.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/TextureModule.h"

#include <gtest/gtest.h>
#include <png.h>

using namespace Content;

namespace {

struct Pixel {
    int x;
    int y;
    std::array<uint8_t, 4> rgba;
};

std::array<uint8_t, 4> pixelAt(const RgbaImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A PNG written through libpng's full interface, for the kinds the simplified one cannot write.
std::vector<uint8_t> pngOfKind(int width, int height, int colourType, int bitDepth, bool interlaced,
                               const std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 128, 0}};
        png_set_PLTE(png, info, palette, 2);
    }
    std::vector<png_bytep> pointers(height);
    const size_t stride = rows.size() / height;
    for (int y = 0; y < height; ++y)
        pointers[y] = const_cast<png_bytep>(&rows[y * stride]);
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool compileOne(const std::string& path, const std::vector<uint8_t>& bytes, std::vector<ContentFile>& out,
                std::string& errors)
{
    Report report(false);
    out.clear();
    const bool ok = TextureModule().compile({path, bytes}, out, report);
    for (const auto& e : report.errors())
        errors += e + "\n";
    return ok;
}

}  // namespace

TEST(TextureGenerator, ShapesPaintPixelsWhoseCentresTheyCover)
{
    const std::string script = R"(# a test card
size 64 48
fill 10 20 30 255
gradient horizontal 0 0 0 0  255 255 255 255   # painted over everything
rect 2 2 4 3 255 0 0 255
frame 10 2 10 10 2 0 255 0 255
circle 40 10 5.5 0 0 255 255
hex 16 32 10 200 180 90 255
hexframe 44 32 12 2 255 255 0 128
)";
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(generateImage(script, image, error)) << error;
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    const Pixel expected[] = {
        {0, 47, {0, 0, 0, 0}},                // gradient, left column
        {63, 47, {255, 255, 255, 255}},       // gradient, right column
        {2, 2, {255, 0, 0, 255}},             // rectangle's first pixel
        {5, 4, {255, 0, 0, 255}},             // and its last
        {6, 4, {24, 24, 24, 24}},             // one past it: the gradient at x = 6
        {10, 2, {0, 255, 0, 255}},            // frame, outer corner
        {11, 11, {0, 255, 0, 255}},           // frame, second ring
        {12, 4, {49, 49, 49, 49}},            // frame's hole shows the gradient
        {40, 10, {0, 0, 255, 255}},           // disc centre
        {44, 9, {0, 0, 255, 255}},            // inside the radius
        {46, 9, {186, 186, 186, 186}},        // outside it
        {16, 32, {200, 180, 90, 255}},        // hexagon centre
        {16, 22, {200, 180, 90, 255}},        // just inside its top point
        {8, 24, {32, 32, 32, 32}},            // outside, beside the top point
        {44, 21, {255, 255, 0, 128}},         // hexagon outline at its top point
        {44, 32, {178, 178, 178, 178}},       // its inside is left alone
    };
    for (const Pixel& p : expected) {
        const auto got = pixelAt(image, p.x, p.y);
        EXPECT_EQ(got, p.rgba) << "(" << p.x << ", " << p.y << ") is " << int(got[0]) << " " << int(got[1]) << " "
                               << int(got[2]) << " " << int(got[3]);
    }
}

TEST(TextureGenerator, RefusesMistakesWithTheirLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"fill 1 2 3 4\nsize 2 2", "line 1: \"size\" must come first"},
        {"# nothing", "no \"size\" command"},
        {"size 2 2\nsize 2 2", "line 2: the size is given twice"},
        {"size 0 2", "from 1 to 4096"},
        {"size 5000 2", "from 1 to 4096"},
        {"size 2.5 2", "from 1 to 4096"},
        {"size 2 2\n\nspray 1 2", "line 3: unknown command \"spray\""},
        {"size 2 2\nfill 1 2 3", "line 2: too few values"},
        {"size 2 2\nfill 1 2 3 4 5", "too many values"},
        {"size 2 2\nfill 1 2 3 256", "from 0 to 255"},
        {"size 2 2\nfill 1 2 3 0.5", "from 0 to 255"},
        {"size 2 2\nrect 0 0 x 1 1 2 3 4", "\"x\" is not a number"},
        {"size 2 2\nrect 0 0 nan 1 1 2 3 4", "\"nan\" is not a number"},
        {"size 2 2\ngradient diagonal 0 0 0 0 1 1 1 1", "\"vertical\" or \"horizontal\""},
    };
    for (const auto& [script, message] : cases) {
        RgbaImage image;
        std::string error;
        EXPECT_FALSE(generateImage(script, image, error)) << script;
        EXPECT_NE(error.find(message), std::string::npos) << script << " gave: " << error;
    }
}

TEST(TextureModule, EveryPngKindBecomesEightBitRgba)
{
    // Two by two: red, green on top; blue, white below (grey and palette images get their own).
    const struct {
        const char* what;
        int colourType;
        int bitDepth;
        bool interlaced;
        std::vector<uint8_t> rows;
        std::array<uint8_t, 4> topLeft;
        std::array<uint8_t, 4> bottomRight;
    } cases[] = {
        {"RGBA 8", PNG_COLOR_TYPE_RGBA, 8, false, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255},
         {255, 0, 0, 255}, {255, 255, 255, 255}},
        {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGBA, 8, true,
         {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}, {255, 0, 0, 255},
         {255, 255, 255, 255}},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, {0, 85, 170, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, false, {0x40, 0x80}, {0, 0, 0, 255}, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> source = pngOfKind(2, 2, c.colourType, c.bitDepth, c.interlaced, c.rows);
        ASSERT_FALSE(source.empty()) << c.what;
        std::vector<ContentFile> out;
        std::string errors;
        ASSERT_TRUE(compileOne("ui/card.png", source, out, errors)) << c.what << ": " << errors;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].path, "ui/card.tex");
        PngHeader header;
        ASSERT_TRUE(readPngHeader(out[0].bytes, header));
        EXPECT_EQ(header.bitDepth, 8) << c.what;
        EXPECT_EQ(header.colourType, PNG_COLOR_TYPE_RGBA) << c.what;
        EXPECT_EQ(header.interlace, PNG_INTERLACE_NONE) << c.what;

        // Decoded as the engine decodes it (here with the top row first), colours as in the source.
        Kestra::DecodedImage decoded;
        std::string error;
        ASSERT_TRUE(Kestra::decodeImage(out[0].bytes.data(), out[0].bytes.size(), {}, decoded, error))
            << c.what << ": " << error;
        EXPECT_EQ(decoded.fileChannels, 4);
        ASSERT_EQ(decoded.channels, 4);
        const uint8_t* pixels = decoded.pixels.get();
        EXPECT_EQ((std::array<uint8_t, 4>{pixels[0], pixels[1], pixels[2], pixels[3]}), c.topLeft) << c.what;
        EXPECT_EQ((std::array<uint8_t, 4>{pixels[12], pixels[13], pixels[14], pixels[15]}), c.bottomRight) << c.what;
    }
}

TEST(TextureModule, ShippedTexFilesMustAlreadyBeEightBitRgba)
{
    const std::vector<uint8_t> rgba = pngOfKind(1, 1, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 4});
    std::vector<uint8_t> truncated = rgba;
    truncated.resize(truncated.size() - 20);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"8-bit RGBA", rgba, ""},
        {"RGB", pngOfKind(1, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3}), "colour type 2"},
        {"16-bit RGBA", pngOfKind(1, 1, PNG_COLOR_TYPE_RGBA, 16, false, std::vector<uint8_t>(8, 7)), "depth 16"},
        {"interlaced", pngOfKind(1, 1, PNG_COLOR_TYPE_RGBA, 8, true, {1, 2, 3, 4}), "interlace 1"},
        {"truncated", truncated, "does not decode"},
        {"not an image", {'B', 'M', 1, 2, 3}, "not a PNG"},
    };
    for (const auto& c : cases) {
        std::vector<ContentFile> out;
        std::string errors;
        const bool ok = compileOne("bg768/x.tex", c.bytes, out, errors);
        if (*c.message == '\0') {
            EXPECT_TRUE(ok) << c.what << ": " << errors;
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].bytes, c.bytes);
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        }
    }
    // A PNG source that is not an image fails with the decoder's reason.
    std::vector<ContentFile> out;
    std::string errors;
    EXPECT_FALSE(compileOne("ui/bad.png", {'x'}, out, errors));
    EXPECT_NE(errors.find("ui/bad.png"), std::string::npos) << errors;
}

TEST(TextureModule, GeneratedTextureReadsBackFromTheArchives)
{
    TestSupport::TempFolder folder;
    TestSupport::writeText(folder.path() / "src/Main/tile.texgen", "size 3 2\nfill 9 8 7 255\nrect 0 1 3 1 1 2 3 4\n");
    Report report(false);
    ASSERT_TRUE(buildRunFolder(folder.path() / "src", folder.path() / "run", report)) << report.errors().front();
    EXPECT_TRUE(verifyRunFolder(folder.path() / "src", folder.path() / "run", report));

    Kestra::CompressedFilesystemManager filesystem;
    filesystem.setArchiveFolder((folder.path() / "run").string());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(filesystem.readWholeFile("Main/tile.tex", bytes));
    Kestra::ImageDecodeOptions rgba;
    rgba.rgba = true;
    Kestra::DecodedImage decoded;
    std::string error;
    ASSERT_TRUE(Kestra::decodeImage(bytes.data(), bytes.size(), rgba, decoded, error)) << error;
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.height, 2);
    EXPECT_EQ(std::vector<uint8_t>(decoded.pixels.get(), decoded.pixels.get() + decoded.size()),
              (std::vector<uint8_t>{9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}
