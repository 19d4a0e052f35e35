// Bitmap fonts: a ".fontdef" source names a TrueType face and a pixel size; FreeType renders the
// glyphs into one RGBA page ("x_0.tex") and the ".fnt" descriptor ("x.fnt") is written beside it.
#pragma once
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"

#include <filesystem>
#include <utility>

namespace Content {

// What a ".fontdef" says. One setting a line, "#" starts a comment:
//   face FILE           a font file: a bare name is looked for in the module's font folder
//   size PIXELS         the pixel size, 6 to 64
//   range FIRST LAST    character codes (decimal or 0x hex) to include; repeatable
// Basic Latin and Latin-1 (32-126, 160-255) are always included; codes the face has no glyph for
// are left out, except the space, which always gets one.
struct FontSource {
    std::string face;
    int size = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};
bool parseFontSource(const std::string& text, FontSource& out, std::string& error);

// A rendered font: the descriptor's text and its page.
struct BuiltFont {
    std::string descriptor;
    RgbaImage page;
};

// Renders the face at `facePath` and writes a descriptor whose page is `pageFile`. Every value
// lies in the range the engine's reader stores; glyphs and kerning pairs that would not are refused
// with the reason.
bool buildFont(const std::filesystem::path& facePath, const FontSource& source, const std::string& pageFile,
               BuiltFont& out, std::string& error);

class FontModule : public ContentModule {
public:
    // Bare face names are looked for in fontFolder.
    explicit FontModule(std::filesystem::path fontFolder = "/usr/share/fonts/truetype/dejavu")
        : fontFolder(std::move(fontFolder))
    {
    }
    std::string_view name() const override { return "font"; }
    // "x.fontdef".
    bool handles(std::string_view path) const override;
    // Writes "x.fnt" and its page "x_0.tex" (an 8-bit RGBA PNG, white glyphs, alpha the coverage,
    // checked as the texture writer checks its images), then reads the descriptor back through the
    // engine and checks its page size and glyph rectangles against the page. A missing face file fails.
    bool compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const override;

private:
    std::filesystem::path fontFolder;
};

}  // namespace Content
