// The game's texts in the content compiler: messages whose conversions differ from what the game
// passes and tutorial topics without pages are refused, the whole build holds every text the game
// asks for, and the shipped sections read back through the archives and the text store.
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/text/TextStore.h"
#include "game/data/TextCatalogue.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/content/ContentSources.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/TextIds.h"
#include "tools/content/modules/ClngModule.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Content;
namespace fs = std::filesystem;

namespace {

using ContentSources::clng;

// The errors of compiling one ".clng" text, joined by newlines.
std::string compileErrors(const std::string& text)
{
    ContentFile file{"lang/en/msgs.clng", std::vector<uint8_t>(text.begin(), text.end())};
    std::vector<ContentFile> out;
    Report report(false);
    const bool ok = ClngModule().compile(file, out, report);
    // The return value, the report and the output have to agree for every text that passes through
    // here: success means no errors and one file, refusal means errors and no file.
    EXPECT_EQ(ok, report.ok());
    EXPECT_EQ(out.size(), ok ? 1u : 0u);
    std::string all;
    for (const std::string& error : report.errors())
        all += error + "\n";
    return all;
}

// The shipped English sections, by path.
std::vector<ContentFile> shippedTexts()
{
    std::vector<ContentFile> files;
    // The files keep the order of kTextSections. Some cases below take files[9] by its position,
    // so a change to that order changes which section they use.
    for (const char* section : GameData::kTextSections) {
        const std::string path = std::string("lang/en/") + section + ".clng";
        files.push_back({path, TestSupport::readBytes(fs::path(MERIDAN_DATA_DIR) / path)});
        EXPECT_FALSE(files.back().bytes.empty()) << path;
    }
    return files;
}

void replaceIn(std::vector<ContentFile>& files, const std::string& path, const std::string& from, const std::string& to)
{
    // A missing path or a missing piece of text fails the test instead of leaving the files as
    // they were, since a case would then run on unedited texts. Only the first occurrence is
    // replaced, and the ASSERT leaves this function but not the test that called it.
    for (ContentFile& file : files) {
        if (file.path != path)
            continue;
        std::string text(file.bytes.begin(), file.bytes.end());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        file.bytes.assign(text.begin(), text.end());
        return;
    }
    ADD_FAILURE() << path << " is not among the files";
}

}  // namespace

// What the game passes is fixed by group and id, so the same wording can be right in one place and
// wrong in another. The conversions must match in number, order and type, and "%%" counts as none.
TEST(ClngModule, RefusesFormatsThatDoNotTakeWhatTheGamePasses)
{
    // Tutorial topics are the groups 20 to 44, the topic being the group less 20, so group 44 is
    // topic 24. Groups 19 and 45 lie just outside and may be empty. Text 4 of group 11 takes any
    // plain conversions but still no "*", and group 12 is not read as formats at all.
    const struct {
        std::string group;
        const char* error;  // part of the first error, or "" when the text compiles
    } cases[] = {
        {"<textgroup id=\"11\" count=\"1\"><text id=\"0\">War on %ls? Rank %d.</text></textgroup>", ""},
        {"<textgroup id=\"11\" count=\"1\"><text id=\"0\">Rank %d: war on %ls?</text></textgroup>",
         "text 0 of group 11 takes \"%d %ls\" where \"%ls %d\" are passed"},
        {"<textgroup id=\"11\" count=\"1\"><text id=\"0\">War on %ls?</text></textgroup>",
         "takes \"%ls\" where \"%ls %d\" are passed"},
        {"<textgroup id=\"11\" count=\"16\"><text id=\"15\">Delete %ls?</text></textgroup>",
         "text 15 of group 11 takes \"%ls\" where no arguments are passed"},
        {"<textgroup id=\"11\" count=\"70\"><text id=\"69\">%d, %d, %d: %d%% left</text></textgroup>", ""},
        {"<textgroup id=\"11\" count=\"60\"><text id=\"58\">%d turns: %ls level %ld</text></textgroup>",
         "longer or shorter integer"},
        {"<textgroup id=\"11\" count=\"5\"><text id=\"4\">Any text %ls %d</text></textgroup>", ""},
        {"<textgroup id=\"11\" count=\"5\"><text id=\"4\">%*d</text></textgroup>", "\"*\""},
        {"<textgroup id=\"11\" count=\"2\"><text id=\"1\">Stop at 50%</text></textgroup>", "ends inside"},
        {"<textgroup id=\"11\" count=\"1\"></textgroup><textgroup id=\"16\" count=\"5\">"
         "<text id=\"4\">Hold %d%% of the land with %ls.</text></textgroup>", ""},
        {"<textgroup id=\"16\" count=\"5\"><text id=\"4\">Hold %ls.</text></textgroup>",
         "text 4 of group 16 takes \"%ls\" where \"%d %ls\" are passed"},
        {"<textgroup id=\"12\" count=\"1\"><text id=\"0\">Labels are no formats: %d %ls</text></textgroup>", ""},
        {"<textgroup id=\"20\" count=\"2\"><text id=\"0\">One</text><text id=\"1\">Two</text></textgroup>", ""},
        {"<textgroup id=\"20\" count=\"0\"/>", "tutorial topic 0 (group 20) has no pages"},
        {"<textgroup id=\"44\" count=\"2\"><text id=\"0\">One</text></textgroup>", "page 1 of tutorial topic 24 is empty"},
        {"<textgroup id=\"44\" count=\"1\"><text id=\"0\"></text></textgroup>", "page 0 of tutorial topic 24 is empty"},
        {"<textgroup id=\"45\" count=\"0\"/><textgroup id=\"19\" count=\"0\"/>", ""},
    };
    for (const auto& c : cases) {
        const std::string errors = compileErrors(clng(c.group));
        // A text that should compile is compared with the empty string, so any error at all fails
        // it. The others need only contain the expected part.
        if (*c.error == '\0')
            EXPECT_EQ(errors, "") << c.group;
        else
            EXPECT_NE(errors.find(c.error), std::string::npos) << c.group << " gave: " << errors;
    }
}

// Unlike the cases above, which concern one file, these need all sections together: a text that is
// missing, a group given by two files, or a file that the game does not load can only be seen
// across the whole set.
TEST(LanguageTexts, TheBuildHoldsEveryTextTheGameAsksFor)
{
    using Edit = void (*)(std::vector<ContentFile>&);
    // The list of missing texts stops after ten ids and counts the rest, so "34 more" means that
    // the game asks for 44 texts of group 8. The long nation name has 25 characters against the 20
    // allowed. Renaming group 44 to 46 leaves the file well formed while topic 24 goes missing.
    const struct {
        const char* what;
        Edit edit;
        const char* error;  // part of the errors, or "" when the texts pass
    } cases[] = {
        {"the shipped texts", [](std::vector<ContentFile>&) {}, ""},
        {"a section missing",
         [](std::vector<ContentFile>& files) { std::erase_if(files, [](const ContentFile& f) { return f.path == "lang/en/nations.clng"; }); },
         "lang/en: group 8 lacks the texts 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 and 34 more that the game asks for"},
        {"a label emptied",
         [](std::vector<ContentFile>& files) { replaceIn(files, "lang/en/other.clng", "Other nations are moving...", ""); },
         "group 12 lacks the texts 44 that"},
        {"a tutorial topic missing",
         [](std::vector<ContentFile>& files) { replaceIn(files, "lang/en/tutorials.clng", "<textgroup id=\"44\"", "<textgroup id=\"46\""); },
         "group 44 lacks the texts 0 that"},
        {"a nation's name longer than its row",
         [](std::vector<ContentFile>& files) { replaceIn(files, "lang/en/nations.clng", ">Kush<", ">Kush beyond the cataracts<"); },
         "text 13 of group 8 is longer than the 20 characters shown"},
        {"a group in two sections",
         [](std::vector<ContentFile>& files) { replaceIn(files, "lang/en/other_texts.clng", "</texts>", "<textgroup id=\"14\" count=\"0\"/></texts>"); },
         "lang/en/other_texts.clng: gives group 14 again, which lang/en/menu.clng gives too"},
        {"a file the game never loads",
         [](std::vector<ContentFile>& files) { files.push_back({"lang/en/extra.clng", files.front().bytes}); },
         "lang/en/extra.clng: is not one of the twelve sections the game loads"},
        {"another language needs not be complete",
         [](std::vector<ContentFile>& files) { files.push_back({"lang/fr/menu.clng", files[9].bytes}); }, ""},
        {"nor does a build without English texts",
         [](std::vector<ContentFile>& files) { files = {{"lang/fr/menu.clng", files[9].bytes}, {"config/x.txt", {'x'}}}; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits a fresh copy, so no edit carries over into the next one.
        std::vector<ContentFile> files = shippedTexts();
        c.edit(files);
        Report report(false);
        const bool ok = checkLanguageTexts(files, report);
        std::string errors;
        for (const std::string& error : report.errors())
            errors += error + "\n";
        // An empty `error` means that the texts must pass, so the result is compared with exactly
        // that. This also catches a case that reports the right message and still returns true.
        EXPECT_EQ(ok, *c.error == '\0') << errors;
        if (*c.error) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
    }
}

// Every section is read twice, once straight from the source bytes and once from the archives that
// a full build has written. Packing must change neither the number of texts in a group nor their
// wording.
TEST(LanguageTexts, ShippedSectionsReadBackThroughTheArchivesGroupByGroup)
{
    TestSupport::TempFolder folder;
    for (const ContentFile& file : shippedTexts())
        TestSupport::writeText(folder.path() / "src" / file.path, std::string(file.bytes.begin(), file.bytes.end()));
    // The note lies inside the "lang" folder, next to the sections that are packed. The build has
    // to accept it, and the read below must then fail to find it in the archives.
    TestSupport::writeText(folder.path() / "src/lang/CATALOGUE.md", "# Notes stay out of the archives\n");
    Report report(false);
    ASSERT_TRUE(buildRunFolder(folder.path() / "src", folder.path() / "run", report)) << report.errors().front();

    Kestra::CompressedFilesystemManager archives;
    archives.setArchiveFolder((folder.path() / "run").string());
    std::vector<uint8_t> note;
    EXPECT_FALSE(archives.readWholeFile("lang/CATALOGUE.md", note));
    size_t compared = 0;
    for (const ContentFile& file : shippedTexts()) {
        // Both stores are new for each section. Groups left from the section before could
        // otherwise hide one that failed to load.
        Kestra::TextStore direct, packed;
        ASSERT_TRUE(direct.parse(file.bytes.data(), file.bytes.size()));
        // The language has to be set before load(), which is given only the archives and the name
        // of the section.
        packed.language = 2;
        const std::string section = fs::path(file.path).stem().string();
        ASSERT_TRUE(packed.load(archives, section, true)) << section;
        // All group numbers from 0 to 63 are compared, not just those the section holds, so a
        // group that turned up only in the packed store would be noticed. The size check stops the
        // test because the inner loop uses the same ids for both stores.
        for (uint32_t group = 0; group < 64; ++group) {
            ASSERT_EQ(packed.groupSize(group), direct.groupSize(group)) << section << " group " << group;
            for (uint32_t id = 0; id < direct.groupSize(group); ++id, ++compared)
                EXPECT_STREQ(packed.getText(group, id), direct.getText(group, id)) << group << "/" << id;
        }
    }
    // The loops would pass without comparing anything if the stores came back empty. This lower
    // limit proves that they did read the texts.
    EXPECT_GT(compared, 600u);
}

// The bytes C0 80 are an overlong form of the zero character, which UTF-8 forbids. One bad note
// stops the whole build, so nothing is put out even though the other note is fine.
TEST(NotesModule, NotesMustBeText)
{
    std::vector<ContentFile> sources = {{"lang/CATALOGUE.md", {'#', ' ', 'o', 'k'}},
                                        {"DESIGN.md", {'b', 'a', 'd', 0xC0, 0x80}}};
    std::vector<ContentFile> out;
    Report report(false);
    EXPECT_FALSE(compileSources(sources, allModules(), out, report));
    ASSERT_EQ(report.errors().size(), 1u);
    EXPECT_EQ(report.errors()[0], "DESIGN.md: a note must be UTF-8 text");
    EXPECT_TRUE(out.empty());
}

// The names of the English texts become the enums of the generated header; a bad name is refused.
TEST(TextNames, HeaderNamesEachIdAndBadNamesAreRefused)
{
    // Every group with an enum names at least one text; the cases add one more file.
    std::string base;
    // Without a name in each of these groups every case would fail for that reason alone. The name
    // "Last" with id 2 is also what the "given twice" case collides with, from another file of the
    // same language.
    for (uint32_t group : {0u, 11u, 12u, 14u, 15u, 16u, 19u})
        base += "<textgroup id=\"" + std::to_string(group) + "\" count=\"3\"><text id=\"2\" name=\"Last\">x</text>" +
                "</textgroup>\n";
    // The extra text is added a second time as German. Were names taken from there too, the
    // accepted "Cancel" case below would be refused as given twice, so its success shows that only
    // the English files count.
    auto collect = [&](const std::string& extra, std::vector<NamedText>& texts) {
        const std::string a = clng(base), b = clng(extra);
        std::vector<ContentFile> files = {{"lang/en/buttons.clng", {a.begin(), a.end()}},
                                          {"lang/en/other.clng", {b.begin(), b.end()}},
                                          {"lang/de/buttons.clng", {b.begin(), b.end()}}};
        Report report(false);
        const bool ok = collectTextNames(files, texts, report);
        EXPECT_EQ(ok, report.ok());
        return report.errors().empty() ? std::string() : report.errors().front();
    };
    // A text without a name is fine in a group that has no enum, while a name in such a group is
    // refused. In the other groups a name must work as an enumerator, which rules out a small
    // first letter and a space.
    const struct {
        const char* extra;
        const char* error;  // a part of the first error, or "" when the names are taken
    } cases[] = {
        {"<textgroup id=\"13\" count=\"2\"><text id=\"0\">plain</text></textgroup>", ""},
        {"<textgroup id=\"1\" count=\"2\"><text id=\"0\" name=\"Castle\">x</text></textgroup>", "takes no names"},
        {"<textgroup id=\"17\" count=\"2\"><text id=\"0\" name=\"Wide\">x</text></textgroup>", "takes no names"},
        {"<textgroup id=\"0\" count=\"2\"><text id=\"0\" name=\"cancel\">x</text></textgroup>", "starting with a capital"},
        {"<textgroup id=\"0\" count=\"2\"><text id=\"0\" name=\"End turn\">x</text></textgroup>", "starting with a capital"},
        {"<textgroup id=\"0\" count=\"2\"><text id=\"0\" name=\"Last\">x</text></textgroup>", "given twice"},
    };
    for (const auto& c : cases) {
        std::vector<NamedText> texts;
        const std::string error = collect(c.extra, texts);
        if (*c.error == '\0')
            EXPECT_EQ(error, "") << c.extra;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.extra << ": " << error;
    }
    // A group with an enum and no name at all.
    std::vector<NamedText> none;
    Report report(false);
    const std::string empty = clng("<textgroup id=\"0\" count=\"1\"></textgroup>");
    EXPECT_FALSE(collectTextNames({{"lang/en/buttons.clng", {empty.begin(), empty.end()}}}, none, report));

    // The same name in two groups is two ids; the header gives each its number and group.
    std::vector<NamedText> texts;
    ASSERT_EQ(collect("<textgroup id=\"12\" count=\"9\"><text id=\"8\" name=\"Cancel\">x</text></textgroup>"
                      "<textgroup id=\"0\" count=\"9\"><text id=\"7\" name=\"Cancel\">x</text></textgroup>",
                      texts),
              "");
    // Group 0 becomes Ui and group 12 becomes Label, so "Cancel" can be 7 in one and 8 in the
    // other. The enumerators follow their ids, with Last = 2 from the base texts ahead of both,
    // and the row {12, 8, "Cancel"} ties group, id and name together.
    const std::string header = textIdsHeader(texts);
    for (const char* line : {"enum class Ui : uint32_t {\n    Last = 2,\n    Cancel = 7,\n};",
                             "enum class Label : uint8_t {\n    Last = 2,\n    Cancel = 8,\n};",
                             "inline constexpr uint32_t kGroupOf<Message> = 11;", "{12, 8, \"Cancel\"},"})
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
}
