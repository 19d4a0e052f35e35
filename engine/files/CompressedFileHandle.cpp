// Disk files over POSIX descriptors and archived files as whole in-memory copies.
#include "engine/files/CompressedFileHandle.h"

#include "engine/files/CompressedFilesystemManager.h"
#include "engine/files/PackFormat.h"
#include "engine/files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestra {

namespace {

// Serves one file at a time, either through a POSIX descriptor or from an in-memory copy of an
// archived file. open records the path and source and picks the matching opener; later reads,
// seeks and size queries branch on source_, using position_ and packedSize_ for archived data and
// the descriptor's own offset for disk files. The whole-file reads size their buffer with size().
// Archived files cannot be written, and an open handle must be closed before it can take another
// file.
int openFlags(int mode)
{
    switch (mode) {
    case ModeAppend: return O_WRONLY;
    case ModeRead: return O_RDONLY;
    case ModeWrite: return O_WRONLY;
    case ModeReadWrite: return O_RDWR;
    case ModeTruncate: return O_WRONLY | O_TRUNC;
    case ModeCreateNew: return O_WRONLY | O_CREAT | O_EXCL;
    default: return -1;
    }
}

// Reads until `length` bytes came, the end of the file, or an error. The count read, or -1 when
// the very first read fails.
ssize_t readFully(int fd, uint8_t* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::read(fd, buffer + done, length - done);
        // A signal interrupted the call before any byte was read, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done > 0 ? ssize_t(done) : -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// write may accept fewer bytes than asked, so the rest is offered again from where it stopped. A
// result of 0 ends the loop too, as retrying might never progress.
ssize_t writeFully(int fd, const uint8_t* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? ssize_t(done) : -1;
        done += size_t(n);
    }
    return ssize_t(done);
}

}  // namespace

CompressedFileHandle::CompressedFileHandle(CompressedFilesystemManager* owner) : owner_(owner) {}

CompressedFileHandle::~CompressedFileHandle()
{
    close();
}

bool CompressedFileHandle::open(const std::string& path, int mode, int source)
{
    // An open handle keeps its current file: the new path and mode are ignored.
    if (isOpen_)
        return true;
    path_ = path;
    source_ = source;
    if (source == SourceDisk)
        return openOnDisk(path, mode);
    if (source == SourcePack)
        return openFromPack(path);
    return false;
}

bool CompressedFileHandle::openOnDisk(const std::string& path, int mode)
{
    int flags = openFlags(mode);
    if (flags < 0)
        return false;
    std::string full = owner_ ? owner_->diskPath(path) : path;
    // Only regular files open, and none that a read could not take whole.
    const bool reads = mode == ModeRead || mode == ModeReadWrite;
    DiskFileResult result;
    int fd = openRegularFile(full, flags, reads ? kMaxDiskFileSize : UINT64_MAX, result);
    if (fd < 0)
        return false;
    // O_APPEND is not among the flags, so the offset moves to the end just once, here.
    if (mode == ModeAppend)
        ::lseek(fd, 0, SEEK_END);
    fd_ = fd;
    isOpen_ = true;
    return true;
}

bool CompressedFileHandle::openFromPack(const std::string& path)
{
    if (!owner_)
        return false;
    std::vector<uint8_t> bytes;
    if (!owner_->readPacked(Pack::archiveNameFor(path), path, bytes))
        return false;
    data_ = std::move(bytes);
    packedSize_ = int32_t(data_.size());
    position_ = 0;
    isOpen_ = true;
    return true;
}

void CompressedFileHandle::close()
{
    if (!isOpen_)
        return;
    data_.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back.
    data_.shrink_to_fit();
    if (fd_ >= 0) {
        ::close(fd_);
        // Without this, closing an archived file opened later through this handle would close the
        // same descriptor number again.
        fd_ = -1;
    }
    isOpen_ = false;
}

// An empty file counts as a failure. A disk read starts at the current offset, so after a seek
// length comes back smaller than the file.
int CompressedFileHandle::readAll(FileBuffer& buffer, int32_t& length)
{
    buffer.reset();
    if (!isOpen_)
        return FileNotOpen;
    length = size();
    if (length < 1)
        return FileFailed;
    buffer.reset(new (std::nothrow) uint8_t[size_t(length)]);
    if (!buffer)
        return FileFailed;
    if (source_ == SourcePack) {
        std::memcpy(buffer.get(), data_.data(), size_t(length));
        // Leaves the position at the end, as read would.
        position_ = length;
        return FileOk;
    }
    int32_t got = read(buffer.get(), length);
    if (got < 1) {
        buffer.reset();
        return FileFailed;
    }
    length = got;
    return FileOk;
}

// For disk files only. Unlike readAll, it fails on a short read and drops the buffer, so the
// offset must still be at the start.
int CompressedFileHandle::readAllExact(FileBuffer& buffer, int32_t& length)
{
    buffer.reset();
    if (source_ == SourcePack)
        return FileFailed;
    if (!isOpen_)
        return FileNotOpen;
    length = size();
    if (length <= 0)
        return FileFailed;
    buffer.reset(new (std::nothrow) uint8_t[size_t(length)]);
    if (!buffer)
        return FileFailed;
    int result = readExact(buffer.get(), length);
    if (result != FileOk)
        buffer.reset();
    return result;
}

int32_t CompressedFileHandle::tell()
{
    if (!isOpen_)
        return -1;
    if (source_ == SourcePack)
        return position_;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    // An offset too large for int32_t is reported as INT32_MAX.
    return at < 0 ? -1 : int32_t(std::min<off_t>(at, INT32_MAX));
}

void CompressedFileHandle::seek(int32_t distance, int origin)
{
    if (!isOpen_)
        return;
    if (source_ == SourcePack) {
        int64_t target;
        switch (origin) {
        case SeekStart: target = distance; break;
        // Widened to 64 bits so the sum cannot overflow before it is clamped.
        case SeekCurrent: target = int64_t(position_) + distance; break;
        case SeekEnd: target = int64_t(packedSize_) - distance; break;
        default: return;
        }
        // With 100 bytes and position 90, moving 20 on gives 110, clamped to 100, where read
        // returns 0.
        position_ = int32_t(std::clamp<int64_t>(target, 0, packedSize_));
        return;
    }
    int whence = origin == SeekCurrent ? SEEK_CUR : origin == SeekEnd ? SEEK_END : SEEK_SET;
    ::lseek(fd_, off_t(distance), whence);
}

// Returns the count read, which may be short. 0 covers the end of the file, an empty request and
// an error before any byte came; -1 means the handle is not open.
int32_t CompressedFileHandle::read(void* buffer, int32_t length)
{
    if (!isOpen_)
        return -1;
    if (!buffer || length <= 0)
        return 0;
    if (source_ == SourcePack) {
        if (position_ < 0 || position_ >= packedSize_)
            return 0;
        int32_t count = std::min(length, packedSize_ - position_);
        std::memcpy(buffer, data_.data() + position_, size_t(count));
        position_ += count;
        return count;
    }
    ssize_t got = readFully(fd_, static_cast<uint8_t*>(buffer), size_t(length));
    return got < 0 ? 0 : int32_t(got);
}

int CompressedFileHandle::readExact(void* buffer, int32_t length)
{
    if (source_ == SourcePack || !isOpen_)
        return FileFailed;
    // A short read has still moved the offset past the bytes it got.
    return read(buffer, length) < length ? FileFailed : FileOk;
}

int32_t CompressedFileHandle::write(const void* buffer, int32_t length)
{
    if (!isOpen_ || !buffer || length <= 0 || source_ == SourcePack)
        return -1;
    // A count below length means an error partway; 0 means nothing was written, while -1 above
    // marks a refused call.
    ssize_t put = writeFully(fd_, static_cast<const uint8_t*>(buffer), size_t(length));
    return put < 0 ? 0 : int32_t(put);
}

int32_t CompressedFileHandle::size()
{
    if (!isOpen_)
        return -1;
    if (source_ == SourcePack)
        return packedSize_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return -1;
    // Capped like tell, so a larger file reports INT32_MAX.
    return int32_t(std::min<off_t>(st.st_size, INT32_MAX));
}

}  // namespace Kestra
