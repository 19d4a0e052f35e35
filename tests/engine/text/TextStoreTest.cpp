// The text store and the wide-string helpers.
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/text/Language.h"
#include "engine/text/TextStore.h"
#include "engine/text/WideString.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace Kestra;

namespace {

// The buffer is zeroed and the capacity is one less than its size. A negative count becomes a
// visible marker, because it can't be used as a string length.
std::wstring decoded(const char* utf8, int* result = nullptr)
{
    wchar_t out[32] = {};
    int n = utf8ToWide(out, utf8, 31);
    if (result)
        *result = n;
    return n < 0 ? L"<error>" : std::wstring(out, size_t(n));
}

bool parse(TextStore& store, const std::string& xml)
{
    return store.parse(xml.data(), xml.size());
}

// Wraps the groups in the XML declaration and root element, so the tests spell out only the part
// that matters to them.
std::string clng(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>\n" + body + "</texts>\n";
}

}  // namespace

TEST(Utf8ToWide, DecodesAndRejects)
{
    const struct {
        const char* input;
        int count;             // from the counting pass
        const wchar_t* text;   // decoded, or null for an error
    } cases[] = {
        {"Spearmen", 8, L"Spearmen"},
        {"Caf\xC3\xA9", 4, L"Caf\u00E9"},
        {"\xE2\x82\xAC", 1, L"\u20AC"},
        {"\xF0\x9F\x98\x80!", 2, L"\uFFFD!"},   // above U+FFFF: the replacement character
        {"\xC0\x80", -1, nullptr},              // overlong two-byte form
        {"\xE0\x80\x80", -1, nullptr},          // overlong three-byte form (would read as 0)
        {"\xF0\x80\x80\x80", -1, nullptr},      // overlong four-byte form
        {"\xED\xA0\x80", -1, nullptr},          // an encoded surrogate
        {"\xF4\x90\x80\x80", -1, nullptr},      // above U+10FFFF
        {"ab\x80", -1, nullptr},                // a stray continuation byte
        {"\xFF", -1, nullptr},
        {"ok\xE2\x82", -1, nullptr},            // cut short by the end of the text
        {"", 0, L""},
    };
    for (const auto& c : cases) {
        // With a null output and no capacity the function only counts. The count must equal the
        // number of characters written, and must be -1 for the same inputs that fail to decode.
        EXPECT_EQ(utf8ToWide(nullptr, c.input, 0), c.count) << c.input;
        int result = 0;
        std::wstring text = decoded(c.input, &result);
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.input;
        } else {
            EXPECT_EQ(result, -1) << c.input;
        }
    }
}

// File names, system messages and names read from files, as a card shows them.
TEST(WideFromUtf8, OutsideTextIsDecodedAndWhatIsNotUtf8ShowsAsReplacements)
{
    using namespace std::string_view_literals;
    // The literals are string views so that the zero byte inside "a\0b" counts as text. Some are
    // split in two because a hex escape takes in every hex digit that follows: "\xE9es" would read
    // the "e" as part of the escape. Bytes that can't start or continue a character give one
    // replacement each, while a valid start cut short gives one for the whole piece, so three
    // bytes of a four-byte form show as one.
    const struct {
        std::string_view input;
        std::wstring_view shown;
    } cases[] = {
        {"slot0.sav"sv, L"slot0.sav"sv},
        {"/home/zo\xC3\xA9/Donn\xC3\xA9" "es/Root"sv, L"/home/zo\u00E9/Donn\u00E9" "es/Root"sv},
        {"\xE6\x97\xA5\xE6\x9C\xAC: \xE2\x82\xAC"sv, L"\u65E5\u672C: \u20AC"sv},
        {"\xF0\x9F\x98\x80!"sv, L"\uFFFD!"sv},                    // above U+FFFF
        {"Donn\xE9" "es"sv, L"Donn\uFFFD" "es"sv},                    // Latin-1, not UTF-8
        {"ab\x80" "c"sv, L"ab\uFFFD" "c"sv},                          // a stray continuation byte
        {"\xC0\x80"sv, L"\uFFFD\uFFFD"sv},                            // an overlong two-byte form
        {"\xE0\x80\x80"sv, L"\uFFFD\uFFFD\uFFFD"sv},                  // an overlong three-byte form
        {"\xED\xA0\x80"sv, L"\uFFFD\uFFFD\uFFFD"sv},                  // an encoded surrogate
        {"\xF4\x90\x80\x80"sv, L"\uFFFD\uFFFD\uFFFD\uFFFD"sv},        // above U+10FFFF
        {"ok\xE2\x82"sv, L"ok\uFFFD"sv},                              // cut short by the end
        {"\xE6\x97" "x"sv, L"\uFFFD" "x"sv},                          // cut short by a letter
        {"\xF0\x9F\x98"sv, L"\uFFFD"sv},
        {"\xFF\xFE"sv, L"\uFFFD\uFFFD"sv},
        {"a\0b"sv, L"a\0b"sv},
        {""sv, L""sv},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wideFromUtf8(c.input), c.shown) << c.input;
}

TEST(WideFromUtf8, EveryCharacterOfSixteenBitsComesBackAndNoTwoBytesCrash)
{
    // Covers each value from 1 to 0xFFFF except the surrogates, which are not characters by
    // themselves and have no valid UTF-8 form.
    for (uint32_t value = 1; value <= 0xFFFF; ++value) {
        if (value >= 0xD800 && value <= 0xDFFF)
            continue;
        std::string utf8;
        if (value < 0x80) {
            utf8 = {char(value)};
        } else if (value < 0x800) {
            // Shifts bind tighter than "|", so no brackets are needed. For 0xE9 the top bits are
            // 3, giving 0xC3, and the low six are 0x29, giving 0xA9.
            utf8 = {char(0xC0 | value >> 6), char(0x80 | (value & 0x3F))};
        } else {
            // For 0x20AC the three parts are 2, 2 and 0x2C, giving the bytes E2 82 AC.
            utf8 = {char(0xE0 | value >> 12), char(0x80 | (value >> 6 & 0x3F)), char(0x80 | (value & 0x3F))};
        }
        // Asserts so that one fault ends the test at once instead of reporting thousands of
        // values.
        ASSERT_EQ(wideFromUtf8(utf8), std::wstring(1, wchar_t(value))) << value;
    }
    // Goes through all 65536 pairs of bytes, zero bytes included. A valid two-byte character gives
    // one wide character and two plain letters give two, so any result outside that range is
    // wrong.
    for (uint32_t pair = 0; pair <= 0xFFFF; ++pair) {
        const char bytes[2] = {char(pair >> 8), char(pair & 0xFF)};
        const std::wstring shown = wideFromUtf8(std::string_view(bytes, 2));
        ASSERT_GE(shown.size(), 1u) << pair;
        ASSERT_LE(shown.size(), 2u) << pair;
    }
}

TEST(Utf8ToWide, OutputStopsAtCapacity)
{
    // Prefilled so that a write past the capacity shows. The fourth element must stay "x", which
    // also means that no terminator is added when the output fills up: the caller has to provide
    // it.
    wchar_t out[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(utf8ToWide(out, "abcdef", 3), 3);
    EXPECT_EQ(std::wstring(out, 3), L"abc");
    EXPECT_EQ(out[3], L'x');
}

TEST(WideString, FormatAlwaysTerminates)
{
    wchar_t buf[8];
    // "ab/1234" is seven characters, and the terminator makes eight. The return value leaves the
    // terminator out.
    EXPECT_EQ(formatWide(buf, 8, L"%ls/%d", L"ab", 1234), 7);  // exact fit with the terminator
    EXPECT_STREQ(buf, L"ab/1234");
    // Wipes the terminator left by the previous call, so the check below can pass only if the
    // failing call writes one itself.
    wmemset(buf, L'#', 8);
    EXPECT_LT(formatWide(buf, 7, L"%ls/%d", L"ab", 1234), 0);
    // A length below seven means that a terminator lies within the seven elements the call was
    // given.
    EXPECT_LT(wcsnlen(buf, 7), 7u);
    EXPECT_LT(formatWide(buf, 0, L"x"), 0);
    wchar_t joined[16] = L"Velmo";
    wideAppend(joined, L" & co");
    EXPECT_STREQ(joined, L"Velmo & co");
    EXPECT_EQ(wideLength(joined), 10u);
}

TEST(Language, CodesAndRange)
{
    // Index 12 is the last valid one. The values on either side of the range give the text "ERROR"
    // and not null.
    EXPECT_STREQ(languageCode(kLanguageEnglish), "en");
    EXPECT_STREQ(languageCode(12), "chn_simp");
    EXPECT_STREQ(languageCode(13), "ERROR");
    EXPECT_STREQ(languageCode(-1), "ERROR");
}

TEST(TextStore, GroupRules)
{
    TextStore store;
    // A count of 5 allows the ids 0 to 4, so the texts with ids 5 and -1 are dropped without
    // failing the parse.
    ASSERT_TRUE(parse(store, clng("<textgroup id=\"7\" count=\"5\">\n<text id=\"0\">Zero</text>\n"
                                  "<text id=\"3\">Three &lt;b&gt; &amp; &#233;</text>\n"
                                  "<text id=\"2\"></text>\n<text id=\"5\">out of range</text>\n"
                                  "<text id=\"-1\">negative</text>\n</textgroup>\n")));
    EXPECT_EQ(store.groupSize(7), 5u);
    EXPECT_STREQ(store.getText(7, 0), L"Zero");
    EXPECT_STREQ(store.getText(7, 3), L"Three <b> & &#233;");  // numeric references stay as written
    // Ids 1 and 4 were not in the input and id 2 had no content. All three give the same shared
    // empty text, and the comparison is of addresses, not of characters.
    for (uint32_t missing : {1u, 2u, 4u})
        EXPECT_EQ(store.getText(7, missing), TextStore::emptyText()) << missing;
    // Null is kept for an id outside the group or a group that doesn't exist, so callers can tell
    // it from a text that is merely empty.
    EXPECT_EQ(store.getText(7, 5), nullptr);
    EXPECT_EQ(store.getText(8, 0), nullptr);
    EXPECT_EQ(store.groupSize(8), 0u);
}

TEST(TextStore, ReloadReplacesOnlyTheGroupsItHolds)
{
    TextStore store;
    ASSERT_TRUE(parse(store, clng("<textgroup id=\"1\" count=\"2\"><text id=\"0\">one</text>"
                                  "<text id=\"1\">one b</text></textgroup>"
                                  "<textgroup id=\"2\" count=\"1\"><text id=\"0\">two</text></textgroup>")));
    // The second parse replaces group 1 as a whole: its size falls from 2 to 1 and the old second
    // text is gone. Group 2 isn't in this input and keeps its text.
    ASSERT_TRUE(parse(store, clng("<textgroup id=\"1\" count=\"1\"><text id=\"0\">uno</text></textgroup>")));
    EXPECT_EQ(store.groupSize(1), 1u);
    EXPECT_STREQ(store.getText(1, 0), L"uno");
    EXPECT_STREQ(store.getText(2, 0), L"two");
    store.freeGroup(2);
    EXPECT_EQ(store.getText(2, 0), nullptr);
    store.clear();
    EXPECT_EQ(store.groupSize(1), 0u);
}

TEST(TextStore, DamagedInputStaysInBounds)
{
    TextStore store;
    TestSupport::LogCapture log;
    // Parsing reports success even though each group is damaged in its own way, so a true result
    // doesn't mean that every group was loaded.
    ASSERT_TRUE(parse(store,
                      clng("<textgroup id=\"1\" count=\"-4\"><text id=\"0\">x</text></textgroup>"
                           "<textgroup id=\"2\" count=\"4000000000\"><text id=\"0\">x</text></textgroup>"
                           "<textgroup id=\"3\" count=\"2\"><text id=\"0\">bad \xC0\x80</text>"
                           "<text id=\"1\">a<!-- split -->b</text><text id=\"1\">again</text>"
                           "<text id=\"9\">far</text></textgroup>"
                           "<textgroup id=\"4\" count=\"1\"><text id=\"0\">unclosed")));
    // A negative count and a huge one both leave the group without entries, and their texts are
    // dropped.
    EXPECT_EQ(store.groupSize(1), 0u);
    EXPECT_EQ(store.groupSize(2), 0u);
    // A text that is not valid UTF-8 leaves its entry empty, and the group's other texts still
    // load.
    EXPECT_EQ(store.getText(3, 0), TextStore::emptyText());
    // When an id occurs twice the later text wins, here over one that was split by a comment.
    EXPECT_STREQ(store.getText(3, 1), L"again");
    // A group whose closing tag is missing still exists with its stated size.
    EXPECT_EQ(store.groupSize(4), 1u);
}

TEST(TextStore, LoadBuildsThePathFromTheLanguage)
{
    TestSupport::TempFolder folder;
    // A "lang" archive with lang/en/menu.clng and lang/menu.clng, laid out by hand.
    auto add = [](std::vector<uint8_t>& out, uint32_t v) {
        // Writes the lowest byte first, so 64 becomes 40 00 00 00 in hex.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    std::string en = clng("<textgroup id=\"1\" count=\"1\"><text id=\"0\">English</text></textgroup>");
    std::string plain = clng("<textgroup id=\"2\" count=\"1\"><text id=\"0\">Plain</text></textgroup>");
    // The keys are the paths with the separators left out, so lang/en/menu.clng becomes
    // "langenmenu.clng".
    std::string k1 = "langenmenu.clng", k2 = "langmenu.clng";
    // The size of the index after its own length field: 12 bytes for the two zeros and the entry
    // count, 24 for three numbers in each of two entries, and the keys. With keys of 15 and 13
    // characters that is 64.
    uint32_t block = 12 + 24 + uint32_t(k1.size() + k2.size());
    std::vector<uint8_t> bytes;
    add(bytes, block);
    add(bytes, 0);
    add(bytes, 0);
    add(bytes, 2);
    add(bytes, uint32_t(k1.size()));
    bytes.insert(bytes.end(), k1.begin(), k1.end());
    // Offsets count from the start of the archive, so the 4 bytes of the length field are added:
    // the first file starts at 68. The second follows directly, so the contents must be appended
    // in this same order.
    add(bytes, 4 + block);
    add(bytes, uint32_t(en.size()));
    add(bytes, uint32_t(k2.size()));
    bytes.insert(bytes.end(), k2.begin(), k2.end());
    add(bytes, 4 + block + uint32_t(en.size()));
    add(bytes, uint32_t(plain.size()));
    bytes.insert(bytes.end(), en.begin(), en.end());
    bytes.insert(bytes.end(), plain.begin(), plain.end());
    TestSupport::writeBytes(folder.path() / "lang", bytes);

    CompressedFilesystemManager fs;
    fs.setArchiveFolder(folder.path().string());
    TextStore store;
    // Must be set before load(), which takes the folder "en" from it when the last argument is
    // true. With false the language plays no part in the path.
    store.language = kLanguageEnglish;
    EXPECT_TRUE(store.load(fs, "menu", true));
    EXPECT_TRUE(store.load(fs, "menu", false));
    // A file that isn't in the archive makes load() return false, and the groups loaded before it
    // stay, as the next two lines show.
    EXPECT_FALSE(store.load(fs, "missing", true));
    EXPECT_STREQ(store.getText(1, 0), L"English");
    EXPECT_STREQ(store.getText(2, 0), L"Plain");
}
