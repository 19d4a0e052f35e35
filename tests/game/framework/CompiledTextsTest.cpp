// The compiled English texts of the run folder, read by the game's own TextsManager: every text the
// game asks for reaches its lookup, every message takes the arguments its callers pass, and texts
// fit where they are shown in the main font; the generated text ids name the texts of the sources;
// a failed save's card reads the system's words as written.
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/XmlReader.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextLayout.h"
#include "game/data/TextCatalogue.h"
#include "game/saves/SaveFailureText.h"
#include "game/framework/TextsManager.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

class CompiledTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        archives.setArchiveFolder(MERIDAN_RUN_DIR);
        previous = Kestra::getBase()->filesystem;
        Kestra::getBase()->filesystem = &archives;
        TextsManager::destroy();
        TextsManager::instance()->loadSections();
    }
    void TearDown() override
    {
        TextsManager::instance()->unloadSections();
        TextsManager::destroy();
        Kestra::getBase()->filesystem = previous;
    }
    static TextsManager& texts() { return *TextsManager::instance(); }

    // Formats a message or objective with sample arguments of the kinds the table gives.
    static std::wstring formatSample(uint32_t group, uint32_t id, int& result)
    {
        const std::string arguments = GameData::formatArgumentsOf(group, id);
        const wchar_t* name = L"Kardunias";  // the longest nation name
        wchar_t buffer[256];
        auto go = [&](auto... a) {
            return group == GameData::kMessages ? texts().formatMessage(buffer, 256, uint8_t(id), a...)
                                                : texts().formatObjective(buffer, 256, uint8_t(id), a...);
        };
        if (arguments == "") result = go();
        else if (arguments == "s") result = go(name);
        else if (arguments == "d") result = go(1000);
        else if (arguments == "dd") result = go(1000, 1000);
        else if (arguments == "sd") result = go(name, 12);
        else if (arguments == "ds") result = go(1000, name);
        else if (arguments == "ss") result = go(name, name);
        else if (arguments == "sss") result = go(name, name, name);
        else if (arguments == "sds") result = go(name, 1000, name);
        else if (arguments == "dsd") result = go(12, name, 3);
        else if (arguments == "ddd") result = go(1000, 12, 12);
        else if (arguments == "dddd") result = go(1000, 1000, 1000, -1000);
        else if (arguments == "sddsdd") result = go(name, 6, 6, name, 0, 6);
        else {
            ADD_FAILURE() << "no sample for \"" << arguments << "\"";
            return L"";
        }
        return buffer;
    }

    Kestra::CompressedFilesystemManager archives;
    Kestra::FilesystemManager* previous = nullptr;
};

}  // namespace

TEST_F(CompiledTexts, EveryTextTheGameAsksForReachesItsLookup)
{
    size_t count = 0;
    for (const GameData::AskedTexts& range : GameData::askedTexts()) {
        for (uint32_t id = range.first; id <= range.last; ++id, ++count) {
            const wchar_t* text = texts().text(range.group, id);
            ASSERT_NE(text, nullptr) << "text " << id << " of group " << range.group;
            EXPECT_NE(*text, L'\0') << "text " << id << " of group " << range.group;
        }
    }
    EXPECT_GT(count, 500u);
    EXPECT_STREQ(texts().buildingName(0), L"Town hall");
    EXPECT_STREQ(texts().unitClassName(4), L"Missile troops");
    EXPECT_STREQ(texts().nationName(15), L"Velmo");
    EXPECT_EQ(texts().tutorialPages(0).size(), 3u);
    EXPECT_EQ(TextsManager::ordinal(2) + "Army", "2nd Army");

    wchar_t buffer[256];
    EXPECT_EQ(texts().formatMessage(buffer, 256, 0, texts().nationName(3), 2), 59);
    EXPECT_STREQ(buffer, L"Declare war on Hatti? In strength its armies rank number 2.");
    EXPECT_GE(texts().formatObjective(buffer, 256, 4, 60, L"Ur, Uruk"), 0);
    EXPECT_STREQ(buffer, L"Control 60% of the land, with Ur, Uruk.");
}

TEST_F(CompiledTexts, EveryMessageTakesWhatItsCallersPass)
{
    for (uint32_t group : {GameData::kMessages, GameData::kObjectives}) {
        for (uint32_t id = 0; id < 256; ++id) {
            if (!GameData::formatArgumentsOf(group, id))
                continue;
            SCOPED_TRACE(testing::Message() << "text " << id << " of group " << group);
            TestSupport::LogCapture log;
            int result = -1;
            const std::wstring text = formatSample(group, id, result);
            EXPECT_GT(result, 0);
            EXPECT_EQ(text.find(L'['), std::wstring::npos);
            EXPECT_EQ(log.error, "");
            EXPECT_LE(text.size(), 150u) << "a card shows about three lines";
        }
    }
}

TEST_F(CompiledTexts, TextsFitWhereTheyAreShown)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(archives.readWholeFile("font/duzazad_font.fnt", bytes));
    Kestra::FontDescriptor descriptor;
    std::string error;
    ASSERT_TRUE(Kestra::readFontDescriptor(bytes.data(), bytes.size(), descriptor, error)) << error;
    Kestra::Font font;  // the layout needs the tables only, not the pages
    font.lineHeight = descriptor.lineHeight;
    font.base = descriptor.base;
    font.textureWidth = descriptor.textureWidth;
    font.textureHeight = descriptor.textureHeight;
    font.glyphs = descriptor.glyphs;
    font.kerningPairs = descriptor.kerning;
    // One camera unit per pixel of a 1024 x 768 display.
    const Kestra::Graphics2D::TextView view{1024, 768, 0, 1024, 0, 768};
    auto lines = [&](const wchar_t* text, float width) {
        Kestra::Graphics2D::TextLayoutResult out;
        EXPECT_TRUE(Kestra::Graphics2D::layoutText({text, &font, 0x91, 0, 0, width, 10000}, view, out));
        return out.lines.size();
    };
    // Boxes in pixels of the unscaled main font: a box shown at scale s is its size divided by s.
    const struct {
        const char* place;
        uint32_t firstGroup, lastGroup, firstId, lastId;
        float width;
        size_t maxLines;
    } places[] = {
        {"tutorial page (600 x 150 box)", 20, 44, 0, 9, 600, 3},
        {"tutorial title (600 box)", 19, 19, 0, 24, 600, 1},
        {"building name (173 box at 0.7)", 1, 1, 0, 23, 173 / 0.7f, 1},
        {"unit name (195 box at 0.65)", 5, 5, 0, 27, 195 / 0.65f, 1},
        {"unit class (195 box at 0.65)", 7, 7, 0, 4, 195 / 0.65f, 1},
        {"city caption (500 box at 0.75)", 2, 4, 0, 23, 500 / 0.75f, 2},
        {"unit role in the city caption", 6, 6, 0, 27, 500 / 0.75f, 2},
        {"city text in the caption", 15, 15, 0, 5, 500 / 0.75f, 2},
        {"button or menu row", 0, 0, 0, 110, 300, 1},
        {"campaign title in its row", 10, 10, 0, 28, 300, 1},
        {"hover card caption (63 box at 0.5)", 12, 12, 112, 115, 63 / 0.5f, 1},
        {"hover card note (200 box at 0.5)", 12, 12, 116, 116, 200 / 0.5f, 1},
    };
    for (const auto& p : places) {
        for (uint32_t group = p.firstGroup; group <= p.lastGroup; ++group) {
            for (uint32_t id = p.firstId; id <= p.lastId; ++id) {
                const wchar_t* text = texts().text(group, id);
                if (!text || !*text)
                    continue;
                EXPECT_LE(lines(text, p.width), p.maxLines)
                    << p.place << ": text " << id << " of group " << group << ": " << testing::PrintToString(std::wstring(text));
            }
        }
    }
}

// A hint that explains a way through buttons and menu rows names them by the words the game
// shows on them, so that a renamed button cannot leave a hint pointing at nothing; one about a
// mark or a bar names it by what the player sees of it.
TEST_F(CompiledTexts, HintsNameTheButtonsAndMarksTheyExplainAsThePlayerSeesThem)
{
    const auto lower = [](std::wstring text) {
        for (wchar_t& c : text)
            c = wchar_t(std::towlower(c));
        return text;
    };
    const struct {
        TextId::Tutorial topic;
        std::vector<const wchar_t*> labels;
    } cases[] = {
        {TextId::Tutorial::RaisingArmy,
         {texts().uiText(TextId::Ui::RaiseArmy), texts().uiText(TextId::Ui::Garrison), texts().buildingName(0)}},
        {TextId::Tutorial::PlacingArmy, {texts().uiText(TextId::Ui::Exit)}},
        // The marks over enemies in battle and the bars of an army's card, by their colours.
        {TextId::Tutorial::Attacking, {L"red x"}},
        {TextId::Tutorial::Shooting, {L"green arrows"}},
        {TextId::Tutorial::MovingArmies, {L"red bar"}},
    };
    for (const auto& c : cases) {
        std::wstring pages;
        for (const wchar_t* page : texts().tutorialPages(uint8_t(c.topic)))
            pages += lower(page) + L" ";
        for (const wchar_t* label : c.labels) {
            ASSERT_NE(label, nullptr);
            EXPECT_NE(pages.find(lower(label)), std::wstring::npos)
                << "hint " << int(c.topic) << " does not name " << testing::PrintToString(std::wstring(label));
        }
    }
}

// The ids the build generates from the "name" attributes of the English sources: every name in
// the sources is an id of its group with the same number, and the text the game reads under that
// id from the compiled archives is the text the source gives under that name.
TEST_F(CompiledTexts, GeneratedIdsNameTheTextsOfTheSources)
{
    std::map<std::pair<uint32_t, uint32_t>, std::string> sourceNames;
    Kestra::TextStore source;
    for (const char* section : GameData::kTextSections) {
        std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/lang/en/" + section + ".clng", std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty()) << section;
        ASSERT_TRUE(source.parse(bytes.data(), bytes.size())) << section;
        auto reader = Kestra::XmlReader::create(bytes.data(), bytes.size());
        uint32_t group = 0;
        while (reader && reader->read()) {
            if (reader->nodeType() != Kestra::XmlReader::Element)
                continue;
            if (std::string(reader->nodeName()) == "textgroup")
                group = uint32_t(reader->attributeAsInt("id"));
            else if (const char* name = reader->attribute("name"))
                sourceNames[{group, uint32_t(reader->attributeAsInt("id"))}] = name;
        }
    }
    std::map<std::pair<uint32_t, uint32_t>, std::string> generated;
    for (const TextId::Named& named : TextId::kNamed) {
        generated[{named.group, named.id}] = named.name;
        const wchar_t* compiled = texts().text(named.group, named.id);
        const wchar_t* written = source.getText(named.group, named.id);
        ASSERT_NE(compiled, nullptr) << named.name;
        ASSERT_NE(written, nullptr) << named.name;
        EXPECT_STREQ(compiled, written) << named.name;
        EXPECT_NE(*compiled, L'\0') << named.name;
    }
    EXPECT_EQ(generated, sourceNames);
    EXPECT_GT(generated.size(), 240u);

    // The names in code reach their texts through the lookups.
    const struct {
        const wchar_t* got;
        const wchar_t* expected;
    } lookups[] = {
        {texts().uiText(TextId::Ui::Cancel), L"Cancel"},
        {texts().uiText(TextId::Ui::EndTurn), L"End turn"},
        {texts().uiText(TextId::Ui::Close), L"Close"},
        // A box no campaign of ours reads says so.
        {texts().uiText(TextId::Ui::ReservedOption), L"Unused option (no effect)"},
        {texts().labelText(TextId::Label::Rank), L"Rank"},
        {texts().labelText(TextId::Label::TerrainBridge), L"Bridge"},
        {texts().screenTitle(TextId::ScreenTitle::ChooseCampaign), L"Choose a campaign"},
        {texts().cityText(TextId::City::MilitaryBuildings),
         L"Military buildings: barracks, workshops, stables and walls."},
    };
    for (const auto& lookup : lookups)
        EXPECT_STREQ(lookup.got, lookup.expected);
    wchar_t buffer[256];
    // One question reads the same wherever it is asked: the campaign map asks "End Turn?".
    const struct {
        TextId::Message id;
        const wchar_t* expected;
    } questions[] = {
        {TextId::Message::EndTurn, L"End Turn?"},
        {TextId::Message::AllArmiesMoved, L"All your armies have moved. End Turn?"},
    };
    for (const auto& question : questions) {
        texts().formatMessage(buffer, 256, question.id);
        EXPECT_STREQ(buffer, question.expected);
    }
    texts().formatMessage(buffer, 256, TextId::Message::TreasuryFull, 500);
    EXPECT_STREQ(buffer, L"Your treasury is full: it holds no more than 500 gold, and what comes in beyond that is lost.");
    texts().formatObjective(buffer, 256, TextId::Objective::Survive, 1200);
    EXPECT_STREQ(buffer, L"Hold out until 1200 B.C.");
}

// A failed save's card as the player reads it: the file's name and the system's words, which come
// in UTF-8, keep their letters; bytes that are not UTF-8 show as U+FFFD.
TEST_F(CompiledTexts, AFailedSavesCardReadsTheFileAndTheSystemsWordsAsWritten)
{
    using Problem = SavesManager::SaveResult::Problem;
    const struct {
        Problem problem;
        const char* file;
        const char* detail;
        const wchar_t* card;
    } cases[] = {
        {Problem::Failed, "slot0.sav", "Donn\xC3\xA9" "es \xE6\x97\xA5\xE6\x9C\xAC",
         L"The game could not be saved: slot0.sav: Donn\u00E9" "es \u65E5\u672C. Any earlier save in this slot is kept."},
        {Problem::InTheWay, "Donn\xC3\xA9" "es", "",
         L"The game could not be saved: Donn\u00E9" "es: a folder or something else that is not a saved game is in the way. "
         L"Any earlier save in this slot is kept."},
        {Problem::Failed, "slot1.sav", "Donn\xE9" "es \xE6\x97",
         L"The game could not be saved: slot1.sav: Donn\uFFFD" "es \uFFFD. Any earlier save in this slot is kept."},
    };
    for (const auto& c : cases) {
        SavesManager::SaveResult result;
        result.problem = c.problem;
        result.file = c.file;
        result.detail = c.detail;
        EXPECT_EQ(saveFailedText(texts(), result), c.card) << c.file << " / " << c.detail;
    }
}
