// Config from in-memory XML and from the archives; LAUNCHER.INI reading; the desktop aspect test.
#include "engine/config/Config.h"
#include "engine/config/IniFile.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "tests/support/FileKinds.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace Kestra;
using TestSupport::TempFolder;

namespace {

// Feeds the XML config and the LAUNCHER.INI reader good, damaged, missing and oversized input and
// checks which values survive. The config tests mostly go through parsed(), which returns the
// Config as well as parse's verdict, because a failed parse can still hold values. The INI tests
// use a fixture that points XDG_DATA_HOME at a temporary folder before load() runs, and stdoutOf()
// to compare the messages printed on the way.
Config parsed(const std::string& xml, bool* ok = nullptr)
{
    Config config;
    bool result = config.parse(xml.data(), xml.size());
    if (ok)
        *ok = result;
    return config;
}

// Returns only the output half of the capture, so what run writes to the error stream does not
// take part in the comparison.
std::string stdoutOf(const std::function<void()>& run)
{
    TestSupport::LogCapture log;
    run();
    return log.output;
}

}  // namespace

// The document mixes repeated keys, repeated and nested platform elements, and attributes in an
// unusual order, so that each expectation pins one parsing rule.
TEST(Config, ValuesByTypeAndPlatform)
{
    bool ok = false;
    Config c = parsed(R"(<?xml version="1.0"?>
<config>
  <game name="MERIDAN" company="Us" www="http://example.invalid"/>
  <platform name="PC">
    <int name="width" value="1024"/>
    <bool name="fullscreen" value="true"/>
    <bool name="capital" value="True"/>
    <bool name="one" value="1"/>
    <float name="speed" value="1.5"/>
    <cfloat name="scale" value="-0.25"/>
    <string name="title" value="Velmo &amp; Dunmarrow"/>
    <int name="width" value="640"/>
    <int value="77" name="swapped"/>
  </platform>
  <platform name="Wii"><int name="width" value="640"/></platform>
  <nested><deeper><platform name="PC"><int name="height" value="768"/></platform></deeper></nested>
  <platform name="pc"><int name="lower" value="1"/></platform>
</config>)", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.gameInfo().name, "MERIDAN");
    EXPECT_EQ(c.gameInfo().www, "http://example.invalid");
    EXPECT_EQ(c.getInt(PlatformPC, "width"), 1024);  // the first of two wins
    EXPECT_EQ(c.getInt(PlatformPC, "height"), 768);  // repeated platforms add to one table
    EXPECT_EQ(c.getBool(PlatformPC, "fullscreen"), true);
    // Of the spellings tried, only lowercase "true" is true; "True" and "1" read as false.
    EXPECT_EQ(c.getBool(PlatformPC, "capital"), false);
    EXPECT_EQ(c.getBool(PlatformPC, "one"), false);
    EXPECT_EQ(c.getFloat(PlatformPC, "speed"), 1.5f);
    // A cfloat element is read through the same getter as a float one.
    EXPECT_EQ(c.getFloat(PlatformPC, "scale"), -0.25f);
    EXPECT_EQ(c.getString(PlatformPC, "title"), "Velmo & Dunmarrow");
    // The value is the second attribute whatever its name: written value-first, the key's text
    // is what is read as the value.
    EXPECT_EQ(c.getInt(PlatformPC, "swapped"), 0);
    EXPECT_EQ(c.getInt(PlatformWii, "width"), 640);
    EXPECT_EQ(c.getInt(PlatformOther, "lower"), 1);  // platform names are case-sensitive
    EXPECT_EQ(c.getInt(PlatformPC, "fullscreen"), std::nullopt);  // another type
    // Clearing drops the game's details along with the platform tables.
    c.clear();
    EXPECT_EQ(c.find(PlatformPC, "width"), nullptr);
    EXPECT_EQ(c.gameInfo().name, "");
}

// A value outside a platform element, or one lacking its name or value, is left out without
// failing the parse, and the complete entry after it is still read. A game element with one
// attribute keeps that one and leaves the others empty.
TEST(Config, IncompleteElementsAreSkipped)
{
    bool ok = false;
    Config c = parsed(R"(<config>
  <int name="early" value="1"/>
  <string name="early2" value="x"/>
  <game name="only a name"/>
  <platform name="PC">
    <int value="5"/>
    <int name="novalue"/>
    <string name="nostring"/>
    <int name="kept" value="3"/>
  </platform>
</config>)", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.find(PlatformPC, "early"), nullptr);
    EXPECT_EQ(c.find(PlatformPC, "novalue"), nullptr);
    EXPECT_EQ(c.find(PlatformPC, "nostring"), nullptr);
    EXPECT_EQ(c.getInt(PlatformPC, "kept"), 3);
    EXPECT_EQ(c.gameInfo().name, "only a name");
    EXPECT_EQ(c.gameInfo().company, "");
}

TEST(Config, DamagedOrMissingFilesAreNotSuccess)
{
    for (const char* bad : {"", "not xml at all", "<config><platform name=\"PC\">",
                            "<config></platform></config>"}) {
        bool ok = true;
        parsed(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
    // Nothing is put in this folder, so the load finds no config file and has to report failure.
    TempFolder folder;
    CompressedFilesystemManager fs;
    fs.setArchiveFolder(folder.path().string());
    Config config;
    EXPECT_FALSE(config.load(fs, "config/config.xml"));
}

// Elements that do not nest make the file damaged, and the load says so; the values it holds are
// still read, in document order, as the window needs them.
TEST(Config, ADamagedFileStillGivesTheValuesItHolds)
{
    // The damage comes after the value, before it, and in the order of the closing tags. Reading
    // must therefore carry on past the first fault instead of stopping there.
    for (const char* bad : {
             "<config><platform name=\"PC\"><int name=\"width\" value=\"800\"/>",
             "<config></platform><platform name=\"PC\"><int name=\"width\" value=\"800\"/></platform></config>",
             "<config><platform name=\"PC\"><int name=\"width\" value=\"800\"/></config></platform>",
         }) {
        SCOPED_TRACE(bad);
        bool ok = true;
        Config c = parsed(bad, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(c.getInt(PlatformPC, "width"), 800);
    }
}

TEST(Config, PlatformNames)
{
    // The numbers are written out, not taken from the constants, so renumbering a platform fails
    // here. Unknown, empty and null names share 11.
    const std::pair<const char*, int> cases[] = {
        {"PC", 0}, {"Wii", 3}, {"PSP", 4}, {"iPhone", 6}, {"iPhone 3GS", 7}, {"iPod Touch", 8},
        {"DS", 9}, {"DSi", 10}, {"pc", 11}, {"", 11}, {nullptr, 11}};
    for (const auto& [name, number] : cases)
        EXPECT_EQ(platformFromName(name), number) << (name ? name : "(null)");
}

// Gives each test its own data folder through XDG_DATA_HOME and puts the earlier setting back
// afterwards. An empty oldXdg_ stands for a variable that was unset or empty, and is restored by
// unsetting it.
class IniFiles : public ::testing::Test {
protected:
    IniFiles()
    {
        // Copied into a string before setenv runs, because that call may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            oldXdg_ = old;
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    }
    // The body runs before the members are destroyed, so the variable stops naming the folder
    // before the folder object goes.
    ~IniFiles() override
    {
        if (oldXdg_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
    }
    // Writes text where load() will look and reads it back. load() appends its first argument to
    // XDG_DATA_HOME, which is why that argument starts with a slash and the path written here does
    // not.
    IniFile loaded(const std::string& text)
    {
        TestSupport::writeText(folder.path() / "My Games/MERIDAN Velmo Dunmarrow Demo/LAUNCHER.INI", text);
        IniFile ini;
        EXPECT_TRUE(ini.load("/My Games/MERIDAN Velmo Dunmarrow Demo/", "LAUNCHER.INI"));
        return ini;
    }

    TempFolder folder;

private:
    std::string oldXdg_;
};

TEST_F(IniFiles, ValuesAreTrueOnlyForTRUE)
{
    // Spaces, tabs and newlines all part the tokens, and runs of them count as one, so the last
    // line gives the key Spaced and the value TRUE even without a newline at its end.
    IniFile ini = loaded("Fullscreen TRUE\nEnableSound FALSE\nLower true\nFIRST TRUE\nFIRST FALSE\n"
                         "Tabs\tTRUE\n\n  Spaced    TRUE  ");
    EXPECT_TRUE(ini.getBool("Fullscreen"));
    EXPECT_FALSE(ini.getBool("EnableSound"));
    EXPECT_FALSE(ini.getBool("Lower"));
    EXPECT_TRUE(ini.getBool("FIRST"));  // a repeated key keeps its first value
    EXPECT_TRUE(ini.getBool("Tabs"));
    EXPECT_TRUE(ini.getBool("Spaced"));
    // Keys are case-sensitive. An absent key reads as false, just as FALSE does, and only the
    // printed message tells the two apart.
    std::string out = stdoutOf([&] { EXPECT_FALSE(ini.getBool("fullscreen")); });
    EXPECT_EQ(out, "Could not find a key!!\n");
}

TEST_F(IniFiles, LongTokensAreCutAndALoneKeyIsDropped)
{
    std::string longKey(300, 'K');
    // The 300-character key is stored under its first kMaxKey characters. The rest of the token
    // has to be skipped, or it would be taken for the value and shift every pair after it.
    // Dangling has no value before the text ends, so no pair is stored.
    IniFile ini = loaded(longKey + " TRUE\nShort TRUEEEEEEEEEEEEEEEE\nAfter TRUE\nDangling");
    EXPECT_TRUE(ini.getBool(longKey.substr(0, IniFile::kMaxKey)));
    EXPECT_FALSE(ini.getBool("Short"));  // "TRUEEEE" after the cut
    EXPECT_TRUE(ini.getBool("After"));
    std::string out = stdoutOf([&] { EXPECT_FALSE(ini.getBool("Dangling")); });
    EXPECT_EQ(out, "Could not find a key!!\n");
}

TEST_F(IniFiles, MissingFileIsReported)
{
    IniFile ini;
    std::string out = stdoutOf([&] { EXPECT_FALSE(ini.load("/My Games/Nothing/", "LAUNCHER.INI")); });
    EXPECT_EQ(out, "Could not open file: [path : " + folder.path().string() +
                       "/My Games/Nothing/LAUNCHER.INI]\n");
    // An empty file loads successfully, unlike a missing one; it merely holds no keys.
    IniFile empty = loaded("");
    stdoutOf([&] { EXPECT_FALSE(empty.getBool("Fullscreen")); });
}

TEST_F(IniFiles, ThingsInTheFilesPlaceAreRefusedAtOnceAndNamed)
{
    const std::filesystem::path settings = folder.path() / "My Games/MERIDAN Velmo Dunmarrow Demo";
    const std::filesystem::path file = settings / "LAUNCHER.INI";
    // The cast makes the shift 64 bits wide; 5 << 30 does not fit in a 32-bit int.
    for (const TestSupport::FileKind& kind : TestSupport::unreadableFileKinds(uint64_t(5) << 30)) {
        SCOPED_TRACE(kind.name);
        // A file too large is read as far as the limit (ALargerFileIsReadAsFarAsTheLimit).
        if (std::string(kind.name) == "a huge sparse file")
            continue;
        // Each kind starts from an empty settings folder, so nothing left by the one before can be
        // read in its place.
        std::filesystem::remove_all(settings);
        std::filesystem::create_directories(settings);
        // A kind that cannot be made here is passed over, not counted as a failure.
        if (!kind.make(file))
            continue;
        IniFile ini;
        std::string out;
        {
            // The inner block limits the watchdog's life to the load, leaving the checks after it
            // outside.
            TestSupport::Watchdog watchdog(std::string("reading LAUNCHER.INI as ") + kind.name, 10);
            out = stdoutOf([&] { EXPECT_FALSE(ini.load("/My Games/MERIDAN Velmo Dunmarrow Demo/", "LAUNCHER.INI")); });
        }
        EXPECT_EQ(out, "Could not open file: [path : " + file.string() + "]\n");
        EXPECT_FALSE(ini.missing()) << "it is there, so the launcher cannot mend it";
        EXPECT_EQ(ini.path(), file.string());
        EXPECT_FALSE(ini.problem().empty());
    }
    std::filesystem::remove_all(settings);

    // A missing file, or a folder on its path missing, is only missing; a path too long is not.
    IniFile missing;
    stdoutOf([&] { EXPECT_FALSE(missing.load("/My Games/MERIDAN Velmo Dunmarrow Demo/", "LAUNCHER.INI")); });
    EXPECT_TRUE(missing.missing());
    IniFile tooLong;
    // A single name of 5000 characters is far beyond the 255 bytes that Linux file systems
    // commonly allow, so the open fails with ENAMETOOLONG and not with "no such file".
    stdoutOf([&] { EXPECT_FALSE(tooLong.load("/" + std::string(5000, 'x') + "/", "LAUNCHER.INI")); });
    EXPECT_FALSE(tooLong.missing());
    EXPECT_EQ(tooLong.problem(), std::strerror(ENAMETOOLONG));

    // The largest file the launcher could write still reads.
    std::filesystem::create_directories(settings);
    // "Fullscreen TRUE" and its newline are 16 characters, so the padding brings the file to
    // exactly kMaxFileSize, the last size that is read whole.
    TestSupport::writeText(file, "Fullscreen TRUE\n" + std::string(IniFile::kMaxFileSize - 16, ' '));
    IniFile largest;
    ASSERT_TRUE(largest.loadPath(file.string()));
    EXPECT_TRUE(largest.getBool("Fullscreen"));
}

// The launcher writes a few short lines; a larger file (grown by hand, say) still starts the game
// with what its start holds, and the log says the rest was not read.
TEST_F(IniFiles, ALargerFileIsReadAsFarAsTheLimit)
{
    const std::filesystem::path file = folder.path() / "My Games/MERIDAN Velmo Dunmarrow Demo/LAUNCHER.INI";
    const std::string limit = std::to_string(IniFile::kMaxFileSize);
    const std::string filler = "Filler FALSE\n";
    std::string padded;
    // Ends on a whole line at least 1000 bytes past the limit, so a key appended after it lies
    // entirely in the part that is not read.
    while (padded.size() < IniFile::kMaxFileSize + 1000)
        padded += filler;
    // "Last" starts 3 bytes before the limit: cut there, it is dropped whole.
    const std::string cut = std::string(IniFile::kMaxFileSize - 3 - 11, ' ') + "Late TRUE\n Last TRUE\n";
    // A false in keys also covers a key that is absent, since getBool gives false for both. In the
    // cut text, the 11 subtracted is the length of "Late TRUE", its newline and the space before
    // "Last".
    const struct {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, bool>> keys;
    } cases[] = {
        {"the launcher's lines, then more than the limit", "Fullscreen TRUE\nEnableSound TRUE\n" + padded,
         {{"Fullscreen", true}, {"EnableSound", true}, {"Filler", false}}},
        {"a key the limit cuts", cut, {{"Late", true}, {"Last", false}}},
        {"the keys past the limit", padded + "Fullscreen TRUE\n", {{"Filler", false}, {"Fullscreen", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::writeText(file, c.text);
        // Guards the case itself: a text within the limit would only test an ordinary load. The
        // cut text is the closest, 7 bytes over.
        ASSERT_GT(c.text.size(), IniFile::kMaxFileSize);
        IniFile ini;
        TestSupport::LogCapture log;
        ASSERT_TRUE(ini.load("/My Games/MERIDAN Velmo Dunmarrow Demo/", "LAUNCHER.INI")) << ini.problem();
        for (const auto& [key, value] : c.keys)
            EXPECT_EQ(ini.getBool(key), value) << key;
        // The notice goes to the error stream, and is matched only as far as "only its first ".
        EXPECT_NE(log.error.find(file.string() + " is larger than " + limit + " bytes: only its first "), std::string::npos)
            << log.error;
    }

    // Without reading all of it.
    ASSERT_TRUE(TestSupport::makeSparseFile(file, uint64_t(5) << 30));
    IniFile huge;
    TestSupport::LogCapture log;
    {
        TestSupport::Watchdog watchdog("reading the start of a 5 GiB LAUNCHER.INI", 10);
        EXPECT_TRUE(huge.loadPath(file.string()));
    }
    // The holes of a sparse file read as zero bytes, so its start holds no such key, yet the load
    // succeeds.
    EXPECT_FALSE(huge.getBool("Fullscreen"));
    EXPECT_NE(log.error.find(" is larger than " + limit + " bytes"), std::string::npos) << log.error;
}

TEST(IniFile, ScreenAspectAgainstTheTarget)
{
    IniFile ini;
    ini.targetAspect = 1024.0f / 600.0f;
    // The target is about 1.7067. 1280 by 750 gives the same ratio, while 1366 by 768 gives 1.7786
    // and 1280 by 800 gives 1.6. A height of 0 matches nothing, and a negative width counts by its
    // size alone.
    const struct {
        int w, h;
        bool matches;
    } cases[] = {{1024, 600, true}, {1280, 750, true}, {1366, 768, false}, {1280, 800, false},
                 {1024, 0, false}, {-1024, 600, true}};
    for (const auto& c : cases) {
        std::string out = stdoutOf([&] { EXPECT_EQ(ini.matchesScreenAspect(c.w, c.h), c.matches) << c.w << "x" << c.h; });
        // The resolution is printed whether or not it matches.
        EXPECT_EQ(out, "Actual screen resolution " + std::to_string(c.w) + "x" + std::to_string(c.h) + "\n");
    }
}
