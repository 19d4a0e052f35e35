// The fields of the "settings.sav" record, one table that writes, reads, checks and merges it.
#pragma once
#include "game/framework/GameModeSettings.h"
#include "game/framework/TutorialHintsManager.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SettingsRecord {

// What a record holds, every field as a value.
struct Image {
    uint32_t marker = GameModeSettings::kMarker;
    std::array<GameModeSettings::Slot, GameModeSettings::kSlotCount> slots{};
    bool autoSave = true;
    bool showMoveRange = true;
    int difficulty = 0;
    int moveDisplay = 2;
    bool hintsEnabled = true;
    TutorialHintsManager::Flags shown{};
};

// Which fields two copies sharing the file change together: the marker never; a slot's fields
// all at once; each option and each hint's flag alone.
enum class MergeGroup { Marker, Slot, Option, Hint };

// One field: its name, width, the values the game writes into it (empty: every value of the
// width) with what the fault check says of another ("#" stands for the value) and what a read
// puts in its place, its merge group, and where in an image it lives. `index` is the slot or
// the hint topic of the fields that repeat.
struct Field {
    const char* name;
    unsigned width;
    std::vector<uint32_t> valid;
    const char* fault;
    uint32_t fallback;
    MergeGroup group;
    uint32_t (*get)(const Image& image, unsigned index);
    void (*set)(Image& image, unsigned index, uint32_t value);

    bool accepts(uint32_t value) const;
    // What the fault check says of `value`.
    std::string faultOf(uint32_t value) const;
};

// A field at its place in the record: the field, its slot or topic, and its first bit.
struct Placed {
    const Field* field;
    unsigned index;
    unsigned from;
};

// The fields of one slot's description in the order a save slot's stamp keeps them; the first
// two (campaign id and mode) are written in the record as columns of all six slots before the
// slots' blocks.
const std::vector<Field>& slotFields();
inline constexpr size_t kSlotColumns = 2;
// A slot keeps its year in this many bits.
inline constexpr unsigned kYearBits = 9;
// Every field of the record in the order it is written, at its bit.
const std::vector<Placed>& layout();

std::vector<uint8_t> write(const Image& image);
// Reads a record of at least 60 bytes as it stands, nothing mended.
Image read(const std::vector<uint8_t>& record);

}  // namespace SettingsRecord
