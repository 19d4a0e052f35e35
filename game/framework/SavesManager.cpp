// Reading and writing "settings.sav" and the save slots.
#include "game/framework/SavesManager.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/SettingsFolder.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameSaveParams.h"
#include "game/framework/SlotStamp.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace {

constexpr size_t kAIPlayersRoom = SavesManager::kAIManagerOffset - SavesManager::kAIPlayersOffset;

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

bool allZero(const std::vector<uint8_t>& image, size_t from, size_t to)
{
    return std::all_of(image.begin() + long(from), image.begin() + long(to), [](uint8_t b) { return b == 0; });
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

// Copies a record that a Serializable built into the image at `offset`, releasing its buffer.
bool placeRecord(Serializable& record, std::vector<uint8_t>& image, size_t offset, size_t room, const char* what)
{
    uint16_t length = 0;
    const uint8_t* bytes = record.write(length);
    bool fits = bytes && length <= room && offset + length <= image.size();
    if (fits)
        std::memcpy(image.data() + offset, bytes, length);
    else
        logf(LogStream::Error, "Could not save the game: %s does not fit its record\n", what);
    record.releaseBuffer();
    return fits;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& image, size_t offset, size_t length)
{
    return std::vector<uint8_t>(image.begin() + long(offset), image.begin() + long(offset + length));
}

}  // namespace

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

std::string SavesManager::sidePath(uint8_t slot) const
{
    return folder_ + "slot" + std::to_string(unsigned(slot)) + ".ai";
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
        recoverFromDamagedSettings(fault);
        return;
    }
    settings->read(std::move(bytes));
    settings->releaseBuffer();
}

void SavesManager::recoverFromDamagedSettings(const std::string& why)
{
    GameModeSettings* settings = GameModeSettings::instance();
    const std::string path = diskPath(settingsPath());
    notice_.damaged = true;
    notice_.keptAs = Kestra::moveAside(path, ".damaged");
    logf(LogStream::Error, "%s is damaged (%s); %s\n", path.c_str(), why.c_str(),
         notice_.keptAs.empty() ? "it could not be moved aside" : ("it is kept as " + notice_.keptAs).c_str());
    settings->resetSlotsAndHints();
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
    uint16_t length = 0;
    const uint8_t* bytes = settings->write(length);
    bool saved = bytes && replaceDiskFile(folder_, settingsPath(), bytes, length, replaced);
    settings->releaseBuffer();
    return saved;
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

bool SavesManager::buildSlotImage(uint8_t savingPlayerId, std::vector<uint8_t>& image) const
{
    image.assign(kSlotSize, 0);
    const std::vector<City*>& cities = CitiesManager::instance()->allCities();
    const std::vector<Army*>& armies = ArmiesManager::instance()->allArmies();
    if (cities.size() > CitiesManager::kMaxCities) {
        logf(LogStream::Error, "Could not save the game: %zu cities, the save holds %zu\n", cities.size(),
             CitiesManager::kMaxCities);
        return false;
    }
    if (armies.size() > ArmiesManager::kMaxArmies) {
        logf(LogStream::Error, "Could not save the game: %zu armies, the save holds %zu\n", armies.size(),
             ArmiesManager::kMaxArmies);
        return false;
    }

    GameSaveParams params(savingPlayerId);
    params.allowNoHumans(computersOnly_);
    if (!placeRecord(params, image, kParamsOffset, GameSaveParams::kRecordSize, "the header"))
        return false;
    size_t offset = kCitiesOffset;
    for (City* city : cities) {
        if (!placeRecord(*city, image, offset, City::kRecordSize, "a city"))
            return false;
        offset += City::kRecordSize;
    }
    offset = kArmiesOffset;
    for (Army* army : armies) {
        if (!placeRecord(*army, image, offset, Army::kRecordSize, "an army"))
            return false;
        offset += Army::kRecordSize;
    }
    offset = kAIPlayersOffset;
    for (AIPlayer* player : PlayersManager::instance()->aiPlayers()) {
        size_t size = player->saveSize();
        if (offset + size > kAIManagerOffset) {
            logf(LogStream::Error, "Could not save the game: the computer players need more than %zu bytes\n",
                 kAIPlayersRoom);
            return false;
        }
        if (!placeRecord(*player, image, offset, size, "a computer player"))
            return false;
        offset += size;
    }
    if (!placeRecord(*AIManager::instance(), image, kAIManagerOffset, AIManager::kRecordSize, "the AI"))
        return false;
    const GameModeSettings* settings = GameModeSettings::instance();
    SlotStamp stamp;
    // The description the save gives the slot, whether or not it has been committed yet.
    stamp.slot = settings->committedSlot();
    stamp.place(image);
    return true;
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
    settings->setCurrentSlot(slot);
    settings->commitSlot();
    settings->commitSlotHeader();

    std::vector<uint8_t> image;
    if (!buildSlotImage(savingPlayerId, image)) {
        settings->setSlot(slot, before);
        return false;
    }
    const std::string path = diskPath(slotPath(slot));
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
    auto putBackKept = [&] {
        if (!keptAside.empty() && ::rename(keptAside.c_str(), path.c_str()) != 0)
            logf(LogStream::Error, "%s stays kept as %s\n", path.c_str(), keptAside.c_str());
    };
    // The slot and its side record as they were, to put back should the next file not follow.
    std::vector<uint8_t> previous;
    const bool hadPrevious = keptAside.empty() && readSlotFile(slot, previous) == LoadResult::Ok;
    const std::vector<uint8_t> previousSide = sideRecord_ ? readSideRecord(sidePath(slot)) : std::vector<uint8_t>();
    auto restoreSide = [&] {
        if (!previousSide.empty())
            replaceDiskFile(folder_, sidePath(slot), previousSide.data(), previousSide.size());
    };
    if (sideRecord_) {
        const std::vector<uint8_t> side = sideRecord_->capture(image);
        bool sideReplaced = false;
        replaceDiskFile(folder_, sidePath(slot), side.data(), side.size(), &sideReplaced);
        if (!sideReplaced) {
            settings->setSlot(slot, before);
            putBackKept();
            return false;
        }
    }

    bool slotReplaced = false;
    const bool slotSaved = replaceDiskFile(folder_, slotPath(slot), image.data(), image.size(), &slotReplaced);
    if (!slotReplaced) {
        settings->setSlot(slot, before);
        restoreSide();
        putBackKept();
        return false;
    }
    bool settingsReplaced = false;
    const bool settingsSaved = writeSettings(&settingsReplaced);
    if (!settingsReplaced) {
        settings->setSlot(slot, before);
        if (hadPrevious && !replaceDiskFile(folder_, slotPath(slot), previous.data(), previous.size()))
            logf(LogStream::Error, "%s now holds a save that settings.sav does not describe\n",
                 slotPath(slot).c_str());
        else
            restoreSide();
        putBackKept();
        return false;
    }
    // Both files are in place: a folder that could not be synced only leaves the save less sure
    // to outlast a crash.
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
    const PlayersManager* players = PlayersManager::instance();
    uint8_t playerCount = players->playerCount();
    auto damaged = [](const std::string& what) {
        logf(LogStream::Error, "The save does not fit this campaign: %s\n", what.c_str());
        return false;
    };
    if (!checkStamp(image, slot))
        return false;

    GameSaveParams::Record header;
    if (!GameSaveParams::decode(image.data() + kParamsOffset, GameSaveParams::kRecordSize, playerCount, header) ||
        !GameSaveParams::isValid(header, playerCount))
        return damaged("its header");
    uint8_t humanCount = header.firstPlayerId == header.secondPlayerId ? 1 : 2;
    // The humans of the header are the nations the slot's description names.
    const GameModeSettings* settings = GameModeSettings::instance();
    if (!computersOnly_ && settings->slotCampaignId(slot) != GameModeSettings::kNoCampaign) {
        const int first = settings->slotHumanNation(slot);
        const int second = settings->slotCampaignMode(slot) == GameModeSettings::kMultiCampaign ? settings->slotSecondHumanNation(slot) : first;
        if (players->playerById(header.firstPlayerId)->tribeKey() != first ||
            players->playerById(header.secondPlayerId)->tribeKey() != second)
            return damaged("its human players are not the nations of the slot");
    }

    const std::vector<City*>& cities = CitiesManager::instance()->allCities();
    if (cities.size() > CitiesManager::kMaxCities)
        return damaged("too many cities");
    // A unit of the game is never without men: the fallen are taken out of their army.
    auto withoutMen = [](const auto& units) {
        return std::any_of(std::begin(units), std::end(units),
                           [](const auto& unit) { return UnitLite::isRealType(unit.type) && unit.men == 0; });
    };
    std::vector<uint8_t> cityOwners;
    for (size_t i = 0; i < cities.size(); ++i) {
        City::Record city;
        if (!City::decode(image.data() + kCitiesOffset + i * City::kRecordSize, City::kRecordSize, city) ||
            !City::isValid(city, playerCount, humanCount))
            return damaged("city " + std::to_string(i));
        if (withoutMen(city.garrison))
            return damaged("a unit without men in the garrison of city " + std::to_string(i));
        cityOwners.push_back(city.ownerId);
    }

    // Bytes past the records are zero: a save of a campaign with more cities or armies than
    // its header or this map gives leaves records there.
    if (!allZero(image, kCitiesOffset + cities.size() * City::kRecordSize, kArmiesOffset))
        return damaged("more cities than the map has");
    if (!allZero(image, kArmiesOffset + header.armyCount * Army::kRecordSize, kAIPlayersOffset))
        return damaged("more armies than its header counts");
    for (size_t i = 0; i < header.armyCount; ++i) {
        Army::Record army;
        if (!Army::decode(image.data() + kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize, army) ||
            !Army::isValid(army, playerCount, humanCount))
            return damaged("army " + std::to_string(i));
        if (withoutMen(army.units))
            return damaged("a unit without men in army " + std::to_string(i));
    }

    // The computer players are every player but the humans, in id order; each record's size
    // follows the cities it owns once the cities are read.
    size_t offset = kAIPlayersOffset;
    for (uint8_t id = 0; id < playerCount; ++id) {
        if (!computersOnly_ && (id == header.firstPlayerId || id == header.secondPlayerId))
            continue;
        size_t owned = size_t(std::count(cityOwners.begin(), cityOwners.end(), id));
        size_t size = AIPlayer::recordSize(owned);
        AIPlayer::Record player;
        if (offset + size > kAIManagerOffset ||
            !AIPlayer::decode(image.data() + offset, size, id, playerCount, owned, player) ||
            !AIPlayer::isValid(player, id, cityOwners))
            return damaged("a computer player");
        offset += size;
    }
    if (!allZero(image, offset, kAIManagerOffset))
        return damaged("more computer players than the campaign has");

    AIManager::Record relations;
    if (!AIManager::decode(image.data() + kAIManagerOffset, AIManager::kRecordSize, playerCount, relations) ||
        !AIManager::isValid(relations))
        return damaged("the relations between nations");
    return true;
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
    if (result == LoadResult::Ok && !checkImage(image, slot))
        result = LoadResult::Damaged;
    if (result != LoadResult::Ok) {
        logf(LogStream::Error, "Could not load %s: %s\n", slotPath(slot).c_str(), describe(result));
        return result;
    }

    PlayersManager* players = PlayersManager::instance();
    GameSaveParams params;
    params.read(slice(image, kParamsOffset, GameSaveParams::kRecordSize));
    if (begin && !computersOnly_)
        begin(players->playerById(params.firstPlayerId()), players->playerById(params.secondPlayerId()), true,
              params.savedByFirst());

    const std::vector<City*>& cities = CitiesManager::instance()->allCities();
    for (size_t i = 0; i < cities.size(); ++i) {
        cities[i]->read(slice(image, kCitiesOffset + i * City::kRecordSize, City::kRecordSize));
        cities[i]->releaseBuffer();
    }
    // Reading a city may move it between treasuries; the header's gold stands, clipped once to
    // the caps of the cities as they were saved (a Vault built in play counts).
    params.reapplyGold();
    CitiesManager::instance()->finishLoading();

    ArmiesManager* armies = ArmiesManager::instance();
    armies->deleteAllArmies();
    for (size_t i = 0; i < params.armyCount(); ++i) {
        auto army = std::make_unique<Army>(15, false, 0);
        const bool read = army->read(slice(image, kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize));
        army->releaseBuffer();
        if (!read) {
            // The records were checked first, so this is a world the check did not foresee; the
            // campaign cannot go on half restored.
            logf(LogStream::Error, "Could not load %s: army %zu could not be restored\n", slotPath(slot).c_str(), i);
            armies->deleteAllArmies();
            return LoadResult::Damaged;
        }
        uint16_t position = army->position();
        armies->addArmy(std::move(army), position);
    }
    // The side record is read with the slot; a missing or unreadable one loads the slot alone.
    loadedSidePath_ = sidePath(slot);
    if (sideRecord_)
        loadedSide_ = readSideRecord(loadedSidePath_);
    SlotStamp stamp;
    if (SlotStamp::read(image, stamp) == SlotStamp::State::Valid) {
        // The description saved with the image wins over "settings.sav"'s, which a crash between
        // the two writes may have left one save behind.
        GameModeSettings* settings = GameModeSettings::instance();
        if (stamp.slot.campaignId == settings->slotCampaignId(slot) && GameModeSettings::slotFault(stamp.slot).empty())
            settings->setSlot(slot, stamp.slot);
    }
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
    const PlayersManager* players = PlayersManager::instance();
    const CitiesManager* cities = CitiesManager::instance();
    std::vector<uint8_t> cityOwners;
    for (const City* city : cities->allCities())
        cityOwners.push_back(players->idOfKey(city->ownerKey()));

    // Every record is checked before the first is applied.
    std::vector<size_t> offsets;
    size_t offset = kAIPlayersOffset;
    for (AIPlayer* player : players->aiPlayers()) {
        size_t owned = size_t(std::count(cityOwners.begin(), cityOwners.end(), player->id()));
        size_t size = AIPlayer::recordSize(owned);
        AIPlayer::Record record;
        if (offset + size > kAIManagerOffset ||
            !AIPlayer::decode(image.data() + offset, size, player->id(), players->playerCount(), owned, record) ||
            !AIPlayer::isValid(record, player->id(), cityOwners)) {
            logf(LogStream::Error, "Could not restore the computer players of the save\n");
            return false;
        }
        offsets.push_back(offset);
        offset += size;
    }
    AIManager::Record relations;
    if (!AIManager::decode(image.data() + kAIManagerOffset, AIManager::kRecordSize, players->playerCount(),
                           relations) ||
        !AIManager::isValid(relations)) {
        logf(LogStream::Error, "Could not restore the relations between nations of the save\n");
        return false;
    }

    const std::vector<AIPlayer*>& computers = players->aiPlayers();
    for (size_t i = 0; i < computers.size(); ++i) {
        computers[i]->read(slice(image, offsets[i], computers[i]->saveSize()));
        computers[i]->releaseBuffer();
    }
    AIManager* ai = AIManager::instance();
    ai->read(slice(image, kAIManagerOffset, AIManager::kRecordSize));
    ai->releaseBuffer();

    std::string why;
    if (sideRecord_ && !sideRecord_->finishLoad(side, image, why))
        logf(LogStream::Error, "%s is left aside: %s; the game goes on from the save alone\n",
             loadedSidePath_.c_str(), why.c_str());
    return true;
}
