// The engine's file system interface: whole-file reads, removal and safe replacement of disk files.
#include "engine/files/FilesystemManager.h"

#include "engine/files/MemoryArena.h"
#include "engine/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Kestra {

std::unique_ptr<FileHandle> FilesystemManager::create(const std::string& path)
{
    return open(path, ModeCreateNew, SourceDisk);
}

int FilesystemManager::remove(const std::string& path)
{
    return ::unlink(diskPath(path).c_str()) == 0 ? FileOk : FileNotOpen;
}

std::string FilesystemManager::faultyFileName(const std::string& path)
{
    const std::string archive = faultyArchive(path);
    return archive.empty() ? path : archive + " (the archive that holds " + path + ")";
}

std::string FilesystemManager::diskPath(const std::string& path) const
{
    std::string full = basePath_ + path;
    for (char& c : full)
        if (c == '\\')
            c = '/';
    return full;
}

namespace {

// Reads an archived file whole into memory from `allocate` (null when it has none); `release`
// gives the memory back when the read fails.
template <typename Allocate, typename Release>
int readArchivedFile(FilesystemManager& files, const std::string& path, uint8_t*& buffer,
                     int32_t& length, Allocate allocate, Release release)
{
    std::unique_ptr<FileHandle> file = files.open(path, ModeRead, SourcePack);
    if (!file)
        return FileFailed;
    int32_t size = file->size();
    if (size <= 0)
        return FileFailed;
    uint8_t* block = allocate(size_t(size));
    if (!block)
        return FileFailed;
    if (file->read(block, size) != size) {
        release();
        return FileFailed;
    }
    buffer = block;
    length = size;
    return FileOk;
}

constexpr const char* kTemporarySuffix = ".tmp";
// The longest name a folder holds (NAME_MAX on the usual file systems).
constexpr size_t kLongestName = 255;

// A lock on a whole file through its own open file description, waited for when `wait`; whether it
// was taken (or let go).
bool lockWhole(int fd, short type, bool wait = false)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result;
    do
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (result != 0 && wait && errno == EINTR);
    return result == 0;
}

// The name of this process's temporary file for the file named `name`: its own (the process id),
// and, should one of that name stand there already (left by an ended process that had the same
// id), the next attempt's. A name too long for the suffix is cut short.
std::string temporaryName(const std::string& name, int attempt)
{
    std::string suffix = "." + std::to_string(::getpid());
    if (attempt > 0)
        suffix += "-" + std::to_string(attempt + 1);
    suffix += kTemporarySuffix;
    return name.substr(0, std::min(name.size(), kLongestName - suffix.size())) + suffix;
}

// The process id in a temporary file's name, or 0 when the name is not one; `of`, the name of
// the file it was to replace.
pid_t temporaryOwner(const std::string& name, std::string& of)
{
    const size_t suffix = std::strlen(kTemporarySuffix);
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0)
        return 0;
    const std::string stem = name.substr(0, name.size() - suffix);
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return 0;
    const std::string mark = stem.substr(dot + 1);
    const size_t dash = mark.find('-');
    const std::string id = mark.substr(0, dash);
    const std::string attempt = dash == std::string::npos ? "1" : mark.substr(dash + 1);
    auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 9 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(id) || !digits(attempt))
        return 0;
    of = stem.substr(0, dot);
    return pid_t(std::stol(id));
}

// Whether process `pid` is a running copy of this program (its executable is this one's). One whose
// executable cannot be looked at (another user's) counts as running: its files are left alone.
bool runningCopy(pid_t pid)
{
    if (pid == ::getpid())
        return true;
    struct stat own {}, theirs {};
    if (::stat("/proc/self/exe", &own) != 0)
        return true;
    if (::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &theirs) != 0)
        return errno != ENOENT && errno != ESRCH;
    return own.st_dev == theirs.st_dev && own.st_ino == theirs.st_ino;
}

constexpr int kTemporaryAttempts = 16;

// The replacement of the file named `name` in the folder open as `folder` (replaceFile); `sync`
// makes the rename last.
int replaceIn(int folder, const std::string& name, const void* bytes, int32_t length, bool* replaced, int* error,
              const std::function<bool()>& mayReplace, const std::function<bool()>& stillMayReplace,
              const std::function<bool()>& sync);

}  // namespace

int FilesystemManager::readWholeFile(const std::string& path, FileBuffer& buffer, int32_t* length)
{
    buffer.reset();
    if (!length)
        return FileBadArgument;
    uint8_t* block = nullptr;
    return readArchivedFile(
        *this, path, block, *length,
        [&](size_t size) {
            buffer.reset(new (std::nothrow) uint8_t[size]);
            return buffer.get();
        },
        [&] { buffer.reset(); });
}

int FilesystemManager::readWholeFile(const std::string& path, uint8_t** buffer, int32_t* length,
                                     MemoryArena& arena)
{
    if (buffer)
        *buffer = nullptr;
    if (!length || !buffer)
        return FileBadArgument;
    return readArchivedFile(
        *this, path, *buffer, *length,
        [&](size_t size) { return static_cast<uint8_t*>(arena.allocate(size)); },
        [&] { arena.reset(); });
}

bool FilesystemManager::readWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FileBuffer buffer;
    int32_t length = 0;
    if (readWholeFile(path, buffer, &length) != FileOk)
        return false;
    bytes.assign(buffer.get(), buffer.get() + length);
    return true;
}

bool FilesystemManager::syncOpenFolder(int folder)
{
    // A file system that cannot sync folders (EINVAL) has nothing more to do.
    return ::fsync(folder) == 0 || errno == EINVAL;
}

int FilesystemManager::replaceFileIn(int folder, const std::string& name, const void* bytes, int32_t length,
                                     bool* replaced, int* error, const std::function<bool()>& mayReplace,
                                     const std::function<bool()>& stillMayReplace)
{
    if (replaced)
        *replaced = false;
    if (error)
        *error = 0;
    if ((!bytes && length > 0) || length < 0)
        return FileBadArgument;
    return replaceIn(folder, name, bytes, length, replaced, error, mayReplace, stillMayReplace,
                     [&] { return syncOpenFolder(folder); });
}

namespace {

int replaceIn(int folder, const std::string& name, const void* bytes, int32_t length, bool* replaced, int* error,
              const std::function<bool()>& mayReplace, const std::function<bool()>& stillMayReplace,
              const std::function<bool()>& sync)
{
    auto fail = [error](int why) {
        if (error)
            *error = why;
        return FileFailed;
    };
    // A temporary file of this process's own, made new and never opened through a link (O_EXCL
    // fails on anything there); what stands at another's name is left alone, since another copy
    // of the program may be writing it.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(name, attempt);
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    const auto* p = static_cast<const uint8_t*>(bytes);
    size_t left = size_t(length);
    int why = 0;
    while (left > 0 && why == 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    if (why == 0 && ::fsync(fd) != 0)
        why = errno;
    // The temporary file is locked from the last check to the rename: a copy that waits for the
    // replacements under way (waitForReplacements) does not read the file in between.
    for (int attempt = 0; why == 0; ++attempt) {
        if (mayReplace && !mayReplace()) {
            why = EAGAIN;
            break;
        }
        // A copy waiting for the replacements holds its lock for an instant only.
        if (!lockWhole(fd, F_WRLCK, true) || !stillMayReplace || stillMayReplace())
            break;
        lockWhole(fd, F_UNLCK);
        if (attempt + 1 == kTemporaryAttempts)
            why = EAGAIN;
    }
    if (why == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
        why = errno;
    // Its bytes were synced above: closing it only lets the lock go.
    ::close(fd);
    if (why != 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return fail(why);
    }
    if (replaced)
        *replaced = true;
    return sync() ? FileOk : fail(errno);
}

}  // namespace

int removeDeadTemporaries(const std::string& diskFolder, const std::vector<std::string>& names)
{
    if (names.empty())
        return 0;
    const int folder = ::open(diskFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        std::string of;
        const pid_t owner = temporaryOwner(entry->d_name, of);
        struct stat st {};
        if (owner <= 0 || std::find(names.begin(), names.end(), of) == names.end() ||
            ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode) ||
            runningCopy(owner))
            continue;
        removed += ::unlinkat(folder, entry->d_name, 0) == 0;
    }
    ::closedir(entries);
    return removed;
}

bool waitForReplacements(const std::string& diskPath, int waitMs)
{
    const std::string folderPath = folderOf(diskPath), name = nameOf(diskPath);
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return true;
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return true;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool finished = true;
    while (const dirent* entry = ::readdir(entries)) {
        std::string of;
        const pid_t owner = temporaryOwner(entry->d_name, of);
        if (owner <= 0 || owner == ::getpid() || of != name)
            continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            int error = 0;
            while (!lockWhole(fd, F_RDLCK)) {
                error = errno;
                if ((error != EAGAIN && error != EACCES) || std::chrono::steady_clock::now() >= until)
                    break;
                error = 0;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            finished = finished && error != EAGAIN && error != EACCES;
        }
        ::close(fd);
    }
    ::closedir(entries);
    return finished;
}

}  // namespace Kestra
