// "settings.sav" as a build of the game that knows only the record's own fields reads it: the whole file, 60 bytes, the marker, each slot's campaign, and nothing after the last field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// What such a build finds wrong with the file, in a few words; empty when it reads it whole. Its
// layout is written out here bit by bit, apart from the game's own description of the record.
inline std::string olderBuildFault(const std::vector<uint8_t>& file)
{
    constexpr unsigned kRecordBytes = 60, kUsedBits = 398, kMarker = 666;
    if (file.size() != kRecordBytes)
        return std::to_string(file.size()) + " bytes, not " + std::to_string(kRecordBytes);
    const auto bits = [&](unsigned from, unsigned width) {
        uint32_t value = 0;
        for (unsigned bit = from; bit < from + width; ++bit)
            value = (value << 1) | ((file[bit / 8] >> (7 - bit % 8)) & 1u);
        return value;
    };
    if (bits(0, 18) != kMarker)
        return "no marker";
    // Bits 18-47: the six slots' campaign ids, 0 to 28 or 31 for an empty slot.
    for (unsigned slot = 0; slot < 6; ++slot)
        if (const uint32_t id = bits(18 + 5 * slot, 5); id > 28 && id != 31)
            return "slot " + std::to_string(slot) + " names campaign " + std::to_string(id);
    for (unsigned bit = kUsedBits; bit < kRecordBytes * 8; ++bit)
        if (bits(bit, 1) != 0)
            return "bit " + std::to_string(bit) + " after the last field is set";
    return {};
}

}  // namespace TestSupport
