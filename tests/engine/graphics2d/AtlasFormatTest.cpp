// The ".atl" reader: well-formed files, and damaged ones that must fail cleanly or load in part.
#include "engine/graphics2d/AtlasFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Kestra;

namespace {

// Builds ".atl" bytes field by field.
struct Bytes {
    std::vector<uint8_t> data;

    Bytes& raw(std::string_view text)
    {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& u8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    // Lowest byte first, whatever the host's own byte order: 0x01020304 is stored as 04 03 02 01.
    Bytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // Copies the float's bits into an integer so that they pass through u32 and get the same byte
    // order: 0.5f is 0x3F000000 and is stored as 00 00 00 3F.
    Bytes& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // The length goes ahead of the text as a single byte and there is no terminator, so a text may
    // have at most 255 characters; the cast would wrap a longer length.
    Bytes& name(std::string_view text) { return u8(uint8_t(text.size())).raw(text); }
    Bytes& frame(uint32_t index, FrameRect r) { return u32(index).f32(r.left).f32(r.top).f32(r.right).f32(r.bottom); }
    Bytes& size(uint32_t index, uint32_t w, uint32_t h) { return u32(index).u32(w).u32(h); }
};

const FrameRect kA{0.0f, 0.0f, 0.5f, 0.25f};
const FrameRect kB{0.5f, 0.25f, 1.0f, 0.75f};
// Takes FrameRect's default member values, which the tests expect in slots that no record fills.
const FrameRect kWhole{};

// Two frames listed index 1 first, with a size section; the offsets of each section.
struct Sample {
    Bytes bytes;
    size_t frameRecords;
    size_t sizeSection;
};

// Positions in bytes: signature at 0, a single 1 at 3, N at 4, the name's length (14) at 8, the
// name at 9, two frame records of 20 bytes from 23, the size section from 63 with 8 bytes ahead of
// two 12-byte records, 95 in all. The fixed offsets in the damage tests depend on this layout.
Sample sample()
{
    Sample s;
    s.bytes.raw("atl").u8(1).u32(2).name("atlas/Demo.tex");
    s.frameRecords = s.bytes.data.size();
    // Index 1 comes first so that a reader storing frames in file order would return {kB, kA} and
    // fail.
    s.bytes.frame(1, kB).frame(0, kA);
    s.sizeSection = s.bytes.data.size();
    s.bytes.raw("idi").u8(1).u32(2).size(0, 32, 16).size(1, 64, 32);
    return s;
}

bool parse(const std::vector<uint8_t>& bytes, Atlas::Contents& contents)
{
    // A copy of exactly the file's length, so AddressSanitizer sees any read past it.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    // Empty input is passed as a null pointer with length 0, which has to be refused like any
    // other short file.
    return Atlas::parse(exact.empty() ? nullptr : exact.data(), exact.size(), contents);
}

}  // namespace

TEST(AtlasFormat, ReadsFramesByTheirIndexAndTheSizeTable)
{
    Atlas::Contents c;
    ASSERT_TRUE(parse(sample().bytes.data, c));
    EXPECT_EQ(c.textureName, "atlas/Demo.tex");
    EXPECT_EQ(c.frames, (std::vector<FrameRect>{kA, kB}));
    EXPECT_EQ(c.sizes, (std::vector<FrameSize>{{32, 16}, {64, 32}}));
}

TEST(AtlasFormat, FramesNoRecordNamesKeepTheWholeImage)
{
    Bytes b;
    // N is 6 but just two different indices are used. The reader takes N records, so a file with
    // fewer would be refused as cut off.
    b.raw("atl").u8(1).u32(6).name("t.tex").frame(5, kB).frame(0, kA);
    // Four records short of N: add them naming frames already set.
    for (int i = 0; i < 4; ++i)
        b.frame(0, kA);
    Atlas::Contents c;
    ASSERT_TRUE(parse(b.data, c));
    EXPECT_EQ(c.frames, (std::vector<FrameRect>{kA, kWhole, kWhole, kWhole, kWhole, kB}));
    EXPECT_TRUE(c.sizes.empty());
}

// Each damaged file, whether it loads, and what it holds when it does.
TEST(AtlasFormat, DamagedFilesFailCleanlyOrLoadInPart)
{
    Sample s = sample();
    auto cut = [&](size_t length) {
        return std::vector<uint8_t>(s.bytes.data.begin(), s.bytes.data.begin() + length);
    };
    // Overwrites in place without growing, so the new bytes must fit inside the sample. Offset 4
    // is the low byte of N, where a 3 announces one frame more than the file has; offset 8 is the
    // name's length.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> v = s.bytes.data;
        std::copy(with.begin(), with.end(), v.begin() + at);
        return v;
    };
    // N comes straight after the first byte that differs from the signature, with the rest of the
    // signature and the single 1 left out, and the file still has to load. The next file and
    // wrongSizeSignature follow the same pattern.
    Bytes wrongFirstByte;
    wrongFirstByte.u8('x').u32(1).name("t.tex").frame(0, kA);
    Bytes wrongSecondByte;
    wrongSecondByte.raw("ax").u32(1).name("t.tex").frame(0, kA);
    Bytes indexPastTable;
    indexPastTable.raw("atl").u8(1).u32(2).name("t.tex").frame(0, kA).frame(2, kB)
        .raw("idi").u8(1).u32(2).size(0, 1, 2).size(7, 3, 4);
    // The section's count is 1, yet two size records follow, because their number goes by N. Index
    // 1 lies past the one-entry table and is dropped; the record after it is still read and gives
    // {7, 8}.
    Bytes smallSizeTable;
    smallSizeTable.raw("atl").u8(1).u32(2).name("t.tex").frame(0, kA).frame(1, kB)
        .raw("idi").u8(1).u32(1).size(1, 5, 6).size(0, 7, 8);
    // The expected table has one entry, as N is 1: the huge count must not decide how much is
    // allocated or read.
    Bytes hugeSizeTable;
    hugeSizeTable.raw("atl").u8(1).u32(1).name("t.tex").frame(0, kA)
        .raw("idi").u8(1).u32(0xFFFFFFFF).size(0, 7, 8);
    Bytes wrongSizeSignature;
    wrongSizeSignature.raw("atl").u8(1).u32(1).name("t.tex").frame(0, kA).raw("x").u32(1).size(0, 7, 8);
    // One record stands where 4294967295 are announced. At four floats a frame, a table sized from
    // N alone would need about 64 GB.
    Bytes hugeN;
    hugeN.raw("atl").u8(1).u32(0xFFFFFFFF).name("t.tex").frame(0, kA);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
        std::vector<FrameRect> frames;
        std::vector<FrameSize> sizes;
    } cases[] = {
        {"empty", {}, false, {}, {}},
        {"cut in the signature", cut(2), false, {}, {}},
        {"cut in N", cut(6), false, {}, {}},
        {"cut in the name", cut(12), false, {}, {}},
        {"cut in the first frame record", cut(s.frameRecords + 7), false, {}, {}},
        {"cut in the last frame record", cut(s.sizeSection - 1), false, {}, {}},
        {"ends after the frame records", cut(s.sizeSection), true, {kA, kB}, {}},
        {"8 bytes after the frame records", cut(s.sizeSection + 8), true, {kA, kB}, {}},
        {"cut in the size records", cut(s.sizeSection + 9), false, {}, {}},
        {"cut in the last size record", cut(s.bytes.data.size() - 1), false, {}, {}},
        {"name longer than the file", patched(8, {200}), false, {}, {}},
        {"N larger than the records", patched(4, {3}), false, {}, {}},
        {"N of 4 G", hugeN.data, false, {}, {}},
        {"wrong first signature byte", wrongFirstByte.data, true, {kA}, {}},
        {"wrong second signature byte", wrongSecondByte.data, true, {kA}, {}},
        {"wrong size signature byte", wrongSizeSignature.data, true, {kA}, {{7, 8}}},
        {"frame and size index past the table", indexPastTable.data, true, {kA, kWhole}, {{1, 2}, {0, 0}}},
        {"size table smaller than N", smallSizeTable.data, true, {kA, kB}, {{7, 8}}},
        {"size table of 4 G entries", hugeSizeTable.data, true, {kA}, {{7, 8}}},
    };
    for (const auto& c : cases) {
        Atlas::Contents contents;
        EXPECT_EQ(parse(c.bytes, contents), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(contents.frames, c.frames) << c.what;
            EXPECT_EQ(contents.sizes, c.sizes) << c.what;
        }
    }
}

TEST(AtlasFormat, EveryTruncationFailsExceptRightAfterTheFrameRecords)
{
    Sample s = sample();
    for (size_t length = 0; length < s.bytes.data.size(); ++length) {
        std::vector<uint8_t> cut(s.bytes.data.begin(), s.bytes.data.begin() + length);
        Atlas::Contents c;
        // Up to 8 bytes after the frame records count as no size section, so lengths 63 to 71
        // load. From 72 on a section has begun and must be complete. The full 95 bytes are outside
        // this loop.
        bool noSizeSection = length >= s.sizeSection && length <= s.sizeSection + 8;
        EXPECT_EQ(parse(cut, c), noSizeSection) << "length " << length;
    }
}
