// The content compiler's format checks: "config/config.xml" and ".clng" texts.
#include "engine/config/Config.h"
#include "engine/config/IniFile.h"
#include "engine/text/TextStore.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/content/ContentSources.h"
#include "tools/content/modules/ClngModule.h"
#include "tools/content/modules/ConfigModule.h"

#include <gtest/gtest.h>

using namespace Content;

namespace {

// The first error of compiling `text` at `path`, or "" when it compiles.
std::string firstError(const ContentModule& module, const std::string& path, const std::string& text)
{
    ContentFile file{path, std::vector<uint8_t>(text.begin(), text.end())};
    std::vector<ContentFile> out;
    Report report(false);
    bool ok = module.compile(file, out, report);
    // The return value and the report must agree for every input: success with errors, or failure
    // without any, is itself a test failure.
    EXPECT_EQ(ok, report.ok()) << text;
    if (ok) {
        EXPECT_EQ(out.size(), 1u);
        // An accepted file must come out byte for byte as it went in. These modules check content
        // and don't rewrite it.
        EXPECT_EQ(out[0].bytes, file.bytes);
        return "";
    }
    // An empty string means success to the callers, so a failure without a message needs a text of
    // its own.
    return report.errors().empty() ? "(no message)" : report.errors().front();
}

// Checks a table of inputs: an empty message means the input compiles, any other is part of
// the first error.
template <typename Case>
void expectFirstErrors(const ContentModule& module, const std::string& path, const Case& cases)
{
    // The table type is a template parameter because each test declares its own unnamed struct. It
    // needs only an input that converts to a string and a C string called message.
    for (const auto& c : cases) {
        std::string error = firstError(module, path, c.input);
        if (*c.message == '\0') {
            EXPECT_EQ(error, "") << c.input;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.input << " gave: " << error;
        }
    }
}

// Wraps settings in the smallest document the tests need, so a case varies nothing but the
// contents of the PC platform.
std::string config(const std::string& values)
{
    return "<config><game name=\"g\" company=\"c\" www=\"w\"/><platform name=\"PC\">" + values +
           "</platform></config>";
}

using ContentSources::clng;

}  // namespace

TEST(ConfigModule, WriterOutputReadsBackThroughTheEngine)
{
    // The quotes and the ampersand must be escaped by the writer, since the name is stored in an
    // XML attribute. The engine's parser must then give back the original characters.
    std::string xml = writeConfigXml({"MERIDAN \"Velmo\" & co", "Us", "http://example.invalid"}, 800, 600, true);
    Kestra::Config config;
    ASSERT_TRUE(config.parse(xml.data(), xml.size()));
    EXPECT_EQ(config.gameInfo().name, "MERIDAN \"Velmo\" & co");
    EXPECT_EQ(config.getInt(Kestra::PlatformPC, "width"), 800);
    EXPECT_EQ(config.getInt(Kestra::PlatformPC, "height"), 600);
    EXPECT_EQ(config.getBool(Kestra::PlatformPC, "fullscreen"), true);
    // The writer's output must also pass the compiler's own check, so the two can't drift apart
    // unnoticed.
    EXPECT_EQ(firstError(ConfigModule(), "config/config.xml", xml), "");
}

TEST(ConfigModule, RefusesWhatTheEngineWouldMisread)
{
    // The three settings the module insists on. Most cases append one more element to them, so a
    // refusal can be traced to that element and not to an absent window setting.
    const std::string window = "<int name=\"width\" value=\"1024\"/><int name=\"height\" value=\"768\"/>"
                               "<bool name=\"fullscreen\" value=\"false\"/>";
    // Attribute order matters: "name" must come before "value". A width of 0 gets the same message
    // as an absent height, so a size must be present and above zero.
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {config(window), ""},
        {config(window + "<float name=\"speed\" value=\"1.25\"/><string name=\"s\" value=\"any\"/>"), ""},
        {config(window + "<int value=\"3\" name=\"swapped\"/>"), "\"name\" first"},
        {config(window + "<int name=\"three\" value=\"3\" extra=\"x\"/>"), "exactly two attributes"},
        {config(window + "<int name=\"hex\" value=\"0x10\"/>"), "plain decimal integer"},
        {config(window + "<bool name=\"b\" value=\"True\"/>"), "neither \"true\" nor \"false\""},
        {config(window + "<float name=\"f\" value=\"1,5\"/>"), "plain decimal number"},
        {config("<int name=\"width\" value=\"1024\"/><bool name=\"fullscreen\" value=\"false\"/>"), "needs int"},
        {config("<int name=\"width\" value=\"0\"/><int name=\"height\" value=\"768\"/><bool name=\"fullscreen\" value=\"false\"/>"), "needs int"},
        {"<config><platform name=\"PC\">", "not closed"},
    };
    expectFirstErrors(ConfigModule(), "config/config.xml", cases);
}

TEST(ClngModule, RefusesWhatTheTextStoreWouldMisread)
{
    // A group's count is a limit on the ids, not the number of texts: count 3 with ids 0 and 2
    // compiles, while id 2 under count 2 is refused. C0 80 is an overlong form and so not valid
    // UTF-8, whereas F0 9F 98 80 is valid but encodes U+1F600, beyond 16 bits. An unclosed
    // textgroup is noticed only at the next end tag, so that message names </texts>. A string
    // conversion must be wide: %ls compiles, %s and %-10hs don't.
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {clng("<textgroup id=\"5\" count=\"3\"><text id=\"0\">Spearmen</text><text id=\"2\">Caf\xC3\xA9 &amp; co</text></textgroup>"), ""},
        {clng("<textgroup id=\"12\" count=\"2\"><text id=\"0\">%d B.C.</text><text id=\"1\">%ls: 100%% %-3lc</text></textgroup>"), ""},
        {clng("<textgroup id=\"1\" count=\"0\"/>"), ""},
        {"\xEF\xBB\xBF" + clng(""), "byte-order mark"},
        {clng("<textgroup id=\"1\" count=\"1\"><text id=\"0\">\xC0\x80</text></textgroup>"), "not UTF-8"},
        {clng("<textgroup id=\"1\" count=\"1\"><text id=\"0\">\xF0\x9F\x98\x80</text></textgroup>"), "above U+FFFF"},
        {clng("<textgroup id=\"1\" count=\"1\"><text id=\"0\">x</text>"), "unexpected end tag </texts>"},
        {clng("<textgroup id=\"1\" count=\"2\"><text id=\"2\">x</text></textgroup>"), "below the group's count"},
        {clng("<textgroup id=\"1\" count=\"2\"><text id=\"-1\">x</text></textgroup>"), "below the group's count"},
        {clng("<textgroup id=\"1\" count=\"2\"><text id=\"0\">x</text><text id=\"0\">y</text></textgroup>"), "given twice"},
        {clng("<textgroup id=\"1\" count=\"70000\"></textgroup>"), "from 0 to 65535"},
        {clng("<textgroup id=\"x\" count=\"1\"></textgroup>"), "from 0 to 65535"},
        {clng("<textgroup id=\"1\" count=\"1\"></textgroup><textgroup id=\"1\" count=\"1\"></textgroup>"), "given twice"},
        {clng("<textgroup id=\"1\" count=\"1\"><text id=\"0\">a<!-- c -->b</text></textgroup>"), "comment or CDATA"},
        {clng("<textgroup id=\"1\" count=\"1\"><text id=\"0\">a<b/>c</text></textgroup>"), "inside text 0"},
        {clng("<textgroup id=\"16\" count=\"1\"><text id=\"0\">%s wins</text></textgroup>"), "uses \"%s\""},
        {clng("<textgroup id=\"16\" count=\"1\"><text id=\"0\">%-10hs</text></textgroup>"), "uses \"%-10hs\""},
        {clng("<text id=\"0\">loose</text>"), "outside any textgroup"},
    };
    expectFirstErrors(ClngModule(), "lang/en/menu.clng", cases);
}

// narrowConversion returns the first narrow string or character conversion as written, with its
// flags, width and precision, or "" when there is none.
TEST(ClngModule, NarrowConversions)
{
    // In "%%s" the first two characters make a literal percent sign, so the s is plain text, and
    // the lone % ending "50%" starts no conversion. Only a single l makes a conversion wide, so
    // "%lls" counts as narrow. "%d %s" shows that the scan goes on past a harmless conversion.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", ""}, {"%ls", ""}, {"%lc", ""}, {"%%s", ""}, {"50%", ""}, {"%d%%", ""},
        {"%s", "%s"}, {"a %5.2s b", "%5.2s"}, {"%c", "%c"}, {"%lls", "%lls"}, {"%d %s", "%s"},
    };
    for (const auto& [text, conversion] : cases)
        EXPECT_EQ(narrowConversion(text), conversion) << text;
}

