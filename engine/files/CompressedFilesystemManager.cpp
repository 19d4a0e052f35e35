// The engine's file system: opening handles, and reading pack archives through descriptors kept open.
#include "engine/files/CompressedFilesystemManager.h"

#include "engine/files/CompressedFileHandle.h"
#include "engine/files/PackFormat.h"
#include "engine/files/RegularFile.h"
#include "engine/platform/LogSink.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Kestra {

namespace {

// Reads exactly `length` bytes at `offset`; false on a short read or an error.
bool readAt(int fd, uint8_t* buffer, size_t length, uint64_t offset)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, buffer + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// An archive file opened for reading, closed when it goes out of scope unless released. Only a
// regular file the format can address is opened, and never with a wait on a pipe or a device.
class ArchiveFile {
public:
    explicit ArchiveFile(const std::string& path)
        : fd_(openRegularFile(path, O_RDONLY, Pack::kMaxArchiveSize, result_, &problem_))
    {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) != 0) {
            ::close(fd_);
            fd_ = -1;
            result_ = DiskFileResult::Unreadable;
            problem_ = "its size cannot be read";
        }
        size_ = fd_ >= 0 ? uint64_t(st.st_size) : 0;
    }
    ~ArchiveFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    DiskFileResult result() const { return result_; }
    // Why it did not open.
    const std::string& problem() const { return problem_; }
    // Hands the descriptor over to the caller.
    int release() { return std::exchange(fd_, -1); }

private:
    DiskFileResult result_ = DiskFileResult::Opened;
    std::string problem_;
    int fd_;
    uint64_t size_ = 0;
};

// Reads the size word and the index block of an archive and parses them.
bool readIndex(const ArchiveFile& file, std::vector<Pack::IndexEntry>& parsed, std::string& error)
{
    uint8_t word[4];
    if (!readAt(file.fd(), word, 4, 0)) {
        error = "file shorter than the index size";
        return false;
    }
    uint32_t blockSize = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                         uint32_t(word[3]) << 24;
    // Checked against the file and the limit before anything is allocated for it.
    if (uint64_t(blockSize) + 4 > file.size()) {
        error = "index block runs past the end of the file";
        return false;
    }
    if (blockSize > Pack::kMaxIndexBlock) {
        error = "index block larger than 16 MiB";
        return false;
    }
    std::vector<uint8_t> block(blockSize);
    if (!readAt(file.fd(), block.data(), blockSize, 4)) {
        error = "index block could not be read";
        return false;
    }
    return Pack::parseIndexBlock(block.data(), blockSize, file.size(), parsed, error);
}

}  // namespace

CompressedFilesystemManager::~CompressedFilesystemManager()
{
    clear();
}

void CompressedFilesystemManager::clear()
{
    for (const OpenArchive& file : archiveFiles_)
        ::close(file.fd);
    archiveFiles_.clear();
    loadedArchives_.clear();
    entries_.clear();
}

void CompressedFilesystemManager::setArchiveFolder(const std::string& folder)
{
    if (folder == archiveFolder_)
        return;
    clear();
    archiveFolder_ = folder;
}

std::unique_ptr<FileHandle> CompressedFilesystemManager::open(const std::string& path, int mode,
                                                              int source)
{
    auto handle = std::make_unique<CompressedFileHandle>(this);
    if (!handle->open(path, mode, source))
        return nullptr;
    return handle;
}

bool CompressedFilesystemManager::isArchiveLoaded(const std::string& name) const
{
    return std::find(loadedArchives_.begin(), loadedArchives_.end(), name) != loadedArchives_.end();
}

std::string CompressedFilesystemManager::archivePath(const std::string& name) const
{
    if (archiveFolder_.empty())
        return name;
    if (archiveFolder_.back() == '/')
        return archiveFolder_ + name;
    return archiveFolder_ + "/" + name;
}

bool CompressedFilesystemManager::loadArchiveIndex(const std::string& name)
{
    // Archive names come from data (paths inside atlases and fonts): only plain names are files
    // of the archive folder.
    if (!Pack::isValidArchiveName(name))
        return false;
    if (isArchiveLoaded(name))
        return true;
    ArchiveFile file(archivePath(name));
    if (!file.isOpen()) {
        // A missing archive is only a missing file; anything else in its place is refused aloud.
        if (file.result() != DiskFileResult::Missing)
            Platform::logf(Platform::LogStream::Error, "Refusing pack archive \"%s\": %s\n",
                           archivePath(name).c_str(), file.problem().c_str());
        return false;
    }

    std::vector<Pack::IndexEntry> parsed;
    std::string error;
    bool ok = readIndex(file, parsed, error);
    if (!ok) {
        Platform::logf(Platform::LogStream::Error, "Refusing pack archive \"%s\": %s\n", archivePath(name).c_str(),
                       error.c_str());
        return false;
    }
    archiveFiles_.reserve(archiveFiles_.size() + 1);
    loadedArchives_.reserve(loadedArchives_.size() + 1);
    for (Pack::IndexEntry& entry : parsed)
        entries_[std::move(entry.key)] = Entry{entry.offset, entry.size};
    archiveFiles_.push_back(OpenArchive{file.fd(), file.size()});
    loadedArchives_.push_back(name);
    file.release();
    return true;
}

std::string CompressedFilesystemManager::faultyArchive(const std::string& path)
{
    const std::string name = Pack::archiveNameFor(path);
    if (!Pack::isValidArchiveName(name) || loadArchiveIndex(name))
        return {};
    return archivePath(name);
}

const CompressedFilesystemManager::OpenArchive*
CompressedFilesystemManager::openArchive(const std::string& name) const
{
    for (size_t i = 0; i < loadedArchives_.size(); ++i)
        if (loadedArchives_[i] == name)
            return &archiveFiles_[i];
    return nullptr;
}

bool CompressedFilesystemManager::readPacked(const std::string& archive, const std::string& path,
                                             std::vector<uint8_t>& out)
{
    out.clear();
    const OpenArchive* file = openArchive(archive);
    if (!file && loadArchiveIndex(archive))
        file = openArchive(archive);
    if (!file)
        return false;
    auto it = entries_.find(Pack::keyFor(path));
    if (it == entries_.end())
        return false;
    const Entry& entry = it->second;
    // The key table is shared by all archives, so the entry may come from another archive's index:
    // it must still lie within the file read here.
    if (uint64_t(entry.offset) + entry.size > file->size || entry.size > uint32_t(INT32_MAX))
        return false;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(entry.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!readAt(file->fd, bytes.data(), bytes.size(), entry.offset))
        return false;
    out = std::move(bytes);
    return true;
}

}  // namespace Kestra
