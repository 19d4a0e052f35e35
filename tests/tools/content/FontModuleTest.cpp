// The font builder: DejaVu rendered through FreeType, read back through the engine's font reader.
#include "engine/graphics2d/Font.h"
#include "tools/content/modules/FontModule.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Content;

namespace {

// Compiles source text held in memory, with no file read by the test itself. The first reported
// message goes to error, or "" when nothing was reported, so a caller can print it beside a failed
// check or search it for an expected phrase.
bool compile(const std::string& path, const std::string& text, std::vector<ContentFile>& out, std::string& error)
{
    FontModule module;
    Report report(false);
    const bool ok = module.compile({path, std::vector<uint8_t>(text.begin(), text.end())}, out, report);
    error = report.errors().empty() ? "" : report.errors().front();
    return ok;
}

TEST(FontModule, BuildsAFontTheEngineReadsWithItsPage)
{
    std::vector<ContentFile> out;
    std::string error;
    // The text after # has to be skipped by the parser, since this source must compile with it in
    // place.
    ASSERT_TRUE(compile("font/main.fontdef", "face DejaVuSans.ttf\nsize 18\nrange 0x410 0x44F # Cyrillic\n", out, error))
        << error;
    // The order is fixed as descriptor first, page second. It is an ASSERT because the lines below
    // index out[0] and out[1].
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].path, "font/main.fnt");
    EXPECT_EQ(out[1].path, "font/main_0.tex");

    Kestra::FontDescriptor font;
    ASSERT_TRUE(Kestra::readFontDescriptor(out[0].bytes.data(), out[0].bytes.size(), font, error)) << error;
    // The descriptor must name its page by the full content path, the same string as out[1].path,
    // or a lookup by that name would not find the texture.
    ASSERT_EQ(font.pageFiles, std::vector<std::string>{"font/main_0.tex"});
    RgbaImage page;
    ASSERT_TRUE(readPng(out[1].bytes, page, error)) << error;
    EXPECT_EQ(page.width, font.textureWidth);
    EXPECT_EQ(page.height, font.textureHeight);
    EXPECT_GE(font.lineHeight, 18);
    EXPECT_LE(font.lineHeight, 26);

    // Basic Latin, Latin-1 and the asked-for range, with a space that draws nothing.
    for (uint32_t code : {32u, 65u, 103u, 126u, 0xE9u, 0xFFu, 0x416u})
        EXPECT_EQ(font.glyphs.count(uint16_t(code)), 1u) << code;
    EXPECT_EQ(font.glyphs.at(32).width, 0);
    EXPECT_GT(font.glyphs.at(32).advance, 2);

    // Every glyph lies inside the page; its pixels are white with the coverage as alpha, and the
    // clear border around it stays transparent.
    for (const auto& [code, g] : font.glyphs) {
        // x + width is one past the glyph's last column, so equality with the page width is still
        // inside. The pixel reads below depend on this bound.
        ASSERT_LE(g.x + g.width, page.width) << code;
        ASSERT_LE(g.y + g.height, page.height) << code;
    }
    const Kestra::FontGlyph& m = font.glyphs.at('M');
    EXPECT_GT(m.width, 8);
    EXPECT_GT(m.height, 10);
    // yOffset counts down from the top of the line, so adding the height gives the glyph's bottom
    // edge.
    EXPECT_EQ(m.yOffset + m.height, font.base);  // M sits on the baseline
    int opaque = 0;
    for (int y = m.y; y < m.y + m.height; ++y)
        for (int x = m.x; x < m.x + m.width; ++x) {
            // Pixels are stored row by row with four bytes each, so the offset is (y * width + x)
            // * 4 and p[3] is the alpha.
            const uint8_t* p = &page.pixels[(size_t(y) * size_t(page.width) + size_t(x)) * 4];
            // A byte holds 255 at most, so the sum reaches 765 just when all three channels are
            // full white, even where the alpha is 0.
            EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);
            opaque += p[3] >= 128;
        }
    EXPECT_GT(opaque, m.height * 2);  // two stems at least
    // Runs down the column left of the glyph, from one row above to one row below, corners
    // included. The reads need m.x and m.y to be at least 1.
    for (int y = m.y - 1; y <= m.y + m.height; ++y)
        EXPECT_EQ(page.pixels[(size_t(y) * size_t(page.width) + size_t(m.x - 1)) * 4 + 3], 0);

    // DejaVu kerns "AV" and "To" tighter.
    ASSERT_TRUE(font.kerning.count('A') && font.kerning.at('A').count('V'));
    // The table is keyed by the left character, then the right one. A negative value draws the
    // pair closer together.
    EXPECT_LT(font.kerning.at('A').at('V'), 0);
    EXPECT_LT(font.kerning.at('T').at('o'), 0);
}

TEST(FontModule, RefusesBadSourcesAndAMissingFace)
{
    // Each source departs from a usable one in a single way, so the message can be pinned to that
    // cause. 300 200 is a reversed range, and 0x10000 is one past the largest code the 16-bit
    // glyph keys can hold.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"face NoSuchFace.ttf\nsize 18\n", "does not exist"},
        {"face ../etc/passwd\nsize 18\n", "bare file name"},
        {"size 18\n", "no face"},
        {"face DejaVuSans.ttf\n", "no size"},
        {"face DejaVuSans.ttf\nsize 200\n", "size takes"},
        {"face DejaVuSans.ttf\nsize 18\nrange 300 200\n", "range takes"},
        {"face DejaVuSans.ttf\nsize 18\nrange 0 0x10000\n", "range takes"},
        {"face DejaVuSans.ttf\nsize 18\nweight bold\n", "unknown setting"},
    };
    for (const auto& c : cases) {
        std::vector<ContentFile> out;
        std::string error;
        EXPECT_FALSE(compile("font/x.fontdef", c.source, out, error)) << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " gave: " << error;
        // A refused source must leave nothing in out, not even a descriptor without its page.
        EXPECT_TRUE(out.empty());
    }
}

TEST(FontModule, TheGameFontsAreBuilt)
{
    // The run folder's sources name both fonts the game loads.
    EXPECT_TRUE(FontModule().handles("font/duzazad_font.fontdef"));
    EXPECT_FALSE(FontModule().handles("font/duzazad_font.fnt"));
    for (const char* name : {"duzazad_font", "second_font"}) {
        const std::string path = std::string(MERIDAN_DATA_DIR) + "/font/" + name + ".fontdef";
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr) << path;
        std::string text(4096, '\0');
        // Shrinks the buffer to the bytes fread returned, so that no padding zeros reach the
        // parser as source text.
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
        std::vector<ContentFile> out;
        std::string error;
        ASSERT_TRUE(compile(std::string("font/") + name + ".fontdef", text, out, error)) << error;
        EXPECT_EQ(out[0].path, std::string("font/") + name + ".fnt");
    }
}

}  // namespace
