// The real game program under Xvfb: its window, its first screen, its CPU use, its exit on close,
// the archives it reads, what it writes to standard error and its log when it starts without a sound
// device, what it does on losing its display or without one, and the log a signal leaves.
#include "engine/files/PackFormat.h"
#include "tests/support/Deadlines.h"
#include "tests/support/Environment.h"
#include "tests/support/OwnXServer.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"
#include "tests/support/LauncherIni.h"
#include "tools/content/PackWriter.h"
#include "tools/content/modules/ConfigModule.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <iterator>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The logo screen's ground, as an X pixel.
constexpr unsigned long kLogoGround = 0x000000;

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

// This process's environment with `changes` applied: a name with a value sets it, one without
// removes it.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes)
{
    std::vector<std::string> out;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (std::none_of(changes.begin(), changes.end(), [&](const auto& change) { return change.first == name; }))
            out.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value)
            out.push_back(name + "=" + *value);
    return out;
}

// Writes a "config" archive into `folder` whose configuration asks for a window of the given size.
void writeConfigArchive(const std::filesystem::path& folder, int width, int height)
{
    const Kestra::GameInfo game{"MERIDAN Velmo Dunmarrow", "Meridan Studio", "http://example.invalid"};
    const std::string xml = Content::writeConfigXml(game, width, height, false);
    const std::vector<uint8_t> bytes(xml.begin(), xml.end());
    TestSupport::writeBytes(folder / "config", Content::writeArchive({{Kestra::Pack::keyFor("config/config.xml"), &bytes}}));
}

// A user data folder holding the launcher's file as the launcher writes it: without it the
// game would stop at start-up with a message box, which would wait for a click.
void writeLauncherIni(const std::filesystem::path& dataFolder)
{
    bool created = false;
    ASSERT_TRUE(TestSupport::writeLauncherIni(dataFolder.string() + TestSupport::kSettingsSubfolder, created));
}

// Starts a game program (the built one unless named) with `environment`, in `workingFolder` (its
// own folder, as the launcher does, unless named), with standard error written to `errorFile`
// and standard output to `outputFile` when they are given. The process id, or 0.
pid_t startGame(const std::vector<std::string>& environment, const std::string& errorFile = {},
                const std::string& program = MERIDAN_GAME_PROGRAM, std::filesystem::path workingFolder = {},
                const std::string& outputFile = {})
{
    if (workingFolder.empty())
        workingFolder = std::filesystem::path(program).parent_path();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>("./game"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The game's window once it is shown, or 0 when it is not shown in time.
Window waitForShownWindow(Display* display, XWindowAttributes& attributes)
{
    Window window = 0;
    const bool shown = TestSupport::waitUntil(
        [&] {
            if (!window)
                window = findWindow(display, DefaultRootWindow(display), "MERIDAN\u2122 Velmo Dunmarrow");
            return window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        },
        TestSupport::kStartMs, 50);
    return shown ? window : 0;
}

// Whether the window shows the first screen: its black ground at the corners of its part on the
// screen and above its middle, and the first logo's picture in the middle (a window not drawn yet
// may be black too). Read from the screen: a window made at another size and then resized may
// reach past its edges, and cannot be read itself.
bool showsFirstScreen(Display* display, Window window)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes screen{};
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(display, root, &screen) || !XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
        return false;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + attributes.width, screen.width) - 1;
    const int bottom = std::min(y + attributes.height, screen.height) - 1;
    if (right - left < 100 || bottom - top < 100)
        return false;
    const std::pair<int, int> samples[] = {{left, top}, {(left + right) / 2, top + 100}, {right, bottom}};
    XImage* image = XGetImage(display, root, 0, 0, unsigned(screen.width), unsigned(screen.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool all = true;
    for (const auto& [sx, sy] : samples)
        all = all && (XGetPixel(image, sx, sy) & 0xFFFFFF) == kLogoGround;
    // The middle of the part shown, where the logo stands: some of it lit.
    int lit = 0;
    for (int sy = (top + bottom) / 2 - 40; sy <= (top + bottom) / 2 + 40; sy += 4)
        for (int sx = (left + right) / 2 - 40; sx <= (left + right) / 2 + 40; sx += 4)
            lit += (XGetPixel(image, sx, sy) & 0xFFFFFF) != kLogoGround;
    XDestroyImage(image);
    return all && lit > 20;
}

// The first frames come once start-up (OpenAL's device probe among it) is done.
bool waitForFirstScreen(Display* display, Window window)
{
    return TestSupport::waitUntil([&] { return showsFirstScreen(display, window); }, TestSupport::kStartMs, 50);
}

// The pixels of the middle of the window, where the first logo shows, as the screen shows them;
// empty when they cannot be read.
std::vector<unsigned long> middleOfWindow(Display* display, Window window)
{
    constexpr int kHalf = 48;
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    std::vector<unsigned long> pixels;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2 - kHalf,
                               attributes.height / 2 - kHalf, &x, &y, &child))
        return pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 2 * kHalf, 2 * kHalf, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int row = 0; row < 2 * kHalf; ++row)
        for (int column = 0; column < 2 * kHalf; ++column)
            pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// Waits until the first logo has faded in over the first screen: its picture shows in the middle
// of the window and a look later shows it the same (the fade is over, a second of the frame loop at
// least, however fast or slow the machine draws).
bool waitForFirstLogoShown(Display* display, Window window)
{
    const unsigned long background = kLogoGround;
    std::vector<unsigned long> last;
    return TestSupport::waitUntil(
        [&] {
            std::vector<unsigned long> now = middleOfWindow(display, window);
            const auto picture = std::count_if(now.begin(), now.end(), [&](unsigned long p) { return p != background; });
            const bool shown = picture > long(now.size() / 4) && now == last;
            last = std::move(now);
            return shown;
        },
        TestSupport::kStepMs, 250);
}

// Closes the window the way a window manager does.
void closeWindow(Display* display, Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
}

// The game's log of its last run in a data folder.
std::string runLogIn(const std::filesystem::path& dataFolder, const char* name = "game.log")
{
    const std::vector<uint8_t> bytes = TestSupport::readBytes(dataFolder.string() + TestSupport::kSettingsSubfolder + name);
    return std::string(bytes.begin(), bytes.end());
}

// Waits up to 5 seconds for the game to exit; true when it did, with its status and resource use.
bool waitForExit(ChildGuard& guard, int& status, rusage& usage)
{
    pid_t done = 0;
    TestSupport::waitUntil([&] { return (done = wait4(guard.pid, &status, WNOHANG, &usage)) != 0; }, TestSupport::kStepMs);
    if (done != guard.pid)
        return false;
    guard.pid = 0;
    return true;
}

using TestSupport::OwnXServer;

// An X server of the test's own as the display of the test's connection and of the games it
// starts, whatever display the test was started with.
struct OwnScreen {
    OwnXServer server;
    TestSupport::ScopedVariable variable{"DISPLAY", server.name()};
    // The test's own connection (null when the server did not start), closed before the server goes.
    Display* display = (XSetErrorHandler(ignoreXError), XOpenDisplay(nullptr));
    ~OwnScreen()
    {
        if (display)
            XCloseDisplay(display);
    }
};

TEST(GameProgram, OpensItsWindowShowsTheFirstScreenAndExitsWhenClosed)
{
    const OwnScreen screen;
    ASSERT_NE(screen.display, nullptr) << "could not start a private Xvfb";
    Display* display = screen.display;

    TestSupport::TempFolder home;
    writeLauncherIni(home.path());
    const auto started = Clock::now();
    ChildGuard guard{startGame(environmentWith({{"XDG_DATA_HOME", home.path().string()}}))};
    ASSERT_NE(guard.pid, 0);

    // Found and shown.
    XWindowAttributes attributes{};
    const Window window = waitForShownWindow(display, attributes);
    ASSERT_NE(window, 0u) << "the game window never appeared or was never shown";

    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 768);

    // Wait for the first screen, then let it run until its first logo has faded in, so that its
    // CPU use is measured over the frame loop and not only the start.
    EXPECT_TRUE(waitForFirstScreen(display, window)) << "the window never showed the first screen";
    EXPECT_TRUE(waitForFirstLogoShown(display, window)) << "the first logo never faded in";
    EXPECT_TRUE(showsFirstScreen(display, window));

    closeWindow(display, window);
    int status = 0;
    rusage usage{};
    if (!waitForExit(guard, status, usage))
        FAIL() << "the game did not exit after its window was closed";
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    EXPECT_LT(cpu / wall, 0.75) << "the frame loop used " << cpu << " s of CPU in " << wall << " s";
}

// A machine without a sound card: OpenAL Soft may only use ALSA, and ALSA, given an empty
// configuration, knows no device at all (so the case holds on a machine with a card too).
// Start-up then says in one line that the game runs silent; the sound libraries' own messages
// come only when the user asks OpenAL Soft for a log level.
TEST(GameProgram, StartWithoutASoundDeviceSaysSoInOneLine)
{
    const OwnScreen screen;
    ASSERT_NE(screen.display, nullptr) << "could not start a private Xvfb";
    Display* display = screen.display;
    const std::string silent = "No sound device (There are no sound devices available): the game runs silent\n";

    const struct {
        std::optional<std::string> logLevel;
        bool libraryMessages;
    } cases[] = {{std::nullopt, false}, {"0", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("ALSOFT_LOGLEVEL " + c.logLevel.value_or("unset"));
        TestSupport::TempFolder home;
        writeLauncherIni(home.path());
        std::ofstream(home / "alsa.conf").flush();
        const std::string errorFile = home / "stderr.txt";
        const std::string outputFile = home / "stdout.txt";
        ChildGuard guard{startGame(environmentWith({{"XDG_DATA_HOME", home.path().string()},
                                                    {"ALSOFT_DRIVERS", "alsa"},
                                                    {"ALSA_CONFIG_PATH", home / "alsa.conf"},
                                                    {"ALSOFT_LOGLEVEL", c.logLevel}}),
                                   errorFile, MERIDAN_GAME_PROGRAM, {}, outputFile)};
        ASSERT_NE(guard.pid, 0);
        XWindowAttributes attributes{};
        const Window window = waitForShownWindow(display, attributes);
        ASSERT_NE(window, 0u) << "the game window never appeared or was never shown";
        EXPECT_TRUE(waitForFirstScreen(display, window)) << "the window never showed the first screen";
        closeWindow(display, window);
        int status = 0;
        rusage usage{};
        ASSERT_TRUE(waitForExit(guard, status, usage)) << "the game did not exit after its window was closed";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        std::ifstream in(errorFile);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!c.libraryMessages) {
            EXPECT_EQ(log, silent);
        } else {
            EXPECT_TRUE(log.ends_with(silent)) << log;
            EXPECT_NE(log.find("AL lib: (EE)"), std::string::npos) << log;
            EXPECT_NE(log.find("ALSA lib "), std::string::npos) << log;
        }
        // The game's log holds the same lines, the sound libraries' own among them, with those of
        // standard output (each stream in its order, the two streams' lines in either order).
        std::string kept = runLogIn(home.path());
        const std::vector<uint8_t> printed = TestSupport::readBytes(outputFile);
        std::istringstream outputLines(std::string(printed.begin(), printed.end()));
        for (std::string line; std::getline(outputLines, line);) {
            const size_t at = kept.find(line + "\n");
            ASSERT_NE(at, std::string::npos) << line << " in:\n" << kept;
            kept.erase(at, line.size() + 1);
        }
        EXPECT_EQ(kept, log);
    }
}

// Started from another folder (as "build/run/game" from the repository root), the game reads the
// archives beside it, not those of its working folder, and opens the window they configure.
// The size each window had when it was made, from the root window's creation events (the game
// sets its display mode right after its window opens at the configured size).
std::map<Window, std::pair<int, int>> createdSizes(Display* display)
{
    std::map<Window, std::pair<int, int>> sizes;
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify)
            sizes[event.xcreatewindow.window] = {event.xcreatewindow.width, event.xcreatewindow.height};
    }
    return sizes;
}

// Started from another folder (as "build/run/game" from the repository root), the game reads the
// archives beside it, not those of its working folder: it opens the window their configuration
// asks for and shows its first screen from their atlases and fonts (the working folder holds only
// a configuration, so reading from it would stop the start).
TEST(GameProgram, ReadsTheArchivesBesideItWhateverItsWorkingFolder)
{
    const OwnScreen screen;
    ASSERT_NE(screen.display, nullptr) << "could not start a private Xvfb";
    Display* display = screen.display;

    namespace fs = std::filesystem;
    TestSupport::TempFolder folder;
    writeLauncherIni(folder.path() / "home");
    const std::vector<std::string> environment = environmentWith({{"XDG_DATA_HOME", (folder.path() / "home").string()}});
    writeConfigArchive(folder.path() / "elsewhere", 640, 480);
    fs::create_directories(folder.path() / "copy");
    fs::copy_file(MERIDAN_GAME_PROGRAM, folder.path() / "copy/game");
    const fs::path runFolder = fs::path(MERIDAN_GAME_PROGRAM).parent_path();
    std::ifstream manifest(runFolder / Content::kManifestName);
    for (std::string archive; std::getline(manifest, archive);)
        if (!archive.empty() && archive != "config")
            fs::copy_file(runFolder / archive, folder.path() / "copy" / archive);
    writeConfigArchive(folder.path() / "copy", 800, 600);

    struct Case {
        const char* what;
        std::string program;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {"the built game, with the shipped configuration", MERIDAN_GAME_PROGRAM, {1024, 768}},
        {"a copy of the game beside archives of its own", (folder.path() / "copy/game").string(), {800, 600}},
    };
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        createdSizes(display);
        const fs::path errors = folder.path() / "stderr.txt";
        ChildGuard guard{startGame(environment, errors.string(), c.program, folder.path() / "elsewhere")};
        ASSERT_GT(guard.pid, 0);
        XWindowAttributes attributes{};
        const Window window = waitForShownWindow(display, attributes);
        ASSERT_NE(window, 0u) << "the game window never appeared";
        const auto sizes = createdSizes(display);
        ASSERT_TRUE(sizes.count(window)) << "the game window was not made as a child of the root";
        EXPECT_EQ(sizes.at(window), c.size);
        EXPECT_TRUE(waitForFirstScreen(display, window)) << "the window never showed the first screen";
        closeWindow(display, window);
        int status = 0;
        rusage usage{};
        EXPECT_TRUE(waitForExit(guard, status, usage)) << "the game did not exit after its window was closed";
        const auto bytes = TestSupport::readBytes(errors);
        const std::string said(bytes.begin(), bytes.end());
        EXPECT_EQ(said.find("config/config.xml gives no window size and mode"), std::string::npos) << said;
        EXPECT_EQ(said.find("config/config.xml is missing"), std::string::npos) << said;
        EXPECT_EQ(said.find("Missing or damaged data file"), std::string::npos) << said;
    }
}

// Losing the X server must not leave the game waiting on the dead connection for ever (once it
// spun there at full CPU, deaf to SIGTERM): it leaves at once, saying why.
TEST(GameProgram, StopsWithOneLineWhenItsDisplayGoesAway)
{
    XSetErrorHandler(ignoreXError);
    OwnXServer server;
    ASSERT_FALSE(server.name().empty()) << "could not start a private Xvfb";
    TestSupport::TempFolder home;
    ASSERT_FALSE(home.path().empty());
    const std::string errorFile = home / "stderr.txt";
    writeLauncherIni(home.path());

    const pid_t pid = startGame(environmentWith({{"DISPLAY", server.name()}, {"XDG_DATA_HOME", home.path().string()}}), errorFile);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};

    // In its frame loop: shown and drawing. The test's own connection goes before the server does.
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    const Window window = waitForShownWindow(display, attributes);
    const bool drawing = window && waitForFirstScreen(display, window);
    XCloseDisplay(display);
    ASSERT_TRUE(drawing) << "the game never drew its first frames";
    const auto startUpOutput = std::filesystem::file_size(errorFile);

    ASSERT_TRUE(server.stop());
    int status = 0;
    pid_t done = 0;
    TestSupport::waitUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, TestSupport::kStepMs);
    ASSERT_EQ(done, pid) << "the game was still running long after its display went away";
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
    EXPECT_TRUE(runLogIn(home.path()).ends_with(last)) << "the game's log ends with the line too:\n" << runLogIn(home.path());
}

// A game that dies leaves a trace a player can send: the signal is the last line of its log, which
// the next start keeps as "game.log.old". A stop asked by SIGTERM is noted and the game closes.
TEST(GameProgram, ASignalThatEndsTheGameIsWrittenInItsLog)
{
    const OwnScreen screen;
    ASSERT_NE(screen.display, nullptr) << "could not start a private Xvfb";
    Display* display = screen.display;
    TestSupport::TempFolder home;
    writeLauncherIni(home.path());
    const struct {
        int signal;
        bool dies;  // else the game closes as when its window is closed
        const char* line;
    } cases[] = {
        {SIGSEGV, true, "Stopped by signal 11 (Segmentation fault).\n"},
        {SIGTERM, false, "Asked to stop by signal 15 (Terminated).\n"},
    };
    std::string previousLog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string errorFile = home / "stderr.txt";
        ChildGuard guard{startGame(environmentWith({{"XDG_DATA_HOME", home.path().string()}}), errorFile)};
        ASSERT_NE(guard.pid, 0);
        XWindowAttributes attributes{};
        const Window window = waitForShownWindow(display, attributes);
        ASSERT_NE(window, 0u) << "the game window never appeared or was never shown";
        ASSERT_TRUE(waitForFirstScreen(display, window)) << "the window never showed the first screen";
        kill(guard.pid, c.signal);
        int status = 0;
        rusage usage{};
        ASSERT_TRUE(waitForExit(guard, status, usage)) << "the game did not end after the signal";
        if (c.dies) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        const std::string log = runLogIn(home.path());
        if (c.dies) {
            EXPECT_TRUE(log.ends_with(c.line)) << log;
        } else {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
        const std::vector<uint8_t> said = TestSupport::readBytes(errorFile);
        EXPECT_NE(std::string(said.begin(), said.end()).find(c.line), std::string::npos) << "and on standard error";
        if (!previousLog.empty()) {
            EXPECT_EQ(runLogIn(home.path(), "game.log.old"), previousLog) << "the run before is kept";
        }
        previousLog = log;
    }
}

// Without a display SDL would fall back to a driver that shows nothing, and the game would run
// unseen for ever: it must refuse to start instead.
TEST(GameProgram, RefusesToStartWithoutADisplay)
{
    // A display number far above those the X servers of tests running beside this one take (they
    // take the lowest free one): a stopped server's own number may be taken again at once.
    const std::string unserved = ":" + std::to_string(50000 + getpid() % 10000);
    const struct {
        const char* name;
        std::optional<std::string> display;
    } cases[] = {
        {"no DISPLAY", std::nullopt},
        {"a DISPLAY no server answers", unserved},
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
        int status = 0;
        pid_t done = 0;
        TestSupport::waitUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, TestSupport::kStartMs);
        ASSERT_EQ(done, pid) << "the game was still running long after starting without a display";
        guard.pid = 0;
        ASSERT_TRUE(WIFEXITED(status)) << "the game died of signal " << WTERMSIG(status);
        EXPECT_NE(WEXITSTATUS(status), 0);
        const std::vector<uint8_t> bytes = TestSupport::readBytes(errorFile);
        const std::string said(bytes.begin(), bytes.end());
        EXPECT_NE(said.find("no display"), std::string::npos) << said;
    }
}

}  // namespace
