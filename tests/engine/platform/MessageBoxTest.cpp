// The game's error box goes with the game: killed, terminated or interrupted, it leaves no box on
// the screen; a long text is wrapped to the screen.
#include "engine/platform/OwnedMessageBox.h"
#include "tests/support/BoxProbe.h"

#include <gtest/gtest.h>

#include <spawn.h>

using namespace TestSupport;

namespace {

// The tests find the box on the screen by this caption, so the program must be started with the
// same text.
constexpr const char* CAPTION = "Game Box Test";

// Each test has an X server of its own, so a box left by one test cannot be taken for the box of
// another.
class GameErrorBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << "Xvfb could not be started";
        ASSERT_TRUE(adoptOrphans());
    }
    // Starts the program and waits until its box is on the screen; returns its process id.
    pid_t ShowBox(const char* text = nullptr)
    {
        // A null `text` ends the argument list early. The program then sees only the caption and
        // shows its own short text.
        const char* argv[] = {ERROR_BOX_PROGRAM, CAPTION, text, nullptr};
        // Put before the inherited variables, so that a lookup that takes the first match finds
        // this driver even when the environment names another.
        std::vector<std::string> env{"SDL_VIDEODRIVER=x11"};
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        // These pointers lead into the strings of `env`, which must not change or go away before
        // the spawn. The list has to end with a null.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The program starts with the default actions, whatever this test inherited.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGINT);
        posix_spawnattr_setsigdefault(&attributes, &ending);
        // The set of signals has no effect without this flag. An ignored signal stays ignored
        // across a program start, so an inherited ignored SIGINT would otherwise keep the program
        // alive in the signal test.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], nullptr, &attributes, const_cast<char**>(argv), envp.data());
        posix_spawnattr_destroy(&attributes);
        // The result is -1 both when the program cannot start and when its box does not appear in
        // time, so callers check for a positive id.
        if (rc != 0)
            return -1;
        if (!waitUntil([] { return !windowNamed(CAPTION).empty(); }, kStartMs)) {
            int status = 0;
            endsWithin(pid, 0, status);
            return -1;
        }
        return pid;
    }

    PrivateXServer server;
};

TEST_F(GameErrorBox, TheBoxEndsWithItsProgramKilledTerminatedOrInterrupted)
{
    // SIGKILL cannot be caught, so the program gets no chance to close its box. SIGTERM and SIGINT
    // can be, and SDL normally turns them into a quit event.
    for (int signal : {SIGKILL, SIGTERM, SIGINT}) {
        const pid_t program = ShowBox();
        ASSERT_GT(program, 0) << "waited " << kStartMs / 1000 << " s for the box \"" << CAPTION << "\" on the screen";
        // The box's process must be looked up while the program lives, because afterwards it no
        // longer has the program as its parent.
        const std::vector<pid_t> children = childrenOf(program);
        ASSERT_EQ(children.size(), 1u) << "SDL draws its box in a process of its own";
        const pid_t box = children[0];
        kill(program, signal);
        int status = 0;
        const bool ended = endsWithin(program, kStepMs, status);
        EXPECT_TRUE(ended) << "waited " << kStepMs / 1000 << " s for signal " << signal << " to end the program";
        // `status` is read only if the program ended. It must have died of the very signal sent,
        // not left by an ordinary exit.
        EXPECT_TRUE(ended && WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_TRUE(endsWithin(box, kStepMs, status)) << "the box outlived its program by " << kStepMs / 1000 << " s, signal " << signal;
        // The next round looks for the same caption, so a window left over here would be taken for
        // the new program's box.
        EXPECT_TRUE(waitUntil([] { return windowNamed(CAPTION).empty(); }, kStepMs))
            << "the box's window stayed " << kStepMs / 1000 << " s, signal " << signal;
    }
}

TEST_F(GameErrorBox, ADismissedBoxReturnsToTheProgram)
{
    if (commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    const pid_t program = ShowBox();
    ASSERT_GT(program, 0) << "waited " << kStartMs / 1000 << " s for the box \"" << CAPTION << "\" on the screen";
    int status = 0;
    ASSERT_TRUE(dismissBoxUntilEnded(CAPTION, program, kStepMs, status))
        << "waited " << kStepMs / 1000 << " s for the program to end after Return on its box";
    // Status 0 shows more than a closed box: the program then raises SIGTERM and returns 0 only if
    // SDL's queue delivers a quit event.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A launcher settings file in a deep folder gave a box 1,066 pixels wide on a 1,024-pixel screen,
// its text cut at both ends.
TEST_F(GameErrorBox, ALongTextIsWrappedSoTheBoxFitsTheScreen)
{
    if (commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    const std::string text = "The launcher's settings file /home/a-player-with-a-long-name/.local/share/My Games/"
                             "MERIDAN Velmo Dunmarrow Demo/LAUNCHER.INI cannot be read: Permission denied, and "
                             "a_single_word_longer_than_any_line_of_the_box_can_hold_so_it_is_broken_where_the_line_ends";
    const pid_t program = ShowBox(text.c_str());
    ASSERT_GT(program, 0) << "waited " << kStartMs / 1000 << " s for the box \"" << CAPTION << "\" on the screen";
    // The window must be measured before the box is dismissed, while it still exists.
    const std::string geometry = commandOutput("xwininfo -id " + windowNamed(CAPTION));
    const std::string screen = commandOutput("xdotool getdisplaygeometry");
    int status = 0;
    ASSERT_TRUE(dismissBoxUntilEnded(CAPTION, program, kStepMs, status));
    // Reads the number behind "name:", where atoi skips the blanks and stops at the first other
    // character. A missing field gives -1, which fails the checks on `left` and `width`.
    auto field = [&](const std::string& name) {
        const size_t at = geometry.find(name + ":");
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
    };
    const int screenWidth = std::atoi(screen.c_str());
    ASSERT_GT(screenWidth, 0) << screen;
    const int left = field("Absolute upper-left X");
    const int width = field("Width");
    EXPECT_GE(left, 0) << geometry;
    EXPECT_GT(width, 200) << geometry;
    EXPECT_LE(left + width, screenWidth) << "the box reaches past the screen's right edge: " << geometry;
}

// The blank at a break gives way to the line break, and a word longer than the line is cut at the
// limit. In "one two three four" at 9 columns, "one two" has 7 characters and " three" would make
// 13; "three four" would need 10.
TEST(BoxMessages, LinesAreBrokenAtBlanksToTheColumnsTheScreenHolds)
{
    using Kestra::Platform::wrapBoxMessage;
    const struct {
        const char* text;
        int columns;
        const char* wrapped;
    } cases[] = {
        {"short", 10, "short"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"fits exactly", 12, "fits exactly"},
        {"kept\nbreaks stay put", 11, "kept\nbreaks stay\nput"},
        {"a/path/longer/than/a/line end", 8, "a/path/l\nonger/th\nan/a/lin\ne end"},
        // Characters, not bytes: the trade mark sign is one.
        {"MERIDAN\u2122 Velmo", 8, "MERIDAN\u2122\nVelmo"},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9\n\u00e9\u00e9\n\u00e9"},
        {"", 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapBoxMessage(c.text, c.columns), c.wrapped) << c.text;

    using Kestra::Platform::boxMessageColumns;
    // The checks count 9 pixels a column and 120 around the text, so 640 pixels allow at most 57
    // columns (633 pixels). 1920 would hold 200 but gives the upper bound of 80, and 100, less
    // than the margin alone, still gives 20.
    EXPECT_EQ(boxMessageColumns(1920), 80);
    EXPECT_LE(boxMessageColumns(1024) * 9 + 120, 1024);
    EXPECT_LE(boxMessageColumns(640) * 9 + 120, 640);
    EXPECT_EQ(boxMessageColumns(100), 20);
}

}  // namespace
