// The engine's file system interface: opening, creating and removing files, and whole-file reads.
#pragma once
#include "engine/files/FileHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestra {

class MemoryArena;

class FilesystemManager {
public:
    virtual ~FilesystemManager() = default;
    FilesystemManager(const FilesystemManager&) = delete;
    FilesystemManager& operator=(const FilesystemManager&) = delete;

    // A new open handle, or null. Disk paths are relative to the working folder unless absolute;
    // the mode is looked at only for the disk.
    virtual std::unique_ptr<FileHandle> open(const std::string& path, int mode, int source) = 0;
    // A new disk file (mode 32): null when it already exists.
    virtual std::unique_ptr<FileHandle> create(const std::string& path);
    // 0 when the disk file was deleted, 7 otherwise.
    virtual int remove(const std::string& path);
    // The prefix of disk paths (archives are found through their own folder).
    virtual void setBasePath(const std::string& text) { basePath_ = text; }
    virtual void appendBasePath(const std::string& text) { basePath_ += text; }
    const std::string& basePath() const { return basePath_; }

    // Reads an archived file whole. 5 when `length` is null; 3 when the file is missing, empty
    // or unreadable (the buffer is then null); 0 otherwise, the buffer then belongs to the caller.
    int readWholeFile(const std::string& path, FileBuffer& buffer, int32_t* length);
    // The same into a block of the arena; on failure the arena is reset and the buffer is null.
    int readWholeFile(const std::string& path, uint8_t** buffer, int32_t* length,
                      MemoryArena& arena);
    // Convenience: the archived file's bytes, or false.
    bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

    // Replaces the file named `name` in the disk folder open as `folder` (a descriptor of it; the
    // file goes into that folder wherever it stands now, moved away or covered by a mount) with
    // `length` bytes so that a crash or a full disk leaves either the
    // old file or the new one whole: the bytes go to a temporary file beside it of this process's
    // own ("<name>.<process id>.tmp", made new, never through a link; whatever stands at another
    // name is another's and left alone, so copies of the program replacing one file at once each
    // put a whole file in place), are synced, and the temporary file is renamed over the old one
    // (a link in the file's place is replaced, not followed), and the folder is synced so the
    // rename lasts. The temporary file is made and renamed within the opened folder, by its name
    // alone (cut short to the longest name a folder holds when the file's name is about as
    // long), so that it can be made wherever the file itself can. 0 on success, 3 on failure. `replaced` (when given) says whether the new file
    // took the old one's place: true with a failure when only the folder's sync failed. `error`
    // (when given) is the system's error number of the step that failed, 0 on success. `mayReplace`
    // (when given) is asked last, just before the rename: false leaves the old file as it is
    // (a failure with EAGAIN). `stillMayReplace` (when given) is asked after it, with the new file
    // locked until it has taken its place, and must answer at once: false asks `mayReplace` again.
    int replaceFileIn(int folder, const std::string& name, const void* bytes, int32_t length, bool* replaced = nullptr,
                      int* error = nullptr, const std::function<bool()>& mayReplace = {},
                      const std::function<bool()>& stillMayReplace = {});
    // Makes the renames in the disk folder open as `folder` last (fsync of the folder); true when
    // done or when the file system cannot sync folders.
    virtual bool syncOpenFolder(int folder);

    // Which file is at fault when the archived file `path` cannot be read: the disk path of its
    // archive when the archive itself is missing or refused, else empty (`path` is).
    virtual std::string faultyArchive(const std::string& /*path*/) { return {}; }

    // The file to name when the archived file `path` cannot be read: `path`, or its archive's
    // disk path when the archive is at fault ("<archive> (the archive that holds <path>)").
    std::string faultyFileName(const std::string& path);

    // The disk path a given path opens: the base path prepended, "\" read as "/".
    std::string diskPath(const std::string& path) const;

protected:
    FilesystemManager() = default;

    std::string basePath_;
};

// Removes from a disk folder the temporary files of replaceFile for the files named `names`
// ("<name>.<process id>.tmp" and "<name>.<process id>-<n>.tmp", files or links, never folders) whose
// process is no longer a running copy of this program (ended, or another program now has its id):
// a copy killed in the middle of a replacement leaves one behind. Those of running copies are
// theirs and left alone, as is every file named alike for another name. Call it with the folder's
// lock held (FolderLock does at its first hold). How many were removed.
int removeDeadTemporaries(const std::string& diskFolder, const std::vector<std::string>& names);

// Waits, up to `waitMs`, for the replacements of the disk file `diskPath` that other copies have
// checked and not yet finished (their temporary files locked from the last check to the rename),
// so that a read after it finds what they put there. False when one was still under way at the
// end of the wait: what it puts there may come later.
bool waitForReplacements(const std::string& diskPath, int waitMs);

}  // namespace Kestra
