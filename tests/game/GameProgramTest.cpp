// The real game program under Xvfb: its window, its first frames, its CPU use, and its exit on close,
// on losing its display and without one.
#include "game/framework/Game.h"
#include "tests/support/TempFolder.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Ends a child process (the game, an X server) if the test leaves before it has exited.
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

// The process environment with variables set, replaced or (no value) removed.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        bool changed = false;
        for (const auto& [name, value] : changes)
            changed = changed || std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        if (!changed)
            entries.emplace_back(*e);
    }
    for (const auto& [name, value] : changes)
        if (value)
            entries.push_back(name + "=" + *value);
    return entries;
}

// Starts the game from its own folder; its standard error goes to errorFile when one is named.
pid_t startGame(const std::vector<std::string>& environment, const std::string& errorFile = {})
{
    const std::string program = MERIDAN_GAME_PROGRAM;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, std::filesystem::path(program).parent_path().c_str());
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>("./game"), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

// Waits for the game window to be shown; 0 when it never was.
Window waitForShownWindow(Display* display, Clock::time_point deadline, XWindowAttributes& attributes)
{
    Window window = 0;
    while (Clock::now() < deadline) {
        if (!window)
            window = findWindow(display, DefaultRootWindow(display), "MERIDAN\u2122 Velmo Dunmarrow");
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return window;
}

bool showsClearColour(Display* display, Window window)
{
    const std::pair<int, int> samples[] = {{0, 0}, {512, 384}, {1023, 767}};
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
}

// The first frames come once start-up (OpenAL's device probe among it) is done.
bool waitForClearColour(Display* display, Window window)
{
    const auto shown = Clock::now();
    while (Clock::now() - shown < std::chrono::seconds(10)) {
        if (showsClearColour(display, window))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An X server of the test's own, which it may stop; -displayfd picks a free display number.
class PrivateXServer {
public:
    PrivateXServer()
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
        const char* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!failed)
            guard.pid = pid;
        // The number arrives once the server accepts connections.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (!failed && poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }

    // Empty when the server did not start.
    const std::string& name() const { return name_; }

    // Stops the server and waits for it to be gone.
    bool stop()
    {
        if (guard.pid <= 0 || kill(guard.pid, SIGTERM) != 0)
            return false;
        const auto stopping = Clock::now();
        pid_t done = 0;
        while ((done = waitpid(guard.pid, nullptr, WNOHANG)) == 0 && Clock::now() - stopping < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done != guard.pid)
            return false;
        guard.pid = 0;
        return true;
    }

private:
    ChildGuard guard;
    std::string name_;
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

    const auto started = Clock::now();
    const pid_t pid = startGame(environmentWith({}));
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};

    // Found and shown.
    XWindowAttributes attributes{};
    const Window window = waitForShownWindow(display, started + std::chrono::seconds(10), attributes);
    ASSERT_NE(window, 0u) << "the game window never appeared";
    ASSERT_EQ(attributes.map_state, IsViewable) << "the game window was never shown";

    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 768);

    // Wait for the first frames, then let it run a while so its CPU use can be measured.
    EXPECT_TRUE(waitForClearColour(display, window)) << "the window never showed the clear colour";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(showsClearColour(display, window));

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

// Losing the X server must not leave the game waiting on the dead connection for ever (once it
// spun there at full CPU, deaf to SIGTERM): it leaves at once, saying why.
TEST(GameProgram, StopsWithOneLineWhenItsDisplayGoesAway)
{
    XSetErrorHandler(ignoreXError);
    PrivateXServer server;
    ASSERT_FALSE(server.name().empty()) << "could not start a private Xvfb";
    TestSupport::TempFolder home;
    ASSERT_FALSE(home.path().empty());
    const std::string errorFile = home / "stderr.txt";

    const auto started = Clock::now();
    const pid_t pid = startGame(environmentWith({{"DISPLAY", server.name()}, {"XDG_DATA_HOME", home.path().string()}}), errorFile);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};

    // In its frame loop: shown and drawing. The test's own connection goes before the server does.
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    const Window window = waitForShownWindow(display, started + std::chrono::seconds(10), attributes);
    const bool drawing = window && waitForClearColour(display, window);
    XCloseDisplay(display);
    ASSERT_TRUE(drawing) << "the game never drew its first frames";
    const auto startUpOutput = std::filesystem::file_size(errorFile);

    ASSERT_TRUE(server.stop());
    const auto gone = Clock::now();
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() - gone < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(done, pid) << "the game was still running 2 seconds after its display went away";
    guard.pid = 0;
    ASSERT_TRUE(WIFEXITED(status)) << "the game died of signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 0);

    const std::vector<uint8_t> bytes = TestSupport::readBytes(errorFile);
    const std::string all(bytes.begin(), bytes.end());
    const std::string last = all.substr(startUpOutput);
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
    EXPECT_TRUE(last.ends_with('\n')) << last;
    EXPECT_NE(last.find("display"), std::string::npos) << last;
    EXPECT_EQ(all.find("X connection"), std::string::npos) << all;
}

// Without a display SDL would fall back to a driver that shows nothing, and the game would run
// unseen for ever: it must refuse to start instead.
TEST(GameProgram, RefusesToStartWithoutADisplay)
{
    PrivateXServer stopped;
    ASSERT_FALSE(stopped.name().empty()) << "could not start a private Xvfb";
    ASSERT_TRUE(stopped.stop());
    const struct {
        const char* name;
        std::optional<std::string> display;
    } cases[] = {
        {"no DISPLAY", std::nullopt},
        {"the DISPLAY of a stopped server", stopped.name()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder home;
        ASSERT_FALSE(home.path().empty());
        const std::string errorFile = home / "stderr.txt";
        const pid_t pid = startGame(environmentWith({{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt},
                                                     {"SDL_VIDEODRIVER", std::nullopt}, {"XDG_DATA_HOME", home.path().string()}}),
                                    errorFile);
        ASSERT_GT(pid, 0);
        ChildGuard guard{pid};
        const auto started = Clock::now();
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() - started < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(done, pid) << "the game was still running 10 seconds after starting without a display";
        guard.pid = 0;
        ASSERT_TRUE(WIFEXITED(status)) << "the game died of signal " << WTERMSIG(status);
        EXPECT_NE(WEXITSTATUS(status), 0);
        const std::vector<uint8_t> bytes = TestSupport::readBytes(errorFile);
        const std::string said(bytes.begin(), bytes.end());
        EXPECT_NE(said.find("no display"), std::string::npos) << said;
    }
}

}  // namespace
