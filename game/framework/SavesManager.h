// The game's own files: "settings.sav" and the six 2,886-byte save slots, written crash-safe and read with checks.
#pragma once
#include "engine/core/Singleton.h"
#include "game/framework/GameModeSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Player;

// What a layer above keeps beside each save slot ("slotN.ai"): the state that the next rounds
// depend on and the slot's fixed format cannot hold. The record names the image it was written
// with.
class SlotSideRecord {
public:
    virtual ~SlotSideRecord() = default;
    // The record of the campaign as it stands, for the slot image being saved with it.
    virtual std::vector<uint8_t> capture(const std::vector<uint8_t>& image) = 0;
    // A load begins, before anything of the campaign is read.
    virtual void beginLoad() = 0;
    // The load is done: the record read beside the slot (empty when there is none) is put back
    // over the campaign loaded from the image; when it is missing or does not fit, what the load
    // itself changed of that state is undone. False, with the reason, when a record was left
    // aside.
    virtual bool finishLoad(const std::vector<uint8_t>& record, const std::vector<uint8_t>& image,
                            std::string& why) = 0;
};

class SavesManager : public Kestra::Singleton<SavesManager> {
public:
    // The slot image: fixed regions, bytes outside the records zero.
    static constexpr size_t kSlotSize = 2886;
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
    static constexpr const char* kSettingsFile = "settings.sav";

    enum class LoadResult {
        Ok,
        NoSuchSlot,   // a slot number above 5
        Missing,      // no slot file
        WrongSize,    // not exactly 2,886 bytes
        Unreadable,   // the file could not be read
        Damaged,      // a record of the image does not fit the campaign being loaded
    };
    // What went wrong, in a few words.
    static const char* describe(LoadResult result);

    // Called by the campaign-map loader between reading the header and restoring the cities:
    // the first and second human players, "loaded" (always true here) and whether the first
    // human saved.
    using BeginWithHumans = std::function<void(Player* first, Player* second, bool loaded, bool savedByFirst)>;

    SavesManager() = default;

    // The folder in the user's data folder, then loadSettings.
    void init();
    const std::string& folder() const { return folder_; }
    std::string settingsPath() const { return folder_ + kSettingsFile; }
    std::string slotPath(uint8_t slot) const;
    // The slot's side record ("slotN.ai"): what the slot's format cannot hold but the next rounds
    // depend on (the random generators, the computer players' and armies' working memory). It
    // names the image it was written with; without it, or with another one's, a slot loads as it
    // always did.
    std::string sidePath(uint8_t slot) const;
    // Who keeps the side records; without one no side record is written or read.
    void setSideRecord(SlotSideRecord* keeper) { sideRecord_ = keeper; }

    // Reads "settings.sav" into GameModeSettings. A missing or empty file leaves every slot empty
    // and the hints unseen (and creates nothing); a file too short for the record is damaged:
    // the same reset, said on stderr.
    void loadSettings();
    // Replaces "settings.sav" with the settings record (creating the folder and the file when
    // missing). False when it could not be written; the previous file is then intact.
    bool saveSettings();
    // Empties a slot's description and saves the settings; the slot file stays. Slots above 5
    // are ignored (false).
    bool clearSlot(uint8_t slot);

    // Saves the campaign into a slot: the side record, the slot file, then "settings.sav", each
    // replaced whole. False, with both files and the slot's description as they were, when the image does
    // not fit (more than 28 cities, 84 armies or 470 bytes of computer players) or a file could
    // not be written.
    bool saveGame(uint8_t slot, uint8_t savingPlayerId);
    // The slot image of the campaign as it stands; false when it does not fit the image.
    bool buildSlotImage(uint8_t savingPlayerId, std::vector<uint8_t>& image) const;

    // What can be told of a slot file before its campaign's map is read: present, readable and
    // exactly 2,886 bytes.
    LoadResult checkSlotFile(uint8_t slot) const;
    // Restores a saved campaign over the one its map file built: reads and checks the whole
    // image against the registered players and cities first, and applies nothing unless it all
    // fits; then the header, the humans (through `begin`), the cities and the armies. The
    // computer players and the AI relations wait for finishLoad.
    LoadResult loadGame(uint8_t slot, const BeginWithHumans& begin);
    // Restores the computer players and the AI relations of the image loadGame kept, then hands
    // the slot's side record (when there is one) to its keeper, and frees both. False when there
    // is no image or it does not fit.
    bool finishLoad();
    bool hasLoadedImage() const { return !loadedImage_.empty(); }

    // For campaigns played by computer players only (the game never sets it): such a campaign is
    // saved with no human in its header, and a load makes nobody human and restores a computer
    // record for every player.
    void setComputersOnly(bool only) { computersOnly_ = only; }
    bool computersOnly() const { return computersOnly_; }

private:
    // Checks every record of an image against the world; says on stderr what does not fit.
    bool checkImage(const std::vector<uint8_t>& image) const;
    // Reads a whole slot file.
    LoadResult readSlotFile(uint8_t slot, std::vector<uint8_t>& image) const;

    std::vector<uint8_t> loadedImage_;
    std::vector<uint8_t> loadedSide_;
    std::string loadedSidePath_;
    SlotSideRecord* sideRecord_ = nullptr;
    std::string folder_;
    bool computersOnly_ = false;
};
