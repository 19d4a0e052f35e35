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

// Rows lie top first with four bytes per pixel and no padding, so in a 64-wide image pixel (2, 2)
// starts at byte (2 * 64 + 2) * 4 = 520. Nothing checks the range: x and y must lie inside the
// image.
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
    // libpng reports an error by jumping back to this point with a non-zero value. The structures
    // are then freed and an empty vector is returned, which callers must tell apart from a PNG.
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
    // A palette image needs its colours set before it is written. Two entries are enough for one
    // bit per pixel: 0 is black, 1 is orange.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 128, 0}};
        png_set_PLTE(png, info, palette, 2);
    }
    std::vector<png_bytep> pointers(height);
    // Rows are packed without padding, and the byte count must divide evenly by the height. The
    // stride then needs no knowledge of the kind: 16 bytes of 2 x 2 RGBA give 8 per row, 2 bytes
    // of a 1-bit palette image give 1.
    const size_t stride = rows.size() / height;
    for (int y = 0; y < height; ++y)
        pointers[y] = const_cast<png_bytep>(&rows[y * stride]);
    // Only pointers are handed over, so both this array and the caller's rows must stay alive
    // until png_write_png has run.
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Runs the module on one source by itself. The outputs are cleared on each call, while error lines
// are appended to what the string already holds, so a test that wants only the latest errors
// passes a fresh string.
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
    // Commands paint in order and replace what lies beneath, alpha included: the gradient wipes
    // out the opaque fill, and its left column ends fully transparent. The gradient reaches its
    // end colours in the first and last columns, so column x gets 255 * x / 63, rounded: 24 at x =
    // 6, 49 at 12, 186 at 46.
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
    // Many samples sit just beside an edge. For the circle at (40, 10) with radius 5.5, pixel (44,
    // 9) has its centre at (44.5, 9.5), about 4.5 away, and is painted; (46, 9) is about 6.5 away
    // and is not. The frame starts at (10, 2) and is 2 thick, so its hole starts at (12, 4).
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

TEST(TextureGenerator, NamedColoursDrawingsAndTheNewShapes)
{
    // A percentage after a named colour moves it towards black below 100 and towards white above,
    // leaving alpha alone: 20 at 50 becomes 10, and at 150 it goes half the way to 255, 137.5,
    // rounded to 138. A second clip replaces the first: the triangle lies outside the hexagon, so
    // its fill would otherwise paint nothing. The clip must be off before the last rectangle,
    // which lies outside the triangle.
    const std::string script = R"(size 64 48
colour sky 20 40 200 255
colour dusk sky 50          # half as bright
colour pale sky 150         # half way to white
fill sky
define mark                 # a small flag: pole at x 0, cloth to the right
rect 0 0 2 10 255 255 255 255
poly 2 0 8 2 2 4 dusk
end
use mark 4 4
use mark 20 4 2 mirror      # twice the size, cloth to the left of x 20
ellipse 40 8 6 3 pale
line 30 20 50 20 3 0 0 0 255
arc 16 34 8 2 0 180 255 0 0 255   # the lower half of a ring
clip hex 48 36 8
fill 0 255 0 255
clip poly 0 30 6 30 0 36
fill 255 255 0 255
clip off
blend over
rect 0 40 4 4 255 255 255 128
)";
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(generateImage(script, image, error)) << error;
    // The mirrored flag is doubled and flipped about x = 20: its pole covers 16 to 19 and its
    // cloth's tip moves from 8 to 20 - 16 = 4. The line spans y 18.5 to 21.5, so row 21, whose
    // centre lies right on the edge, is still painted. Angles turn from the right towards growing
    // y, which makes 0 to 180 the lower half. The last sample is 20 * 127 / 255 + 128 = 138 in
    // red.
    const Pixel expected[] = {
        {0, 0, {20, 40, 200, 255}},          // the named fill
        {4, 4, {255, 255, 255, 255}},        // the first flag's pole
        {7, 6, {10, 20, 100, 255}},          // its cloth, the darker shade
        {3, 6, {20, 40, 200, 255}},          // left of the pole: the fill
        {19, 4, {255, 255, 255, 255}},       // the mirrored flag's pole (x 16 to 19, twice as wide)
        {16, 5, {255, 255, 255, 255}},       // and its last column
        {13, 8, {10, 20, 100, 255}},         // its cloth lies left of the pole
        {21, 8, {20, 40, 200, 255}},         // nothing right of it
        {40, 8, {138, 148, 228, 255}},       // the pale ellipse's centre
        {45, 8, {138, 148, 228, 255}},       // inside its wide axis
        {40, 11, {20, 40, 200, 255}},        // outside its short one
        {30, 20, {0, 0, 0, 255}},            // the line's round end
        {40, 21, {0, 0, 0, 255}},            // the line, 3 wide
        {40, 22, {20, 40, 200, 255}},
        {16, 41, {255, 0, 0, 255}},          // the ring below its centre
        {16, 27, {20, 40, 200, 255}},        // not above it
        {16, 34, {20, 40, 200, 255}},        // nor inside it
        {48, 36, {0, 255, 0, 255}},          // the fill, clipped to the hexagon
        {48, 27, {20, 40, 200, 255}},        // outside it
        {1, 31, {255, 255, 0, 255}},         // the fill, clipped to a triangle
        {5, 35, {20, 40, 200, 255}},         // outside it
        {1, 41, {138, 148, 228, 255}},       // half-transparent white laid over the fill
    };
    for (const Pixel& p : expected) {
        const auto got = pixelAt(image, p.x, p.y);
        EXPECT_EQ(got, p.rgba) << "(" << p.x << ", " << p.y << ") is " << int(got[0]) << " " << int(got[1]) << " "
                               << int(got[2]) << " " << int(got[3]);
    }
}

TEST(TextureGenerator, SmoothEdgesMixByTheShareCovered)
{
    // A rectangle covering the right half of column 2: on a transparent pixel it keeps its colour
    // at half alpha; on an opaque one the colours mix; whole pixels are replaced exactly.
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(generateImage("size 4 2\nrect 0 1 4 1 0 0 255 255\nsmooth on\nrect 2.5 0 2 2 255 0 0 255\n", image,
                              error))
        << error;
    // Half the pixel is covered, so alpha is 255 * 0.5, rounded to 128. Red stays 255 because a
    // transparent pixel has no colour to mix in.
    EXPECT_EQ(pixelAt(image, 2, 0), (std::array<uint8_t, 4>{255, 0, 0, 128}));
    EXPECT_EQ(pixelAt(image, 2, 1), (std::array<uint8_t, 4>{128, 0, 128, 255}));
    EXPECT_EQ(pixelAt(image, 3, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    // Without smoothing a rectangle paints the pixels whose centres it covers.
    ASSERT_TRUE(generateImage("size 4 1\nrect 2.6 0 2 1 255 0 0 255\n", image, error)) << error;
    // Column 2 has its centre at 2.5, left of the edge at 2.6, so it stays empty; column 3 has its
    // centre at 3.5 and is covered. The rectangle runs on to 4.6, past the image, and the excess
    // is cut off.
    EXPECT_EQ(pixelAt(image, 2, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(image, 3, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST(TextureGenerator, AnOutlineRimsWhatIsDrawn)
{
    RgbaImage image;
    std::string error;
    // The white square covers 3 to 5 both ways. The second rectangle paints transparent black,
    // which without blending punches a hole at (4, 4). The outline then fills empty pixels within
    // a distance of 1 of a painted one: (6, 5) is 1 away from (5, 5), while (6, 6) is about 1.41
    // away and stays empty.
    ASSERT_TRUE(generateImage("size 9 9\nrect 3 3 3 3 255 255 255 255\nrect 4 4 1 1 0 0 0 0\noutline 1 10 20 30 255\n",
                              image, error))
        << error;
    EXPECT_EQ(pixelAt(image, 2, 4), (std::array<uint8_t, 4>{10, 20, 30, 255}));  // beside the square
    EXPECT_EQ(pixelAt(image, 6, 5), (std::array<uint8_t, 4>{10, 20, 30, 255}));  // beside its other side
    EXPECT_EQ(pixelAt(image, 6, 6), (std::array<uint8_t, 4>{0, 0, 0, 0}));       // its corners are round
    EXPECT_EQ(pixelAt(image, 1, 4), (std::array<uint8_t, 4>{0, 0, 0, 0}));       // two pixels away
    EXPECT_EQ(pixelAt(image, 3, 3), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(image, 4, 4), (std::array<uint8_t, 4>{10, 20, 30, 255}));  // a hole inside is rimmed too
}

TEST(TextureGenerator, TextStandsOnItsBaselineAlignedAtItsAnchor)
{
    // The ink of capitals without descenders: its columns and rows, per alignment.
    struct Ink {
        // The start values lie beyond the 200 x 40 image, so the first inked pixel sets all four.
        // Without ink, left stays 1000 and right -1, and the position checks below fail.
        int left = 1000, right = -1, top = 1000, bottom = -1;
    };
    auto inkOf = [](const std::string& align) {
        RgbaImage image;
        std::string error;
        // EXPECT is needed here because ASSERT returns without a value, which a lambda that
        // returns Ink cannot do.
        EXPECT_TRUE(generateImage("size 200 40\nfont bold\ntext 100 30 20 " + align + " 255 255 0 255 HEX\n", image,
                                  error))
            << error;
        Ink ink;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (pixelAt(image, x, y)[3] > 127) {
                    // Alpha above 127 counts as ink, which leaves out the faint fringe of the
                    // letters. A partly covered pixel shows that in its alpha alone, so red must
                    // still be at full strength.
                    EXPECT_EQ(pixelAt(image, x, y)[0], 255);
                    ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y), std::max(ink.bottom, y)};
                }
        return ink;
    };
    const Ink left = inkOf("left"), centre = inkOf("centre"), right = inkOf("right");
    EXPECT_GE(left.left, 100);
    EXPECT_LE(left.left, 103);
    EXPECT_LE(right.right, 100);
    EXPECT_GE(right.right, 96);
    EXPECT_LE(std::abs((centre.left + centre.right) / 2 - 100), 2);
    // The baseline y = 30 is the border between rows 29 and 30, so the last inked row is 29.
    EXPECT_EQ(centre.bottom, 29);                   // standing on the baseline
    EXPECT_NEAR(centre.bottom - centre.top, 14, 2);  // capitals of a 20-pixel face
    EXPECT_GT(left.right - left.left, 30);
}

TEST(TextureGenerator, ScatterPicksTheSamePlacesForTheSameSeed)
{
    auto scattered = [](int seed) {
        RgbaImage image;
        std::string error;
        EXPECT_TRUE(generateImage("size 32 32\nscatter 4 4 24 24 20 1 " + std::to_string(seed) + " 255 255 255 255\n",
                                  image, error))
            << error;
        return image.pixels;
    };
    EXPECT_EQ(scattered(3), scattered(3));
    EXPECT_NE(scattered(3), scattered(4));
    const std::vector<uint8_t> dots = scattered(3);
    int painted = 0;
    for (size_t i = 3; i < dots.size(); i += 4)
        painted += dots[i] ? 1 : 0;
    // Dots may overlap and share pixels, so the bound is set below the 20 dots asked for.
    EXPECT_GE(painted, 15);
    // Nothing outside the rectangle and the dots' radius.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // A dot of radius 1 centred on the rectangle's edge at 4 or 28 reaches 3 or 29, so
            // columns and rows 3 to 28 may hold paint.
            if (x < 3 || x > 28 || y < 3 || y > 28) {
                EXPECT_EQ(dots[(size_t(y) * 32 + size_t(x)) * 4 + 3], 0) << x << "," << y;
            }
        }
    }
}

TEST(TextureGenerator, RefusesMistakesInTheNewCommands)
{
    const std::pair<const char*, const char*> cases[] = {
        {"size 2 2\nfill night", "line 2: \"night\" is neither a number nor a colour named before"},
        {"size 2 2\ncolour 5 1 2 3 4", "not a number"},
        {"size 2 2\ncolour a 1 2 3 4 300", "from 0 to 200"},
        {"size 2 2\ndefine a\nrect 0 0 1 1 1 1 1 1\n", "line 2: the drawing \"a\" has no \"end\""},
        {"size 2 2\ndefine a\nend\ndefine a\nend", "line 4: the drawing \"a\" is defined twice"},
        {"size 2 2\ndefine a\ndefine b\nend\nend", "a drawing cannot hold a define"},
        {"size 2 2\nend", "out of place"},
        {"size 2 2\nuse b", "no drawing named \"b\""},
        {"size 2 2\nuse b 1", "expected \"use NAME"},
        {"size 2 2\ndefine a\nuse a\nend\nuse a", "16 deep"},
        {"size 2 2\ndefine a\nrect 0 0 1 1 red\nend\nuse a 0 0", "line 5: in \"a\", line 3: \"red\" is neither"},
        {"size 2 2\npoly 0 0 1 1 1 2 3 4", "three points or more"},
        {"size 2 2\narc 1 1 1 1 90 0 1 1 1 1", "to a larger one"},
        {"size 2 2\ntext 0 1 2 left 1 1 1 1 x", "from 4 to 400"},
        {"size 2 2\ntext 0 1 10 middle 1 1 1 1 x", "left, centre or right"},
        {"size 2 2\ntext 0 1 10 left 1 1 1 1", "the text is missing"},
        {"size 2 2\nfont gothic", "sans, bold, serif"},
        {"size 2 2\nsmooth maybe", "\"on\" or \"off\""},
        {"size 2 2\noutline 0 1 1 1 1", "more than 0 and at most 16"},
        {"size 2 2\nclip circle 1 1 1", "expected \"clip hex"},
        {"size 2 2\nscatter 0 0 2 2 1.5 1 1 1 1 1 1", "whole number"},
        {"size 4 4\nslice bg/a.tex 0 0 5 4", "inside the image"},
        {"size 4 4\nslice bg/a.png 0 0 4 4", "ending in \".tex\""},
        {"size 4 4\ndefine s\nslice bg/a.tex 0 0 4 4\nend\nuse s", "at the top of a script"},
    };
    for (const auto& [script, message] : cases) {
        RgbaImage image;
        std::string error;
        EXPECT_FALSE(generateImage(script, image, error)) << script;
        EXPECT_NE(error.find(message), std::string::npos) << script << " gave: " << error;
    }
}

TEST(TextureModule, AScriptWithSlicesIsWrittenAsItsSlices)
{
    // Rows 0 to 3 have one colour and rows 4 and 5 another, so the first pixel of a slice shows
    // whether its y offset was honoured.
    const std::string script = "size 4 6\nfill 10 20 30 255\nrect 0 4 4 2 200 0 0 255\n"
                               "slice bg768/top.tex 0 0 4 4\nslice bg768/topB.tex 0 4 4 2\nslice bg600/topB.tex 0 4 4 1\n";
    std::vector<ContentFile> out;
    std::string errors;
    ASSERT_TRUE(compileOne("bg/top.texgen", std::vector<uint8_t>(script.begin(), script.end()), out, errors)) << errors;
    // Three slices give three files in the order of the script, and none for the script's own
    // name. The count is asserted because the loop below indexes out.
    ASSERT_EQ(out.size(), 3u);
    const struct {
        const char* path;
        int width, height;
        std::array<uint8_t, 4> first;
    } expected[] = {
        {"bg768/top.tex", 4, 4, {10, 20, 30, 255}},
        {"bg768/topB.tex", 4, 2, {200, 0, 0, 255}},
        {"bg600/topB.tex", 4, 1, {200, 0, 0, 255}},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].path, expected[i].path);
        RgbaImage image;
        ASSERT_TRUE(readPng(out[i].bytes, image, errors)) << errors;
        EXPECT_EQ(image.width, expected[i].width);
        EXPECT_EQ(image.height, expected[i].height);
        EXPECT_EQ(pixelAt(image, 0, 0), expected[i].first) << expected[i].path;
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
        // The packed bytes as pngOfKind takes them. In the 1-bit case 0x40 starts with the bits 01
        // and 0x80 with 10, so the top row is black, orange and the bottom one orange, black: both
        // tested corners are black.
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
        // The file's own header is checked as well as the decoded pixels, since a decoder can read
        // other kinds too and would hide a source that was passed on unconverted.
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
        // Asserted because the corner checks read 2 * 2 * 4 = 16 bytes; with fewer channels they
        // would run past the end.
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
    // The last 12 bytes of a PNG are its end chunk, so cutting 20 also takes 8 from the image data
    // chunk. The header stays whole, and only decoding can find the damage.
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
            // An accepted file must come out byte for byte, not encoded anew.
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
    // The path below src is kept and only the extension changes, so Main/tile.texgen is read as
    // Main/tile.tex.
    ASSERT_TRUE(filesystem.readWholeFile("Main/tile.tex", bytes));
    Kestra::ImageDecodeOptions rgba;
    rgba.rgba = true;
    Kestra::DecodedImage decoded;
    std::string error;
    ASSERT_TRUE(Kestra::decodeImage(bytes.data(), bytes.size(), rgba, decoded, error)) << error;
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.height, 2);
    // That is 3 * 2 * 4 = 24 bytes, top row first. The lower row has alpha 4 and its 1, 2, 3 must
    // come back unchanged, so colours are neither multiplied by alpha nor blended with the fill.
    EXPECT_EQ(std::vector<uint8_t>(decoded.pixels.get(), decoded.pixels.get() + decoded.size()),
              (std::vector<uint8_t>{9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(TextureModule, ScriptsIncludeSharedFilesThatAreNotPackedOnTheirOwn)
{
    auto file = [](const std::string& path, const std::string& text) {
        return ContentFile{path, std::vector<uint8_t>(text.begin(), text.end())};
    };
    // The shapes file uses sky without defining it. The palette defines sky and only then includes
    // the shapes, so an included file sees the names set before its include, and swapping those
    // two lines would break it. The colour dark is half of sky: 5, 10, 15.
    const std::vector<ContentFile> sources = {
        file("art/palette.frames", "colour sky 10 20 30 255\ninclude art/shapes.frames\n"),
        file("art/shapes.frames", "colour dark sky 50\ndefine dot\n  rect 0 0 1 1 dark\nend\n"),
        file("bg/a.texgen", "size 2 1\ninclude art/palette.frames\nfill sky\nuse dot\n"),
        file("bg/bad.texgen", "size 2 1\ninclude art/none.frames\n"),
    };
    std::vector<ContentFile> out;
    Report report(false);
    EXPECT_FALSE(compileSources(sources, allModules(), out, report));
    // Exactly one error, so the good script beside the bad one adds none. The absent include is
    // reported at the script line that names it.
    ASSERT_EQ(report.errors().size(), 1u);
    EXPECT_EQ(report.errors()[0], "bg/bad.texgen: line 2: \"art/none.frames\" is not in the source tree");

    Report fine(false);
    ASSERT_TRUE(compileSources({sources[0], sources[1], sources[2]}, allModules(), out, fine)) << fine.errors().front();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].path, "bg/a.tex");
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(readPng(out[0].bytes, image, error)) << error;
    // Used without a position, dot draws at the origin, so the first pixel is the darker shade and
    // the second keeps the fill.
    EXPECT_EQ(pixelAt(image, 0, 0), (std::array<uint8_t, 4>{5, 10, 15, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (std::array<uint8_t, 4>{10, 20, 30, 255}));
}
