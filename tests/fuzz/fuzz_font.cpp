// Fuzz target: the ".fnt" bitmap-font descriptor reader, then text laid out with the tables it read.
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextLayout.h"

#include <string>

// Feeds the bytes to the descriptor reader: a refusal must carry an error text, and an accepted
// descriptor must name a page file, a glyph and a texture of at least 1 by 1. Its tables then fill
// a Font, and a text built from that font's own glyphs is laid out under three sets of flags. A
// broken rule traps, which libFuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kestra::FontDescriptor descriptor;
    std::string error;
    if (!Kestra::readFontDescriptor(data, size, descriptor, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    if (descriptor.pageFiles.empty() || descriptor.glyphs.empty() || descriptor.textureWidth < 1 ||
        descriptor.textureHeight < 1)
        __builtin_trap();

    Kestra::Font font;
    font.lineHeight = descriptor.lineHeight;
    font.base = descriptor.base;
    font.textureWidth = descriptor.textureWidth;
    font.textureHeight = descriptor.textureHeight;
    font.glyphs = descriptor.glyphs;
    font.kerningPairs = descriptor.kerning;

    // Every glyph of the font twice, with spaces, a line break and a code it lacks.
    std::wstring text;
    for (const auto& entry : font.glyphs) {
        text += wchar_t(entry.first);
        text += wchar_t(entry.first);
        // Sizes grow by two, so the first space comes at 14 characters, making 15; the next come
        // at 21 and 28.
        if (text.size() % 7 == 0)
            text += L' ';
        // The file decides how many glyphs there are, so this bounds the layout work per input.
        if (text.size() > 200)
            break;
    }
    text += L"\n\\n \x7F\x1234 end";
    using namespace Kestra::Graphics2D;
    const TextView view{800.0f, 600.0f, 0.0f, 800.0f, 0.0f, 600.0f};
    const uint32_t layouts[] = {0u, TextWrap | TextCentre | TextCentreVertically, TextWrap | TextRight | TextBottom};
    for (uint32_t flags : layouts) {
        TextLayoutInput input;
        input.text = text;
        input.font = &font;
        input.flags = flags;
        input.offsetX = 5.0f;
        input.offsetY = 5.0f;
        input.boxWidth = 120.0f;
        input.boxHeight = 60.0f;
        TextLayoutResult result;
        if (!layoutText(input, view, result))
            __builtin_trap();
        // An end may equal the glyph count, being one past the line's last glyph, and an empty
        // line has first equal to end.
        for (const TextLine& line : result.lines)
            if (line.first > line.end || line.end > result.glyphs.size())
                __builtin_trap();
    }
    return 0;
}
