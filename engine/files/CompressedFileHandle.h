// An open file of the engine's file system: a disk file, or an in-memory copy of an archived file.
#pragma once
#include "engine/files/FileHandle.h"

#include <cstdint>
#include <vector>

namespace Kestra {

class CompressedFilesystemManager;

class CompressedFileHandle : public FileHandle {
public:
    // Disk files larger than this are not opened for reading (the game's own files are a few
    // kilobytes). Disk opens never block: a pipe, a device, a folder or a link to one is refused.
    static constexpr uint64_t kMaxDiskFileSize = 64u << 20;

    // `owner` finds archived files and the disk base path; without one only absolute or
    // working-folder disk paths open.
    explicit CompressedFileHandle(CompressedFilesystemManager* owner = nullptr);
    ~CompressedFileHandle() override;

    bool open(const std::string& path, int mode, int source) override;
    void close() override;
    int readAll(FileBuffer& buffer, int32_t& length) override;
    int readAllExact(FileBuffer& buffer, int32_t& length) override;
    int32_t tell() override;
    // Archived files: the position stays within 0 and the size. Origin 2 counts back from the
    // end. Disk files: the file pointer moves as lseek moves it (another origin counts as 0).
    void seek(int32_t distance, int origin) override;
    int32_t read(void* buffer, int32_t length) override;
    int readExact(void* buffer, int32_t length) override;
    int32_t write(const void* buffer, int32_t length) override;
    int32_t size() override;

    int source() const { return source_; }

private:
    bool openOnDisk(const std::string& path, int mode);
    bool openFromPack(const std::string& path);

    int fd_ = -1;
    std::vector<uint8_t> data_;
    int32_t position_ = 0;
    int32_t packedSize_ = -1;
    int source_ = SourcePack;
    CompressedFilesystemManager* owner_;
};

}  // namespace Kestra
