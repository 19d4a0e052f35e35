// Reading whole regular files without blocking on pipes and devices.
#include "launcher/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a regular file whole into a string: open, fstat, size check, then a read loop that ends at
// end of file. Every failure returns through Fail, which empties bytes, so a caller never sees a
// partly read file. Once the descriptor is open, each way out closes it first, and errno is copied
// before close, which may change it.
FileRead Fail(FileRead result, const std::string& why, std::string& bytes, std::string* problem)
{
    bytes.clear();
    if (problem)
        *problem = why;
    return result;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string* problem)
{
    bytes.clear();
    // O_NONBLOCK: opening a pipe that no one writes to would otherwise wait for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR means that a part of the path is not a folder, as for "a/b" when "a" is a file,
        // so "b" cannot exist either.
        const bool missing = error == ENOENT || error == ENOTDIR;
        return Fail(missing ? FileRead::Missing : FileRead::Unreadable, std::strerror(error), bytes, problem);
    }
    struct stat st {};
    // Checking the descriptor, not the path, means the file examined is the one read, even if the
    // path is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return Fail(FileRead::Unreadable, std::strerror(error), bytes, problem);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(FileRead::NotAFile, S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file", bytes,
                    problem);
    }
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        close(fd);
        return Fail(FileRead::TooLarge, tooLarge, bytes, problem);
    }
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any bytes arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return Fail(FileRead::Unreadable, std::strerror(error), bytes, problem);
        }
        if (n == 0)
            break;
        // The file may have grown since fstat.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            close(fd);
            return Fail(FileRead::TooLarge, tooLarge, bytes, problem);
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return FileRead::Done;
}
