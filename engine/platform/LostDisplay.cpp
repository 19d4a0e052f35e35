// Stopping the program at once when its X display connection is lost.
#include "engine/platform/LostDisplay.h"

#include "engine/platform/RunLog.h"

#include <X11/Xlib.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Kestra::Platform {

namespace {

constexpr int kLostDisplayStatus = 1;
// X servers listen on "/tmp/.X11-unix/X<n>" (or the abstract name of that path) and TCP port 6000 + n.
constexpr char kXSocketFolder[] = "/.X11-unix/X";
constexpr int kFirstXPort = 6000;
constexpr int kLastXPort = 6063;
constexpr int kHighestDescriptor = 1024;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS};

bool watching = false;
const char* lostLine = "";
XIOErrorHandler previousHandler = nullptr;
struct sigaction previousActions[std::size(kCrashSignals)];

[[noreturn]] void leave()
{
    const ssize_t written = write(STDERR_FILENO, lostLine, strlen(lostLine));
    (void)written;
    // The line, and what came before it, into the run's log before the process goes.
    flushRunLog();
    _exit(kLostDisplayStatus);
}

// Xlib calls this for any of the process's connections, from whichever thread found it dead, and
// Xlib must not be called again: write the line and leave without exit handlers.
[[noreturn]] int onLostDisplay(::Display*)
{
    leave();
}

void onCrash(int signal, siginfo_t* info, void*)
{
    if (lostXConnection())
        leave();
    // Not ours: the handler the signal had before takes it, when the faulting instruction runs
    // again, or at once for a signal that was sent.
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    if (info && info->si_code <= 0)
        raise(signal);
}

bool isXServerAddress(const sockaddr_storage& address, socklen_t length)
{
    if (address.ss_family == AF_UNIX) {
        const auto& local = reinterpret_cast<const sockaddr_un&>(address);
        const size_t pathLength = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
        // An abstract name starts with a zero byte; search the bytes whatever they hold.
        return pathLength > 0 &&
               memmem(local.sun_path, pathLength, kXSocketFolder, sizeof kXSocketFolder - 1) != nullptr;
    }
    int port = 0;
    if (address.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    else if (address.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return port >= kFirstXPort && port <= kLastXPort;
}

}  // namespace

bool lostXConnection()
{
    for (int fd = 0; fd < kHighestDescriptor; ++fd) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || !isXServerAddress(peer, length))
            continue;
        pollfd probe{fd, POLLRDHUP, 0};
        if (poll(&probe, 1, 0) == 1 && (probe.revents & (POLLHUP | POLLRDHUP | POLLERR)))
            return true;
    }
    return false;
}

void watchForLostDisplay(const char* line)
{
    if (watching)
        return;
    lostLine = line;
    previousHandler = XSetIOErrorHandler(onLostDisplay);
    struct sigaction crash {};
    crash.sa_sigaction = onCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO | SA_NODEFER;
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &crash, &previousActions[i]);
    watching = true;
}

void stopWatchingForLostDisplay()
{
    if (!watching)
        return;
    XSetIOErrorHandler(previousHandler);
    previousHandler = nullptr;
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &previousActions[i], nullptr);
    watching = false;
}

}  // namespace Kestra::Platform
