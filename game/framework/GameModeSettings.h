// The running game's set-up, the player's options and the six save-slot descriptions ("settings.sav").
#pragma once
#include "engine/core/Singleton.h"
#include "game/framework/Difficulty.h"
#include "game/framework/Serializable.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/framework/TurnTimer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SettingsRecord {
struct Image;
}

class GameModeSettings : public Kestra::Singleton<GameModeSettings>, public Serializable, public ITurnTimer {
public:
    // The kind of game being played.
    enum SessionKind : int { kCampaignSession = 0, kQuickCampaignSession = 1, kSingleBattleSession = 2 };
    // A campaign's mode, the set-up screen it was chosen on; a slot never played has none.
    enum CampaignMode : int { kNoCampaignMode = 0, kLargeCampaign = 1, kQuickCampaign = 2, kMultiCampaign = 3 };

    static constexpr uint8_t kSlotCount = 6;
    static constexpr uint8_t kNoSlot = 99;
    static constexpr int kNoCampaign = 31;    // an empty slot's campaign id
    static constexpr int kCampaignTypes = 29; // ids 0 to 28 name campaigns
    static constexpr uint16_t kRecordSize = 60;
    static constexpr uint32_t kMarker = 666;
    // Bits of the record that carry its fields (a file of 50 bytes holds them all); the rest of its
    // 60 bytes is zero. The build before this one kept the slot last played, plus one, in the
    // next kEarlierLastSlotBits; this one writes them zero and only reads them (earlierLastSlot),
    // so that a list that build wrote is read whole and its mark carried over.
    static constexpr unsigned kUsedBits = 398;
    static constexpr unsigned kEarlierLastSlotBits = 3;

    // The working copy as saved into one slot.
    struct SlotRecord {
        bool autoCityManagement = true;
        bool cooperative = false;
        bool multiOption2 = false;
        uint8_t actionLimit = 0;
        uint8_t actionsLeft = 0;
        uint16_t turnTimeLimit = 0;   // seconds
        uint16_t battleTimeLimit = 0; // seconds
        uint16_t turnTimeLeftSeconds = 0;
        uint16_t year = 0;
        bool playOn = false;
        bool sandbox = false;
        bool operator==(const SlotRecord&) const = default;
    };
    // Everything "settings.sav" keeps about one slot.
    struct Slot {
        int campaignId = kNoCampaign;
        int campaignMode = 0;
        SlotRecord record{};
        uint8_t humans[2] = {0, 0};
        int difficulty = 1;
        bool operator==(const Slot&) const = default;
    };

    GameModeSettings() = default;

    // One slot's description as a save slot's stamp keeps it: campaign id (5 bits), mode (2 bits)
    // and the 51-bit slot block of the record, 58 bits.
    static void writeSlotDescription(BitWriter& out, const Slot& slot);
    static Slot readSlotDescription(BitReader& in);
    // What in a slot's description the game never writes, in a few words ("campaign mode 0"),
    // or empty when nothing: a campaign that its mode's set-up screen does not list, a human
    // index beyond the campaign's nations, limits the quick campaign does not offer, the sandbox
    // flag (nothing sets it), two-player options in a one-player game.
    static std::string slotFault(const Slot& slot);
    // The same for a whole record of at least 60 bytes, the marker and the bits after the last
    // field (zero) included; the slot's number comes first ("slot 2: campaign mode 0").
    static std::string recordFault(const std::vector<uint8_t>& record);
    // A slot's description as a record of at least 60 bytes gives it, read as it stands (an empty
    // description for a shorter record or a slot above 5).
    static Slot slotInRecord(const std::vector<uint8_t>& record, uint8_t index);
    // The slot last played as the build before this one kept it after the fields of a record of at
    // least 60 bytes; kNoSlot when none is kept there.
    static uint8_t earlierLastSlot(const std::vector<uint8_t>& record);

    // One merge of the record copies of the game sharing "settings.sav" write, in one walk of the
    // fields that change together (each slot's description, each option, whether hints are shown,
    // each hint's flag): `base` is the record as this copy last read or wrote it, `mine` this copy's
    // record now, `theirs` the file as it is now. Three records of 60 bytes (with a shorter one,
    // `mine` is written and held and `base` stays the base).
    struct Merge {
        // What the file gets: `theirs`, with what this copy changed since `base` taken from `mine`.
        std::vector<uint8_t> written;
        // What this copy holds once it takes the merge in: the same, keeping its own options (as
        // readSlotsAndHints does); once `written` is on disk, the base of the next merge.
        std::vector<uint8_t> held;
        // The base of the next merge while `written` is not on disk: what this copy took of
        // `theirs`, and `base` where it changed something, which stays to be written.
        std::vector<uint8_t> pending;
    };
    static Merge mergeRecords(const std::vector<uint8_t>& base, const std::vector<uint8_t>& mine,
                              const std::vector<uint8_t>& theirs);
    // Puts one slot's description into a record of at least 60 bytes, in place of the one there
    // (nothing for a shorter record or a slot above 5).
    static void putSlotInRecord(std::vector<uint8_t>& record, uint8_t index, const Slot& slot);
    // The slot descriptions and the hints as they stand, and putting them back: what a change of
    // the save folder that starts over begins from again.
    struct SlotsAndHints {
        std::array<Slot, kSlotCount> slots{};
        bool hintsEnabled = true;
        TutorialHintsManager::Flags shown;
    };
    SlotsAndHints slotsAndHints() const;
    void restoreSlotsAndHints(const SlotsAndHints& kept);
    // Takes a record's slot descriptions and hints, keeping this copy's options (among them the
    // difficulty of a campaign being played). False when the record is shorter than 60 bytes.
    bool readSlotsAndHints(std::vector<uint8_t> record);

    // The record, 60 bytes.
    std::vector<uint8_t> record() const override;
    // Reads a record of at least 60 bytes (false and no change when shorter). A record without
    // the marker only resets the slot ids and the hints; out-of-range slot fields are mended
    // slot by slot and said on stderr.
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }
    // Only the options and the tutorial hints of a record of at least 60 bytes whose marker holds
    // (false and no change otherwise): what a record with a damaged slot still tells. Values out
    // of range are mended as read mends them.
    bool readOptionsAndHints(const std::vector<uint8_t>& record);

    // The working copy for a new campaign.
    void startNewGame();
    // Copies the working copy into the current slot's record (nothing when no slot is current).
    void commitSlot();
    // Copies campaign id, mode, human indices and difficulty into the current slot.
    void commitSlotHeader();
    // The current slot's description as commitSlot and commitSlotHeader would leave it.
    Slot committedSlot() const;
    // The same for a slot named (above 5: nothing, and an empty description).
    void commitSlot(uint8_t slot);
    void commitSlotHeader(uint8_t slot);
    Slot committedSlot(uint8_t slot) const;
    // Copies a slot's record into the working copy, after the new-game resets when `reset`.
    void loadSlot(uint8_t slot, bool reset);
    // Empties a slot's description (its file stays on disk).
    void clearSlot(uint8_t slot);
    // Every slot id 31, hints enabled and all unseen; everything else keeps its value.
    void resetSlotsAndHints();

    // The whole description of a slot, and putting one back (a save that failed undoes its
    // commit with it). Slots above 5 give an empty description and are ignored.
    Slot slot(uint8_t index) const;
    void setSlot(uint8_t index, const Slot& value);

    void setSessionKind(int kind) { sessionKind_ = kind; }
    int sessionKind() const { return sessionKind_; }
    // The difficulty as stored (0 easy, 1 normal, 2 hard; records and the options' buttons), and
    // named for the rules that depend on it.
    void setDifficulty(int difficulty) { difficulty_ = difficulty; }
    void setDifficulty(Difficulty difficulty) { difficulty_ = int(difficulty); }
    Difficulty difficultyLevel() const { return Difficulty(difficulty_); }
    void setMoveDisplay(int display) { moveDisplay_ = display; }
    int moveDisplay() const { return moveDisplay_; }
    void setShowMoveRange(bool show) { showMoveRange_ = show; }
    bool showMoveRange() const { return showMoveRange_; }
    void setAutoSave(bool on) { autoSave_ = on; }
    bool isAutoSave() const { return autoSave_; }
    void enableHotSeat() { hotSeat_ = true; }
    void disableHotSeat() { hotSeat_ = false; }
    bool isHotSeat() const { return hotSeat_; }
    void setAutoCityManagement(bool on) { autoCityManagement_ = on; }
    bool isAutoCityManagement() const { return autoCityManagement_; }
    bool isSandboxMode() const { return sandbox_; }
    void setYear(uint16_t year) { year_ = year; }
    uint16_t year() const { return year_; }
    void setPlayOn(bool on) { playOn_ = on; }
    bool isPlayOn() const { return playOn_; }
    void setCooperative(bool on) { cooperative_ = on; }
    bool isCooperative() const { return cooperative_; }
    void setMultiCampaignOption2(bool on) { multiOption2_ = on; }
    bool multiCampaignOption2() const { return multiOption2_; }
    void setLoadingSave(bool on) { loadingSave_ = on; }
    bool isLoadingSave() const { return loadingSave_; }
    // The slot of the game being played; a slot set is also the one last played.
    void setCurrentSlot(uint8_t slot)
    {
        currentSlot_ = slot;
        if (slot < kSlotCount)
            lastPlayedSlot_ = slot;
    }
    uint8_t currentSlot() const { return currentSlot_; }
    // The slot of the game last played, kept across runs beside the record; kNoSlot when none is
    // known.
    uint8_t lastPlayedSlot() const { return lastPlayedSlot_; }
    void setLastPlayedSlot(uint8_t slot) { lastPlayedSlot_ = slot < kSlotCount ? slot : kNoSlot; }
    void setCampaignId(int id) { campaignId_ = id; }
    int campaignId() const { return campaignId_; }
    void setCampaignMode(int mode) { campaignMode_ = mode; }
    int campaignMode() const { return campaignMode_; }
    void setHumanPlayers(uint8_t first, uint8_t second)
    {
        firstHuman_ = first;
        secondHuman_ = second;
    }
    uint8_t firstHuman() const { return firstHuman_; }
    uint8_t secondHuman() const { return secondHuman_; }
    // 31 (empty), 0 and 1 for slots above 5.
    int slotCampaignId(uint8_t slot) const;
    int slotCampaignMode(uint8_t slot) const;
    int slotDifficulty(uint8_t slot) const;

    // Timers: limits in seconds, time left in milliseconds.
    void setTurnTimeLimit(uint16_t seconds);
    void setBattleTimeLimit(uint16_t seconds);
    uint16_t turnTimeLimit() const { return turnTimeLimit_; }
    uint16_t battleTimeLimit() const { return battleTimeLimit_; }
    bool hasTurnTimer() const override { return turnTimeLimit_ != 0; }
    bool hasBattleTimer() const { return battleTimeLimit_ != 0; }
    void restartTurnTimer() { turnTimeLeft_ = float(turnTimeLimit_) * 1000.0f; }
    void restartBattleTimer() { battleTimeLeft_ = float(battleTimeLimit_) * 1000.0f; }
    void pauseTurnTimer() override { turnTimerPaused_ = true; }
    void resumeTurnTimer() override { turnTimerPaused_ = false; }
    void pauseBattleTimer() { battleTimerPaused_ = true; }
    void resumeBattleTimer() { battleTimerPaused_ = false; }
    bool isTurnTimerPaused() const { return turnTimerPaused_; }
    bool isBattleTimerPaused() const { return battleTimerPaused_; }
    // 0 when not positive.
    float turnTimeLeft() const { return turnTimeLeft_ > 0 ? turnTimeLeft_ : 0; }
    float battleTimeLeft() const { return battleTimeLeft_ > 0 ? battleTimeLeft_ : 0; }
    void setTurnTimeLeft(float milliseconds) { turnTimeLeft_ = milliseconds; }
    void setBattleTimeLeft(float milliseconds) { battleTimeLeft_ = milliseconds; }

    // Actions per turn: 0 = unlimited.
    void setActionLimit(uint8_t n) { actionLimit_ = actionsLeft_ = n; }
    uint8_t actionLimit() const { return actionLimit_; }
    bool hasActionLimit() const { return actionLimit_ != 0; }
    void refillActions() { actionsLeft_ = actionLimit_; }
    void spendAction()
    {
        if (actionsLeft_ > 0)
            --actionsLeft_;
    }
    uint8_t actionsLeft() const { return actionsLeft_; }

    // The base name of a campaign type's files; empty for any other value. The names are file
    // names and spelt as the data spells them ("SeaControll", "QHitties").
    static std::string campaignName(int type);
    // Appends a campaign type's playable nation codes, in list order, to `list`.
    static void playableNations(int type, std::vector<int>& list);
    // The nation code at a slot's first or second human index; -1 when there is none.
    int slotHumanNation(uint8_t slot) const;
    int slotSecondHumanNation(uint8_t slot) const;

private:
    // Seconds of turn time a slot keeps: the milliseconds left rounded up, within 0 and the limit.
    uint16_t turnSecondsToKeep() const;
    void commitRecordInto(Slot& slot) const;
    void commitHeaderInto(Slot& slot) const;
    // Mends what a damaged record can put into a slot; true when something was wrong.
    bool sanitiseSlot(uint8_t slot);
    // The options and the hints, which follow the slots in the record.
    void readOptionsAndHints(const SettingsRecord::Image& image);
    int slotNation(uint8_t slot, unsigned which) const;

    int sessionKind_ = 0;
    int difficulty_ = 0;
    int moveDisplay_ = 2;
    float turnTimeLeft_ = 0;
    uint16_t year_ = 0;
    bool playOn_ = false;
    uint16_t turnTimeLimit_ = 0;
    float battleTimeLeft_ = 0;
    uint16_t battleTimeLimit_ = 0;
    bool turnTimerPaused_ = true;
    bool battleTimerPaused_ = true;
    bool cooperative_ = false;
    bool multiOption2_ = false;
    bool loadingSave_ = false;
    bool hotSeat_ = false;
    bool autoCityManagement_ = true;
    bool sandbox_ = false;
    bool showMoveRange_ = true;
    bool autoSave_ = true;
    uint8_t actionLimit_ = 0;
    uint8_t actionsLeft_ = 0;
    uint8_t currentSlot_ = kNoSlot;
    uint8_t lastPlayedSlot_ = kNoSlot;
    int campaignId_ = kNoCampaign;
    int campaignMode_ = 0;
    uint8_t firstHuman_ = 0;
    uint8_t secondHuman_ = 0;
    std::array<Slot, kSlotCount> slots_{};
};
