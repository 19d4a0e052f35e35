// Saved records as bit streams: the checked bit reader and writer, and the Serializable base.
#pragma once
#include <cstddef>
#include <cstdint>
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

// A record of the saved game. `write` builds the record in a buffer the object keeps until
// releaseBuffer; `read` takes the buffer it is given over and restores the object from it.
class Serializable {
public:
    virtual ~Serializable() = default;

    // The record and its length, or null when it could not be built (its fields did not fit).
    virtual const uint8_t* write(uint16_t& length) = 0;
    // False when the record is shorter than saveSize or its fields are out of range; nothing is
    // changed then.
    virtual bool read(std::vector<uint8_t> buffer) = 0;
    // The record's length in bytes.
    virtual uint16_t saveSize() const = 0;

    // Frees the record buffer of the last write or read.
    void releaseBuffer();

protected:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;

    // Starts a new zeroed record of `size` bytes, freeing the previous one.
    void beginWrite(uint16_t size);
    void writeBits(uint32_t value, unsigned n) { writer_.write(value, n); }
    // The record begun by beginWrite, or null when a field did not fit.
    const uint8_t* finishWrite(uint16_t& length);
    BitWriter& writer() { return writer_; }

    // Takes the buffer over and reads from its start.
    void beginRead(std::vector<uint8_t> buffer);
    uint32_t readBits(unsigned n) { return reader_.read(n); }
    BitReader& reader() { return reader_; }

private:
    std::vector<uint8_t> data_;
    BitWriter writer_;
    BitReader reader_;
};
