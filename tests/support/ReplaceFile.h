// A disk file replaced by its path through the engine's file system: its folder opened (to be synced; by its path alone where it may not be read) and the file replaced within it by its name.
#pragma once
#include "engine/files/FileHandle.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace TestSupport {

// FilesystemManager::replaceFileIn for `path` (a path of the file system's, below its base path).
inline int replaceFile(Kestra::FilesystemManager& files, const std::string& path, const void* bytes, int32_t length,
                       bool* replaced = nullptr, int* error = nullptr)
{
    if (replaced)
        *replaced = false;
    const std::string target = files.diskPath(path);
    int folder = ::open(Kestra::folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        folder = ::open(Kestra::folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        if (error)
            *error = errno;
        return Kestra::FileFailed;
    }
    const int result = files.replaceFileIn(folder, Kestra::nameOf(target), bytes, length, replaced, error);
    ::close(folder);
    return result;
}

}  // namespace TestSupport
