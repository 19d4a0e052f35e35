// Stopping the program at once when its X display connection is lost.
#include "engine/platform/LostDisplay.h"

#include <X11/Xlib.h>

#include <unistd.h>

namespace Kestra::Platform {

namespace {

constexpr char kLostDisplayLine[] = "Lost the connection to the display: the game stops\n";
constexpr int kLostDisplayStatus = 1;

bool watching = false;
XIOErrorHandler previousHandler = nullptr;

// Xlib calls this for any of the process's connections, from whichever thread found it dead, and
// Xlib must not be called again: write the line and leave without exit handlers.
[[noreturn]] int onLostDisplay(::Display*)
{
    const ssize_t written = write(STDERR_FILENO, kLostDisplayLine, sizeof kLostDisplayLine - 1);
    (void)written;
    _exit(kLostDisplayStatus);
}

}  // namespace

void watchForLostDisplay()
{
    if (watching)
        return;
    previousHandler = XSetIOErrorHandler(onLostDisplay);
    watching = true;
}

void stopWatchingForLostDisplay()
{
    if (!watching)
        return;
    XSetIOErrorHandler(previousHandler);
    previousHandler = nullptr;
    watching = false;
}

}  // namespace Kestra::Platform
