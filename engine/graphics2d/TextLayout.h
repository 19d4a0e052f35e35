// Text layout: a wide text and a bitmap font become one quad per glyph, with line breaks, kerning,
// word wrap inside a box, alignment and measurement. No OpenGL: String2D draws the result.
#pragma once
#include "engine/graphics2d/Font.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Kestra::Graphics2D {

// Layout flags.
enum TextFlags : uint32_t {
    TextWrap = 0x01,            // wrap words at spaces when a line grows wider than the box
    TextCentre = 0x10,          // centre each line horizontally in the box
    TextRight = 0x20,           // align each line to the box's right edge (not with TextCentre)
    TextCentreVertically = 0x80,
    TextBottom = 0x100,         // align the block of lines to the box's bottom (not with 0x80)
};

// The display a layout converts with: the renderer's size in pixels and the 2D camera's extents.
struct TextView {
    float width = 0.0f;
    float height = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    bool operator==(const TextView&) const = default;
};

struct TextLine {
    int32_t width = 0;   // pixels, kerning included
    int32_t y = 0;       // the line's pen y in pixels
    uint32_t first = 0;  // first glyph index
    uint32_t end = 0;    // one past the last glyph
};

// One glyph: corners in camera units (x0, y0 top-left; z is 0) and texture coordinates (t from
// the bottom of the page, as textures are uploaded with their rows flipped).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

struct TextLayoutResult {
    std::vector<GlyphQuad> glyphs;
    std::vector<TextLine> lines;
    // Laid-out size in camera units.
    float width = 0.0f;
    float height = 0.0f;
};

struct TextLayoutInput {
    std::wstring_view text;
    const Font* font = nullptr;
    uint32_t flags = 0;
    // Camera units: where the first line starts, and the box for wrapping, clipping and alignment
    // (0 or less switches that axis's features off).
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float boxWidth = 0.0f;
    float boxHeight = 0.0f;
};

// Lays the text out. Camera units become pixels by the width-based factor W / (right - left)
// (truncated, on both axes); pixels become camera units by (right - left) / width across and
// (bottom - top) / height down. A line feed or the two characters "\n" break the line; other
// control characters are skipped. Without the wrap flag each line is clipped at the box's right
// edge on its own; with it, words wrap at spaces and the text ends at the last space that fitted
// the box's height. False (and an empty result) without a font, a text, or a usable view.
bool layoutText(const TextLayoutInput& input, const TextView& view, TextLayoutResult& out);

}  // namespace Kestra::Graphics2D
