// The game-mode settings: working copy, slots, campaign tables and the "settings.sav" record.
#include "game/framework/GameModeSettings.h"

#include "engine/platform/LogSink.h"
#include "game/data/CampaignTypes.h"
#include "game/framework/TutorialHintsManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// Widths of the record's fields, in the order they are written.
constexpr unsigned kMarkerBits = 18;
constexpr unsigned kIdBits = 5;
constexpr unsigned kModeBits = 2;
constexpr unsigned kActionBits = 3;
constexpr unsigned kTurnLimitBits = 8;
constexpr unsigned kBattleLimitBits = 7;
constexpr unsigned kTurnLeftBits = 8;
constexpr unsigned kYearBits = 9;
constexpr unsigned kHumanBits = 3;
constexpr unsigned kDifficultyBits = 2;
constexpr unsigned kMoveDisplayBits = 2;

constexpr unsigned kSlotBlockBits = 51;
constexpr unsigned kOptionBits = 1 + 1 + kDifficultyBits + kMoveDisplayBits;

// A run of bits of the record, from its first bit counted from the most significant of byte 0.
struct BitRun {
    unsigned from;
    unsigned width;
};

// The fields of the record that one change of the game sets together: a slot's id, mode and
// block; each option; whether hints are shown; each hint's flag.
std::vector<std::vector<BitRun>> fieldsChangedTogether()
{
    constexpr unsigned slots = GameModeSettings::kSlotCount;
    constexpr unsigned modes = kMarkerBits + kIdBits * slots;
    constexpr unsigned blocks = modes + kModeBits * slots;
    constexpr unsigned options = blocks + kSlotBlockBits * slots;
    constexpr unsigned hints = options + kOptionBits;
    static_assert(hints + 1 + TutorialHintsManager::kTopicCount == GameModeSettings::kUsedBits);
    std::vector<std::vector<BitRun>> fields;
    for (unsigned i = 0; i < slots; ++i)
        fields.push_back({{kMarkerBits + kIdBits * i, kIdBits}, {modes + kModeBits * i, kModeBits},
                          {blocks + kSlotBlockBits * i, kSlotBlockBits}});
    fields.push_back({{options, 1}});                                   // autosave
    fields.push_back({{options + 1, 1}});                               // move range
    fields.push_back({{options + 2, kDifficultyBits}});
    fields.push_back({{options + 2 + kDifficultyBits, kMoveDisplayBits}});
    for (unsigned i = 0; i <= TutorialHintsManager::kTopicCount; ++i)
        fields.push_back({{hints + i, 1}});
    return fields;
}

bool bitOf(const std::vector<uint8_t>& record, unsigned bit)
{
    return (record[bit / 8] >> (7 - bit % 8)) & 1;
}

bool sameField(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<BitRun>& field)
{
    for (const BitRun& run : field)
        for (unsigned bit = run.from; bit < run.from + run.width; ++bit)
            if (bitOf(a, bit) != bitOf(b, bit))
                return false;
    return true;
}

void copyField(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, const std::vector<BitRun>& field)
{
    for (const BitRun& run : field)
        for (unsigned bit = run.from; bit < run.from + run.width; ++bit) {
            const uint8_t mask = uint8_t(0x80 >> (bit % 8));
            to[bit / 8] = uint8_t(bitOf(from, bit) ? to[bit / 8] | mask : to[bit / 8] & ~mask);
        }
}

// The largest year a slot keeps: later years stay there instead of wrapping to 0.
constexpr uint16_t kMaxSavedYear = (1u << kYearBits) - 1;

static_assert(GameModeSettings::kCampaignTypes == GameData::kCampaignTypeCount);

// Nation codes: 12 Assyria, 8 Babylon, 15 Velmo, 0 Macedonia, 10 Persia, 3 Hittites.
const std::vector<int>& nationsOf(int type)
{
    return GameData::playableNations(type);
}

bool isValidSlotId(uint32_t id)
{
    return id < uint32_t(GameModeSettings::kCampaignTypes) || id == uint32_t(GameModeSettings::kNoCampaign);
}

// The 51-bit block of one slot.
void writeSlotBlock(BitWriter& out, const GameModeSettings::Slot& s)
{
    const GameModeSettings::SlotRecord& r = s.record;
    out.write(r.autoCityManagement, 1);
    out.write(r.cooperative, 1);
    out.write(r.multiOption2, 1);
    out.write(r.sandbox, 1);
    out.write(r.actionLimit, kActionBits);
    out.write(r.actionsLeft, kActionBits);
    out.write(r.turnTimeLimit, kTurnLimitBits);
    out.write(r.battleTimeLimit, kBattleLimitBits);
    out.write(r.turnTimeLeftSeconds, kTurnLeftBits);
    out.write(r.year, kYearBits);
    out.write(r.playOn, 1);
    out.write(s.humans[0], kHumanBits);
    out.write(s.humans[1], kHumanBits);
    out.write(uint32_t(s.difficulty), kDifficultyBits);
}

void readSlotBlock(BitReader& in, GameModeSettings::Slot& s)
{
    GameModeSettings::SlotRecord& r = s.record;
    r.autoCityManagement = in.readFlag();
    r.cooperative = in.readFlag();
    r.multiOption2 = in.readFlag();
    r.sandbox = in.readFlag();
    r.actionLimit = uint8_t(in.read(kActionBits));
    r.actionsLeft = uint8_t(in.read(kActionBits));
    r.turnTimeLimit = uint16_t(in.read(kTurnLimitBits));
    r.battleTimeLimit = uint16_t(in.read(kBattleLimitBits));
    r.turnTimeLeftSeconds = uint16_t(in.read(kTurnLeftBits));
    r.year = uint16_t(in.read(kYearBits));
    r.playOn = in.readFlag();
    s.humans[0] = uint8_t(in.read(kHumanBits));
    s.humans[1] = uint8_t(in.read(kHumanBits));
    s.difficulty = int(in.read(kDifficultyBits));
}

// The six slots' fields as a record holds them, after its marker: ids, modes, then the blocks.
std::array<GameModeSettings::Slot, GameModeSettings::kSlotCount> readSlotFields(BitReader& in)
{
    std::array<GameModeSettings::Slot, GameModeSettings::kSlotCount> slots{};
    for (GameModeSettings::Slot& s : slots)
        s.campaignId = int(in.read(kIdBits));
    for (GameModeSettings::Slot& s : slots)
        s.campaignMode = int(in.read(kModeBits));
    for (GameModeSettings::Slot& s : slots)
        readSlotBlock(in, s);
    return slots;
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
    out.write(uint32_t(slot.campaignId), kIdBits);
    out.write(uint32_t(slot.campaignMode), kModeBits);
    writeSlotBlock(out, slot);
}

GameModeSettings::Slot GameModeSettings::readSlotDescription(BitReader& in)
{
    Slot slot;
    slot.campaignId = int(in.read(kIdBits));
    slot.campaignMode = int(in.read(kModeBits));
    readSlotBlock(in, slot);
    return slot;
}

std::string GameModeSettings::slotFault(const Slot& s)
{
    const SlotRecord& r = s.record;
    // What every slot holds, used or not: values only the set-up screens and play produce.
    if (s.difficulty > 2)
        return "difficulty " + std::to_string(s.difficulty);
    if (r.sandbox)
        return "the sandbox flag";
    if (!isOneOf<uint16_t>(r.turnTimeLimit, {0, 60, 100, 200}))
        return "a turn limit of " + std::to_string(r.turnTimeLimit) + " seconds";
    if (!isOneOf<uint16_t>(r.battleTimeLimit, {0, 30, 45, 60}))
        return "a battle limit of " + std::to_string(r.battleTimeLimit) + " seconds";
    if (!isOneOf<uint8_t>(r.actionLimit, {0, 3, 4, 5}))
        return "a limit of " + std::to_string(r.actionLimit) + " actions";
    if (r.actionsLeft > r.actionLimit)
        return "more actions left than the limit";
    // Older saves keep a second more than the limit.
    if (r.turnTimeLeftSeconds > r.turnTimeLimit + 1)
        return "more turn time left than the limit";
    if (s.campaignId == kNoCampaign)
        return {};
    if (s.campaignId < 0 || s.campaignId >= kCampaignTypes)
        return "campaign " + std::to_string(s.campaignId);
    const bool listed = s.campaignMode == kLargeCampaign   ? lists(GameData::largeCampaignTypes(), s.campaignId)
                        : s.campaignMode == kQuickCampaign ? lists(GameData::quickCampaignTypes(), s.campaignId)
                        : s.campaignMode == kMultiCampaign ? lists(GameData::multiCampaignTypes(), s.campaignId)
                                                           : false;
    if (!listed)
        return "campaign " + std::to_string(s.campaignId) + " in campaign mode " + std::to_string(s.campaignMode);
    const size_t nations = nationsOf(s.campaignId).size();
    if (s.humans[0] >= nations)
        return "human player " + std::to_string(s.humans[0]) + " of " + std::to_string(nations) + " nations";
    const bool twoPlayers = s.campaignMode == kMultiCampaign;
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
    BitReader in(record.data(), kRecordSize);
    in.read(kMarkerBits);
    return readSlotFields(in)[index];
}

std::string GameModeSettings::recordFault(const std::vector<uint8_t>& record)
{
    if (record.size() < kRecordSize)
        return std::to_string(record.size()) + " bytes";
    BitReader in(record.data(), kRecordSize);
    if (in.read(kMarkerBits) != kMarker)
        return "no marker";
    const std::array<Slot, kSlotCount> slots = readSlotFields(in);
    in.read(2);  // autosave, move range
    const uint32_t difficulty = in.read(kDifficultyBits);
    const uint32_t moveDisplay = in.read(kMoveDisplayBits);
    in.read(1 + TutorialHintsManager::kTopicCount);
    for (unsigned bit = kUsedBits; bit < kRecordSize * 8u; ++bit)
        if (in.read(1) != 0)
            return "bits after the last field";
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!isValidSlotId(uint32_t(slots[i].campaignId)))
            return "slot " + std::to_string(i) + ": campaign " + std::to_string(slots[i].campaignId);
        const std::string fault = slotFault(slots[i]);
        if (!fault.empty())
            return "slot " + std::to_string(i) + ": " + fault;
    }
    if (difficulty > 2)
        return "difficulty " + std::to_string(difficulty);
    if (moveDisplay > 2)
        return "move display " + std::to_string(moveDisplay);
    return {};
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
    double seconds = std::trunc(double(turnTimeLeft_) / 1000.0) + 1.0;
    return uint16_t(std::min<double>(seconds, turnTimeLimit_));
}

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
    if (currentSlot_ < kSlotCount)
        commitRecordInto(slots_[currentSlot_]);
}

void GameModeSettings::commitSlotHeader()
{
    if (currentSlot_ < kSlotCount)
        commitHeaderInto(slots_[currentSlot_]);
}

GameModeSettings::Slot GameModeSettings::committedSlot() const
{
    Slot slot = this->slot(currentSlot_);
    commitRecordInto(slot);
    commitHeaderInto(slot);
    return slot;
}

void GameModeSettings::loadSlot(uint8_t slot, bool reset)
{
    if (slot >= kSlotCount)
        return;
    if (reset)
        startNewGame();
    const SlotRecord& r = slots_[slot].record;
    autoCityManagement_ = r.autoCityManagement;
    cooperative_ = r.cooperative;
    multiOption2_ = r.multiOption2;
    actionLimit_ = r.actionLimit;
    actionsLeft_ = r.actionsLeft;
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
    for (Slot& s : slots_)
        s.campaignId = kNoCampaign;
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->setEnabled(true);
    hints->resetAll();
}

std::vector<uint8_t> GameModeSettings::mergeRecords(const std::vector<uint8_t>& base, const std::vector<uint8_t>& mine,
                                                    const std::vector<uint8_t>& theirs)
{
    if (base.size() < kRecordSize || mine.size() < kRecordSize || theirs.size() < kRecordSize)
        return mine;
    std::vector<uint8_t> merged(theirs.begin(), theirs.begin() + kRecordSize);
    for (const std::vector<BitRun>& field : fieldsChangedTogether())
        if (!sameField(base, mine, field))
            copyField(mine, merged, field);
    return merged;
}

bool GameModeSettings::readSlotsAndHints(std::vector<uint8_t> record)
{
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

std::vector<uint8_t> GameModeSettings::record() const
{
    RecordWriter out(kRecordSize);
    out.write(kMarker, kMarkerBits);
    for (const Slot& s : slots_)
        out.write(uint32_t(s.campaignId), kIdBits);
    for (const Slot& s : slots_)
        out.write(uint32_t(s.campaignMode), kModeBits);
    for (const Slot& s : slots_)
        writeSlotBlock(out.bits(), s);
    out.write(autoSave_, 1);
    out.write(showMoveRange_, 1);
    out.write(uint32_t(difficulty_), kDifficultyBits);
    out.write(uint32_t(moveDisplay_), kMoveDisplayBits);
    const TutorialHintsManager* hints = TutorialHintsManager::instance();
    out.write(hints->isEnabled(), 1);
    TutorialHintsManager::Flags shown = hints->shownFlags();
    for (unsigned topic = 0; topic < TutorialHintsManager::kTopicCount; ++topic)
        out.write(shown[topic], 1);
    return out.finish();
}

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
    r.turnTimeLeftSeconds = std::min(r.turnTimeLeftSeconds, r.turnTimeLimit);
    r.actionsLeft = std::min(r.actionsLeft, r.actionLimit);
    return damaged;
}

bool GameModeSettings::read(std::vector<uint8_t> buffer)
{
    if (buffer.size() < kRecordSize)
        return false;
    BitReader in(buffer.data(), buffer.size());
    if (in.read(kMarkerBits) != kMarker) {
        resetSlotsAndHints();
        return true;
    }
    const std::array<Slot, kSlotCount> slots = readSlotFields(in);
    readOptionsAndHints(in);
    for (uint8_t i = 0; i < kSlotCount; ++i) {
        slots_[i] = slots[i];
        if (!isValidSlotId(uint32_t(slots[i].campaignId))) {
            Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                                   "settings.sav: slot %u names no campaign (%d); it is empty now\n",
                                   unsigned(i), slots[i].campaignId);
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

bool GameModeSettings::readOptionsAndHints(const std::vector<uint8_t>& record)
{
    if (record.size() < kRecordSize)
        return false;
    BitReader in(record.data(), kRecordSize);
    if (in.read(kMarkerBits) != kMarker)
        return false;
    readSlotFields(in);
    readOptionsAndHints(in);
    return true;
}

void GameModeSettings::readOptionsAndHints(BitReader& in)
{
    autoSave_ = in.readFlag();
    showMoveRange_ = in.readFlag();
    difficulty_ = int(in.read(kDifficultyBits));
    moveDisplay_ = int(in.read(kMoveDisplayBits));
    TutorialHintsManager* hints = TutorialHintsManager::instance();
    hints->setEnabled(in.readFlag());
    TutorialHintsManager::Flags shown;
    for (unsigned topic = 0; topic < TutorialHintsManager::kTopicCount; ++topic)
        shown[topic] = in.readFlag();
    hints->setShownFlags(shown);
    if (difficulty_ > 2)
        difficulty_ = 1;
    if (moveDisplay_ > 2)
        moveDisplay_ = 2;
}
