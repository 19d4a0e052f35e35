// A file system over files held in memory, counting how often each file is opened for reading.
#pragma once
#include "engine/files/FilesystemManager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// Serves reads from a map of path to bytes, so a test stocks files by filling `files` and reads in
// `opened` how often each path was opened. open() hands out a Handle that holds its own position
// but only a reference to the map's vector. The entry must therefore stay in `files` for as long
// as a handle on it lives.
class MemoryFilesystem : public Kestra::FilesystemManager {
public:
    std::unique_ptr<Kestra::FileHandle> open(const std::string& path, int, int) override
    {
        auto it = files.find(path);
        if (it == files.end())
            return nullptr;
        // Counted only once the path is found; a failed open leaves no entry.
        ++opened[path];
        return std::make_unique<Handle>(it->second);
    }

    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, int> opened;

private:
    class Handle : public Kestra::FileHandle {
    public:
        explicit Handle(const std::vector<uint8_t>& bytes) : bytes(bytes) { isOpen_ = true; }
        bool open(const std::string&, int, int) override { return true; }
        void close() override { isOpen_ = false; }
        int readAll(Kestra::FileBuffer& buffer, int32_t& length) override
        {
            // Gives the whole file whatever the position is, and does not move it.
            length = size();
            buffer.reset(new uint8_t[bytes.size()]);
            std::memcpy(buffer.get(), bytes.data(), bytes.size());
            return Kestra::FileOk;
        }
        int readAllExact(Kestra::FileBuffer& buffer, int32_t& length) override { return readAll(buffer, length); }
        int32_t tell() override { return int32_t(at); }
        void seek(int32_t distance, int origin) override
        {
            long base = origin == Kestra::SeekStart ? 0 : origin == Kestra::SeekCurrent ? long(at) : long(bytes.size());
            // Keeps the position within the file, which read() relies on: in 10 bytes, -20 from
            // the end gives 0.
            at = size_t(std::clamp(base + distance, 0L, long(bytes.size())));
        }
        int32_t read(void* buffer, int32_t length) override
        {
            // A negative length reads nothing, and 8 bytes asked for at position 7 of 10 give 3.
            size_t n = std::min(size_t(std::max(length, 0)), bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return int32_t(n);
        }
        int readExact(void* buffer, int32_t length) override
        {
            return read(buffer, length) == length ? Kestra::FileOk : Kestra::FileFailed;
        }
        int32_t write(const void*, int32_t) override { return 0; }
        int32_t size() override { return int32_t(bytes.size()); }

    private:
        const std::vector<uint8_t>& bytes;
        size_t at = 0;
    };
};

}  // namespace TestSupport
