// The settings record's field table: its widths fill the record's used bits, each field comes back
// at its place, and the fault check names every value a field does not take.
#include "game/framework/SettingsRecordFields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SettingsRecord::Image;
using SettingsRecord::MergeGroup;
using SettingsRecord::Placed;

// The largest value a field of this width can hold: 6 bits give 63. Width 32 has its own branch
// because shifting a 32-bit 1 left by 32 is undefined.
uint32_t topOf(unsigned width)
{
    return width == 32 ? ~0u : (1u << width) - 1;
}

// Bits are numbered from the top of byte 0, so bit 10 is in byte 1 and is brought down by 7 - 2 =
// 5 places.
bool bitOf(const std::vector<uint8_t>& record, unsigned bit)
{
    return (record[bit / 8] >> (7 - bit % 8)) & 1;
}

}  // namespace

TEST(SettingsRecordFields, TheWidthsFillTheUsedBitsWithoutGapsAndASlotsDescriptionIsFiftyEightBits)
{
    // The first bit after the fields seen so far. Comparing it with the next field's start catches
    // a gap as well as an overlap, and at the end it is the total width.
    unsigned next = 0;
    for (const Placed& p : SettingsRecord::layout()) {
        EXPECT_EQ(p.from, next) << p.field.name << " " << p.index;
        next = p.from + p.field.width;
    }
    EXPECT_EQ(next, GameModeSettings::kUsedBits);
    unsigned slotBits = 0;
    for (const SettingsRecord::Field& field : SettingsRecord::slotFields())
        slotBits += field.width;
    EXPECT_EQ(slotBits, 58u);
}

TEST(SettingsRecordFields, EachFieldRoundTripsAloneAndTouchesOnlyItsOwnBits)
{
    const Image base;
    const std::vector<uint8_t> baseBytes = SettingsRecord::write(base);
    ASSERT_EQ(baseBytes.size(), GameModeSettings::kRecordSize);
    const std::vector<Placed>& layout = SettingsRecord::layout();
    for (const Placed& p : layout) {
        SCOPED_TRACE(std::string(p.field.name) + " " + std::to_string(p.index));
        Image changed = base;
        // The new value must differ from the base, or the write would prove nothing. It is all
        // ones, unless the base already holds all ones, and then it is 0.
        const uint32_t value = SettingsRecord::valueAt(base, p) == topOf(p.field.width) ? 0 : topOf(p.field.width);
        SettingsRecord::setAt(changed, p, value);
        const std::vector<uint8_t> bytes = SettingsRecord::write(changed);
        ASSERT_EQ(bytes.size(), GameModeSettings::kRecordSize);
        for (unsigned bit = 0; bit < GameModeSettings::kRecordSize * 8u; ++bit) {
            // A field is stored with its highest bit first. A 3-bit field starting at bit 10 with
            // the value 6 gives 1, 1, 0 at bits 10, 11 and 12, from shifts of 2, 1 and 0.
            const bool inside = bit >= p.from && bit < p.from + p.field.width;
            if (!inside)
                EXPECT_EQ(bitOf(bytes, bit), bitOf(baseBytes, bit)) << "bit " << bit;
            else
                EXPECT_EQ(bitOf(bytes, bit), ((value >> (p.from + p.field.width - 1 - bit)) & 1) != 0)
                    << "bit " << bit;
        }
        const Image back = SettingsRecord::read(bytes);
        // Both loops walk the same vector, so equal addresses mean the field that was changed.
        // Every other field must still read as it does in the base.
        for (const Placed& q : layout)
            EXPECT_EQ(SettingsRecord::valueAt(back, q), &q == &p ? value : SettingsRecord::valueAt(base, q))
                << q.field.name << " " << q.index;
    }
}

TEST(SettingsRecordFields, TheFaultCheckNamesAValueOutsideAFieldsValidValues)
{
    // The default image has to be free of faults, since each case below changes one field of it
    // and blames that field for the message.
    ASSERT_EQ(GameModeSettings::recordFault(SettingsRecord::write(Image{})), "");
    // The wording of a few, as the damaged-file card and the log show it.
    struct Case {
        const char* field;
        unsigned index;
        uint32_t value;
        const char* fault;
    };
    const Case cases[] = {
        {"marker", 0, 665, "no marker"},
        {"campaign id", 4, 29, "slot 4: campaign 29"},
        {"sandbox", 2, 1, "slot 2: the sandbox flag"},
        {"action limit", 0, 7, "slot 0: a limit of 7 actions"},
        {"turn limit", 5, 61, "slot 5: a turn limit of 61 seconds"},
        {"battle limit", 1, 31, "slot 1: a battle limit of 31 seconds"},
        {"slot difficulty", 3, 3, "slot 3: difficulty 3"},
        {"difficulty", 0, 3, "difficulty 3"},
        {"move display", 0, 3, "move display 3"},
    };
    for (const Case& c : cases) {
        // Without this flag a renamed field or a wrong index would match nothing, and the case
        // would pass with nothing checked.
        bool found = false;
        for (const Placed& p : SettingsRecord::layout()) {
            // The std::string makes this a comparison of the text and not of pointers.
            if (p.field.name != std::string(c.field) || p.index != c.index)
                continue;
            found = true;
            Image image;
            SettingsRecord::setAt(image, p, c.value);
            EXPECT_EQ(GameModeSettings::recordFault(SettingsRecord::write(image)), c.fault);
        }
        EXPECT_TRUE(found) << c.field;
    }
    // Every field that limits its values, at every place, is named with the first value it refuses.
    for (const Placed& p : SettingsRecord::layout()) {
        if (!p.field.valid)
            continue;
        // Counts up from 0 to the first refused value: if 0, 1 and 2 are accepted, it stops at 3.
        uint32_t refused = 0;
        while (p.field.accepts(refused))
            ++refused;
        // A refused value wider than the field could not be stored in the record, so its fault
        // could never be read back.
        ASSERT_LE(refused, topOf(p.field.width)) << p.field.name;
        Image image;
        SettingsRecord::setAt(image, p, refused);
        const std::string prefix =
            SettingsRecord::groupOf(p.field) == MergeGroup::Slot ? "slot " + std::to_string(p.index) + ": " : std::string();
        EXPECT_EQ(GameModeSettings::recordFault(SettingsRecord::write(image)), prefix + p.field.faultOf(refused))
            << p.field.name << " " << p.index;
    }
}
