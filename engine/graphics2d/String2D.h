// The text shape: a wide text laid out with a bitmap font into one quad per glyph, drawn from the
// font's first page modulated by one colour.
#pragma once
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/IShape2D.h"
#include "engine/graphics2d/TextLayout.h"
#include "engine/render/VertexMemoryBuffer.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kestra::Graphics2D {

class String2D : public IShape2D {
    KESTRA_DECLARE_TYPE()

public:
    String2D() : IShape2D(TypeString) {}

    // A different text marks the layout pending; an equal one changes nothing. A null or empty
    // text clears the drawn glyphs at once.
    void setText(const wchar_t* text);
    void setText(std::wstring_view text);
    const std::wstring& text() const { return text_; }

    void setFont(Font* font);
    // Camera units: where the first line starts relative to the component's origin.
    void setOffset(float x, float y);
    // Camera units: the box for wrapping, clipping and alignment; 0 or less turns an axis off.
    void setBoxSize(float width, float height);
    Vec2 boxSize() const { return {boxWidth, boxHeight}; }
    // TextFlags.
    void setFlags(uint32_t flags);
    // A different colour marks the layout pending (the vertices carry it).
    void setColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void clearGlyphs();

    // Lays the text out for the engine's renderer and 2D camera. False, leaving the layout
    // pending, without a font, a text, a renderer or a 2D camera.
    bool layout();
    // The same for a given display.
    bool layout(const TextView& view);
    // True when something changed since the last layout, or the display did (a new mode or a
    // refitted camera).
    bool layoutPending() const;

    // Lays out when pending, then draws the glyphs in the blended textured-quad state
    // (Draw2D::BlendedTexturedQuads) over the current picture. The appearance is never applied and
    // no outline is drawn; a font without a page draws nothing.
    void render(bool fullAppearance, bool materialOnly) override;
    bool addToSignature(FrameSignature& signature) const override;

    // The laid-out size in camera units, from the last layout.
    float width() const { return laidOutWidth; }
    float height() const { return laidOutHeight; }
    const std::vector<TextLine>& lines() const { return lines_; }
    int32_t vertexCount() const { return vertices.vertexCount; }
    const VertexPositionColorTexture_MemoryBuffer& vertexBuffer() const { return vertices; }
    Font* font() const { return font_.get(); }
    uint32_t flags() const { return flags_; }

    // The engine's display: the renderer's size and the 2D camera's extents; false without them.
    static bool engineView(TextView& view);

private:
    std::wstring text_;
    CountedRef<Font> font_;
    ColourRGBA colour{0, 0, 0, 255};
    float offsetX = 0.0f, offsetY = 0.0f;
    float boxWidth = 0.0f, boxHeight = 0.0f;
    float laidOutWidth = 0.0f, laidOutHeight = 0.0f;
    bool pending = true;
    uint32_t flags_ = 0;
    std::vector<TextLine> lines_;
    VertexPositionColorTexture_MemoryBuffer vertices;
    // The display of the last layout.
    TextView laidOutView;
    TextLayoutResult scratch;
};

}  // namespace Kestra::Graphics2D
