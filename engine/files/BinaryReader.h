// Little-endian readers of binary data: the reader interface and the bounds-checked memory reader.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Kestra {

// The reads of binary game data, in pairs of an array read (count, destination) and a single read.
class IReader {
public:
    virtual ~IReader() = default;

    virtual void readBoolsInto(size_t count, bool* destination) = 0;
    virtual bool readBool() = 0;
    virtual void readInt8sInto(size_t count, int8_t* destination) = 0;
    virtual int8_t readInt8() = 0;
    virtual void readUInt8sInto(size_t count, uint8_t* destination) = 0;
    virtual uint8_t readUInt8() = 0;
    virtual void readInt16sInto(size_t count, int16_t* destination) = 0;
    virtual int16_t readInt16() = 0;
    virtual void readUInt16sInto(size_t count, uint16_t* destination) = 0;
    virtual uint16_t readUInt16() = 0;
    virtual void readInt32sInto(size_t count, int32_t* destination) = 0;
    virtual int32_t readInt32() = 0;
    virtual void readUInt32sInto(size_t count, uint32_t* destination) = 0;
    virtual uint32_t readUInt32() = 0;
    virtual void readInt64sInto(size_t count, int64_t* destination) = 0;
    virtual int64_t readInt64() = 0;
    virtual void readUInt64sInto(size_t count, uint64_t* destination) = 0;
    virtual uint64_t readUInt64() = 0;
    virtual void readFloatsInto(size_t count, float* destination) = 0;
    virtual float readFloat() = 0;
    virtual void readCharsInto(size_t count, char* destination) = 0;
    virtual char readChar() = 0;
    // Wide characters are stored as 16-bit units.
    virtual void readWideCharsInto(size_t count, char16_t* destination) = 0;
    virtual char16_t readWideChar() = 0;
};

// A cursor over bytes in memory. Every read is checked against the end: a read that does not fit
// leaves the cursor where it is, yields zeros (an array read zeroes its whole destination) and
// marks the reader failed; the mark stays, so a parser may check once after a run of reads.
class BinaryReader : public IReader {
public:
    BinaryReader(const uint8_t* bytes, size_t length) : cursor(bytes), end(bytes + (bytes ? length : 0)) {}

    bool failed() const { return failed_; }
    size_t remaining() const { return size_t(end - cursor); }
    const uint8_t* position() const { return cursor; }
    // Moves past count bytes; false (and failed) when fewer remain.
    bool skip(size_t count);

    // One body per width; the interface's signed and unsigned reads share them.
    void readBytesInto(size_t count, void* destination);
    uint8_t readByte();
    void readShortsInto(size_t count, uint16_t* destination);
    uint16_t readShort();
    void readIntsInto(size_t count, uint32_t* destination);
    uint32_t readInt();
    void readLongsInto(size_t count, uint64_t* destination);
    uint64_t readLong();

    void readBoolsInto(size_t count, bool* destination) override;
    bool readBool() override { return readByte() != 0; }
    void readInt8sInto(size_t count, int8_t* destination) override { readBytesInto(count, destination); }
    int8_t readInt8() override { return int8_t(readByte()); }
    void readUInt8sInto(size_t count, uint8_t* destination) override { readBytesInto(count, destination); }
    uint8_t readUInt8() override { return readByte(); }
    void readInt16sInto(size_t count, int16_t* destination) override;
    int16_t readInt16() override { return int16_t(readShort()); }
    void readUInt16sInto(size_t count, uint16_t* destination) override { readShortsInto(count, destination); }
    uint16_t readUInt16() override { return readShort(); }
    void readInt32sInto(size_t count, int32_t* destination) override;
    int32_t readInt32() override { return int32_t(readInt()); }
    void readUInt32sInto(size_t count, uint32_t* destination) override { readIntsInto(count, destination); }
    uint32_t readUInt32() override { return readInt(); }
    void readInt64sInto(size_t count, int64_t* destination) override;
    int64_t readInt64() override { return int64_t(readLong()); }
    void readUInt64sInto(size_t count, uint64_t* destination) override { readLongsInto(count, destination); }
    uint64_t readUInt64() override { return readLong(); }
    void readFloatsInto(size_t count, float* destination) override;
    float readFloat() override;
    void readCharsInto(size_t count, char* destination) override { readBytesInto(count, destination); }
    char readChar() override { return char(readByte()); }
    void readWideCharsInto(size_t count, char16_t* destination) override;
    char16_t readWideChar() override { return char16_t(readShort()); }

private:
    // True and the start of the next count * width bytes, moved past; false (failed) otherwise.
    bool take(size_t count, size_t width, const uint8_t*& at);
    // count values of T decoded into destination, or zeros when they do not fit.
    template <class T, class Out>
    void readArray(size_t count, Out* destination);
    template <class T>
    T readOne();

    const uint8_t* cursor;
    const uint8_t* end;
    bool failed_ = false;
};

}  // namespace Kestra
