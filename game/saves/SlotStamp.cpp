// The save slot's stamp: written into the image's first bytes, read back and checked.
#include "game/saves/SlotStamp.h"

#include "game/framework/Serializable.h"

#include <algorithm>
#include <array>

namespace {

// Stamps a save image with a magic, a slot description and a checksum over the whole image, and
// reads them back. Writing computes the checksum last; reading tests size, blankness, magic and
// checksum, in that order, before it decodes anything. Both directions share one checksum routine,
// so a stamp written here matches when the image is unchanged.
constexpr uint8_t kMagic[4] = {'M', 'V', 'S', '1'};
constexpr size_t kCrcOffset = 4;
constexpr size_t kSlotOffset = 8;
constexpr size_t kSlotBytes = 8;
constexpr size_t kKeptCopyOffset = 16;

const std::array<uint32_t, 256>& crcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Takes and returns the raw register, without the inversion at either end, so that calls can be
// chained over consecutive pieces.
uint32_t update(uint32_t c, const uint8_t* bytes, size_t size)
{
    const std::array<uint32_t, 256>& table = crcTable();
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c;
}

// The checksum of an image of at least 60 bytes, its own four bytes read as zero.
uint32_t imageCrc(const std::vector<uint8_t>& image)
{
    const uint8_t zero[4] = {0, 0, 0, 0};
    uint32_t c = update(0xFFFFFFFFu, image.data(), kCrcOffset);
    // Zeros stand in for the stored checksum, so the result is the same before and after it is
    // written.
    c = update(c, zero, sizeof zero);
    c = update(c, image.data() + kCrcOffset + 4, image.size() - kCrcOffset - 4);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace

uint32_t SlotStamp::crc32(const uint8_t* bytes, size_t size)
{
    return update(0xFFFFFFFFu, bytes, size) ^ 0xFFFFFFFFu;
}

void SlotStamp::place(std::vector<uint8_t>& image) const
{
    if (image.size() < kRegion)
        return;
    std::fill(image.begin(), image.begin() + long(kRegion), uint8_t(0));
    std::copy(std::begin(kMagic), std::end(kMagic), image.begin());
    BitWriter out(image.data() + kSlotOffset, kSlotBytes);
    GameModeSettings::writeSlotDescription(out, slot);
    image[kKeptCopyOffset] = keptCopy ? 1 : 0;
    // Must follow the other writes, as the checksum covers them.
    const uint32_t crc = imageCrc(image);
    for (size_t i = 0; i < 4; ++i)
        image[kCrcOffset + i] = uint8_t(crc >> (8 * i));
}

SlotStamp::State SlotStamp::read(const std::vector<uint8_t>& image, SlotStamp& stamp)
{
    if (image.size() < kRegion)
        return State::Damaged;
    // Must precede the magic test, which would call a blank region Damaged.
    if (std::all_of(image.begin(), image.begin() + long(kRegion), [](uint8_t b) { return b == 0; }))
        return State::None;
    if (!std::equal(std::begin(kMagic), std::end(kMagic), image.begin()))
        return State::Damaged;
    uint32_t crc = 0;
    for (size_t i = 0; i < 4; ++i)
        crc |= uint32_t(image[kCrcOffset + i]) << (8 * i);
    if (crc != imageCrc(image))
        return State::Damaged;
    BitReader in(image.data() + kSlotOffset, kSlotBytes);
    // The caller's stamp is touched only here, past the checks; on None or Damaged it keeps its
    // old values.
    stamp.slot = GameModeSettings::readSlotDescription(in);
    stamp.keptCopy = image[kKeptCopyOffset] == 1;
    return State::Valid;
}

bool SlotStamp::describesGame() const
{
    return slot.campaignId != GameModeSettings::kNoCampaign && GameModeSettings::slotFault(slot).empty();
}
