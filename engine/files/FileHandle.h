// The open-file interface of the engine's file system: one handle for archived and disk files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Kestra {

// Result codes of the file layer.
enum FileResult : int {
    FileOk = 0,
    FileFailed = 3,
    FileBadArgument = 5,
    FileNotOpen = 7,
};

// Where a file comes from: a pack archive (read only) or the disk.
enum FileSource : int {
    SourcePack = 0,
    SourceDisk = 1,
};

// Disk open modes; a mode is one of these values, never a combination.
enum FileMode : int {
    ModeAppend = 1,        // write, existing file, positioned at its end
    ModeRead = 2,          // read, existing file
    ModeWrite = 4,         // write, existing file
    ModeReadWrite = 8,     // read and write, existing file
    ModeTruncate = 16,     // write, existing file emptied first
    ModeCreateNew = 32,    // write, new file (fails when it exists)
};

// Seek origins.
enum SeekOrigin : int {
    SeekStart = 0,
    SeekCurrent = 1,
    SeekEnd = 2,
};

// A whole file read into memory; the caller owns it.
using FileBuffer = std::unique_ptr<uint8_t[]>;

class FileHandle {
public:
    virtual ~FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    virtual bool open(const std::string& path, int mode, int source) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const { return isOpen_; }
    virtual void setUserValue(int32_t value) { userValue_ = value; }

    // Reads the whole file; the buffer is null unless the result is FileOk.
    virtual int readAll(FileBuffer& buffer, int32_t& length) = 0;
    virtual int readAllExact(FileBuffer& buffer, int32_t& length) = 0;
    virtual int32_t tell() = 0;
    virtual void seek(int32_t distance, int origin) = 0;
    virtual int32_t read(void* buffer, int32_t length) = 0;
    virtual int readExact(void* buffer, int32_t length) = 0;
    virtual int32_t write(const void* buffer, int32_t length) = 0;
    virtual int32_t size() = 0;

    const std::string& path() const { return path_; }

protected:
    FileHandle() = default;

    bool isOpen_ = false;
    std::string path_;
    int32_t userValue_ = 0;
};

}  // namespace Kestra
