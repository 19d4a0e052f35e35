// The game's error box goes with the game: killed, terminated or interrupted, it leaves no box on the screen.
#include "tests/support/BoxProbe.h"

#include <gtest/gtest.h>

#include <spawn.h>

using namespace TestSupport;

namespace {

constexpr const char* CAPTION = "Game Box Test";

class GameErrorBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << "Xvfb could not be started";
        ASSERT_TRUE(adoptOrphans());
    }
    // Starts the program and waits until its box is on the screen; returns its process id.
    pid_t ShowBox()
    {
        const char* argv[] = {ERROR_BOX_PROGRAM, CAPTION, nullptr};
        std::vector<std::string> env{"SDL_VIDEODRIVER=x11"};
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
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
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], nullptr, &attributes, const_cast<char**>(argv), envp.data());
        posix_spawnattr_destroy(&attributes);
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
    for (int signal : {SIGKILL, SIGTERM, SIGINT}) {
        const pid_t program = ShowBox();
        ASSERT_GT(program, 0) << "waited " << kStartMs / 1000 << " s for the box \"" << CAPTION << "\" on the screen";
        const std::vector<pid_t> children = childrenOf(program);
        ASSERT_EQ(children.size(), 1u) << "SDL draws its box in a process of its own";
        const pid_t box = children[0];
        kill(program, signal);
        int status = 0;
        const bool ended = endsWithin(program, kStepMs, status);
        EXPECT_TRUE(ended) << "waited " << kStepMs / 1000 << " s for signal " << signal << " to end the program";
        EXPECT_TRUE(ended && WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_TRUE(endsWithin(box, kStepMs, status)) << "the box outlived its program by " << kStepMs / 1000 << " s, signal " << signal;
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
