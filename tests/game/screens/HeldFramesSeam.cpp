// The frame hold of the game's test build: the frame that first shows something new waits before its swap while a test types ahead.
//
// Linked with the game's own main into the program game_held_frames, which only tests start. A test
// names a folder in MERIDAN_HOLD_FRAME and makes the file "hold" in it: the next frame that first
// shows something new (a card, a screen, a pop-up menu) takes "hold" away, makes "held" and waits
// before its swap until the test makes "release" (it takes both away and goes on; after two minutes
// it goes on by itself). Without the variable, or without "hold", no frame waits.
#include "engine/platform/LogSink.h"
#include "engine/platform/Presentation.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

void makeFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        close(fd);
}

const char* holdFolder()
{
    static const char* const folder = std::getenv("MERIDAN_HOLD_FRAME");
    return folder;
}

void holdFrameWhileAsked()
{
    const std::string hold = std::string(holdFolder()) + "/hold";
    const std::string held = std::string(holdFolder()) + "/held";
    const std::string release = std::string(holdFolder()) + "/release";
    if (unlink(hold.c_str()) != 0)
        return;
    makeFile(held);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!exists(release) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!exists(release))
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "A frame held before its swap went on after two minutes without a release\n");
    unlink(release.c_str());
    unlink(held.c_str());
}

// Set before main runs, once the environment names a folder.
[[maybe_unused]] const bool holdSet = [] {
    if (holdFolder() && *holdFolder())
        Kestra::Platform::setSwapHold(&holdFrameWhileAsked);
    return true;
}();

}  // namespace
