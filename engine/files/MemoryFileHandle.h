// A read-only file handle over bytes in memory, for decoders fed from a buffer.
#pragma once
#include "engine/files/FileHandle.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kestra {

// Serves reads from a byte vector it owns, filled at construction, so there is nothing to open
// later. read and seek share one position, which readAll neither uses nor moves. Closing only
// clears the open flag that the reads check: the bytes stay, and tell, seek and size still answer.
class MemoryFileHandle : public FileHandle {
public:
    explicit MemoryFileHandle(std::vector<uint8_t> bytes, std::string name = "") : bytes(std::move(bytes))
    {
        path_ = std::move(name);
        isOpen_ = true;
    }

    bool open(const std::string&, int, int) override { return false; }
    void close() override { isOpen_ = false; }
    int readAll(FileBuffer& buffer, int32_t& length) override
    {
        // Empty contents count as a failure, with buffer and length left untouched.
        if (!isOpen_ || bytes.empty())
            return FileFailed;
        buffer.reset(new uint8_t[bytes.size()]);
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
        length = int32_t(bytes.size());
        return FileOk;
    }
    int readAllExact(FileBuffer& buffer, int32_t& length) override { return readAll(buffer, length); }
    int32_t tell() override { return position; }
    // Like an archived file: the position stays within the bytes, origin 2 counts back from the end.
    void seek(int32_t distance, int origin) override
    {
        // 64 bits wide, so that adding the distance cannot overflow before the clamp.
        int64_t target;
        switch (origin) {
        case SeekStart: target = distance; break;
        case SeekCurrent: target = int64_t(position) + distance; break;
        // With 100 bytes, a distance of 10 lands on 90; a negative one is clamped to 100.
        case SeekEnd: target = int64_t(bytes.size()) - distance; break;
        default: return;
        }
        position = int32_t(std::clamp<int64_t>(target, 0, int64_t(bytes.size())));
    }
    int32_t read(void* out, int32_t length) override
    {
        if (!isOpen_)
            return -1;
        // Cut to what is left: 20 asked at position 90 of 100 gives 10, and at the end 0.
        int32_t count = std::max(0, std::min<int32_t>(length, int32_t(bytes.size()) - position));
        if (count > 0)
            std::memcpy(out, bytes.data() + position, size_t(count));
        position += count;
        return count;
    }
    // A short read fails here, yet the position has already moved past the bytes copied.
    int readExact(void* out, int32_t length) override { return read(out, length) == length ? FileOk : FileFailed; }
    int32_t write(const void*, int32_t) override { return -1; }
    int32_t size() override { return int32_t(bytes.size()); }

private:
    std::vector<uint8_t> bytes;
    int32_t position = 0;
};

}  // namespace Kestra
