// The lock that copies of the program sharing one folder take on a file in it: which copies run, and one copy at a time in the folder's files.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

namespace Kestra {

// Open-file-description locks on two bytes of the lock file: every copy that has joined holds byte
// 0 shared for as long as it lives, and a copy holds byte 1 alone while it reads or writes the
// folder's files. The folder itself is locked too: its byte 0 shared by every copy that has joined
// (a mark an emptied folder keeps), and the whole folder alone (flock) by the copy holding it,
// taken before the lock file's byte and kept to the release, which no replacement of the lock file
// takes away; where the file system cannot lock the folder so, or while a copy of an older build
// marks it running with a shared flock, the lock file alone holds it. The system drops them when the copy ends, however it ends. The lock file is
// made when missing and is only ever locked, never written. Whatever stands in its place that this
// copy cannot lock (a folder, a pipe, a device, any link, a file it may not write, a file larger
// than a lock file ever is) is kept aside as "<name>.damaged" (or ".damaged2" up to 9) and the
// lock file made anew, so that every copy locks the same file. Before each hold the lock checks
// that the file at its path is still the one it has open (the folder may have been emptied, or
// removed and made again, while the copy runs) and joins that one when not; before each write
// under a hold the holder checks it again (keep).
class FolderLock {
public:
    enum class State {
        Held,         // this copy holds the folder until release()
        Busy,         // another copy held it for longer than the wait
        Unavailable,  // no lock could be had (no folder, a read-only one, a file system without these locks)
        Moved,        // the folder held is no longer the one at its path: still held, the one there is not
    };
    // The suffix of what is kept aside from the lock file's place.
    static constexpr const char* kKeptAsideSuffix = ".damaged";
    // A lock file is never written: anything larger is not one.
    static constexpr uint64_t kMaxLockFileSize = 4096;

    // How a byte of an open file is locked: 0, or the system's error number. The system's own
    // open-file-description locks unless set otherwise (a test stands for a file system without
    // them); null restores them.
    using ByteLocks = int (*)(int fd, off_t byte, short type);
    static void setByteLocks(ByteLocks locks);
    // The network file system a folder is on (networkFileSystemOf) unless set otherwise (a test
    // stands for a network folder); null restores it. A network file system keeps a folder's own
    // locks on each computer alone: there the lock file alone holds the folder.
    using NetworkFileSystemOf = const char* (*)(const std::string& folder);
    static void setNetworkFileSystemOf(NetworkFileSystemOf kindOf);

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether files can be locked in `folder` (or, while it is missing, the nearest folder above it
    // that is there), tried on the folder itself so that nothing in it is made or moved; when not,
    // `problem` says why ("its disk does not support file locks").
    static bool locksWorkIn(const std::string& folder, std::string* problem = nullptr);
    // Opens the lock file at `path` (keeping aside what stands in its place and cannot be locked)
    // and marks this copy as running; true when another copy was running already. Where no file
    // can be locked (locksWorkIn) nothing is made or kept aside. Joining again
    // (another path, or after the folder was made) first leaves. A folder that is missing is not
    // made here; the next hold joins once it is.
    bool join(const std::string& path);
    // The files of the folder whose temporaries the first hold sweeps (removeDeadTemporaries);
    // none until given.
    void sweepTemporariesOf(std::vector<std::string> names) { sweptNames_ = std::move(names); }
    // Whether the lock file is open (joined).
    bool joined() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Where a join kept aside what stood in the lock file's place (the last one), once: it is
    // cleared (a program tells its user of each once); empty when nothing was.
    std::string takeKeptAside() { return std::exchange(keptAside_, std::string()); }
    // Takes the folder, waiting up to `waitMs` while another copy holds it. The lock file at the
    // path joined is checked first and joined again when it is another (or was missing); without
    // one, or where it cannot be locked, Unavailable at once. Holds nest: the folder is given back
    // by the last release(). The first hold after a join also removes the temporary files that
    // copies no longer running left in the folder for the files named (sweepTemporariesOf).
    State hold(int waitMs);
    // Before each write under a hold: whether the folder is still held. Held with the folder itself
    // locked, it is, for as long as that folder stands at its path: a lock file replaced meanwhile
    // is joined at the next hold. Held through the lock file alone, the one at the path must be the
    // one held; when it is not (removed, or another file moved over it, while held), the hold is taken again
    // on the one there now in the same folder, waiting up to `waitMs` (the copy joins it and is
    // marked running again) and `renewed` is set: another copy may have held the folder meanwhile.
    // Busy or Unavailable when it could not be taken again; the folder is not held then. Moved when
    // another folder stands at the path, found at any of these looks: the hold is never moved to
    // it, and stays on the folder held (holdsOpened) until the release.
    State keep(int waitMs, bool& renewed);
    void release();
    // Whether the last taking found another lock file at the path than the one this copy had open
    // and joined it: a copy still holding an older one, unseen, may be half-way through a change.
    bool joinedAnew() const { return joinedAnew_; }
    // Whether the folder is held and still the one at its path (the folder itself locked), or the
    // lock file at the path is still the one held; at once.
    bool stillHeld() const { return depth_ > 0 && ((folderHeld_ && folderStillAtPath()) || stillAtPath()); }
    // Whether this copy holds the folder open as `folder` (a descriptor of it), wherever that folder
    // stands now: locked itself, or, where it is not, with the lock file in it the one held; at once.
    bool holdsOpened(int folder) const;
    // Whether the hold has the folder itself locked (flock), so that no replacement of the lock file
    // can let another copy in while it lasts.
    bool holdsFolder() const { return depth_ > 0 && folderHeld_; }
    // Why the last join or hold could not lock the folder, in a few words for the player (empty
    // when it could), e.g. "its folder is read-only".
    const std::string& problem() const { return problem_; }
    // Whether the folder open as `folder` is the one at the lock file's folder's path; at once.
    bool folderAtPath(int folder) const;

    // What the lock looks at by its path while it joins, holds or keeps the folder.
    enum class Look { LockFile, Folder };
    // Called just before each such look (a test changes the folder there); none unless given.
    void watchLooks(std::function<void(Look)> watch) { watchLooks_ = std::move(watch); }


private:
    void leave();
    void look(Look what) const
    {
        if (watchLooks_)
            watchLooks_(what);
    }
    // Opens the lock file at path_, keeping aside once what stands there and cannot be locked;
    // false, with problem_ said, when no lock file could be opened.
    bool openLockFile();
    // Marks this copy as running on the open lock file; whether another copy was running.
    bool markRunning();
    // Whether the file at path_ is the one open (the same device and inode).
    bool stillAtPath() const;
    // Whether the folder open as folderFd_ is the one at the lock file's folder's path.
    bool folderStillAtPath() const;
    enum class FolderTaking { Held, Busy, CannotLock };
    // The folder itself locked alone, waiting until `until` while another copy has it.
    FolderTaking takeFolder(std::chrono::steady_clock::time_point until);
    void releaseFolder();
    // The answer of a keep that found another folder at the path.
    State moved();

    // A file as the system knows it, whatever its path.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
    };

    std::string path_;
    std::string problem_;
    std::string keptAside_;
    int fd_ = -1;
    int folderFd_ = -1;  // the folder, marked as the lock file's running byte is (markRunning)
    FileId opened_;  // the lock file open as fd_
    FileId folderOpened_;  // the folder open as folderFd_
    bool folderHeld_ = false;  // the folder itself locked alone (flock) for the hold
    bool network_ = false;     // the folder is on a network file system: its own lock holds nothing
    int depth_ = 0;
    bool joinedAnew_ = false;
    bool swept_ = false;
    std::vector<std::string> sweptNames_;
    std::function<void(Look)> watchLooks_;
};

}  // namespace Kestra
