// The campaign's records in a save slot's image.
#include "game/saves/CampaignSaves.h"

#include "engine/platform/LogSink.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/GameSaveParams.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/PlayersManager.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <cstring>
#include <memory>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace {

constexpr size_t kParamsOffset = SavesManager::kParamsOffset;
constexpr size_t kCitiesOffset = SavesManager::kCitiesOffset;
constexpr size_t kArmiesOffset = SavesManager::kArmiesOffset;
constexpr size_t kAIPlayersOffset = SavesManager::kAIPlayersOffset;
constexpr size_t kAIManagerOffset = SavesManager::kAIManagerOffset;
constexpr size_t kAIPlayersRoom = SavesManager::kAIManagerOffset - SavesManager::kAIPlayersOffset;

bool allZero(const std::vector<uint8_t>& image, size_t from, size_t to)
{
    return std::all_of(image.begin() + long(from), image.begin() + long(to), [](uint8_t b) { return b == 0; });
}

// Copies the record of a saved object into the image at `offset`.
bool placeRecord(const Serializable& object, std::vector<uint8_t>& image, size_t offset, size_t room, const char* what)
{
    const std::vector<uint8_t> bytes = object.record();
    bool fits = !bytes.empty() && bytes.size() <= room && offset + bytes.size() <= image.size();
    if (fits)
        std::memcpy(image.data() + offset, bytes.data(), bytes.size());
    else
        logf(LogStream::Error, "Could not save the game: %s does not fit its record\n", what);
    return fits;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& image, size_t offset, size_t length)
{
    return std::vector<uint8_t>(image.begin() + long(offset), image.begin() + long(offset + length));
}

// The keeper SavesManager holds: each call goes to the records of the services as they are then.
class CurrentCampaignSaves : public CampaignSlotImage {
public:
    bool write(uint8_t savingPlayerId, bool computersOnly, std::vector<uint8_t>& image) override
    {
        return now().write(savingPlayerId, computersOnly, image);
    }
    bool check(const std::vector<uint8_t>& image, uint8_t slot, bool computersOnly) const override
    {
        return now().check(image, slot, computersOnly);
    }
    bool restore(const std::vector<uint8_t>& image, const BeginWithHumans& begin, bool computersOnly,
                 const std::string& slotPath) override
    {
        return now().restore(image, begin, computersOnly, slotPath);
    }
    bool finish(const std::vector<uint8_t>& image) override { return now().finish(image); }

private:
    static CampaignSaves now() { return CampaignSaves(CampaignSaveServices::fromSingletons()); }
};

}  // namespace

CampaignSaveServices CampaignSaveServices::fromSingletons()
{
    return CampaignSaveServices{
        {WorldServices::fromSingletons()},
        *AIManager::instance(),
        *GameModeSettings::instance(),
    };
}

CampaignSlotImage& CampaignSaves::keeper()
{
    static CurrentCampaignSaves saves;
    return saves;
}

bool CampaignSaves::write(uint8_t savingPlayerId, bool computersOnly, std::vector<uint8_t>& image)
{
    const std::vector<City*>& cities = services_.cities.allCities();
    const std::vector<Army*>& armies = services_.armies.allArmies();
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

    GameSaveParams params(services_, savingPlayerId);
    params.allowNoHumans(computersOnly);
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
    for (AIPlayer* player : services_.players.aiPlayers()) {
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
    if (!placeRecord(services_.ai, image, kAIManagerOffset, AIManager::kRecordSize, "the AI"))
        return false;
    return true;
}

bool CampaignSaves::check(const std::vector<uint8_t>& image, uint8_t slot, bool computersOnly) const
{
    const PlayersManager& players = services_.players;
    uint8_t playerCount = players.playerCount();
    auto damaged = [](const std::string& what) {
        logf(LogStream::Error, "The save does not fit this campaign: %s\n", what.c_str());
        return false;
    };

    GameSaveParams::Record header;
    if (!GameSaveParams::decode(image.data() + kParamsOffset, GameSaveParams::kRecordSize, playerCount, header) ||
        !GameSaveParams::isValid(header, playerCount))
        return damaged("its header");
    uint8_t humanCount = header.firstPlayerId == header.secondPlayerId ? 1 : 2;
    // The humans of the header are the nations the slot's description names.
    const GameModeSettings& settings = services_.settings;
    if (!computersOnly && settings.slotCampaignId(slot) != GameModeSettings::kNoCampaign) {
        const int first = settings.slotHumanNation(slot);
        const int second = settings.slotCampaignMode(slot) == GameModeSettings::kMultiCampaign ? settings.slotSecondHumanNation(slot) : first;
        if (players.playerById(GameData::PlayerId(header.firstPlayerId))->tribeKey() != first ||
            players.playerById(GameData::PlayerId(header.secondPlayerId))->tribeKey() != second)
            return damaged("its human players are not the nations of the slot");
    }

    const std::vector<City*>& cities = services_.cities.allCities();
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
    const HexMap* map = services_.campaignMap();
    for (size_t i = 0; i < header.armyCount; ++i) {
        Army::Record army;
        if (!Army::decode(image.data() + kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize, army) ||
            !Army::isValid(army, map, playerCount, humanCount))
            return damaged("army " + std::to_string(i));
        if (withoutMen(army.units))
            return damaged("a unit without men in army " + std::to_string(i));
    }

    // The computer players are every player but the humans, in id order; each record's size
    // follows the cities it owns once the cities are read.
    size_t offset = kAIPlayersOffset;
    for (uint8_t id = 0; id < playerCount; ++id) {
        if (!computersOnly && (id == header.firstPlayerId || id == header.secondPlayerId))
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

bool CampaignSaves::restore(const std::vector<uint8_t>& image, const BeginWithHumans& begin, bool computersOnly,
                            const std::string& slotPath)
{
    const PlayersManager& players = services_.players;
    GameSaveParams params(services_);
    params.read(slice(image, kParamsOffset, GameSaveParams::kRecordSize));
    if (begin && !computersOnly)
        begin(players.playerById(GameData::PlayerId(params.firstPlayerId())), players.playerById(GameData::PlayerId(params.secondPlayerId())),
              {.loaded = true, .savedByFirst = params.savedByFirst()});

    const std::vector<City*>& cities = services_.cities.allCities();
    for (size_t i = 0; i < cities.size(); ++i) {
        cities[i]->read(slice(image, kCitiesOffset + i * City::kRecordSize, City::kRecordSize));
    }
    // Reading a city may move it between treasuries; the header's gold stands, clipped once to
    // the caps of the cities as they were saved (a Vault built in play counts).
    params.reapplyGold();
    services_.cities.finishLoading();

    ArmiesManager& armies = services_.armies;
    armies.deleteAllArmies();
    for (size_t i = 0; i < params.armyCount(); ++i) {
        auto army = std::make_unique<Army>(15, false, 0, services_);
        const bool read = army->read(slice(image, kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize));
        if (!read) {
            // The records were checked first, so this is a world the check did not foresee; the
            // campaign cannot go on half restored.
            logf(LogStream::Error, "Could not load %s: army %zu could not be restored\n", slotPath.c_str(), i);
            armies.deleteAllArmies();
            return false;
        }
        uint16_t position = army->position();
        armies.addArmy(std::move(army), position);
    }
    return true;
}

bool CampaignSaves::finish(const std::vector<uint8_t>& image)
{
    const PlayersManager& players = services_.players;
    std::vector<uint8_t> cityOwners;
    for (const City* city : services_.cities.allCities())
        cityOwners.push_back(players.idOfKey(city->ownerKey()));

    // Every record is checked before the first is applied.
    std::vector<size_t> offsets;
    size_t offset = kAIPlayersOffset;
    for (AIPlayer* player : players.aiPlayers()) {
        size_t owned = size_t(std::count(cityOwners.begin(), cityOwners.end(), player->id()));
        size_t size = AIPlayer::recordSize(owned);
        AIPlayer::Record record;
        if (offset + size > kAIManagerOffset ||
            !AIPlayer::decode(image.data() + offset, size, player->id(), players.playerCount(), owned, record) ||
            !AIPlayer::isValid(record, player->id(), cityOwners)) {
            logf(LogStream::Error, "Could not restore the computer players of the save\n");
            return false;
        }
        offsets.push_back(offset);
        offset += size;
    }
    AIManager::Record relations;
    if (!AIManager::decode(image.data() + kAIManagerOffset, AIManager::kRecordSize, players.playerCount(),
                           relations) ||
        !AIManager::isValid(relations)) {
        logf(LogStream::Error, "Could not restore the relations between nations of the save\n");
        return false;
    }

    const std::vector<AIPlayer*>& computers = players.aiPlayers();
    for (size_t i = 0; i < computers.size(); ++i) {
        computers[i]->read(slice(image, offsets[i], computers[i]->saveSize()));
    }
    services_.ai.read(slice(image, kAIManagerOffset, AIManager::kRecordSize));
    return true;
}
