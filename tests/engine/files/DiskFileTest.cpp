// Disk files through the engine's file system: the six open modes, reads, writes, removal, replacement.
#include "engine/files/CompressedFileHandle.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/MemoryArena.h"
#include "engine/files/RegularFile.h"
#include "tests/support/FileKinds.h"
#include "tests/support/ForkedCopy.h"
#include "tests/support/FuseMount.h"
#include "tests/support/ReplaceFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Kestra;
using TestSupport::TempFolder;

namespace {

class DiskFiles : public ::testing::Test {
protected:
    DiskFiles() { fs.setBasePath(folder.path().string() + "/"); }
    std::string contents(const std::string& name) const
    {
        auto bytes = TestSupport::readBytes(folder.path() / name);
        return std::string(bytes.begin(), bytes.end());
    }
    bool exists(const std::string& name) const
    {
        return std::filesystem::exists(folder.path() / name);
    }

    TempFolder folder;
    CompressedFilesystemManager fs;
};

}  // namespace

TEST_F(DiskFiles, OpenModesFollowTheirCreationRules)
{
    struct Case {
        int mode;
        bool fileExists;
        bool opens;
        const char* write;        // written after opening, when it opens
        const char* afterwards;   // the file's contents then ("-" when it does not exist)
    };
    const Case cases[] = {
        {ModeAppend, true, true, "++", "old++"},
        {ModeAppend, false, false, "", "-"},
        {ModeRead, true, true, "", "old"},
        {ModeRead, false, false, "", "-"},
        {ModeWrite, true, true, "N", "Nld"},
        {ModeWrite, false, false, "", "-"},
        {ModeReadWrite, true, true, "NE", "NEd"},
        {ModeReadWrite, false, false, "", "-"},
        {ModeTruncate, true, true, "new", "new"},
        {ModeTruncate, false, false, "", "-"},
        {ModeCreateNew, true, false, "", "old"},
        {ModeCreateNew, false, true, "fresh", "fresh"},
        {3, true, false, "", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.fileExists ? " on an existing file" : " on a missing file"));
        std::filesystem::remove(folder.path() / "f.sav");
        if (c.fileExists)
            TestSupport::writeText(folder.path() / "f.sav", "old");
        auto file = fs.open("f.sav", c.mode, SourceDisk);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file && *c.write) {
            EXPECT_EQ(file->write(c.write, int32_t(std::strlen(c.write))), int32_t(std::strlen(c.write)));
        }
        file.reset();
        if (std::string(c.afterwards) == "-") {
            EXPECT_FALSE(exists("f.sav"));
        } else {
            EXPECT_EQ(contents("f.sav"), c.afterwards);
        }
    }
}

TEST_F(DiskFiles, ReadWriteSeekAndSizeOnOneHandle)
{
    auto file = fs.create("slot0.sav");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs.create("slot0.sav"), nullptr);  // create never replaces
    char c = 0;
    EXPECT_EQ(file->read(&c, 1), 0);  // write-only: the read fails
    EXPECT_EQ(file->write("0123456789", 10), 10);
    EXPECT_EQ(file->size(), 10);
    EXPECT_EQ(file->tell(), 10);
    EXPECT_EQ(file->write(nullptr, 3), -1);
    EXPECT_EQ(file->write("x", 0), -1);
    file.reset();

    file = fs.open("slot0.sav", ModeReadWrite, SourceDisk);
    ASSERT_NE(file, nullptr);
    file->seek(-3, SeekEnd);
    char buf[16] = {};
    EXPECT_EQ(file->read(buf, 16), 3);
    EXPECT_STREQ(buf, "789");
    file->seek(2, SeekStart);
    file->seek(2, SeekCurrent);
    EXPECT_EQ(file->tell(), 4);
    EXPECT_EQ(file->readExact(buf, 6), FileOk);
    EXPECT_EQ(file->readExact(buf, 1), FileFailed);
    file->seek(0, SeekStart);
    FileBuffer all;
    int32_t length = 0;
    ASSERT_EQ(file->readAllExact(all, length), FileOk);
    ASSERT_EQ(length, 10);
    EXPECT_EQ(std::memcmp(all.get(), "0123456789", 10), 0);
}

TEST_F(DiskFiles, ReadAllOfAnEmptyFileFailsWithoutABuffer)
{
    TestSupport::writeText(folder.path() / "empty", "");
    auto file = fs.open("empty", ModeRead, SourceDisk);
    ASSERT_NE(file, nullptr);
    FileBuffer buffer;
    int32_t length = 0;
    EXPECT_EQ(file->readAll(buffer, length), FileFailed);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(file->readAllExact(buffer, length), FileFailed);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(DiskFiles, FoldersAreNotFilesAndBackslashesSeparate)
{
    std::filesystem::create_directories(folder.path() / "dir");
    EXPECT_EQ(fs.open("dir", ModeRead, SourceDisk), nullptr);
    TestSupport::writeText(folder.path() / "dir" / "in.txt", "inside");
    auto file = fs.open("dir\\in.txt", ModeRead, SourceDisk);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), 6);
}

TEST_F(DiskFiles, ALocalFolderIsOnNoNetworkFileSystemMadeOrNot)
{
    // The tests' folders are on local disks (a network mount cannot be made here): a folder, one
    // not yet made below it (told by the folder above) and a bare name answer none.
    for (const std::string& path : {folder.path().string(), (folder.path() / "not" / "made" / "yet/").string(),
                                    std::string("no-such-name")})
        EXPECT_EQ(networkFileSystemOf(path), nullptr) << path;
}

TEST_F(DiskFiles, AFuseMountCountsAsANetworkFileSystem)
{
    // sshfs and its kind mount through FUSE: the folder's own locks there reach no other computer.
    const std::filesystem::path mounted = folder.path() / "mounted";
    std::filesystem::create_directories(mounted);
    const TestSupport::FuseMount fuse(mounted.string());
    if (!fuse.mounted())
        GTEST_SKIP() << "no FUSE folder can be mounted here: " << std::strerror(errno);
    for (const std::string& path : {mounted.string(), (mounted / "My Games" / "not made yet/").string()}) {
        const char* kind = networkFileSystemOf(path);
        EXPECT_STREQ(kind ? kind : "none", "FUSE") << path;
    }
}

TEST_F(DiskFiles, OnlyRegularFilesOpenAndNoOpenWaits)
{
    for (const TestSupport::FileKind& kind : TestSupport::unreadableFileKinds(uint64_t(3) << 30)) {
        SCOPED_TRACE(kind.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        if (!kind.make(folder.path() / "slot0.sav"))
            continue;
        const bool huge = std::string(kind.name) == "a huge sparse file";
        for (int mode : {ModeRead, ModeReadWrite, ModeWrite, ModeAppend, ModeTruncate}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode);
            TestSupport::Watchdog watchdog(std::string("opening slot0.sav as ") + kind.name, 10);
            auto file = fs.open("slot0.sav", mode, SourceDisk);
            // A huge file may be written to or emptied, but never read whole.
            const bool reads = mode == ModeRead || mode == ModeReadWrite;
            EXPECT_EQ(file != nullptr, huge && !reads);
        }
    }
    // Just within the limit, it reads.
    ASSERT_TRUE(TestSupport::makeSparseFile(folder.path() / "slot1.sav", CompressedFileHandle::kMaxDiskFileSize));
    EXPECT_NE(fs.open("slot1.sav", ModeRead, SourceDisk), nullptr);
}

TEST_F(DiskFiles, RemoveReportsWhatHappened)
{
    TestSupport::writeText(folder.path() / "gone", "x");
    EXPECT_EQ(fs.remove("gone"), FileOk);
    EXPECT_FALSE(exists("gone"));
    EXPECT_EQ(fs.remove("gone"), FileNotOpen);
}

TEST_F(DiskFiles, ReplaceFileSwapsTheWholeFile)
{
    TestSupport::writeText(folder.path() / "settings.sav", "old contents");
    ASSERT_EQ(TestSupport::replaceFile(fs, "settings.sav", "new", 3), FileOk);
    EXPECT_EQ(contents("settings.sav"), "new");
    EXPECT_FALSE(exists("settings.sav." + std::to_string(::getpid()) + ".tmp"));
    // A folder that cannot be written leaves nothing behind and reports the failure.
    EXPECT_EQ(TestSupport::replaceFile(fs, "no/such/folder.sav", "x", 1), FileFailed);
}

TEST_F(DiskFiles, ReplaceFileNeverWritesThroughWhatStandsInItsTemporaryOrItsPlace)
{
    // Anything at this process's temporary name "slot4.sav.<process id>.tmp" (a stale temporary
    // file of any kind, a link to a file outside the folder) is left alone and never written
    // through, as is anything at the old shared name "slot4.sav.tmp"; what stands at "slot4.sav"
    // itself is replaced. Each is answered at once.
    const std::string ownTemporary = "slot4.sav." + std::to_string(::getpid()) + ".tmp";
    const std::filesystem::path outside = folder.path() / "outside";
    auto kinds = TestSupport::unreadableFileKinds(uint64_t(3) << 30);
    kinds.push_back({"a stale temporary file", [](const std::filesystem::path& p) {
                         TestSupport::writeText(p, "half a save");
                         return true;
                     }});
    kinds.push_back({"a link to a file outside the folder", [&](const std::filesystem::path& p) {
                         TestSupport::writeText(outside / "victim", "precious");
                         return ::symlink((outside / "victim").c_str(), p.c_str()) == 0;
                     }});
    kinds.push_back({"a folder with something in it", [](const std::filesystem::path& p) {
                         return std::filesystem::create_directories(p / "inside");
                     }});
    for (const std::string& where : {ownTemporary, std::string("slot4.sav.tmp"), std::string("slot4.sav")}) {
        for (const TestSupport::FileKind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind.name << " as " << where);
            std::filesystem::remove_all(folder.path());
            std::filesystem::create_directories(outside);
            if (!kind.make(folder.path() / where))
                continue;
            const bool inPlace = where == "slot4.sav";
            const bool folderInTheWay = inPlace && std::string(kind.name).starts_with("a folder");
            const auto before = std::filesystem::symlink_status(folder.path() / where).type();
            TestSupport::Watchdog watchdog("replacing slot4.sav with " + std::string(kind.name) + " as " + where, 10);
            bool replaced = true;
            const int result = TestSupport::replaceFile(fs, "slot4.sav", "new save", 8, &replaced);
            EXPECT_EQ(result, folderInTheWay ? FileFailed : FileOk);
            EXPECT_EQ(replaced, !folderInTheWay);
            if (!folderInTheWay) {
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.path() / "slot4.sav")));
                EXPECT_EQ(contents("slot4.sav"), "new save");
            }
            if (!inPlace) {
                EXPECT_EQ(std::filesystem::symlink_status(folder.path() / where).type(), before) << "left alone";
            }
            if (std::filesystem::exists(outside / "victim")) {
                EXPECT_EQ(contents("outside/victim"), "precious");
            }
        }
    }
}

TEST_F(DiskFiles, TwoProcessesReplacingOneFileAtOnceLeaveItWholeAndAreToldTheTruth)
{
    // Two copies of a program replace slot1.sav again and again, each with 2,886 bytes of its own
    // mark, while this one reads it: it always holds one copy's whole file, and every replacement
    // reported done put its bytes in place.
    constexpr int kRounds = 100;
    constexpr size_t kSize = 2886;
    TestSupport::writeBytes(folder.path() / "slot1.sav", std::vector<uint8_t>(kSize, 9));
    auto writer = [this](uint8_t mark) {
        return [this, mark] {
            const std::vector<uint8_t> bytes(kSize, mark);
            int failed = 0;
            for (int i = 0; i < kRounds; ++i)
                failed += TestSupport::replaceFile(fs, "slot1.sav", bytes.data(), int32_t(kSize)) != FileOk;
            return failed;
        };
    };
    TestSupport::ForkedCopy first({writer(1)}), second({writer(2)});
    ASSERT_TRUE(first.ok() && second.ok());
    first.start(0);
    second.start(0);
    int reads = 0, torn = 0;
    size_t tornSize = 0;
    while (!first.done() || !second.done()) {
        const std::vector<uint8_t> seen = TestSupport::readBytes(folder.path() / "slot1.sav");
        ++reads;
        const bool whole = seen.size() == kSize && std::all_of(seen.begin(), seen.end(), [&](uint8_t b) { return b == seen[0]; });
        if (!whole) {
            ++torn;
            tornSize = seen.size();
        }
    }
    EXPECT_EQ(first.result(), 0) << "replacements of the first copy reported failed";
    EXPECT_EQ(second.result(), 0) << "replacements of the second copy reported failed";
    EXPECT_EQ(torn, 0) << "of " << reads << " reads, the last torn one of " << tornSize << " bytes";
    const std::vector<uint8_t> last = TestSupport::readBytes(folder.path() / "slot1.sav");
    ASSERT_EQ(last.size(), kSize);
    EXPECT_TRUE(last[0] == 1 || last[0] == 2);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), "slot1.sav") << "left behind";
}

namespace {

// A folder below `top` whose path is `length` characters long, made of names a folder holds.
std::filesystem::path folderOfLength(const std::filesystem::path& top, size_t length)
{
    std::string path = top.string();
    while (length - path.size() > 256)
        path += "/" + std::string(200, 'd');
    path += "/" + std::string(length - path.size() - 1, 'e');
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

TEST_F(DiskFiles, ATemporaryNameFitsWhereverTheFilesOwnNameDoes)
{
    // A data path of about 4,078 characters: the file's path is as long as the system takes, and
    // its temporary file's name a few characters longer; and a name as long as a folder holds.
    // Each file is replaced, and one whose damaged copy's name fits is also kept aside.
    struct Case {
        const char* name;
        size_t folderLength;  // 0: a folder of a short path
        std::string file;
        bool asideFits;
    };
    const std::string settings = "settings.sav";
    const Case cases[] = {
        {"a path as long as the system takes", size_t(PATH_MAX) - 2 - settings.size(), settings, true},
        {"a name as long as a folder holds", 0, std::string(NAME_MAX, 'n'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path where = c.folderLength == 0 ? folder.path() / "short" : folderOfLength(folder.path(), c.folderLength);
        std::filesystem::create_directories(where);
        const std::string path = where.string() + "/" + c.file;
        ASSERT_EQ(path.size(), c.folderLength == 0 ? path.size() : size_t(PATH_MAX) - 1);
        CompressedFilesystemManager files;
        int error = 0;
        EXPECT_EQ(TestSupport::replaceFile(files, path, "first", 5, nullptr, &error), FileOk) << std::strerror(error);
        EXPECT_EQ(TestSupport::replaceFile(files, path, "second", 6, nullptr, &error), FileOk) << std::strerror(error);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(where))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{c.file}) << "only the file, no temporary one";
        const std::vector<uint8_t> bytes = TestSupport::readBytes(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
        if (!c.asideFits)
            continue;
        // Kept aside by its name in the folder, though the new path is longer than the system takes.
        std::string why;
        EXPECT_EQ(moveAside(path, ".damaged", false, &why), path + ".damaged") << why;
        const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st {};
        EXPECT_EQ(::fstatat(fd, (c.file + ".damaged").c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_EQ(::unlinkat(fd, (c.file + ".damaged").c_str(), 0), 0);
        ::close(fd);
    }
}

namespace {

// A file system whose folder syncs fail, as on a failing disk.
class UnsyncedFiles : public CompressedFilesystemManager {
public:
    bool syncOpenFolder(int) override { return false; }
};

}  // namespace

TEST_F(DiskFiles, AFailedFolderSyncReportsAFailureButSaysTheFileWasReplaced)
{
    UnsyncedFiles unsynced;
    unsynced.setBasePath(folder.path().string() + "/");
    TestSupport::writeText(folder.path() / "slot1.sav", "old");
    bool replaced = false;
    EXPECT_EQ(TestSupport::replaceFile(unsynced, "slot1.sav", "new", 3, &replaced), FileFailed);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(contents("slot1.sav"), "new");
}

TEST(MemoryArena, AlignedBlocksUntilFullThenResetGivesThemBack)
{
    MemoryArena arena(64, 16);
    auto* a = static_cast<uint8_t*>(arena.allocate(10));
    auto* b = static_cast<uint8_t*>(arena.allocate(10));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(b - a, 16);
    std::memset(a, 1, 10);
    std::memset(b, 2, 10);
    EXPECT_EQ(arena.allocate(1000), nullptr);
    // A block that did not fit does not use up the arena.
    EXPECT_NE(arena.allocate(16), nullptr);
    arena.reset();
    EXPECT_EQ(arena.allocate(4), a);
}
