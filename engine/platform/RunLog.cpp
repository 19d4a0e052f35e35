// The run's log: the pipes at the standard streams, the thread that copies them, the size bound and the signal handlers.
#include "engine/platform/RunLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Kestra::Platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kEndingSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalSlots = 65;
constexpr size_t kLineLength = 128;
constexpr size_t kChunk = 4096;
// How long a flush waits for a chunk the thread is copying, in steps of a millisecond.
constexpr int kBusyWaitSteps = 200;
constexpr size_t kAltStackSize = 64 * 1024;

struct PreparedLine {
    char text[kLineLength] = {};
    size_t length = 0;
};

// What the signal handlers read is in place before they are installed; they touch only atomics,
// file descriptors and these prepared texts.
std::atomic<bool> gRunning{false};
pid_t gOwner = 0;
std::atomic<int> gFile{-1};
std::atomic<int> gFirst[2] = {-1, -1};  // the standard output and error the program was started with
int gPipes[2] = {-1, -1};               // the read ends of the pipes at descriptors 1 and 2
int gWake[2] = {-1, -1};                // a byte here asks the thread to finish
size_t gLimit = 0;
std::atomic<size_t> gWritten{0};
std::atomic<bool> gPaused{false};  // a flush is reading the pipes: the thread reads nothing meanwhile
std::atomic<bool> gBusy{false};    // the thread holds a chunk it has not written yet
PreparedLine gFullLine;
PreparedLine gSignalLines[kSignalSlots];
struct sigaction gPrevious[kSignalSlots];
pthread_t gThread{};
alignas(16) char gAltStack[kAltStackSize];

// Whether all of it was written (false at once without a descriptor).
bool writeAll(int fd, const char* data, size_t size)
{
    if (fd < 0)
        return false;
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= size_t(done);
    }
    return true;
}

void pauseBriefly()
{
    const timespec step{0, 1000 * 1000};
    nanosleep(&step, nullptr);
}

// Output into the file up to the limit; the first chunk that does not fit is cut there and
// followed by the line that says so (one chunk only: each takes its bytes from one counter, and
// only one finds it at or below the limit with too little room).
void appendToFile(const char* data, size_t size)
{
    const int file = gFile.load();
    if (file < 0 || size == 0)
        return;
    const size_t before = gWritten.fetch_add(size);
    if (before > gLimit)
        return;
    const size_t room = gLimit - before;
    if (size <= room) {
        writeAll(file, data, size);
        return;
    }
    writeAll(file, data, room);
    writeAll(file, gFullLine.text, gFullLine.length);
}

void copyOut(int stream, const char* data, size_t size)
{
    appendToFile(data, size);
    // Nobody reads there any more (a closed pipe, a terminal gone): the file goes on alone.
    if (!writeAll(gFirst[stream].load(), data, size))
        gFirst[stream].store(-1);
}

// Copies what the pipe holds now; false once it is closed at its other end.
bool drainPipe(int stream)
{
    char chunk[kChunk];
    for (;;) {
        const ssize_t got = ::read(gPipes[stream], chunk, sizeof chunk);
        if (got > 0) {
            copyOut(stream, chunk, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got != 0;
    }
}

void writeLine(const PreparedLine& line)
{
    writeAll(gFile.load(), line.text, line.length);
    writeAll(gFirst[1].load(), line.text, line.length);
}

void* copyStreams(void*)
{
    pollfd watched[3] = {{gPipes[0], POLLIN, 0}, {gPipes[1], POLLIN, 0}, {gWake[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(watched, 3, -1) < 0) {
            if (errno != EINTR)
                break;
            continue;
        }
        if (watched[2].revents != 0)
            break;
        // A flush may be reading the pipes: either it sees this thread busy and waits for the
        // chunk, or this thread sees it and leaves the pipes to it.
        gBusy.store(true);
        if (gPaused.load()) {
            gBusy.store(false);
            pauseBriefly();
            continue;
        }
        for (int stream = 0; stream < 2; ++stream) {
            if (watched[stream].fd >= 0 && watched[stream].revents != 0 && !drainPipe(stream)) {
                watched[stream].fd = -1;
                --open;
            }
        }
        gBusy.store(false);
    }
    // Asked to finish, or both pipes closed: what is left in them, then done.
    for (int stream = 0; stream < 2; ++stream)
        if (watched[stream].fd >= 0)
            drainPipe(stream);
    return nullptr;
}

void flushFromHere()
{
    if (!gRunning.load() || getpid() != gOwner)
        return;
    gPaused.store(true);
    for (int step = 0; step < kBusyWaitSteps && gBusy.load(); ++step)
        pauseBriefly();
    drainPipe(0);
    drainPipe(1);
}

void onFatalSignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    flushFromHere();
    writeLine(gSignalLines[signal]);
    // The action the signal had before: a sent signal is raised again, a fault comes again when
    // its instruction runs again.
    sigaction(signal, &gPrevious[signal], nullptr);
    if (!info || info->si_code <= 0)
        raise(signal);
    errno = savedErrno;
}

void onEndingSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    flushFromHere();
    writeLine(gSignalLines[signal]);
    gPaused.store(false);
    const struct sigaction& previous = gPrevious[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            errno = savedErrno;
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        errno = savedErrno;
        return;
    }
    sigaction(signal, &previous, nullptr);
    raise(signal);
    errno = savedErrno;
}

void prepare(PreparedLine& line, const char* format, long number, const char* name)
{
    const int length = std::snprintf(line.text, sizeof line.text, format, number, name);
    line.length = length < 0 ? 0 : std::min(size_t(length), sizeof line.text - 1);
}

void install(int signal, void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &gPrevious[signal]);
}

// A stack overflow leaves the faulting thread no stack to run the handler on: the main thread
// gets a stack of the handlers' own, unless one is set already.
void useAltStack()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    stack_t own{};
    own.ss_sp = gAltStack;
    own.ss_size = sizeof gAltStack;
    sigaltstack(&own, nullptr);
}

void refuse(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "The log file %s could not be made (%s): the output goes only where it went before\n", path.c_str(),
                 why.c_str());
    std::fflush(stderr);
}

// How many copies running at once get a log of their own ("game.log", "game.2.log" ...).
constexpr int kMaxLogNames = 32;
// How often a name is tried again when another start changed what stands there meanwhile.
constexpr int kClaimAttempts = 4;

// The log's name for the `copy`th copy running at once: the first's is the path itself, the
// next's have the number before the extension ("game.2.log").
std::string logName(const std::string& path, int copy)
{
    if (copy <= 1)
        return path;
    const std::string number = "." + std::to_string(copy);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= nameStart)
        return path + number;
    return path.substr(0, dot) + number + path.substr(dot);
}

// A running copy holds its log (flock) for as long as it runs; whether another process holds
// this open file. A file system without these locks holds nothing.
bool heldByARunningCopy(int file)
{
    if (::flock(file, LOCK_EX | LOCK_NB) == 0)
        return false;
    return errno == EWOULDBLOCK;
}

enum class Claim { Made, HeldByARunningCopy, Refused };

// A new, empty file at `path`, held before it takes its place (made under a name of this
// process's own and linked there), so that no other start ever finds it there unheld; -1 with
// EEXIST when something came there meanwhile.
int placeHeldFile(const std::string& path)
{
    // A suffix of its own: no sweep of the saves' temporaries takes it for one of theirs.
    const std::string own = path + "." + std::to_string(::getpid()) + ".claim";
    ::unlink(own.c_str());
    const int file = ::open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0)
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ::flock(file, LOCK_EX | LOCK_NB);
    const bool linked = ::link(own.c_str(), path.c_str()) == 0;
    const int error = errno;
    ::unlink(own.c_str());
    if (linked)
        return file;
    ::close(file);
    // A file system without hard links: made in place, held a moment after.
    if (error != EEXIST) {
        const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made >= 0)
            ::flock(made, LOCK_EX | LOCK_NB);
        return made;
    }
    errno = EEXIST;
    return -1;
}

// Makes the log at `path` for this run, held while it runs: the log there before is renamed to
// `path` + ".old" unless a running copy holds it (then HeldByARunningCopy: the copy's log is
// never moved). Whatever else stands at the name (a link too) is renamed, not followed.
Claim claimLog(const std::string& path, int& file, std::string& why)
{
    const std::string old = path + ".old";
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        struct stat there {};
        if (::lstat(path.c_str(), &there) == 0) {
            int before = -1;
            if (S_ISREG(there.st_mode)) {
                before = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                struct stat opened {};
                if (before >= 0 && (::fstat(before, &opened) != 0 || opened.st_ino != there.st_ino ||
                                    opened.st_dev != there.st_dev)) {
                    ::close(before);
                    continue;
                }
                if (before >= 0 && heldByARunningCopy(before)) {
                    ::close(before);
                    return Claim::HeldByARunningCopy;
                }
            }
            // Renamed while held by this start: no other start takes it meanwhile.
            const bool renamed = ::rename(path.c_str(), old.c_str()) == 0;
            if (!renamed && before >= 0 && ::ftruncate(before, 0) == 0) {
                // Not renamed (a folder at the old one's name, say): written over, held.
                file = before;
                return Claim::Made;
            }
            if (before >= 0)
                ::close(before);
            if (!renamed) {
                why = "something that is not a log file is in the way";
                return Claim::Refused;
            }
        } else if (errno != ENOENT) {
            why = std::strerror(errno);
            return Claim::Refused;
        }
        file = placeHeldFile(path);
        if (file >= 0)
            return Claim::Made;
        if (errno != EEXIST) {
            why = std::strerror(errno);
            return Claim::Refused;
        }
    }
    why = "other starts keep changing what stands at its name";
    return Claim::Refused;
}

// This run's log file, new and empty, or -1 with the reason; `made` is its path: the first of
// the names that no running copy holds.
int makeFile(const std::string& path, std::string& made, std::string& why)
{
    for (int copy = 1; copy <= kMaxLogNames; ++copy) {
        made = logName(path, copy);
        int file = -1;
        switch (claimLog(made, file, why)) {
        case Claim::Made: return file;
        case Claim::Refused: return -1;
        case Claim::HeldByARunningCopy: break;
        }
    }
    made = path;
    why = "as many copies as it has names for are running";
    return -1;
}

}  // namespace

bool startRunLog(const std::string& path, size_t limit)
{
    if (gRunning.load())
        return true;
    std::string why;
    std::string made;
    const int file = makeFile(path, made, why);
    if (file < 0) {
        refuse(made, why);
        return false;
    }
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(gWake, O_CLOEXEC) != 0) {
        const std::string reason = std::strerror(errno);
        for (int fd : {out[0], out[1], err[0], err[1], gWake[0], gWake[1], file})
            if (fd >= 0)
                ::close(fd);
        gWake[0] = gWake[1] = -1;
        refuse(made, reason);
        return false;
    }
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    gFirst[0].store(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
    gFirst[1].store(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    gPipes[0] = out[0];
    gPipes[1] = err[0];
    gFile.store(file);
    gLimit = limit;
    gWritten.store(0);
    gOwner = getpid();
    prepare(gFullLine, "\nThe log stops here: it reached its limit of %ld bytes.\n", long(limit), "");
    for (int signal : kFatalSignals)
        prepare(gSignalLines[signal], "Stopped by signal %ld (%s).\n", signal, strsignal(signal));
    for (int signal : kEndingSignals)
        prepare(gSignalLines[signal], "Asked to stop by signal %ld (%s).\n", signal, strsignal(signal));

    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[1]);
    ::close(err[1]);
    // Each line of standard output reaches the log as it is written, not at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    gRunning.store(true);

    // The thread starts with every signal blocked: the program's own threads take them.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const int started = pthread_create(&gThread, nullptr, copyStreams, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (started != 0) {
        gRunning.store(false);
        ::dup2(gFirst[0].load(), STDOUT_FILENO);
        ::dup2(gFirst[1].load(), STDERR_FILENO);
        gFile.store(-1);
        for (int fd : {out[0], err[0], gWake[0], gWake[1], file})
            ::close(fd);
        refuse(made, std::strerror(started));
        return false;
    }
    if (made != path)
        std::fprintf(stderr, "Another copy is writing %s: this run's log is %s\n", path.c_str(), made.c_str());
    useAltStack();
    for (int signal : kFatalSignals)
        install(signal, onFatalSignal);
    std::atexit(stopRunLog);
    return true;
}

void watchEndingSignals()
{
    if (!gRunning.load())
        return;
    for (int signal : kEndingSignals) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0)
            continue;
        const bool ignored = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
        const bool ours = (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == onEndingSignal;
        if (!ignored && !ours)
            install(signal, onEndingSignal);
    }
}

void flushRunLog()
{
    flushFromHere();
}

void stopRunLog()
{
    if (getpid() != gOwner || !gRunning.exchange(false))
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    for (int stream = 0; stream < 2; ++stream) {
        const int target = stream == 0 ? STDOUT_FILENO : STDERR_FILENO;
        int first = gFirst[stream].load();
        if (first < 0)
            first = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(first, target);
    }
    const char wake = 1;
    writeAll(gWake[1], &wake, 1);
    pthread_join(gThread, nullptr);
    const int file = gFile.exchange(-1);
    ::close(file);
    for (int* fd : {&gPipes[0], &gPipes[1], &gWake[0], &gWake[1]}) {
        ::close(*fd);
        *fd = -1;
    }
}

}  // namespace Kestra::Platform
