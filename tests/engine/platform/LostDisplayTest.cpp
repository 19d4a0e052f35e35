// Losing the X display: Xlib's report of it and a driver's crash on the dead connection both end
// the process at once with the line; a crash while the display lives stays the crash it is.
#include "engine/platform/LostDisplay.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include "tests/support/OwnXServer.h"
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

using TestSupport::OwnXServer;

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
    OwnXServer server("640x480x24");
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
    OwnXServer server("640x480x24");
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
