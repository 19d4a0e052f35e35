// The folder lock between copies of a program (forked processes): who else runs, one copy at a time in the folder, a lock that goes with its copy, and a lock file that cannot be made.
#include "engine/files/FolderLock.h"
#include "tests/support/ForkedCopy.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

using Kestra::FolderLock;
using TestSupport::ForkedCopy;

namespace {

int stateNumber(FolderLock::State state)
{
    return int(state);
}

}  // namespace

TEST(FolderLock, CopiesSeeEachOtherRunAndTakeTheFolderInTurn)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "saves.lock";
    // Each copy: join, hold the folder, give it back, hold it with a short wait.
    auto copySteps = [&](FolderLock& lock) {
        return std::vector<ForkedCopy::Step>{
            [&lock, path] { return int(lock.join(path)); },
            [&lock] { return stateNumber(lock.hold(0)); },
            [&lock] {
                lock.release();
                return 0;
            },
            [&lock] { return stateNumber(lock.hold(200)); },
            // Held twice, given back once: still held.
            [&lock] {
                lock.hold(0);
                lock.release();
                return 0;
            },
        };
    };
    FolderLock lockA, lockB;
    ForkedCopy a(copySteps(lockA)), b(copySteps(lockB));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.run(0), 0) << "the first copy runs alone";
    EXPECT_EQ(b.run(0), 1) << "the second is told of the first";
    EXPECT_EQ(a.run(1), stateNumber(FolderLock::State::Held));
    const auto waited = std::chrono::steady_clock::now();
    EXPECT_EQ(b.run(3), stateNumber(FolderLock::State::Busy)) << "while the first holds it";
    EXPECT_GE(std::chrono::steady_clock::now() - waited, std::chrono::milliseconds(200)) << "after waiting";
    a.run(4);
    EXPECT_EQ(b.run(1), stateNumber(FolderLock::State::Busy)) << "a nested hold given back keeps it";
    a.run(2);
    EXPECT_EQ(b.run(1), stateNumber(FolderLock::State::Held)) << "once given back";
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

    // No folder, or a folder in the lock file's place: nothing to lock, at once.
    FolderLock nowhere;
    EXPECT_FALSE(nowhere.join(folder / "missing/saves.lock"));
    EXPECT_FALSE(nowhere.joined());
    EXPECT_EQ(nowhere.hold(1000), FolderLock::State::Unavailable);
    std::filesystem::create_directories(folder.path() / "other" / "saves.lock");
    FolderLock folderInTheWay;
    EXPECT_FALSE(folderInTheWay.join((folder.path() / "other" / "saves.lock").string()));
    EXPECT_EQ(folderInTheWay.hold(1000), FolderLock::State::Unavailable);
}
