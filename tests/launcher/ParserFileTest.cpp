// Tag files: headers, values, lookups that consume, limits, and the INI line writer.
#include "launcher/ParserFile.h"
#include "tests/launcher/LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace LauncherTest;

namespace {

// Writes small tag files into a work folder, reads them with ParserFile and checks the chunks, the
// values and the way each fault is reported. Tags before the first header go to the default chunk,
// later ones to the chunk whose header they follow. A Find call takes the tag it answers out of
// its chunk, so the order of lookups matters in these tests. A fault in a strict file arrives as a
// Fatal whose text is the message box; a lenient file gets a warning in error.log and reads as
// empty. FatalFor reduces the first way to one string, which lets the format rules stand in a
// table.
class LauncherParserFile : public ::testing::Test {
protected:
    void SetUp() override { CatchFatalErrors(); }

    // The fatal message for a file's text, or "" when it parses.
    std::string FatalFor(const std::string& text, bool lenient = false)
    {
        // The bare name is used on purpose: the messages repeat it, and the tables expect "t.txt".
        WriteFile("t.txt", text);
        try {
            ParserFile file("t.txt", true, lenient);
        } catch (const Fatal& fatal) {
            // The box's first line: the message, or a failed check's condition.
            std::string message = fatal.what();
            // Without a line end find gives npos, and substr then returns the whole message.
            return message.substr(0, message.find('\n'));
        }
        return "";
    }

    WorkFolder work;
};

TEST_F(LauncherParserFile, HeadersOpenChunksInFileOrder)
{
    for (const char* eol : {"\n", "\r\n"}) {
        // The first header has blanks inside its brackets and words after them, the last a tab
        // before it. None of this becomes part of the name.
        WriteFile("t.txt", std::string("TOP 1") + eol + "[ Name ] words after the bracket" + eol + "A 1" + eol +
                               "[Name]" + eol + "\t[Other]" + eol + "B 2" + eol);
        ParserFile file("t.txt", true);
        // TOP stands before any header and belongs to the default chunk, which is not in this
        // count. Two headers of the same name stay two chunks.
        ASSERT_EQ(file.GetChunkCount(), 3) << "line end " << (eol[0] == '\r' ? "CRLF" : "LF");
        EXPECT_EQ(file.GetChunk(0)->GetName(), "Name");
        EXPECT_EQ(file.GetChunk(1)->GetName(), "Name");
        EXPECT_EQ(file.GetChunk(2)->GetName(), "Other");
        int value = 0;
        EXPECT_TRUE(file.GetChunk(0)->FindInt("a", value));
        EXPECT_EQ(value, 1);
        EXPECT_FALSE(file.GetChunk(1)->FindInt("A", value));  // the tags belong to their own chunk
        EXPECT_TRUE(file.GetChunk(2)->FindInt("b", value));
        EXPECT_TRUE(file.GetDefaultChunk()->FindInt("TOP", value));
    }
}

TEST_F(LauncherParserFile, FormatErrorsNameTheirLine)
{
    // Each limit is tried in pairs, the longest text that passes and one character more: 31 and 32
    // for a tag, 255 and 256 for a value, 32 and 33 for a chunk name.
    const std::string tag31(31, 'T'), tag32(32, 'T');
    const std::string value255(255, 'v'), value256(256, 'v');
    const std::string name32(32, 'n'), name33(33, 'n');
    const std::string cases[][2] = {
        {"\n\n[]\n", "Empty chunk header at line 3 in t.txt"},
        {"\r\n\r\n[Name\r\n", "Invalid Chunk Header on line 3 in t.txt"},
        {"\n[Na me]\n", "Invalid Chunk Header on line 2 in t.txt"},
        {"A 1\n\n[Name] \n[Broken\n" + tag32 + " x\n", "Invalid Chunk Header on line 4 in t.txt"},
        {tag31 + " x\n", ""},
        {"\n" + tag32 + " x\n", "Tag is too long on line 2 in t.txt"},
        {"TAG " + value255 + "\n", ""},
        {"TAG " + value256 + "\n", "Data element of line is too long on line 1 in t.txt"},
        {"[" + name32 + "]\n", ""},
        {"[" + name33 + "]\n", "strlen(name) <= PARSER_FILE_MAX_NAME"},
        {"TAG " + std::string(5000, 'x') + "\n", "Line too long on line 1 in t.txt"},
        {"TAG " + std::string(300, ' ') + "x // the comment is not part of the line\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FatalFor(c[0]), c[1]) << c[0].substr(0, 60);
    // A file the user may edit is read leniently: the same name is a warning, the file empty.
    EXPECT_EQ(FatalFor("[" + name33 + "]\n", true), "");
    EXPECT_NE(ReadFile("error.log").find("WARNING: Chunk name too long on line 1 in t.txt"), std::string::npos);
}

// Misuse by the launcher's own code fails a check whose box names the condition as written.
TEST_F(LauncherParserFile, MisusedLookupsNameTheCheckTheyFail)
{
    // With one chunk the only valid index is 0, so 1 is the first index past the end.
    WriteFile("t.txt", "[Only]\nA 1\n");
    ParserFile file("t.txt", true);
    const std::string tag32(32, 'T');
    bool flag = false;
    char* nothing = nullptr;
    // The texts must match the conditions in the parser character by character, blanks included,
    // so respacing a check there breaks this table.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { file.GetChunk(-1); }, "index>=0"},
        {[&] { file.GetChunk(1); }, "index < GetChunkCount()"},
        {[&] { file.GetChunk(0)->FindBool(tag32.c_str(), flag); }, "strlen(tag) <PARSER_FILE_MAX_NAME"},
        {[&] { ParserFile::UpperCase(nothing); }, "string"},
    };
    for (const auto& [misuse, check] : cases) {
        try {
            misuse();
            // Reached only when nothing was thrown. It marks the test as failed without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << check << " was not checked";
        } catch (const Fatal& fatal) {
            const std::string box = fatal.what();
            EXPECT_EQ(box.substr(0, box.find('\n')), check);
        }
    }
}

TEST_F(LauncherParserFile, ValuesAndLookups)
{
    WriteFile("t.txt",
              "TAG   a b   // c\n"
              "FLAG\n"
              "B1 TRUE\nB2 true\nB3 1\nB4 FALSE\nB5 0\nB6 yes\n"
              "I1 -12abc\nI2 abc\nI3 99999999999\n"
              "H1 FF8000\nH2 0xff\nH3 #FF0000\nH4 zz\n"
              "FOLDER one\nFOLDER two words\nFOLDER three\n");
    ParserFile file("t.txt", true);
    ParserChunk* chunk = file.GetDefaultChunk();
    std::string text;
    ASSERT_TRUE(chunk->FindString("tag", text));
    // The blanks before the value, the comment and the blanks in front of it are gone, while the
    // blank inside the value stays.
    EXPECT_EQ(text, "a b");
    bool flag = false;
    EXPECT_TRUE(chunk->FindBool("FLAG", flag));
    EXPECT_TRUE(flag);
    // True is the word in either case, or 1. Anything else, such as "yes", is false, but the tag
    // still counts as found.
    const std::pair<const char*, bool> bools[] = {{"B1", true}, {"B2", true}, {"B3", true},
                                                  {"B4", false}, {"B5", false}, {"B6", false}};
    for (const auto& [tag, expected] : bools) {
        ASSERT_TRUE(chunk->FindBool(tag, flag));
        EXPECT_EQ(flag, expected) << tag;
    }
    // Starts at 7 so that the 0 for "abc" is seen to be written and not left over. Digits are read
    // up to the first other character, and a number too large is held at INT_MAX.
    int number = 7;
    EXPECT_TRUE(chunk->FindInt("I1", number));
    EXPECT_EQ(number, -12);
    EXPECT_TRUE(chunk->FindInt("I2", number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(chunk->FindInt("I3", number));
    EXPECT_EQ(number, INT_MAX);
    EXPECT_FALSE(chunk->FindInt("I1", number));  // consumed
    unsigned hex = 0;
    // A value that does not start with hexadecimal digits ("#FF0000", "zz") leaves the number as it was.
    const std::pair<const char*, unsigned> hexes[] = {{"H1", 0xFF8000}, {"H2", 0xFF}, {"H3", 5}, {"H4", 5}};
    for (const auto& [tag, expected] : hexes) {
        // Set anew for each tag, so a 5 afterwards means that this lookup left it alone.
        hex = 5;
        EXPECT_TRUE(chunk->FindHex(tag, hex));
        EXPECT_EQ(hex, expected) << tag;
    }
    // A repeated tag gives its values in file order, one for each call, and the fourth call finds
    // none left.
    for (const char* expected : {"one", "two words", "three"}) {
        ASSERT_TRUE(chunk->FindString("folder", text));
        EXPECT_EQ(text, expected);
    }
    EXPECT_FALSE(chunk->FindString("FOLDER", text));
    EXPECT_FALSE(chunk->FindBool("MISSING", flag));
}

TEST_F(LauncherParserFile, EmptyValuesAreFatalForNumbersAndStrings)
{
    // One tag for each kind of lookup. FindBool is not among them, because for a flag the bare tag
    // means true.
    WriteFile("t.txt", "A\nB\nC\n");
    ParserFile file("t.txt", true);
    int number = 0;
    unsigned hex = 0;
    std::string text;
    EXPECT_THROW(file.GetDefaultChunk()->FindInt("A", number), Fatal);
    EXPECT_EQ(Boxes().back(), "ERROR: Empty string trying to find value: A in t.txt\n(0)");
    EXPECT_THROW(file.GetDefaultChunk()->FindHex("B", hex), Fatal);
    EXPECT_THROW(file.GetDefaultChunk()->FindString("C", text), Fatal);
}

TEST_F(LauncherParserFile, MissingFiles)
{
    ParserFile optional("nothing.txt", false);
    EXPECT_FALSE(optional.IsOpened());
    EXPECT_EQ(optional.GetChunkCount(), 0);
    // An empty file is no fault even where the file is required. The call also creates t.txt,
    // which has to be removed again before the file can be missing.
    EXPECT_EQ(FatalFor(""), "");
    std::filesystem::remove("t.txt");
    EXPECT_THROW(ParserFile("t.txt", true), Fatal);
    EXPECT_EQ(Boxes().back(), "ERROR: Could not open file t.txt to parse\n(0)");
}

// A folder or a pipe where a tag file should be is reported as the file it cannot be, at once:
// a pipe without a writer must not hold the launcher up, and a folder must not throw.
TEST_F(LauncherParserFile, FoldersPipesAndHugeFilesAreNotRead)
{
    std::filesystem::create_directory("folder.txt");
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    // One byte past the limit and nothing but line ends, so no limit on lines, tags or values can
    // be the reason for refusing it.
    WriteFile("huge.txt", std::string(PARSER_FILE_MAX_BYTES + 1, '\n'));
    const std::pair<std::string, std::string> table[] = {
        {"folder.txt", "a folder, not a file"},
        {"pipe.txt", "not a regular file"},
        {"huge.txt", "larger than 1048576 bytes"},
    };
    for (const auto& [name, why] : table) {
        // Optional and lenient, the file is simply not opened. The strict, required read below
        // fails on the same file, and both leave the same warning.
        ParserFile optional(name, false, true);
        EXPECT_FALSE(optional.IsOpened()) << name;
        EXPECT_EQ(optional.GetChunkCount(), 0) << name;
        EXPECT_THROW(ParserFile(name, true), Fatal) << name;
        EXPECT_EQ(Boxes().back(), "ERROR: Could not open file " + name + " to parse\n(0)");
        const std::string warning = "WARNING: Could not read " + name + ": " + why + "\n";
        const std::string log = ReadFile("error.log");
        // The two warnings must follow each other directly, so nothing else may be logged between
        // the two attempts.
        EXPECT_NE(log.find(warning + warning), std::string::npos) << log;  // once for each of the two
    }
}

TEST_F(LauncherParserFile, ZeroByteEndsTheText)
{
    // The length is given because a plain literal would end at the zero byte: 4 characters before
    // it, the zero itself and 11 after it make 16. The unclosed header at the end would be fatal
    // if it were read.
    WriteFile("t.txt", std::string("A 1\n\0B 2\n[Never\n", 16));
    ParserFile file("t.txt", true);
    int value = 0;
    EXPECT_TRUE(file.GetDefaultChunk()->FindInt("A", value));
    EXPECT_FALSE(file.GetDefaultChunk()->FindInt("B", value));
}

TEST_F(LauncherParserFile, LenientFilesWarnAndReadAsEmpty)
{
    // A broken header, a line too long and a value too long. In the first the good line comes
    // before the fault and is dropped too, so a lenient file is never half read.
    for (const std::string& text : {std::string("Fullscreen TRUE\n[broken\n"), std::string(3000, 'x'),
                                    "Fullscreen " + std::string(300, 'v')}) {
        WriteFile("t.txt", text);
        ParserFile file("t.txt", true, true);
        bool value = false;
        EXPECT_FALSE(file.GetDefaultChunk()->FindBool("Fullscreen", value));
        EXPECT_EQ(file.GetChunkCount(), 0);
    }
    EXPECT_NE(ReadFile("error.log").find("WARNING: Invalid Chunk Header on line 2 in t.txt"), std::string::npos);
}

// The game reads LAUNCHER.INI by its own rule: two tokens a line, only "TRUE" is true, and the
// first line of a key wins. The writer's lines must mean the same to both readers.
TEST_F(LauncherParserFile, WrittenLinesReadBackAlikeInLauncherAndGame)
{
    FILE* out = std::fopen("LAUNCHER.INI", "w");
    ASSERT_TRUE(out);
    EXPECT_TRUE(ParserFile::WriteBool(out, "Fullscreen", false));
    EXPECT_TRUE(ParserFile::WriteBool(out, "EnableSound", true));
    // Closed before it is read back, as the lines may still be in the stream's buffer until then.
    std::fclose(out);
    EXPECT_EQ(ReadFile("LAUNCHER.INI"), "Fullscreen FALSE\nEnableSound TRUE\n");

    ParserFile file("LAUNCHER.INI", true);
    // Both start as the opposite of what the file says, so a lookup that wrote nothing would be
    // noticed.
    bool fullscreen = true, sound = false;
    EXPECT_TRUE(file.GetDefaultChunk()->FindBool("FULLSCREEN", fullscreen));
    EXPECT_TRUE(file.GetDefaultChunk()->FindBool("enablesound", sound));
    EXPECT_FALSE(fullscreen);
    EXPECT_TRUE(sound);

    std::istringstream game(ReadFile("LAUNCHER.INI"));
    std::map<std::string, std::string> keys;
    std::string key, value;
    while (game >> key >> value)
        keys.emplace(key, value);
    EXPECT_EQ(keys["Fullscreen"], "FALSE");
    EXPECT_EQ(keys["EnableSound"], "TRUE");
}

TEST(LauncherParserFileUpperCase, TouchesOnlyAsciiLetters)
{
    // An array and not a literal, since the text is changed in place. The last two bytes lie
    // outside ASCII and are negative where char is signed, so they must not be used as a letter or
    // an index.
    char text[] = "abc-xyz_\xe9\xff";
    ParserFile::UpperCase(text);
    EXPECT_STREQ(text, "ABC-XYZ_\xe9\xff");
}

}  // namespace
