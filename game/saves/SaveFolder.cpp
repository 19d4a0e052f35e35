// The save folder's paths on the disk, the folder made when missing, and what a system error means to a change of one of its files.
#include "game/saves/SaveFolder.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"
#include "engine/platform/SettingsFolder.h"
#include "game/saves/SaveResult.h"

#include <cerrno>
#include <cstring>

using Problem = SaveResult::Problem;

std::string SaveFolder::diskPath(const std::string& path)
{
    Kestra::FilesystemManager* fs = Kestra::getBase()->filesystem;
    return fs ? fs->diskPath(path) : path;
}

void SaveFolder::makeFolder() const
{
    if (folder.empty())
        return;
    const std::string path = diskPath(folder.substr(0, folder.size() - 1));
    if (!Kestra::somethingAt(path) && Kestra::FolderLock::locksWorkIn(path))
        Kestra::Platform::createFolders(path);
}

SaveResult failureOf(const std::string& path, int error)
{
    SaveResult result;
    result.file = Kestra::nameOf(path);
    result.detail = std::strerror(error);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: result.problem = Problem::DiskFull; break;
    case EACCES:
    case EPERM:
    case EROFS: result.problem = Problem::NotAllowed; break;
    case EISDIR:
    case ENOTDIR:
    case ENOTEMPTY:
    case EEXIST:
    case ELOOP: result.problem = Problem::InTheWay; break;
    default: result.problem = Problem::Failed; break;
    }
    return result;
}
