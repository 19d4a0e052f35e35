// The folder lock between copies of a program (forked processes): who else runs, one copy at a time in the folder, a lock that goes with its copy, whatever stands in the lock file's place, a folder emptied or made again while a copy runs, a lock file that cannot be made, and the temporary files of copies that ended.
#include "engine/files/FolderLock.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/FileKinds.h"
#include "tests/support/ForkedCopy.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using Kestra::FolderLock;
using TestSupport::ForkedCopy;

namespace {

namespace fs = std::filesystem;

int stateNumber(FolderLock::State state)
{
    return int(state);
}

// The user nobody: a player, whom permissions stop, where the test runs as root.
constexpr uid_t kNobody = 65534;

// A copy's steps on the lock at `path`, by number: 0 become a player (not root; 2 when the player
// cannot enter the lock file's folder, as under a temporary folder only root may enter), 1 join (whether
// told of another copy), 2 hold without waiting, 3 release, 4 hold waiting `waitMs`, 5 whether its
// join kept something aside, 6 hold once more and give that hold back.
std::vector<ForkedCopy::Step> copySteps(FolderLock& lock, const std::string& path, int waitMs = 100)
{
    return {
        [path] {
            if (::geteuid() != 0)
                return 0;
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return 1;
            return ::access(fs::path(path).parent_path().c_str(), W_OK | X_OK) == 0 ? 0 : 2;
        },
        [&lock, path] { return int(lock.join(path)); },
        [&lock] { return stateNumber(lock.hold(0)); },
        [&lock] {
            lock.release();
            return 0;
        },
        [&lock, waitMs] { return stateNumber(lock.hold(waitMs)); },
        [&lock] { return int(!lock.takeKeptAside().empty()); },
        [&lock] {
            lock.hold(0);
            lock.release();
            return 0;
        },
    };
}
enum Step : size_t { kBecomePlayer, kJoin, kHold, kRelease, kHoldWaiting, kKeptAside, kHoldNested };

constexpr int kHeld = int(FolderLock::State::Held);
constexpr int kBusy = int(FolderLock::State::Busy);

// Two copies take turns on the folder: each holds it alone while the other waits.
void expectTurns(ForkedCopy& a, ForkedCopy& b)
{
    EXPECT_EQ(a.run(kHold), kHeld) << "the first copy holds the folder";
    EXPECT_EQ(b.run(kHoldWaiting), kBusy) << "while the first holds it";
    a.run(kRelease);
    EXPECT_EQ(b.run(kHold), kHeld) << "once the first gave it back";
    EXPECT_EQ(a.run(kHoldWaiting), kBusy) << "while the second holds it";
    b.run(kRelease);
}

}  // namespace

TEST(FolderLock, CopiesSeeEachOtherRunAndTakeTheFolderInTurn)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "saves.lock";
    FolderLock lockA, lockB;
    ForkedCopy a(copySteps(lockA, path, 200)), b(copySteps(lockB, path, 200));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.run(kJoin), 0) << "the first copy runs alone";
    EXPECT_EQ(b.run(kJoin), 1) << "the second is told of the first";
    EXPECT_EQ(a.run(kHold), kHeld);
    const auto waited = std::chrono::steady_clock::now();
    EXPECT_EQ(b.run(kHoldWaiting), kBusy) << "while the first holds it";
    EXPECT_GE(std::chrono::steady_clock::now() - waited, std::chrono::milliseconds(200)) << "after waiting";
    // Held twice, given back once: still held.
    a.run(kHoldNested);
    EXPECT_EQ(b.run(kHold), kBusy) << "a nested hold given back keeps it";
    a.run(kRelease);
    EXPECT_EQ(b.run(kHold), kHeld) << "once given back";
    EXPECT_TRUE(std::filesystem::is_empty(path)) << "the lock file is never written";
}

TEST(FolderLock, AKilledCopyLeavesNothingHeldAndNoLockFileMeansNoLock)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "saves.lock";
    FolderLock lockA;
    pid_t holder = -1;
    {
        ForkedCopy a({[&] {
                          lockA.join(path);
                          return stateNumber(lockA.hold(0));
                      },
                      [] { return int(::getpid()); }});
        ASSERT_EQ(a.run(0), stateNumber(FolderLock::State::Held));
        holder = a.run(1);
        ASSERT_GT(holder, 0) << "the copy did not answer";
        ::kill(holder, SIGKILL);
    }
    FolderLock lock;
    EXPECT_FALSE(lock.join(path)) << "no copy runs any more";
    EXPECT_EQ(lock.hold(0), FolderLock::State::Held);
    lock.release();

    // No folder: nothing to lock, at once.
    FolderLock nowhere;
    EXPECT_FALSE(nowhere.join(folder / "missing/saves.lock"));
    EXPECT_FALSE(nowhere.joined());
    EXPECT_EQ(nowhere.hold(1000), FolderLock::State::Unavailable);
}

TEST(FolderLock, WhateverStandsInTheLockFilesPlaceIsKeptAsideAndTheCopiesExcludeEachOther)
{
    // What a player's folder may hold at "saves.lock" that a copy cannot lock. The first copy keeps
    // it aside as "saves.lock.damaged" and makes the lock file anew; the second is told of the
    // first, and the two hold the folder in turn. The copies run as a player, not as root.
    TestSupport::TempFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    const std::string path = folder / "saves.lock";
    const fs::path elsewhere = folder.path() / "elsewhere";
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"a folder with a file in it",
         [](const fs::path& p) {
             TestSupport::writeText(p / "inside", "x");
             return true;
         }},
        {"a pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; }},
        {"a device (/dev/null's numbers), made by root",
         [](const fs::path& p) { return ::geteuid() == 0 && ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"a link to a lock file elsewhere",
         [&](const fs::path& p) {
             TestSupport::writeText(elsewhere / "saves.lock", "");
             ::chmod((elsewhere / "saves.lock").c_str(), 0666);
             return ::symlink((elsewhere / "saves.lock").c_str(), p.c_str()) == 0;
         }},
        {"a link to nothing", [](const fs::path& p) { return ::symlink("gone", p.c_str()) == 0; }},
        {"a link to itself", [](const fs::path& p) { return ::symlink("saves.lock", p.c_str()) == 0; }},
        {"a file the player may not write",
         [](const fs::path& p) {
             TestSupport::writeText(p, "");
             return ::chmod(p.c_str(), 0444) == 0;
         }},
        {"a file larger than a lock file",
         [](const fs::path& p) {
             TestSupport::writeBytes(p, std::vector<uint8_t>(FolderLock::kMaxLockFileSize + 1, 'x'));
             return ::chmod(p.c_str(), 0666) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        fs::remove_all(path + FolderLock::kKeptAsideSuffix);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        if (!c.make(path))
            continue;
        const fs::file_type before = fs::symlink_status(path).type();
        FolderLock lockA, lockB;
        ForkedCopy a(copySteps(lockA, path)), b(copySteps(lockB, path));
        ASSERT_TRUE(a.ok() && b.ok());
        // Its thread starts once the copies are forked (see ForkedCopy), and ends before they do.
        TestSupport::Watchdog watchdog(std::string("two copies on ") + c.name, 30);
        ASSERT_EQ(a.run(kBecomePlayer), 0) << "2: the player cannot enter " << folder.path()
                                            << " (a TMPDIR only root may enter)";
        ASSERT_EQ(b.run(kBecomePlayer), 0);
        EXPECT_EQ(a.run(kJoin), 0) << "the first copy runs alone";
        EXPECT_EQ(b.run(kJoin), 1) << "the second is told of the first";
        expectTurns(a, b);
        EXPECT_EQ(a.run(kKeptAside), 1) << "the first copy kept it aside";
        EXPECT_EQ(b.run(kKeptAside), 0) << "the second found the lock file made";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "the lock file made anew";
        EXPECT_EQ(fs::symlink_status(path + FolderLock::kKeptAsideSuffix).type(), before) << "kept aside as it was";
        if (fs::exists(elsewhere / "saves.lock")) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(elsewhere / "saves.lock"))) << "a link's file left alone";
        }
    }
}

TEST(FolderLock, ALockFileGoneOrMadeAgainWhileACopyRunsIsJoinedAgainAtItsNextHold)
{
    // The first copy joined and held the folder once; then the player (or a tool) removes or
    // replaces its lock file, and a second copy starts on what is there now. The first copy's next
    // hold joins that lock file, so the two still hold the folder in turn.
    TestSupport::TempFolder top;
    const fs::path folder = top.path() / "game";
    const std::string path = (folder / "saves.lock").string();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"the lock file removed", [&] { fs::remove(path); }},
        {"the folder emptied",
         [&] {
             for (const auto& entry : fs::directory_iterator(folder))
                 fs::remove_all(entry.path());
         }},
        {"the folder removed and made again",
         [&] {
             fs::remove_all(folder);
             fs::create_directories(folder);
         }},
        {"another file renamed into its place",
         [&] {
             TestSupport::writeText(folder / "copied.lock", "");
             fs::rename(folder / "copied.lock", path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        TestSupport::writeText(folder / "slot1.sav", "a save");
        FolderLock lockA, lockB;
        ForkedCopy a(copySteps(lockA, path)), b(copySteps(lockB, path));
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(a.run(kJoin), 0);
        EXPECT_EQ(a.run(kHold), kHeld);
        a.run(kRelease);
        c.change();
        b.run(kJoin);
        EXPECT_EQ(b.run(kHold), kHeld) << "the second copy holds the folder";
        EXPECT_EQ(a.run(kHoldWaiting), kBusy) << "while the second holds it";
        b.run(kRelease);
        EXPECT_EQ(a.run(kHold), kHeld) << "once the second gave it back";
        EXPECT_EQ(b.run(kHoldWaiting), kBusy) << "while the first holds it";
        a.run(kRelease);
    }
}

TEST(FolderLock, WhereNoLockCanBeHadHoldAnswersUnavailableAtOnceAndSaysWhy)
{
    TestSupport::TempFolder folder;
    struct Case {
        const char* name;
        const char* folderName;
        bool readOnly;
        bool folderInItsPlace;
        const char* said;  // words the problem must hold
    };
    const Case cases[] = {
        {"no folder", "missing", false, false, "its folder is missing"},
        {"a read-only folder", "read-only", true, false, "its folder is read-only"},
        {"a read-only folder with a folder in the lock file's place", "read-only-taken", true, true,
         "a folder stands in its place and cannot be moved aside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path where = folder.path() / c.folderName;
        if (c.folderInItsPlace)
            fs::create_directories(where / "saves.lock");
        if (c.readOnly)
            fs::create_directories(where);
        std::optional<TestSupport::ReadOnlyFolder> readOnly;
        if (c.readOnly) {
            readOnly.emplace(where);
            if (!readOnly->ok()) {
                ADD_FAILURE() << "the folder could not be made read-only here";
                continue;
            }
        }
        FolderLock lock;
        EXPECT_FALSE(lock.join((where / "saves.lock").string()));
        EXPECT_FALSE(lock.joined());
        EXPECT_NE(lock.problem().find(c.said), std::string::npos) << "the join said: " << lock.problem();
        // Not waited for: the answer comes well within the wait.
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(lock.hold(60000), FolderLock::State::Unavailable);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
        EXPECT_NE(lock.problem().find(c.said), std::string::npos) << "the hold said: " << lock.problem();
    }
}

TEST(FolderLock, CopiesThatJoinedBeforeTheirFolderWasMadeLockItOnceItIs)
{
    // A first run: the copies start before the game's folder exists, and the first save makes it.
    TestSupport::TempFolder top;
    const std::string path = (top.path() / "game" / "saves.lock").string();
    FolderLock lockA, lockB;
    ForkedCopy a(copySteps(lockA, path)), b(copySteps(lockB, path));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.run(kJoin), 0);
    EXPECT_EQ(b.run(kJoin), 0);
    EXPECT_EQ(a.run(kHold), int(FolderLock::State::Unavailable)) << "no folder yet";
    fs::create_directories(top.path() / "game");
    expectTurns(a, b);
}

TEST(FolderLock, TheFirstHoldRemovesTheTemporaryFilesOfCopiesNoLongerRunning)
{
    // A copy killed in the middle of a replacement leaves its "<name>.<process id>.tmp" behind.
    // Those whose process has ended, or is another program now, go at the first hold after the
    // join, with the folder held; those of running copies (forks of this program, this process)
    // and every other file stay.
    TestSupport::TempFolder folder;
    const std::string path = folder / "saves.lock";
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    pid_t otherProgram = -1;
    const char* sleeper[] = {"sleep", "60", nullptr};
    ASSERT_EQ(::posix_spawnp(&otherProgram, "sleep", nullptr, nullptr, const_cast<char**>(sleeper), environ), 0);
    FolderLock holderLock;
    ForkedCopy holder({[&] {
                           holderLock.join(path);
                           return stateNumber(holderLock.hold(0));
                       },
                       [] { return int(::getpid()); },
                       [&] {
                           holderLock.release();
                           return 0;
                       }});
    ASSERT_EQ(holder.run(0), kHeld);
    const pid_t running = holder.run(1);
    auto name = [](const std::string& file, pid_t pid, const std::string& rest = ".tmp") {
        return file + "." + std::to_string(pid) + rest;
    };
    const std::set<std::string> gone = {name("slot1.sav", ended), name("settings.sav", ended, "-3.tmp"),
                                        name("slot2.ai", otherProgram), name("slot1.ai", ended)};
    const std::set<std::string> kept = {name("slot3.sav", running),  name("slot4.sav", ::getpid()),
                                        "slot0.sav",                 "notes.tmp",
                                        "slot5.sav.x1.tmp",          name("slot5.sav", ended, ".tmp.bak"),
                                        name("old", ended),          "saves.lock"};
    for (const std::string& file : gone)
        if (file.starts_with("slot1.ai"))
            ASSERT_EQ(::symlink("slot0.sav", (folder.path() / file).c_str()), 0);
        else
            TestSupport::writeText(folder.path() / file, "half a save");
    for (const std::string& file : kept)
        if (file.starts_with("old"))
            fs::create_directories(folder.path() / file);
        else if (!fs::exists(folder.path() / file))
            TestSupport::writeText(folder.path() / file, "kept");
    auto present = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    std::set<std::string> all = kept;
    all.insert(gone.begin(), gone.end());

    FolderLock lock;
    lock.sweepTemporariesOf({"slot1.sav", "settings.sav", "slot2.ai", "slot1.ai", "slot3.sav", "slot4.sav",
                             "slot5.sav", "old"});
    EXPECT_TRUE(lock.join(path));
    EXPECT_EQ(lock.hold(100), FolderLock::State::Busy);
    EXPECT_EQ(present(), all) << "nothing removed without the folder held";
    holder.run(2);
    EXPECT_EQ(lock.hold(0), FolderLock::State::Held);
    EXPECT_EQ(present(), kept);
    lock.release();
    ::kill(otherProgram, SIGKILL);
    ::waitpid(otherProgram, nullptr, 0);
}

TEST(FolderLock, OnANetworkFolderTheLockFileAloneHoldsItWithItsChecks)
{
    // A network file system keeps the locks of a folder itself on each computer alone (Linux's NFS
    // client has no lock operation for folders): a copy on another computer takes the folder as
    // well. There the lock file alone holds it, with its checks: a lock file replaced while held
    // is no longer this copy's hold, and another copy holding the one there now keeps it out.
    struct OnNetwork {
        OnNetwork() { FolderLock::setNetworkFileSystemOf([](const std::string&) -> const char* { return "NFS"; }); }
        ~OnNetwork() { FolderLock::setNetworkFileSystemOf(nullptr); }
    } onNetwork;
    TestSupport::TempFolder folder;
    const std::string path = folder / "saves.lock";
    FolderLock lockA, lockB;
    lockA.join(path);
    ASSERT_EQ(lockA.hold(0), FolderLock::State::Held);
    EXPECT_FALSE(lockA.holdsFolder()) << "the folder's own lock was taken as the hold";
    // The lock file removed and made again while A holds the folder; B holds the new one.
    fs::remove(path);
    TestSupport::writeText(path, "");
    EXPECT_FALSE(lockA.stillHeld()) << "A's hold still counts with its lock file replaced";
    lockB.join(path);
    EXPECT_EQ(lockB.hold(0), FolderLock::State::Held) << "B takes the lock file there now";
    bool renewed = false;
    EXPECT_EQ(lockA.keep(0, renewed), FolderLock::State::Busy) << "A goes on while B holds the folder";
    lockB.release();
    EXPECT_EQ(lockA.hold(0), FolderLock::State::Held) << "once B gave it back";
    lockA.release();
}

TEST(FolderLock, AHoldKeptWhileItsFolderIsReplacedStaysOnTheFolderItHeld)
{
    // A copy holding the folder checks its hold (keep): held with the folder itself locked, or
    // through the lock file alone, whose replacement in the same folder the copy follows. The
    // folder is moved away and another made at its path at each of the looks the check makes:
    // the hold stays on the folder held, never moves to the one at the path, which another copy
    // takes at once.
    for (const bool network : {false, true}) {
        if (network)
            FolderLock::setNetworkFileSystemOf([](const std::string&) -> const char* { return "NFS"; });
        for (const bool lockFileReplaced : {false, true}) {
            int looks = 0;
            for (int at = 1; at == 1 || at <= looks; ++at) {
                SCOPED_TRACE(std::string(network ? "lock file alone" : "folder locked") +
                             (lockFileReplaced ? ", its lock file replaced first" : "") + ", look " + std::to_string(at));
                TestSupport::TempFolder top;
                const fs::path folder = top / "saves", moved = top / "moved";
                fs::create_directory(folder);
                FolderLock lock;
                lock.join((folder / "saves.lock").string());
                ASSERT_EQ(lock.hold(0), FolderLock::State::Held);
                const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (lockFileReplaced) {
                    fs::remove(folder / "saves.lock");
                    TestSupport::writeText(folder / "saves.lock", "");
                }
                int seen = 0;
                lock.watchLooks([&](FolderLock::Look) {
                    if (++seen != at)
                        return;
                    fs::rename(folder, moved);
                    fs::create_directory(folder);
                });
                bool renewed = false;
                const FolderLock::State kept = lock.keep(0, renewed);
                lock.watchLooks({});
                if (at == 1)
                    looks = seen;
                // A check that ended before this look found nothing replaced.
                if (seen < at) {
                    ::close(held);
                    continue;
                }
                // Through a lock file replaced in its folder, the hold was taken again there before
                // the folder went (the next check finds it moved), or not at all.
                if (kept == FolderLock::State::Held)
                    EXPECT_TRUE(renewed && network && lockFileReplaced);
                else
                    EXPECT_EQ(kept, FolderLock::State::Moved);
                // Where the lock file it held was still in it.
                if (kept == FolderLock::State::Held || !(network && lockFileReplaced))
                    EXPECT_TRUE(lock.holdsOpened(held)) << "the folder held was let go";
                FolderLock other;
                other.join((folder / "saves.lock").string());
                EXPECT_EQ(other.hold(0), FolderLock::State::Held) << "the folder now at the path is held";
                ::close(held);
            }
        }
        FolderLock::setNetworkFileSystemOf(nullptr);
    }
}
