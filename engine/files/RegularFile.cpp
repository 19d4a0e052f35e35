// Opening and reading regular disk files without blocking on pipes and devices.
#include "engine/files/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace Kestra {

namespace {

int refuse(DiskFileResult why, const std::string& text, DiskFileResult& result, std::string* problem)
{
    result = why;
    if (problem)
        *problem = text;
    return -1;
}

// The same for a refusal by the system, keeping its error number where asked.
int refuse(DiskFileResult why, int systemError, DiskFileResult& result, std::string* problem, int* error)
{
    if (error)
        *error = systemError;
    return refuse(why, std::strerror(systemError), result, problem);
}

// openRegularFile within the folder open as `folder` (AT_FDCWD: the working folder).
int openRegularFileIn(int folder, const std::string& path, int flags, uint64_t maxBytes, DiskFileResult& result,
                      std::string* problem, int* error)
{
    if (error)
        *error = 0;
    // O_NONBLOCK: a FIFO opened for reading waits for a writer, and for writing fails at once
    // (ENXIO) instead of waiting for a reader.
    int fd = ::openat(folder, path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int opening = errno;
        const bool missing = opening == ENOENT || opening == ENOTDIR;
        if (opening == ENXIO)
            return refuse(DiskFileResult::NotAFile, "not a regular file", result, problem);
        return refuse(missing ? DiskFileResult::Missing : DiskFileResult::Unreadable, opening, result, problem, error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int looking = errno;
        ::close(fd);
        return refuse(DiskFileResult::Unreadable, looking, result, problem, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(DiskFileResult::NotAFile, S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file",
                      result, problem);
    }
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return refuse(DiskFileResult::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes", result,
                      problem);
    }
    // Regular files never block; later reads and writes wait as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int setting = errno;
        ::close(fd);
        return refuse(DiskFileResult::Unreadable, setting, result, problem, error);
    }
    result = DiskFileResult::Opened;
    return fd;
}

}  // namespace

int openRegularFile(const std::string& path, int flags, uint64_t maxBytes, DiskFileResult& result,
                    std::string* problem, int* error)
{
    return openRegularFileIn(AT_FDCWD, path, flags, maxBytes, result, problem, error);
}

DiskFileResult readRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                               std::string* problem, int* error)
{
    return readRegularFileIn(AT_FDCWD, path, maxBytes, bytes, problem, error);
}

DiskFileResult readRegularFileIn(int folder, const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                 std::string* problem, int* error)
{
    bytes.clear();
    DiskFileResult result = DiskFileResult::Opened;
    const int fd = openRegularFileIn(folder, path, O_RDONLY, maxBytes, result, problem, error);
    if (fd < 0)
        return result;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        bytes.reserve(size_t(st.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int reading = errno;
            ::close(fd);
            bytes.clear();
            refuse(DiskFileResult::Unreadable, reading, result, problem, error);
            return result;
        }
        if (n == 0)
            break;
        // The file may have grown since it was opened.
        if (bytes.size() + size_t(n) > maxBytes) {
            ::close(fd);
            bytes.clear();
            refuse(DiskFileResult::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes", result, problem);
            return result;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return DiskFileResult::Opened;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool somethingAt(const std::string& path)
{
    return somethingIn(AT_FDCWD, path);
}

bool somethingIn(int folder, const std::string& path)
{
    struct stat st {};
    return ::fstatat(folder, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

const char* networkFileSystemOf(const std::string& path)
{
    // The kinds of <linux/magic.h> and the file systems' own headers.
    struct Kind {
        unsigned long type;
        const char* name;
    };
    static constexpr Kind kNetwork[] = {
        {0x6969, "NFS"},         {0x517B, "SMB/CIFS"},   {0xFF534D42, "SMB/CIFS"}, {0xFE534D42, "SMB/CIFS"},
        {0x5346414F, "AFS"},     {0x6B414653, "AFS"},    {0x73757245, "Coda"},     {0x01021997, "9P"},
        {0x00C36400, "Ceph"},    {0x0BD00BD0, "Lustre"},
        // sshfs and the other FUSE mounts: most reach another computer, and none carries the
        // folder's own locks there.
        {0x65735546, "FUSE"},
    };
    std::string there = path.empty() ? std::string(".") : path;
    struct statfs fs {};
    while (::statfs(there.c_str(), &fs) != 0) {
        if ((errno != ENOENT && errno != ENOTDIR) || there == "." || there == "/")
            return nullptr;
        while (there.size() > 1 && there.back() == '/')
            there.pop_back();
        there = folderOf(there);
    }
    for (const Kind& kind : kNetwork)
        if ((unsigned long)(fs.f_type) == kind.type)
            return kind.name;
    return nullptr;
}

namespace {

// Moves `name` to `aside` within the folder open as `folder`, unless something is there; false with
// errno EEXIST when it is.
bool moveToFreeName(int folder, const std::string& name, const std::string& aside)
{
    if (::renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without RENAME_NOREPLACE: look first (a race here loses nothing of ours).
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::fstatat(folder, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, name.c_str(), folder, aside.c_str()) == 0;
}

// Of the names given in the folder, the one whose file or link changed longest ago; empty when
// none is either.
std::string oldestRemovable(int folder, const std::vector<std::string>& names)
{
    std::string oldest;
    struct timespec oldestTime {};
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (oldest.empty() || st.st_mtim.tv_sec < oldestTime.tv_sec ||
            (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec)) {
            oldest = name;
            oldestTime = st.st_mtim;
        }
    }
    return oldest;
}

// The moves of moveAside within the folder open as `folder`, by names alone (so that only the
// folder's path counts against the longest path the system takes); the new name, or empty.
std::string moveAsideIn(int folder, const std::string& name, const std::string& suffix, bool rotate,
                        std::string* problem)
{
    // errno is left saying why (EEXIST when every name is taken).
    auto refuse = [problem](int error, const std::string& why) {
        if (problem)
            *problem = why;
        errno = error;
        return std::string();
    };
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(errno, "nothing is there");
    std::vector<std::string> names;
    for (int n = 1; n <= 9; ++n)
        names.push_back(name + suffix + (n == 1 ? std::string() : std::to_string(n)));
    for (const std::string& aside : names) {
        if (moveToFreeName(folder, name, aside))
            return aside;
        if (errno != EEXIST)
            return refuse(errno, std::strerror(errno));
    }
    if (!rotate)
        return refuse(EEXIST, "all nine names from " + names.front() + " are taken");
    const std::string oldest = oldestRemovable(folder, names);
    if (oldest.empty())
        return refuse(EEXIST, "all nine names from " + names.front() + " are taken by folders");
    if (::unlinkat(folder, oldest.c_str(), 0) != 0 && errno != ENOENT)
        return refuse(errno, oldest + ": " + std::strerror(errno));
    if (!moveToFreeName(folder, name, oldest))
        return refuse(errno, std::strerror(errno));
    return oldest;
}

}  // namespace

std::string moveAside(const std::string& path, const std::string& suffix, bool rotate, std::string* problem)
{
    const int folder = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        if (problem)
            *problem = errno == ENOENT ? "nothing is there" : std::strerror(errno);
        return {};
    }
    const std::string name = nameOf(path);
    const std::string aside = moveAsideIn(folder, name, suffix, rotate, problem);
    const int error = errno;
    ::close(folder);
    errno = error;
    return aside.empty() ? aside : path.substr(0, path.size() - name.size()) + aside;
}

std::string moveAside(int folder, const std::string& name, const std::string& suffix, bool rotate,
                      std::string* problem)
{
    return moveAsideIn(folder, name, suffix, rotate, problem);
}

}  // namespace Kestra
