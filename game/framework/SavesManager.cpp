// Reading and writing "settings.sav" and the save slots.
#include "game/framework/SavesManager.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/platform/LogSink.h"
#include "engine/platform/SettingsFolder.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameSaveParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace {

constexpr size_t kAIPlayersRoom = SavesManager::kAIManagerOffset - SavesManager::kAIPlayersOffset;

Kestra::FilesystemManager* files()
{
    return Kestra::getBase()->filesystem;
}

enum class DiskRead { Missing, Failed, Ok };

// Reads at most `limit` bytes of a disk file; `fileSize` is the whole file's size.
DiskRead readDiskFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, size_t& fileSize)
{
    bytes.clear();
    fileSize = 0;
    Kestra::FilesystemManager* fs = files();
    if (!fs)
        return DiskRead::Missing;
    std::unique_ptr<Kestra::FileHandle> file = fs->open(path, Kestra::ModeRead, Kestra::SourceDisk);
    if (!file)
        return DiskRead::Missing;
    int32_t size = file->size();
    if (size < 0)
        return DiskRead::Failed;
    fileSize = size_t(size);
    bytes.resize(std::min(fileSize, limit));
    if (!bytes.empty() && file->readExact(bytes.data(), int32_t(bytes.size())) != Kestra::FileOk) {
        bytes.clear();
        return DiskRead::Failed;
    }
    return DiskRead::Ok;
}

// Replaces a disk file whole; the folder is made first when it is missing.
bool replaceDiskFile(const std::string& folder, const std::string& path, const uint8_t* bytes, size_t size)
{
    Kestra::FilesystemManager* fs = files();
    if (!fs) {
        logf(LogStream::Error, "Could not save %s: no file system\n", path.c_str());
        return false;
    }
    if (!folder.empty() && !Kestra::Platform::createFolders(folder.substr(0, folder.size() - 1))) {
        logf(LogStream::Error, "Could not make the folder %s\n", folder.c_str());
        return false;
    }
    if (fs->replaceFile(path, bytes, int32_t(size)) != Kestra::FileOk) {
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

std::string SavesManager::sidePath(uint8_t slot) const
{
    return folder_ + "slot" + std::to_string(unsigned(slot)) + ".ai";
}

void SavesManager::loadSettings()
{
    GameModeSettings* settings = GameModeSettings::instance();
    std::vector<uint8_t> bytes;
    size_t size = 0;
    DiskRead got = readDiskFile(settingsPath(), GameModeSettings::kRecordSize, bytes, size);
    if (got == DiskRead::Missing || (got == DiskRead::Ok && size == 0)) {
        settings->resetSlotsAndHints();
        return;
    }
    if (got == DiskRead::Failed || size < kMinSettingsSize) {
        logf(LogStream::Error, "%s is damaged (%zu bytes); the save slots are shown empty\n",
             settingsPath().c_str(), size);
        settings->resetSlotsAndHints();
        return;
    }
    bytes.resize(GameModeSettings::kRecordSize, 0);
    settings->read(std::move(bytes));
    settings->releaseBuffer();
}

bool SavesManager::saveSettings()
{
    GameModeSettings* settings = GameModeSettings::instance();
    uint16_t length = 0;
    const uint8_t* bytes = settings->write(length);
    bool saved = bytes && replaceDiskFile(folder_, settingsPath(), bytes, length);
    settings->releaseBuffer();
    return saved;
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
    return placeRecord(*AIManager::instance(), image, kAIManagerOffset, AIManager::kRecordSize, "the AI");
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
    // The slot and its side record as they were, to put back should the next file not follow.
    std::vector<uint8_t> previous, previousSide;
    size_t previousSize = 0, previousSideSize = 0;
    bool hadPrevious = readDiskFile(slotPath(slot), kSlotSize, previous, previousSize) == DiskRead::Ok &&
                       previousSize == kSlotSize;
    bool hadPreviousSide = sideRecord_ &&
                           readDiskFile(sidePath(slot), kMaxSideSize, previousSide, previousSideSize) ==
                               DiskRead::Ok &&
                           previousSideSize == previousSide.size() && !previousSide.empty();
    auto restoreSide = [&] {
        if (hadPreviousSide)
            replaceDiskFile(folder_, sidePath(slot), previousSide.data(), previousSide.size());
    };

    if (sideRecord_) {
        const std::vector<uint8_t> side = sideRecord_->capture(image);
        if (!replaceDiskFile(folder_, sidePath(slot), side.data(), side.size())) {
            settings->setSlot(slot, before);
            return false;
        }
    }
    if (!replaceDiskFile(folder_, slotPath(slot), image.data(), image.size())) {
        settings->setSlot(slot, before);
        restoreSide();
        return false;
    }
    if (!saveSettings()) {
        settings->setSlot(slot, before);
        if (hadPrevious && !replaceDiskFile(folder_, slotPath(slot), previous.data(), previous.size()))
            logf(LogStream::Error, "%s now holds a save that settings.sav does not describe\n",
                 slotPath(slot).c_str());
        else
            restoreSide();
        return false;
    }
    return true;
}

SavesManager::LoadResult SavesManager::readSlotFile(uint8_t slot, std::vector<uint8_t>& image) const
{
    if (slot >= GameModeSettings::kSlotCount)
        return LoadResult::NoSuchSlot;
    size_t size = 0;
    switch (readDiskFile(slotPath(slot), kSlotSize, image, size)) {
    case DiskRead::Missing: return LoadResult::Missing;
    case DiskRead::Failed: return LoadResult::Unreadable;
    case DiskRead::Ok: break;
    }
    return size == kSlotSize ? LoadResult::Ok : LoadResult::WrongSize;
}

SavesManager::LoadResult SavesManager::checkSlotFile(uint8_t slot) const
{
    std::vector<uint8_t> image;
    return readSlotFile(slot, image);
}

bool SavesManager::checkImage(const std::vector<uint8_t>& image) const
{
    const PlayersManager* players = PlayersManager::instance();
    uint8_t playerCount = players->playerCount();
    auto damaged = [](const char* what) {
        logf(LogStream::Error, "The save does not fit this campaign: %s\n", what);
        return false;
    };

    GameSaveParams::Record header;
    if (!GameSaveParams::decode(image.data() + kParamsOffset, GameSaveParams::kRecordSize, playerCount, header) ||
        !GameSaveParams::isValid(header, playerCount))
        return damaged("its header");
    uint8_t humanCount = header.firstPlayerId == header.secondPlayerId ? 1 : 2;

    const std::vector<City*>& cities = CitiesManager::instance()->allCities();
    if (cities.size() > CitiesManager::kMaxCities)
        return damaged("too many cities");
    std::vector<uint8_t> cityOwners;
    for (size_t i = 0; i < cities.size(); ++i) {
        City::Record city;
        if (!City::decode(image.data() + kCitiesOffset + i * City::kRecordSize, City::kRecordSize, city) ||
            !City::isValid(city, playerCount, humanCount))
            return damaged("a city");
        cityOwners.push_back(city.ownerId);
    }

    for (size_t i = 0; i < header.armyCount; ++i) {
        Army::Record army;
        if (!Army::decode(image.data() + kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize, army) ||
            !Army::isValid(army, playerCount, humanCount))
            return damaged("an army");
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

    AIManager::Record relations;
    if (!AIManager::decode(image.data() + kAIManagerOffset, AIManager::kRecordSize, playerCount, relations) ||
        !AIManager::isValid(relations))
        return damaged("the relations between nations");
    return true;
}

SavesManager::LoadResult SavesManager::loadGame(uint8_t slot, const BeginWithHumans& begin)
{
    loadedImage_.clear();
    loadedSide_.clear();
    loadedSidePath_.clear();
    if (sideRecord_)
        sideRecord_->beginLoad();
    std::vector<uint8_t> image;
    LoadResult result = readSlotFile(slot, image);
    if (result == LoadResult::Ok && !checkImage(image))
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
        army->read(slice(image, kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize));
        army->releaseBuffer();
        uint16_t position = army->position();
        armies->addArmy(std::move(army), position);
    }
    loadedImage_ = std::move(image);
    // The side record is read with the slot; a missing or unreadable one loads the slot alone.
    size_t sideSize = 0;
    loadedSidePath_ = sidePath(slot);
    if (!sideRecord_ || readDiskFile(loadedSidePath_, kMaxSideSize, loadedSide_, sideSize) != DiskRead::Ok ||
        sideSize != loadedSide_.size())
        loadedSide_.clear();
    return LoadResult::Ok;
}

bool SavesManager::finishLoad()
{
    const std::vector<uint8_t> side = std::move(loadedSide_);
    loadedSide_.clear();
    if (loadedImage_.empty())
        return false;
    std::vector<uint8_t> image = std::move(loadedImage_);
    loadedImage_.clear();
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
