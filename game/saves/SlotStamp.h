// The stamp a save slot carries in its image's first 60 bytes: a checksum and the slot's description.
#pragma once
#include "game/framework/GameModeSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The image's first 60 bytes are zero in a slot written before stamps: such a slot has no stamp
// and is checked by its records alone. A stamped slot holds, from byte 0:
//   0-3    "MVS1"
//   4-7    CRC-32 of the whole image with these four bytes zero (little-endian)
//   8-15   the slot's description as "settings.sav" keeps it: campaign id (5 bits), campaign mode
//          (2 bits), then the 51-bit slot block
//   16     1 when the player saved it as a copy, beside the campaign's own slot (0 otherwise)
// Bytes 17 to 59 are zero and free; the checksum covers them too.
struct SlotStamp {
    static constexpr size_t kRegion = 60;

    enum class State {
        None,     // the region is zero: a slot from before stamps
        Valid,
        Damaged,  // not a stamp, or the checksum does not match the image
    };

    GameModeSettings::Slot slot{};
    // A copy the player saved by hand into another slot than the campaign's own: the autosave of
    // a game continued from it leaves it alone.
    bool keptCopy = false;

    // Whether the description is of a game the game could have saved: a campaign, and nothing in
    // it the game never writes.
    bool describesGame() const;

    // Writes the stamp into an image of at least 60 bytes and seals the image with its checksum;
    // the image must be complete.
    void place(std::vector<uint8_t>& image) const;
    // Reads the stamp of an image (fewer than 60 bytes is Damaged).
    static State read(const std::vector<uint8_t>& image, SlotStamp& stamp);

    // CRC-32 (the polynomial of zip and PNG) of `size` bytes.
    static uint32_t crc32(const uint8_t* bytes, size_t size);
};
