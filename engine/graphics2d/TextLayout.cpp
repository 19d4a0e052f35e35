// Text layout: glyph quads, lines, wrapping, alignment and measurement.
#include "engine/graphics2d/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace Kestra::Graphics2D {

namespace {

// Glyphs are placed with a whole-pixel pen and stored as quads in camera units, while each
// finished line records its width and its range of glyph indices. Wrapping and alignment then
// shift quads already stored, moving their corners and leaving the texture coordinates alone.
// Alignment relies on the line ranges, so whatever adds or removes glyphs must keep them in step.
// Widths and heights stay in pixels until the final size is converted.
void moveGlyphs(std::vector<GlyphQuad>& glyphs, size_t first, size_t end, float dx, float dy)
{
    for (size_t i = first; i < end && i < glyphs.size(); ++i) {
        glyphs[i].x0 += dx;
        glyphs[i].x1 += dx;
        glyphs[i].y0 += dy;
        glyphs[i].y1 += dy;
    }
}

}  // namespace

bool layoutText(const TextLayoutInput& input, const TextView& view, TextLayoutResult& out)
{
    out.glyphs.clear();
    out.lines.clear();
    const Font* font = input.font;
    const float span = view.right - view.left;
    const int32_t W = int32_t(view.width);
    // A view narrower than one pixel truncates to W = 0 and is refused, which keeps the divisions
    // below away from zero.
    if (!font || input.text.empty() || W <= 0 || view.height <= 0.0f || !(span != 0.0f) ||
        !std::isfinite(span))
        return false;

    auto toPixels = [&](float units) {
        // With W = 800 and a span of 400, 10.6 units give 21.2 and truncate to 21. The clamp comes
        // before the cast because converting a float beyond the int32_t range is undefined.
        const float p = units * float(W) / span;
        return std::isfinite(p) ? int32_t(std::clamp(p, -1e9f, 1e9f)) : 0;
    };
    const float unitX = span / view.width;
    const float unitY = (view.bottom - view.top) / view.height;
    const float tw = float(std::max<int16_t>(font->textureWidth, 1));
    const float th = float(std::max<int16_t>(font->textureHeight, 1));
    const int32_t lineHeight = font->lineHeight;

    const int32_t startX = toPixels(input.offsetX);
    const int32_t startY = toPixels(input.offsetY);
    const int32_t boxWidth = toPixels(input.boxWidth);
    const int32_t boxHeight = toPixels(input.boxHeight);
    // Wrapping needs both box sizes; with a width alone, the wrap flag is ignored and lines are
    // clipped instead.
    const bool wrapping = (input.flags & TextWrap) && boxWidth > 0 && boxHeight > 0;

    int32_t penX = startX;
    int32_t penY = startY;
    uint32_t previous = 0;
    uint32_t lineFirst = 0;
    bool clipped = false;  // the rest of this line lies beyond the box
    bool stopped = false;  // the box's height is used up
    bool haveWrap = false;
    uint32_t wrapIndex = 0;
    int32_t wrapX = 0;
    int32_t wrapAdvance = 0;
    out.glyphs.reserve(input.text.size());

    auto lineWidth = [&] { return penX - startX; };
    auto glyphCount = [&] { return uint32_t(out.glyphs.size()); };
    int32_t frozenWidth = 0;  // a clipped line's width where the clipping began

    const std::wstring_view text = input.text;
    size_t i = 0;
    while (i < text.size() && !stopped) {
        const uint32_t c = uint32_t(text[i]);
        if (c == 10 || (c == 92 && i + 1 < text.size() && text[i + 1] == 110)) {
            out.lines.push_back({clipped ? frozenWidth : lineWidth(), penY, lineFirst, glyphCount()});
            penY += lineHeight;
            lineFirst = glyphCount();
            penX = startX;
            haveWrap = false;
            clipped = false;
            previous = 0;  // no kerning across lines
            i += c == 10 ? 1 : 2;
            // A control character right after a break belongs to it: "\n\n" is one break.
            if (i < text.size() && uint32_t(text[i]) < 32)
                ++i;
            continue;
        }
        if (c < 32) {  // other control characters draw nothing
            ++i;
            continue;
        }
        const FontGlyph* glyph = font->glyph(c);
        if (!glyph) {
            // A character without a glyph takes no room, yet it still becomes the left partner for
            // the next kerning lookup.
            previous = c;
            ++i;
            continue;
        }
        int8_t kern = 0;
        if (previous != 0 && font->kerning(previous, c, kern))
            penX += kern;

        if (wrapping) {
            if (c == 32 || c == 9) {
                haveWrap = true;
                // The break is remembered as the space's glyph index and the pen before it, so the
                // space adds nothing to the width of the line it ends.
                wrapIndex = glyphCount();
                wrapX = penX;
                wrapAdvance = glyph->advance;
            }
            // The pen's y is fixed within a line, so this stops only before a line's first glyph
            // and no partial line is lost. With a box 50 high and lines of 20, lines at 0 and 20
            // fit, but 40 + 20 exceeds 50.
            if (penY + lineHeight > startY + boxHeight) {
                stopped = true;
                break;
            }
            // Only a line that has already passed the box wraps: a word may end less than one
            // glyph beyond it.
            if (haveWrap && lineWidth() > boxWidth) {
                out.lines.push_back({wrapX - startX, penY, lineFirst, wrapIndex});
                // If the next line would not fit, the glyphs from the space onwards are dropped,
                // since the line just recorded ends there.
                if (penY + 2 * lineHeight > startY + boxHeight) {
                    out.glyphs.resize(wrapIndex);
                    stopped = true;
                    break;
                }
                // The part after the space moves to the line start. With startX 0, the space at
                // 60, advance 10 and the pen at 110, it shifts by -70 and the pen becomes 40. If
                // the current character is itself the space, the pen becomes startX minus its
                // advance, so the next word still starts at startX.
                moveGlyphs(out.glyphs, wrapIndex + 1, out.glyphs.size(), float(startX - wrapX - wrapAdvance) * unitX,
                           float(lineHeight) * unitY);
                penY += lineHeight;
                penX = penX - wrapX - wrapAdvance + startX;
                lineFirst = wrapIndex;
                haveWrap = false;
            }
        } else if (!clipped && boxWidth > 0 && lineWidth() > boxWidth) {
            clipped = true;
            // Kerning still moves the pen while glyphs are being skipped, so the width has to be
            // saved here. The glyph that crossed the edge is kept.
            frozenWidth = lineWidth();
        }

        if (!clipped) {
            const float gx = float(glyph->x), gy = float(glyph->y);
            const float gw = float(glyph->width), gh = float(glyph->height);
            const float left = float(penX + glyph->xOffset);
            const float top = float(penY + glyph->yOffset);
            // On a page 256 high, a glyph at y 64 with height 32 gets t from 1 - 0.25 = 0.75 down
            // to 0.625.
            out.glyphs.push_back({left * unitX, top * unitY, (left + gw) * unitX, (top + gh) * unitY, gx / tw,
                                  1.0f - gy / th, (gx + gw) / tw, 1.0f - (gy + gh) / th});
            penX += glyph->advance;
        }
        previous = c;
        ++i;
    }
    // Each stop above has either recorded its line or found it still empty. A text ending in a
    // line break adds an empty last line, which counts towards the height.
    if (!stopped)
        out.lines.push_back({clipped ? frozenWidth : lineWidth(), penY, lineFirst, glyphCount()});

    if (input.flags & TextCentre && boxWidth > 0) {
        // In a box of 100, a line of 70 moves right by 15, and one of 120 moves left by 10 to
        // overhang both sides evenly. Right alignment leaves lines wider than the box where they
        // are.
        for (const TextLine& line : out.lines)
            moveGlyphs(out.glyphs, line.first, line.end, float((boxWidth - line.width) / 2) * unitX, 0.0f);
    } else if (input.flags & TextRight && boxWidth > 0) {
        for (const TextLine& line : out.lines)
            if (line.width < boxWidth)
                moveGlyphs(out.glyphs, line.first, line.end, float(boxWidth - line.width) * unitX, 0.0f);
    }
    const int32_t textHeight = lineHeight * int32_t(out.lines.size());
    if (input.flags & TextCentreVertically && boxHeight > 0)
        moveGlyphs(out.glyphs, 0, out.glyphs.size(), 0.0f, float((boxHeight - textHeight) / 2) * unitY);
    else if (input.flags & TextBottom && boxHeight > 0)
        moveGlyphs(out.glyphs, 0, out.glyphs.size(), 0.0f, float(boxHeight - textHeight) * unitY);

    // This reverses the width-based factor of toPixels, not unitY, so the result compares directly
    // with the box height passed in.
    out.height = span * float(textHeight) / float(W);
    int32_t widest = 0;
    for (const TextLine& line : out.lines)
        widest = std::max(widest, line.width);
    out.width = span * float(widest) / float(W);
    return true;
}

}  // namespace Kestra::Graphics2D
