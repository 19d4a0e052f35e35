// The content compiler: archives from a source tree read back through the engine, and what it refuses.
#include "engine/files/CompressedFilesystemManager.h"
#include "tests/support/TempFolder.h"
#include "tools/content/CompileCache.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/PackWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable. It is handed to posix_spawn so the
// child runs in the same environment as the test.
extern char** environ;

using namespace Content;
using TestSupport::TempFolder;
namespace fs = std::filesystem;

namespace {

const char* kConfig = R"(<?xml version="1.0"?>
<config>
  <game name="Test" company="Us" www="http://example.invalid"/>
  <platform name="PC">
    <int name="width" value="800"/>
    <int name="height" value="600"/>
    <bool name="fullscreen" value="false"/>
  </platform>
</config>
)";

// The ids jump from 0 to 2 although the count is 3, and one letter takes two bytes in UTF-8, so
// the text has a gap and non-ASCII bytes to carry through the build.
const char* kMenu = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<texts>\n"
                    "<textgroup id=\"5\" count=\"3\">\n<text id=\"0\">Spearmen</text>\n"
                    "<text id=\"2\">Caf\xc3\xa9 guards</text>\n</textgroup>\n</texts>\n";

// What the meridan-content program did: its exit code and its two outputs.
struct ProgramRun {
    // Stays -1 if the program could not be started or was ended by a signal, so neither case can
    // look like an exit code.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts the real program, waits for it and returns what it wrote. The scratch folder must exist,
// and two runs in the same one overwrite each other's output files.
ProgramRun runContentProgram(std::vector<std::string> args, const fs::path& scratch)
{
    const std::string program = MERIDAN_CONTENT_PROGRAM;
    args.insert(args.begin(), program);
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn; that is why the program name is inserted first. The list has to end with a null
    // pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path out = scratch / "stdout.txt";
    const fs::path err = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output goes to files and not pipes, so a child that writes a lot cannot block while the
    // test is waiting for it to end.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProgramRun run;
    pid_t pid = 0;
    int status = 0;
    // The order matters: the status is valid only once the wait has returned this child, and it
    // holds an exit code only if the child ended normally.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    posix_spawn_file_actions_destroy(&actions);
    auto text = [](const fs::path& file) {
        auto bytes = TestSupport::readBytes(file);
        return std::string(bytes.begin(), bytes.end());
    };
    run.out = text(out);
    run.err = text(err);
    return run;
}

// Each test gets its own temporary folder, with sources under "src" and archives under "run".
// build() goes from one to the other and keeps the errors of the latest build only.
class Compiler : public ::testing::Test {
protected:
    void source(const std::string& path, const std::string& text)
    {
        TestSupport::writeText(folder.path() / "src" / path, text);
    }
    // Five files that make four archives: config, lang, snd and Root. The loose readme.txt and the
    // file in the folder Root share the last one. The verify test counts on these numbers.
    void sampleTree()
    {
        source("config/config.xml", kConfig);
        // Not English: a build with English texts must hold every text the game asks for.
        source("lang/fr/menu.clng", kMenu);
        // The length is given because the text has zero bytes in it; built from the pointer alone,
        // the string would end after "RIFF".
        source("snd/fx/bow", std::string("RIFF\0\0\0\0WAVE", 12));
        source("readme.txt", "top-level file\n");
        source("Root/x.txt", "inside a folder named Root\n");
    }
    bool build()
    {
        Report quiet(false);
        bool ok = buildRunFolder(folder.path() / "src", folder.path() / "run", quiet);
        errors = quiet.errors();
        return ok;
    }
    std::string errorText() const
    {
        std::string all;
        for (const auto& e : errors)
            all += e + "\n";
        return all;
    }

    TempFolder folder;
    std::vector<std::string> errors;
};

}  // namespace

// Pins the format byte by byte for a single small file, without going through the reader. A change
// made to the writer and the reader alike would pass the round trips below but not this.
TEST(PackWriter, WritesTheDocumentedLayout)
{
    // The key is the path with its slash left out, so config/config.xml becomes
    // "configconfig.xml". The archive takes a pointer to the contents, which therefore have to
    // live until it is written.
    std::vector<uint8_t> hello = {'h', 'e', 'l', 'l', 'o'};
    std::vector<uint8_t> bytes = writeArchive({{"configconfig.xml", &hello}}, "PACK1");
    const std::vector<uint8_t> expected = {
        0x2D, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 'P', 'A', 'C', 'K', '1', 1, 0, 0, 0, 0x10, 0, 0, 0,
        'c', 'o', 'n', 'f', 'i', 'g', 'c', 'o', 'n', 'f', 'i', 'g', '.', 'x', 'm', 'l',
        0x31, 0, 0, 0, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(bytes, expected);
}

// The round trip: the tree is built, then each file is asked for by its source path through the
// engine's own reader and compared with the source on disk.
TEST_F(Compiler, TreeBecomesArchivesThatReadBackByteForByte)
{
    sampleTree();
    ASSERT_TRUE(build()) << errorText();
    for (const char* archive : {"config", "lang", "snd", "Root"})
        EXPECT_TRUE(fs::is_regular_file(folder.path() / "run" / archive)) << archive;
    // A top-level file must not be copied loose into the run folder; it has to come out of the
    // Root archive, as the loop below checks.
    EXPECT_FALSE(fs::exists(folder.path() / "run" / "readme.txt"));

    Kestra::CompressedFilesystemManager filesystem;
    filesystem.setArchiveFolder((folder.path() / "run").string());
    for (const char* path : {"config/config.xml", "lang/fr/menu.clng", "snd/fx/bow", "readme.txt", "Root/x.txt"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(filesystem.readWholeFile(path, bytes)) << path;
        EXPECT_EQ(bytes, TestSupport::readBytes(folder.path() / "src" / path)) << path;
    }
    Report quiet(false);
    EXPECT_TRUE(verifyRunFolder(folder.path() / "src", folder.path() / "run", quiet));
}

TEST_F(Compiler, BuildingTwiceGivesTheSameBytes)
{
    sampleTree();
    ASSERT_TRUE(build()) << errorText();
    auto first = TestSupport::readBytes(folder.path() / "run" / "lang");
    auto firstRoot = TestSupport::readBytes(folder.path() / "run" / "Root");
    // With the run folder gone the second build writes each archive anew, so equal bytes cannot
    // come from files left in place. Root is compared too because its contents come from two
    // places in the tree.
    fs::remove_all(folder.path() / "run");
    ASSERT_TRUE(build()) << errorText();
    EXPECT_EQ(TestSupport::readBytes(folder.path() / "run" / "lang"), first);
    EXPECT_EQ(TestSupport::readBytes(folder.path() / "run" / "Root"), firstRoot);
}

// Most of these follow from how keys are made. Without slashes, a/bc.x and ab/c.x both become
// "abc.x", and the clash counts even though the files would go into different archives. Likewise
// Root/x.txt becomes "Rootx.txt", the name of a top-level file.
TEST_F(Compiler, RefusesWhatTheReaderWouldMishandle)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* message;
    };
    const Case cases[] = {
        {"two paths, one key", {{"a/bc.x", "1"}, {"ab/c.x", "2"}}, "gives the key \"abc.x\""},
        {"top-level and Root/ alike", {{"Rootx.txt", "1"}, {"Root/x.txt", "2"}}, "gives the key"},
        {"empty file", {{"snd/fx/empty", ""}}, "empty file"},
        {"archive name with a blank", {{"my folder/x", "1"}}, "not a plain name"},
        {"archive name with a non-ASCII letter", {{"caf\xc3\xa9/x", "1"}}, "not a plain name"},
        {"backslash in a name", {{"a/b\\c", "1"}}, "\"\\\" in a path"},
    };
    for (const Case& c : cases) {
        // Files of the case before would otherwise still be in the tree and could cause the
        // refusal in place of this case's own.
        fs::remove_all(folder.path() / "src");
        for (const auto& [path, text] : c.files)
            source(path, text);
        EXPECT_FALSE(build()) << c.what;
        EXPECT_NE(errorText().find(c.message), std::string::npos) << c.what << ": " << errorText();
    }
}

// The hidden file is also empty, and an empty file is refused, so this build passes only if hidden
// files are left out before that check.
TEST_F(Compiler, HiddenFilesAreSkippedAndStaleArchivesRemoved)
{
    sampleTree();
    source("snd/.gitkeep", "");
    ASSERT_TRUE(build()) << errorText();
    // Two things in the run folder now have no source: the old snd archive, which has to go, and a
    // file called game, which is not an archive and has to stay.
    fs::remove_all(folder.path() / "src" / "snd");
    TestSupport::writeText(folder.path() / "run" / "game", "not an archive of ours");
    ASSERT_TRUE(build()) << errorText();
    EXPECT_FALSE(fs::exists(folder.path() / "run" / "snd"));
    EXPECT_TRUE(fs::exists(folder.path() / "run" / "game"));
    EXPECT_TRUE(fs::exists(folder.path() / "run" / "config"));
}

// Follows one cache folder through several builds. Each step relies on the entries the step before
// left there, so the steps cannot be reordered.
TEST_F(Compiler, ACacheTakesWhatUnchangedSourcesCompiledTo)
{
    const fs::path cache = folder.path() / "cache";
    source("art/red.texgen", "size 2 2\nfill 255 0 0 255\n");
    source("art/blue.texgen", "size 2 2\ninclude art/shade.frames\nfill shade\n");
    source("art/shade.frames", "colour shade 0 0 255 255\n");
    source("readme.txt", "top-level file\n");
    auto buildCached = [&] {
        Report quiet(false);
        return buildRunFolder(folder.path() / "src", folder.path() / "run", quiet, Scope::Part, cache);
    };
    // Uses a new filesystem for each read, so the answer comes from the archives as they are now.
    // A file that is not found gives an empty result, which one check below relies on.
    auto read = [&](const char* path) {
        Kestra::CompressedFilesystemManager filesystem;
        filesystem.setArchiveFolder((folder.path() / "run").string());
        std::vector<uint8_t> bytes;
        filesystem.readWholeFile(path, bytes);
        return bytes;
    };
    // Lists everything in the cache folder, the notes included. Sorted, because a directory is
    // read in no fixed order.
    auto entries = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(cache))
            found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    };
    TestSupport::writeText(cache / "notes.txt", "not an entry");
    ASSERT_TRUE(buildCached());
    const std::vector<uint8_t> red = read("art/red.tex"), blue = read("art/blue.tex");
    ASSERT_FALSE(red.empty());
    ASSERT_EQ(entries().size(), 3u);  // the two pictures and the notes; files kept as they are have none

    // An entry stands in for compiling: rename the file in the red picture's entry, and the
    // archives follow.
    fs::path redEntry;
    const std::string redPath = "art/red.tex";
    // Looks for the entry by its contents, so the test does not depend on how the cache names its
    // files.
    for (const fs::path& entry : entries()) {
        const auto bytes = TestSupport::readBytes(entry);
        if (std::search(bytes.begin(), bytes.end(), redPath.begin(), redPath.end()) != bytes.end())
            redEntry = entry;
    }
    ASSERT_FALSE(redEntry.empty());
    auto renamed = TestSupport::readBytes(redEntry);
    auto at = std::search(renamed.begin(), renamed.end(), redPath.begin(), redPath.end());
    // Has to be as long as "art/red.tex", 11 characters, since it is written over that name in
    // place and the rest of the entry must not move.
    const std::string other = "art/xyz.tex";
    std::copy(other.begin(), other.end(), at);
    TestSupport::writeBytes(redEntry, renamed);
    ASSERT_TRUE(buildCached());
    // The source never mentioned this name, so it can only have come from the changed entry. That
    // proves the entry was used and the source not compiled again.
    EXPECT_EQ(read("art/xyz.tex"), red);
    EXPECT_TRUE(read("art/red.tex").empty());

    // A change to a source, or to a file it includes, compiles it again; a damaged entry is
    // compiled again too; entries of sources gone are removed, other files kept.
    TestSupport::writeBytes(redEntry, {'M', 'C', 'C', '1', 9});
    source("art/shade.frames", "colour shade 0 255 0 255\n");
    ASSERT_TRUE(buildCached());
    EXPECT_EQ(read("art/red.tex"), red);
    EXPECT_NE(read("art/blue.tex"), blue);
    EXPECT_EQ(entries().size(), 3u);
    fs::remove(folder.path() / "src/art/red.texgen");
    ASSERT_TRUE(buildCached());
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_TRUE(fs::exists(cache / "notes.txt"));

    // The same archives as a build without a cache.
    const std::vector<uint8_t> cached = read("art/blue.tex");
    // Replaces the same run folder, this time without the cache, and the picture must come out
    // with the same bytes.
    ASSERT_TRUE(build()) << errorText();
    EXPECT_EQ(read("art/blue.tex"), cached);
}

// Copies "sum.src" and the "part" file it names into "sum.out"; "part" is compiled on its own too.
class ReadingModule : public ContentModule {
public:
    std::string_view name() const override { return "reading"; }
    bool handles(std::string_view path) const override { return path == "sum.src"; }
    // Refuses, so a compiler that called this one and not compileWithSources would fail the test.
    bool compile(const ContentFile&, std::vector<ContentFile>&, Report&) const override { return false; }
    bool compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                            std::vector<ContentFile>& out, Report&) const override
    {
        ContentFile sum{"sum.out", source.bytes};
        for (const ContentFile& file : sources)
            if (file.path == "part")
                sum.bytes.insert(sum.bytes.end(), file.bytes.begin(), file.bytes.end());
        out.push_back(sum);
        return true;
    }
    // Tells the cache which other files the result depends on. Without "part" here, a change to it
    // would leave the source looking unchanged and the old result would be used again.
    std::vector<std::string> reads(const ContentFile&, const std::vector<ContentFile>&) const override
    {
        return {"part"};
    }
};

TEST_F(Compiler, ACachedSourceCompilesAgainWhenAFileItReadsChanges)
{
    const CompileCache cache(folder.path() / "cache");
    // With the cache switched off the three results below would be right anyway and the test would
    // show nothing.
    ASSERT_TRUE(cache.enabled());
    std::vector<std::unique_ptr<ContentModule>> modules;
    modules.push_back(std::make_unique<ReadingModule>());
    auto compiled = [&](const std::string& part) {
        const std::vector<ContentFile> sources = {{"part", {part.begin(), part.end()}}, {"sum.src", {'s', ':'}}};
        std::vector<ContentFile> out;
        Report quiet(false);
        EXPECT_TRUE(compileSources(sources, modules, out, quiet, Scope::Part, &cache));
        for (const ContentFile& file : out)
            if (file.path == "sum.out")
                return std::string(file.bytes.begin(), file.bytes.end());
        return std::string();
    };
    // "s:" comes from the source and the digit from "part". The second call may be answered from
    // the cache; the third must not be, although sum.src itself is the same.
    EXPECT_EQ(compiled("1"), "s:1");
    EXPECT_EQ(compiled("1"), "s:1");
    EXPECT_EQ(compiled("2"), "s:2") << "a stale result of the cache";
}

// The folder "game" asks for an archive of that name where another file already stands. The build
// has to fail, and the file has to keep its contents as well.
TEST_F(Compiler, NeverReplacesAFileThatIsNotOneOfItsArchives)
{
    source("game/data.txt", "a folder named like the game program");
    TestSupport::writeText(folder.path() / "run" / "game", "the game program");
    EXPECT_FALSE(build());
    EXPECT_NE(errorText().find("not one of our archives"), std::string::npos) << errorText();
    auto kept = TestSupport::readBytes(folder.path() / "run" / "game");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the game program");
}

TEST_F(Compiler, VerifySaysInOneLineWhatItCheckedAndNothingMoreOnFailure)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* line;
    };
    // Runs the program itself, since the line it prints and its exit code are what is tested. Its
    // output files go beside "src" and "run", not into them, so they are not part of what is
    // verified.
    auto verify = [&] {
        return runContentProgram({"verify", (folder.path() / "src").string(), (folder.path() / "run").string()},
                                 folder.path());
    };
    // An empty file list stands for the sample tree. The two cases cover the singular and the
    // plural of both words in the line.
    const Case cases[] = {
        {"one file", {{"readme.txt", "top-level file\n"}}, "verified 1 archive, 1 file\n"},
        {"the sample tree", {}, "verified 4 archives, 5 files\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder.path() / "src");
        fs::remove_all(folder.path() / "run");
        if (c.files.empty())
            sampleTree();
        for (const auto& [path, text] : c.files)
            source(path, text);
        ASSERT_TRUE(build()) << errorText();
        const ProgramRun run = verify();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.err, "");
    }

    // A source changed since the build: the error alone, as before.
    source("readme.txt", "changed since the build\n");
    const ProgramRun stale = verify();
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_EQ(stale.out, "");
    EXPECT_EQ(stale.err, "meridan-content: readme.txt: reads back different bytes\n");
}
