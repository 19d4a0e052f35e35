// Text layout with a small font built in memory: breaks, kerning, wrapping, clipping, alignment,
// measurement.
#include "engine/graphics2d/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

using namespace Kestra;
using namespace Kestra::Graphics2D;

// Every glyph 6 x 8 pixels at offset (1, 1) with an advance of 8; lines 10 pixels apart; "AV"
// kerned by -2, "VA" by +3; no glyph for '#'. A camera of one unit a pixel on 1024 x 768.
class Layout : public ::testing::Test {
protected:
    // The glyphs lie in one row of the page, 10 pixels apart: the space at x 0, A at 10, B at 20,
    // up to b at 60. The space has size 0 but keeps its advance of 8, so it still moves the pen.
    Layout()
    {
        font.lineHeight = 10;
        font.textureWidth = 256;
        font.textureHeight = 64;
        int16_t x = 0;
        for (wchar_t c : std::wstring(L" ABCVab")) {
            font.glyphs[uint16_t(c)] = FontGlyph{x, 20, uint8_t(c == ' ' ? 0 : 6), uint8_t(c == ' ' ? 0 : 8), 1, 1, 8};
            x = int16_t(x + 10);
        }
        font.kerningPairs['A']['V'] = -2;
        font.kerningPairs['V']['A'] = 3;
    }

    // Fails the test when layoutText returns false. The box comes before the offset here, while
    // the request takes the offset first. View is read at the call, so a test may change it
    // beforehand.
    TextLayoutResult layout(const std::wstring& text, uint32_t flags = 0, float boxWidth = 0, float boxHeight = 0,
                            float offsetX = 0, float offsetY = 0)
    {
        TextLayoutResult out;
        EXPECT_TRUE(layoutText({text, &font, flags, offsetX, offsetY, boxWidth, boxHeight}, view, out));
        return out;
    }

    // Top-left corners of the glyph quads, in pixels.
    static std::vector<std::pair<int, int>> corners(const TextLayoutResult& r)
    {
        // Rounding absorbs float noise and allows exact comparison, which works while one camera
        // unit is one pixel. A space is listed too, as a quad of no size.
        std::vector<std::pair<int, int>> out;
        for (const GlyphQuad& g : r.glyphs)
            out.emplace_back(int(std::lround(g.x0)), int(std::lround(g.y0)));
        return out;
    }

    Font font;
    TextView view{1024, 768, 0, 1024, 0, 768};
};

using Corners = std::vector<std::pair<int, int>>;

TEST_F(Layout, BreaksControlCharactersMissingGlyphsAndKerning)
{
    // Expected corners are the pen plus the glyph offset of 1. In "AV" the pen reaches 8 - 2 = 6,
    // so V sits at 7; in "VA" it reaches 8 + 3 = 11, so A sits at 12. Three line feeds make two
    // breaks, hence y = 2 * 10 + 1 = 21. The explicit length of 3 keeps the text behind the null
    // character, and the split literal keeps B from being read as a hex digit.
    const struct {
        std::wstring text;
        size_t lines;
        Corners glyphs;
    } cases[] = {
        {L"A\nB", 2, {{1, 1}, {1, 11}}},
        {L"A\\nB", 2, {{1, 1}, {1, 11}}},  // backslash and n
        {L"A\r\nB", 2, {{1, 1}, {1, 11}}},
        {L"A\tB", 1, {{1, 1}, {9, 1}}},
        {L"A\n\nB", 2, {{1, 1}, {1, 11}}},  // a control character after a break is skipped
        {L"A\\n\nB", 2, {{1, 1}, {1, 11}}},
        {L"A\n\n\nB", 3, {{1, 1}, {1, 21}}},
        {L"A\n", 2, {{1, 1}}},
        {L"A\\B", 1, {{1, 1}, {9, 1}}},  // a backslash without n has no glyph here
        {L"A#B", 1, {{1, 1}, {9, 1}}},
        {L"AV", 1, {{1, 1}, {7, 1}}},
        {L"VA", 1, {{1, 1}, {12, 1}}},
        {L"A#V", 1, {{1, 1}, {9, 1}}},  // the missing glyph is the previous character
        {L"A\nV", 2, {{1, 1}, {1, 11}}},  // no kerning across a break
        {L"AV\\nVA", 2, {{1, 1}, {7, 1}, {1, 11}, {12, 11}}},
        {std::wstring(L"A\0B", 3), 1, {{1, 1}, {9, 1}}},
        {L"A\x10000" L"B", 1, {{1, 1}, {9, 1}}},  // beyond the font's codes
    };
    for (const auto& c : cases) {
        const TextLayoutResult r = layout(c.text);
        EXPECT_EQ(r.lines.size(), c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(corners(r), c.glyphs) << testing::PrintToString(c.text);
    }
}

TEST_F(Layout, GlyphQuadsCarryTheirPageRectangleFlipped)
{
    // With the pen at (100, 50) the quad starts at (101, 51). Glyph rows count down the page but t
    // runs the other way, so the top edge is 1 - 20 / 64 = 0.6875 and the bottom edge 1 - 28 / 64
    // = 0.5625.
    const TextLayoutResult r = layout(L"A", 0, 0, 0, 100, 50);
    ASSERT_EQ(r.glyphs.size(), 1u);
    const GlyphQuad& a = r.glyphs[0];
    EXPECT_FLOAT_EQ(a.x0, 101);
    EXPECT_FLOAT_EQ(a.y0, 51);
    EXPECT_FLOAT_EQ(a.x1, 107);
    EXPECT_FLOAT_EQ(a.y1, 59);
    EXPECT_FLOAT_EQ(a.s0, 10.0f / 256);
    EXPECT_FLOAT_EQ(a.t0, 1.0f - 20.0f / 64);
    EXPECT_FLOAT_EQ(a.s1, 16.0f / 256);
    EXPECT_FLOAT_EQ(a.t1, 1.0f - 28.0f / 64);
}

TEST_F(Layout, WrapsAtSpacesAndEndsAtTheLastSpaceThatFitted)
{
    // The range of a line counts glyph quads, not characters, so a line feed takes no number. In
    // "aaa bbbb" at width 48 the last b would start at 56, so the word moves down and the first
    // line ends before the space, quad 3. That quad stays at the end of the upper line but belongs
    // to the lower line's range, whose width of 32 leaves it out.
    const struct {
        const char* why;
        std::wstring text;
        float boxWidth;
        float boxHeight;
        std::vector<TextLine> lines;
        Corners glyphs;
    } cases[] = {
        {"fits exactly", L"aaa bbb", 56, 100, {{56, 0, 0, 7}}, {{1, 1}, {9, 1}, {17, 1}, {25, 1}, {33, 1}, {41, 1}, {49, 1}}},
        {"a word may end one glyph past the box", L"aaa bbb", 48, 100, {{56, 0, 0, 7}},
         {{1, 1}, {9, 1}, {17, 1}, {25, 1}, {33, 1}, {41, 1}, {49, 1}}},
        {"a word further past the box goes down", L"aaa bbbb", 48, 100, {{24, 0, 0, 3}, {32, 10, 3, 8}},
         {{1, 1}, {9, 1}, {17, 1}, {25, 1}, {1, 11}, {9, 11}, {17, 11}, {25, 11}}},
        {"a long word runs past the box", L"aaaaaa", 24, 100, {{48, 0, 0, 6}},
         {{1, 1}, {9, 1}, {17, 1}, {25, 1}, {33, 1}, {41, 1}}},
        {"the box height ends the text", L"aa bb aa bb", 24, 20, {{16, 0, 0, 2}, {16, 10, 2, 5}},
         {{1, 1}, {9, 1}, {17, 1}, {1, 11}, {9, 11}}},
        {"no room for one line", L"aa", 24, 8, {}, {}},
        {"an explicit break resets the wrap point", L"a b\nbbbb", 24, 100, {{24, 0, 0, 3}, {32, 10, 3, 7}},
         {{1, 1}, {9, 1}, {17, 1}, {1, 11}, {9, 11}, {17, 11}, {25, 11}}},
    };
    for (const auto& c : cases) {
        const TextLayoutResult r = layout(c.text, TextWrap, c.boxWidth, c.boxHeight);
        ASSERT_EQ(r.lines.size(), c.lines.size()) << c.why;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(r.lines[i].width, c.lines[i].width) << c.why << " line " << i;
            EXPECT_EQ(r.lines[i].y, c.lines[i].y) << c.why << " line " << i;
            EXPECT_EQ(r.lines[i].first, c.lines[i].first) << c.why << " line " << i;
            EXPECT_EQ(r.lines[i].end, c.lines[i].end) << c.why << " line " << i;
        }
        EXPECT_EQ(corners(r), c.glyphs) << c.why;
    }
}

TEST_F(Layout, WithoutWrapEachLineIsClippedOnItsOwn)
{
    // The third "a" starts at the box's edge and is kept; the fourth starts beyond it.
    const TextLayoutResult r = layout(L"aaaa\nbb\naaaaa", 0, 16, 100);
    EXPECT_EQ(corners(r), (Corners{{1, 1}, {9, 1}, {17, 1}, {1, 11}, {9, 11}, {1, 21}, {9, 21}, {17, 21}}));
    // Glyphs starting at 0, 8 and 16 stay, so a clipped line is 3 * 8 = 24 wide in a box of 16.
    // The text resumes after each break.
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].width, 24);
    EXPECT_EQ(r.lines[1].width, 16);
    EXPECT_EQ(r.lines[2].width, 24);
    EXPECT_FLOAT_EQ(r.height, 30);
    EXPECT_FLOAT_EQ(r.width, 24);

    // The wrap flag with a box height of 0 clips as well; a long word with wrap runs on.
    EXPECT_EQ(layout(L"aaaa", TextWrap, 16, 0).glyphs.size(), 3u);
    EXPECT_EQ(layout(L"aaaa", TextWrap, 16, 100).glyphs.size(), 4u);
}

TEST_F(Layout, AlignsLinesAndTheBlock)
{
    // AB is 16 wide, so centring in 64 adds (64 - 16) / 2 = 24 and right alignment adds 48. Two
    // lines at the bottom of 40 start at 20. The ten-glyph text is 80 wide: centred in 63 it
    // shifts by -17 / 2, truncated towards zero to -8, while right alignment leaves it at the left
    // edge.
    const struct {
        const char* why;
        std::wstring text;
        uint32_t flags;
        float boxWidth;
        float boxHeight;
        Corners glyphs;
    } cases[] = {
        {"left and top", L"AB", 0x02 | 0x08 | 0x40, 64, 40, {{1, 1}, {9, 1}}},
        {"centre", L"AB", TextCentre, 64, 40, {{25, 1}, {33, 1}}},
        {"centre, odd difference truncated", L"AB", TextCentre, 65, 40, {{25, 1}, {33, 1}}},
        {"right", L"AB", TextRight, 64, 40, {{49, 1}, {57, 1}}},
        {"centre wins over right", L"AB", TextCentre | TextRight, 64, 40, {{25, 1}, {33, 1}}},
        {"centre vertically", L"AB", TextCentreVertically, 64, 40, {{1, 16}, {9, 16}}},
        {"bottom", L"AB", TextBottom, 64, 40, {{1, 31}, {9, 31}}},
        {"two lines at the bottom, each right-aligned", L"A\nAB", TextBottom | TextRight, 64, 40, {{57, 21}, {49, 31}, {57, 31}}},
        {"centre with kerning counted", L"AV", TextCentre, 64, 40, {{26, 1}, {32, 1}}},
        {"wider than the box, centred", L"AAAAAAAAAB", TextCentre | TextWrap, 63, 40,
         {{-7, 1}, {1, 1}, {9, 1}, {17, 1}, {25, 1}, {33, 1}, {41, 1}, {49, 1}, {57, 1}, {65, 1}}},
        {"wider than the box, right", L"AAAAAAAAAB", TextRight | TextWrap, 63, 40,
         {{1, 1}, {9, 1}, {17, 1}, {25, 1}, {33, 1}, {41, 1}, {49, 1}, {57, 1}, {65, 1}, {73, 1}}},
        {"box (0, 0)", L"AB", TextCentre | TextBottom | TextWrap, 0, 0, {{1, 1}, {9, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corners(layout(c.text, c.flags, c.boxWidth, c.boxHeight)), c.glyphs) << c.why;
}

TEST_F(Layout, MeasuresInCameraUnitsAtBothScreenHeights)
{
    // The game's camera: the shorter side spans one unit.
    for (const float height : {768.0f, 600.0f}) {
        const float halfWidth = 0.5f * 1024.0f / height;
        view = TextView{1024, height, -halfWidth, halfWidth, -0.5f, 0.5f};
        // This equals 1 / height at both heights, so the expected pixel counts stay the same: "AV"
        // is 8 - 2 + 8 = 14 wide.
        const float unit = 2 * halfWidth / 1024;
        TextLayoutResult r = layout(L"AV\nA");
        EXPECT_NEAR(r.width, 14 * unit, 1e-6) << height;
        EXPECT_NEAR(r.height, 20 * unit, 1e-6) << height;
        EXPECT_NEAR(r.glyphs[1].x0, 7 * unit, 1e-6) << height;
        EXPECT_NEAR(r.glyphs[2].y0, 11 * (1.0f / height), 1e-6) << height;
        // An offset of 100 pixels in camera units starts the pen 100 pixels in.
        r = layout(L"A", 0, 0, 0, 100.5f * unit, 0);
        // The offset of 100.5 pixels loses its half: 100 plus the glyph offset gives 101. The
        // tolerance is far below half a pixel, about 0.00065 at height 768, so a kept half would
        // show.
        EXPECT_NEAR(r.glyphs[0].x0, 101 * unit, 1e-5) << height;
    }
}

TEST_F(Layout, NothingToLayOut)
{
    TextLayoutResult out;
    // Old quads must go even when the call returns false, or a reused result would still hold
    // earlier text.
    out.glyphs.resize(3);
    EXPECT_FALSE(layoutText({L"", &font, 0, 0, 0, 0, 0}, view, out));
    EXPECT_TRUE(out.glyphs.empty());
    EXPECT_FALSE(layoutText({L"A", nullptr, 0, 0, 0, 0, 0}, view, out));
    EXPECT_FALSE(layoutText({L"A", &font, 0, 0, 0, 0, 0}, TextView{}, out));
    // Left and right are both 1, so this camera spans no width and a pixel has no size in units.
    EXPECT_FALSE(layoutText({L"A", &font, 0, 0, 0, 0, 0}, TextView{1024, 768, 1, 1, 0, 1}, out));
}

}  // namespace
