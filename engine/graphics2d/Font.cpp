// Bitmap fonts: the descriptor reader and the font asset.
#include "engine/graphics2d/Font.h"

#include "engine/files/XmlReader.h"
#include "engine/platform/LogSink.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/TextureSource.h"

#include <cstring>

namespace Kestra {

// A font is loaded in two stages: the descriptor's XML is turned into plain tables, then each page
// it names is requested from the current texture source. While parsing, one error string serves as
// both message and stop flag, so the first problem ends the read and is the one reported.
// Font::load moves the tables into the asset before it looks at the outcome, and keeps its pages
// as counted references. Glyph and kerning lookups then work on those tables alone.
KESTRA_DEFINE_TYPE(Font, IAssetData)

namespace {

// An attribute as the XML reader's integer conversion reads it (leading sign and digits; "-2.5"
// is -2, text without digits and a missing attribute are 0), but without overflowing: very long
// numbers saturate so the range check refuses them.
long long attributeNumber(const XmlReader& reader, const char* name)
{
    const char* p = reader.attribute(name);
    if (!p)
        return 0;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    bool negative = false;
    // The comparison also steps past the sign, so a plus is consumed and leaves negative false.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 1'000'000'000'000LL)
            value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

// Holds references to the XML reader and to the caller's error string, so both must outlive it.
class AttributeReader {
public:
    AttributeReader(const XmlReader& reader, std::string& error) : reader(reader), error(error) {}

    // The attribute, when it lies in [low, high]; otherwise records the reason and returns low.
    long long get(const char* name, long long low, long long high)
    {
        const long long value = attributeNumber(reader, name);
        if (value < low || value > high) {
            // Only the first reason is kept, since the rest of an element's attributes are still
            // read after one has failed.
            if (error.empty())
                error = std::string("<") + reader.nodeName() + "> " + name + "=" + std::to_string(value) +
                        " is outside " + std::to_string(low) + ".." + std::to_string(high);
            // Returning low keeps the callers' narrowing casts within range; the recorded error
            // stops the value from being used in a glyph or kerning entry.
            return low;
        }
        return value;
    }

private:
    const XmlReader& reader;
    std::string& error;
};

}  // namespace

// Adds to the tables in out without clearing them, so the caller should pass a fresh descriptor.
// After a failure out holds whatever was read up to that point.
bool readFontDescriptor(const uint8_t* bytes, size_t length, FontDescriptor& out, std::string& error)
{
    // A leftover message would keep the loop below from starting and make the read fail.
    error.clear();
    std::unique_ptr<XmlReader> reader = XmlReader::create(bytes, length, &error);
    if (!reader)
        return false;
    AttributeReader attributes(*reader, error);
    bool sawCommon = false;
    while (error.empty() && reader->read()) {
        if (reader->nodeType() != XmlReader::Element)
            continue;
        const char* name = reader->nodeName();
        if (std::strcmp(name, "common") == 0) {
            sawCommon = true;
            out.lineHeight = uint8_t(attributes.get("lineHeight", 0, 255));
            out.base = uint8_t(attributes.get("base", 0, 255));
            // The lower limit of 1 also refuses a missing scaleW or scaleH, because a missing
            // attribute reads as 0.
            out.textureWidth = int16_t(attributes.get("scaleW", 1, 32767));
            out.textureHeight = int16_t(attributes.get("scaleH", 1, 32767));
        } else if (std::strcmp(name, "page") == 0) {
            const char* file = reader->attribute("file");
            if (!file || !*file)
                error = "<page> without a file";
            else
                out.pageFiles.emplace_back(file);
        } else if (std::strcmp(name, "char") == 0) {
            const auto id = uint16_t(attributes.get("id", 0, 65535));
            FontGlyph glyph;
            glyph.x = int16_t(attributes.get("x", 0, 32767));
            glyph.y = int16_t(attributes.get("y", 0, 32767));
            glyph.width = uint8_t(attributes.get("width", 0, 255));
            glyph.height = uint8_t(attributes.get("height", 0, 255));
            glyph.xOffset = int8_t(attributes.get("xoffset", -128, 127));
            glyph.yOffset = int8_t(attributes.get("yoffset", -128, 127));
            glyph.advance = uint8_t(attributes.get("xadvance", 0, 255));
            // Only the first page is ever drawn.
            attributes.get("page", 0, 0);
            // Without this check a glyph with a refused id would be stored under 0. emplace leaves
            // an existing glyph in place, whereas the kerning assignment below overwrites.
            if (error.empty())
                out.glyphs.emplace(id, glyph);
        } else if (std::strcmp(name, "kerning") == 0) {
            const auto first = uint16_t(attributes.get("first", 0, 65535));
            const auto second = uint16_t(attributes.get("second", 0, 65535));
            const auto amount = int8_t(attributes.get("amount", -128, 127));
            if (error.empty())
                out.kerning[first][second] = amount;
        }
    }
    // Leaving here keeps the specific reason from being replaced by one of the general messages
    // below.
    if (!error.empty())
        return false;
    if (!sawCommon)
        error = "no <common> element: the page size is unknown";
    else if (out.pageFiles.empty())
        error = "no <page>";
    else if (out.glyphs.empty())
        error = "no <char>";
    return error.empty();
}

bool Font::load(const uint8_t* bytes, size_t length, int32_t value)
{
    // Pages are appended and tables replaced, so a repeated load has to drop the old ones first.
    unload();
    FontDescriptor descriptor;
    std::string error;
    const bool read = readFontDescriptor(bytes, length, descriptor, error);
    lineHeight = descriptor.lineHeight;
    base = descriptor.base;
    textureWidth = descriptor.textureWidth;
    textureHeight = descriptor.textureHeight;
    glyphs = std::move(descriptor.glyphs);
    kerningPairs = std::move(descriptor.kerning);
    if (!read) {
        Platform::logf(Platform::LogStream::Output, "Could not load font: [file : %s] [reason : %s]\n", name.c_str(), error.c_str());
        damagedFile = name;
        return false;
    }
    for (const std::string& file : descriptor.pageFiles) {
        TextureSource* source = TextureSource::current();
        // Without a current texture source the page stays null and is reported as missing.
        CountedRef<ITexture> page = source ? source->textureNamed(file, value) : nullptr;
        if (!page || !page->loaded) {
            const bool damaged = page && !page->damagedFile.empty();
            Platform::logf(Platform::LogStream::Output, "Could not load font: [file : %s] [reason : page %s is %s]\n",
                           name.c_str(), file.c_str(), damaged ? "damaged" : "missing");
            // The blame goes to the file the page itself names, so the font's own descriptor is
            // not marked as damaged. Pages loaded before this one stay in the list.
            if (damaged)
                damagedFile = page->damagedFile;
            return false;
        }
        pages.push_back(page);
    }
    return true;
}

void Font::unload()
{
    lineHeight = 0;
    base = 0;
    textureWidth = 0;
    textureHeight = 0;
    glyphs.clear();
    kerningPairs.clear();
    pages.clear();
}

const FontGlyph* Font::glyph(uint32_t code) const
{
    // Without this check the cast would wrap, and code 0x10041 would return the glyph of 0x41, the
    // letter A.
    if (code > 0xFFFF)
        return nullptr;
    const auto found = glyphs.find(uint16_t(code));
    // The pointer refers into the glyph table, so it is valid only until the next unload or load.
    return found == glyphs.end() ? nullptr : &found->second;
}

bool Font::kerning(uint32_t first, uint32_t second, int8_t& amount) const
{
    if (first > 0xFFFF || second > 0xFFFF)
        return false;
    // Uses find, not the index operator, because a lookup must not insert an empty row. The amount
    // is written only when the pair exists.
    const auto row = kerningPairs.find(uint16_t(first));
    if (row == kerningPairs.end())
        return false;
    const auto pair = row->second.find(uint16_t(second));
    if (pair == row->second.end())
        return false;
    amount = pair->second;
    return true;
}

}  // namespace Kestra
