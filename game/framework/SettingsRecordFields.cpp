// The field table of the "settings.sav" record and the layout that the writer, the reader and the checks walk.
#include "game/framework/SettingsRecordFields.h"

#include <algorithm>
#include <cstring>

namespace SettingsRecord {

namespace {

using BitRecord::oneOf;
using BitRecord::upTo;
using BitRecord::upToOr;

// Lists every stored field of the settings record as a constant with its name, bit width, check
// and merge group, and walks an image or a stamp through them with the describe templates.
// Writing, reading, visiting and the layout all use that same walk, so the order of the calls in
// describe is the order of the bits in the file, and moving one line makes existing records read
// wrongly. An image's slots and a lone stamp share describeBlock, which keeps their blocks alike.
// Single values are reached by walking the image until name and index match.
constexpr Field field(const char* name, unsigned width, MergeGroup group, bool (*valid)(uint64_t) = nullptr,
                      const char* fault = nullptr, uint32_t fallback = 0)
{
    // The group is kept as a plain number in the field's tag, and groupOf turns it back into a
    // MergeGroup.
    return {name, width, valid, 0, fault, unsigned(group), fallback};
}

constexpr MergeGroup kSlot = MergeGroup::Slot;
constexpr MergeGroup kOption = MergeGroup::Option;

const Field kMarker = field("marker", 18, MergeGroup::Marker, &oneOf<GameModeSettings::kMarker>, "no marker");

// Five bits hold 0 to 31, so both kCampaignTypes - 1 and kNoCampaign have to stay below 32.
const Field kCampaignId =
    field("campaign id", 5, kSlot, &upToOr<GameModeSettings::kCampaignTypes - 1, GameModeSettings::kNoCampaign>,
          "campaign #");
const Field kCampaignMode = field("campaign mode", 2, kSlot);
const Field kCityManagement = field("city management", 1, kSlot);
const Field kCooperative = field("cooperative", 1, kSlot);
const Field kMultiOption2 = field("multi option 2", 1, kSlot);
const Field kSandbox = field("sandbox", 1, kSlot, &oneOf<0>, "the sandbox flag");
const Field kActionLimit = field("action limit", 3, kSlot, &oneOf<0, 3, 4, 5>, "a limit of # actions");
const Field kActionsLeft = field("actions left", 3, kSlot);
const Field kTurnLimit = field("turn limit", 8, kSlot, &oneOf<0, 60, 100, 200>, "a turn limit of # seconds");
const Field kBattleLimit = field("battle limit", 7, kSlot, &oneOf<0, 30, 45, 60>, "a battle limit of # seconds");
// As wide as the turn limit, so the longest limit of 200 seconds still fits below 256.
const Field kTurnTimeLeft = field("turn time left", 8, kSlot);
const Field kYear = field("year", kYearBits, kSlot);
const Field kPlayOn = field("play on", 1, kSlot);
const Field kFirstHuman = field("first human", 3, kSlot);
const Field kSecondHuman = field("second human", 3, kSlot);
const Field kSlotDifficulty = field("slot difficulty", 2, kSlot, &upTo<2>, "difficulty #", 1);

const Field kAutoSave = field("autosave", 1, kOption);
const Field kMoveRange = field("move range", 1, kOption);
const Field kDifficulty = field("difficulty", 2, kOption, &upTo<2>, "difficulty #", 1);
const Field kMoveDisplay = field("move display", 2, kOption, &upTo<2>, "move display #", 2);
const Field kHintsShown = field("hints shown", 1, MergeGroup::Hint);
const Field kHintSeen = field("hint seen", 1, MergeGroup::Hint);

// A slot's fields after its two columns.
template <class V, class S>
void describeBlock(V& v, S& slot)
{
    // The block takes 51 bits: four flags, 3 + 3, 8 + 7 + 8, 9 for the year, 1, 3 + 3 and 2.
    v.field(kCityManagement, slot.record.autoCityManagement);
    v.field(kCooperative, slot.record.cooperative);
    v.field(kMultiOption2, slot.record.multiOption2);
    v.field(kSandbox, slot.record.sandbox);
    v.field(kActionLimit, slot.record.actionLimit);
    v.field(kActionsLeft, slot.record.actionsLeft);
    v.field(kTurnLimit, slot.record.turnTimeLimit);
    v.field(kBattleLimit, slot.record.battleTimeLimit);
    v.field(kTurnTimeLeft, slot.record.turnTimeLeftSeconds);
    v.field(kYear, slot.record.year);
    v.field(kPlayOn, slot.record.playOn);
    v.field(kFirstHuman, slot.humans[0]);
    v.field(kSecondHuman, slot.humans[1]);
    v.field(kSlotDifficulty, slot.difficulty);
}

// The field placed at `p`, found by its name and count.
template <class I, class Use>
void atPlace(I& image, const Placed& p, Use use)
{
    // The index alone is shared by many fields and the name alone by all slots, so both must
    // match, and names must stay unique. They are compared as text. If nothing matches, `use` is
    // never called.
    BitRecord::visit(image, [&](const Field& f, unsigned index, uint64_t& word) {
        if (index == p.index && std::strcmp(f.name, p.field.name) == 0)
            use(word);
    });
}

}  // namespace

template <class V, class I>
void Image::describe(V& v, I& image)
{
    v.field(kMarker, image.marker);
    // With six slots the ids fill bits 18 to 47, the modes bits 48 to 59, and the blocks start at
    // bit 60, so slot 2's block begins at 60 + 2 * 51 = 162.
    for (auto& slot : image.slots)
        v.field(kCampaignId, slot.campaignId);
    for (auto& slot : image.slots)
        v.field(kCampaignMode, slot.campaignMode);
    for (auto& slot : image.slots)
        describeBlock(v, slot);
    v.field(kAutoSave, image.autoSave);
    v.field(kMoveRange, image.showMoveRange);
    v.field(kDifficulty, image.difficulty);
    v.field(kMoveDisplay, image.moveDisplay);
    v.field(kHintsShown, image.hintsEnabled);
    v.each(kHintSeen, image.shown);
}

template <class V, class S>
void Stamp::describe(V& v, S& stamp)
{
    // The columns come first, as kSlotColumns expects; with the block a stamp is 5 + 2 + 51 = 58
    // bits.
    v.field(kCampaignId, stamp.slot.campaignId);
    v.field(kCampaignMode, stamp.slot.campaignMode);
    describeBlock(v, stamp.slot);
}

void visitFields(Image& image, const FieldVisit& visit)
{
    BitRecord::visit(image, visit);
}

void visitFields(const Image& image, const FieldVisit& visit)
{
    BitRecord::visit(image, visit);
}

void visitFields(const Stamp& stamp, const FieldVisit& visit)
{
    BitRecord::visit(stamp, visit);
}

const std::vector<Field>& slotFields()
{
    static const std::vector<Field> fields = [] {
        // A default stamp is enough, because describe never branches on a value. The list is built
        // on the first call and then shared.
        std::vector<Field> list;
        for (const Placed& p : BitRecord::layout(Stamp{}))
            list.push_back(p.field);
        return list;
    }();
    return fields;
}

const std::vector<Placed>& layout()
{
    static const std::vector<Placed> placed = BitRecord::layout(Image{});
    return placed;
}

uint32_t valueAt(const Image& image, const Placed& p)
{
    // Stays 0 when no field matches, so `p` should come from layout(). No field here is wider than
    // 18 bits, so narrowing the word loses nothing.
    uint32_t value = 0;
    atPlace(image, p, [&](uint64_t word) { value = uint32_t(word); });
    return value;
}

void setAt(Image& image, const Placed& p, uint32_t value)
{
    atPlace(image, p, [&](uint64_t& word) { word = value; });
}

std::vector<uint8_t> write(const Image& image)
{
    return BitRecord::write(image, GameModeSettings::kRecordSize);
}

Image read(const std::vector<uint8_t>& record)
{
    Image image;
    // Bytes past kRecordSize are kept out of the reader's range, so a longer buffer reads like one
    // cut to size.
    BitRecord::Reader<BitRecord::Encoding::Bits> in(record.data(),
                                                    std::min<size_t>(record.size(), GameModeSettings::kRecordSize));
    in.part(image);
    return image;
}

void writeStamp(BitWriter& out, const GameModeSettings::Slot& slot)
{
    BitRecord::Writer<BitRecord::Encoding::Bits> writer(out);
    const Stamp stamp{slot};
    writer.part(stamp);
}

GameModeSettings::Slot readStamp(BitReader& in)
{
    BitRecord::Reader<BitRecord::Encoding::Bits> reader(in);
    Stamp stamp;
    reader.part(stamp);
    return stamp.slot;
}

}  // namespace SettingsRecord
