// The run's log: both standard streams in the file and still on the streams the program started with, the run before kept as ".old", copies running at once each with a log of its own, the size bound, the signal that ends the program, and a log that cannot be made.
#include "engine/platform/RunLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// These are put back to their default actions in each child, since a fork inherits what the test
// program had set. The signal test sends each of them.
constexpr int kEndedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT};
// Differs from the other exit statuses the children use, so a log that did not start can be told
// from a later failure.
constexpr int kNotStarted = 90;

// A missing file reads as empty text instead of failing, so a log that was never written shows up
// in the comparison.
std::string textOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In a death test's child, as a program just started: standard output and error are files of the
// test's, the signals take their default actions, and the log starts (or the child ends with
// kNotStarted, unless a refusal is expected).
bool startAsAProgram(const fs::path& folder, const fs::path& log, size_t limit = Kestra::Platform::kRunLogLimit,
                     bool refusalExpected = false)
{
    // Both files are emptied for each child, so what they hold afterwards comes from the latest
    // start.
    const int out = open((folder / "first-out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((folder / "first-err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
    for (int signal : kEndedSignals)
        std::signal(signal, SIG_DFL);
    // The streams and signals are set up before this call, because the log has to find them as a
    // newly started program would.
    const bool started = Kestra::Platform::startRunLog(log.string(), limit);
    // _exit leaves the forked child without running the exit handlers or flushing the buffers it
    // inherited from the test program.
    if (!started && !refusalExpected)
        _exit(kNotStarted);
    return started;
}

// Goes straight to descriptor 2, past the C library's buffers, as output from code that does not
// use stdio would.
void writeError(const std::string& text)
{
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    (void)written;
}

// A real fault: a write to a page that takes none.
void faultOnAPage()
{
    // The processor itself raises this SIGSEGV, unlike one sent with raise(). Returning from a
    // handler would repeat the same write and fault again.
    void* page = mmap(nullptr, size_t(sysconf(_SC_PAGESIZE)), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// Set only in a child, which has its own copy of memory after the fork, so each case starts from
// 0.
volatile sig_atomic_t gQuitAsked = 0;

// A copy of the program (a fork) that starts its log at `log`, writes "<name> started", and runs
// until end(), when it writes "<name> still running" and ends.
class RunningCopy {
public:
    RunningCopy(const fs::path& folder, const fs::path& log, const std::string& name)
    {
        // `ready` carries the copy's word that its log has started, and `go` carries the test's
        // word that it may finish.
        int ready[2] = {-1, -1};
        int go[2] = {-1, -1};
        // Without the pipes no copy is started, and end() then returns -1, which the tests do not
        // accept as success.
        if (pipe(ready) != 0 || pipe(go) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            startAsAProgram(folder, log);
            writeError(name + " started\n");
            char byte = 0;
            // The copy announces itself and then blocks in the read, which keeps its log in use
            // until end() sends the byte.
            if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1)
                _exit(5);
            writeError(name + " still running\n");
            // The log is stopped by hand because _exit runs no exit handlers.
            Kestra::Platform::stopRunLog();
            _exit(0);
        }
        // While the test held this write end, its read below would wait forever for a copy that
        // had died. Once it is closed here, the read returns 0 in that case.
        close(ready[1]);
        close(go[0]);
        char byte = 0;
        // Returns at the copy's word, or at once when it has ended.
        if (pid_ > 0 && read(ready[0], &byte, 1) != 1)
            ADD_FAILURE() << name << " ended before its log started";
        close(ready[0]);
        go_ = go[1];
    }
    ~RunningCopy() { end(); }
    // A second object with the same process id and pipe would end the copy twice.
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    // Its status once it has ended.
    int end()
    {
        // Makes a second call harmless, such as the destructor's after an explicit end(). It also
        // keeps waitpid from being called with -1, which would wait for any child.
        if (pid_ <= 0)
            return -1;
        const char byte = 0;
        [[maybe_unused]] const ssize_t sent = write(go_, &byte, 1);
        close(go_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A copy ended by a signal gives 128 plus its number, for example 139 for SIGSEGV, so it
        // cannot look like a clean end with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
};

class RunLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In this style the child is a plain fork that carries on with the test's memory and so
        // uses the same `folder`. The "threadsafe" style would run the test again from its start
        // in a new process, with a folder of its own.
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_FALSE(folder.path().empty());
    }
    fs::path log() const { return folder / "game.log"; }
    std::string firstOut() const { return textOf(folder / "first-out.txt"); }
    std::string firstErr() const { return textOf(folder / "first-err.txt"); }

    TestSupport::TempFolder folder;
};

}  // namespace

TEST_F(RunLog, BothStreamsGoIntoTheFileAndStillWhereTheyWentAndTheRunBeforeIsKept)
{
    TestSupport::writeText(log(), "the run before\n");
    // The child leaves by std::exit, which flushes standard output. That stream is usually
    // buffered when it does not go to a terminal, so the printed line might otherwise be lost, and
    // it may arrive after the lines on standard error.
    EXPECT_EXIT(
        {
            startAsAProgram(folder.path(), log());
            std::printf("printed on standard output\n");
            std::fprintf(stderr, "printed on standard error\n");
            writeError("written to descriptor 2\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Each stream in its order; the two streams' lines may come in either order.
    const std::string logged = textOf(log());
    const std::string lines[] = {"printed on standard output\n", "printed on standard error\n", "written to descriptor 2\n"};
    // Each line must be found and the lengths must add up to the file's size, here 27 + 26 + 24 =
    // 77. Together this shows that the log holds these lines and nothing else, in whatever order
    // the streams were merged.
    size_t all = 0;
    for (const std::string& line : lines) {
        EXPECT_NE(logged.find(line), std::string::npos) << line << " in:\n" << logged;
        all += line.size();
    }
    EXPECT_EQ(logged.size(), all) << logged;
    // These two went through the same stream, so their order is fixed.
    EXPECT_LT(logged.find(lines[1]), logged.find(lines[2])) << logged;
    EXPECT_EQ(firstOut(), "printed on standard output\n");
    EXPECT_EQ(firstErr(), "printed on standard error\nwritten to descriptor 2\n");
    EXPECT_EQ(textOf(folder / "game.log.old"), "the run before\n");
}

TEST_F(RunLog, ACopyStartedWhileOthersRunWritesALogOfItsOwnAndNeverMovesTheirs)
{
    TestSupport::writeText(log(), "the run before\n");
    {
        // Each constructor returns only after its copy has started its log, so the names are taken
        // in a known order: "game.log", "game.2.log", "game.3.log".
        RunningCopy first(folder.path(), log(), "first");
        RunningCopy second(folder.path(), log(), "second");
        RunningCopy third(folder.path(), log(), "third");
        // The second copy ends before the first, so the first goes on writing after another has
        // finished and the third after both.
        EXPECT_EQ(second.end(), 0);
        EXPECT_EQ(first.end(), 0);
        EXPECT_EQ(third.end(), 0);
    }
    // A copy that had to take another name opens its log with this line. The log under the first
    // name has no such line.
    const auto held = [&](const char* name) {
        return "Another copy is writing " + log().string() + ": this run's log is " + (folder / name) + "\n";
    };
    EXPECT_EQ(textOf(log()), "first started\nfirst still running\n") << "the first copy's log stays where it is";
    EXPECT_EQ(textOf(folder / "game.log.old"), "the run before\n");
    EXPECT_EQ(textOf(folder / "game.2.log"), held("game.2.log") + "second started\nsecond still running\n");
    EXPECT_EQ(textOf(folder / "game.3.log"), held("game.3.log") + "third started\nthird still running\n");
    // Nothing stood at the second name before, so there was no earlier run to keep.
    EXPECT_FALSE(fs::exists(folder / "game.2.log.old"));

    // With none running, the next start takes "game.log" again, keeping the first copy's log as
    // the run before; a start while it runs takes the second name again, keeping that one's.
    RunningCopy fourth(folder.path(), log(), "fourth");
    // Started while the fourth holds "game.log", so it takes the second name. The third name is
    // not needed, and the log of the earlier third copy stays as it was.
    RunningCopy fifth(folder.path(), log(), "fifth");
    EXPECT_EQ(fifth.end(), 0);
    EXPECT_EQ(fourth.end(), 0);
    EXPECT_EQ(textOf(log()), "fourth started\nfourth still running\n");
    EXPECT_EQ(textOf(folder / "game.log.old"), "first started\nfirst still running\n");
    EXPECT_EQ(textOf(folder / "game.2.log"), held("game.2.log") + "fifth started\nfifth still running\n");
    EXPECT_EQ(textOf(folder / "game.2.log.old"), held("game.2.log") + "second started\nsecond still running\n");
    EXPECT_EQ(textOf(folder / "game.3.log"), held("game.3.log") + "third started\nthird still running\n");
}

// Without an earlier handler the program must still die of the same signal after the line is
// written. With one, the handler runs, the program goes on, and the line stands between its other
// output.
TEST_F(RunLog, ASignalThatEndsTheProgramIsTheLastLineOfItsLog)
{
    const struct {
        const char* name;
        int signal;
        void (*cause)();
        bool quitHandler;  // a handler was there before (SDL's, which asks the program to quit)
        const char* line;
    } cases[] = {
        {"SIGSEGV sent", SIGSEGV, [] { raise(SIGSEGV); }, false, "Stopped by signal 11 (Segmentation fault).\n"},
        {"SIGSEGV of a fault", SIGSEGV, faultOnAPage, false, "Stopped by signal 11 (Segmentation fault).\n"},
        {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }, false, "Stopped by signal 7 (Bus error).\n"},
        {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }, false, "Stopped by signal 8 (Floating point exception).\n"},
        {"SIGILL", SIGILL, [] { raise(SIGILL); }, false, "Stopped by signal 4 (Illegal instruction).\n"},
        {"SIGABRT of abort()", SIGABRT, [] { std::abort(); }, false, "Stopped by signal 6 (Aborted).\n"},
        {"SIGTERM", SIGTERM, [] { raise(SIGTERM); }, false, "Asked to stop by signal 15 (Terminated).\n"},
        {"SIGINT", SIGINT, [] { raise(SIGINT); }, false, "Asked to stop by signal 2 (Interrupt).\n"},
        {"SIGTERM with a quit handler", SIGTERM, [] { raise(SIGTERM); }, true, "Asked to stop by signal 15 (Terminated).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&] {
            startAsAProgram(folder.path(), log());
            // Must come before watchEndingSignals, which is expected to find this handler in place
            // and still let it run.
            if (c.quitHandler)
                std::signal(c.signal, [](int) { gQuitAsked = 1; });
            Kestra::Platform::watchEndingSignals();
            std::fprintf(stderr, "before the signal\n");
            c.cause();
            // Reached without a quit request only if the signal failed to end the program. The
            // status 3 then fails the check for death by signal.
            if (!gQuitAsked)
                _exit(3);
            std::fprintf(stderr, "after the signal\n");
            std::exit(0);
        };
        if (c.quitHandler) {
            EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
            EXPECT_EQ(textOf(log()), std::string("before the signal\n") + c.line + "after the signal\n");
        } else {
            EXPECT_EXIT(run(), testing::KilledBySignal(c.signal), "");
            EXPECT_EQ(textOf(log()), std::string("before the signal\n") + c.line);
        }
        // The line must also reach the stream the program started with, which holds the child's
        // other output too, hence a search.
        EXPECT_NE(firstErr().find(c.line), std::string::npos) << firstErr();
    }
}

TEST_F(RunLog, TheFileStopsAtItsLimitWithALineSayingSoAndAFatalSignalIsStillWritten)
{
    constexpr size_t kLimit = 4096;
    std::string output;
    for (int line = 0; line < 100; ++line) {
        char text[101];
        // 99 digits and a line break make each line exactly 100 bytes, and the closing zero fills
        // the array of 101. The 100 lines come to 10,000 bytes, well past the limit.
        std::snprintf(text, sizeof text, "%099d\n", line);
        output += text;
    }
    EXPECT_EXIT(
        {
            startAsAProgram(folder.path(), log(), kLimit);
            for (size_t at = 0; at < output.size(); at += 100)
                writeError(output.substr(at, 100));
            raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "");
    // 4096 bytes are 40 whole lines and 96 bytes of the next, so the cut falls inside a line and
    // the notice starts with a line break. The notice and the signal's line come on top of the
    // limit.
    EXPECT_EQ(textOf(log()), output.substr(0, kLimit) + "\nThe log stops here: it reached its limit of 4096 bytes.\n" +
                                 "Stopped by signal 11 (Segmentation fault).\n");
    EXPECT_EQ(firstErr(), output + "Stopped by signal 11 (Segmentation fault).\n") << "the first stream takes it all";
}

TEST_F(RunLog, ALogThatCannotBeMadeLeavesTheStreamsAsTheyWere)
{
    const struct {
        const char* name;
        fs::path log;
        void (*prepare)(const fs::path& log);
    } cases[] = {
        {"a folder at its name, and one that cannot be replaced at the old one's", folder / "game.log",
         [](const fs::path& log) {
             fs::create_directories(log);
             // A folder cannot be renamed onto one that has something in it, so "kept" is what
             // blocks moving the old log away. An empty folder could be replaced.
             fs::create_directories(log.string() + ".old/kept");
         }},
        {"its folder missing", folder / "no such folder/game.log", [](const fs::path&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(c.log);
        EXPECT_EXIT(
            {
                if (startAsAProgram(folder.path(), c.log, Kestra::Platform::kRunLogLimit, true))
                    _exit(4);
                std::fprintf(stderr, "still on standard error\n");
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
        // The system's reason stands between the brackets and its words may vary, so only the
        // start and the end are compared. The last line shows that standard error still works
        // after the refusal.
        const std::string said = firstErr();
        EXPECT_TRUE(said.starts_with("The log file " + c.log.string() + " could not be made (")) << said;
        EXPECT_TRUE(said.ends_with("): the output goes only where it went before\nstill on standard error\n")) << said;
        // No log file may be left behind. In the first case the name still exists, but as a
        // folder.
        EXPECT_FALSE(fs::is_regular_file(c.log));
    }
}
