// Saved records as bit streams: the checked bit reader and writer, and the Serializable base.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Bits are packed most significant first with nothing between fields: bit 0 of a record is the
// top bit of its byte 0, and a field may cross any number of byte boundaries. A field is 1 to 32
// bits wide and holds the low bits of its value.
class BitWriter {
public:
    BitWriter() = default;
    // Writes into `size` bytes that the caller has zeroed.
    BitWriter(uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Appends the low n bits of value. A width outside 1..32 or a field that would run past the
    // end writes nothing and marks the stream failed; later writes are ignored.
    void write(uint32_t value, unsigned n);
    bool failed() const { return failed_; }
    size_t bitsWritten() const { return position_ * 8 + (8 - freeBits_); }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    unsigned freeBits_ = 8;
    bool failed_ = false;
};

class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next n bits, the first read the most significant. A width outside 1..32 or a field
    // that would run past the end reads 0, touches no memory and marks the stream failed; every
    // later read then gives 0 as well.
    uint32_t read(unsigned n);
    bool readFlag() { return read(1) == 1; }
    bool failed() const { return failed_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    unsigned freeBits_ = 8;
    bool failed_ = false;
};

// A record being built: a zeroed record of a fixed size and the writer over it.
class RecordWriter {
public:
    explicit RecordWriter(size_t size) : bytes_(size, 0), out_(bytes_.data(), bytes_.size()) {}
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void write(uint32_t value, unsigned n) { out_.write(value, n); }
    BitWriter& bits() { return out_; }
    // The record, or empty when a field did not fit.
    std::vector<uint8_t> finish() { return out_.failed() ? std::vector<uint8_t>{} : std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    BitWriter out_;
};

// A record of the saved game: `record` gives the object's record as a value, `read` restores the
// object from one.
class Serializable {
public:
    virtual ~Serializable() = default;

    // The record (saveSize bytes), or empty when it could not be built (its fields did not fit).
    virtual std::vector<uint8_t> record() const = 0;
    // False when the record is shorter than saveSize or its fields are out of range; nothing is
    // changed then.
    virtual bool read(std::vector<uint8_t> buffer) = 0;
    // The record's length in bytes.
    virtual uint16_t saveSize() const = 0;

protected:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
};
