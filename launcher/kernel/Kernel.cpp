// error.log, warnings, fatal errors and assertion failures, reallocation and the memory report.
#include "launcher/kernel/kernelarray"

#include "engine/platform/OwnedMessageBox.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t MESSAGE_SIZE = 1024;

std::mutex gLogLock;
bool gLogStarted = false;  // the first successful open of this run has emptied error.log
std::mutex gReallocLock;
KernelBoxHook gBoxHook = nullptr;
KernelTerminateHook gTerminateHook = nullptr;

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// Whether a debugger traces the launcher now ("TracerPid" of /proc/self/status is not 0).
bool DebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            attached = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

void ToStderr(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// Stands in for the debugger output stream: the standard error of a launcher a debugger traces.
// Without a debugger the warnings go only to error.log, so the terminal a player started the
// launcher from stays quiet, as the debugger output stays unseen without a debugger.
void DebugOutput(const char* text)
{
    if (DebuggerAttached())
        ToStderr(text);
}

std::string Format(const char* format, va_list args)
{
    char buffer[MESSAGE_SIZE];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

void ShowBox(const char* caption, const char* text)
{
    if (gBoxHook) {
        gBoxHook(caption, text);
        return;
    }
    // Without a display SDL's box fails at once; the text is on stderr already.
    Kestra::Platform::showOwnedSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text);
}

}  // namespace

void KernelLog(const char* text)
{
    std::lock_guard<std::mutex> lock(gLogLock);
    // Empty the log once per run; after that always append, so a failed open never loses lines.
    // O_NONBLOCK: a pipe of that name with no reader fails at once instead of waiting for one, and
    // only a regular file is written to.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (gLogStarted ? O_APPEND : O_TRUNC);
    const int fd = open("error.log", flags, 0644);
    if (fd < 0)
        return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    gLogStarted = true;
    WriteAll(fd, text, std::strlen(text));
    close(fd);
}

void KernelWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    const std::string line = "WARNING: " + message + "\n";
    DebugOutput(line.c_str());
    KernelLog(line.c_str());
}

void KernelDebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    const std::string line = message + "\n";
    DebugOutput(line.c_str());
    KernelLog(line.c_str());
}

// Logs the failed check, shows it in the box and ends the launcher with status 3.
void KernelAssertFail(const char* expression, const char* file, int line)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(SDL_ENABLE);
    // A fatal error's lines reach the terminal with or without a debugger: without a display the
    // box below cannot be shown.
    const std::string head = std::string("ERROR\n") + expression + "\n";
    ToStderr(head.c_str());
    KernelLog(head.c_str());
    char where[MESSAGE_SIZE];
    std::snprintf(where, sizeof where, "%s(%d) : Failed\nERROR\n", file, line);
    ToStderr(where);
    KernelLog(where);
    KernelLog("\n");
    const std::string box = std::string(expression) + "\n" + file + "(" + std::to_string(line) + ")";
    ShowBox("ERROR", box.c_str());
    if (gTerminateHook)
        gTerminateHook();
    if (DebuggerAttached())
        std::raise(SIGTRAP);
    std::_Exit(3);
}

void KernelFatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = Format(format, args);
    va_end(args);
    // A failed check of the message with no source file and line 0: the box reads the message,
    // a line break and "(0)".
    KernelAssertFail(message.c_str(), "", 0);
}

void* KernelRealloc(void* old, size_t size)
{
    std::lock_guard<std::mutex> lock(gReallocLock);
    void* block = std::realloc(old, size == 0 ? 1 : size);
    if (!block)
        KernelFatal("Out of memory");
    return block;
}

void KernelMemoryReport()
{
    KernelWarning("KERNEL MEMORY CHECKING IS **OFF**");
}

void KernelMessageBox(const char* caption, const char* text)
{
    DebugOutput((std::string(caption) + ": " + text + "\n").c_str());
    ShowBox(caption, text);
}

void KernelSetBoxHook(KernelBoxHook hook)
{
    gBoxHook = hook;
}

void KernelSetTerminateHook(KernelTerminateHook hook)
{
    gTerminateHook = hook;
}
