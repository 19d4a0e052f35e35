// Opening and reading disk files without ever blocking: only regular files of a bounded size are read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestra {

// Why a disk file was or was not opened.
enum class DiskFileResult {
    Opened,
    Missing,     // no such file, or a folder on its path is missing
    NotAFile,    // a folder, a pipe, a device or a socket (or a link to one)
    TooLarge,    // more than the caller's limit
    Unreadable,  // opening or reading failed for another reason (permissions, a name too long ...)
};

// Opens `path` with the open(2) flags given (O_CLOEXEC is added) without blocking: a pipe that no
// one writes to, or reads from, would otherwise wait for ever. Only a regular file of at most
// `maxBytes` is kept; its descriptor is returned in blocking mode. Otherwise the result is -1,
// nothing was created or left open, and `problem` (when given) says why in a few words, e.g.
// "a folder, not a file"; `error` (when given) is the system's error number of a Missing or
// Unreadable result, else 0. O_CREAT makes files with mode 0666 less the umask.
int openRegularFile(const std::string& path, int flags, uint64_t maxBytes, DiskFileResult& result,
                    std::string* problem = nullptr, int* error = nullptr);

// Reads the whole of `path` when it is a regular file of at most `maxBytes`; the file may not
// grow past the limit while it is read. Unless the result is Opened, `bytes` is empty.
DiskFileResult readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                               std::string* problem = nullptr, int* error = nullptr);
// The same for `path` within the folder open as `folder` (a descriptor of it, wherever that folder
// stands now).
DiskFileResult readRegularFileIn(int folder, const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                 std::string* problem = nullptr, int* error = nullptr);

// The folder of a path ("." for a bare name, "/" for a name in the root) and its last name.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// Whether anything (a file, a folder, a link even to nothing) is at `path`.
bool somethingAt(const std::string& path);
// The same for `path` within the folder open as `folder`.
bool somethingIn(int folder, const std::string& path);

// The network file system `path` is on (or, while it is missing, the nearest folder above it that
// is there), by the kind the system gives it: "NFS", "SMB/CIFS", "AFS", "Coda", "9P", "Ceph" or
// "Lustre", or "FUSE" (sshfs and its kind); null on a local disk or when it cannot be told.
const char* networkFileSystemOf(const std::string& path);

// Moves whatever is at `path` (a file, a folder, a link itself) aside to `path` + `suffix`, or,
// when that name is taken, `path` + `suffix` + "2" up to "9"; nothing is ever overwritten. With
// `rotate`, when all nine are taken the oldest of them that is a file or a link (by its time of
// change) is removed to make room. The new path, or empty when nothing could be moved; `problem`
// (when given) then says why in a few words, and errno (EEXIST when every name is taken).
std::string moveAside(const std::string& path, const std::string& suffix, bool rotate = false,
                      std::string* problem = nullptr);
// The same for the file named `name` in the folder open as `folder` (a descriptor of it), wherever
// that folder stands now; the new name, or empty.
std::string moveAside(int folder, const std::string& name, const std::string& suffix, bool rotate = false,
                      std::string* problem = nullptr);

}  // namespace Kestra
