// The side record's field table: a record written before it reads back and writes the same bytes, each field refuses the values the game never writes by name, and no cut or damaged record is read.
#include "game/ai/ResumeRecord.h"
#include "game/ai/SideRecordFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A record as the game wrote it before its layout became a table: the campaign of type 28 after
// three rounds, for the image {1, 2, 3}. Every field of the table occurs in it.
const char* const kSideFixture[] = {
    "4d52445201009d92a4354f0194a0140200008066903dea72840801f1a722257b",
    "7d2c02000034420000184201000000f041000098410101860300000000000002",
    "000206000000001842000018428303000000000000ffff060000000098410000",
    "98418603000000000000ffff0800010000e0400000e0408103000000000000ff",
    "ff08000100003041000030418403000000000000ffff02000100020001000200",
    "00d0c15655014202000000000098c100800000e0c002000000abaaca41008000",
    "00e0400000a4c15655bd4102000100000018c10180000030c102000100abaa4a",
    "4101800000304102000000d0c10000a4c101000a0a5655014200000000000100",
    "000200020000000029df1e3e0101ffff00010000000100000001000000010000",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "00010000000100030c0d0b000000344200005c420102a0d0953d000000000100",
    "ffff000100000001000000000000000100000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "00000000000000000000000000000000000000010000000101030d0c0b000000",
    "344200005c429b1567f9debf823e",
};

std::vector<uint8_t> sideFixture()
{
    std::string hex;
    for (const char* line : kSideFixture)
        hex += line;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

uint64_t fixtureImage()
{
    const uint8_t image[] = {1, 2, 3};
    return ResumeRecord::fingerprint(image, sizeof image);
}

void putWord(std::vector<uint8_t>& record, const SideRecord::Placed& p, uint64_t value)
{
    for (unsigned i = 0; i < p.field.width / 8; ++i)
        record[p.from / 8 + i] = uint8_t(value >> (8 * i));
}

// The record's own fingerprint written again, as a record made by hand would have it.
void resealSide(std::vector<uint8_t>& record)
{
    const uint64_t own = ResumeRecord::fingerprint(record.data(), record.size() - 8);
    for (size_t i = 0; i < 8; ++i)
        record[record.size() - 8 + i] = uint8_t(own >> (8 * i));
}

// The first value a field refuses: a NaN for a float, else the smallest number it does not take.
uint64_t firstRefused(const SideRecord::Field& field)
{
    if (field.valid == &BitRecord::finite)
        return 0x7FC00000u;
    uint64_t value = 0;
    while (field.accepts(value))
        ++value;
    return value;
}

std::string refusal(const std::vector<uint8_t>& record, SideRecord::Payload* payload = nullptr)
{
    uint64_t image = 0;
    SideRecord::Payload read;
    std::string why;
    if (!SideRecord::read(record, image, read, why))
        return why.empty() ? "refused without a reason" : why;
    if (payload)
        *payload = read;
    return {};
}

std::vector<SideRecord::Placed>::const_iterator firstOf(const std::vector<SideRecord::Placed>& layout, const char* name)
{
    return std::find_if(layout.begin(), layout.end(),
                        [name](const SideRecord::Placed& p) { return std::strcmp(p.field.name, name) == 0; });
}

}  // namespace

TEST(SideRecordFields, ARecordWrittenBeforeReadsBackAndWritesTheSameBytes)
{
    const std::vector<uint8_t> before = sideFixture();
    ASSERT_EQ(before.size(), 558u);
    uint64_t image = 0;
    SideRecord::Payload payload;
    std::string why;
    ASSERT_TRUE(SideRecord::read(before, image, payload, why)) << why;
    EXPECT_EQ(image, fixtureImage());
    EXPECT_EQ(SideRecord::write(image, payload), before);
    EXPECT_EQ(SideRecord::sizeOf(payload), before.size());
    // The fields' widths cover the record byte for byte.
    size_t next = 0;
    for (const SideRecord::Placed& p : SideRecord::layout(before)) {
        EXPECT_EQ(p.from, next) << p.field.name;
        next = p.from + p.field.width;
    }
    EXPECT_EQ(next, before.size() * 8);
    // Bound to another image, only the image's fingerprint and the seal change.
    const std::vector<uint8_t> bound = SideRecord::rebound(before, 42);
    uint64_t boundImage = 0;
    SideRecord::Payload boundPayload;
    ASSERT_TRUE(SideRecord::read(bound, boundImage, boundPayload, why)) << why;
    EXPECT_EQ(boundImage, 42u);
    EXPECT_EQ(SideRecord::write(image, boundPayload), before);
}

TEST(SideRecordFields, AValueOutsideAFieldsValidValuesIsRefusedWithTheFieldNamed)
{
    const std::vector<uint8_t> before = sideFixture();
    const std::vector<SideRecord::Placed> layout = SideRecord::layout(before);
    // The wording of a few, as the line on standard error gives it after "slotN.ai is left aside: ".
    struct Case {
        const char* field;
        uint64_t value;
        const char* why;
    };
    const Case cases[] = {
        {"marker", 0x5244524Eu, "it is not a side record (marker)"},
        {"version", 2, "it is of another version (version)"},
        {"total army strength", 0x7F800000u, "a number that is no number (total army strength)"},
        {"strength ranking sorted", 2, "a flag of 2 (strength ranking sorted)"},
        {"barracks", 255, "a flag of 255 (barracks)"},
        {"objective's result", 4, "the result 4 (objective's result)"},
        {"military order", 4, "an order of 4 buildings (military order)"},
        {"military building", 10, "a building of kind 10 (military building)"},
        {"planner's flags", 16, "the unknown flags 16 (planner's flags)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto p = firstOf(layout, c.field);
        ASSERT_NE(p, layout.end());
        std::vector<uint8_t> record = before;
        putWord(record, *p, c.value);
        resealSide(record);
        EXPECT_EQ(refusal(record), c.why);
    }
    // Every field that limits its values, at every place in the record, refuses the first value it
    // does not take and names itself.
    std::set<std::string> limited;
    for (const SideRecord::Placed& p : layout) {
        if (!p.field.valid)
            continue;
        limited.insert(p.field.name);
        const uint64_t refused = firstRefused(p.field);
        ASSERT_LT(refused, p.field.width == 64 ? ~0ull : 1ull << p.field.width) << p.field.name;
        std::vector<uint8_t> record = before;
        putWord(record, p, refused);
        resealSide(record);
        const std::string why = refusal(record);
        EXPECT_EQ(why, SideRecord::faultOf(p.field, refused)) << p.field.name << " at " << p.from / 8;
        EXPECT_NE(why.find(std::string("(") + p.field.name + ")"), std::string::npos) << why;
    }
    // The marker, the version, four flags, the result, the order's count and kinds, the planner's
    // flags and the twelve floats: every field that limits its values occurs in the record.
    EXPECT_EQ(limited.size(), 22u);
}

TEST(SideRecordFields, ACutOrDamagedRecordIsRefusedAndWhatIsReadWritesBackTheSame)
{
    const std::vector<uint8_t> before = sideFixture();
    EXPECT_EQ(refusal({}), "it is too short");
    // Every cut, and every bit flipped: the length or the seal gives them away.
    for (size_t size = 0; size < before.size(); ++size)
        EXPECT_NE(refusal(std::vector<uint8_t>(before.begin(), before.begin() + ptrdiff_t(size))), "") << size;
    for (size_t bit = 0; bit < before.size() * 8; ++bit) {
        std::vector<uint8_t> record = before;
        record[bit / 8] ^= uint8_t(1u << (bit % 8));
        EXPECT_NE(refusal(record), "") << "bit " << bit;
    }
    // Made by hand with the seal right: each byte of the payload at a few values (counts far beyond
    // the record, values no field takes, numbers shifted). Each is refused, or read whole into what
    // writes back the very same bytes.
    const std::vector<SideRecord::Placed> layout = SideRecord::layout(before);
    auto after = firstOf(layout, "payload length");
    ASSERT_NE(after, layout.end());
    const size_t payloadFrom = (after->from + after->field.width) / 8, payloadTo = layout.back().from / 8;
    size_t refused = 0, accepted = 0;
    for (size_t at = payloadFrom; at < payloadTo; ++at)
        for (uint8_t value : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> record = before;
            record[at] = value;
            resealSide(record);
            SideRecord::Payload payload;
            if (!refusal(record, &payload).empty()) {
                ++refused;
                continue;
            }
            ++accepted;
            EXPECT_EQ(SideRecord::write(fixtureImage(), payload), record) << "byte " << at << " = " << int(value);
        }
    EXPECT_GT(refused, 0u);
    EXPECT_GT(accepted, 0u);
}
