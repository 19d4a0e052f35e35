// The folder lock shared by copies of the program: open-file-description locks on a lock file.
#include "engine/files/FolderLock.h"

#include "engine/files/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace Kestra {

namespace {

// The byte every running copy holds shared, and the one a copy holds alone in the folder.
constexpr off_t kRunningByte = 0;
constexpr off_t kFolderByte = 1;
// The lock file is never written: anything larger is not the game's.
constexpr uint64_t kMaxLockFileSize = 4096;

bool lockByte(int fd, off_t byte, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Tries `attempt` every few milliseconds for up to `waitMs`; whether it came true.
template <typename Attempt>
bool keepTrying(int waitMs, Attempt attempt)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!attempt()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

FolderLock::~FolderLock()
{
    leave();
}

void FolderLock::leave()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    depth_ = 0;
}

bool FolderLock::join(const std::string& path)
{
    leave();
    path_ = path;
    DiskFileResult result = DiskFileResult::Opened;
    problem_.clear();
    fd_ = openRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, kMaxLockFileSize, result, &problem_);
    if (fd_ < 0) {
        if (problem_.empty())
            problem_ = "it could not be opened";
        return false;
    }
    // Another copy runs when the running byte cannot be held alone (a file system without these
    // locks tells nothing); then it is held shared like theirs (another copy trying the same at
    // this moment holds it alone for an instant).
    const bool othersRun = !lockByte(fd_, kRunningByte, F_WRLCK) && (errno == EAGAIN || errno == EACCES);
    keepTrying(1000, [this] { return lockByte(fd_, kRunningByte, F_RDLCK) || (errno != EAGAIN && errno != EACCES); });
    return othersRun;
}

FolderLock::State FolderLock::hold(int waitMs)
{
    if (depth_ > 0) {
        ++depth_;
        return State::Held;
    }
    if (fd_ < 0) {
        if (problem_.empty())
            problem_ = "the game's folder has no lock file";
        return State::Unavailable;
    }
    // Another copy's hold is waited out; any other refusal (a file system without these locks)
    // ends the wait at once.
    int error = 0;
    const bool answered = keepTrying(waitMs, [&] {
        error = lockByte(fd_, kFolderByte, F_WRLCK) ? 0 : errno;
        return error != EAGAIN && error != EACCES;
    });
    if (!answered)
        return State::Busy;
    if (error != 0) {
        problem_ = std::strerror(error);
        return State::Unavailable;
    }
    depth_ = 1;
    return State::Held;
}

void FolderLock::release()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    lockByte(fd_, kFolderByte, F_UNLCK);
}

}  // namespace Kestra
