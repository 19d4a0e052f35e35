// The real game as a program under an X server of the test's own, driven by xdotool: its window read back as a frame and probed, keys and clicks, its run folder and data folder.
#pragma once
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/support/Processes.h"
#include "tests/support/Screen.h"

// GoogleTest before Xlib, whose macros (None, Success) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace ProgramKit {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Probe {
    int x;
    int y;
    TestSupport::Rgb colour;
    bool equal = true;  // false: the pixel must differ from the colour
};

// The game's window: read back, probed and saved as PNGs under `folder`, given keys and clicks.
class GameWindow {
public:
    GameWindow(std::string id, fs::path folder) : id(std::move(id)), folder(std::move(folder)), display(XOpenDisplay(nullptr))
    {
        fs::create_directories(this->folder);
    }
    ~GameWindow()
    {
        if (display)
            XCloseDisplay(display);
    }
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Three keys, each skipping one of the three logos.
    void skipLogos() const
    {
        for (int i = 0; i < 3; ++i) {
            key("space");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    // The window's 1024 x 768 pixels as the screen shows them; empty when it cannot be read.
    TestSupport::Frame capture() const
    {
        TestSupport::Frame frame;
        if (!display)
            return frame;
        const Window root = DefaultRootWindow(display);
        Window child = 0;
        int x = 0;
        int y = 0;
        if (!XTranslateCoordinates(display, Window(std::stoul(id)), root, 0, 0, &x, &y, &child))
            return frame;
        XImage* image = XGetImage(display, root, x, y, 1024, 768, AllPlanes, ZPixmap);
        if (!image)
            return frame;
        frame.width = 1024;
        frame.height = 768;
        frame.pixels.resize(size_t(1024 * 768 * 4));
        for (int row = 0; row < 768; ++row)
            for (int column = 0; column < 1024; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                uint8_t* out = &frame.pixels[size_t((row * 1024 + column) * 4)];
                out[0] = uint8_t(pixel >> 16);
                out[1] = uint8_t(pixel >> 8);
                out[2] = uint8_t(pixel);
                out[3] = 255;
            }
        XDestroyImage(image);
        return frame;
    }
    static bool near(const TestSupport::Rgb& c, const TestSupport::Rgb& colour, int tolerance = 8)
    {
        return std::abs(c.r - colour.r) <= tolerance && std::abs(c.g - colour.g) <= tolerance &&
               std::abs(c.b - colour.b) <= tolerance;
    }
    static bool matches(const TestSupport::Frame& frame, const std::vector<Probe>& probes)
    {
        if (frame.pixels.empty())
            return false;
        for (const Probe& probe : probes)
            if (near(frame.at(probe.x, probe.y), probe.colour) != probe.equal)
                return false;
        return true;
    }
    void save(const TestSupport::Frame& frame, const std::string& step) const
    {
        frame.savePng((folder / (step + ".png")).string());
    }
    // Waits up to `seconds` for the probes to hold; saves the window as <step>.png either way.
    bool waitFor(const std::vector<Probe>& probes, const std::string& step, int seconds = 20) const
    {
        return waitForAny({probes}, step, seconds) == 0;
    }
    // Waits up to `seconds` until one of the probe sets holds; its index, or -1. Saves the window.
    int waitForAny(const std::vector<std::vector<Probe>>& sets, const std::string& step, int seconds = 20) const
    {
        TestSupport::Frame frame;
        const auto start = Clock::now();
        int found = -1;
        // At least one look, even with no time to wait.
        do {
            frame = capture();
            for (size_t i = 0; i < sets.size() && found < 0; ++i)
                if (matches(frame, sets[i]))
                    found = int(i);
            if (found < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (found < 0 && Clock::now() - start < std::chrono::seconds(seconds));
        save(frame, step);
        return found;
    }
    void key(const std::string& name) const
    {
        TestSupport::commandOutput("xdotool windowfocus --sync " + id + " key --window " + id + " " + name);
    }
    // The pointer out of the way of the probes.
    void park() const
    {
        TestSupport::commandOutput("xdotool mousemove --window " + id + " 400 740");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // Button 1 is the left one, 3 the right.
    void click(int x, int y, int button = 1) const
    {
        TestSupport::commandOutput("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        TestSupport::commandOutput("xdotool mousemove --window " + id + " " + std::to_string(x + 1) + " " + std::to_string(y));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        TestSupport::commandOutput("xdotool click --window " + id + " " + std::to_string(button));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    std::string id;
    fs::path folder;

private:
    Display* display;
};

// The status of a child or adopted descendant, or -1 when it has not ended within the time.
inline int waitForExit(pid_t pid, int seconds)
{
    int status = 0;
    for (int waited = 0; waited < seconds * 50; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// The game and its archives linked into a work folder, with a private data folder.
class GameRun {
public:
    explicit GameRun(const fs::path& runDir)
    {
        fs::create_directories(run);
        for (const auto& entry : fs::directory_iterator(runDir))
            fs::create_symlink(entry.path(), run / entry.path().filename());
    }
    fs::path dataFolder() const { return work.Path() / "data"; }
    fs::path gameFolder() const { return dataFolder() / "My Games/MERIDAN Velmo Dunmarrow Demo"; }
    std::vector<std::string> environment() const
    {
        return {"XDG_DATA_HOME=" + dataFolder().string(), "SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null",
                "LIBGL_ALWAYS_SOFTWARE=1"};
    }
    pid_t startGame() const { return TestSupport::spawnProgram({(run / "game").string()}, environment(), run); }
    // The game's window id, empty when none shows within a minute (a loaded machine starts the
    // game slowly).
    static std::string gameWindow()
    {
        std::string window;
        for (int i = 0; i < 600 && window.empty(); ++i) {
            // The game's own title: "MERIDAN" with a trade mark sign.
            window = TestSupport::commandOutput("xdotool search --onlyvisible --name '^MERIDAN.+ Velmo Dunmarrow$' | head -1");
            if (window.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return window;
    }

    LauncherTest::WorkFolder work;
    fs::path run = work.Path() / "run";
};

}  // namespace ProgramKit
