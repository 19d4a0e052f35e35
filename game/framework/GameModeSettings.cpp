// The game-mode settings: working copy, slots, campaign tables and the "settings.sav" record.
#include "game/framework/GameModeSettings.h"

#include "engine/platform/LogSink.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/SettingsRecordFields.h"
#include "game/framework/TutorialHintsManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// A run of bits of the record, from its first bit counted from the most significant of byte 0.
struct BitRun {
    unsigned from;
    unsigned width;
};

// The fields of the record that one change of the game sets together, by the field table's
// merge groups: all fields of one slot (the six slots first, in their order); each option;
// whether hints are shown; each hint's flag.
struct FieldGroup {
    SettingsRecord::MergeGroup kind;
    std::vector<BitRun> runs;
};

// Built from the field table's layout, so a field added there joins a group without a change here.
// The marker belongs to no group: mergeRecords therefore leaves it as the file has it. The
// position of a group matters only for the first six, where putSlotInRecord looks up slot n at
// index n.
const std::vector<FieldGroup>& fieldsChangedTogether()
{
    // The table is worked out on the first call and shared by every later one; callers get a const
    // reference to it.
    static const std::vector<FieldGroup> groups = [] {
        // The six slot groups exist before the walk starts, so that p.index can address them
        // directly; options and hints are appended behind them, one group per field.
        std::vector<FieldGroup> fields(GameModeSettings::kSlotCount, FieldGroup{SettingsRecord::MergeGroup::Slot, {}});
        for (const SettingsRecord::Placed& p : SettingsRecord::layout()) {
            const SettingsRecord::MergeGroup group = SettingsRecord::groupOf(p.field);
            if (group == SettingsRecord::MergeGroup::Slot)
                fields[p.index].runs.push_back({unsigned(p.from), p.field.width});
            else if (group != SettingsRecord::MergeGroup::Marker)
                fields.push_back({group, {{unsigned(p.from), p.field.width}}});
        }
        return fields;
    }();
    return groups;
}

// Bits count from the most significant of each byte. Bit 10 lies in byte 1 and is shifted down by
// 7 - 2 = 5 places. Nothing checks the length, so the caller must know that the record reaches
// that bit.
bool bitOf(const uint8_t* record, size_t bit)
{
    return (record[bit / 8] >> (7 - bit % 8)) & 1;
}

void setBit(std::vector<uint8_t>& record, size_t bit, bool on)
{
    // Must number the bits as bitOf does: bit 10 gives 0x80 >> 2 = 0x20 in byte 1. The other seven
    // bits of the byte keep their values.
    const uint8_t mask = uint8_t(0x80 >> (bit % 8));
    record[bit / 8] = uint8_t(on ? record[bit / 8] | mask : record[bit / 8] & ~mask);
}

// Compares bit by bit because a field may start and end inside a byte, where its neighbours' bits
// must not count. Both records have to be long enough for the runs; mergeRecords checks that
// first.
bool sameField(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<BitRun>& field)
{
    for (const BitRun& run : field)
        for (unsigned bit = run.from; bit < run.from + run.width; ++bit)
            if (bitOf(a.data(), bit) != bitOf(b.data(), bit))
                return false;
    return true;
}

void copyField(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, const std::vector<BitRun>& field)
{
    for (const BitRun& run : field)
        for (unsigned bit = run.from; bit < run.from + run.width; ++bit)
            setBit(to, bit, bitOf(from.data(), bit));
}

// The largest year a slot keeps: later years stay there instead of wrapping to 0.
constexpr uint16_t kMaxSavedYear = (1u << SettingsRecord::kYearBits) - 1;

// The header states the number of campaign types itself; this stops the build when the game data
// has another number.
static_assert(GameModeSettings::kCampaignTypes == GameData::kCampaignTypeCount);

// Nation codes: 12 Assyria, 8 Babylon, 15 Velmo, 0 Macedonia, 10 Persia, 3 Hittites.
const std::vector<int>& nationsOf(int type)
{
    return GameData::playableNations(type);
}

bool isValidSlotId(uint32_t id)
{
    // Borrows the rule of the first slot field, which is the campaign id, so that the range is
    // kept only in the field table.
    return SettingsRecord::slotFields().front().accepts(id);
}

// The bits after the record's last field, which are zero but for the slot last played the build
// before this one kept there.
bool trailingBitsClear(const std::vector<uint8_t>& record)
{
    const SettingsRecord::Placed& last = SettingsRecord::layout().back();
    const size_t end = last.from + last.field.width;
    // A valid mark of the earlier build is skipped, so with fields ending at bit 398 the check
    // starts at bit 401. Without a valid mark it starts right at the end of the fields: the three
    // bits holding 7, which names no slot, therefore count as set bits.
    const size_t after = GameModeSettings::earlierLastSlot(record) != GameModeSettings::kNoSlot
                             ? end + GameModeSettings::kEarlierLastSlotBits
                             : end;
    for (size_t bit = after; bit < GameModeSettings::kRecordSize * 8u; ++bit)
        if (bitOf(record.data(), bit))
            return false;
    return true;
}

// The bits after the record's last field cleared.
void clearTrailingBits(std::vector<uint8_t>& record)
{
    for (size_t bit = GameModeSettings::kUsedBits; bit < GameModeSettings::kRecordSize * 8u; ++bit)
        setBit(record, bit, false);
}

// Options out of range take the value their field falls back to.
void mendOptions(SettingsRecord::Image& image)
{
    // The word is taken by reference, so the fallback lands in the image itself. Slot and hint
    // fields pass through unchanged; sanitiseSlot deals with the slots.
    SettingsRecord::visitFields(image, [](const SettingsRecord::Field& field, unsigned, uint64_t& word) {
        if (SettingsRecord::groupOf(field) == SettingsRecord::MergeGroup::Option && !field.accepts(word))
            word = field.fallback;
    });
}

template <typename T>
bool isOneOf(T value, std::initializer_list<T> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool lists(const std::vector<int>& types, int type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

void GameModeSettings::writeSlotDescription(BitWriter& out, const Slot& slot)
{
    SettingsRecord::writeStamp(out, slot);
}

GameModeSettings::Slot GameModeSettings::readSlotDescription(BitReader& in)
{
    return SettingsRecord::readStamp(in);
}

// Checks go from single fields to how they fit together, and the first fault found is the one
// returned. The later checks lean on the earlier ones: the nation count is only looked up for a
// campaign its mode lists.
std::string GameModeSettings::slotFault(const Slot& s)
{
    // What every slot holds, used or not: values only the set-up screens and play produce.
    std::string refused;
    const SettingsRecord::Stamp stamp{s};
    // The visitor cannot end the walk, so the test for an empty text keeps the first fault from
    // being replaced by a later one.
    SettingsRecord::visitFields(stamp, [&](const SettingsRecord::Field& field, unsigned, uint64_t word) {
        if (refused.empty() && !field.accepts(word))
            refused = field.faultOf(word);
    });
    if (!refused.empty())
        return refused;
    const SlotRecord& r = s.record;
    if (r.actionsLeft > r.actionLimit)
        return "more actions left than the limit";
    // Older saves keep a second more than the limit.
    if (r.turnTimeLeftSeconds > r.turnTimeLimit + 1)
        return "more turn time left than the limit";
    // An empty slot has passed the range and limit checks by now; what follows needs a campaign to
    // compare with.
    if (s.campaignId == kNoCampaign)
        return {};
    // A campaign with mode 0, or any mode but these three, counts as not listed and is refused.
    const bool listed = s.campaignMode == kLargeCampaign   ? lists(GameData::largeCampaignTypes(), s.campaignId)
                        : s.campaignMode == kQuickCampaign ? lists(GameData::quickCampaignTypes(), s.campaignId)
                        : s.campaignMode == kMultiCampaign ? lists(GameData::multiCampaignTypes(), s.campaignId)
                                                           : false;
    if (!listed)
        return "campaign " + std::to_string(s.campaignId) + " in campaign mode " + std::to_string(s.campaignMode);
    const size_t nations = nationsOf(s.campaignId).size();
    // The human index is a position in the campaign's nation list, not a nation code: with 6
    // nations, 0 to 5 pass and 6 is refused.
    if (s.humans[0] >= nations)
        return "human player " + std::to_string(s.humans[0]) + " of " + std::to_string(nations) + " nations";
    const bool twoPlayers = s.campaignMode == kMultiCampaign;
    // With two players the second index must be in the list and differ from the first; in the
    // other modes it has to be 0.
    if (twoPlayers ? (s.humans[1] >= nations || s.humans[1] == s.humans[0]) : s.humans[1] != 0)
        return "second human player " + std::to_string(s.humans[1]);
    if (s.campaignMode != kQuickCampaign && (r.turnTimeLimit || r.battleTimeLimit || r.actionLimit))
        return "quick-campaign limits in campaign mode " + std::to_string(s.campaignMode);
    if (!twoPlayers && (r.cooperative || r.multiOption2))
        return "two-player options in a one-player campaign";
    return {};
}

GameModeSettings::Slot GameModeSettings::slotInRecord(const std::vector<uint8_t>& record, uint8_t index)
{
    if (record.size() < kRecordSize || index >= kSlotCount)
        return Slot{};
    return SettingsRecord::read(record).slots[index];
}

uint8_t GameModeSettings::earlierLastSlot(const std::vector<uint8_t>& record)
{
    if (record.size() < kRecordSize)
        return kNoSlot;
    // The three bits are read most significant first and hold the slot plus one: 011 is 3 and
    // gives slot 2. Both 0 (nothing kept) and 7 (beyond the sixth slot) give kNoSlot.
    unsigned kept = 0;
    for (unsigned bit = kUsedBits; bit < kUsedBits + kEarlierLastSlotBits; ++bit)
        kept = (kept << 1) | unsigned(bitOf(record.data(), bit));
    return kept >= 1 && kept <= kSlotCount ? uint8_t(kept - 1) : kNoSlot;
}

// Goes from the whole to the parts: length, marker, trailing bits, slots, then options and hints.
// The length has to come first, since everything after it reads bits up to the record's end.
// Nothing is mended here; read does that.
std::string GameModeSettings::recordFault(const std::vector<uint8_t>& record)
{
    if (record.size() < kRecordSize)
        return std::to_string(record.size()) + " bytes";
    const SettingsRecord::Image image = SettingsRecord::read(record);
    const SettingsRecord::Placed& marker = SettingsRecord::layout().front();
    if (!marker.field.accepts(image.marker))
        return marker.field.faultOf(image.marker);
    if (!trailingBitsClear(record))
        return "bits after the last field";
    for (size_t i = 0; i < image.slots.size(); ++i) {
        const std::string fault = slotFault(image.slots[i]);
        if (!fault.empty())
            return "slot " + std::to_string(i) + ": " + fault;
    }
    std::string refused;
    // Slot fields are left out because slotFault has already checked them, and here the message
    // would lack the slot's number.
    SettingsRecord::visitFields(image, [&](const SettingsRecord::Field& field, unsigned, uint64_t word) {
        if (refused.empty() && SettingsRecord::groupOf(field) != SettingsRecord::MergeGroup::Slot &&
            !field.accepts(word))
            refused = field.faultOf(word);
    });
    return refused;
}

std::string GameModeSettings::campaignName(int type)
{
    return GameData::campaignName(type);
}

void GameModeSettings::playableNations(int type, std::vector<int>& list)
{
    const std::vector<int>& nations = nationsOf(type);
    list.insert(list.end(), nations.begin(), nations.end());
}

int GameModeSettings::slotNation(uint8_t slot, unsigned which) const
{
    if (slot >= kSlotCount)
        return -1;
    // Turns the stored index into a nation code by way of the campaign's list. `which` is not
    // checked and must be 0 or 1.
    const std::vector<int>& nations = nationsOf(slots_[slot].campaignId);
    uint8_t index = slots_[slot].humans[which];
    return index < nations.size() ? nations[index] : -1;
}

int GameModeSettings::slotHumanNation(uint8_t slot) const { return slotNation(slot, 0); }
int GameModeSettings::slotSecondHumanNation(uint8_t slot) const { return slotNation(slot, 1); }

int GameModeSettings::slotCampaignId(uint8_t slot) const
{
    return slot < kSlotCount ? slots_[slot].campaignId : kNoCampaign;
}

int GameModeSettings::slotCampaignMode(uint8_t slot) const
{
    return slot < kSlotCount ? slots_[slot].campaignMode : kNoCampaignMode;
}

int GameModeSettings::slotDifficulty(uint8_t slot) const
{
    return slot < kSlotCount ? slots_[slot].difficulty : 1;
}

GameModeSettings::Slot GameModeSettings::slot(uint8_t index) const
{
    return index < kSlotCount ? slots_[index] : Slot{};
}

void GameModeSettings::setSlot(uint8_t index, const Slot& value)
{
    if (index < kSlotCount)
        slots_[index] = value;
}

// Setting a limit also refills the timer: 90 seconds leave 90,000 ms. Code that restores a partly
// used timer has to set the time left afterwards or, as loadSlot does, write the fields directly.
void GameModeSettings::setTurnTimeLimit(uint16_t seconds)
{
    turnTimeLimit_ = seconds;
    turnTimeLeft_ = float(seconds) * 1000.0f;
}

void GameModeSettings::setBattleTimeLimit(uint16_t seconds)
{
    battleTimeLimit_ = seconds;
    battleTimeLeft_ = float(seconds) * 1000.0f;
}

// Resets what belongs to one campaign, so a new campaign's id and limits must be set after this
// call. Campaign mode, human indices, difficulty, the current slot and the player's options keep
// their values.
void GameModeSettings::startNewGame()
{
    autoCityManagement_ = true;
    turnTimeLeft_ = 0;
    battleTimeLeft_ = 0;
    turnTimerPaused_ = true;
    battleTimerPaused_ = true;
    cooperative_ = false;
    multiOption2_ = false;
    year_ = 0;
    playOn_ = false;
    turnTimeLimit_ = 0;
    battleTimeLimit_ = 0;
    actionLimit_ = 0;
    actionsLeft_ = 0;
    campaignId_ = kNoCampaign;
    sandbox_ = false;
}

uint16_t GameModeSettings::turnSecondsToKeep() const
{
    // An expired or overdrawn timer keeps 0 and a fresh one its limit; in between the whole
    // seconds left plus one, so that 59,999.5 ms comes back as a full minute.
    if (!(turnTimeLeft_ > 0))
        return 0;
    // With a limit of 60, 12,300 ms gives 12 + 1 = 13, while a fresh 60,000 ms gives 61 and is cut
    // to 60. Without a limit the result is 0, whatever the timer holds.
    double seconds = std::trunc(double(turnTimeLeft_) / 1000.0) + 1.0;
    return uint16_t(std::min<double>(seconds, turnTimeLimit_));
}

// Only the turn timer's remaining time goes into the slot; of the battle timer just the limit is
// kept. A field added to SlotRecord needs a line here and one in loadSlot, or it is lost between
// saving and loading.
void GameModeSettings::commitRecordInto(Slot& slot) const
{
    SlotRecord& r = slot.record;
    r.autoCityManagement = autoCityManagement_;
    r.cooperative = cooperative_;
    r.multiOption2 = multiOption2_;
    r.actionLimit = actionLimit_;
    r.actionsLeft = actionsLeft_;
    r.turnTimeLimit = turnTimeLimit_;
    r.battleTimeLimit = battleTimeLimit_;
    r.turnTimeLeftSeconds = turnSecondsToKeep();
    // The record has fewer bits for the year than the working copy, so it is capped here, before
    // it is packed.
    r.year = std::min(year_, kMaxSavedYear);
    r.playOn = playOn_;
    r.sandbox = sandbox_;
}

void GameModeSettings::commitHeaderInto(Slot& slot) const
{
    slot.campaignId = campaignId_;
    slot.campaignMode = campaignMode_;
    slot.humans[0] = firstHuman_;
    slot.humans[1] = secondHuman_;
    slot.difficulty = difficulty_;
}

void GameModeSettings::commitSlot()
{
    commitSlot(currentSlot_);
}

void GameModeSettings::commitSlotHeader()
{
    commitSlotHeader(currentSlot_);
}

GameModeSettings::Slot GameModeSettings::committedSlot() const
{
    return committedSlot(currentSlot_);
}

void GameModeSettings::commitSlot(uint8_t slot)
{
    // kNoSlot is 99, so this test also covers the case of no current slot.
    if (slot < kSlotCount)
        commitRecordInto(slots_[slot]);
}

void GameModeSettings::commitSlotHeader(uint8_t slot)
{
    if (slot < kSlotCount)
        commitHeaderInto(slots_[slot]);
}

GameModeSettings::Slot GameModeSettings::committedSlot(uint8_t slot) const
{
    // The parameter hides the method of the same name, hence `this->`. The commits go into a copy,
    // so the stored slot stays as it was.
    Slot described = this->slot(slot);
    commitRecordInto(described);
    commitHeaderInto(described);
    return described;
}

// Brings back the record part only. Campaign id, mode, humans and difficulty stay in the slot, and
// with `reset` the working campaign id is kNoCampaign afterwards, so the caller has to set it.
void GameModeSettings::loadSlot(uint8_t slot, bool reset)
{
    if (slot >= kSlotCount)
        return;
    // Has to come before the copying, or it would wipe the values just loaded. It also pauses both
    // timers and zeroes the battle time left, which the slot does not hold.
    if (reset)
        startNewGame();
    const SlotRecord& r = slots_[slot].record;
    autoCityManagement_ = r.autoCityManagement;
    cooperative_ = r.cooperative;
    multiOption2_ = r.multiOption2;
    actionLimit_ = r.actionLimit;
    actionsLeft_ = r.actionsLeft;
    // Set directly rather than through setTurnTimeLimit, which would refill the timer; the seconds
    // kept, such as 13, come back below as 13,000 ms.
    turnTimeLimit_ = r.turnTimeLimit;
    battleTimeLimit_ = r.battleTimeLimit;
    turnTimeLeft_ = float(r.turnTimeLeftSeconds) * 1000.0f;
    year_ = r.year;
    playOn_ = r.playOn;
    sandbox_ = r.sandbox;
}

void GameModeSettings::clearSlot(uint8_t slot)
{
    if (slot < kSlotCount)
        slots_[slot] = Slot{};
}

void GameModeSettings::resetSlotsAndHints()
{
    // Only the id marks a slot as empty, so the rest of the description stays behind, unlike in
    // clearSlot.
    for (Slot& s : slots_)
        s.campaignId = kNoCampaign;
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->setEnabled(true);
    hints->resetAll();
}

// A three-way merge, field group by field group. A group that differs between `base` and `mine`
// was changed here and wins, even when the file changed it too; any other group comes from the
// file. A slot is one group, so its fields never mix values from two copies.
GameModeSettings::Merge GameModeSettings::mergeRecords(const std::vector<uint8_t>& base,
                                                      const std::vector<uint8_t>& mine,
                                                      const std::vector<uint8_t>& theirs)
{
    if (base.size() < kRecordSize || mine.size() < kRecordSize || theirs.size() < kRecordSize)
        return {mine, mine, base};
    // Nothing of what follows the fields in the file (the mark of the build before) goes on.
    std::vector<uint8_t> file(theirs.begin(), theirs.begin() + kRecordSize);
    clearTrailingBits(file);
    // All three start as the file, so a group that neither branch below touches is taken over from
    // `theirs`.
    Merge merged{file, file, file};
    for (const FieldGroup& field : fieldsChangedTogether()) {
        if (!sameField(base, mine, field.runs)) {
            copyField(mine, merged.written, field.runs);
            copyField(mine, merged.held, field.runs);
            // Keeping the old base leaves the change visible until it is on disk. With base 1,
            // mine 2 and theirs 0, written and held get 2 and pending stays 1, so the next merge
            // again sees 1 against 2 and writes it.
            copyField(base, merged.pending, field.runs);
        } else if (field.kind == SettingsRecord::MergeGroup::Option) {
            // The option was not changed here, so the file keeps its value while this copy keeps
            // its own. With base 1, mine 1 and theirs 2, written has 2 but held and pending have
            // 1. If they took the 2, the next merge would see this copy's 1 as a change and
            // overwrite the file's value.
            copyField(mine, merged.held, field.runs);
            copyField(mine, merged.pending, field.runs);
        }
    }
    return merged;
}

void GameModeSettings::putSlotInRecord(std::vector<uint8_t>& record, uint8_t index, const Slot& slot)
{
    if (record.size() < kRecordSize || index >= kSlotCount)
        return;
    // A stamp keeps a slot's fields one after another, in the order and the widths the record
    // keeps them in (58 bits).
    uint8_t stamp[8] = {};
    BitWriter out(stamp, sizeof stamp);
    writeSlotDescription(out, slot);
    // Counts through the stamp without gaps while `bit` jumps from run to run in the record. This
    // works only as long as both keep the fields in the same order and widths.
    size_t from = 0;
    for (const BitRun& run : fieldsChangedTogether()[index].runs)
        for (unsigned bit = run.from; bit < run.from + run.width; ++bit)
            setBit(record, bit, bitOf(stamp, from++));
}

GameModeSettings::SlotsAndHints GameModeSettings::slotsAndHints() const
{
    const TutorialHintsManager* hints = TutorialHintsManager::instance();
    return {slots_, hints->isEnabled(), hints->shownFlags()};
}

void GameModeSettings::restoreSlotsAndHints(const SlotsAndHints& kept)
{
    slots_ = kept.slots;
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->setEnabled(kept.hintsEnabled);
    hints->setShownFlags(kept.shown);
}

bool GameModeSettings::readSlotsAndHints(std::vector<uint8_t> record)
{
    // read overwrites the options, so they are set aside and put back after it. When it fails it
    // has changed nothing, and there is nothing to put back.
    const bool autoSave = autoSave_, showMoveRange = showMoveRange_;
    const int difficulty = difficulty_, moveDisplay = moveDisplay_;
    if (!read(std::move(record)))
        return false;
    autoSave_ = autoSave;
    showMoveRange_ = showMoveRange;
    difficulty_ = difficulty;
    moveDisplay_ = moveDisplay;
    return true;
}

// Packs the stored slots, the options and the hints. The running campaign's working copy is not
// among them: its progress reaches the record only after commitSlot and commitSlotHeader.
std::vector<uint8_t> GameModeSettings::record() const
{
    SettingsRecord::Image image;
    image.slots = slots_;
    image.autoSave = autoSave_;
    image.showMoveRange = showMoveRange_;
    image.difficulty = difficulty_;
    image.moveDisplay = moveDisplay_;
    const TutorialHintsManager* hints = TutorialHintsManager::instance();
    image.hintsEnabled = hints->isEnabled();
    const TutorialHintsManager::Flags shown = hints->shownFlags();
    for (unsigned topic = 0; topic < TutorialHintsManager::kTopicCount; ++topic)
        image.shown[topic] = shown[topic];
    return SettingsRecord::write(image);
}

// The index is not checked and must be below 6. read calls this only once the slot's campaign id
// has been accepted, as the nation count depends on it.
bool GameModeSettings::sanitiseSlot(uint8_t index)
{
    Slot& s = slots_[index];
    if (s.campaignId == kNoCampaign)
        return false;
    bool damaged = false;
    size_t nations = nationsOf(s.campaignId).size();
    for (uint8_t& human : s.humans) {
        if (human >= nations) {
            human = 0;
            damaged = true;
        }
    }
    if (s.difficulty > 2) {
        s.difficulty = 1;
        damaged = true;
    }
    // Older saves keep a second more than the limit; neither is worth a message.
    SlotRecord& r = s.record;
    // These two are cut without setting `damaged`: 61 seconds left under a limit of 60 become 60
    // and nothing is logged.
    r.turnTimeLeftSeconds = std::min(r.turnTimeLeftSeconds, r.turnTimeLimit);
    r.actionsLeft = std::min(r.actionsLeft, r.actionLimit);
    return damaged;
}

bool GameModeSettings::read(std::vector<uint8_t> buffer)
{
    if (buffer.size() < kRecordSize)
        return false;
    const SettingsRecord::Image image = SettingsRecord::read(buffer);
    // Such a record still counts as read: the result is true, the slots and hints are reset and
    // the options keep their values.
    if (image.marker != kMarker) {
        resetSlotsAndHints();
        return true;
    }
    readOptionsAndHints(image);
    for (uint8_t i = 0; i < kSlotCount; ++i) {
        slots_[i] = image.slots[i];
        // The cast makes a negative id a very large number, so it is tested against the same range
        // as the others.
        if (!isValidSlotId(uint32_t(image.slots[i].campaignId))) {
            Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                                   "settings.sav: slot %u names no campaign (%d); it is empty now\n",
                                   unsigned(i), image.slots[i].campaignId);
            // Without a campaign the slot's other values mean nothing, so the whole description is
            // emptied. The remaining slots are still read.
            slots_[i] = Slot{};
            continue;
        }
        if (sanitiseSlot(i))
            Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                                   "settings.sav: slot %u had values out of range; they were mended\n",
                                   unsigned(i));
    }
    return true;
}

// Unlike read, this refuses a record without the marker instead of resetting anything, and it
// leaves the slots alone in every case.
bool GameModeSettings::readOptionsAndHints(const std::vector<uint8_t>& record)
{
    if (record.size() < kRecordSize)
        return false;
    const SettingsRecord::Image image = SettingsRecord::read(record);
    if (image.marker != kMarker)
        return false;
    readOptionsAndHints(image);
    return true;
}

void GameModeSettings::readOptionsAndHints(const SettingsRecord::Image& record)
{
    // The mending changes the image, so it works on a copy and the caller's image keeps the values
    // as read.
    SettingsRecord::Image image = record;
    mendOptions(image);
    autoSave_ = image.autoSave;
    showMoveRange_ = image.showMoveRange;
    difficulty_ = image.difficulty;
    moveDisplay_ = image.moveDisplay;
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->setEnabled(image.hintsEnabled);
    TutorialHintsManager::Flags shown;
    for (unsigned topic = 0; topic < TutorialHintsManager::kTopicCount; ++topic)
        shown[topic] = image.shown[topic];
    hints->setShownFlags(shown);
}
