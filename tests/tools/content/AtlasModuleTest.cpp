// The atlas builder: packing, generated frames, the ".atl" writer read back by the engine's reader.
#include "engine/graphics2d/AtlasFormat.h"
#include "game/data/AtlasNames.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContactSheets.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/AtlasModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace Content;
using Kestra::FrameRect;
using Kestra::FrameSize;

namespace {

// Fills the whole image with one opaque colour. The packer test depends on this: since a frame's
// pixels are all alike, comparing with its first pixel is enough.
RgbaImage solid(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    RgbaImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {r, g, b, 255});
    return image;
}

// Rows are stored one after another at four bytes a pixel, so in an image 4 wide, (1, 2) starts at
// byte (2 * 4 + 1) * 4 = 36. Nothing checks x and y here; the caller must keep them inside the
// image. The pointer goes stale once the pixels vector is resized.
const uint8_t* pixel(const RgbaImage& image, int x, int y)
{
    return &image.pixels[(size_t(y) * image.width + x) * 4];
}

// Goes through the entry that takes no other sources, so it suits descriptions that name no
// pictures or includes. The module's return value is dropped: callers judge success by the report.
std::vector<ContentFile> compile(const std::string& path, const std::string& text, Report& report)
{
    std::vector<ContentFile> out;
    AtlasModule().compile({path, std::vector<uint8_t>(text.begin(), text.end())}, out, report);
    return out;
}

}  // namespace

TEST(AtlasWriter, RoundTripsThroughTheEngineReader)
{
    Kestra::Atlas::Contents written;
    written.textureName = "atlas/Interface.tex";
    // Frames and sizes are parallel lists. The first two pairs agree on a 64 x 64 image, but 5 x 7
    // does not follow from the third rectangle: sizes are stored as given, not worked out from the
    // fractions. The exact comparison below also needs values such as 0.1f to survive bit for bit.
    written.frames = {{0.0f, 0.0f, 0.25f, 0.5f}, {0.25f, 0.0f, 1.0f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.4f}};
    written.sizes = {{16, 32}, {48, 64}, {5, 7}};
    std::vector<uint8_t> bytes = writeAtlas(written);
    Kestra::Atlas::Contents read;
    ASSERT_TRUE(Kestra::Atlas::parse(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.textureName, written.textureName);
    EXPECT_EQ(read.frames, written.frames);
    EXPECT_EQ(read.sizes, written.sizes);
    // Signature, version 1, and M = N.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "atl\x01");
    // Where the block of sizes starts: 9 bytes and the name, then 20 bytes for each of the three
    // frames. With the 19-character name that is 9 + 19 + 60 = 88. A change to the record length
    // or the header moves it.
    size_t sizes = 9 + written.textureName.size() + 20 * 3;
    EXPECT_EQ(std::string(bytes.begin() + long(sizes), bytes.begin() + long(sizes) + 5), std::string("idi\x01\x03", 5));

    // A name of 256 characters is refused, and the writer signals that with an empty vector
    // instead of a cut-off file.
    written.textureName.assign(256, 'x');
    EXPECT_TRUE(writeAtlas(written).empty());
}

TEST(AtlasPacker, FramesLieApartInsideTheImageWithTheirOwnPixels)
{
    // The fixed seed gives the same frames in each run. The raw generator output is standardised,
    // while the library's distributions may differ between implementations, so the sizes are taken
    // with a plain remainder.
    std::mt19937 random(7);
    std::vector<AtlasFrame> frames;
    for (uint32_t i = 0; i < 40; ++i) {
        int w = 1 + int(random() % 60), h = 1 + int(random() % 60);
        // No two frames share a colour: i * 6 reaches 234 at most and so never wraps, and a stray
        // pixel from a neighbour is bound to differ.
        frames.push_back({i, solid(w, h, uint8_t(i * 6), uint8_t(255 - i), 17)});
    }
    std::swap(frames[3], frames[30]);  // indices need not come in order
    RgbaImage image;
    std::vector<FrameRect> rects;
    std::vector<FrameSize> sizes;
    ASSERT_TRUE(packAtlas(frames, image, rects, sizes));
    // Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
    EXPECT_EQ(image.width & (image.width - 1), 0);
    EXPECT_EQ(image.height & (image.height - 1), 0);
    ASSERT_EQ(rects.size(), frames.size());

    for (const AtlasFrame& f : frames) {
        // Results are stored by the frame's index, not by its position in the input. After the
        // swap, frames[3] carries index 30 and its rectangle is rects[30].
        const FrameRect& r = rects[f.index];
        EXPECT_EQ(sizes[f.index], (FrameSize{uint32_t(f.image.width), uint32_t(f.image.height)}));
        // Rectangles are fractions of the image. Adding a half rounds to the nearest pixel, where
        // a product just under a whole number would otherwise be cut to one less.
        int left = int(r.left * float(image.width) + 0.5f), top = int(r.top * float(image.height) + 0.5f);
        EXPECT_EQ(int(r.right * float(image.width) + 0.5f) - left, f.image.width);
        EXPECT_EQ(int(r.bottom * float(image.height) + 0.5f) - top, f.image.height);
        // The frame and its one-pixel border hold its colour: filtering never reaches a neighbour.
        for (int y = top - 1; y <= top + f.image.height; ++y)
            for (int x = left - 1; x <= left + f.image.width; ++x) {
                // These four must stop the test before pixel() is called, which would read outside
                // the vector. They also prove that the border itself fits: a 10 x 5 frame at (1,
                // 1) is checked from (0, 0) to (11, 6).
                ASSERT_GE(x, 0);
                ASSERT_GE(y, 0);
                ASSERT_LT(x, image.width);
                ASSERT_LT(y, image.height);
                ASSERT_EQ(0, std::memcmp(pixel(image, x, y), f.image.pixels.data(), 4))
                    << "frame " << f.index << " at " << x << "," << y;
            }
    }

    // With a border pixel on either side this frame needs 4098 pixels across, more than the packer
    // allows.
    std::vector<AtlasFrame> tooWide = {{0, solid(4096, 1, 0, 0, 0)}};
    EXPECT_FALSE(packAtlas(tooWide, image, rects, sizes));
    // A lone frame must have index 0. Index 1 would lie past the end of a one-entry result, so the
    // packer refuses it.
    std::vector<AtlasFrame> badIndex = {{1, solid(2, 2, 0, 0, 0)}};
    EXPECT_FALSE(packAtlas(badIndex, image, rects, sizes));
}

TEST(AtlasPacker, NumberedFramesShowTheirDigits)
{
    RgbaImage one = numberedFrame(40, 40, 0x2040C0, "1");
    RgbaImage eight = numberedFrame(40, 40, 0x2040C0, "8");
    // Size and colour are the same in both, so a difference can come only from the label.
    EXPECT_NE(one.pixels, eight.pixels);
    // The colour argument is read as RRGGBB. The edge is the same colour with each channel halved:
    // 0x20, 0x40, 0xC0 become 0x10, 0x20, 0x60.
    const uint8_t white[4] = {255, 255, 255, 255}, blue[4] = {0x20, 0x40, 0xC0, 255}, edge[4] = {0x10, 0x20, 0x60, 255};
    EXPECT_EQ(0, std::memcmp(pixel(eight, 20, 20), white, 4));  // the middle bar of the 8
    EXPECT_EQ(0, std::memcmp(pixel(eight, 3, 3), blue, 4));
    EXPECT_EQ(0, std::memcmp(pixel(eight, 0, 0), edge, 4));
}

TEST(AtlasModule, DescriptionBecomesAnAtlasNamingItsImage)
{
    Report report(false);
    // Frame 1 is given before frame 0, and comments stand both on a line of their own and after a
    // record. The last field, 7, is the optional label, drawn as digits.
    auto out = compile("atlas/Demo.atlas", "# demo\nframe 1 16 8 ff0000\nframe 0 32 32 00ff00 7  # seven\n", report);
    ASSERT_TRUE(report.ok()) << report.errors().front();
    auto atl = std::find_if(out.begin(), out.end(), [](const ContentFile& f) { return f.path == "atlas/Demo.atl"; });
    ASSERT_NE(atl, out.end());
    Kestra::Atlas::Contents c;
    ASSERT_TRUE(Kestra::Atlas::parse(atl->bytes.data(), atl->bytes.size(), c));
    EXPECT_EQ(c.textureName, "atlas/Demo.tex");
    // Sizes come back in index order, not in the order of the description's lines.
    EXPECT_EQ(c.sizes, (std::vector<FrameSize>{{32, 32}, {16, 8}}));

    // The image the atlas names holds each frame at its rectangle.
    auto tex = std::find_if(out.begin(), out.end(), [](const ContentFile& f) { return f.path == "atlas/Demo.tex"; });
    ASSERT_NE(tex, out.end());
    RgbaImage image;
    std::string error;
    // The compiled ".tex" holds PNG data, so the PNG reader opens it directly.
    ASSERT_TRUE(readPng(tex->bytes, image, error)) << error;
    // Two pixels in from the corner gets past the darker edge that a generated frame has; the
    // corner pixel itself would not match the plain colour.
    auto inside = [&](const FrameRect& r) {
        return pixel(image, int(r.left * float(image.width)) + 2, int(r.top * float(image.height)) + 2);
    };
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    EXPECT_EQ(0, std::memcmp(inside(c.frames[1]), red, 4));
    EXPECT_EQ(0, std::memcmp(inside(c.frames[0]), green, 4));

    // Each text must be refused with a first error containing the message beside it. Indices 0 and
    // 2 leave out 1, hence "without gaps"; a description with no frames at all gets the same
    // message. A width of 0 counts as a malformed line.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"frame 0 16 16 ff0000\nframe 2 16 16 ff0000\n", "without gaps"},
        {"frame 0 16 16 ff0000\nframe 0 16 16 ff0000\n", "given twice"},
        {"frame 0 0 16 ff0000\n", "expected"},
        {"frame 0 16 16 red\n", "expected"},
        {"frame 0 16 16 ff0000 x1\n", "digits only"},
        {"sprite 0 16 16 ff0000\n", "unknown keyword"},
        {"# nothing\n", "without gaps"},
    };
    for (const auto& b : bad) {
        // A new report for each row, so that the first error belongs to this text and not to the
        // one before.
        Report r(false);
        compile("atlas/Bad.atlas", b.text, r);
        ASSERT_FALSE(r.ok()) << b.text;
        EXPECT_NE(r.errors().front().find(b.message), std::string::npos) << r.errors().front();
    }
}

TEST(AtlasModule, FramesFromPngAndGeneratorSources)
{
    RgbaImage blue{2, 2, std::vector<uint8_t>(16, 0)};
    // Sets the blue and alpha bytes of the four zeroed pixels; for i = 1 those are bytes 6 and 7.
    for (int i = 0; i < 4; ++i)
        blue.pixels[size_t(i) * 4 + 2] = blue.pixels[size_t(i) * 4 + 3] = 255;
    const std::string script = "size 6 4\nfill 0 255 0 255\n";
    // Stands in for the source tree. Descriptions name pictures by their full path in it, not
    // relative to the atlas.
    const std::vector<ContentFile> sources = {
        {"art/blue.png", writePng(blue)},
        {"art/green.texgen", std::vector<uint8_t>(script.begin(), script.end())},
    };
    const std::string text = "frame 0 image art/green.texgen\nframe 1 image art/blue.png\nframe 2 8 8 ff0000\n";
    std::vector<ContentFile> out;
    Report report(false);
    ASSERT_TRUE(AtlasModule().compileWithSources({"atlas/Mixed.atlas", std::vector<uint8_t>(text.begin(), text.end())},
                                                 sources, out, report))
        << report.errors().front();
    // The lines below rely on the order as well as the count: the atlas comes first, its image
    // second.
    ASSERT_EQ(out.size(), 2u);
    Kestra::Atlas::Contents c;
    ASSERT_TRUE(Kestra::Atlas::parse(out[0].bytes.data(), out[0].bytes.size(), c));
    // Frames taken from pictures get their size from the picture, 6 x 4 from the script and 2 x 2
    // from the PNG, while the drawn frame states its own.
    EXPECT_EQ(c.sizes, (std::vector<FrameSize>{{6, 4}, {2, 2}, {8, 8}}));
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(readPng(out[1].bytes, image, error)) << error;
    const uint8_t green[4] = {0, 255, 0, 255}, blueTexel[4] = {0, 0, 255, 255};
    // The frame's very first pixel can be compared here, because pictures brought in from sources
    // get no darker edge.
    EXPECT_EQ(0, std::memcmp(pixel(image, int(c.frames[0].left * float(image.width)), int(c.frames[0].top * float(image.height))), green, 4));
    EXPECT_EQ(0, std::memcmp(pixel(image, int(c.frames[1].left * float(image.width)), int(c.frames[1].top * float(image.height))), blueTexel, 4));

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"frame 0 image art/missing.png\n", "not in the source tree"},
        {"frame 0 image art/green.texgen extra\n", "expected"},
        {"frame 0 image\n", "expected"},
    };
    for (const auto& b : bad) {
        Report r(false);
        // The end is found with strlen, so the terminating zero does not become part of the
        // description.
        AtlasModule().compileWithSources({"atlas/Bad.atlas", std::vector<uint8_t>(b.text, b.text + std::strlen(b.text))},
                                         sources, out, r);
        ASSERT_FALSE(r.ok()) << b.text;
        EXPECT_NE(r.errors().front().find(b.message), std::string::npos) << r.errors().front();
    }
}

TEST(AtlasModule, EveryAtlasTextureMustBeInTheArchives)
{
    Kestra::Atlas::Contents c;
    c.textureName = "atlas/Demo.tex";
    // One default rectangle and no sizes. The check further down still accepts this atlas once its
    // texture is there, so the list of sizes may be empty.
    c.frames = {{}};
    std::vector<ContentFile> files = {{"atlas/Demo.atl", writeAtlas(c)}};
    Report missing(false);
    EXPECT_FALSE(checkAtlasTextures(files, missing));
    EXPECT_NE(missing.errors().front().find("atlas/Demo.tex"), std::string::npos);

    std::vector<ContentFile> compiled;
    Report compiler(false);
    // The full compile must fail on these files too, not just the check when called by itself.
    EXPECT_FALSE(compileSources(files, allModules(), compiled, compiler));

    // A single byte is no PNG, yet the check passes: it looks for the path and does not decode the
    // image.
    files.push_back({"atlas/Demo.tex", {1}});
    Report found(false);
    EXPECT_TRUE(checkAtlasTextures(files, found));

    // Cut off before the version byte. An atlas that cannot be read must fail the check even
    // though the other one now has its texture.
    files.push_back({"atlas/Broken.atl", {'a', 't', 'l'}});
    Report broken(false);
    EXPECT_FALSE(checkAtlasTextures(files, broken));
}

namespace {

ContentFile text(const std::string& path, const std::string& body)
{
    return {path, std::vector<uint8_t>(body.begin(), body.end())};
}

// The pixel at (x, y) of frame f of a compiled atlas, from its packed image.
struct Built {
    Kestra::Atlas::Contents contents;
    RgbaImage image;
    // x and y count from the frame's top left corner: with left at 0.25 of a 64-pixel image, x = 3
    // reads column 16 + 3 = 19. They are not checked against the frame's size, so a larger value
    // reads its border or a neighbour. Returning an array by value lets tests compare whole
    // colours.
    std::array<uint8_t, 4> at(size_t frame, int x, int y) const
    {
        const FrameRect& r = contents.frames[frame];
        const uint8_t* p = pixel(image, int(r.left * float(image.width) + 0.5f) + x,
                                 int(r.top * float(image.height) + 0.5f) + y);
        return {p[0], p[1], p[2], p[3]};
    }
};

// False means either that the module refused the atlas, with the reason in the report, or that its
// output could not be read back, which adds nothing to the report. The built value may then be
// partly filled.
bool build(const ContentFile& atlas, const std::vector<ContentFile>& sources, Built& built, Report& report)
{
    std::vector<ContentFile> out;
    if (!AtlasModule().compileWithSources(atlas, sources, out, report))
        return false;
    std::string error;
    // The count is tested first, so that out[0] and out[1] are not touched when they do not exist.
    return out.size() == 2 && Kestra::Atlas::parse(out[0].bytes.data(), out[0].bytes.size(), built.contents) &&
           readPng(out[1].bytes, built.image, error);
}

}  // namespace

TEST(AtlasModule, OneIncludedLayoutDrawnInEachAtlassColour)
{
    // A shared layout: a figure whose coat is the atlas's "team" colour, a blank frame, and one
    // small flag per colour of a list.
    const std::vector<ContentFile> sources = {
        text("atlas/common/players.frames", "colours players ff0000 00ff00 0000ff80\n"),
        text("atlas/units.frames", "include atlas/common/players.frames\n"
                                   "define coat\n  rect 2 2 4 4 team\nend\n"
                                   "frame 0 draw 8 8\n  fill 0 0 0 255\n  use coat\nend\n"
                                   "frame 1 draw 3 3\nend\n"
                                   "frames 2 4 draw 2 2 flag players\n  fill flag\nend\n"),
        text("atlas/Army0.atlas", "include atlas/units.frames\ncolour team players 0\n"),
        text("atlas/Army2.atlas", "include atlas/units.frames\ncolour team players 2 50\n"),
    };
    // Army2 takes entry 2, 0000ff80, at 50 percent: blue 255 becomes 127.5, rounded to 128. The
    // alpha of 128 (hex 80) is not scaled.
    const std::pair<size_t, std::array<uint8_t, 4>> coats[] = {{2, {255, 0, 0, 255}}, {3, {0, 0, 128, 128}}};
    for (const auto& [atlas, coat] : coats) {
        Built built;
        Report report(false);
        ASSERT_TRUE(build(sources[atlas], sources, built, report)) << report.errors().front();
        EXPECT_EQ(built.contents.sizes, (std::vector<FrameSize>{{8, 8}, {3, 3}, {2, 2}, {2, 2}, {2, 2}}));
        EXPECT_EQ(built.at(0, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 255}));
        EXPECT_EQ(built.at(0, 3, 3), coat);
        // A frame with no commands stays fully transparent.
        EXPECT_EQ(built.at(1, 1, 1), (std::array<uint8_t, 4>{0, 0, 0, 0}));
        // Frames 2 to 4 take the list's entries 0 to 2 in turn. They look the same in both
        // atlases, since "flag" comes from the list and not from "team".
        EXPECT_EQ(built.at(2, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
        EXPECT_EQ(built.at(3, 1, 1), (std::array<uint8_t, 4>{0, 255, 0, 255}));
        EXPECT_EQ(built.at(4, 1, 0), (std::array<uint8_t, 4>{0, 0, 255, 128}));
    }
}

TEST(AtlasModule, AFixedPageKeepsItsSize)
{
    Built built;
    Report report(false);
    ASSERT_TRUE(build(text("atlas/Icons.atlas", "page 512 256\nframe 0 10 10 ff0000\nframe 1 draw 20 8\n  fill 1 2 3 255\nend\n"),
                      {}, built, report))
        << report.errors().front();
    EXPECT_EQ(built.image.width, 512);
    EXPECT_EQ(built.image.height, 256);
    // The last pixel of the 20 x 8 frame, which shows that the fill reaches the far corner.
    EXPECT_EQ(built.at(1, 19, 7), (std::array<uint8_t, 4>{1, 2, 3, 255}));

    // The packer refuses a page the frames do not fit, and keeps the smallest image without one.
    std::vector<AtlasFrame> frames = {{0, solid(30, 30, 1, 1, 1)}, {1, solid(30, 30, 2, 2, 2)}};
    RgbaImage image;
    std::vector<FrameRect> rects;
    std::vector<FrameSize> sizes;
    // With its border a 30 x 30 frame takes 32 x 32, so this page has room for one of the two.
    EXPECT_FALSE(packAtlas(frames, image, rects, sizes, 32, 32));
    ASSERT_TRUE(packAtlas(frames, image, rects, sizes, 64, 64));
    EXPECT_EQ(image.width * image.height, 64 * 64);
    ASSERT_TRUE(packAtlas(frames, image, rects, sizes));
    // Two bordered frames of 32 x 32 fill this area exactly. Comparing the product leaves the
    // packer free to choose a wide or a tall image.
    EXPECT_EQ(image.width * image.height, 64 * 32);

    // Small frames fill the room beside a tall one.
    frames = {{0, solid(30, 62, 1, 1, 1)}, {1, solid(30, 30, 2, 2, 2)}, {2, solid(30, 30, 3, 3, 3)}};
    // Nothing is left over here: the bordered frames take 32 x 64 and twice 32 x 32, or 2048 +
    // 1024 + 1024 = 4096 pixels, the whole page. A packer that leaves the space beside the tall
    // frame unused fails.
    EXPECT_TRUE(packAtlas(frames, image, rects, sizes, 64, 64));
}

TEST(AtlasModule, FramesLikeAnotherShareItsPicture)
{
    Built built;
    Report report(false);
    ASSERT_TRUE(build(text("atlas/Panels.atlas", "frame 0 draw 6 4\n  fill 9 9 9 255\nend\nframe 1 like 0\n"
                                                 "frame 2 4 4 ff0000\nframe 3 like 2\n"),
                      {}, built, report))
        << report.errors().front();
    ASSERT_EQ(built.contents.frames.size(), 4u);
    // Equal rectangles mean that both frames point at the same pixels, so the picture is packed
    // once.
    EXPECT_EQ(built.contents.frames[1], built.contents.frames[0]);
    EXPECT_EQ(built.contents.frames[3], built.contents.frames[2]);
    EXPECT_NE(built.contents.frames[2], built.contents.frames[0]);
    EXPECT_EQ(built.contents.sizes, (std::vector<FrameSize>{{6, 4}, {6, 4}, {4, 4}, {4, 4}}));

    // The first text refers to a frame that does not exist, the second to one that is itself a
    // "like". Chains are refused: the frame referred to must have its own picture.
    for (const char* bad : {"frame 0 4 4 ff0000\nframe 1 like 2\n", "frame 0 4 4 ff0000\nframe 1 like 0\nframe 2 like 1\n"}) {
        Report r(false);
        build(text("atlas/Bad.atlas", bad), {}, built, r);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_NE(r.errors().front().find("which has no picture of its own"), std::string::npos) << r.errors().front();
    }
}

TEST(AtlasModule, RefusesMistakesInDrawnFramesWithTheirPlace)
{
    // The unknown colour in "dot" passes while the drawing is merely defined. It is refused once a
    // frame uses it, so the error has to name both the using line and the line in the shared file.
    const std::vector<ContentFile> sources = {
        text("atlas/shared.frames", "define dot\n  circle 1 1 1 nocolour\nend\n"),
        text("atlas/list.frames", "colours two ff0000 00ff00\n"),
    };
    // The messages pin down the place as well as the mistake. Counts start at 0: frames 0 to 2
    // need three colours where "two" has two, and entry 2 of that list is already past its end.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"frame 0 draw 8 8\n  fill 1 1 1 255\n", "line 1: \"frame\" has no \"end\""},
        {"frame 0 draw 8\nend\n", "expected \"frame <index> draw"},
        {"frame 0 draw 4 4\n  spray\nend\n", "frame 0: line 2: unknown command \"spray\""},
        {"include atlas/shared.frames\nframe 0 draw 4 4\n  use dot\nend\n",
         "frame 0: line 3: in \"dot\", in atlas/shared.frames, line 2: \"nocolour\" is neither"},
        {"include atlas/missing.frames\n", "\"atlas/missing.frames\" is not in the source tree"},
        {"include atlas/list.frames\nframes 0 2 draw 4 4 c two\nend\n", "fewer than 3 colours"},
        {"include atlas/list.frames\ncolour c two 2\n", "has no entry \"2\""},
        {"colours bad ff00\n", "not a colour RRGGBB"},
        {"colour c 1 2 3\n", "neither a colour named before nor R G B A"},
        {"page 100 128\n", "powers of two"},
        {"page 16 16\nframe 0 32 32 ff0000\n", "do not fit the 16 x 16 page"},
        {"define a\nend\ndefine a\nend\n", "line 3: the drawing \"a\" is defined twice"},
        {"include atlas/Loop.atlas\n", "nested more than 8 deep"},
    };
    for (const auto& b : bad) {
        Report r(false);
        std::vector<ContentFile> withSelf = sources;
        // Each text is stored under the name Loop.atlas, so the last row includes itself and runs
        // into the nesting limit instead of recursing without end.
        withSelf.push_back(text("atlas/Loop.atlas", b.text));
        std::vector<ContentFile> out;
        AtlasModule().compileWithSources(withSelf.back(), withSelf, out, r);
        ASSERT_FALSE(r.ok()) << b.text;
        EXPECT_NE(r.errors().front().find(b.message), std::string::npos) << b.text << " gave: " << r.errors().front();
    }
}

TEST(AtlasModule, ThePicturesAnAtlasUsesAreNotPackedOnTheirOwn)
{
    const std::vector<ContentFile> sources = {
        text("atlas/Board.atlas", "include atlas/board/layout.frames\nframe 1 image atlas/board/hex.texgen\n"),
        text("atlas/board/hex.texgen", "size 4 4\nfill 1 2 3 255\n"),
        text("atlas/board/layout.frames", "frame 0 draw 2 2\nend\n"),
        text("atlas/board/other.texgen", "size 2 2\nfill 9 9 9 255\n"),
    };
    // Both included layouts and pictures count as used, listed here in the order the atlas
    // mentions them.
    EXPECT_EQ(AtlasModule().uses(sources[0], sources),
              (std::vector<std::string>{"atlas/board/layout.frames", "atlas/board/hex.texgen"}));
    std::vector<ContentFile> out;
    Report report(false);
    ASSERT_TRUE(compileSources(sources, allModules(), out, report)) << report.errors().front();
    std::vector<std::string> paths;
    for (const ContentFile& f : out)
        paths.push_back(f.path);
    // The hexagon is packed into Board and gets no texture of its own, and the layout yields no
    // output. The other picture is named by no atlas, so it becomes a separate texture.
    EXPECT_EQ(paths, (std::vector<std::string>{"atlas/Board.atl", "atlas/Board.tex", "atlas/board/other.tex"}));
}

TEST(ContactSheets, ShowEveryFrameAndEachBackgroundAsAScreenShowsIt)
{
    std::vector<ContentFile> files;
    Report report(false);
    ASSERT_TRUE(AtlasModule().compile(text("atlas/Two.atlas", "frame 0 draw 10 10\n  fill 255 0 0 255\nend\n"
                                                              "frame 1 draw 20 5\n  fill 0 255 0 255\nend\n"),
                                      files, report));
    // Counts pixels that match in all four channels, so blended or scaled edges would not be
    // counted.
    auto count = [](const RgbaImage& image, std::array<uint8_t, 4> colour) {
        int n = 0;
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            n += std::equal(colour.begin(), colour.end(), image.pixels.begin() + long(i)) ? 1 : 0;
        return n;
    };
    const RgbaImage sheet = atlasSheet(files[0], files);
    // 10 x 10 and 20 x 5 both give 100. An exact count shows that the frames appear once, at their
    // own size, and that nothing else on the sheet has their colours.
    EXPECT_EQ(count(sheet, {255, 0, 0, 255}), 100);
    EXPECT_EQ(count(sheet, {0, 255, 0, 255}), 100);

    // The buffer lengths are width x height x 4: 32 bytes of opaque white and 16 of transparent
    // black.
    RgbaImage upper{4, 2, std::vector<uint8_t>(32, 255)}, strip{4, 1, std::vector<uint8_t>(16, 0)};
    files.push_back({"bg600/main.tex", writePng(upper)});
    files.push_back({"bg600/mainB.tex", writePng(strip)});
    TestSupport::TempFolder folder;
    ASSERT_TRUE(writeContactSheets(files, folder.path(), report));
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(readPng(TestSupport::readBytes(folder.path() / "Two.png"), image, error)) << error;
    EXPECT_EQ(image.width, sheet.width);
    ASSERT_TRUE(readPng(TestSupport::readBytes(folder.path() / "bg600_main.png"), image, error)) << error;
    EXPECT_EQ(image.height, 600);
    EXPECT_EQ(image.pixels[0], 255);
    // Byte 51 is the alpha of the first pixel in row 3 of an image 4 wide. The upper picture takes
    // rows 0 and 1 and the strip row 2.
    EXPECT_EQ(image.pixels[size_t(3 * 4) * 4 + 3], 0);  // row 3, under the strip: nothing
}

TEST(ContactSheets, NameEveryFrameAndGatherEachScreenFamilyOnOneSheet)
{
    // Names from the sources' comments; a frame without one takes what the art catalogue says
    // draws it (Interface is atlas 6).
    const std::string interface = "frame 0 draw 10 10   # a tick\n  fill 255 0 0 255\nend\n"
                                  "frame 1 draw 20 5\n  fill 0 255 0 255\nend\n";
    const FrameNames names = atlasFrameNames({text("atlas/Interface.atlas", interface)});
    // Must hold before the lookups below, as at() throws when the atlas is absent.
    ASSERT_EQ(names.count("Interface"), 1u);
    EXPECT_EQ(names.at("Interface").at(0), "a tick");
    EXPECT_NE(names.at("Interface").at(1).find("toolkit"), std::string::npos) << names.at("Interface").at(1);

    std::vector<ContentFile> files;
    Report report(false);
    ASSERT_TRUE(AtlasModule().compile(text("atlas/Interface.atlas", interface), files, report));
    const RgbaImage plain = atlasSheet(files[0], files);
    const RgbaImage named = atlasSheet(files[0], files, 1280, &names.at("Interface"));
    EXPECT_GT(named.height, plain.height) << "a line for the names";

    // The frames the game draws from the interface atlas are missing from this one, and said so.
    const std::vector<std::string> missing = framesMissingFromSheets(files);
    // This atlas stops at frame 1, so frame 2 is reported. The whole string is compared, including
    // the catalogue's wording, so a change to that text has to be made here too.
    EXPECT_NE(std::find(missing.begin(), missing.end(),
                        "atlas/Interface.atl frame 2 (the toolkit and every screen: buttons, lists, menus, panels, "
                        "dialogs, banners)"),
              missing.end());
    TestSupport::TempFolder folder;
    Report written(false);
    // Missing frames make the call fail and fill the report, but the sheets are still written: the
    // family sheet is read back just below.
    EXPECT_FALSE(writeContactSheets(files, folder.path(), written, 1, names));
    EXPECT_FALSE(written.errors().empty());
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(readPng(TestSupport::readBytes(folder.path() / "family-interface.png"), image, error)) << error;
    EXPECT_GT(image.height, named.height) << "under the atlas's title";

    // Every atlas the game loads belongs to a family of its own screens.
    for (int id = 0; id < GameData::kAtlasCount; ++id) {
        // Ids without a file are skipped. For the rest, "other" would mean that no family claims
        // the atlas, so an atlas added to the game needs a family as well.
        if (!GameData::atlasFile(uint8_t(id)).empty()) {
            EXPECT_NE(screenFamily(id), "other") << GameData::atlasFile(uint8_t(id));
        }
    }
}
