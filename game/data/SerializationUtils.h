// Byte streams of the game-data readers: the interface, the checked reader over a whole file in
// memory, and the writer the content compiler uses.
#pragma once
#include "engine/files/BinaryReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestra {
class FilesystemManager;
}

// 16-bit values are little-endian. A read past the end yields zeros and marks the stream failed
// for good, so a reader may check once after a run of reads.
class SerializationUtils {
public:
    virtual ~SerializationUtils() = default;
    virtual void writeByte(uint8_t value) = 0;
    virtual uint8_t readByte() = 0;
    virtual void writeWord(uint16_t value) = 0;
    virtual uint16_t readWord() = 0;
    virtual void writeString(std::string_view text) = 0;
    // The next `length` bytes as text (empty when they are not all there).
    virtual std::string readString(size_t length) = 0;
    virtual void close() = 0;

    virtual bool failed() const = 0;
    // Bytes left to read.
    virtual size_t remaining() const = 0;
};

// Reads a whole file held in memory; its writes do nothing.
class DSSerializationUtils : public SerializationUtils {
public:
    explicit DSSerializationUtils(std::vector<uint8_t> bytes);
    // The archived file read whole, or null when it is missing or empty.
    static std::unique_ptr<DSSerializationUtils> open(Kestra::FilesystemManager& files, const std::string& name);

    void writeByte(uint8_t) override {}
    uint8_t readByte() override;
    void writeWord(uint16_t) override {}
    uint16_t readWord() override;
    void writeString(std::string_view) override {}
    std::string readString(size_t length) override;
    // Frees the bytes; later reads fail.
    void close() override;

    bool failed() const override { return reader.failed(); }
    size_t remaining() const override { return reader.remaining(); }
    size_t size() const { return buffer.size(); }

private:
    std::vector<uint8_t> buffer;
    Kestra::BinaryReader reader;
};

// Collects what is written; its reads fail.
class BufferSerializationUtils : public SerializationUtils {
public:
    void writeByte(uint8_t value) override { buffer.push_back(value); }
    uint8_t readByte() override;
    void writeWord(uint16_t value) override;
    uint16_t readWord() override;
    void writeString(std::string_view text) override { buffer.insert(buffer.end(), text.begin(), text.end()); }
    std::string readString(size_t length) override;
    void close() override {}

    bool failed() const override { return failed_; }
    size_t remaining() const override { return 0; }
    const std::vector<uint8_t>& bytes() const { return buffer; }

private:
    std::vector<uint8_t> buffer;
    bool failed_ = false;
};
