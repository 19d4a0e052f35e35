// The side record of a save slot: what the next rounds of a campaign depend on that the slot's fixed format cannot hold (the random generators, the armies' and the computer players' working memory, the objectives' progress).
#pragma once
#include "game/framework/SlotSideRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ResumeRecord {

// The record of the campaign as it stands, tied to the slot image saved with it.
std::vector<uint8_t> capture(const std::vector<uint8_t>& slotImage);

// Puts a record back over a campaign just loaded from `slotImage` (its computer players and
// relations restored). Everything is checked first: a record that is damaged, of another version,
// written with another image or not fitting the campaign changes nothing and gives false, with the
// reason in `why`.
bool apply(const std::vector<uint8_t>& record, const std::vector<uint8_t>& slotImage, std::string& why);

// Whether a whole record was written with `slotImage` (it may still not fit the campaign).
bool belongsTo(const std::vector<uint8_t>& record, const std::vector<uint8_t>& slotImage);
// A record written with `from` bound to `to` instead, for a slot file rewritten with the same
// campaign in it (an old save given its stamp); empty when the record is not `from`'s.
std::vector<uint8_t> rebind(const std::vector<uint8_t>& record, const std::vector<uint8_t>& from,
                            const std::vector<uint8_t>& to);

// The state of the game's two random generators (GameRandom and the shuffle stream).
struct Generators {
    std::array<uint16_t, 4> game{};
    std::array<uint16_t, 4> shuffle{};
};
Generators generators();
void restoreGenerators(const Generators& state);

// The slot image's fingerprint the record carries (64-bit FNV-1a).
uint64_t fingerprint(const uint8_t* bytes, size_t size);

// The keeper SavesManager hands its side records to: capture and apply as above, and a load that
// finds no record (or leaves one aside) ends with the generators as they were when it began, the
// draws of the campaign's set-up undone.
SlotSideRecord& keeper();

}  // namespace ResumeRecord
