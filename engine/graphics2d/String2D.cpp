// The text shape: layout into the vertex buffer, and drawing.
#include "engine/graphics2d/String2D.h"

#include "engine/base/Base.h"
#include "engine/core/CameraOrtho.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Renderer.h"

#include <typeinfo>

namespace Kestra::Graphics2D {

// Text is laid out lazily: the setters record values and mark the layout pending, and render lays
// out again when that mark is set or the display differs from the last one used. The layout takes
// glyph quads from layoutText and copies them into the vertex buffer, four vertices per glyph.
// Only a successful layout clears the mark, so a failed one is tried again at the next visible
// draw.
KESTRA_DEFINE_TYPE(String2D, IShape2D)

void String2D::setText(const wchar_t* text)
{
    setText(text ? std::wstring_view(text) : std::wstring_view());
}

void String2D::setText(std::wstring_view text)
{
    if (text.empty()) {
        // Forget the old text too, so setting it again counts as a change.
        text_.clear();
        clearGlyphs();
        pending = true;
        return;
    }
    if (text == text_)
        return;
    text_.assign(text);
    pending = true;
}

void String2D::setFont(Font* font)
{
    // There is no comparison with the old font, so setting the same one again forces a new layout.
    font_ = font;
    pending = true;
}

void String2D::setOffset(float x, float y)
{
    offsetX = x;
    offsetY = y;
    pending = true;
}

void String2D::setBoxSize(float width, float height)
{
    boxWidth = width;
    boxHeight = height;
    pending = true;
}

void String2D::setFlags(uint32_t flags)
{
    flags_ = flags;
    pending = true;
}

void String2D::setColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (colour.r == red && colour.g == green && colour.b == blue && colour.a == alpha)
        return;
    colour = {red, green, blue, alpha};
    pending = true;
}

void String2D::clearGlyphs()
{
    vertices.resize(0);
    vertices.resetCounts();
}

bool String2D::engineView(TextView& view)
{
    const Base* base = getBase();
    const Renderer* renderer = base ? base->renderer : nullptr;
    if (!renderer || !renderer->camera2D)
        return false;
    const CameraOrtho& camera = *renderer->camera2D;
    view = {renderer->width(), renderer->height(), camera.left, camera.right, camera.top, camera.bottom};
    return true;
}

bool String2D::layout()
{
    TextView view;
    // Without a font or a display the old glyphs stay in the buffer, but the layout remains
    // pending; only an empty text clears them here.
    if (!font_ || text_.empty() || !engineView(view)) {
        if (text_.empty())
            clearGlyphs();
        return false;
    }
    return layout(view);
}

bool String2D::layout(const TextView& view)
{
    if (!layoutText({text_, font_.get(), flags_, offsetX, offsetY, boxWidth, boxHeight}, view, scratch)) {
        clearGlyphs();
        return false;
    }
    const size_t glyphs = scratch.glyphs.size();
    vertices.resize(int32_t(glyphs * 4));
    for (size_t g = 0; g < glyphs; ++g) {
        const GlyphQuad& q = scratch.glyphs[g];
        // The corners run round the quad: top left, top right, bottom right, bottom left.
        const float corners[4][4] = {
            {q.x0, q.y0, q.s0, q.t0}, {q.x1, q.y0, q.s1, q.t0}, {q.x1, q.y1, q.s1, q.t1}, {q.x0, q.y1, q.s0, q.t1}};
        for (size_t v = 0; v < 4; ++v) {
            // Positions and colours take three values per vertex, texture coordinates two. Corner
            // 1 of glyph 2 is vertex 9, so its position starts at 27 and its texture coordinates
            // at 18.
            const size_t i = g * 4 + v;
            vertices.positions[i * 3] = corners[v][0];
            vertices.positions[i * 3 + 1] = corners[v][1];
            vertices.positions[i * 3 + 2] = 1.0f;
            vertices.texCoords[i * 2] = corners[v][2];
            vertices.texCoords[i * 2 + 1] = corners[v][3];
            vertices.colours[i * 3] = colour.r;
            vertices.colours[i * 3 + 1] = colour.g;
            vertices.colours[i * 3 + 2] = colour.b;
        }
    }
    vertices.positionsWritten = vertices.texCoordsWritten = vertices.coloursWritten = vertices.vertexCount;
    // The swap avoids a copy and leaves the old lines in scratch, which layoutText clears before
    // use.
    lines_.swap(scratch.lines);
    laidOutWidth = scratch.width;
    laidOutHeight = scratch.height;
    // Kept for layoutPending to compare: a layout made for some other display is redone at the
    // next visible draw if the engine's own view is available.
    laidOutView = view;
    pending = false;
    return true;
}

bool String2D::layoutPending() const
{
    if (pending)
        return true;
    TextView view;
    // Without a renderer or 2D camera there is nothing to compare with, so the last layout counts
    // as current.
    return engineView(view) && !(view == laidOutView);
}

bool String2D::addToSignature(FrameSignature& s) const
{
    if (typeid(*this) != typeid(String2D))
        return false;
    // The layout follows from these and the display, which the frame's signature holds.
    addComponentSignature(s);
    s.addText(std::wstring_view(text_));
    s.add(font_.get());
    if (font_) {
        s.add(font_->loaded);
        s.add(font_->pages.size());
        s.addTexture(font_->pages.empty() ? nullptr : font_->pages[0].get());
    }
    // One byte per channel, red lowest: 255, 128, 0 with alpha 255 packs to 0xFF0080FF.
    s.add(uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16 | uint32_t(colour.a) << 24);
    s.add(offsetX);
    s.add(offsetY);
    s.add(boxWidth);
    s.add(boxHeight);
    s.add(flags_);
    s.add(pending);
    s.add(vertices.vertexCount);
    return true;
}

void String2D::render(bool, bool)
{
    if (!visible)
        return;
    // An empty text stays pending, so it leaves here without drawing.
    if (layoutPending() && !layout())
        return;
    if (!font_ || font_->pages.empty() || vertices.vertexCount == 0)
        return;
    Draw2D::BlendedTexturedQuads quads;
    quads.bind(*font_->pages[0]);
    quads.setColour(colour);
    quads.draw(vertices.positions.data(), vertices.texCoords.data(), vertices.vertexCount);
}

}  // namespace Kestra::Graphics2D
