// The engine's file system interface: whole-file reads, removal and safe replacement of disk files.
#include "engine/files/FilesystemManager.h"

#include "engine/files/MemoryArena.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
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

std::string folderOf(const std::string& file)
{
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// The name of this process's temporary file for `target`: its own (the process id), and, should
// one of that name stand there already (left by an ended process that had the same id), the next
// attempt's.
std::string temporaryName(const std::string& target, int attempt)
{
    std::string name = target + "." + std::to_string(::getpid());
    if (attempt > 0)
        name += "-" + std::to_string(attempt + 1);
    return name + ".tmp";
}

constexpr int kTemporaryAttempts = 16;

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

bool FilesystemManager::syncFolder(const std::string& diskFolder)
{
    // A file system that cannot sync folders (EINVAL) has nothing more to do.
    int fd = ::open(diskFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

int FilesystemManager::replaceFile(const std::string& path, const void* bytes, int32_t length, bool* replaced,
                                   int* error)
{
    if (replaced)
        *replaced = false;
    if (error)
        *error = 0;
    if ((!bytes && length > 0) || length < 0)
        return FileBadArgument;
    auto fail = [error](int why) {
        if (error)
            *error = why;
        return FileFailed;
    };
    const std::string target = diskPath(path);
    // A temporary file of this process's own, made new and never opened through a link (O_EXCL
    // fails on anything there); what stands at another's name is left alone, since another copy
    // of the program may be writing it.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(target, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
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
    if (::close(fd) != 0 && why == 0)
        why = errno;
    if (why == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        why = errno;
    if (why != 0) {
        ::unlink(temporary.c_str());
        return fail(why);
    }
    if (replaced)
        *replaced = true;
    return syncFolder(folderOf(target)) ? FileOk : fail(errno);
}

}  // namespace Kestra
