// ReadRegularFile: a whole file read only when it is a regular file, so that a folder, a pipe or a device in its place never blocks or throws.
#pragma once
#include <cstddef>
#include <string>

enum class FileRead {
    Done,
    Missing,     // no such file, or a folder on its path is missing
    NotAFile,    // a folder, a pipe, a device or a socket
    TooLarge,    // more than the reader's limit
    Unreadable,  // opening or reading failed for another reason
};

// Reads the whole of path into bytes when it is a regular file of at most maxBytes. The file is
// opened without blocking and checked with fstat before anything is read. Unless the result is
// Done, bytes is empty and problem (when given) says why, e.g. "a folder, not a file".
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string* problem = nullptr);
