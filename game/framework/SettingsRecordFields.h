// The fields of the "settings.sav" record, described once for the writer, the reader, the checks and the merge.
#pragma once
#include "game/framework/BitRecordFields.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TutorialHintsManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SettingsRecord {

using BitRecord::Field;
using BitRecord::Placed;

// What a record holds, every field as a value.
struct Image {
    uint32_t marker = GameModeSettings::kMarker;
    std::array<GameModeSettings::Slot, GameModeSettings::kSlotCount> slots{};
    bool autoSave = true;
    bool showMoveRange = true;
    int difficulty = 0;
    int moveDisplay = 2;
    bool hintsEnabled = true;
    std::array<bool, TutorialHintsManager::kTopicCount> shown{};

    // The record's layout: the marker, the campaign ids and then the modes of all six slots, each
    // slot's block, the options and each hint topic's flag.
    template <class V, class I>
    static void describe(V& v, I& image);
};

// One slot's description as a save slot's stamp keeps it: its fields in the order the record
// keeps them, the two columns first.
struct Stamp {
    GameModeSettings::Slot slot;

    template <class V, class S>
    static void describe(V& v, S& stamp);
};

// Which fields two copies sharing the file change together (each field's tag): the marker never;
// a slot's fields all at once; each option and each hint's flag alone.
enum class MergeGroup : unsigned { Marker, Slot, Option, Hint };
inline MergeGroup groupOf(const Field& field)
{
    return MergeGroup(field.tag);
}

// The fields of one slot's description in the order a save slot's stamp keeps them; the first
// two (campaign id and mode) are written in the record as columns of all six slots before the
// slots' blocks.
const std::vector<Field>& slotFields();
inline constexpr size_t kSlotColumns = 2;
// A slot keeps its year in this many bits.
inline constexpr unsigned kYearBits = 9;
// Every field of the record in the order it is written, at its bit; a slot's field counts the
// slot, a hint's flag its topic.
const std::vector<Placed>& layout();

// The value of the field placed at `p` in `image`, and the image with that value changed.
uint32_t valueAt(const Image& image, const Placed& p);
void setAt(Image& image, const Placed& p, uint32_t value);

std::vector<uint8_t> write(const Image& image);
// Reads a record of at least 60 bytes as it stands, nothing mended.
Image read(const std::vector<uint8_t>& record);

// Every field of a record or a stamp handed to `visit(field, index, word)` in the order they are
// written; a change to the word goes back into a record that is not const.
using FieldVisit = std::function<void(const Field& field, unsigned index, uint64_t& word)>;
void visitFields(Image& image, const FieldVisit& visit);
void visitFields(const Image& image, const FieldVisit& visit);
void visitFields(const Stamp& stamp, const FieldVisit& visit);

// A slot's description written into a stamp, and read back.
void writeStamp(BitWriter& out, const GameModeSettings::Slot& slot);
GameModeSettings::Slot readStamp(BitReader& in);

}  // namespace SettingsRecord
