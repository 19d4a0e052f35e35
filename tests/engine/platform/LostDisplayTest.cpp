// Losing the X display: Xlib's report of it and a driver's crash on the dead connection both end
// the process at once with the line; a crash while the display lives stays the crash it is.
#include "engine/platform/LostDisplay.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// An X server of the test's own; -displayfd picks a free display number.
class OwnXServer {
public:
    OwnXServer()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        fcntl(fds[1], F_SETFD, 0);
        const std::string displayFd = std::to_string(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
        const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!spawned)
            pid_ = 0;
        // The number arrives once the server accepts connections.
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (spawned && poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            name_ += c;
        close(fds[0]);
        if (!name_.empty())
            name_ = ":" + name_;
    }
    ~OwnXServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // Empty when the server did not start.
    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// In the child of a death test: the display connection, watched; exits 9 without one.
Display* watchedConnection(const std::string& name)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        _exit(9);
    Kestra::Platform::watchForLostDisplay("Lost the display\n");
    return display;
}

// Stops the server and waits (10 s at most) until the connection sees it gone.
void loseServer(Display* display, pid_t server)
{
    kill(server, SIGKILL);
    pollfd hangUp{ConnectionNumber(display), POLLRDHUP, 0};
    poll(&hangUp, 1, 10000);
}

TEST(LostDisplayDeathTest, ADeadConnectionEndsTheProgramWithTheLineAndOnlyThen)
{
    OwnXServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";

    // A crash with the display alive is an ordinary crash.
    EXPECT_EXIT(
        {
            watchedConnection(server.name());
            EXPECT_FALSE(Kestra::Platform::lostXConnection());
            raise(SIGSEGV);
            _exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    // Once the server is gone, Xlib's next request reports it ...
    EXPECT_EXIT(
        {
            Display* display = watchedConnection(server.name());
            loseServer(display, server.pid());
            XSync(display, False);
            _exit(0);
        },
        testing::ExitedWithCode(1), "^Lost the display\n$");
}

TEST(LostDisplayDeathTest, ACrashInADriverOnTheDeadConnectionEndsWithTheLine)
{
    OwnXServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    // ... and a driver (Mesa's GLX) that crashes on the dead connection before Xlib says so ends
    // the program the same way.
    EXPECT_EXIT(
        {
            Display* display = watchedConnection(server.name());
            loseServer(display, server.pid());
            if (!Kestra::Platform::lostXConnection())
                _exit(8);
            raise(SIGSEGV);
            _exit(0);
        },
        testing::ExitedWithCode(1), "^Lost the display\n$");
}

}  // namespace
