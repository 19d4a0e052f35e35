// Reading and writing "settings.sav" and the save slots.
#include "game/framework/SavesManager.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/SettingsFolder.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/SlotStamp.h"

#include <fcntl.h>
#include <unistd.h>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace {

Kestra::FilesystemManager* files()
{
    return Kestra::getBase()->filesystem;
}

// "settings.sav" is read up to this size: the record is its first 60 bytes.
constexpr size_t kMaxSettingsSize = 64 * 1024;

std::string diskPathOf(const std::string& path)
{
    Kestra::FilesystemManager* fs = files();
    return fs ? fs->diskPath(path) : path;
}

// A side record, read only when it is a regular file within its limit; empty otherwise.
std::vector<uint8_t> readSideRecord(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (Kestra::readRegularFile(diskPathOf(path), SavesManager::kMaxSideSize, bytes) != Kestra::DiskFileResult::Opened)
        bytes.clear();
    return bytes;
}

// Replaces a disk file whole; the folder is made first when it is missing. `replaced` says whether
// the new file is in the old one's place (even when the folder's sync then failed).
bool replaceDiskFile(const std::string& folder, const std::string& path, const uint8_t* bytes, size_t size,
                     bool* replaced = nullptr)
{
    if (replaced)
        *replaced = false;
    Kestra::FilesystemManager* fs = files();
    if (!fs) {
        logf(LogStream::Error, "Could not save %s: no file system\n", path.c_str());
        return false;
    }
    if (!folder.empty() && !Kestra::Platform::createFolders(folder.substr(0, folder.size() - 1))) {
        logf(LogStream::Error, "Could not make the folder %s\n", folder.c_str());
        return false;
    }
    if (fs->replaceFile(path, bytes, int32_t(size), replaced) != Kestra::FileOk) {
        logf(LogStream::Error, "Could not save %s\n", path.c_str());
        return false;
    }
    return true;
}

CampaignSlotImage* registeredCampaignImage = nullptr;

CampaignSlotImage* campaignImage()
{
    return registeredCampaignImage;
}

}  // namespace

void SavesManager::setCampaignImage(CampaignSlotImage* keeper)
{
    registeredCampaignImage = keeper;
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
    std::string documents = Kestra::Platform::documentsFolder();
    folder_ = documents.empty() ? std::string() : documents + kFolderBelowDocuments;
    loadSettings();
}

std::string SavesManager::slotPath(uint8_t slot) const
{
    return folder_ + "slot" + std::to_string(unsigned(slot)) + ".sav";
}

std::string SavesManager::diskPath(const std::string& path) const
{
    return diskPathOf(path);
}

SavesManager::SettingsNotice SavesManager::takeSettingsNotice()
{
    SettingsNotice notice = notice_;
    notice_ = {};
    return notice;
}

std::array<std::string, 2> SavesManager::sidePaths(uint8_t slot) const
{
    const std::string first = folder_ + "slot" + std::to_string(unsigned(slot)) + ".ai";
    return {first, first + "2"};
}

std::string SavesManager::sidePath(uint8_t slot) const
{
    std::vector<uint8_t> image;
    readSlotFile(slot, image);
    const SideFile side = sideRecordFor(slot, image);
    return side.path.empty() ? sidePaths(slot)[0] : side.path;
}

SavesManager::SideFile SavesManager::sideRecordFor(uint8_t slot, const std::vector<uint8_t>& image) const
{
    SideFile found;
    for (const std::string& path : sidePaths(slot)) {
        std::vector<uint8_t> bytes = readSideRecord(path);
        if (bytes.empty())
            continue;
        const bool own = sideRecord_ && !image.empty() && sideRecord_->belongsTo(bytes, image);
        if (own || found.path.empty())
            found = {path, std::move(bytes), own};
        if (own)
            break;
    }
    return found;
}

std::string SavesManager::freeSidePath(uint8_t slot, const std::vector<uint8_t>& image) const
{
    const std::array<std::string, 2> paths = sidePaths(slot);
    const SideFile held = sideRecordFor(slot, image);
    return held.own && held.path == paths[0] ? paths[1] : paths[0];
}

void SavesManager::keepOnlyOwnSide(uint8_t slot) const
{
    std::vector<uint8_t> image;
    Kestra::FilesystemManager* fs = files();
    if (!fs || readSlotFile(slot, image) != LoadResult::Ok)
        return;
    const SideFile own = sideRecordFor(slot, image);
    if (!own.own)
        return;
    for (const std::string& path : sidePaths(slot))
        if (path != own.path && Kestra::somethingAt(diskPath(path)))
            fs->remove(path);
}

void SavesManager::loadSettings()
{
    GameModeSettings* settings = GameModeSettings::instance();
    notice_ = {};
    const std::string path = diskPath(settingsPath());
    std::vector<uint8_t> bytes;
    std::string problem;
    const Kestra::DiskFileResult got = Kestra::readRegularFile(path, kMaxSettingsSize, bytes, &problem);
    if (got == Kestra::DiskFileResult::Missing && !Kestra::somethingAt(path)) {
        settings->resetSlotsAndHints();
        // A new, empty file, only where the game's folder is: never through a link (O_EXCL).
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (got == Kestra::DiskFileResult::Opened && bytes.empty()) {
        settings->resetSlotsAndHints();
        return;
    }
    std::string fault;
    if (got == Kestra::DiskFileResult::Missing)
        fault = "a link to nothing";
    else if (got != Kestra::DiskFileResult::Opened)
        fault = problem;
    else if (bytes.size() < kMinSettingsSize)
        fault = std::to_string(bytes.size()) + " bytes, too short for the record";
    else {
        // Only the first 60 bytes are the record; a file of 50 to 59 bytes holds every field.
        bytes.resize(GameModeSettings::kRecordSize, 0);
        fault = GameModeSettings::recordFault(bytes);
    }
    if (!fault.empty()) {
        recoverFromDamagedSettings(fault, bytes);
        return;
    }
    settings->read(std::move(bytes));
    // A stamp is sealed with its save, "settings.sav" is not: where the two describe a used slot
    // differently, the stamp stands and the player is told.
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
        std::vector<uint8_t> image;
        if (readSlotFile(slot, image) == LoadResult::Ok && takeStampDescription(slot, image))
            ++notice_.corrected;
    }
    if (notice_.corrected > 0)
        saveSettings();
}

bool SavesManager::takeStampDescription(uint8_t slot, const std::vector<uint8_t>& image)
{
    GameModeSettings* settings = GameModeSettings::instance();
    const GameModeSettings::Slot described = settings->slot(slot);
    SlotStamp stamp;
    // An emptied slot stays empty: its file is left on disk on purpose.
    if (described.campaignId == GameModeSettings::kNoCampaign ||
        SlotStamp::read(image, stamp) != SlotStamp::State::Valid || stamp.slot == described ||
        stamp.slot.campaignId == GameModeSettings::kNoCampaign || !GameModeSettings::slotFault(stamp.slot).empty())
        return false;
    settings->setSlot(slot, stamp.slot);
    logf(LogStream::Error,
         "%s: settings.sav described it otherwise (campaign %d, year %u); it follows its stamp now (campaign %d, "
         "year %u)\n",
         slotPath(slot).c_str(), described.campaignId, unsigned(described.record.year), stamp.slot.campaignId,
         unsigned(stamp.slot.record.year));
    return true;
}

bool SavesManager::correctFromStamp(uint8_t slot)
{
    std::vector<uint8_t> image;
    if (readSlotFile(slot, image) != LoadResult::Ok || !takeStampDescription(slot, image))
        return false;
    saveSettings();
    return true;
}

void SavesManager::recoverFromDamagedSettings(const std::string& why, const std::vector<uint8_t>& record)
{
    GameModeSettings* settings = GameModeSettings::instance();
    const std::string path = diskPath(settingsPath());
    notice_.damaged = true;
    notice_.keptAs = Kestra::moveAside(path, ".damaged");
    logf(LogStream::Error, "%s is damaged (%s); %s\n", path.c_str(), why.c_str(),
         notice_.keptAs.empty() ? "it could not be moved aside" : ("it is kept as " + notice_.keptAs).c_str());
    // A fault in a slot's values leaves the options and the hints readable: the player keeps
    // them. A record without its marker tells nothing of the hints, which start unseen again.
    settings->resetSlotsAndHints();
    settings->readOptionsAndHints(record);
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
        std::vector<uint8_t> image;
        SlotStamp stamp;
        if (readSlotFile(slot, image) != LoadResult::Ok || SlotStamp::read(image, stamp) != SlotStamp::State::Valid ||
            stamp.slot.campaignId == GameModeSettings::kNoCampaign || !GameModeSettings::slotFault(stamp.slot).empty())
            continue;
        settings->setSlot(slot, stamp.slot);
        ++notice_.slotsFound;
        logf(LogStream::Error, "%s: found again from its stamp (campaign %d)\n", slotPath(slot).c_str(),
             stamp.slot.campaignId);
    }
    // A fresh file describes the slots found; the damaged one is never written over.
    if (!notice_.keptAs.empty())
        saveSettings();
}

bool SavesManager::writeSettings(bool* replaced)
{
    GameModeSettings* settings = GameModeSettings::instance();
    const std::vector<uint8_t> bytes = settings->record();
    return !bytes.empty() && replaceDiskFile(folder_, settingsPath(), bytes.data(), bytes.size(), replaced);
}

bool SavesManager::saveSettings()
{
    return writeSettings(nullptr);
}

bool SavesManager::clearSlot(uint8_t slot)
{
    if (slot >= GameModeSettings::kSlotCount)
        return false;
    GameModeSettings::instance()->clearSlot(slot);
    return saveSettings();
}


bool SavesManager::buildSlotImage(uint8_t savingPlayerId, std::vector<uint8_t>& image, bool keptCopy) const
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
    stamp.slot = settings->committedSlot();
    stamp.keptCopy = keptCopy;
    stamp.place(image);
    return true;
}

bool SavesManager::isKeptCopy(uint8_t slot) const
{
    std::vector<uint8_t> image;
    SlotStamp stamp;
    return readSlotFile(slot, image) == LoadResult::Ok && SlotStamp::read(image, stamp) == SlotStamp::State::Valid &&
           stamp.keptCopy;
}

bool SavesManager::describes(const GameModeSettings::Slot& described, uint8_t slot) const
{
    if (described.campaignId == GameModeSettings::kNoCampaign)
        return false;
    std::vector<uint8_t> image;
    SlotStamp stamp;
    // A file of another kind, or stamped by another campaign, is not this slot's save.
    if (readSlotFile(slot, image) != LoadResult::Ok)
        return !Kestra::somethingAt(diskPath(slotPath(slot)));
    return SlotStamp::read(image, stamp) != SlotStamp::State::Valid || stamp.slot.campaignId == described.campaignId;
}

bool SavesManager::saveGame(uint8_t slot, uint8_t savingPlayerId)
{
    if (slot >= GameModeSettings::kSlotCount) {
        logf(LogStream::Error, "Could not save the game: there is no slot %u\n", unsigned(slot));
        return false;
    }
    GameModeSettings* settings = GameModeSettings::instance();
    const GameModeSettings::Slot before = settings->slot(slot);
    const bool keptCopy = settings->currentSlot() < GameModeSettings::kSlotCount && settings->currentSlot() != slot;
    settings->setCurrentSlot(slot);
    settings->commitSlot();
    settings->commitSlotHeader();

    std::vector<uint8_t> image;
    if (!buildSlotImage(savingPlayerId, image, keptCopy)) {
        settings->setSlot(slot, before);
        return false;
    }
    const std::string path = diskPath(slotPath(slot));
    // What the slot holds before this save: its side record's name is the one to keep clear of.
    std::vector<uint8_t> onDisk;
    const bool hadSave = readSlotFile(slot, onDisk) == LoadResult::Ok;
    // A file the settings do not describe as this campaign's save is kept, never written over.
    std::string keptAside;
    if (Kestra::somethingAt(path) && !describes(before, slot)) {
        keptAside = Kestra::moveAside(path, ".bak");
        if (keptAside.empty()) {
            logf(LogStream::Error, "Could not save the game: %s could not be kept aside\n", path.c_str());
            settings->setSlot(slot, before);
            return false;
        }
        logf(LogStream::Error, "%s was not this campaign's save; it is kept as %s\n", path.c_str(),
             keptAside.c_str());
    }
    // A save that does not go through leaves the slot as it was: the kept file back in its place
    // (or the previous save written back), the description as it was, and beside the slot file
    // only its own side record.
    auto undo = [&] {
        settings->setSlot(slot, before);
        if (!keptAside.empty() && ::rename(keptAside.c_str(), path.c_str()) != 0)
            logf(LogStream::Error, "%s stays kept as %s\n", path.c_str(), keptAside.c_str());
        keepOnlyOwnSide(slot);
        return false;
    };
    // The record goes where it cannot take the place of the record of the save on disk: until
    // the slot file is replaced, that save keeps its own beside it.
    if (sideRecord_) {
        const std::vector<uint8_t> side = sideRecord_->capture(image);
        bool sideReplaced = false;
        replaceDiskFile(folder_, freeSidePath(slot, hadSave ? onDisk : std::vector<uint8_t>()), side.data(),
                        side.size(), &sideReplaced);
        if (!sideReplaced)
            return undo();
    }

    bool slotReplaced = false;
    const bool slotSaved = replaceDiskFile(folder_, slotPath(slot), image.data(), image.size(), &slotReplaced);
    if (!slotReplaced)
        return undo();
    bool settingsReplaced = false;
    const bool settingsSaved = writeSettings(&settingsReplaced);
    if (!settingsReplaced) {
        if (keptAside.empty() && hadSave &&
            !replaceDiskFile(folder_, slotPath(slot), onDisk.data(), onDisk.size()))
            logf(LogStream::Error, "%s now holds a save that settings.sav does not describe\n",
                 slotPath(slot).c_str());
        return undo();
    }
    // Both files are in place: the record of the save replaced goes. A folder that could not be
    // synced only leaves the save less sure to outlast a crash.
    keepOnlyOwnSide(slot);
    if (!slotSaved || !settingsSaved)
        logf(LogStream::Error, "The game is saved in %s, but its folder could not be synced\n", path.c_str());
    return true;
}

SavesManager::LoadResult SavesManager::readSlotFile(uint8_t slot, std::vector<uint8_t>& image) const
{
    image.clear();
    if (slot >= GameModeSettings::kSlotCount)
        return LoadResult::NoSuchSlot;
    switch (Kestra::readRegularFile(diskPath(slotPath(slot)), kSlotSize, image)) {
    case Kestra::DiskFileResult::Opened: break;
    case Kestra::DiskFileResult::Missing: return LoadResult::Missing;
    case Kestra::DiskFileResult::TooLarge: return LoadResult::WrongSize;
    case Kestra::DiskFileResult::NotAFile:
    case Kestra::DiskFileResult::Unreadable: return LoadResult::Unreadable;
    }
    return image.size() == kSlotSize ? LoadResult::Ok : LoadResult::WrongSize;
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

SavesManager::LoadResult SavesManager::checkSlotFile(uint8_t slot) const
{
    std::vector<uint8_t> image;
    const LoadResult result = readSlotFile(slot, image);
    if (result != LoadResult::Ok)
        return result;
    return checkStamp(image, slot) ? LoadResult::Ok : LoadResult::Damaged;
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
    loadedImage_.clear();
    std::vector<uint8_t> image;
    loadedSide_.clear();
    loadedSidePath_.clear();
    if (sideRecord_)
        sideRecord_->beginLoad();
    LoadResult result = readSlotFile(slot, image);
    SlotStamp stamp;
    // The description sealed with the image wins over "settings.sav"'s, which a stop between the
    // two writes may have left one save behind; a stamp of another campaign is refused below.
    if (result == LoadResult::Ok && SlotStamp::read(image, stamp) == SlotStamp::State::Valid &&
        stamp.slot.campaignId == GameModeSettings::instance()->slotCampaignId(slot))
        takeStampDescription(slot, image);
    if (result == LoadResult::Ok && !checkImage(image, slot))
        result = LoadResult::Damaged;
    if (result != LoadResult::Ok) {
        logf(LogStream::Error, "Could not load %s: %s\n", slotPath(slot).c_str(), describe(result));
        return result;
    }

    if (!campaignImage()->restore(image, begin, computersOnly_, slotPath(slot)))
        return LoadResult::Damaged;
    // The side record is read with the slot; a missing or unreadable one loads the slot alone.
    SideFile side = sideRecordFor(slot, image);
    loadedSidePath_ = side.path.empty() ? sidePaths(slot)[0] : side.path;
    if (sideRecord_)
        loadedSide_ = std::move(side.bytes);
    loadedSlot_ = slot;
    loadedImage_ = std::move(image);
    return LoadResult::Ok;
}

bool SavesManager::finishLoad()
{
    if (loadedImage_.empty())
        return false;
    std::vector<uint8_t> image = std::move(loadedImage_);
    loadedImage_.clear();
    const std::vector<uint8_t> side = std::move(loadedSide_);
    loadedSide_.clear();
    if (!campaignImage() || !campaignImage()->finish(image))
        return false;

    std::string why;
    if (sideRecord_ && !sideRecord_->finishLoad(side, image, why))
        logf(LogStream::Error, "%s is left aside: %s; the game goes on from the save alone\n",
             loadedSidePath_.c_str(), why.c_str());
    stampLoadedSave(loadedSlot_, image);
    return true;
}

void SavesManager::stampLoadedSave(uint8_t slot, const std::vector<uint8_t>& image)
{
    SlotStamp existing, stamp;
    stamp.slot = GameModeSettings::instance()->slot(slot);
    // Only a save checked against its description (a campaign played by computers alone has its
    // humans unchecked), and only the file that was loaded: another copy of the game may have
    // saved there since.
    std::vector<uint8_t> onDisk;
    if (computersOnly_ || SlotStamp::read(image, existing) != SlotStamp::State::None ||
        stamp.slot.campaignId == GameModeSettings::kNoCampaign || !GameModeSettings::slotFault(stamp.slot).empty() ||
        readSlotFile(slot, onDisk) != LoadResult::Ok || onDisk != image)
        return;
    std::vector<uint8_t> stamped = image;
    stamp.place(stamped);
    // Its side record, bound to the stamped image, goes beside the record it had first.
    const SideFile side = sideRecordFor(slot, image);
    if (side.own) {
        const std::vector<uint8_t> bound = sideRecord_->rebind(side.bytes, image, stamped);
        if (bound.empty() || !replaceDiskFile(folder_, freeSidePath(slot, image), bound.data(), bound.size())) {
            keepOnlyOwnSide(slot);
            return;
        }
    }
    bool replaced = false;
    replaceDiskFile(folder_, slotPath(slot), stamped.data(), stamped.size(), &replaced);
    keepOnlyOwnSide(slot);
    if (replaced)
        logf(LogStream::Error, "%s was saved before stamps; it carries its description now\n", slotPath(slot).c_str());
}
