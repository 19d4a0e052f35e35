// The little-endian memory reader: values of every width, and reads past the end.
#include "engine/files/BinaryReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using Kestra::BinaryReader;

// Decodes hand-written byte arrays and compares the values with constants worked out from the same
// bytes. Each reader borrows a pointer and a size, and its reads move one shared position forward,
// so the order of calls must follow the layout of the array. The first two tests stay within the
// data; the last one checks that a failure leaves a lasting mark and zeroed output.
TEST(BinaryReader, ReadsLittleEndianValuesOfEveryWidth)
{
    const std::vector<uint8_t> bytes = {
        0x01,                                            // bool
        0xFE,                                            // int8 -2
        0x34, 0x12,                                      // uint16 0x1234
        0xFF, 0xFF,                                      // int16 -1
        0x78, 0x56, 0x34, 0x12,                          // uint32
        0x00, 0x00, 0x00, 0x80,                          // int32 min
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // uint64
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // int64 -2
        0x00, 0x00, 0xC0, 0xBF,                          // float -1.5
        0x01, 0x00, 0xC0, 0x7F,                          // a NaN with payload 1
        0x41, 0x00, 0x3A, 0x04,                          // wide 'A' and U+043A
    };
    BinaryReader r(bytes.data(), bytes.size());
    EXPECT_TRUE(r.readBool());
    EXPECT_EQ(r.readInt8(), -2);
    EXPECT_EQ(r.readUInt16(), 0x1234);
    EXPECT_EQ(r.readInt16(), -1);
    EXPECT_EQ(r.readUInt32(), 0x12345678u);
    EXPECT_EQ(r.readInt32(), INT32_MIN);
    EXPECT_EQ(r.readUInt64(), 0x0102030405060708ull);
    EXPECT_EQ(r.readInt64(), -2);
    EXPECT_EQ(r.readFloat(), -1.5f);
    float nan = r.readFloat();
    EXPECT_TRUE(std::isnan(nan));
    // A NaN never compares equal, so the bits are compared: 01 00 C0 7F must arrive as 0x7FC00001
    // with its low payload bit intact.
    EXPECT_EQ(std::bit_cast<uint32_t>(nan), 0x7FC00001u);
    char16_t wide[2];
    r.readWideCharsInto(2, wide);
    EXPECT_EQ(wide[0], u'A');
    EXPECT_EQ(wide[1], u'\u043A');
    // Nothing left over shows that the widths read add up to the whole array, 42 bytes.
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_FALSE(r.failed());
}

TEST(BinaryReader, ArrayReadsMatchSingleReads)
{
    const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x80, 0x3F};
    BinaryReader a(bytes.data(), bytes.size());
    int16_t shorts[2];
    a.readInt16sInto(2, shorts);
    EXPECT_EQ(shorts[0], -1);
    EXPECT_EQ(shorts[1], 2);
    float f;
    a.readFloatsInto(1, &f);
    EXPECT_EQ(f, 1.0f);

    // A second reader starts again at the first byte: FF FF 02 00 now makes one integer,
    // 0x0002FFFF, and the last four bytes give the bit pattern of 1.0f.
    BinaryReader b(bytes.data(), bytes.size());
    int32_t ints[2];
    b.readInt32sInto(2, ints);
    EXPECT_EQ(ints[0], 0x0002FFFF);
    EXPECT_EQ(ints[1], 0x3F800000);
    EXPECT_FALSE(b.failed());
}

TEST(BinaryReader, AReadPastTheEndYieldsZerosAndStaysFailed)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    BinaryReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.readUInt32(), 0u);
    EXPECT_TRUE(r.failed());
    // The refused four-byte read consumed nothing, so all three bytes still count as remaining.
    EXPECT_EQ(r.remaining(), 3u);
    // The mark stays even for a read that would fit.
    EXPECT_EQ(r.readUInt8(), 0);

    BinaryReader s(bytes.data(), bytes.size());
    // Filled with nines so that the check proves all eight elements are overwritten, even the
    // first three, for which bytes existed.
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    s.readUInt8sInto(8, out);
    for (uint8_t b : out)
        EXPECT_EQ(b, 0);
    EXPECT_TRUE(s.failed());

    // A count whose byte size would overflow is refused, not wrapped.
    BinaryReader t(bytes.data(), bytes.size());
    EXPECT_FALSE(t.skip(SIZE_MAX));
    uint64_t none;
    // Reading zero elements needs no bytes, yet it does not clear the mark left by the refused
    // skip.
    t.readUInt64sInto(0, &none);
    EXPECT_TRUE(t.failed());

    // A null pointer counts as no data whatever size is given, so the read fails instead of
    // touching memory.
    BinaryReader empty(nullptr, 100);
    EXPECT_EQ(empty.remaining(), 0u);
    EXPECT_FALSE(empty.readBool());
    EXPECT_TRUE(empty.failed());
}
