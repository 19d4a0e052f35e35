// Bitmap fonts: the ".fnt" descriptor (BMFont's XML form) with its glyph and kerning tables and
// its page textures.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/core/IAssetData.h"
#include "engine/render/ITexture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kestra {

struct FontGlyph {
    // Top-left corner in the page image, pixels from the top.
    int16_t x = 0;
    int16_t y = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    // From the pen position to the glyph's top-left corner.
    int8_t xOffset = 0;
    int8_t yOffset = 0;
    // Pen movement after the glyph.
    uint8_t advance = 0;
};

// What a descriptor says, before any page is loaded.
struct FontDescriptor {
    uint8_t lineHeight = 0;
    uint8_t base = 0;
    int16_t textureWidth = 0;
    int16_t textureHeight = 0;
    std::map<uint16_t, FontGlyph> glyphs;
    std::map<uint16_t, std::map<uint16_t, int8_t>> kerning;
    // The pages' "file" values in document order: pack paths.
    std::vector<std::string> pageFiles;
};

// Reads a descriptor. Element names count wherever they stand; "common", "page", "char" and
// "kerning" are read, attributes by name as integers (a missing one reads 0). A repeated char keeps
// its first glyph, a repeated kerning pair its last amount. False, with the reason, for markup the
// XML reader refuses, a value outside its field (nothing is narrowed), a glyph on a page other than
// 0, a page without a file, or a font without a page, a glyph or a page size.
bool readFontDescriptor(const uint8_t* bytes, size_t length, FontDescriptor& out, std::string& error);

class Font : public IAssetData {
    KESTRA_DECLARE_TYPE()

public:
    // Reads the descriptor and loads its pages through the asset loader, passing the value on.
    // False (and logged) when the descriptor is refused or a page texture is missing or not
    // loaded; the tables read so far stay until unload, and damagedFile names the descriptor or
    // the page whose bytes are at fault, if any.
    bool load(const uint8_t* bytes, size_t length, int32_t value) override;
    // Empties the tables and releases the pages, so a reload starts from nothing.
    void unload() override;

    // The glyph of a character code, or null.
    const FontGlyph* glyph(uint32_t code) const;
    // The amount added to the pen between first and second; false when the pair has none.
    bool kerning(uint32_t first, uint32_t second, int8_t& amount) const;

    uint8_t lineHeight = 0;
    uint8_t base = 0;
    int16_t textureWidth = 0;
    int16_t textureHeight = 0;
    std::map<uint16_t, FontGlyph> glyphs;
    std::map<uint16_t, std::map<uint16_t, int8_t>> kerningPairs;
    std::vector<CountedRef<ITexture>> pages;
};

}  // namespace Kestra
