// The support library: error.log (the lines go only there without a debugger), fatal errors with
// exit status 3, and KernelArray.
#include "launcher/kernel/kernelarray"
#include "tests/launcher/LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>


using namespace LauncherTest;

namespace {

// The log's state belongs to the run, so each lifecycle runs in a fresh child process.
class LauncherKernelLog : public ::testing::Test {
protected:
    // In this style the child starts the test program afresh and runs the test up to its
    // EXPECT_EXIT, so the lines above that statement run in both processes and the child inherits
    // no log state from the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LauncherKernelLog, FirstWriteOfARunReplacesTheLogLaterOnesAppend)
{
    WorkFolder work("log-lifecycle");
    WriteFile("error.log", "old line from an earlier run\n");
    // The pattern "^$" demands an empty error output from the child.
    EXPECT_EXIT(
        {
            KernelWarning("first %d", 1);
            KernelDebugPrint("System error: %s", "No such file or directory");
            KernelMemoryReport();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^$")
        << "the lines reach the terminal without a debugger";
    // The old line is gone and all three new ones are there: only the first write of the run
    // empties the file.
    EXPECT_EQ(ReadFile(work.Path() / "error.log"),
              "WARNING: first 1\nSystem error: No such file or directory\nWARNING: KERNEL MEMORY CHECKING IS **OFF**\n");
}

TEST_F(LauncherKernelLog, ReopensTheLogForAppendAfterAFailedOpen)
{
    WorkFolder work("log-reopen");
    // The first warning has already replaced the log. After the failed open, the next successful
    // one must still append, or the line put back by hand would be lost.
    EXPECT_EXIT(
        {
            KernelWarning("one");
            std::filesystem::remove("error.log");
            std::filesystem::create_directory("error.log");  // the next write cannot open it
            KernelWarning("lost");
            std::filesystem::remove("error.log");
            WriteFile("error.log", "WARNING: one\n");
            KernelWarning("two");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(work.Path() / "error.log"), "WARNING: one\nWARNING: two\n");
}

TEST_F(LauncherKernelLog, APipeOrADeviceNamedErrorLogNeitherHoldsUpNorTakesTheLines)
{
    WorkFolder work("log-pipe");
    // Opening a pipe for writing normally blocks until somebody reads from it, and nobody does
    // here.
    ASSERT_EQ(mkfifo("error.log", 0644), 0);
    // The death test's child would wait for ever on the pipe; its own alarm ends it with another
    // status then.
    EXPECT_EXIT(
        {
            alarm(10);
            KernelWarning("to nobody");
            std::filesystem::remove("error.log");
            if (symlink("/dev/null", "error.log") != 0)
                std::exit(5);
            KernelWarning("to no file");
            std::filesystem::remove("error.log");
            KernelWarning("kept");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Neither the pipe nor the link to /dev/null kept a line or stopped later logging; once the
    // name is free, the third warning creates a regular file.
    EXPECT_EQ(ReadFile(work.Path() / "error.log"), "WARNING: kept\n");
}

// The box shows the message and the "(0)" of the failed-check form; the log keeps that form too.
TEST(LauncherKernelDeathTest, ShowsTheMessageLogsItAndExitsWithStatusThree)
{
    WorkFolder work;
    // The child's list of boxes cannot be seen from here, so it prints them to its error output
    // for the pattern to match.
    EXPECT_EXIT(
        {
            BoxesToStderr();
            KernelFatal("Launcher tag name too long: %s", "VeryLongOptionNameX");
        },
        ::testing::ExitedWithCode(3), "BOX<ERROR>\\[Launcher tag name too long: VeryLongOptionNameX\n\\(0\\)\\]");
    EXPECT_EQ(ReadFile("error.log"), "ERROR\nLauncher tag name too long: VeryLongOptionNameX\n(0) : Failed\nERROR\n\n");
}

TEST(LauncherKernelDeathTest, FailedCheckNamesExpressionFileAndLine)
{
    WorkFolder work;
    // Nothing was added, so the array has no storage yet and the check on mArray fails before any
    // index is looked at. The pattern leaves the line number open.
    EXPECT_EXIT(
        {
            BoxesToStderr();
            KernelArray<int> empty(32);
            empty.RemoveAt(0);
        },
        ::testing::ExitedWithCode(3), "BOX<ERROR>\\[mArray\n.*kernelarray\\([0-9]+\\)\\]");
}

TEST(LauncherKernelFatal, LongMessagesAreCutAt1023Characters)
{
    WorkFolder work;
    CatchFatalErrors();
    const std::string longText(2000, 'x');
    try {
        KernelFatal("%s", longText.c_str());
        // Reached only if KernelFatal returned, which it must not.
        FAIL();
    } catch (const Fatal& fatal) {
        // The cut applies to the formatted text alone; the "(0)" line is added after it and stays
        // whole.
        EXPECT_EQ(std::string(fatal.what()), std::string(1023, 'x') + "\n(0)");
    }
}

TEST(LauncherKernelArray, GrowsByItsStepAndKeepsOrderOnRemoval)
{
    CatchFatalErrors();
    KernelArray<int> array(32);
    for (int i = 0; i < 32; ++i)
        array.Add(i);
    EXPECT_EQ(array.GetCapacity(), 32);
    // The 33rd element does not fit into 32 places, so the capacity rises by the step given to the
    // constructor: 32 + 32 = 64.
    array.Add(32);
    EXPECT_EQ(array.GetCapacity(), 64);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(array[i], i);
    // Taking out index 0 leaves 1 to 32. Index 10 then holds 11, so after the second removal 10 is
    // followed by 12, and 33 - 2 = 31 elements remain.
    array.RemoveAt(0);
    array.RemoveAt(10);
    EXPECT_EQ(array.GetCount(), 31);
    EXPECT_EQ(array[0], 1);
    EXPECT_EQ(array[9], 10);
    EXPECT_EQ(array[10], 12);
    EXPECT_EQ(array[30], 32);
}

TEST(LauncherKernelArray, RejectsIndicesOutsideTheElements)
{
    CatchFatalErrors();
    KernelArray<int> never(32);
    EXPECT_THROW(never.RemoveAt(0), Fatal);  // "mArray" comes before the index check
    KernelArray<int> array(4);
    array.Add(1);
    EXPECT_THROW(array.RemoveAt(-1), Fatal);
    // Index 1 lies within the capacity of 4 but past the single element; the count is the limit,
    // not the capacity.
    EXPECT_THROW(array.RemoveAt(1), Fatal);
    EXPECT_EQ(array.GetCount(), 1);
}

}  // namespace
