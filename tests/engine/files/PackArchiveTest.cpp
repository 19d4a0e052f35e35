// Pack archives: path mapping, the worked example, malformed indexes, the shared key table, pack seek/read, kept-open files.
#include "engine/files/CompressedFileHandle.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/MemoryArena.h"
#include "engine/files/PackFormat.h"
#include "tests/support/FileKinds.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Kestra;
using TestSupport::TempFolder;

namespace {

struct RawEntry {
    std::string key;
    uint32_t offset;
    uint32_t size;
};

// Appends `v` low byte first, the byte order of every number in an archive: 45 becomes 2D 00 00
// 00.
void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// An archive laid out by hand: index block, then `data` placed right after it. Entry offsets of
// UINT32_MAX are filled in as "start of data + given size so far".
std::vector<uint8_t> archiveBytes(const std::vector<std::pair<std::string, std::string>>& files,
                                  const std::string& header = "PACK1")
{
    // The block length leaves out its own four bytes. It counts the unused word, the header length
    // and the file count (12 bytes) plus the header, then 12 bytes and the name for each file.
    // With "PACK1" and the 16-letter key "configconfig.xml" that is 17 + 28 = 45.
    uint32_t block = 12 + uint32_t(header.size());
    for (const auto& f : files)
        block += 12 + uint32_t(f.first.size());
    std::vector<uint8_t> out;
    putU32(out, block);
    putU32(out, 0);
    putU32(out, uint32_t(header.size()));
    out.insert(out.end(), header.begin(), header.end());
    putU32(out, uint32_t(files.size()));
    // Offsets count from the start of the archive, not from the end of the index, so the first
    // file lies at 4 + 45 = 49 in the worked example.
    uint32_t offset = 4 + block;
    for (const auto& f : files) {
        putU32(out, uint32_t(f.first.size()));
        out.insert(out.end(), f.first.begin(), f.first.end());
        putU32(out, offset);
        putU32(out, uint32_t(f.second.size()));
        offset += uint32_t(f.second.size());
    }
    // The data must follow in the order of the entries, with no gaps, since the offsets above were
    // summed that way. An empty file adds no bytes and shares its offset with the next one.
    for (const auto& f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    return out;
}

// Overwrites four bytes in place, so nothing behind them moves and the other fields stay valid.
// The caller must leave room for all four, as `at` is not checked.
void setU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(v >> (8 * i));
}

// Folds every failed read into "<missing>", be it a refused archive, an absent key or a read past
// the end. Tests that need the cause look at the log or at faultyArchive as well.
std::string readText(FilesystemManager& fs, const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!fs.readWholeFile(path, bytes))
        return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets a new folder and a new file system on it. `fs` is declared after `folder`, so it
// is destroyed first and lets go of its archives before the folder goes.
class PackArchives : public ::testing::Test {
protected:
    PackArchives() { fs.setArchiveFolder(folder.path().string()); }
    // Only writes the file. The file system learns of it at the first read that needs it, or
    // through loadArchiveIndex.
    void archive(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        TestSupport::writeBytes(folder.path() / name, bytes);
    }

    TempFolder folder;
    CompressedFilesystemManager fs;
};

}  // namespace

// The archive is named by what stands before the first '/', or is "Root" without one. The key is
// the whole path, folder name included, with both kinds of slash dropped.
TEST(PackFormat, PathsMapToArchiveAndKey)
{
    struct Case {
        const char* path;
        const char* archive;
        const char* key;
    };
    // A backslash does not end the archive name, though the key loses it: "a/b\c.txt" is "abc.txt"
    // in archive "a", while "..\..\x/y" asks for an archive called "..\..\x". The mapping refuses
    // nothing; isValidArchiveName does that.
    const Case cases[] = {
        {"config/config.xml", "config", "configconfig.xml"},
        {"a/b\\c.txt", "a", "abc.txt"},
        {"readme.txt", "Root", "readme.txt"},
        {"Root/x.txt", "Root", "Rootx.txt"},
        {"lang/en/menu.clng", "lang", "langenmenu.clng"},
        {"snd/fx/bow", "snd", "sndfxbow"},
        {"..\\..\\x/y", "..\\..\\x", "....xy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pack::archiveNameFor(c.path), c.archive) << c.path;
        EXPECT_EQ(Pack::keyFor(c.path), c.key) << c.path;
    }
}

TEST(PackFormat, OnlyPlainArchiveNamesAreFiles)
{
    for (const char* good : {"config", "Root", "bg768", "a_b-c.d"})
        EXPECT_TRUE(Pack::isValidArchiveName(good)) << good;
    for (const char* bad : {"", ".", "..", "..\\..\\x", "/etc", "a b", "caf\xc3\xa9"})
        EXPECT_FALSE(Pack::isValidArchiveName(bad)) << bad;
}

TEST_F(PackArchives, WorkedExampleReadsBack)
{
    // Read in fours: block length 0x2D = 45, the unused word, header length 5, "PACK1", one file,
    // key length 0x10 = 16, the key, offset 0x31 = 49, size 5, then the data.
    const std::vector<uint8_t> expected = {
        0x2D, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'P', 'A', 'C', 'K', '1', 1, 0, 0, 0, 0x10, 0, 0, 0,
        'c', 'o', 'n', 'f', 'i', 'g', 'c', 'o', 'n', 'f', 'i', 'g', '.', 'x', 'm', 'l',
        0x31, 0, 0, 0, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(expected.size(), 54u);
    // Ties archiveBytes to the bytes written out by hand, since the other tests build their
    // archives with it.
    ASSERT_EQ(archiveBytes({{"configconfig.xml", "hello"}}), expected);
    archive("config", expected);
    EXPECT_EQ(readText(fs, "config/config.xml"), "hello");
    EXPECT_TRUE(fs.isArchiveLoaded("config"));
    EXPECT_EQ(readText(fs, "config/other.xml"), "<missing>");
    EXPECT_EQ(readText(fs, "Config/config.xml"), "<missing>");  // names keep their case
}

TEST_F(PackArchives, PathsWithoutFolderLiveInRoot)
{
    // A path that names Root itself keeps the folder name in its key, so "Root/x.txt" needs the
    // entry "Rootx.txt" and does not find one called "x.txt".
    archive("Root", archiveBytes({{"readme.txt", "top"}, {"Rootx.txt", "in Root/"}}));
    archive("a", archiveBytes({{"abc.txt", "back"}}));
    EXPECT_EQ(readText(fs, "readme.txt"), "top");
    EXPECT_EQ(readText(fs, "Root/x.txt"), "in Root/");
    EXPECT_EQ(readText(fs, "a/b\\c.txt"), "back");
}

TEST_F(PackArchives, MalformedArchivesAreRefusedWhole)
{
    const std::vector<uint8_t> good = archiveBytes({{"badone.txt", "0123456789"}}, "HDR");
    // Layout of `good`: N at 0, block from 4: unused word, L at 8, header at 12, C at 15, then
    // the entry: n at 19, name at 23, offset at 33, size at 37; data at 41.
    ASSERT_EQ(good.size(), 51u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Changes one field in a copy of `good`, so each case is refused for that field alone.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        setU32(b, at, v);
        return b;
    };
    // Several cases miss by a single byte. The right N is 37, and 48 would end the block at 52 in
    // a file of 51. A header of 30 bytes from 12 ends at 42, past the block's end at 41. Data of
    // 11 bytes from 41 ends at 52. The count 0x40000000 times 12 is 0 in 32 bits, so a check
    // multiplying in that width would let it through.
    const Case cases[] = {
        {"zero-byte file", {}},
        {"truncated N", {0x20, 0}},
        {"N past the end of the file", with(0, 48)},
        {"N shorter than the fixed fields", with(0, 8)},
        {"L past the block", with(8, 30)},
        {"C too large", with(15, 0x40000000)},
        {"C one too many", with(15, 2)},
        {"name length past the block", with(19, 200)},
        {"offset + size past the end", with(37, 11)},
        {"offset past the end", with(33, 0xFFFFFFF0)},
    };
    for (const Case& c : cases) {
        // A file system of its own for each case, so no index or key from the case before can
        // answer.
        CompressedFilesystemManager fresh;
        fresh.setArchiveFolder(folder.path().string());
        archive("bad", c.bytes);
        // A sound archive beside the bad one shows that a refusal does not spoil the file system
        // for others.
        archive("good", archiveBytes({{"goodx", "fine"}}));
        TestSupport::LogCapture log;
        EXPECT_FALSE(fresh.loadArchiveIndex("bad")) << c.what;
        EXPECT_NE(log.error.find("Refusing pack archive \"" + (folder.path() / "bad").string() + "\""), std::string::npos) << c.what;
        EXPECT_FALSE(fresh.isArchiveLoaded("bad")) << c.what;
        EXPECT_EQ(fresh.open("bad/one.txt", ModeRead, SourcePack), nullptr) << c.what;
        EXPECT_EQ(readText(fresh, "good/x"), "fine") << c.what;
    }
}

TEST_F(PackArchives, EmptyIndexLoadsAndFindsNothing)
{
    archive("empty", archiveBytes({}));
    // No files is a valid index, not a failure: the archive counts as loaded and only the lookups
    // fail.
    EXPECT_TRUE(fs.loadArchiveIndex("empty"));
    EXPECT_TRUE(fs.isArchiveLoaded("empty"));
    EXPECT_EQ(fs.open("empty/anything", ModeRead, SourcePack), nullptr);
    EXPECT_EQ(fs.open("empty/", ModeRead, SourcePack), nullptr);
    EXPECT_EQ(fs.loadedArchives(), std::vector<std::string>{"empty"});
}

TEST_F(PackArchives, SharedKeyTakesTheLastIndexButNeverReadsOutsideTheArchive)
{
    // "a/bc.x" and "ab/c.x" both give the key "abc.x"; the key table is shared by all archives.
    archive("a", archiveBytes({{"abc.x", "AAAA"}}));
    archive("ab", archiveBytes({{"abc.x", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"}}));
    // The order of these reads is the test. This one indexes "a", whose entry holds the key until
    // "ab" is indexed by the next read and replaces it.
    EXPECT_EQ(readText(fs, "a/bc.x"), "AAAA");
    EXPECT_EQ(readText(fs, "ab/c.x"), "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
    // The entry from "ab" now lies past the end of "a": the read fails instead of running over.
    EXPECT_EQ(readText(fs, "a/bc.x"), "<missing>");
}

TEST_F(PackArchives, MissingArchiveAndTraversalNamesFail)
{
    TestSupport::writeBytes(folder.path().parent_path() / "outside", archiveBytes({{"..outsidey", "x"}}));
    EXPECT_EQ(fs.open("nothing/here", ModeRead, SourcePack), nullptr);
    // This path gives the archive name ".." and the key "..outsidey".
    EXPECT_EQ(fs.open("../outside/y", ModeRead, SourcePack), nullptr);
    EXPECT_FALSE(fs.loadArchiveIndex(".."));
    // The file lies beside the temporary folder, not in it, so the test has to remove it itself.
    std::filesystem::remove(folder.path().parent_path() / "outside");
}

TEST_F(PackArchives, ThingsInAnArchivesPlaceAreRefusedAtOnceAndNamedAsTheFault)
{
    std::vector<TestSupport::FileKind> kinds = TestSupport::unreadableFileKinds(Pack::kMaxArchiveSize + 1);
    // Within the format's size, but all zeros: an index block of 0 bytes.
    kinds.push_back({"a 3 GiB sparse file", [](const std::filesystem::path& p) {
                         // 3 GiB is more than a signed 32-bit number can hold, so sizes and
                         // offsets have to be handled wider than that. The cast keeps the shift
                         // itself from overflowing an int.
                         return TestSupport::makeSparseFile(p, uint64_t(3) << 30);
                     }});
    for (const TestSupport::FileKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        // A kind that cannot be made here is passed over, not failed.
        if (!kind.make(folder.path() / "Root"))
            continue;
        // The same file system serves every kind, so what it knows of the last one must go first.
        fs.clear();
        TestSupport::LogCapture log;
        {
            // Covers only the three calls that touch the archive, so one that waits on what stands
            // there ends the test instead of hanging it.
            TestSupport::Watchdog watchdog(std::string("reading the Root archive as ") + kind.name, 10);
            EXPECT_FALSE(readText(fs, "test.sch") != "<missing>");
            EXPECT_FALSE(fs.loadArchiveIndex("Root"));
            EXPECT_EQ(fs.faultyArchive("test.sch"), (folder.path() / "Root").string());
        }
        // The reason after the colon differs from kind to kind, so only the part before it is
        // checked.
        EXPECT_NE(log.error.find("Refusing pack archive \"" + (folder.path() / "Root").string() + "\": "),
                  std::string::npos)
            << log.error;
    }

    // A missing archive is at fault too, but only a missing file: nothing is said of it here.
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    fs.clear();
    TestSupport::LogCapture log;
    EXPECT_EQ(fs.faultyArchive("test.sch"), (folder.path() / "Root").string());
    EXPECT_EQ(log.error, "");
    // Once the archive is indexed, a file it lacks is the file's own fault.
    archive("Root", archiveBytes({{"other.txt", "x"}}));
    // There was no clear() since the archive was found missing, so this also shows that a missing
    // archive is looked for again at the next read.
    EXPECT_EQ(readText(fs, "test.sch"), "<missing>");
    EXPECT_EQ(fs.faultyArchive("test.sch"), "");
}

TEST_F(PackArchives, IndexesAndEntriesLargerThanTheLimitsAreRefused)
{
    // An index block that says it is larger than the limit, in a file that could hold it.
    std::vector<uint8_t> bytes = archiveBytes({{"big", "x"}});
    setU32(bytes, 0, Pack::kMaxIndexBlock + 1);
    archive("b", bytes);
    // Growing the file makes the block fit (4 + limit + 1 is less than limit + 64). Otherwise the
    // archive could be refused for running past its end, and the limit would go untested.
    std::filesystem::resize_file(folder.path() / "b", uint64_t(Pack::kMaxIndexBlock) + 64);
    TestSupport::LogCapture log;
    EXPECT_FALSE(fs.loadArchiveIndex("b"));
    EXPECT_NE(log.error.find("index block larger than 16 MiB"), std::string::npos) << log.error;

    // An entry that says it is larger than the limit, within a (sparse) file that holds it.
    bytes = archiveBytes({{"ehuge", "x"}});
    // The size is the last field of the index and one byte of data follows it, so it starts five
    // bytes before the end.
    setU32(bytes, bytes.size() - 1 - 4, Pack::kMaxEntrySize + 1);
    archive("e", bytes);
    std::filesystem::resize_file(folder.path() / "e", uint64_t(Pack::kMaxEntrySize) + 4096);
    EXPECT_FALSE(fs.loadArchiveIndex("e"));
    EXPECT_NE(log.error.find("entry larger than 256 MiB"), std::string::npos) << log.error;
}

TEST_F(PackArchives, ReadWholeFileResults)
{
    archive("d", archiveBytes({{"dempty", ""}, {"dfull", "abc"}}));
    FileBuffer buffer;
    int32_t length = -1;
    EXPECT_EQ(fs.readWholeFile("d/full", buffer, nullptr), FileBadArgument);
    EXPECT_EQ(fs.readWholeFile("x/missing", buffer, &length), FileFailed);
    EXPECT_EQ(buffer, nullptr);
    // An entry of no bytes exists but reads as a failure, with the same result as a missing file.
    EXPECT_EQ(fs.readWholeFile("d/empty", buffer, &length), FileFailed);
    EXPECT_EQ(buffer, nullptr);
    ASSERT_EQ(fs.readWholeFile("d/full", buffer, &length), FileOk);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(buffer.get(), "abc", 3), 0);

    // Room for one copy of the three bytes but not for two, so the second read below fails for
    // want of space.
    MemoryArena arena(4);
    uint8_t* block = nullptr;
    ASSERT_EQ(fs.readWholeFile("d/full", &block, &length, arena), FileOk);
    EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
    EXPECT_EQ(fs.readWholeFile("d/full", &block, &length, arena), FileFailed);  // arena full
    // A failed read clears the caller's pointer, which still held the first block.
    EXPECT_EQ(block, nullptr);
    // The arena is still full here, yet the answer is FileBadArgument: the missing length pointer
    // counts before the lack of room.
    EXPECT_EQ(fs.readWholeFile("d/full", &block, nullptr, arena), FileBadArgument);
}

TEST_F(PackArchives, SeekAndReadStayWithinTheFile)
{
    // The letters repeat every 26 bytes, so a read from a slightly wrong place gives other text.
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(char('A' + i % 26));
    archive("p", archiveBytes({{"pf", hundred}}));
    auto file = fs.open("p/f", ModeRead, SourcePack);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 100);
    char buf[256];

    struct Step {
        int32_t seekDistance;
        int seekOrigin;  // -1: no seek
        int32_t readLength;
        int32_t expectRead;
        int32_t expectTell;
    };
    // One handle runs through all the steps, each starting where the last ended. Positions are
    // held within 0 to 100: 80 + 50 gives 100, and 10 - 50 gives 0. SeekEnd counts backwards from
    // the end, so -20 means 120, held to 100, and 150 means -50, held to 0. An unknown origin (7)
    // moves nothing, and a negative length reads nothing.
    const Step steps[] = {
        {95, SeekStart, 10, 5, 100},
        {0, -1, 10, 0, 100},
        {0, SeekEnd, 0, 0, 100},
        {80, SeekStart, 0, 0, 80},
        {50, SeekCurrent, 0, 0, 100},
        {200, SeekStart, 10, 0, 100},
        {-5, SeekStart, 10, 10, 10},
        {-50, SeekCurrent, 0, 0, 0},
        {-20, SeekEnd, 4, 0, 100},
        {150, SeekEnd, 3, 3, 3},
        {10, 7, 1, 1, 4},
        {0, SeekStart, -3, 0, 0},
        {1, SeekStart, 1000, 99, 100},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.seekOrigin >= 0)
            file->seek(s.seekDistance, s.seekOrigin);
        EXPECT_EQ(file->read(buf, s.readLength), s.expectRead) << "step " << i;
        EXPECT_EQ(file->tell(), s.expectTell) << "step " << i;
    }
    file->seek(95, SeekStart);
    ASSERT_EQ(file->read(buf, 10), 5);
    // The steps check only counts and positions; this checks that the bytes come from the right
    // place, "RSTUV" at 95.
    EXPECT_EQ(std::string(buf, 5), hundred.substr(95));
}

TEST_F(PackArchives, PackHandlesAreReadOnlyAndClosedHandlesRefuse)
{
    archive("p", archiveBytes({{"pf", "data"}}));
    // Opening for writing succeeds; it is the write that fails.
    auto file = fs.open("p/f", ModeWrite, SourcePack);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("x", 1), -1);
    FileBuffer buffer;
    int32_t length = 0;
    // The exact reads fail on a pack handle even while it is open with data to give; readAll is
    // the call that works.
    EXPECT_EQ(file->readAllExact(buffer, length), FileFailed);
    EXPECT_EQ(file->readExact(&length, 1), FileFailed);
    ASSERT_EQ(file->readAll(buffer, length), FileOk);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(file->tell(), 4);

    file->close();
    EXPECT_FALSE(file->isOpen());
    EXPECT_EQ(file->tell(), -1);
    EXPECT_EQ(file->size(), -1);
    char c;
    EXPECT_EQ(file->read(&c, 1), -1);
    EXPECT_EQ(file->write(&c, 1), -1);
    // Only readAll tells a closed handle apart, with FileNotOpen. readExact answers FileFailed,
    // just as it did while the handle was open.
    EXPECT_EQ(file->readAll(buffer, length), FileNotOpen);
    EXPECT_EQ(file->readExact(&c, 1), FileFailed);
    file->seek(1, SeekStart);  // does nothing
}

namespace {

// Counts through Linux's /proc. The listing's own descriptor is counted too, the same in every
// call, so only differences between two counts mean anything.
size_t openDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace

TEST_F(PackArchives, IndexedArchivesStayOpenUntilTheFileSystemIsCleared)
{
    archive("a", archiveBytes({{"ax", "1"}, {"ay", "2"}}));
    archive("b", archiveBytes({{"bx", "3"}}));
    archive("bad", {0x20, 0});
    const size_t before = openDescriptors();
    // Many rounds, so that a descriptor left open by a read or a failed lookup would add up and
    // show in the count.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(readText(fs, "a/x") + readText(fs, "a/y") + readText(fs, "b/x"), "123");
        EXPECT_EQ(readText(fs, "a/missing"), "<missing>");
    }
    {
        TestSupport::LogCapture quiet;
        EXPECT_FALSE(fs.loadArchiveIndex("bad"));
    }
    EXPECT_EQ(openDescriptors(), before + 2) << "one descriptor per indexed archive, none for a refused one";

    fs.clear();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(fs.loadedArchives().empty());
    // Only "b" is asked for after the clear, so one descriptor comes back, not two.
    EXPECT_EQ(readText(fs, "b/x"), "3");  // indexed afresh
    EXPECT_EQ(openDescriptors(), before + 1);

    {
        // A second file system opens "a" for itself; nothing is shared with `fs`, which holds only
        // "b" now.
        CompressedFilesystemManager other;
        other.setArchiveFolder(folder.path().string());
        EXPECT_EQ(readText(other, "a/x"), "1");
        EXPECT_EQ(openDescriptors(), before + 2);
    }
    EXPECT_EQ(openDescriptors(), before + 1) << "a file system closes its archives when it goes";

    // Another archive folder forgets what was indexed from the last one.
    TempFolder elsewhere;
    TestSupport::writeBytes(elsewhere.path() / "b", archiveBytes({{"bx", "elsewhere"}}));
    fs.setArchiveFolder(elsewhere.path().string());
    // The old archives are closed when the folder is set, not at the next read.
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(readText(fs, "b/x"), "elsewhere");
}

TEST_F(PackArchives, ArchiveChangedOnDiskAfterIndexingReadsSafely)
{
    const std::vector<uint8_t> original = archiveBytes({{"cfirst", "first file"}, {"csecond", "second file"}});
    // The long key moves the start of the data from 58 to 78, so the offset first indexed for
    // "cfirst" now points into the new index block.
    const std::vector<uint8_t> replacement =
        archiveBytes({{"clonger-name-moves-the-data", "new"}, {"cfirst", "replaced first"}});
    const std::filesystem::path path = folder.path() / "c";
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* first;          // c/first read by the file system that indexed the original
                                    // (null: any bytes, so long as nothing breaks)
        const char* second;         // c/second read by it
        const char* firstAfresh;    // c/first once the file system is cleared
    };
    // An indexed archive is read through its open descriptor. A rename or removal changes only the
    // name, so the old contents still read; cutting or rewriting changes the open file itself. Cut
    // by the 11 bytes of "second file", the first file still reads by the old index, but indexed
    // afresh the archive is refused whole, as its second entry runs past the end.
    const Case cases[] = {
        {"replaced through a rename",
         [&] {
             TestSupport::writeBytes(folder.path() / "c.new", replacement);
             std::filesystem::rename(folder.path() / "c.new", path);
         },
         "first file", "second file", "replaced first"},
        {"removed", [&] { std::filesystem::remove(path); }, "first file", "second file", "<missing>"},
        {"cut short after its first file",
         [&] { std::filesystem::resize_file(path, original.size() - std::string("second file").size()); },
         "first file", "<missing>", "<missing>"},
        {"cut to nothing", [&] { std::filesystem::resize_file(path, 0); }, "<missing>", "<missing>", "<missing>"},
        {"rewritten in place with another layout", [&] { archive("c", replacement); }, nullptr, nullptr,
         "replaced first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompressedFilesystemManager files;
        files.setArchiveFolder(folder.path().string());
        archive("c", original);
        // The index must be loaded before the change, or the file system would simply read the
        // changed archive.
        ASSERT_TRUE(files.loadArchiveIndex("c"));
        c.change();
        TestSupport::LogCapture quiet;
        const std::string first = readText(files, "c/first");
        const std::string second = readText(files, "c/second");
        // Rewritten in place, the old offsets meet new bytes, so the two reads need only return;
        // what they give is not checked.
        if (c.first) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(second, c.second);
        }
        files.clear();
        EXPECT_EQ(readText(files, "c/first"), c.firstAfresh);
    }
}
