// The lock that copies of the program sharing one folder take on a file in it: which copies run, and one copy at a time in the folder's files.
#pragma once
#include <string>

namespace Kestra {

// Open-file-description locks on two bytes of the lock file: every copy that has joined holds byte
// 0 shared for as long as it lives, and a copy holds byte 1 alone while it reads or writes the
// folder's files. The system drops both when the copy ends, however it ends. The lock file is
// made when missing (never through a link) and is only ever locked, never written.
class FolderLock {
public:
    enum class State {
        Held,         // this copy holds the folder until release()
        Busy,         // another copy held it for longer than the wait
        Unavailable,  // no lock file could be opened (no folder, a read-only one, something else in its place)
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Opens the lock file at `path` and marks this copy as running; true when another copy was
    // running already. Joining again (another path, or after the folder was made) first leaves.
    bool join(const std::string& path);
    // Whether the lock file is open (joined).
    bool joined() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Takes the folder, waiting up to `waitMs` while another copy holds it (Unavailable when not
    // joined). Holds nest: the folder is given back by the last release().
    State hold(int waitMs);
    void release();
    // Why the last join or hold could not lock the folder, in a few words for the player (empty
    // when it could).
    const std::string& problem() const { return problem_; }

    // Holds the folder for its lifetime.
    class Guard {
    public:
        Guard(FolderLock& lock, int waitMs) : lock_(lock), state_(lock.hold(waitMs)) {}
        Guard(Guard&& other) noexcept : lock_(other.lock_), state_(other.state_) { other.state_ = State::Unavailable; }
        ~Guard()
        {
            if (state_ == State::Held)
                lock_.release();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        State state() const { return state_; }

    private:
        FolderLock& lock_;
        State state_;
    };

private:
    void leave();

    std::string path_;
    std::string problem_;
    int fd_ = -1;
    int depth_ = 0;
};

}  // namespace Kestra
