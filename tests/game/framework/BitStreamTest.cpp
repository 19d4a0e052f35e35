// The saved records' bit stream: field order and widths, byte boundaries, 32-bit fields, and reads and writes past the end.
#include "game/framework/Serializable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> written(size_t size, const std::vector<std::pair<uint32_t, unsigned>>& fields)
{
    std::vector<uint8_t> bytes(size, 0);
    BitWriter out(bytes.data(), bytes.size());
    for (auto [value, width] : fields)
        out.write(value, width);
    EXPECT_FALSE(out.failed());
    return bytes;
}

}  // namespace

TEST(BitStream, FieldsFollowEachOtherMostSignificantBitFirst)
{
    EXPECT_EQ(written(2, {{5, 3}, {1, 1}, {511, 9}}), (std::vector<uint8_t>{0xBF, 0xF8}));
    // A byte-wide field at a byte boundary fills exactly that byte.
    EXPECT_EQ(written(3, {{0xA5, 8}, {0x3C, 8}, {1, 1}}), (std::vector<uint8_t>{0xA5, 0x3C, 0x80}));
    // Only the low bits of a value are kept, and its neighbours stay as they were.
    EXPECT_EQ(written(3, {{0xFF, 8}, {256, 8}, {0xFF, 8}}), (std::vector<uint8_t>{0xFF, 0x00, 0xFF}));
}

TEST(BitStream, ThirtyTwoBitFieldsKeepEveryBitWhereverTheyStart)
{
    // Starting 5 bits in (3 bits left in the byte), a 32-bit field touches five bytes.
    std::vector<uint8_t> bytes = written(5, {{0, 5}, {0xFFFFFFFFu, 32}, {0, 3}});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x07, 0xFF, 0xFF, 0xFF, 0xF8}));
    for (unsigned lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        std::vector<uint8_t> record(6, 0);
        BitWriter out(record.data(), record.size());
        if (lead)
            out.write(1, lead);
        out.write(uint32_t(-123456789), 32);
        out.write(0x80000001u, 8);  // stores 0x01
        BitReader in(record.data(), record.size());
        if (lead) {
            EXPECT_EQ(in.read(lead), 1u);
        }
        EXPECT_EQ(int32_t(in.read(32)), -123456789);
        EXPECT_EQ(in.read(8), 0x01u);
        EXPECT_FALSE(in.failed());
    }
}

TEST(BitStream, RandomWidthSequencesReadBackAsWritten)
{
    std::mt19937 random(15);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<uint32_t, unsigned>> fields;
        size_t bits = 0;
        while (bits < 400) {
            unsigned width = 1 + random() % 32;
            uint32_t value = uint32_t(random()) & (width == 32 ? 0xFFFFFFFFu : (1u << width) - 1);
            fields.emplace_back(value, width);
            bits += width;
        }
        std::vector<uint8_t> bytes = written((bits + 7) / 8, fields);
        BitReader in(bytes.data(), bytes.size());
        for (auto [value, width] : fields)
            ASSERT_EQ(in.read(width), value) << "width " << width;
        EXPECT_FALSE(in.failed());
    }
}

TEST(BitStream, NothingIsReadOrWrittenPastTheEnd)
{
    std::vector<uint8_t> bytes(3, 0);
    BitWriter out(bytes.data(), 2);  // the third byte lies outside the record
    out.write(0x3FFF, 14);
    out.write(0xF, 4);               // 18 bits do not fit in 16
    EXPECT_TRUE(out.failed());
    out.write(0x3, 2);               // nor does anything after a failure
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFC, 0x00}));

    const uint8_t record[2] = {0xFF, 0xFF};
    BitReader in(record, 2);
    EXPECT_EQ(in.read(12), 0xFFFu);
    EXPECT_EQ(in.read(5), 0u);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.read(1), 0u);

    BitReader empty(nullptr, 0);
    EXPECT_EQ(empty.read(1), 0u);
    EXPECT_TRUE(empty.failed());
}

TEST(BitStream, WidthsOutsideOneToThirtyTwoFail)
{
    for (unsigned width : {0u, 33u, 64u}) {
        SCOPED_TRACE(width);
        std::vector<uint8_t> bytes(8, 0);
        BitWriter out(bytes.data(), bytes.size());
        out.write(0xFFFFFFFFu, width);
        EXPECT_TRUE(out.failed());
        EXPECT_EQ(bytes, std::vector<uint8_t>(8, 0));
        BitReader in(bytes.data(), bytes.size());
        EXPECT_EQ(in.read(width), 0u);
        EXPECT_TRUE(in.failed());
    }
}
