// An X server (Xvfb) of a test's own, on a free display number that -displayfd picks, stopped when it
// goes; and one that DISPLAY names while it lives.
#pragma once
#include "tests/support/Deadlines.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace TestSupport {

class OwnXServer {
public:
    explicit OwnXServer(const char* screen = "1024x768x24")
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
        // -noreset: by default Xvfb resets when its last client leaves, and a client that connects
        // during the reset is refused (seen as a game started a second time, or a program started
        // right after an xdotool call, that finds no display on a loaded machine).
        const char* argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                              "-noreset", nullptr};
        const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!spawned)
            pid_ = 0;
        // The number arrives once the server accepts connections.
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (spawned && poll(&ready, 1, kStartMs) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            name_ += c;
        close(fds[0]);
        if (!name_.empty())
            name_ = ":" + name_;
    }
    ~OwnXServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // Empty when the server did not start.
    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }

    // Stops the server and waits up to ten seconds for it to be gone.
    bool stop()
    {
        if (pid_ <= 0 || kill(pid_, SIGTERM) != 0)
            return false;
        const auto stopping = std::chrono::steady_clock::now();
        pid_t done = 0;
        while ((done = waitpid(pid_, nullptr, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - stopping < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done != pid_)
            return false;
        pid_ = 0;
        return true;
    }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// An own X server that DISPLAY names while the object lives (the old DISPLAY comes back after), so
// that what a program under test shows never reaches the user's screen.
class PrivateXServer : public OwnXServer {
public:
    explicit PrivateXServer(const char* screen = "1024x768x24") : OwnXServer(screen)
    {
        if (const char* old = std::getenv("DISPLAY"))
            old_ = old;
        if (ok())
            setenv("DISPLAY", name().c_str(), 1);
    }
    ~PrivateXServer()
    {
        if (old_)
            setenv("DISPLAY", old_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    bool ok() const { return !name().empty(); }

private:
    std::optional<std::string> old_;
};

}  // namespace TestSupport
