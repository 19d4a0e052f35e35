// The folder lock shared by copies of the program: open-file-description locks on a lock file, which is kept a lockable regular file.
#include "engine/files/FolderLock.h"

#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Kestra {

namespace {

// The byte every running copy holds shared, and the one a copy holds alone in the folder.
constexpr off_t kRunningByte = 0;
constexpr off_t kFolderByte = 1;
// How often a join or a hold looks again when what stands at the lock file's path changed under it
// (another copy keeping the same thing aside, the folder emptied at that moment).
constexpr int kLockAttempts = 4;

int systemByteLocks(int fd, off_t byte, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

FolderLock::ByteLocks byteLocks = systemByteLocks;
FolderLock::NetworkFileSystemOf networkKindOf = networkFileSystemOf;

// Locks a byte, false with errno set when refused.
bool lockByte(int fd, off_t byte, short type)
{
    const int error = byteLocks(fd, byte, type);
    if (error != 0)
        errno = error;
    return error == 0;
}

// Whether a refused lock is another copy's (as opposed to a file system without these locks).
bool heldByAnother(int error)
{
    return error == EAGAIN || error == EACCES;
}

// Tries `attempt` every few milliseconds until `until`; whether it came true.
template <typename Attempt>
bool keepTrying(std::chrono::steady_clock::time_point until, Attempt attempt)
{
    while (!attempt()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::chrono::steady_clock::time_point deadlineAfter(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

std::string lowered(const char* text)
{
    std::string words = text;
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z')
        words[0] = char(words[0] - 'A' + 'a');
    return words;
}

// Why a lock could not be taken for a reason other than another copy's hold.
std::string lockProblem(int error)
{
    if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS)
        return "its disk does not support file locks";
    return lowered(std::strerror(error));
}

// Why a lock file could not be opened or made.
std::string openProblem(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "its folder is missing";
    case EACCES:
    case EPERM: return "its folder is read-only";
    case EROFS: return "its disk is read-only";
    default: return lowered(std::strerror(error));
    }
}

// What stands at the path that this copy cannot lock, in a few words; empty for a regular file of
// a lock file's size.
std::string unlockable(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISLNK(st.st_mode))
        return "a link";
    if (S_ISFIFO(st.st_mode))
        return "a pipe";
    if (!S_ISREG(st.st_mode))
        return "a device";
    if (uint64_t(st.st_size) > FolderLock::kMaxLockFileSize)
        return "a file too large for a lock file";
    return {};
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void FolderLock::setByteLocks(ByteLocks locks)
{
    byteLocks = locks ? locks : systemByteLocks;
}

void FolderLock::setNetworkFileSystemOf(NetworkFileSystemOf kindOf)
{
    networkKindOf = kindOf ? kindOf : networkFileSystemOf;
}

FolderLock::~FolderLock()
{
    leave();
}

void FolderLock::leave()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (folderFd_ >= 0)
        ::close(folderFd_);
    fd_ = folderFd_ = -1;
    depth_ = 0;
    folderHeld_ = false;
}

bool FolderLock::stillAtPath() const
{
    look(Look::LockFile);
    struct stat there {};
    return fd_ >= 0 && ::lstat(path_.c_str(), &there) == 0 && there.st_dev == opened_.device &&
           there.st_ino == opened_.inode;
}

bool FolderLock::folderStillAtPath() const
{
    return folderFd_ >= 0 && folderAtPath(folderFd_);
}

bool FolderLock::folderAtPath(int folder) const
{
    look(Look::Folder);
    struct stat opened {}, there {};
    return folder >= 0 && ::fstat(folder, &opened) == 0 && ::stat(folderOf(path_).c_str(), &there) == 0 &&
           sameFile(opened, there);
}

bool FolderLock::holdsOpened(int folder) const
{
    struct stat opened {}, lockFile {};
    if (depth_ == 0 || ::fstat(folder, &opened) != 0)
        return false;
    const bool lockedItself = folderHeld_ && opened.st_dev == folderOpened_.device && opened.st_ino == folderOpened_.inode;
    return lockedItself || (::fstatat(folder, nameOf(path_).c_str(), &lockFile, AT_SYMLINK_NOFOLLOW) == 0 &&
                            lockFile.st_dev == opened_.device && lockFile.st_ino == opened_.inode);
}

FolderLock::FolderTaking FolderLock::takeFolder(std::chrono::steady_clock::time_point until)
{
    folderHeld_ = false;
    // A network file system keeps a folder's own locks on each computer alone (Linux's NFS client
    // has no lock operation for folders): a copy on another computer would take it as well.
    if (network_ || folderFd_ < 0 || !folderStillAtPath())
        return FolderTaking::CannotLock;
    int error = 0;
    const bool answered = keepTrying(until, [&] {
        error = ::flock(folderFd_, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        // Shared, it is the mark of copies of an older build, held for their whole run (never a
        // hold, which is alone): the lock file alone holds the folder then, as where a folder
        // cannot be locked. A hold let go at that moment is taken at the next try.
        if (error == EWOULDBLOCK && ::flock(folderFd_, LOCK_SH | LOCK_NB) == 0) {
            ::flock(folderFd_, LOCK_UN);
            error = ::flock(folderFd_, LOCK_EX | LOCK_NB) == 0 ? 0 : EWOULDBLOCK;
            return true;
        }
        return error != EWOULDBLOCK && error != EINTR;
    });
    if (!answered)
        return FolderTaking::Busy;
    folderHeld_ = error == 0;
    return folderHeld_ ? FolderTaking::Held : FolderTaking::CannotLock;
}

void FolderLock::releaseFolder()
{
    if (folderHeld_)
        ::flock(folderFd_, LOCK_UN);
    folderHeld_ = false;
}

bool FolderLock::openLockFile()
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // What stands there is looked at before it is opened: a device is never opened, a link
        // never followed.
        struct stat there {};
        std::string what;
        if (::lstat(path_.c_str(), &there) == 0) {
            what = unlockable(there);
        } else if (errno != ENOENT) {
            // A folder on the way that cannot be entered, or that leads round in a loop: the
            // system's words.
            problem_ = errno == ENOTDIR ? openProblem(errno) : lowered(std::strerror(errno));
            return false;
        }
        if (what.empty()) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
            const int error = errno;
            struct stat opened {};
            if (fd_ >= 0 && ::fstat(fd_, &opened) == 0 && unlockable(opened).empty()) {
                opened_ = {opened.st_dev, opened.st_ino};
                return true;
            }
            if (fd_ >= 0) {
                // Something else came in its place between the look and the open: look again.
                ::close(fd_);
                fd_ = -1;
                continue;
            }
            // Nothing there to keep aside (the folder is missing or may not be written), or a file
            // that cannot be kept aside either (a read-only disk): no lock.
            if (::lstat(path_.c_str(), &there) != 0 || error == EROFS) {
                problem_ = openProblem(error);
                return false;
            }
            // Something this copy cannot lock came there meanwhile: look again.
            if (!unlockable(there).empty())
                continue;
            if (error != EACCES && error != EPERM) {
                problem_ = openProblem(error);
                return false;
            }
            what = "a file it may not write";
        }
        // Kept aside as a damaged file is, when it is still the thing looked at.
        struct stat now {};
        if (::lstat(path_.c_str(), &now) != 0 || !sameFile(now, there))
            continue;
        std::string why;
        const std::string aside = moveAside(path_, kKeptAsideSuffix, true, &why);
        if (aside.empty()) {
            if (!somethingAt(path_))
                continue;
            problem_ = what + " stands in its place and cannot be moved aside (" + why + ")";
            return false;
        }
        keptAside_ = aside;
    }
    problem_ = "what stands in its place keeps changing";
    return false;
}

bool FolderLock::markRunning()
{
    // Another copy runs when the running byte cannot be held alone; then it is held shared like
    // theirs (another copy trying the same at this moment holds it alone for an instant).
    const int error = lockByte(fd_, kRunningByte, F_WRLCK) ? 0 : errno;
    if (error != 0 && !heldByAnother(error))
        problem_ = lockProblem(error);
    keepTrying(deadlineAfter(1000), [this] { return lockByte(fd_, kRunningByte, F_RDLCK) || !heldByAnother(errno); });
    // The folder itself is marked too: emptied by hand while copies run, it keeps their mark,
    // which a lock file made anew has lost. The mark is a shared lock on its byte 0 (another copy's
    // is seen by asking for the byte alone), so that the folder stays free for the hold's flock.
    // A file system without such locks has only the file's; on a network file system the folder's
    // mark tells only of copies on this computer.
    bool folderSaysSo = false;
    folderFd_ = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat folder {};
    if (folderFd_ >= 0 && ::fstat(folderFd_, &folder) == 0) {
        folderOpened_ = {folder.st_dev, folder.st_ino};
        struct flock others {};
        others.l_type = F_WRLCK;
        others.l_whence = SEEK_SET;
        others.l_start = kRunningByte;
        others.l_len = 1;
        folderSaysSo = ::fcntl(folderFd_, F_OFD_GETLK, &others) == 0 && others.l_type != F_UNLCK;
        lockByte(folderFd_, kRunningByte, F_RDLCK);
    }
    return heldByAnother(error) || folderSaysSo;
}

bool FolderLock::locksWorkIn(const std::string& folder, std::string* problem)
{
    // The nearest folder that is there stands for the file system the missing ones are made on.
    std::string there = folder.empty() ? std::string(".") : folder;
    int fd = -1;
    while ((fd = ::open(there.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == ENOENT &&
           there != "." && there != "/") {
        while (there.size() > 1 && there.back() == '/')
            there.pop_back();
        there = folderOf(there);
    }
    // A folder that cannot be opened says why at the lock file's own opening.
    if (fd < 0)
        return true;
    // A shared lock, let go at once: it keeps no other copy out.
    const bool locked = lockByte(fd, kRunningByte, F_RDLCK);
    const int error = locked ? 0 : errno;
    if (locked)
        lockByte(fd, kRunningByte, F_UNLCK);
    ::close(fd);
    if (error == 0 || heldByAnother(error))
        return true;
    if (problem)
        *problem = lockProblem(error);
    return false;
}

bool FolderLock::join(const std::string& path)
{
    leave();
    path_ = path;
    problem_.clear();
    swept_ = false;
    network_ = networkKindOf(folderOf(path_)) != nullptr;
    // Nothing of the folder is made or moved before it is known that it can be locked.
    if (!locksWorkIn(folderOf(path_), &problem_))
        return false;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (!openLockFile())
            return false;
        const bool othersRun = markRunning();
        // Another copy may have kept this very file aside meanwhile (it found something
        // unlockable there a moment before): then the one in its place is joined. One that keeps
        // changing is left to the next hold to join again, which the folder's own lock holds.
        if (stillAtPath() || attempt + 1 == kLockAttempts)
            return othersRun;
        leave();
    }
    return false;
}

FolderLock::State FolderLock::hold(int waitMs)
{
    if (depth_ > 0) {
        ++depth_;
        return State::Held;
    }
    if (path_.empty()) {
        problem_ = "no lock file was joined";
        return State::Unavailable;
    }
    const auto until = deadlineAfter(waitMs);
    joinedAnew_ = false;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // The folder emptied, or removed and made again, since the join: the lock file there now
        // is the one other copies lock. A copy still holding the old one is waited for first: it
        // may be half-way through a change, which it finishes before it moves over. Past the wait
        // it may still be: the folder is not this copy's then.
        if (!stillAtPath()) {
            joinedAnew_ = true;
            if (fd_ >= 0 && !keepTrying(until, [&] { return lockByte(fd_, kFolderByte, F_WRLCK) || !heldByAnother(errno); })) {
                problem_ = "another copy of the game is using it";
                return State::Busy;
            }
            join(path_);
            if (fd_ < 0)
                return State::Unavailable;
        }
        // The folder itself first: a copy holding it keeps it whatever becomes of the lock file.
        if (takeFolder(until) == FolderTaking::Busy) {
            problem_ = "another copy of the game is using it";
            return State::Busy;
        }
        // Another copy's hold is waited out; any other refusal (a file system without these
        // locks) ends the wait at once.
        int error = 0;
        const bool answered = keepTrying(until, [&] {
            error = lockByte(fd_, kFolderByte, F_WRLCK) ? 0 : errno;
            return !heldByAnother(error);
        });
        if (!answered || error != 0) {
            releaseFolder();
            problem_ = !answered ? "another copy of the game is using it" : lockProblem(error);
            return !answered ? State::Busy : State::Unavailable;
        }
        // Replaced while this copy waited: the hold guards a file no other copy looks at, which
        // only the folder's own lock makes up for.
        if (!stillAtPath() && !(folderHeld_ && folderStillAtPath())) {
            lockByte(fd_, kFolderByte, F_UNLCK);
            releaseFolder();
            continue;
        }
        depth_ = 1;
        problem_.clear();
        if (!swept_) {
            swept_ = true;
            removeDeadTemporaries(folderOf(path_), sweptNames_);
        }
        return State::Held;
    }
    problem_ = "its lock file keeps changing";
    return State::Unavailable;
}

FolderLock::State FolderLock::keep(int waitMs, bool& renewed)
{
    renewed = false;
    if (depth_ == 0) {
        problem_ = "the folder is not held";
        return State::Unavailable;
    }
    if (stillAtPath() || (folderHeld_ && folderStillAtPath()))
        return State::Held;
    // Another folder at the path: the hold stays on the one held, where what was begun in it is
    // finished or undone.
    if (!folderStillAtPath())
        return moved();
    // The lock file in the folder held was replaced: the hold guards a file no other copy looks at
    // any more. It is taken on the one there now, and the old one let go only then, so that a copy
    // moving over after this one waits for it; taken in another folder (the folder replaced at that
    // very moment), it is given back and the old one kept.
    const int depth = std::exchange(depth_, 0);
    const int oldFile = std::exchange(fd_, -1), oldFolder = std::exchange(folderFd_, -1);
    const FileId oldOpened = opened_, oldFolderOpened = folderOpened_;
    const State state = hold(waitMs);
    struct stat inOld {};
    const bool sameFolder =
        state == State::Held
            ? ::fstatat(oldFolder, nameOf(path_).c_str(), &inOld, AT_SYMLINK_NOFOLLOW) == 0 &&
                  inOld.st_dev == opened_.device && inOld.st_ino == opened_.inode
            : folderAtPath(oldFolder);
    if (!sameFolder) {
        if (state == State::Held) {
            lockByte(fd_, kFolderByte, F_UNLCK);
            releaseFolder();
        }
        leave();
        fd_ = oldFile;
        folderFd_ = oldFolder;
        opened_ = oldOpened;
        folderOpened_ = oldFolderOpened;
        depth_ = depth;
        return moved();
    }
    ::close(oldFile);
    ::close(oldFolder);
    if (state == State::Held) {
        depth_ = depth;
        renewed = true;
    }
    return state;
}

FolderLock::State FolderLock::moved()
{
    problem_ = "its folder was moved away or replaced meanwhile";
    return State::Moved;
}

void FolderLock::release()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    lockByte(fd_, kFolderByte, F_UNLCK);
    releaseFolder();
}

}  // namespace Kestra
