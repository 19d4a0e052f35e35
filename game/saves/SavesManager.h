// The game's own files: "settings.sav" and the six 2,886-byte save slots, written crash-safe and read with checks.
#pragma once
#include "engine/core/Singleton.h"
#include "engine/files/FolderLock.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/SlotSideRecord.h"
#include "game/framework/SoundsManager.h"
#include "game/saves/SaveFolder.h"
#include "game/saves/SaveResult.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FolderChange;
class Player;
struct SlotStamp;

// What a layer above writes into a slot image and restores from it: the campaign's records (the
// header, the cities, the armies, the computer players and the relations between nations) in the
// regions SavesManager lays out. SavesManager keeps the files, the stamp and the side record.
class CampaignSlotImage {
public:
    // How the save's humans begin: `loaded` (always true here) and whether the first human saved.
    struct SavedHumans {
        bool loaded = false;
        bool savedByFirst = false;
    };
    // Called by the campaign-map loader between reading the header and restoring the cities with
    // the first and second human players.
    using BeginWithHumans = std::function<void(Player* first, Player* second, SavedHumans saved)>;

    virtual ~CampaignSlotImage() = default;
    // Writes the campaign as it stands into a zeroed image; false, with the reason logged, when it
    // does not fit.
    virtual bool write(uint8_t savingPlayerId, bool computersOnly, std::vector<uint8_t>& image) = 0;
    // Checks every record of the image against the campaign and the slot's description in
    // "settings.sav" (its human players); says on stderr what does not fit.
    virtual bool check(const std::vector<uint8_t>& image, uint8_t slot, bool computersOnly) const = 0;
    // The header, the humans (through `begin`), the cities and the armies; false when an army
    // could not be restored (`slotPath` names the file in the message).
    virtual bool restore(const std::vector<uint8_t>& image, const BeginWithHumans& begin, bool computersOnly,
                         const std::string& slotPath) = 0;
    // The computer players and the relations between nations; false when they do not fit.
    virtual bool finish(const std::vector<uint8_t>& image) = 0;
};

class SavesManager : public Kestra::Singleton<SavesManager> {
public:
    // The slot image: fixed regions, bytes outside the records zero.
    static constexpr size_t kSlotSize = SaveFolder::kSlotSize;
    static constexpr size_t kParamsOffset = 60;
    static constexpr size_t kCitiesOffset = 100;
    static constexpr size_t kArmiesOffset = 744;
    static constexpr size_t kAIPlayersOffset = 1920;
    static constexpr size_t kAIManagerOffset = 2390;
    // A side record larger than this is not read.
    static constexpr size_t kMaxSideSize = size_t(1) << 20;
    // A "settings.sav" shorter than this cannot hold the settings record's fields.
    static constexpr size_t kMinSettingsSize = (GameModeSettings::kUsedBits + 7) / 8;
    // Where the game's files live, below the user's data folder.
    static constexpr const char* kFolderBelowDocuments = "/My Games/MERIDAN Velmo Dunmarrow Demo/";
    static constexpr const char* kSettingsFile = SaveFolder::kSettingsFile;
    // The music and effect volumes, which "settings.sav" has no room for: "MVV1", then the two as
    // 32-bit floats (little-endian) from 0 to 1.
    static constexpr const char* kVolumesFile = "volumes.sav";
    static constexpr size_t kVolumesSize = 12;
    // The slot of the game last played, which the slot screen marks across runs, kept apart from
    // "settings.sav" so that every build reads that as its fields lay it out: "MVL1", then the slot.
    static constexpr const char* kLastPlayedFile = "lastplayed.sav";
    static constexpr size_t kLastPlayedSize = 5;
    // The file every copy of the game running on the folder locks (FolderLock); never written.
    static constexpr const char* kLockFile = SaveFolder::kLockFile;
    // How long a taking of the folder waits for another copy of the game to finish with it: the
    // main thread waits, so no longer than the window may stand still.
    static constexpr int kLockWaitMs = SaveFolder::kLockWaitMs;
    // A taking of the folder that comes this soon after one that found another copy busy with
    // it tries once, without waiting again: the window has just stood still for it.
    static constexpr int kBusyRememberedMs = SaveFolder::kBusyRememberedMs;
    // Where the folder itself cannot be locked (the lock file alone holds it): for how long after
    // this copy joined a lock file that replaced the one it had, a copy still holding the old one
    // is taken to be possibly half-way through a change, so that a save it left half-way is not
    // blamed on a file put back. Nothing bounds how long a change takes: the game only waits this
    // long, and a copy stalled for longer is met by the waits for its lock and its replacements.
    static constexpr int kChangeMs = 2000;

    using SaveResult = ::SaveResult;
    using SaveIntent = ::SaveIntent;

    using LoadResult = ::LoadResult;
    // What went wrong, in a few words.
    static const char* describe(LoadResult result);
    // What a system error number means to a change of the folder's file at `path`.
    static SaveResult failureOf(const std::string& path, int error) { return ::failureOf(path, error); }
    // The checksum a slot file is known by.
    static uint32_t checksumOf(const std::vector<uint8_t>& image);

    using SavedHumans = CampaignSlotImage::SavedHumans;
    using BeginWithHumans = CampaignSlotImage::BeginWithHumans;

    SavesManager();
    ~SavesManager();

    // The folder in the user's data folder, this copy marked as running on it (FolderLock), then,
    // with the folder held, the volumes and loadSettings.
    void init();
    bool initialised() const { return initialised_; }
    // Whether another copy of the game was running on the folder when this one began.
    bool otherCopyRunning() const { return otherCopyRunning_; }
    std::string settingsPath() const { return place_.settingsPath(); }
    std::string slotPath(uint8_t slot) const { return place_.slotPath(slot); }
    // The slot's side record: what the slot's format cannot hold but the next rounds depend on
    // (the random generators, the computer players' and armies' working memory). It names the
    // image it was written with; without it, or with another one's, a slot loads as it always
    // did. It lies under one of two names, "slotN.ai" and "slotN.ai2": a save writes its record
    // under the name that does not hold the record of the slot file on disk, and only then
    // replaces the slot file, so wherever the game is stopped the slot file keeps its own record.
    std::array<std::string, 2> sidePaths(uint8_t slot) const;
    // Who keeps the side records; without one no side record is written or read.
    void setSideRecord(SlotSideRecord* keeper) { sideRecord_ = keeper; }
    // Who writes the campaign into the slot images and restores it, from now on for every
    // SavesManager made; without one no campaign is saved or loaded.
    static void setCampaignImage(CampaignSlotImage* keeper);

    // Reads "settings.sav" into GameModeSettings; only a regular file of at most 64 KiB is read,
    // without ever waiting on it. A missing file is created empty (when the folder exists); a
    // missing or empty file leaves every slot empty and the hints unseen. A damaged one (too
    // short for the record, no marker, a value the game never writes, bits after the record,
    // or not a readable file at all: a folder, a pipe, a device, a link to nothing) is moved
    // aside as "settings.sav.damaged" (up to nine; then the oldest goes), every slot file whose stamp holds is described again
    // from its stamp, a save from before stamps as the damaged list still describes it or else
    // from its records (CampaignSaves::describe), the rest of the slots are empty, the options
    // and the tutorial hints are read from the damaged record when its marker holds (else the
    // hints start unseen), a fresh "settings.sav" is written and the player is to be told (settingsNotice). A slot whose file
    // carries a stamp describing a game otherwise than "settings.sav" does (shown empty there or
    // not) takes the stamp's description (the stamp is sealed with the save) and "settings.sav"
    // is written again; the player, who is shown the stamps, has nothing to be told. One that
    // cannot be read for a reason that says nothing of what it holds (its name too long, a
    // permission) is left as it is, unwritten: the slots follow their stamps.
    void loadSettings();
    // Replaces "settings.sav" with the settings record (creating the folder and the file when
    // missing), and "volumes.sav" with the volumes when they were changed here. Another copy of
    // the game may have written the files since this one read them: under the folder lock they
    // are read again, and what this copy did not change since (another's save, deletion, option
    // or hint) is kept as the file has it. False when it could not be written; the previous file
    // is then intact.
    // Written only with the folder held: when another copy holds it past the wait, or no lock can
    // be had, nothing is written, and what this copy changed is kept (`pending`) and goes with the
    // next write.
    SaveResult saveSettings();
    // The slot list to show, under the folder lock: each slot as its file's stamp describes it,
    // the rest (empty slots, saves from before stamps) and the hints as "settings.sav" now has
    // them (another copy of the game may have saved or deleted since); what this copy changed and
    // has not written yet stays.
    void refreshSlots();

    // What loadSettings found that the player is to be told: a damaged "settings.sav", the name
    // it was kept under (empty when it could not be moved) and how many saved games the list
    // holds once they were found again from their slot files (the rows the slot screen shows). Also where what stood at "saves.lock" that could not be locked
    // was kept aside (at the start or at a later taking of the folder), empty when nothing was.
    struct SettingsNotice {
        bool damaged = false;
        std::string keptAs;
        int slotsFound = 0;
        std::string lockKeptAs;
    };
    // The notice, once: it is cleared.
    SettingsNotice takeSettingsNotice();
    // Deletes the game this copy shows in the slot, under the folder lock: when the folder holds
    // another game there now (another copy saved or deleted since), nothing is deleted
    // (SlotChanged) and the slot's description becomes the folder's. Otherwise a save at the
    // slot's name that a rebuild of the list would find again is moved aside as "slotN.sav.bak",
    // the description is emptied and the settings written; when they cannot be written, the
    // file is put back and the description stays. Slots above 5 are ignored (NoSuchSlot).
    SaveResult clearSlot(uint8_t slot);
    // Whether the slot holds a whole save the list describes that this copy neither saved nor
    // loaded: another copy's game (or a file put back), which a save replaces only when asked.
    bool holdsAnotherGame(uint8_t slot);
    // Whether the slot's file, as the list was last read from the folder, is stamped as a copy the
    // player saved by hand beside the campaign's own slot (where its autosave writes).
    bool isKeptCopy(uint8_t slot) const { return slot < keptCopies_.size() && keptCopies_[slot]; }
    // Gives a slot the description its file's stamp holds when this copy shows it otherwise
    // (another copy of the game may have saved there since the list was shown), and saves the
    // settings. True when the description changed. With `file`, what can be told of the file then,
    // from the same read, before its campaign's map is read: Ok for a readable regular file of
    // exactly 2,886 bytes whose stamp, when it has one, holds and names the campaign the list
    // gives the slot; else why not.
    bool correctFromStamp(uint8_t slot, LoadResult* file = nullptr);

    // Saves the campaign into a slot: the side record (under the name the slot file's record
    // does not take), the slot file, then "settings.sav", each replaced whole, all under the
    // folder lock with "settings.sav" read again first; then the record of the save replaced is
    // removed. A save into another slot than the current one (the campaign's own, which the
    // autosave writes) is stamped as a kept copy. A failure, with the files and the slot's
    // description as they were, names its file and reason: the image does not fit (more than 28
    // cities, 84 armies or 470 bytes of computer players), a file could not be written, another
    // copy of the game holds the folder, or the slot holds a game another copy saved (neither this
    // copy's last save or load there, nor the one the player agreed to replace). Whatever is at
    // the slot's file that "settings.sav" does not describe as this campaign's (a slot shown
    // empty, a save of another campaign) is first kept aside as "slotN.sav.bak" (up to nine; then
    // the oldest goes). A side record that cannot be written does not stop the save, which then
    // loads as one without its side record does. Once the slot file is replaced, "settings.sav"
    // follows even when the folder could not be synced, so the two stay in step; success is told
    // only when the slot file holds the game saved.
    SaveResult saveGame(uint8_t slot, uint8_t savingPlayerId, SaveIntent intent = {});
    // The Save menu's save. Into the campaign's own slot (the current one, which the autosave
    // writes) it is saveGame; into another it is a copy, and the campaign goes on in its own slot,
    // unless that holds a game this copy did not save (another copy's save there refused its
    // autosave): then the campaign goes on in the slot saved, which is no kept copy. The current
    // slot is left as it is: where the campaign goes on is the result's (campaignSlot).
    SaveResult saveFromMenu(uint8_t slot, uint8_t savingPlayerId, SaveIntent intent = {});

    // Restores a saved campaign over the one its map file built: reads and checks the whole
    // image against the registered players and cities first, and applies nothing unless it all
    // fits; then the header, the humans (through `begin`), the cities and the armies. The
    // computer players and the AI relations wait for finishLoad.
    LoadResult loadGame(uint8_t slot, const BeginWithHumans& begin);
    // Restores the computer players and the AI relations of the image loadGame kept, then hands
    // the slot's side record (when there is one) to its keeper, and frees both. A save from
    // before stamps that has loaded whole is stamped then with the description "settings.sav"
    // gives it, which the load has just checked it against (its side record bound to the
    // stamped file), so that it is found again should "settings.sav" ever be damaged. False
    // when there is no image or it does not fit.
    bool finishLoad();
    // Whether the save finishLoad last restored is stamped as a copy the player saved by hand
    // (isKeptCopy of its slot as it was loaded).
    bool loadedKeptCopy() const { return loadedKeptCopy_; }


private:
    friend struct SavesPeer;
    // Who writes the campaign into the slot images and restores it (setCampaignImage).
    static CampaignSlotImage* campaignImage();
    // What the game's slot holds for this copy: the checksum of the slot file as this copy last
    // wrote or loaded it (none: another copy's, or nothing of this copy's); the one place it changes.
    std::optional<uint32_t> ownSave(uint8_t slot) const { return ownSaves_[slot]; }
    void setOwnSave(uint8_t slot, std::optional<uint32_t> checksum) { ownSaves_[slot] = checksum; }
    SlotSideRecord* sideRecord() const { return sideRecord_; }
    // Checks the image's stamp, then every record against the world and the slot's description
    // in "settings.sav" (its human players); says on stderr what does not fit.
    bool checkImage(const std::vector<uint8_t>& image, uint8_t slot) const;
    // One attempt of saveGame, saveSettings and clearSlot: asOneChange runs them again when they
    // must start over.
    // `own` is the campaign's own slot (kNoSlot when it has none): a save into another is a kept copy.
    SaveResult saveOnce(FolderChange& change, uint8_t slot, uint8_t own, uint8_t savingPlayerId, SaveIntent intent);
    // The slot image of the campaign as it stands, stamped with the description the save gives
    // `slot` (and as a kept copy when asked); false when it does not fit the image.
    bool buildImageFor(uint8_t slot, uint8_t savingPlayerId, std::vector<uint8_t>& image, bool keptCopy) const;
    SaveResult writeSettingsOnce(FolderChange& change);
    SaveResult clearSlotOnce(FolderChange& change, uint8_t slot);
    // saveSettings within a change under way, whose attempt it is part of.
    SaveResult saveSettings(FolderChange& change);
    // loadSettings within a change under way (init's).
    void loadSettings(FolderChange& change);
    // holdsAnotherGame within a change under way (a save's).
    bool holdsAnotherGame(FolderChange& change, uint8_t slot);
    // The stamp and the slot's description agree (or the file has no stamp); says on stderr
    // what does not.
    bool checkStamp(const std::vector<uint8_t>& image, uint8_t slot) const;
    // A damaged "settings.sav" (`damaged`, its bytes), met by the start or by a write: kept aside,
    // every slot but `changing` found again from its file by one rule, and the player to be told
    // (takeSettingsNotice). A start reads the options and the hints from what is left of the record
    // and writes a fresh file; a write keeps this copy's and changes nothing when the file could
    // not be kept aside (false).
    bool recoverDamagedList(FolderChange& change, const std::string& why, const std::vector<uint8_t>& damaged,
                            int changing, bool starting);
    // How many slots the list describes as holding a game.
    static int listedSlots();
    // A save from before stamps that nothing describes takes the description its records give
    // (CampaignSaves::describe); true when they gave one.
    bool takeRecordsDescription(uint8_t slot, const std::vector<uint8_t>& image);
    // A slot takes the description the stamp of its image holds (a game) when the two differ; true
    // when it did.
    bool takeStampDescription(uint8_t slot, const std::vector<uint8_t>& image);
    // A slot described as the folder holds it: no change of this copy's, which its next write of
    // the list would give every copy.
    void takeFolderDescription(uint8_t slot, const GameModeSettings::Slot& described);
    // A slot described as a game with no file behind its name (nothing there, a link to nothing,
    // a folder, a pipe or a device) is empty, as the folder holds it; true when it was described so.
    bool takeMissingFile(const FolderChange& change, uint8_t slot);
    // Every slot but `changing` as its file's stamp describes it, where it holds a stamped game,
    // and empty where no file is behind its name; which slots changed.
    std::bitset<GameModeSettings::kSlotCount> followStamps(FolderChange& change, int changing);
    // The side record to hand over with a slot image: the one written with it (`own`), else
    // whichever of the two names holds one, with the path it was read from.
    struct SideFile {
        std::string path;
        std::vector<uint8_t> bytes;
        bool own = false;
    };
    SideFile sideRecordFor(const FolderChange& change, uint8_t slot, const std::vector<uint8_t>& image) const;
    // The name a record of a new save of the slot goes under: not the one holding the record of
    // the slot file on disk, `held` (sideRecordFor that file).
    std::string freeSidePath(uint8_t slot, const SideFile& held) const;
    // Removes the record beside the slot's own, once the slot file on disk (`image`, when just
    // read) has its own record.
    void keepOnlyOwnSide(FolderChange& change, uint8_t slot);
    void keepOnlyOwnSide(FolderChange& change, uint8_t slot, const std::vector<uint8_t>& image);
    // Removes the record beside `own`, the path of the slot's own record.
    void keepOnlySide(FolderChange& change, uint8_t slot, const std::string& own);
    // Stamps a save from before stamps that has just loaded whole (finishLoad).
    void stampLoadedSave(uint8_t slot, const std::vector<uint8_t>& image);
    std::string diskPath(const std::string& path) const { return SaveFolder::diskPath(path); }
    // The settings and "settings.sav" brought together (saveSettings, refreshSlots); with
    // `write`, the file replaced by the record both make. Called with the folder held.
    // Every slot but `changing` takes the description its file's stamp holds (followStamps).
    // A write that follows a bringing together within the change, with nothing it read changed
    // since, writes what that one merged, with `changing` as this copy describes it now.
    SaveResult syncSettings(FolderChange& change, bool write, bool* replaced = nullptr, int changing = -1);
    // This copy's list (`mine`) merged with "settings.sav" as the change reads it, the stamps of
    // every slot but `changing` followed; the settings take the merge in.
    GameModeSettings::Merge mergeWithFolder(FolderChange& change, const std::vector<uint8_t>& mine, int changing);
    // The change's own merge, taken, when a write may use it as it stands (see syncSettings).
    std::optional<GameModeSettings::Merge> keptMerge(FolderChange& change, int changing) const;
    // "settings.sav" as a valid record, or empty.
    std::vector<uint8_t> settingsOnDisk(FolderChange& change) const;
    // The volumes beside the settings: read at init, written when this copy changed them.
    void loadVolumes(const FolderChange& change);
    bool saveVolumes(FolderChange& change);
    // The slot last played beside the settings: read at init, written when it changed here.
    void loadLastPlayed(const FolderChange& change);
    bool saveLastPlayed(FolderChange& change);
    // Both files beside the settings written as they need; the name of one that could not be,
    // else null.
    const char* saveBeside(FolderChange& change);
    // One save of the campaign into a slot, from the taking of the folder to the last write or
    // the undo (SaveChange.cpp).
    class SaveChange;
    // One deletion of a slot's game, likewise.
    class DeleteChange;
    // One continue of a slot's game: read and checked with the folder held, restored after giving
    // it back, finished once the AI knows the map, and stamped when saved before stamps.
    class LoadChange;
    // Held through a lock file that replaced this copy's a moment ago (within kChangeMs), the
    // folder may still be held by a copy through the old one, half-way through its change.
    bool anotherMayHoldOldLock() const;
    // Runs a change, each attempt with a FolderChange of its own, again from its reads when it had
    // to start over (at most a few times).
    template <typename Attempt>
    SaveResult asOneChange(Attempt attempt);
    // A "settings.sav" is there but holds no record the game wrote (an empty file is none); one
    // that cannot be read (SettingsRead::unreadable) is not damaged.
    bool settingsDamagedOnDisk(FolderChange& change) const;
    // The slot as the folder holds it: empty when the list shows it empty, else the stamp of its
    // file (`stamp`, when the file is a whole save with a stamp that holds) when it describes a
    // game, else the list's description.
    static GameModeSettings::Slot slotOnDisk(const std::vector<uint8_t>& list, uint8_t slot, const SlotStamp* stamp);

    // The continue under way, from loadGame to finishLoad.
    std::unique_ptr<LoadChange> loading_;
    bool loadedKeptCopy_ = false;
    // The slots whose files are stamped as copies saved by hand, as followStamps last read them.
    std::bitset<GameModeSettings::kSlotCount> keptCopies_;
    SlotSideRecord* sideRecord_ = nullptr;
    SettingsNotice notice_;
    // Why the last damaged list could not be kept aside, as a write refused for it tells.
    SaveResult keptAsideFailure_;
    // The folder, its lock and what changes of it share.
    SaveFolder place_;
    // For campaigns played by computer players only (the game never sets it; a test does): such a
    // campaign is saved with no human in its header, and a load makes nobody human and restores a
    // computer record for every player.
    bool computersOnly_ = false;
    bool initialised_ = false;
    bool otherCopyRunning_ = false;
    // The checksum of each slot file as this copy last wrote or loaded it.
    std::array<std::optional<uint32_t>, GameModeSettings::kSlotCount> ownSaves_{};
    // The volumes as "volumes.sav" has them (or the defaults), as this copy last read or wrote it.
    std::array<float, 2> syncedVolumes_{SoundsManager::kMusicVolume, SoundsManager::kEffectVolume};
    // The slot last played as "lastplayed.sav" has it (none when missing), as this copy last read
    // or wrote it.
    uint8_t syncedLastPlayed_ = GameModeSettings::kNoSlot;
};
