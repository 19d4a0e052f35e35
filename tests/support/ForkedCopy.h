// A second copy of the test process (a fork) that runs the steps it was made with on the parent's word, one at a time, as a second copy of the game runs beside the first on one folder.
#pragma once
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace TestSupport {

// From the fork on the copy's memory is its own: what a step changes (singletons, settings read at
// its start) stays in the copy for its next steps and never reaches the parent. Each step gives
// back a number; the copy ends with _exit, so none of the parent's destructors run in it (a
// temporary folder is removed by the parent alone). Fork before anything of the parent holds a
// file open that the copy is to open on its own, and while the parent runs no other thread: a
// thread starting or allocating at the fork may hold a lock of the allocator (the sanitizers'
// allocator is not made ready for a fork), which the copy then waits for forever. A copy ends
// with the parent, so a test program that ends (its watchdog, a crash) leaves none behind holding
// its output open.
class ForkedCopy {
public:
    using Step = std::function<int()>;
    // What result() gives when the copy has gone without answering.
    static constexpr int kGone = -1000;

    explicit ForkedCopy(std::vector<Step> steps)
    {
        // A copy that has ended (killed, say) is told to end all the same: the write fails
        // instead of ending this process.
        std::signal(SIGPIPE, SIG_IGN);
        int toCopy[2], fromCopy[2];
        if (::pipe(toCopy) != 0)
            return;
        if (::pipe(fromCopy) != 0) {
            ::close(toCopy[0]);
            ::close(toCopy[1]);
            return;
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toCopy[1]);
            ::close(fromCopy[0]);
            endWithParent(parent);
            int32_t step = 0;
            while (::read(toCopy[0], &step, sizeof step) == sizeof step && step >= 0 && size_t(step) < steps.size()) {
                const int32_t result = steps[size_t(step)]();
                // Again after each step: a step that changes the copy's user (becomes a player)
                // clears the signal.
                endWithParent(parent);
                if (::write(fromCopy[1], &result, sizeof result) != sizeof result)
                    break;
            }
            ::_exit(0);
        }
        ::close(toCopy[0]);
        ::close(fromCopy[1]);
        commands_ = toCopy[1];
        results_ = fromCopy[0];
        if (pid_ < 0) {
            ::close(commands_);
            ::close(results_);
            commands_ = results_ = -1;
        }
    }
    ~ForkedCopy()
    {
        if (commands_ >= 0) {
            const int32_t end = -1;
            [[maybe_unused]] const ssize_t sent = ::write(commands_, &end, sizeof end);
            ::close(commands_);
        }
        if (results_ >= 0)
            ::close(results_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    ForkedCopy(const ForkedCopy&) = delete;
    ForkedCopy& operator=(const ForkedCopy&) = delete;

    bool ok() const { return pid_ > 0; }
    // Starts a step in the copy; result() waits for its number.
    void start(size_t step)
    {
        const int32_t index = int32_t(step);
        if (commands_ < 0 || ::write(commands_, &index, sizeof index) != sizeof index)
            broken_ = true;
    }
    // Whether the step started has given its number (without waiting).
    bool done() const
    {
        pollfd ready{results_, POLLIN, 0};
        return results_ < 0 || broken_ || ::poll(&ready, 1, 0) == 1;
    }
    int result()
    {
        int32_t value = 0;
        if (broken_ || results_ < 0 || ::read(results_, &value, sizeof value) != sizeof value)
            return kGone;
        return value;
    }
    // A step run to its end.
    int run(size_t step)
    {
        start(step);
        return result();
    }
    // Waits until the copy has stopped itself (raise(SIGSTOP) in a step); false when it ended.
    bool waitStopped()
    {
        int status = 0;
        pid_t got = -1;
        do
            got = ::waitpid(pid_, &status, WUNTRACED);
        while (got < 0 && errno == EINTR);
        return got == pid_ && WIFSTOPPED(status);
    }
    // A copy that stopped itself goes on.
    void resume() { ::kill(pid_, SIGCONT); }

private:
    // The copy is killed when the parent ends; one whose parent has already ended ends now.
    static void endWithParent(pid_t parent)
    {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(1);
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int results_ = -1;
    bool broken_ = false;
};

}  // namespace TestSupport
