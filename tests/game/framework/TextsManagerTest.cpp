// The game's texts: lookups by group, message formats checked against their arguments, ordinals,
// slot captions and tutorial pages.
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

// Checks the text store and the lookups, formatters and captions built on it, with XML written
// inside each test. The fixture destroys both singletons before and after a test, so no texts or
// slots carry over to the next. load() parses groups into the shared store and can be called again
// to add more, and the tests then read them back through the manager. Caption tests also store a
// slot in GameModeSettings, where the manager finds the mode and difficulty.
class Texts : public ::testing::Test {
protected:
    Texts() { destroyAll(); }
    ~Texts() override { destroyAll(); }

    static void destroyAll()
    {
        GameModeSettings::destroy();
        TextsManager::destroy();
    }
    static TextsManager& texts() { return *TextsManager::instance(); }
    // ASSERT_TRUE returns only from this function, so after a failed parse the calling test still
    // runs on with whatever the store holds.
    static void load(const std::string& groups)
    {
        const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>" + groups + "</texts>\n";
        ASSERT_TRUE(texts().textStore().parse(file.data(), file.size()));
    }
    // A group whose text n reads "<prefix>n".
    static std::string numbered(uint32_t group, uint32_t count, const std::string& prefix)
    {
        // The ids run from 0 to count - 1 without gaps, so numbered(23, 3, "page ") holds "page 0"
        // to "page 2".
        std::string out = "<textgroup id=\"" + std::to_string(group) + "\" count=\"" + std::to_string(count) + "\">";
        for (uint32_t i = 0; i < count; ++i)
            out += "<text id=\"" + std::to_string(i) + "\">" + prefix + std::to_string(i) + "</text>";
        return out + "</textgroup>";
    }
};

}  // namespace

TEST_F(Texts, EachLookupReadsItsGroup)
{
    // Each text names its group and id, so a lookup in the wrong place shows in the string. Group
    // 11 is left out for the missing-group lookup below.
    for (uint32_t group : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u, 14u, 15u, 19u})
        load(numbered(group, 120, "g" + std::to_string(group) + "#"));
    const TextsManager& t = texts();
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {t.text(GameData::kUiTexts, 110), L"g0#110"},
        {t.buildingName(15), L"g1#15"},
        {t.buildingDescription(7, 0), L"g2#7"},
        {t.buildingDescription(7, 1), L"g3#7"},
        {t.buildingDescription(7, 2), L"g4#7"},
        {t.unitName(27), L"g5#27"},
        {t.unitDescription(3), L"g6#3"},
        {t.unitClassName(4), L"g7#4"},
        {t.nationName(43), L"g8#43"},
        {t.campaignDescription(28), L"g9#28"},
        {t.campaignTitle(28), L"g10#28"},
        {t.labelText(100), L"g12#100"},
        {t.creditsLine(2), L"g13#2"},
        {t.screenTitle(4), L"g14#4"},
        {t.cityText(5), L"g15#5"},
        {t.tutorialTitle(24), L"g19#24"},
        // Only group 0 takes a full id; the others its low byte.
        {t.labelText(uint8_t(256 + 4)), L"g12#4"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.text, nullptr) << testing::PrintToString(std::wstring(c.expected));
        EXPECT_STREQ(c.text, c.expected);
    }
    // Levels 0 to 2 select groups 2 to 4. Level 3 would land on group 5, which is loaded and holds
    // an id 7, so the null proves that the level itself is checked.
    EXPECT_EQ(t.buildingDescription(7, 3), nullptr) << "there are three levels; group 5 holds unit names";
    EXPECT_EQ(t.text(GameData::kUiTexts, 120), nullptr);
    // Cut to its low byte, 257 would be id 1, which exists; the null shows that the whole id is
    // used.
    EXPECT_EQ(t.text(GameData::kUiTexts, 256 + 1), nullptr);
    EXPECT_EQ(t.text(11, 0), nullptr);
    EXPECT_EQ(t.creditsCount(), 120u);
}

TEST_F(Texts, UnloadingLeavesGroups17And18)
{
    for (uint32_t group = 0; group <= 46; ++group)
        load(numbered(group, 1, "t"));
    texts().unloadSections();
    for (uint32_t group = 0; group <= 46; ++group) {
        // Groups 17, 18 and 46 keep their text; the other 44 of the 47 loaded read as null
        // afterwards.
        const bool kept = group == 17 || group == 18 || group == 46;
        EXPECT_EQ(texts().text(group, 0) != nullptr, kept) << group;
    }
}

TEST_F(Texts, NonAsciiTextsComeOutAsWideCharacters)
{
    // UTF-8 is decoded into wide characters: the bytes C3 A9 give U+00E9, and E2 82 AC give
    // U+20AC.
    load("<textgroup id=\"8\" count=\"2\"><text id=\"0\">Caf\xC3\xA9</text><text id=\"1\">\xE2\x82\xAC 5</text></textgroup>");
    EXPECT_STREQ(texts().nationName(0), L"Caf\u00E9");
    EXPECT_STREQ(texts().nationName(1), L"\u20AC 5");
}

TEST_F(Texts, MessagesAreFormattedOnlyWithTheArgumentsTheirConversionsTake)
{
    // Ids 5 and 7 have no text although the count is 8, so id 5 lies inside the group and is still
    // missing, while id 200 lies past its end.
    load("<textgroup id=\"11\" count=\"8\">"
         "<text id=\"0\">Declare war on %ls (rank %d)?</text>"
         "<text id=\"1\">100%% sure</text>"
         "<text id=\"2\">%d %ls, level %d</text>"
         "<text id=\"3\">%s wins</text>"
         "<text id=\"4\">%d gold</text>"
         "<text id=\"6\">%ls</text>"
         "</textgroup>"
         "<textgroup id=\"16\" count=\"1\"><text id=\"0\">Hold out until %d B.C.</text></textgroup>");
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so one table can hold
        // calls with different numbers and types of arguments.
        int (*format)(wchar_t*, size_t);
        const wchar_t* expected;
        int result;
        const char* logged;  // part of the log line, or "" for none
    };
    // A mismatch between text and arguments leaves a placeholder such as [message 4] in the
    // buffer, and a missing text leaves an empty string; both return -1 and log an error. Integers
    // narrower than int are accepted for %d, so uint8_t(4) and int16_t(-2) give "4 Well, level
    // -2".
    const Case cases[] = {
        {"%ls and %d", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 0, L"Hatti", 3); },
         L"Declare war on Hatti (rank 3)?", 30, ""},
        {"%%", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 1); }, L"100% sure", 9, ""},
        {"an 8-bit and a 16-bit integer", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 2, uint8_t(4), L"Well", int16_t(-2)); },
         L"4 Well, level -2", 16, ""},
        {"a null wide string prints as nothing", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 6, static_cast<const wchar_t*>(nullptr)); },
         L"", 0, ""},
        {"an objective", [](wchar_t* b, size_t n) { return texts().formatObjective(b, n, 0, 500); }, L"Hold out until 500 B.C.", 23, ""},
        {"a narrow %s in the data", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 3, L"Velmo"); },
         L"[message 3]", -1, "not a wide string"},
        {"a string where the text takes an int", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 4, L"many"); },
         L"[message 4]", -1, "takes \"%d\" where \"%ls\" are passed"},
        {"too few arguments", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 0, L"Hatti"); },
         L"[message 0]", -1, "[message 0] not formatted"},
        {"an objective with the wrong arguments", [](wchar_t* b, size_t n) { return texts().formatObjective(b, n, 0); },
         L"[objective 0]", -1, "takes \"%d\" where no arguments"},
        {"an id the file gives no text", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 5); }, L"", -1,
         "Text 5 of group 11 is missing"},
        {"an id past the group", [](wchar_t* b, size_t n) { return texts().formatMessage(b, n, 200); }, L"", -1,
         "Text 200 of group 11 is missing"},
        {"a missing group", [](wchar_t* b, size_t n) { return texts().formatObjective(b, n, 1, 5); }, L"", -1,
         "Text 1 of group 16 is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wchar_t buffer[256];
        std::wmemset(buffer, L'#', 256);
        TestSupport::LogCapture log;
        EXPECT_EQ(c.format(buffer, 256), c.result);
        EXPECT_STREQ(buffer, c.expected);
        if (*c.logged)
            EXPECT_NE(log.error.find(c.logged), std::string::npos) << log.error;
        else
            EXPECT_EQ(log.error, "");
    }
    // A screen that formats a text every frame logs its fault once.
    TestSupport::LogCapture again;
    wchar_t buffer[32];
    // The loop above already reported texts 4 and 5 through the same manager, so these calls must
    // run after it. Buffer and result stay the same, but nothing more is logged.
    EXPECT_EQ(texts().formatMessage(buffer, 32, 4, L"many"), -1);
    EXPECT_STREQ(buffer, L"[message 4]");
    EXPECT_EQ(texts().formatMessage(buffer, 32, 5), -1);
    EXPECT_STREQ(buffer, L"");
    EXPECT_EQ(again.error, "");
}

TEST_F(Texts, MessagesAreCutAtTheBufferSize)
{
    load("<textgroup id=\"11\" count=\"1\"><text id=\"0\">%ls has %d men</text></textgroup>");
    // "Velmo has 10 men" is 16 characters.
    const struct {
        // The size counts the terminator, so 16 characters need 17. With 16, the 15 that fit are
        // still written and terminated, but the result is -1.
        size_t size;
        const wchar_t* expected;
        int result;
    } cases[] = {
        {17, L"Velmo has 10 men", 16},
        {16, L"Velmo has 10 me", -1},
        {7, L"Velmo ", -1},
        {1, L"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        wchar_t buffer[20];
        std::wmemset(buffer, L'#', 20);
        EXPECT_EQ(texts().formatMessage(buffer, c.size, 0, L"Velmo", 10), c.result);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], L'#') << "nothing written past the buffer";
    }
    wchar_t untouched = L'#';
    // Size 0 leaves no room even for a terminator, so the buffer must not be touched at all.
    EXPECT_EQ(texts().formatMessage(&untouched, 0, 0, L"Velmo", 10), -1);
    EXPECT_EQ(untouched, L'#');
    // Longer than the first attempt at formatting in full.
    const std::wstring longName(3000, L'x');
    std::vector<wchar_t> big(4000, L'#');
    EXPECT_EQ(texts().formatMessage(big.data(), big.size(), 0, longName.c_str(), 7), 3000 + 10);
    EXPECT_EQ(std::wstring(big.data()), longName + L" has 7 men");
}

TEST_F(Texts, OrdinalsNameArmies)
{
    // Only the low byte of the number counts: 256 becomes 0, 257 becomes 1 and -1 becomes 255. 11,
    // 12 and 13 take "th", where 21, 22 and 23 follow their last digit. The trailing space belongs
    // to the result.
    const std::pair<int, const char*> cases[] = {
        {1, "1st "},   {2, "2nd "},   {3, "3rd "},   {4, "4th "},   {10, "10th "}, {11, "11th "}, {12, "12th "},
        {13, "13th "}, {14, "14th "}, {21, "21st "}, {22, "22nd "}, {23, "23rd "}, {111, "111st "}, {256, "0th "},
        {257, "1st "}, {-1, "255th "},
    };
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(TextsManager::ordinal(n), expected) << n;
}

TEST_F(Texts, SlotCaptionsByModeAndDifficulty)
{
    // Mode 1 reads id 91, and modes 2 and 3 join id 58 to id 63 or 64 with a slash. Difficulties
    // 0, 1 and 2 read ids 93, 76 and 77.
    load("<textgroup id=\"0\" count=\"94\"><text id=\"58\">Two players</text><text id=\"63\">Quick game</text>"
         "<text id=\"64\">Campaign</text><text id=\"76\">Normal</text><text id=\"77\">Hard</text>"
         "<text id=\"91\">Single</text><text id=\"93\">Easy</text></textgroup>");
    GameModeSettings* settings = GameModeSettings::instance();
    const std::pair<int, const wchar_t*> modes[] = {
        {-1, L""}, {0, L""}, {1, L"Single"}, {2, L"Two players/Quick game"}, {3, L"Two players/Campaign"}, {4, L""},
    };
    for (const auto& [mode, expected] : modes) {
        GameModeSettings::Slot slot;
        slot.campaignMode = mode;
        settings->setSlot(2, slot);
        EXPECT_EQ(texts().slotModeText(2), expected) << mode;
    }
    const std::pair<int, const wchar_t*> difficulties[] = {
        {-1, L""}, {0, L"Easy"}, {1, L"Normal"}, {2, L"Hard"}, {3, L""}, {4, L""},
    };
    for (const auto& [difficulty, expected] : difficulties) {
        GameModeSettings::Slot slot;
        slot.difficulty = difficulty;
        settings->setSlot(5, slot);
        // EXPECT_STREQ tells a null from an empty string, so a difficulty outside 0 to 2 must
        // yield a real empty text.
        EXPECT_STREQ(texts().slotDifficultyText(5), expected) << difficulty;
    }
    EXPECT_EQ(texts().slotModeText(6), L"");
    EXPECT_STREQ(texts().slotDifficultyText(6), L"");
}

TEST_F(Texts, SlotModeCaptionsAreCutAndSafeWithoutTexts)
{
    GameModeSettings::Slot slot;
    slot.campaignMode = 2;
    GameModeSettings::instance()->setSlot(0, slot);
    EXPECT_EQ(texts().slotModeText(0), L"/") << "missing texts read as empty, never as a null format argument";
    // The uncut caption would be 100 + 1 + 100 = 201 characters. It is cut to 127: all of the
    // first text, the slash and 26 characters of the second.
    load("<textgroup id=\"0\" count=\"64\"><text id=\"58\">" + std::string(100, 'a') + "</text><text id=\"63\">" +
         std::string(100, 'b') + "</text></textgroup>");
    EXPECT_EQ(texts().slotModeText(0), std::wstring(100, L'a') + L"/" + std::wstring(26, L'b'));
}

TEST_F(Texts, TutorialPagesInOrder)
{
    // The pages of a topic are in group 20 + topic: topic 3 reads group 23, topic 0 the empty
    // group 20, topic 1 the missing group 21. Topic 25 would reach group 45, which has texts here,
    // so its empty result shows that topics end at 24.
    load(numbered(23, 3, "page ") + "<textgroup id=\"20\" count=\"0\"/>" + numbered(45, 2, "unused "));
    const std::vector<const wchar_t*> pages = texts().tutorialPages(3);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_STREQ(pages[0], L"page 0");
    EXPECT_STREQ(pages[2], L"page 2");
    EXPECT_TRUE(texts().tutorialPages(0).empty());
    EXPECT_TRUE(texts().tutorialPages(1).empty()) << "no group";
    EXPECT_TRUE(texts().tutorialPages(25).empty()) << "group 45 has no topic";
}
