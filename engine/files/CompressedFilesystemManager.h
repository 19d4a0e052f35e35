// The engine's file system: disk files, and pack archives whose indexes are read on first use.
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

    std::unique_ptr<FileHandle> open(const std::string& path, int mode, int source) override;

    bool isArchiveLoaded(const std::string& name) const;
    // Reads and checks an archive's index and adds its entries to the shared key table (a key
    // already present takes the new entry). A malformed archive is refused whole, with a message
    // on stderr, and leaves the table as it was.
    bool loadArchiveIndex(const std::string& name);
    // The bytes of `path` from `archive`; false when the archive or the key is missing, or the
    // entry does not lie within that archive file.
    bool readPacked(const std::string& archive, const std::string& path, std::vector<uint8_t>& out);

    // The folder that holds the archive files ("" for the working folder).
    void setArchiveFolder(const std::string& folder) { archiveFolder_ = folder; }
    const std::string& archiveFolder() const { return archiveFolder_; }
    const std::vector<std::string>& loadedArchives() const { return loadedArchives_; }

private:
    struct Entry {
        uint32_t offset;
        uint32_t size;
    };

    std::string archivePath(const std::string& name) const;

    // Entry key to offset and size, shared by all archives.
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> loadedArchives_;
    std::string archiveFolder_;
};

}  // namespace Kestra
