// The font builder: FreeType glyphs packed into one RGBA page, and the ".fnt" descriptor.
#include "tools/content/modules/FontModule.h"

#include "engine/graphics2d/Font.h"
#include "tools/content/modules/TextureModule.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace Content {

namespace {


// Base 0 makes strtoul read decimal, 0x hex and also leading-zero octal, so "32", "0x20" and "040"
// all give 32. out is written only on success.
bool parseCode(const std::string& text, uint32_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // A text without digits leaves end at its start and "12x" leaves it on the x, so both are
    // refused. The sign test is needed because strtoul accepts a minus and wraps the value; a
    // number too big for unsigned long comes back as the maximum and fails the 0xFFFF limit.
    if (*end != '\0' || value > 0xFFFF || text[0] == '-' || text[0] == '+')
        return false;
    out = uint32_t(value);
    return true;
}

// Rounds a 26.6 fixed-point value to whole pixels.
long pixels(long value)
{
    // Division truncates toward zero, so a negative value is negated before the half pixel (32) is
    // added: 96, which is 1.5 pixels, gives 128 / 64 = 2, and -96 gives -2.
    return value >= 0 ? (value + 32) / 64 : -((-value + 32) / 64);
}

// Owns the FreeType handles for the length of buildFont, so that each of its early returns
// releases them.
struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library()
    {
        // The face must go first: FT_Done_FreeType also destroys the faces still open in the
        // library, and releasing one afterwards would touch freed memory.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// A glyph on its way from FreeType to the output. buildFont fills everything but x and y while
// rendering, pack then sets x and y, and only after that may the page and the descriptor be
// written.
struct RenderedGlyph {
    uint32_t code = 0;
    // The face's own glyph number, kept because FT_Get_Kerning takes these and not character
    // codes.
    FT_UInt index = 0;
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    int advance = 0;
    int x = 0;
    int y = 0;
    std::vector<uint8_t> coverage;  // width x height, rows from the top
};

// Shelf packing, tallest first, one pixel of clear space around each glyph. Returns the page
// height used, or 0 when the glyphs do not fit in maxHeight.
int pack(std::vector<RenderedGlyph>& glyphs, int pageWidth, int maxHeight)
{
    // Pointers are sorted instead of the glyphs, which keeps the vector in code order for the
    // descriptor. The stable sort leaves glyphs of equal height in code order too, so the layout
    // is repeatable.
    std::vector<RenderedGlyph*> order;
    for (auto& g : glyphs)
        order.push_back(&g);
    std::stable_sort(order.begin(), order.end(),
                     [](const RenderedGlyph* a, const RenderedGlyph* b) { return a->height > b->height; });
    int x = 1, y = 1, shelf = 0;
    for (RenderedGlyph* g : order) {
        // The clear pixel to the right counts as well: at x = 250 on a 256-pixel page a width of 5
        // still fits, a width of 6 opens a new shelf below the tallest glyph of this one.
        if (x + g->width + 1 > pageWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        x += g->width + 1;
        shelf = std::max(shelf, g->height);
    }
    // A single shelf of height 20 uses 1 + 20 + 1 = 22 rows. Even without glyphs the result is 2,
    // so 0 is free to mean that they do not fit.
    const int used = y + shelf + 1;
    return used > maxHeight ? 0 : used;
}

}  // namespace

// Stops at the first bad line. A repeated face or size replaces the earlier one, while ranges add
// up. Pass a fresh FontSource: the closing checks recognise a missing setting by its default, and
// out may be partly filled after a failure.
bool parseFontSource(const std::string& text, FontSource& out, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find returns npos and substr keeps the whole line. A face name therefore
        // cannot contain '#'.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        std::vector<std::string> values;
        for (std::string word; words >> word;)
            values.push_back(word);
        if (key == "face") {
            if (values.size() != 1)
                return fail("face takes one file name");
            out.face = values[0];
        } else if (key == "size") {
            char* end = nullptr;
            const long size = values.size() == 1 ? std::strtol(values[0].c_str(), &end, 10) : 0;
            // The count is tested first because end is still null unless there was exactly one
            // value to parse.
            if (values.size() != 1 || *end != '\0' || size < 6 || size > 64)
                return fail("size takes a whole number of pixels from 6 to 64");
            out.size = int(size);
        } else if (key == "range") {
            uint32_t first = 0, last = 0;
            if (values.size() != 2 || !parseCode(values[0], first) || !parseCode(values[1], last) || first > last)
                return fail("range takes two character codes up to 0xFFFF, the first not above the last");
            out.ranges.emplace_back(first, last);
        } else {
            return fail("unknown setting \"" + key + "\"");
        }
    }
    number = 0;
    if (out.face.empty())
        return fail("no face");
    if (out.size == 0)
        return fail("no size");
    return true;
}

// Renders all glyphs before packing them, since the layout needs every size. The page is stored in
// out before kerning is checked, so after a failure out may hold a page without a descriptor.
bool buildFont(const std::filesystem::path& facePath, const FontSource& source, const std::string& pageFile,
               BuiltFont& out, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(facePath, ec)) {
        error = "the face " + facePath.string() + " does not exist";
        return false;
    }
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, facePath.c_str(), 0, &ft.face) != 0) {
        error = "FreeType cannot open " + facePath.string();
        return false;
    }
    // A width of 0 tells FreeType to use the height for both.
    if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(source.size)) != 0) {
        error = "FreeType cannot set the size " + std::to_string(source.size);
        return false;
    }
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    const long lineHeight = pixels(metrics.height);
    const long base = pixels(metrics.ascender);
    if (lineHeight < 1 || lineHeight > 255 || base < 0 || base > 255) {
        error = "line height or base outside 0..255";
        return false;
    }

    // The set drops duplicates and sorts: a range 200 to 300 adds only 256 to 300 to the built-in
    // ones. Its ascending order carries over to the glyphs and the descriptor.
    std::set<uint32_t> codes;
    auto addRange = [&](uint32_t first, uint32_t last) {
        // The loop ends because parseCode caps codes at 0xFFFF; with last at the top of uint32_t,
        // c would wrap and never pass it.
        for (uint32_t c = first; c <= last; ++c)
            codes.insert(c);
    };
    addRange(32, 126);
    addRange(160, 255);
    for (const auto& [first, last] : source.ranges)
        addRange(first, last);

    std::vector<RenderedGlyph> glyphs;
    for (uint32_t code : codes) {
        RenderedGlyph g;
        g.code = code;
        g.index = FT_Get_Char_Index(ft.face, code);
        // Index 0 is the face's missing-glyph shape. Only the space may use it, because compile
        // insists on a glyph 32.
        if (g.index == 0 && code != 32)
            continue;
        if (FT_Load_Glyph(ft.face, g.index, FT_LOAD_RENDER) != 0) {
            error = "FreeType cannot render character " + std::to_string(code);
            return false;
        }
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The copy below reads one byte a pixel, which holds only for grey bitmaps. An empty
        // bitmap, as a space has, passes in whatever mode it reports.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0) {
            error = "character " + std::to_string(code) + " is not rendered as grey levels";
            return false;
        }
        g.width = int(bitmap.width);
        g.height = int(bitmap.rows);
        g.xOffset = slot->bitmap_left;
        // FreeType counts bitmap_top upwards from the baseline, the descriptor downwards from the
        // top of the line: base 15 and bitmap_top 12 give 3. A glyph rising above the base height
        // gives a negative offset.
        g.yOffset = int(base) - slot->bitmap_top;
        g.advance = int(pixels(slot->advance.x));
        if (g.width > 255 || g.height > 255 || g.xOffset < -128 || g.xOffset > 127 || g.yOffset < -128 ||
            g.yOffset > 127 || g.advance < 0 || g.advance > 255) {
            error = "character " + std::to_string(code) + " is too large for the font format at this size";
            return false;
        }
        // The pixels are copied because the next FT_Load_Glyph reuses the slot. Source rows are
        // pitch bytes apart, which can be more than the width.
        g.coverage.resize(size_t(g.width) * size_t(g.height));
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                g.coverage[size_t(row) * size_t(g.width) + size_t(col)] =
                    bitmap.buffer[row * bitmap.pitch + col];
        glyphs.push_back(std::move(g));
    }

    const int pageWidth = source.size <= 24 ? 256 : 512;
    int used = pack(glyphs, pageWidth, 4096);
    if (used == 0) {
        error = "the glyphs do not fit a 4096-pixel page";
        return false;
    }
    // The height is the next power of two from 16 up: 300 used rows give 512. As pack's limit of
    // 4096 is itself a power of two, the page never grows beyond it.
    int pageHeight = 16;
    while (pageHeight < used)
        pageHeight *= 2;

    out.page = RgbaImage{pageWidth, pageHeight, std::vector<uint8_t>(size_t(pageWidth) * size_t(pageHeight) * 4)};
    // Clear pixels are white as well, with alpha 0, so filtering at a glyph's edge blends only
    // alpha and brings in no dark fringe.
    for (size_t i = 0; i < out.page.pixels.size(); i += 4)
        out.page.pixels[i] = out.page.pixels[i + 1] = out.page.pixels[i + 2] = 255;
    // Only the fourth byte, alpha, is written: the first pixel of a glyph at (1, 1) on a 256-pixel
    // page is byte (256 + 1) * 4 + 3 = 1031.
    for (const RenderedGlyph& g : glyphs)
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                out.page.pixels[(size_t(g.y + row) * size_t(pageWidth) + size_t(g.x + col)) * 4 + 3] =
                    g.coverage[size_t(row) * size_t(g.width) + size_t(col)];

    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<font>\n";
    xml << "  <common lineHeight=\"" << lineHeight << "\" base=\"" << base << "\" scaleW=\"" << pageWidth
        << "\" scaleH=\"" << pageHeight << "\" pages=\"1\"/>\n";
    xml << "  <pages><page id=\"0\" file=\"" << xmlEscaped(pageFile) << "\"/></pages>\n";
    xml << "  <chars count=\"" << glyphs.size() << "\">\n";
    for (const RenderedGlyph& g : glyphs)
        xml << "    <char id=\"" << g.code << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\"" << g.width
            << "\" height=\"" << g.height << "\" xoffset=\"" << g.xOffset << "\" yoffset=\"" << g.yOffset
            << "\" xadvance=\"" << g.advance << "\" page=\"0\"/>\n";
    xml << "  </chars>\n";

    // Collected before writing because the count attribute comes ahead of the entries.
    std::vector<std::string> kernings;
    if (FT_HAS_KERNING(ft.face)) {
        // Both orders of a pair are asked for, since "AV" and "VA" may kern differently. The work
        // grows with the square of the glyph count: 200 glyphs mean 40,000 lookups.
        for (const RenderedGlyph& left : glyphs) {
            for (const RenderedGlyph& right : glyphs) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(ft.face, left.index, right.index, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                const long amount = pixels(delta.x);
                if (amount == 0)
                    continue;
                if (amount < -128 || amount > 127) {
                    error = "kerning of " + std::to_string(left.code) + " and " + std::to_string(right.code) +
                            " is outside -128..127";
                    return false;
                }
                kernings.push_back("    <kerning first=\"" + std::to_string(left.code) + "\" second=\"" +
                                   std::to_string(right.code) + "\" amount=\"" + std::to_string(amount) + "\"/>\n");
            }
        }
    }
    xml << "  <kernings count=\"" << kernings.size() << "\">\n";
    for (const std::string& k : kernings)
        xml << k;
    xml << "  </kernings>\n</font>\n";
    out.descriptor = xml.str();
    return true;
}

bool FontModule::handles(std::string_view path) const
{
    return hasSuffix(path, ".fontdef");
}

// Both files are added to out only after every check has passed, so a failure leaves out as it
// was.
bool FontModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    auto fail = [&](const std::string& message) {
        report.error(source.path, message);
        return false;
    };
    FontSource settings;
    std::string error;
    if (!parseFontSource(std::string(source.bytes.begin(), source.bytes.end()), settings, error))
        return fail(error);
    // A slash could lead out of the font folder, and an absolute path would replace the folder
    // altogether when joined with it. ".." contains no slash and needs its own test.
    if (settings.face.find('/') != std::string::npos || settings.face == "..")
        return fail("the face is a bare file name in " + fontFolder.string());

    // "ui/menu.fontdef" becomes "ui/menu.fnt" and "ui/menu_0.tex". The subtraction relies on the
    // suffix that handles has tested.
    const std::string stem = source.path.substr(0, source.path.size() - std::string_view(".fontdef").size());
    const std::string pageFile = stem + "_0.tex";
    BuiltFont font;
    if (!buildFont(fontFolder / settings.face, settings, pageFile, font, error))
        return fail(error);
    std::vector<uint8_t> png = writePng(font.page);
    if (png.empty())
        return fail("the page could not be written");

    // Read back as the game will.
    const std::vector<uint8_t> fnt(font.descriptor.begin(), font.descriptor.end());
    Kestra::FontDescriptor check;
    if (!Kestra::readFontDescriptor(fnt.data(), fnt.size(), check, error))
        return fail("the written descriptor does not read back: " + error);
    if (!validateTexture(png, error))
        return fail("the page: " + error);
    // Colour type 6 is PNG's truecolour with alpha. The size is compared with the descriptor as
    // read back, so a mismatch between the two files is caught here.
    PngHeader header;
    if (!readPngHeader(png, header) || int(header.width) != check.textureWidth ||
        int(header.height) != check.textureHeight || header.colourType != 6 || header.bitDepth != 8)
        return fail("the page is not 8-bit RGBA of the descriptor's page size");
    if (!check.glyphs.count(32))
        return fail("no space glyph");
    for (const auto& [code, glyph] : check.glyphs)
        if (glyph.x + glyph.width > check.textureWidth || glyph.y + glyph.height > check.textureHeight)
            return fail("glyph " + std::to_string(code) + " lies outside the page");

    out.push_back({stem + ".fnt", fnt});
    out.push_back({pageFile, std::move(png)});
    return true;
}

}  // namespace Content
