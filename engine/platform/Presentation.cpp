// The count of frames presented and the test's hold on a frame's swap, through files of a folder.
#include "engine/platform/Presentation.h"

#include "engine/platform/Clock.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/WindowShell.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace Kestra::Platform {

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

}  // namespace

uint64_t framesPresented()
{
    return windowState().framesPresented;
}

void framePresented()
{
    ++windowState().framesPresented;
    windowState().showsSomethingNew = false;
    windowState().lastPresentedAtMs = systemClock().tickCount();
}

uint32_t lastFramePresentedAtMs()
{
    return windowState().lastPresentedAtMs;
}

uint32_t nowMs()
{
    return systemClock().tickCount();
}

void frameShowsSomethingNew()
{
    windowState().showsSomethingNew = true;
}

bool frameShowsSomethingNewNow()
{
    return windowState().showsSomethingNew;
}

void holdBeforeSwap()
{
    static const char* const folder = std::getenv("MERIDAN_HOLD_FRAME");
    if (!windowState().showsSomethingNew || !folder || !*folder)
        return;
    const std::string hold = std::string(folder) + "/hold";
    const std::string held = std::string(folder) + "/held";
    const std::string release = std::string(folder) + "/release";
    if (unlink(hold.c_str()) != 0)
        return;
    makeFile(held);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!exists(release) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!exists(release))
        logf(LogStream::Error, "A frame held before its swap went on after two minutes without a release\n");
    unlink(release.c_str());
    unlink(held.c_str());
}

}  // namespace Kestra::Platform
