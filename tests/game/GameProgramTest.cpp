// The real game program under Xvfb: its window, its first frames, its CPU use and its exit on close.
#include "game/framework/Game.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string windowName(Display* display, Window w)
{
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, w, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) == Success && data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

Window findWindow(Display* display, Window parent, const std::string& title)
{
    Window root = 0;
    Window ignored = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (windowName(display, children[i]) == title)
            found = children[i];
        else
            found = findWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// Windows come and go while the test looks through the tree (SDL makes a short-lived one while it
// sets up OpenGL); an error about one must fail the test, not end the process with Xlib's default
// handler and leave the game running without a parent.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Ends the game if the test leaves before it has exited.
struct ChildGuard {
    pid_t pid = 0;
    ~ChildGuard()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(GameProgram, OpensItsWindowDrawsAndExitsWhenClosed)
{
    XSetErrorHandler(ignoreXError);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X display (the test command starts Xvfb)";

    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("game-program-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);

    const std::string program = MERIDAN_GAME_PROGRAM;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, fs::path(program).parent_path().c_str());
    char* argv[] = {const_cast<char*>("./game"), nullptr};
    pid_t pid = 0;
    const auto started = Clock::now();
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ChildGuard guard{pid};

    // Found and shown.
    Window window = 0;
    XWindowAttributes attributes{};
    while (Clock::now() - started < std::chrono::seconds(10)) {
        if (!window)
            window = findWindow(display, DefaultRootWindow(display), "MERIDAN\u2122 Velmo Dunmarrow");
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, 0u) << "the game window never appeared";
    ASSERT_EQ(attributes.map_state, IsViewable) << "the game window was never shown";

    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 768);

    // The first frames come once start-up (OpenAL's device probe among it) is done: wait for the
    // clear colour, then let it run a while so its CPU use can be measured.
    const std::pair<int, int> samples[] = {{0, 0}, {512, 384}, {1023, 767}};
    auto showsClearColour = [&]() {
        XImage* image = XGetImage(display, window, 0, 0, 1024, 768, AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool all = true;
        for (const auto& [x, y] : samples) {
            const unsigned long pixel = XGetPixel(image, x, y);
            all = all && ((pixel >> 16) & 0xFF) == Game::clearColour[0] &&
                  ((pixel >> 8) & 0xFF) == Game::clearColour[1] && (pixel & 0xFF) == Game::clearColour[2];
        }
        XDestroyImage(image);
        return all;
    };
    const auto shown = Clock::now();
    bool cleared = false;
    while (!(cleared = showsClearColour()) && Clock::now() - shown < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(cleared) << "the window never showed the clear colour";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(showsClearColour());

    // Close it the way a window manager does.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
    const auto closed = Clock::now();

    int status = 0;
    rusage usage{};
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() - closed < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done != pid)
        FAIL() << "the game did not exit within 5 seconds of its window being closed";
    guard.pid = 0;
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    EXPECT_LT(cpu / wall, 0.75) << "the frame loop used " << cpu << " s of CPU in " << wall << " s";

    XCloseDisplay(display);
    fs::remove_all(home);
}

}  // namespace
