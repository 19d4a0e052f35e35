// The ".fnt" descriptor reader and the font asset: tables, ranges, refused files, page loading.
#include "engine/graphics2d/Font.h"

#include "engine/assets/AssetLoader.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "tests/engine/graphics2d/Drawing.h"
#include "tests/engine/graphics2d/MemoryAssets.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Kestra;

const std::string kCommon = R"(<common lineHeight="18" base="14" scaleW="256" scaleH="128" pages="1"/>)";
const std::string kPage = R"(<pages><page id="0" file="font/test_0.tex"/></pages>)";
// Has no page attribute, so it relies on a missing one reading as 0, the page that kPage declares.
const std::string kSpace = R"(<char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="5"/>)";

// Puts the pieces under one root element, so that a test can join fragments in any order and still
// have nested markup.
std::string document(const std::string& inner)
{
    return "<?xml version=\"1.0\"?>\n<font>" + inner + "</font>";
}

// The length is passed along with the bytes, so the empty text arrives as size 0.
bool read(const std::string& text, FontDescriptor& out, std::string& error)
{
    return readFontDescriptor(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, error);
}

TEST(FontDescriptor, ReadsMetricsGlyphsAndKerning)
{
    // Five char elements lead to four glyphs because 65 appears twice. The second 65 differs in
    // its values, which shows which one was kept.
    const std::string text = document(kCommon + kPage + "<chars count=\"4\">" + kSpace +
        R"(<char id="65" x="10" y="20" width="9" height="12" xoffset="-1" yoffset="3" xadvance="10" page="0"/>)"
        R"(<char id="65" x="99" y="99" width="1" height="1" xoffset="0" yoffset="0" xadvance="1"/>)"
        R"(<char id="1046" x="30" y="40" width="11" height="12" xoffset="0" yoffset="2" xadvance="12"/>)"
        R"(<char id="66" x="50"/>)"
        "</chars><kernings count=\"3\">"
        R"(<kerning first="65" second="86" amount="2"/>)"
        R"(<kerning first="65" second="86" amount="-3"/>)"
        R"(<kerning first="1046" second="1046" amount="-1"/>)"
        "</kernings>");
    FontDescriptor font;
    std::string error;
    ASSERT_TRUE(read(text, font, error)) << error;
    EXPECT_EQ(font.lineHeight, 18);
    EXPECT_EQ(font.base, 14);
    EXPECT_EQ(font.textureWidth, 256);
    EXPECT_EQ(font.textureHeight, 128);
    ASSERT_EQ(font.pageFiles, std::vector<std::string>{"font/test_0.tex"});
    // The opposite rule to kerning, where the later of two equal pairs replaces the earlier.
    ASSERT_EQ(font.glyphs.size(), 4u);
    // A repeated id keeps the first glyph.
    const FontGlyph& a = font.glyphs.at(65);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
    EXPECT_EQ(a.width, 9);
    EXPECT_EQ(a.height, 12);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.advance, 10);
    // Missing attributes read 0.
    EXPECT_EQ(font.glyphs.at(66).x, 50);
    EXPECT_EQ(font.glyphs.at(66).advance, 0);
    // A repeated pair keeps its last amount; codes above 255 keep their full value.
    EXPECT_EQ(font.kerning.at(65).at(86), -3);
    // Cut to 8 bits, 1046 would become 22, and at() would throw for the missing key.
    EXPECT_EQ(font.kerning.at(1046).at(1046), -1);
}

TEST(FontDescriptor, ElementNamesCountWhereverTheyStand)
{
    // No wrappers at all, and the elements nested in unknown ones.
    const std::string text = document("<x>" + kCommon + "</x><page file=\"a/b.tex\"/><y><z>" + kSpace + "</z></y>");
    FontDescriptor font;
    std::string error;
    ASSERT_TRUE(read(text, font, error)) << error;
    EXPECT_EQ(font.pageFiles.size(), 1u);
    EXPECT_EQ(font.glyphs.count(32), 1u);
}

TEST(FontDescriptor, RefusesWhatWouldDrawWrongOrNothing)
{
    const std::string glyphs = "<chars>" + kSpace + "</chars>";
    // The number rows mostly sit just outside a limit: 32768 and 65536 are one past signed and
    // unsigned 16 bits, 256 one past a byte, and -129 and 128 one outside a signed byte. The glyph
    // rows leave other attributes out, which read 0, so that the named value is the cause of the
    // refusal.
    const struct {
        const char* why;
        // The text cut to 60 characters ends within the common element, after 28 characters of
        // header and root tag, just before the closing quote of base.
        std::string text;
    } cases[] = {
        {"no page", document(kCommon + glyphs)},
        {"no glyph", document(kCommon + kPage)},
        {"no common", document(kPage + glyphs)},
        {"page without file", document(kCommon + "<page id=\"0\"/>" + glyphs)},
        {"line height 300", document(R"(<common lineHeight="300" base="14" scaleW="256" scaleH="256"/>)" + kPage + glyphs)},
        {"base -1", document(R"(<common lineHeight="18" base="-1" scaleW="256" scaleH="256"/>)" + kPage + glyphs)},
        {"page width 0", document(R"(<common lineHeight="18" base="14" scaleW="0" scaleH="256"/>)" + kPage + glyphs)},
        {"page height 40000", document(R"(<common lineHeight="18" base="14" scaleW="256" scaleH="40000"/>)" + kPage + glyphs)},
        {"yoffset 200", document(kCommon + kPage + R"(<char id="65" yoffset="200"/>)")},
        {"xoffset -129", document(kCommon + kPage + R"(<char id="65" xoffset="-129"/>)")},
        {"width 256", document(kCommon + kPage + R"(<char id="65" width="256"/>)")},
        {"xadvance 256", document(kCommon + kPage + R"(<char id="65" xadvance="256"/>)")},
        {"x 32768", document(kCommon + kPage + R"(<char id="65" x="32768"/>)")},
        {"id 65536", document(kCommon + kPage + R"(<char id="65536"/>)")},
        {"huge id", document(kCommon + kPage + R"(<char id="99999999999999999999999"/>)")},
        {"glyph on page 1", document(kCommon + kPage + R"(<char id="65" page="1"/>)")},
        {"kerning amount 128", document(kCommon + kPage + glyphs + R"(<kerning first="65" second="86" amount="128"/>)")},
        {"kerning code 70000", document(kCommon + kPage + glyphs + R"(<kerning first="70000" second="86" amount="1"/>)")},
        {"cut-off markup", document(kCommon + kPage + glyphs).substr(0, 60)},
        {"not XML", "lineHeight=18"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // Both are new for each case, so a message left by an earlier refusal cannot satisfy the
        // check that an error was given.
        FontDescriptor font;
        std::string error;
        EXPECT_FALSE(read(c.text, font, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

// Fonts through the asset loader, with page images in memory and a real GL context.
class FontAsset : public Drawing::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The ASSERT in the base SetUp returns from that function alone, so the failure has to be
        // asked for here before going on without a window.
        if (HasFatalFailure())
            return;
        // A 4 by 4 opaque white image: 16 pixels of 4 bytes make the 64. It is stored under the
        // name that kPage refers to.
        assets.files.files["font/test_0.tex"] = Content::writePng({4, 4, std::vector<uint8_t>(64, 255)});
    }

    void add(const std::string& name, const std::string& text) { assets.add(name, text); }

    // Must stay declared before loader, which is initialised from it. Both go with the fixture
    // after each test, while the window shared by the suite still exists.
    TestSupport::MemoryAssets assets;
    AssetLoader* loader = assets.loader;
};

TEST_F(FontAsset, LoadsThroughTheCacheAndAReloadDoesNotDuplicatePages)
{
    add("font/test.fnt", document(kCommon + kPage + kSpace + R"(<kerning first="65" second="86" amount="-1"/>)"));
    CountedRef<Font> font = loader->loadFont("font/test.fnt");
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->loaded);
    // The backslash spelling has to reach the same cache entry, hence the same object and not
    // merely an equal font.
    EXPECT_EQ(loader->loadFont("font\\test.fnt"), font);
    ASSERT_EQ(font->pages.size(), 1u);
    // Compares objects, not pixels: the font's page is the texture that the loader hands out under
    // that name.
    EXPECT_EQ(font->pages[0], CountedRef<ITexture>(loader->loadTexture("font/test_0.tex")));
    ASSERT_NE(font->glyph(32), nullptr);
    EXPECT_EQ(font->glyph(32)->advance, 5);
    EXPECT_EQ(font->glyph(33), nullptr);
    // 65568 cut to 16 bits would be 32 and wrongly find the space.
    EXPECT_EQ(font->glyph(0x10000 + 32), nullptr);
    int8_t amount = 0;
    EXPECT_TRUE(font->kerning(65, 86, amount));
    EXPECT_EQ(amount, -1);
    // The pair is ordered, so an amount for 65 then 86 says nothing about 86 then 65.
    EXPECT_FALSE(font->kerning(86, 65, amount));

    // Refills the font object already held here instead of handing out a new one. Pages added
    // without clearing the old ones would make two.
    ASSERT_TRUE(loader->reloadFonts());
    EXPECT_TRUE(font->loaded);
    EXPECT_EQ(font->pages.size(), 1u);
    EXPECT_EQ(font->glyphs.size(), 1u);
    EXPECT_TRUE(font->kerning(65, 86, amount));

    // The reference stays valid after unloading; the object is merely emptied, its kerning
    // included.
    font->unload();
    EXPECT_TRUE(font->pages.empty());
    EXPECT_TRUE(font->glyphs.empty());
    EXPECT_FALSE(font->kerning(65, 86, amount));
}

TEST_F(FontAsset, AMissingPageOrARefusedDescriptorFailsTheLoadAndIsLogged)
{
    // The descriptor itself is well formed, and the load fails later, when the page image is not
    // found. The second font already fails in the descriptor, as it has no glyph.
    add("font/nopage.fnt", document(kCommon + "<page id=\"0\" file=\"font/missing_0.tex\"/>" + kSpace));
    add("font/empty.fnt", document(kCommon + kPage));
    for (const char* name : {"font/nopage.fnt", "font/empty.fnt"}) {
        // A new capture for each font, so that the search for its name cannot be met by the other
        // one's message.
        TestSupport::LogCapture capture;
        CountedRef<Font> font = loader->loadFont(name);
        const std::string log = capture.output;
        // A failed load still returns a font object, so callers have to look at loaded and not
        // just at the reference.
        ASSERT_TRUE(font) << name;
        EXPECT_FALSE(font->loaded) << name;
        EXPECT_TRUE(font->pages.empty()) << name;
        EXPECT_NE(log.find(name), std::string::npos) << log;
        EXPECT_EQ(loader->fonts()->find(name), nullptr) << "a failed font is not cached";
    }
}

}  // namespace
