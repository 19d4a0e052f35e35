// The engine's file system: disk files, and pack archives indexed on first use and kept open.
#pragma once
#include "engine/files/FilesystemManager.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kestra {

class CompressedFilesystemManager : public FilesystemManager {
public:
    CompressedFilesystemManager() = default;
    ~CompressedFilesystemManager() override;

    std::unique_ptr<FileHandle> open(const std::string& path, int mode, int source) override;

    bool isArchiveLoaded(const std::string& name) const;
    // Reads and checks an archive's index and adds its entries to the shared key table (a key
    // already present takes the new entry). A malformed archive is refused whole, with a message
    // on stderr, and leaves the table as it was. An indexed archive stays open until clear(): its
    // files are read from the file that was indexed, even if it is replaced on disk meanwhile.
    bool loadArchiveIndex(const std::string& name);
    // The bytes of `path` from `archive`; false when the archive or the key is missing, or the
    // entry does not lie within that archive file (or no longer does: a file cut short on disk).
    bool readPacked(const std::string& archive, const std::string& path, std::vector<uint8_t>& out);
    // The disk path of the archive that `path` lives in when that archive is the file at fault
    // (missing, or refused: not a regular file, too large, damaged); empty when the archive is
    // indexed, so that the fault lies with `path` itself (not in it, or not readable from it).
    std::string faultyArchive(const std::string& path) override;
    // Forgets every index and closes the archive files; later reads index the archives afresh.
    void clear();

    // The folder that holds the archive files ("" for the working folder). Another folder than
    // the current one clears what was indexed from it.
    void setArchiveFolder(const std::string& folder);
    const std::string& archiveFolder() const { return archiveFolder_; }
    const std::vector<std::string>& loadedArchives() const { return loadedArchives_; }

private:
    struct Entry {
        uint32_t offset;
        uint32_t size;
    };
    // An indexed archive's file: its descriptor and its size when it was indexed.
    struct OpenArchive {
        int fd;
        uint64_t size;
    };

    std::string archivePath(const std::string& name) const;
    // The open file of an indexed archive, or null.
    const OpenArchive* openArchive(const std::string& name) const;

    // Entry key to offset and size, shared by all archives.
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> loadedArchives_;
    std::vector<OpenArchive> archiveFiles_;  // one per loaded archive, in the same order
    std::string archiveFolder_;
};

}  // namespace Kestra
