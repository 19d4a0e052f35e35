// The save service: its start, the save, the deletion and the load of a slot as the game asks for them, the side records and the volumes beside the slots.
#include "game/saves/SavesManager.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/SettingsFolder.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameServices.h"
#include "game/saves/CampaignSaves.h"
#include "game/saves/FolderChange.h"
#include "game/saves/SaveChange.h"
#include "game/saves/SaveRules.h"
#include "game/saves/SlotStamp.h"
#include "game/world/WorldReport.h"

#include <cerrno>
#include <cmath>
#include <cstring>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace {

Kestra::FilesystemManager* files()
{
    return Kestra::getBase()->filesystem;
}



using SaveResult = SavesManager::SaveResult;
using Problem = SaveResult::Problem;





// The volumes file's record.
constexpr uint8_t kVolumesMarker[4] = {'M', 'V', 'V', '1'};
// The marker of the file of the slot last played.
constexpr uint8_t kLastPlayedMarker[4] = {'M', 'V', 'L', '1'};

std::vector<uint8_t> volumesRecord(const std::array<float, 2>& volumes)
{
    std::vector<uint8_t> bytes(kVolumesMarker, kVolumesMarker + 4);
    for (float volume : volumes) {
        uint32_t bits = 0;
        std::memcpy(&bits, &volume, sizeof bits);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(bits >> (8 * i)));
    }
    return bytes;
}

// The volumes of a record, or what is wrong with it.
std::optional<std::array<float, 2>> readVolumes(const std::vector<uint8_t>& bytes, std::string& fault)
{
    if (bytes.size() != SavesManager::kVolumesSize) {
        fault = std::to_string(bytes.size()) + " bytes";
        return std::nullopt;
    }
    if (!std::equal(kVolumesMarker, kVolumesMarker + 4, bytes.begin())) {
        fault = "no marker";
        return std::nullopt;
    }
    std::array<float, 2> volumes{};
    for (size_t v = 0; v < 2; ++v) {
        uint32_t bits = 0;
        for (size_t i = 0; i < 4; ++i)
            bits |= uint32_t(bytes[4 + 4 * v + i]) << (8 * i);
        std::memcpy(&volumes[v], &bits, sizeof bits);
        if (!std::isfinite(volumes[v]) || volumes[v] < 0.0f || volumes[v] > 1.0f) {
            fault = "a volume of " + std::to_string(volumes[v]);
            return std::nullopt;
        }
    }
    return volumes;
}

CampaignSlotImage* registeredCampaignImage = nullptr;

}  // namespace

// The services' context reaches the save service through this, named as the program starts; the
// saves' library makes every program that links it link this too (game/saves/CMakeLists.txt).
extern "C" const bool meridanSavesServiceNamed =
    (GameServices::setSavesSource([]() -> SavesManager& { return *SavesManager::instance(); }), true);

SavesManager::SavesManager() = default;
SavesManager::~SavesManager() = default;

uint32_t SavesManager::checksumOf(const std::vector<uint8_t>& image)
{
    return SlotStamp::crc32(image.data(), image.size());
}

void SavesManager::setCampaignImage(CampaignSlotImage* keeper)
{
    registeredCampaignImage = keeper;
}

CampaignSlotImage* SavesManager::campaignImage()
{
    return registeredCampaignImage;
}

const char* SavesManager::describe(LoadResult result)
{
    switch (result) {
    case LoadResult::Ok: return "loaded";
    case LoadResult::NoSuchSlot: return "there is no such slot";
    case LoadResult::Missing: return "the save file is missing";
    case LoadResult::WrongSize: return "the save file has the wrong size";
    case LoadResult::Unreadable: return "the save file could not be read";
    case LoadResult::Damaged: return "the save file is damaged";
    }
    return "";
}

void SavesManager::init()
{
    // What a copy stopped half-way through a write leaves behind is swept for these files alone.
    std::vector<std::string> written = {kSettingsFile, kVolumesFile, kLastPlayedFile};
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
        for (const std::string& path : {slotPath(slot), sidePaths(slot)[0], sidePaths(slot)[1]})
            written.push_back(path.substr(place_.folder.size()));
    place_.lock.sweepTemporariesOf(std::move(written));
    std::string documents = Kestra::Platform::documentsFolder();
    place_.folder = documents.empty() ? std::string() : documents + kFolderBelowDocuments;
    // The folder is made first, so that copies started on a first run are told of each other.
    place_.makeFolder();
    // Copies on other computers are kept apart only by the network file system's own locks on the
    // lock file (the folder's own locks are each computer's alone there).
    if (const char* network = Kestra::networkFileSystemOf(diskPath(place_.folder)))
        logf(LogStream::Error,
             "The saves folder %s is on a network file system (%s): the lock file alone holds it, and copies of "
             "the game on other computers share it safely only where it keeps file locks across them; where no "
             "lock can be had, nothing is written there\n",
             diskPath(place_.folder).c_str(), network);
    otherCopyRunning_ = place_.lock.join(diskPath(place_.folder + kLockFile));
    if (otherCopyRunning_)
        logf(LogStream::Error, "Another copy of the game is running on %s\n", diskPath(place_.folder).c_str());
    initialised_ = true;
    // Read with the folder held when it can be; the volumes first, since a damaged
    // "settings.sav" is written afresh with them.
    FolderChange change(place_);
    const FolderChange::Hold hold(change);
    loadVolumes(change);
    loadLastPlayed(change);
    loadSettings(change);
    place_.synced = GameModeSettings::instance()->record();
    ownSaves_ = {};
}

bool SavesManager::anotherMayHoldOldLock() const
{
    // Held with the folder itself locked, no copy can be half-way through a change.
    return !place_.lock.holdsFolder() && place_.newLockFileAt &&
           std::chrono::steady_clock::now() - *place_.newLockFileAt < std::chrono::milliseconds(kChangeMs);
}

template <typename Attempt>
SaveResult SavesManager::asOneChange(Attempt attempt)
{
    constexpr int kAttempts = 4;
    // What the player was shown and this copy had changed, as the change found them: an attempt
    // that starts over has read the folder in between, which the player has not been shown.
    GameModeSettings* settings = GameModeSettings::instance();
    const GameModeSettings::SlotsAndHints shown = settings->slotsAndHints();
    const std::vector<uint8_t> synced = place_.synced;
    for (int tries = 1;; ++tries) {
        // Each attempt is a change of its own: its hold, its reads, whether it is to start over.
        FolderChange change(place_);
        SaveResult result = attempt(change);
        if (!change.toStartOver() || tries == kAttempts)
            return result;
        logf(LogStream::Error, "The change is made again from what the folder holds now\n");
        settings->restoreSlotsAndHints(shown);
        place_.synced = synced;
    }
}

SavesManager::SettingsNotice SavesManager::takeSettingsNotice()
{
    SettingsNotice notice = notice_;
    notice_ = {};
    notice.lockKeptAs = std::exchange(place_.lockKeptAs, std::string());
    // The saved games are counted as the list now shows them, once the change that found the
    // damage is done (or undone).
    if (notice.damaged)
        notice.slotsFound = listedSlots();
    return notice;
}

std::array<std::string, 2> SavesManager::sidePaths(uint8_t slot) const
{
    const std::string first = place_.folder + "slot" + std::to_string(unsigned(slot)) + ".ai";
    return {first, first + "2"};
}

SavesManager::SideFile SavesManager::sideRecordFor(const FolderChange& change, uint8_t slot,
                                                  const std::vector<uint8_t>& image) const
{
    SideFile found;
    for (const std::string& path : sidePaths(slot)) {
        // Read only when it is a regular file within its limit.
        std::vector<uint8_t> bytes;
        if (change.read(diskPath(path), kMaxSideSize, bytes) != Kestra::DiskFileResult::Opened || bytes.empty())
            continue;
        const bool own = sideRecord_ && !image.empty() && sideRecord_->belongsTo(bytes, image);
        if (own || found.path.empty())
            found = {path, std::move(bytes), own};
        if (own)
            break;
    }
    return found;
}

std::string SavesManager::freeSidePath(uint8_t slot, const SideFile& held) const
{
    const std::array<std::string, 2> paths = sidePaths(slot);
    return held.own && held.path == paths[0] ? paths[1] : paths[0];
}

void SavesManager::keepOnlyOwnSide(FolderChange& change, uint8_t slot)
{
    std::vector<uint8_t> image;
    if (change.readSlot(slot, image) == LoadResult::Ok)
        keepOnlyOwnSide(change, slot, image);
}

void SavesManager::keepOnlyOwnSide(FolderChange& change, uint8_t slot, const std::vector<uint8_t>& image)
{
    if (!files() || !change.held())
        return;
    const SideFile own = sideRecordFor(change, slot, image);
    if (own.own)
        keepOnlySide(change, slot, own.path);
}

void SavesManager::keepOnlySide(FolderChange& change, uint8_t slot, const std::string& own)
{
    if (!files() || !change.held())
        return;
    for (const std::string& path : sidePaths(slot))
        if (path != own && change.has(diskPath(path)))
            change.remove(diskPath(path));
}

SaveResult SavesManager::saveSettings()
{
    return asOneChange([&](FolderChange& change) { return writeSettingsOnce(change); });
}

SaveResult SavesManager::saveSettings(FolderChange& change)
{
    // Part of the change under way: it is that change's to start over.
    change.clearStartOver();
    return writeSettingsOnce(change);
}

SaveResult SavesManager::writeSettingsOnce(FolderChange& change)
{
    const FolderChange::Hold hold(change);
    if (!change.held()) {
        // Nothing unlocked: what this copy changed waits for its next write.
        syncSettings(change, false);
        SaveResult kept = change.refusal();
        kept.pending = true;
        return kept;
    }
    // The mark of the game last played first: a stop between the two leaves it on the disk.
    const char* notSaved = saveBeside(change);
    const SaveResult settingsSaved = syncSettings(change, true);
    if (notSaved && settingsSaved) {
        SaveResult failed;
        failed.problem = Problem::Failed;
        failed.file = notSaved;
        return failed;
    }
    return settingsSaved;
}

SaveResult SavesManager::clearSlot(uint8_t slot)
{
    return asOneChange([&](FolderChange& change) { return clearSlotOnce(change, slot); });
}

SaveResult SavesManager::clearSlotOnce(FolderChange& change, uint8_t slot)
{
    DeleteChange deletion(*this, change, slot);
    SaveResult step = change.take(slot);
    if (step)
        step = deletion.decide();
    if (step)
        step = deletion.keepAside();
    if (step)
        step = deletion.writeList();
    return step ? deletion.confirm() : deletion.undo(step);
}

bool SavesManager::holdsAnotherGame(uint8_t slot)
{
    FolderChange change(place_);
    return holdsAnotherGame(change, slot);
}

bool SavesManager::holdsAnotherGame(FolderChange& change, uint8_t slot)
{
    if (slot >= GameModeSettings::kSlotCount ||
        GameModeSettings::instance()->slotCampaignId(slot) == GameModeSettings::kNoCampaign)
        return false;
    // Read with the folder held (inside a save, with the save's own reads).
    const FolderChange::Hold hold(change);
    std::vector<uint8_t> image;
    const std::optional<uint32_t> own = ownSave(slot);
    return change.readSlot(slot, image) == LoadResult::Ok && !(own && checksumOf(image) == *own);
}

void SavesManager::loadVolumes(const FolderChange& change)
{
    SoundsManager* sounds = SoundsManager::existing();
    syncedVolumes_ = {SoundsManager::kMusicVolume, SoundsManager::kEffectVolume};
    const std::string path = diskPath(place_.folder + kVolumesFile);
    std::vector<uint8_t> bytes;
    std::string problem;
    int error = 0;
    const Kestra::DiskFileResult got = change.read(path, kVolumesSize, bytes, &problem, &error);
    if (got == Kestra::DiskFileResult::Missing && !change.has(path))
        return;
    if (FolderChange::cannotBeRead(got, error)) {
        logf(LogStream::Error, "%s cannot be read (%s); the volumes are the defaults\n", path.c_str(), problem.c_str());
        return;
    }
    std::string fault = got == Kestra::DiskFileResult::Opened ? std::string() : problem;
    std::optional<std::array<float, 2>> volumes;
    if (fault.empty())
        volumes = readVolumes(bytes, fault);
    if (!volumes) {
        logf(LogStream::Error, "%s is not the game's (%s); the volumes are the defaults\n", path.c_str(),
             fault.empty() ? "a link to nothing" : fault.c_str());
        return;
    }
    syncedVolumes_ = *volumes;
    // Without sound the volumes stay 0, and the file as it is.
    if (sounds && !sounds->muted()) {
        sounds->setMusicVolume((*volumes)[0]);
        sounds->setEffectVolume((*volumes)[1]);
    }
}

void SavesManager::loadLastPlayed(const FolderChange& change)
{
    syncedLastPlayed_ = GameModeSettings::kNoSlot;
    const std::string path = diskPath(place_.folder + kLastPlayedFile);
    std::vector<uint8_t> bytes;
    std::string problem;
    int error = 0;
    const Kestra::DiskFileResult got = change.read(path, kLastPlayedSize, bytes, &problem, &error);
    if (got == Kestra::DiskFileResult::Missing && !change.has(path))
        return;
    if (FolderChange::cannotBeRead(got, error)) {
        logf(LogStream::Error, "%s cannot be read (%s); no game is marked as last played\n", path.c_str(),
             problem.c_str());
        return;
    }
    if (got != Kestra::DiskFileResult::Opened || bytes.size() != kLastPlayedSize ||
        !std::equal(kLastPlayedMarker, kLastPlayedMarker + 4, bytes.begin()) || bytes[4] >= GameModeSettings::kSlotCount) {
        logf(LogStream::Error, "%s is not the game's (%s); no game is marked as last played\n", path.c_str(),
             got != Kestra::DiskFileResult::Opened ? problem.c_str() : (std::to_string(bytes.size()) + " bytes").c_str());
        return;
    }
    syncedLastPlayed_ = bytes[4];
    GameModeSettings::instance()->setLastPlayedSlot(bytes[4]);
}

bool SavesManager::saveLastPlayed(FolderChange& change)
{
    const uint8_t slot = GameModeSettings::instance()->lastPlayedSlot();
    if (slot >= GameModeSettings::kSlotCount || slot == syncedLastPlayed_)
        return true;
    std::vector<uint8_t> bytes(kLastPlayedMarker, kLastPlayedMarker + 4);
    bytes.push_back(slot);
    if (change.write(place_.folder + kLastPlayedFile, bytes, nullptr, false).problem != Problem::None)
        return false;
    syncedLastPlayed_ = slot;
    return true;
}

const char* SavesManager::saveBeside(FolderChange& change)
{
    const bool lastPlayed = saveLastPlayed(change);
    if (!saveVolumes(change))
        return kVolumesFile;
    return lastPlayed ? nullptr : kLastPlayedFile;
}

bool SavesManager::saveVolumes(FolderChange& change)
{
    const SoundsManager* sounds = SoundsManager::existing();
    if (!sounds || sounds->muted())
        return true;
    const std::array<float, 2> volumes{sounds->musicVolume(), sounds->effectVolume()};
    if (syncedVolumes_ == volumes)
        return true;
    const std::vector<uint8_t> bytes = volumesRecord(volumes);
    if (change.write(place_.folder + kVolumesFile, bytes).problem != Problem::None)
        return false;
    syncedVolumes_ = volumes;
    return true;
}


bool SavesManager::buildImageFor(uint8_t slot, uint8_t savingPlayerId, std::vector<uint8_t>& image, bool keptCopy) const
{
    image.assign(kSlotSize, 0);
    if (!campaignImage()) {
        logf(LogStream::Error, "Could not save the game: nothing writes the campaign into the save\n");
        return false;
    }
    if (!campaignImage()->write(savingPlayerId, computersOnly_, image))
        return false;
    const GameModeSettings* settings = GameModeSettings::instance();
    SlotStamp stamp;
    // The description the save gives the slot, whether or not it has been committed yet.
    stamp.slot = settings->committedSlot(slot);
    stamp.keptCopy = keptCopy;
    stamp.place(image);
    return true;
}

SaveResult SavesManager::saveOnce(FolderChange& change, uint8_t slot, uint8_t own, uint8_t savingPlayerId,
                                  SaveIntent intent)
{
    SaveChange save(*this, change, slot, own);
    SaveResult step = change.take(slot);
    if (step)
        step = save.decide(intent);
    if (step)
        step = save.build(savingPlayerId);
    if (step)
        step = save.keepAside();
    if (step)
        step = save.writeSide();
    if (step)
        step = save.writeSlot();
    if (step)
        step = save.writeList();
    return step ? save.confirm() : save.undo(step);
}

SaveResult SavesManager::saveGame(uint8_t slot, uint8_t savingPlayerId, SaveIntent intent)
{
    GameModeSettings* settings = GameModeSettings::instance();
    SaveResult saved = asOneChange(
        [&](FolderChange& change) { return saveOnce(change, slot, settings->currentSlot(), savingPlayerId, intent); });
    if (saved)
        WorldReport::moment(WorldReport::Moment::SaveWritten, slot);
    // The campaign goes on in the slot saved; a save that does not go through changes nothing.
    saved.campaignSlot = saved ? slot : settings->currentSlot();
    settings->setCurrentSlot(saved.campaignSlot);
    return saved;
}

SaveResult SavesManager::saveFromMenu(uint8_t slot, uint8_t savingPlayerId, SaveIntent intent)
{
    const uint8_t own = GameModeSettings::instance()->currentSlot();
    bool ownTaken = false;
    SaveResult saved = asOneChange([&](FolderChange& change) {
        // Whether the campaign's own slot holds another copy's game, and the save, under one
        // taking of the folder.
        const FolderChange::Hold hold(change);
        ownTaken = own < GameModeSettings::kSlotCount && own != slot && holdsAnotherGame(change, own);
        return saveOnce(change, slot, ownTaken ? GameModeSettings::kNoSlot : own, savingPlayerId, intent);
    });
    if (saved)
        WorldReport::moment(WorldReport::Moment::SaveWritten, slot);
    // A campaign without an own slot (none, or taken by another copy's game) goes on in the slot
    // it was saved in; a save that does not go through changes nothing.
    saved.campaignSlot = saved && (own >= GameModeSettings::kSlotCount || ownTaken) ? slot : own;
    return saved;
}

bool SavesManager::checkStamp(const std::vector<uint8_t>& image, uint8_t slot) const
{
    SlotStamp stamp;
    switch (SlotStamp::read(image, stamp)) {
    case SlotStamp::State::None: return true;
    case SlotStamp::State::Damaged:
        logf(LogStream::Error, "%s: its stamp does not match its contents\n", slotPath(slot).c_str());
        return false;
    case SlotStamp::State::Valid: break;
    }
    const int described = GameModeSettings::instance()->slotCampaignId(slot);
    if (described != GameModeSettings::kNoCampaign && stamp.slot.campaignId != described) {
        logf(LogStream::Error, "%s is a save of campaign %d, not of campaign %d\n", slotPath(slot).c_str(),
             stamp.slot.campaignId, described);
        return false;
    }
    return true;
}

bool SavesManager::checkImage(const std::vector<uint8_t>& image, uint8_t slot) const
{
    if (!checkStamp(image, slot))
        return false;
    if (!campaignImage()) {
        logf(LogStream::Error, "The save cannot be loaded: nothing restores a campaign from it\n");
        return false;
    }
    return campaignImage()->check(image, slot, computersOnly_);
}

SavesManager::LoadResult SavesManager::loadGame(uint8_t slot, const BeginWithHumans& begin)
{
    loading_ = std::make_unique<LoadChange>(*this, slot);
    LoadChange& load = *loading_;
    load.take();
    LoadResult result = load.read();
    load.release();
    if (result == LoadResult::Ok)
        result = load.restore(begin);
    if (result != LoadResult::Ok)
        loading_.reset();
    return result;
}

bool SavesManager::finishLoad()
{
    loadedKeptCopy_ = false;
    const std::unique_ptr<LoadChange> load = std::move(loading_);
    if (!load)
        return false;
    const bool finished = load->finish();
    loadedKeptCopy_ = load->keptCopy();
    if (!finished)
        return false;
    load->stamp();
    return true;
}

void SavesManager::stampLoadedSave(uint8_t slot, const std::vector<uint8_t>& image)
{
    SlotStamp existing, stamp;
    stamp.slot = GameModeSettings::instance()->slot(slot);
    // Only a save checked against its description (a campaign played by computers alone has its
    // humans unchecked), and only the file that was loaded: another copy of the game may have
    // saved there since.
    if (computersOnly_ || SlotStamp::read(image, existing) != SlotStamp::State::None || !stamp.describesGame())
        return;
    FolderChange change(place_);
    const FolderChange::Hold hold(change);
    std::vector<uint8_t> onDisk;
    if (!change.held() || change.readSlot(slot, onDisk) != LoadResult::Ok || onDisk != image)
        return;
    std::vector<uint8_t> stamped = image;
    stamp.place(stamped);
    // Its side record, bound to the stamped image, goes beside the record it had first.
    const SideFile side = sideRecordFor(change, slot, image);
    if (side.own) {
        const std::vector<uint8_t> bound = sideRecord_->rebind(side.bytes, image, stamped);
        if (bound.empty() || !change.write(freeSidePath(slot, side), bound)) {
            keepOnlyOwnSide(change, slot);
            return;
        }
    }
    bool replaced = false;
    change.write(slotPath(slot), stamped, &replaced);
    keepOnlyOwnSide(change, slot);
    if (!replaced)
        return;
    setOwnSave(slot, checksumOf(stamped));
    logf(LogStream::Error, "%s was saved before stamps; it carries its description now\n", slotPath(slot).c_str());
}
