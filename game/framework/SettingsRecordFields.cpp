// The field table of the "settings.sav" record and the writer and reader it drives.
#include "game/framework/SettingsRecordFields.h"

#include "game/framework/Serializable.h"

#include <algorithm>

namespace SettingsRecord {

namespace {

#define SLOT_FIELD(member)                                                                     \
    [](const Image& image, unsigned slot) { return uint32_t(image.slots[slot].member); },      \
        [](Image& image, unsigned slot, uint32_t value) {                                      \
            image.slots[slot].member = decltype(image.slots[slot].member)(value);              \
        }
#define IMAGE_FIELD(member)                                                                    \
    [](const Image& image, unsigned) { return uint32_t(image.member); },                       \
        [](Image& image, unsigned, uint32_t value) { image.member = decltype(image.member)(value); }

std::vector<uint32_t> campaignIds()
{
    std::vector<uint32_t> ids;
    for (int id = 0; id < GameModeSettings::kCampaignTypes; ++id)
        ids.push_back(uint32_t(id));
    ids.push_back(uint32_t(GameModeSettings::kNoCampaign));
    return ids;
}

constexpr MergeGroup kSlot = MergeGroup::Slot;

const Field kMarkerField{"marker", 18, {GameModeSettings::kMarker}, "no marker", 0, MergeGroup::Marker,
                         IMAGE_FIELD(marker)};

const std::vector<Field> kOptionFields{
    {"autosave", 1, {}, "", 0, MergeGroup::Option, IMAGE_FIELD(autoSave)},
    {"move range", 1, {}, "", 0, MergeGroup::Option, IMAGE_FIELD(showMoveRange)},
    {"difficulty", 2, {0, 1, 2}, "difficulty #", 1, MergeGroup::Option, IMAGE_FIELD(difficulty)},
    {"move display", 2, {0, 1, 2}, "move display #", 2, MergeGroup::Option, IMAGE_FIELD(moveDisplay)},
    {"hints shown", 1, {}, "", 0, MergeGroup::Hint, IMAGE_FIELD(hintsEnabled)},
};

const Field kHintField{"hint seen", 1, {}, "", 0, MergeGroup::Hint,
                       [](const Image& image, unsigned topic) { return uint32_t(image.shown[topic]); },
                       [](Image& image, unsigned topic, uint32_t value) { image.shown[topic] = value != 0; }};

}  // namespace

bool Field::accepts(uint32_t value) const
{
    return valid.empty() || std::find(valid.begin(), valid.end(), value) != valid.end();
}

std::string Field::faultOf(uint32_t value) const
{
    std::string text = fault;
    const size_t at = text.find('#');
    if (at != std::string::npos)
        text.replace(at, 1, std::to_string(value));
    return text;
}

const std::vector<Field>& slotFields()
{
    static const std::vector<Field> fields{
        {"campaign id", 5, campaignIds(), "campaign #", 0, kSlot, SLOT_FIELD(campaignId)},
        {"campaign mode", 2, {}, "", 0, kSlot, SLOT_FIELD(campaignMode)},
        {"city management", 1, {}, "", 0, kSlot, SLOT_FIELD(record.autoCityManagement)},
        {"cooperative", 1, {}, "", 0, kSlot, SLOT_FIELD(record.cooperative)},
        {"multi option 2", 1, {}, "", 0, kSlot, SLOT_FIELD(record.multiOption2)},
        {"sandbox", 1, {0}, "the sandbox flag", 0, kSlot, SLOT_FIELD(record.sandbox)},
        {"action limit", 3, {0, 3, 4, 5}, "a limit of # actions", 0, kSlot, SLOT_FIELD(record.actionLimit)},
        {"actions left", 3, {}, "", 0, kSlot, SLOT_FIELD(record.actionsLeft)},
        {"turn limit", 8, {0, 60, 100, 200}, "a turn limit of # seconds", 0, kSlot,
         SLOT_FIELD(record.turnTimeLimit)},
        {"battle limit", 7, {0, 30, 45, 60}, "a battle limit of # seconds", 0, kSlot,
         SLOT_FIELD(record.battleTimeLimit)},
        {"turn time left", 8, {}, "", 0, kSlot, SLOT_FIELD(record.turnTimeLeftSeconds)},
        {"year", kYearBits, {}, "", 0, kSlot, SLOT_FIELD(record.year)},
        {"play on", 1, {}, "", 0, kSlot, SLOT_FIELD(record.playOn)},
        {"first human", 3, {}, "", 0, kSlot, SLOT_FIELD(humans[0])},
        {"second human", 3, {}, "", 0, kSlot, SLOT_FIELD(humans[1])},
        {"slot difficulty", 2, {0, 1, 2}, "difficulty #", 1, kSlot, SLOT_FIELD(difficulty)},
    };
    return fields;
}

const std::vector<Placed>& layout()
{
    static const std::vector<Placed> placed = [] {
        std::vector<Placed> list;
        unsigned bit = 0;
        auto place = [&](const Field& field, unsigned index) {
            list.push_back({&field, index, bit});
            bit += field.width;
        };
        place(kMarkerField, 0);
        const std::vector<Field>& slot = slotFields();
        for (size_t column = 0; column < kSlotColumns; ++column)
            for (unsigned i = 0; i < GameModeSettings::kSlotCount; ++i)
                place(slot[column], i);
        for (unsigned i = 0; i < GameModeSettings::kSlotCount; ++i)
            for (size_t f = kSlotColumns; f < slot.size(); ++f)
                place(slot[f], i);
        for (const Field& option : kOptionFields)
            place(option, 0);
        for (unsigned topic = 0; topic < TutorialHintsManager::kTopicCount; ++topic)
            place(kHintField, topic);
        return list;
    }();
    return placed;
}

std::vector<uint8_t> write(const Image& image)
{
    RecordWriter out(GameModeSettings::kRecordSize);
    for (const Placed& p : layout())
        out.write(p.field->get(image, p.index), p.field->width);
    return out.finish();
}

Image read(const std::vector<uint8_t>& record)
{
    Image image;
    BitReader in(record.data(), std::min<size_t>(record.size(), GameModeSettings::kRecordSize));
    for (const Placed& p : layout())
        p.field->set(image, p.index, in.read(p.field->width));
    return image;
}

}  // namespace SettingsRecord
