// The list of saved games ("settings.sav") as the folder holds it: read at the start, merged with other copies' writes, following the slot files' stamps, and found again from the slot files when damaged.
#include "game/saves/SavesManager.h"

#include "engine/files/RegularFile.h"
#include "engine/platform/LogSink.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/CampaignSaves.h"
#include "game/saves/FolderChange.h"
#include "game/saves/SlotStamp.h"

#include <bitset>
#include <cerrno>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;
using SaveResult = SavesManager::SaveResult;
using Problem = SaveResult::Problem;

void SavesManager::loadSettings()
{
    FolderChange change(place_);
    loadSettings(change);
}

void SavesManager::loadSettings(FolderChange& change)
{
    // Held once for the reading and whatever it writes (inside init, without a second wait).
    const FolderChange::Hold hold(change);
    GameModeSettings* settings = GameModeSettings::instance();
    notice_ = {};
    const std::string path = diskPath(settingsPath());
    const FolderChange::SettingsRead read = change.settings();
    const Kestra::DiskFileResult got = read.got;
    std::vector<uint8_t> bytes = read.bytes;
    if (!read.present) {
        settings->resetSlotsAndHints();
        if (!change.held())
            return;
        // A new, empty file, only where the game's folder is: never through a link.
        change.makeEmpty(path);
        return;
    }
    if (got == Kestra::DiskFileResult::Opened && bytes.empty()) {
        settings->resetSlotsAndHints();
        return;
    }
    if (read.unreadable()) {
        // Nothing is known of what it holds: it is left as it is, and no write goes over it.
        settings->resetSlotsAndHints();
        logf(LogStream::Error, "%s cannot be read (%s); the saved games are listed from their stamps, and it is not "
                               "written until it can be read\n",
             path.c_str(), read.problem.c_str());
        followStamps(change, -1);
        return;
    }
    std::string fault;
    if (got == Kestra::DiskFileResult::Missing)
        fault = "a link to nothing";
    else if (got != Kestra::DiskFileResult::Opened)
        fault = read.problem;
    else if (bytes.size() < kMinSettingsSize)
        fault = std::to_string(bytes.size()) + " bytes, too short for the record";
    else {
        // Only the first 60 bytes are the record; a file of 50 to 59 bytes holds every field.
        bytes.resize(GameModeSettings::kRecordSize, 0);
        fault = GameModeSettings::recordFault(bytes);
    }
    if (!fault.empty()) {
        recoverDamagedList(change, fault, bytes, -1, true);
        return;
    }
    // The build before this one kept the slot last played after the fields, where a build that
    // knows only the fields finds the list damaged: the mark goes beside the list, unless one is
    // there already, and the list is written without it.
    const uint8_t earlier = GameModeSettings::earlierLastSlot(bytes);
    if (earlier != GameModeSettings::kNoSlot && settings->lastPlayedSlot() == GameModeSettings::kNoSlot)
        settings->setLastPlayedSlot(earlier);
    if (earlier != GameModeSettings::kNoSlot)
        logf(LogStream::Error, "%s keeps the game last played after its fields; it is kept in %s from now on\n",
             path.c_str(), kLastPlayedFile);
    settings->read(std::move(bytes));
    // A stamp is sealed with its save, "settings.sav" is not: where the two describe a slot
    // differently, the stamp stands, and the file follows it.
    const bool followed = followStamps(change, -1).any();
    if (followed || earlier != GameModeSettings::kNoSlot)
        saveSettings(change);
}

bool SavesManager::takeStampDescription(uint8_t slot, const std::vector<uint8_t>& image)
{
    GameModeSettings* settings = GameModeSettings::instance();
    const GameModeSettings::Slot described = settings->slot(slot);
    SlotStamp stamp;
    // A deletion moves its save aside: a stamped save at the slot's name is a game there, shown
    // empty or not.
    if (SlotStamp::read(image, stamp) != SlotStamp::State::Valid || stamp.slot == described || !stamp.describesGame())
        return false;
    // The stamp says what the folder holds: no change of this copy's, which its next write of the
    // list would give every copy (and bring back a game deleted meanwhile).
    takeFolderDescription(slot, stamp.slot);
    logf(LogStream::Error,
         "%s: settings.sav described it otherwise (campaign %d, year %u); it follows its stamp now (campaign %d, "
         "year %u)\n",
         slotPath(slot).c_str(), described.campaignId, unsigned(described.record.year), stamp.slot.campaignId,
         unsigned(stamp.slot.record.year));
    return true;
}

void SavesManager::takeFolderDescription(uint8_t slot, const GameModeSettings::Slot& described)
{
    GameModeSettings::instance()->setSlot(slot, described);
    if (!place_.synced.empty())
        GameModeSettings::putSlotInRecord(place_.synced, slot, described);
}

bool SavesManager::takeMissingFile(const FolderChange& change, uint8_t slot)
{
    const GameModeSettings::Slot described = GameModeSettings::instance()->slot(slot);
    if (described.campaignId == GameModeSettings::kNoCampaign)
        return false;
    // What a link leads to counts: a link to nothing, a folder, a pipe or a device holds no game.
    // A file that is there but cannot be read now (its permissions, a failing disk) keeps its row.
    const std::string path = diskPath(slotPath(slot));
    if (!change.noFileBehind(path))
        return false;
    takeFolderDescription(slot, GameModeSettings::Slot{});
    logf(LogStream::Error, "%s: settings.sav described a game there (campaign %d, year %u), but %s; "
                           "the slot is empty\n",
         slotPath(slot).c_str(), described.campaignId, unsigned(described.record.year),
         change.has(path) ? "no file is behind its name" : "the file is gone");
    return true;
}

std::bitset<GameModeSettings::kSlotCount> SavesManager::followStamps(FolderChange& change, int changing)
{
    std::bitset<GameModeSettings::kSlotCount> changed;
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
        if (int(slot) == changing)
            continue;
        std::vector<uint8_t> image;
        const LoadResult read = change.readSlot(slot, image);
        SlotStamp stamp;
        keptCopies_[slot] = read == LoadResult::Ok && SlotStamp::read(image, stamp) == SlotStamp::State::Valid && stamp.keptCopy;
        changed[slot] =
            read == LoadResult::Ok ? takeStampDescription(slot, image) : read != LoadResult::WrongSize && takeMissingFile(change, slot);
    }
    return changed;
}

bool SavesManager::correctFromStamp(uint8_t slot, LoadResult* file)
{
    if (slot >= GameModeSettings::kSlotCount) {
        if (file)
            *file = LoadResult::NoSuchSlot;
        return false;
    }
    FolderChange change(place_);
    const FolderChange::Hold hold(change);
    std::vector<uint8_t> image;
    const LoadResult read = change.readSlot(slot, image);
    const bool corrected = read == LoadResult::Ok && takeStampDescription(slot, image);
    if (file)
        *file = read != LoadResult::Ok ? read : checkStamp(image, slot) ? LoadResult::Ok : LoadResult::Damaged;
    // Without the folder the correction stays with this copy until its next write.
    if (corrected)
        saveSettings(change);
    return corrected;
}

bool SavesManager::recoverDamagedList(FolderChange& change, const std::string& why,
                                      const std::vector<uint8_t>& damaged, int changing, bool starting)
{
    GameModeSettings* settings = GameModeSettings::instance();
    const std::string path = diskPath(settingsPath());
    notice_.damaged = true;
    // Kept aside as the slots' copies are: with nine kept, the oldest goes.
    std::string notMoved = "it could not be moved aside";
    notice_.keptAs = change.held() ? change.moveAside(path, ".damaged", true, &notMoved) : std::string();
    if (notice_.keptAs.empty()) {
        keptAsideFailure_ = failureOf(path, errno != 0 ? errno : EEXIST);
        keptAsideFailure_.detail = notMoved;
    }
    logf(LogStream::Error, "%s is damaged (%s); %s\n", path.c_str(), why.c_str(),
         notice_.keptAs.empty() ? notMoved.c_str() : ("it is kept as " + notice_.keptAs).c_str());
    // The damaged file is never written over: a write that cannot keep it aside changes nothing.
    if (!starting && notice_.keptAs.empty())
        return false;
    // A start takes the options and the hints from what is left of the record (a fault in a
    // slot's values leaves them readable; a record without its marker tells nothing of the hints,
    // which start unseen again); a write keeps this copy's.
    bool markerHolds = false;
    if (starting) {
        settings->resetSlotsAndHints();
        markerHolds = settings->readOptionsAndHints(damaged);
    }
    // Each slot found again from its file, by one rule: a stamped save from its stamp; a save
    // from before stamps as this copy lists it, else as the damaged list still gives it whole,
    // else from its records (its load checks every record against the description); the rest empty.
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
        if (int(slot) == changing)
            continue;
        std::vector<uint8_t> image;
        SlotStamp stamp;
        const bool whole = change.readSlot(slot, image) == LoadResult::Ok;
        const SlotStamp::State state = whole ? SlotStamp::read(image, stamp) : SlotStamp::State::Damaged;
        const GameModeSettings::Slot listed = GameModeSettings::slotInRecord(damaged, slot);
        if (state == SlotStamp::State::Valid && stamp.describesGame()) {
            settings->setSlot(slot, stamp.slot);
            logf(LogStream::Error, "%s: found again from its stamp (campaign %d)\n", slotPath(slot).c_str(),
                 stamp.slot.campaignId);
        } else if (state == SlotStamp::State::None && settings->slotCampaignId(slot) != GameModeSettings::kNoCampaign) {
            logf(LogStream::Error, "%s: saved before stamps, kept as this copy lists it\n", slotPath(slot).c_str());
        } else if (state == SlotStamp::State::None && markerHolds && SlotStamp{.slot = listed}.describesGame()) {
            settings->setSlot(slot, listed);
            logf(LogStream::Error,
                 "%s: saved before stamps, found again as the damaged list describes it (campaign %d)\n",
                 slotPath(slot).c_str(), listed.campaignId);
        } else if (state != SlotStamp::State::None || !takeRecordsDescription(slot, image)) {
            settings->clearSlot(slot);
        }
    }
    notice_.slotsFound = listedSlots();
    if (starting) {
        // A fresh file describes the slots found.
        if (!notice_.keptAs.empty())
            saveSettings(change);
    } else {
        // Nothing of the damaged file is merged: the list is this copy's and the stamps'.
        place_.synced = settings->record();
    }
    return true;
}

bool SavesManager::takeRecordsDescription(uint8_t slot, const std::vector<uint8_t>& image)
{
    const std::optional<GameModeSettings::Slot> found = CampaignSaves::describe(image);
    if (!found)
        return false;
    GameModeSettings::instance()->setSlot(slot, *found);
    logf(LogStream::Error,
         "%s: saved before stamps, found again from its records (campaign %d); its year and options are not "
         "in them\n",
         slotPath(slot).c_str(), found->campaignId);
    return true;
}

GameModeSettings::Slot SavesManager::slotOnDisk(const std::vector<uint8_t>& list, uint8_t slot,
                                                const SlotStamp* stamp)
{
    if (stamp && stamp->describesGame())
        return stamp->slot;
    return GameModeSettings::slotInRecord(list, slot);
}

GameModeSettings::Merge SavesManager::mergeWithFolder(FolderChange& change, const std::vector<uint8_t>& mine,
                                                      int changing)
{
    GameModeSettings* settings = GameModeSettings::instance();
    const std::vector<uint8_t> theirs = place_.synced.empty() ? std::vector<uint8_t>() : settingsOnDisk(change);
    GameModeSettings::Merge merged = GameModeSettings::mergeRecords(place_.synced, mine, theirs.empty() ? mine : theirs);
    if (merged.held != mine)
        settings->readSlotsAndHints(merged.held);
    // The stamps are the truth of what each slot holds: the list shown and written follows them.
    const std::bitset<GameModeSettings::kSlotCount> stamped = followStamps(change, changing);
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
        if (stamped[slot])
            for (std::vector<uint8_t>* record : {&merged.written, &merged.held, &merged.pending})
                GameModeSettings::putSlotInRecord(*record, slot, settings->slot(slot));
    return merged;
}

std::optional<GameModeSettings::Merge> SavesManager::keptMerge(FolderChange& change, int changing) const
{
    std::optional<FolderChange::MergedList> kept = std::move(change.merged);
    change.merged.reset();
    if (!kept || kept->changing != changing)
        return std::nullopt;
    // Kept, the folder has been held since and nothing read has changed: the list on disk, and
    // every stamp but the changing slot's, are as merged. The changing slot is all this copy may
    // have changed since; anything else, and the list is merged anew.
    const GameModeSettings::SlotsAndHints now = GameModeSettings::instance()->slotsAndHints();
    const bool changesSlot = changing >= 0 && changing < GameModeSettings::kSlotCount;
    if (changesSlot)
        kept->held.slots[changing] = now.slots[changing];
    if (kept->held.slots != now.slots || kept->held.hintsEnabled != now.hintsEnabled || kept->held.shown != now.shown)
        return std::nullopt;
    if (changesSlot) {
        GameModeSettings::putSlotInRecord(kept->merge.written, uint8_t(changing), now.slots[changing]);
        GameModeSettings::putSlotInRecord(kept->merge.held, uint8_t(changing), now.slots[changing]);
    }
    return std::move(kept->merge);
}

SaveResult SavesManager::syncSettings(FolderChange& change, bool write, bool* replaced, int changing)
{
    if (replaced)
        *replaced = false;
    GameModeSettings* settings = GameModeSettings::instance();
    // A list that cannot be read is not written over: what this copy changed stays to be written
    // by a write that can read it.
    if (write && change.held() && change.settings().unreadable()) {
        const std::string why = change.settings().problem;
        logf(LogStream::Error, "%s is not written: it cannot be read (%s)\n", diskPath(settingsPath()).c_str(),
             why.c_str());
        syncSettings(change, false);
        SaveResult refused;
        refused.problem = Problem::Failed;
        refused.file = kSettingsFile;
        refused.detail = why;
        return refused;
    }
    // A write that finds the list damaged does what a start does, and tells the player; one that
    // cannot keep it aside writes nothing over it, and says why.
    if (write && change.held() && settingsDamagedOnDisk(change)) {
        change.merged.reset();
        if (!recoverDamagedList(change, "found by a write", std::vector<uint8_t>(change.settings().bytes),
                                changing, false)) {
            // The hold refused first (the folder gone, another copy's): that is the reason.
            SaveResult refused = !change.held() ? change.refusal() : keptAsideFailure_;
            syncSettings(change, false);
            return refused;
        }
    }
    std::vector<uint8_t> mine;
    std::optional<GameModeSettings::Merge> merged = write ? keptMerge(change, changing) : std::nullopt;
    if (!merged) {
        mine = settings->record();
        merged = mergeWithFolder(change, mine, changing);
    }
    if (!write) {
        // What this copy changed stays to be written until a write puts it on disk; the rest is as
        // the file has it, or as the stamps have it: what they describe is no change of this copy's.
        if (!place_.synced.empty())
            place_.synced = merged->pending;
        if (change.held())
            change.merged = FolderChange::MergedList{std::move(*merged), settings->slotsAndHints(), changing};
        return {};
    }
    const bool renewedBefore = change.renewed();
    const SaveResult written = change.write(settingsPath(), merged->written, replaced);
    // The hold taken again on the way: the list is merged again with what the folder holds now.
    if (change.renewed() != renewedBefore && !change.toStartOver()) {
        if (!mine.empty())
            settings->readSlotsAndHints(mine);
        return syncSettings(change, write, replaced, changing);
    }
    if (written.problem == Problem::None)
        place_.synced = merged->held;
    else if (!place_.synced.empty())
        place_.synced = merged->pending;
    return written;
}

std::vector<uint8_t> SavesManager::settingsOnDisk(FolderChange& change) const
{
    const FolderChange::SettingsRead& read = change.settings();
    if (read.got != Kestra::DiskFileResult::Opened || read.bytes.size() < kMinSettingsSize)
        return {};
    std::vector<uint8_t> bytes = read.bytes;
    bytes.resize(GameModeSettings::kRecordSize, 0);
    return GameModeSettings::recordFault(bytes).empty() ? bytes : std::vector<uint8_t>();
}

bool SavesManager::settingsDamagedOnDisk(FolderChange& change) const
{
    const FolderChange::SettingsRead& read = change.settings();
    if (!read.present || read.unreadable())
        return false;
    if (read.got == Kestra::DiskFileResult::Opened && read.bytes.empty())
        return false;
    // Unreadable, too short or without its marker; a value the game never writes in a record
    // that holds (a campaign set up by a test, say) is left to the start's check.
    if (read.got != Kestra::DiskFileResult::Opened || read.bytes.size() < kMinSettingsSize)
        return true;
    BitReader in(read.bytes.data(), read.bytes.size());
    return in.read(18) != GameModeSettings::kMarker;
}

int SavesManager::listedSlots()
{
    int listed = 0;
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
        listed += GameModeSettings::instance()->slotCampaignId(slot) != GameModeSettings::kNoCampaign;
    return listed;
}

void SavesManager::refreshSlots()
{
    FolderChange change(place_);
    const FolderChange::Hold hold(change);
    syncSettings(change, false);
}
