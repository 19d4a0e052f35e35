// String tables: fields, quotes, line breaks, priority between tables, and damaged tables.
#include "launcher/StringStore.h"
#include "launcher/kernel/kernelarray"
#include "tests/launcher/LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace LauncherTest;

namespace {

// Each test writes table files under LAUNCHER, builds a StringStore over that folder and checks
// the texts it returns or the error it raises. The fixture turns fatal errors into Fatal
// exceptions, so a damaged table can be examined inside the test process. The death test at the
// end stands outside the fixture and lets the error really end a process. Table paths and
// error.log are relative, so the tests depend on the current folder.
class LauncherStringStore : public ::testing::Test {
protected:
    // This has to come before any store is built: without it a fatal error ends the process with
    // status 3, as the death test shows, instead of reaching the catch blocks.
    void SetUp() override { CatchFatalErrors(); }

    // Gives the first line of the fatal error that loading these bytes as Text0.txt raises, or an
    // empty string when the load succeeds. Each call overwrites Text0.txt, and the last table
    // stays on disk afterwards.
    std::string FatalFor(const std::string& bytes)
    {
        WriteFile("LAUNCHER/Text0.txt", bytes);
        try {
            StringStore store("LAUNCHER");
        } catch (const Fatal& fatal) {
            const std::string message = fatal.what();
            // The box's first line: the message, or a failed check's condition.
            return message.substr(0, message.find('\n'));
        }
        return "";
    }

    WorkFolder work;
};

TEST_F(LauncherStringStore, LinesGiveTexts)
{
    // Each row holds the line as written in the table, the tag to look up and the text expected.
    // Tags match in any case, ~ becomes a line break, and an unquoted text stops at the next
    // comma. Blanks at the ends of T6's text go, but the one before T10's comma stays.
    const std::string lines[][3] = {
        {"IDS_LAUNCHER_OK,\"OK\"", "ids_launcher_ok", "OK"},
        {"T1,\"A~B\"", "T1", "A\nB"},
        {"T2,\"a,b\"", "T2", "a,b"},
        {"T3,a,b", "T3", "a"},
        {"T4,\"\"", "T4", ""},
        {"T5 ,x", "T5 ", "x"},
        {"T10,a ,b", "T10", "a "},
        {"T6,  spaced text  ", "T6", "spaced text"},
        {"a comment with a, comma", "A COMMENT WITH A", "comma"},
        {"T7,\"kept\" and the rest ignored", "T7", "kept"},
        {"T8,\"\xF0\x9F\x8F\xB0 castle \xC3\xA9\"", "T8", "\xF0\x9F\x8F\xB0 castle \xC3\xA9"},
        {"T9,last line without a line break", "T9", "last line without a line break"},
    };
    for (const char* eol : {"\n", "\r\n"}) {
        std::string source = "// comment lines hold no comma\n\n";
        // The last row gets no line break, so T9 ends at the end of the file. The address
        // comparison finds that row because line is a reference into the array.
        for (const auto& line : lines)
            source += line[0] + (&line == &lines[std::size(lines) - 1] ? std::string() : std::string(eol));
        WriteFile("LAUNCHER/Text0.txt", Utf16Table(source));
        StringStore store("LAUNCHER");
        for (const auto& line : lines)
            EXPECT_EQ(store.GetStringUtf8(line[1].c_str()), line[2]) << line[0];
        // A line without a comma defines no tag. An unknown tag comes back as MISSING_ followed by
        // the tag just as the caller wrote it.
        EXPECT_EQ(store.GetStringUtf8("// comment lines hold no comma"), "MISSING_// comment lines hold no comma");
        EXPECT_EQ(store.GetStringUtf8("T5"), "MISSING_T5") << "the blank is part of the tag";
    }
}

TEST_F(LauncherStringStore, HigherTablesWinAndTheFirstDefinitionInATable)
{
    // A is in both tables and Text5 outranks Text0, giving "five"; B is twice in Text0 and its
    // first text stays. Numbers 1 to 4 have no file, so gaps between tables are allowed.
    WriteFile("LAUNCHER/Text0.txt", Utf16Table("A,zero\nB,zero\nB,zero again\n"));
    WriteFile("LAUNCHER/Text5.txt", Utf16Table("A,five\n"));
    StringStore store("LAUNCHER");
    EXPECT_EQ(store.GetStringUtf8("a"), "five");
    EXPECT_EQ(store.GetStringUtf8("B"), "zero");
    EXPECT_EQ(store.GetStringUtf8("Unknown_Tag"), "MISSING_Unknown_Tag");
    StringStore none("NO_SUCH_FOLDER");
    EXPECT_EQ(none.GetStringUtf8("IDS_LAUNCHER_OK"), "MISSING_IDS_LAUNCHER_OK");
    // A lookup the launcher's own code makes with an over-long tag fails its check.
    try {
        // 32 characters is the shortest length that fails the check; reaching the next line means
        // that nothing was thrown.
        none.GetString(std::string(32, 'T').c_str());
        ADD_FAILURE() << "the tag's length was not checked";
    } catch (const Fatal& fatal) {
        const std::string box = fatal.what();
        EXPECT_EQ(box.substr(0, box.find('\n')), "strlen(tag)<32");
    }
}

TEST_F(LauncherStringStore, DamagedTables)
{
    const std::string tag31(31, 'T'), tag32(32, 'T');
    EXPECT_EQ(FatalFor("IDS_X,8-bit text\r\n"), "Invalid text file, must be standard windows UNICODE: LAUNCHER/Text0.txt");
    // The explicit length keeps the zero byte in the string. The four bytes are a big-endian byte
    // order mark and a big-endian A, so UTF-16 in the wrong byte order is refused like 8-bit text.
    EXPECT_EQ(FatalFor(std::string("\xFE\xFF\0A", 4)), "Invalid text file, must be standard windows UNICODE: LAUNCHER/Text0.txt");
    // 31 characters is the longest tag a table may hold.
    EXPECT_EQ(FatalFor(Utf16Table(tag31 + ",x\n")), "");
    // A blank first line still counts as a line; later blank lines do not.
    EXPECT_EQ(FatalFor(Utf16Table("\n\nA,b\n\n" + tag32 + ",x\n")),
              "Tag is too long at line 3, tags can only be up to 31 characters");
    // A third quote in a field fails the field reader's check.
    EXPECT_EQ(FatalFor(Utf16Table("A,b\nX,\"say \"hi\"\"\n")), "inQuotes <= 1");
    // An empty table is skipped; an odd size loses its last byte.
    EXPECT_EQ(FatalFor(""), "");
    EXPECT_EQ(FatalFor(Utf16Table("A,odd\n") + "Z"), "");
    // Text0.txt still holds the odd-sized table of the last FatalFor call, whose own store is
    // gone, so a new one is needed to look at the text.
    StringStore store("LAUNCHER");
    EXPECT_EQ(store.GetStringUtf8("A"), "odd");
    const std::string log = ReadFile("error.log");
    EXPECT_NE(log.find("WARNING: Empty text file LAUNCHER/Text0.txt"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Odd size of text file LAUNCHER/Text0.txt"), std::string::npos);
}

TEST_F(LauncherStringStore, FoldersAndPipesInPlaceOfTablesAreSkipped)
{
    WriteFile("LAUNCHER/Text0.txt", Utf16Table("A,zero\n"));
    std::filesystem::create_directories("LAUNCHER/Text1.txt");
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo("LAUNCHER/Text2.txt", 0600), 0);
    StringStore store("LAUNCHER");
    EXPECT_EQ(store.GetStringUtf8("A"), "zero");
    // Only the two that are there and unreadable are named; the missing tables are not.
    EXPECT_EQ(ReadFile("error.log"), "WARNING: Text file LAUNCHER/Text1.txt skipped: a folder, not a file\n"
                                     "WARNING: Text file LAUNCHER/Text2.txt skipped: not a regular file\n");
}

TEST(LauncherStringStoreDeathTest, TableWithoutByteOrderMarkEndsTheLauncher)
{
    WorkFolder work;
    WriteFile("LAUNCHER/Text0.txt", "IDS_LAUNCHER_OK,OK\n");
    // The statement runs in a child process, so the box redirection and the exit do not touch the
    // other tests. The pattern is matched against the child's stderr, which is why the box text is
    // sent there.
    EXPECT_EXIT(
        {
            BoxesToStderr();
            StringStore store("LAUNCHER");
        },
        ::testing::ExitedWithCode(3), "BOX<ERROR>\\[Invalid text file, must be standard windows UNICODE: LAUNCHER/Text0.txt");
}

}  // namespace
