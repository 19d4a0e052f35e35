// The bounds-checked little-endian memory reader.
#include "engine/files/BinaryReader.h"

#include <bit>
#include <cstring>

namespace Kestra {

namespace {

// Little-endian bytes to a value, whatever the host's byte order.
template <class T>
T decode(const uint8_t* at)
{
    // The first byte is the lowest: bytes 0x34, 0x12 give 0x1234 for a 16-bit T.
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = T(value | (T(at[i]) << (8 * i)));
    return value;
}

}  // namespace

bool BinaryReader::take(size_t count, size_t width, const uint8_t*& at)
{
    // Dividing keeps count * width from overflowing. With 10 bytes left and width 4, 10 / 4 is 2,
    // so a count of 3 fails. Once failed, the reader refuses later reads too, even those that
    // would fit.
    if (failed_ || count > remaining() / width) {
        failed_ = true;
        return false;
    }
    at = cursor;
    cursor += count * width;
    return true;
}

template <class T, class Out>
void BinaryReader::readArray(size_t count, Out* destination)
{
    // bit_cast copies the raw bits, so T and Out must have the same size. Signed, float and wide
    // character arrays share the unsigned decoding this way.
    const uint8_t* at = nullptr;
    bool ok = take(count, sizeof(T), at);
    for (size_t i = 0; i < count; ++i)
        destination[i] = ok ? std::bit_cast<Out>(decode<T>(at + i * sizeof(T))) : Out{};
}

template <class T>
T BinaryReader::readOne()
{
    const uint8_t* at = nullptr;
    return take(1, sizeof(T), at) ? decode<T>(at) : T{};
}

bool BinaryReader::skip(size_t count)
{
    // Required by take; the skipped bytes are not looked at.
    const uint8_t* at = nullptr;
    return take(count, 1, at);
}

void BinaryReader::readBytesInto(size_t count, void* destination)
{
    const uint8_t* at = nullptr;
    // A failed read zeroes the whole destination, and a count of 0 leaves it untouched.
    if (take(count, 1, at))
        std::memcpy(destination, at, count);
    else if (count > 0)
        std::memset(destination, 0, count);
}

uint8_t BinaryReader::readByte() { return readOne<uint8_t>(); }
void BinaryReader::readShortsInto(size_t count, uint16_t* destination) { readArray<uint16_t>(count, destination); }
uint16_t BinaryReader::readShort() { return readOne<uint16_t>(); }
void BinaryReader::readIntsInto(size_t count, uint32_t* destination) { readArray<uint32_t>(count, destination); }
uint32_t BinaryReader::readInt() { return readOne<uint32_t>(); }
void BinaryReader::readLongsInto(size_t count, uint64_t* destination) { readArray<uint64_t>(count, destination); }
uint64_t BinaryReader::readLong() { return readOne<uint64_t>(); }

void BinaryReader::readBoolsInto(size_t count, bool* destination)
{
    const uint8_t* at = nullptr;
    bool ok = take(count, 1, at);
    // Any non-zero byte is true. After a failed take, at is still null, and testing ok first keeps
    // it from being read.
    for (size_t i = 0; i < count; ++i)
        destination[i] = ok && at[i] != 0;
}

// The bits are kept as stored, so 0xFFFF becomes -1.
void BinaryReader::readInt16sInto(size_t count, int16_t* destination) { readArray<uint16_t>(count, destination); }
void BinaryReader::readInt32sInto(size_t count, int32_t* destination) { readArray<uint32_t>(count, destination); }
void BinaryReader::readInt64sInto(size_t count, int64_t* destination) { readArray<uint64_t>(count, destination); }
void BinaryReader::readFloatsInto(size_t count, float* destination) { readArray<uint32_t>(count, destination); }
void BinaryReader::readWideCharsInto(size_t count, char16_t* destination) { readArray<uint16_t>(count, destination); }

// The bits are reinterpreted, not converted: 0x3F800000 gives 1.0f.
float BinaryReader::readFloat() { return std::bit_cast<float>(readInt()); }

}  // namespace Kestra
