// The campaign's records in a save slot's image.
#include "game/saves/CampaignSaves.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/platform/LogSink.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/GameSaveParams.h"
#include "game/saves/SlotStamp.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/RecordBits.h"
#include "game/data/CampaignMapFormat.h"
#include "game/data/CampaignTypes.h"
#include "game/world/Building.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/UnitLite.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

namespace {

constexpr size_t kParamsOffset = SavesManager::kParamsOffset;
constexpr size_t kCitiesOffset = SavesManager::kCitiesOffset;
constexpr size_t kArmiesOffset = SavesManager::kArmiesOffset;
constexpr size_t kAIPlayersOffset = SavesManager::kAIPlayersOffset;
constexpr size_t kAIManagerOffset = SavesManager::kAIManagerOffset;
constexpr size_t kAIPlayersRoom = SavesManager::kAIManagerOffset - SavesManager::kAIPlayersOffset;

// The range is half open, so an empty one counts as zero. Both ends must lie within the image, in
// order; imageFault tests the image's size and the city count before it calls this.
bool allZero(const std::vector<uint8_t>& image, size_t from, size_t to)
{
    return std::all_of(image.begin() + long(from), image.begin() + long(to), [](uint8_t b) { return b == 0; });
}

// Copies the record of a saved object into the image at `offset`.
bool placeRecord(const Serializable& object, std::vector<uint8_t>& image, size_t offset, size_t room, const char* what)
{
    const std::vector<uint8_t> bytes = object.record();
    // An object that gives no bytes has failed to make its record, and is refused like one that is
    // too long. The copy is whole or not at all, and the image is never grown: the caller sizes
    // it.
    bool fits = !bytes.empty() && bytes.size() <= room && offset + bytes.size() <= image.size();
    if (fits)
        std::memcpy(image.data() + offset, bytes.data(), bytes.size());
    else
        logf(LogStream::Error, "Could not save the game: %s does not fit its record\n", what);
    return fits;
}

// The records' read methods take a vector of their own, hence the copy. Nothing is bounds-checked
// here, so the whole range must lie inside the image.
std::vector<uint8_t> slice(const std::vector<uint8_t>& image, size_t offset, size_t length)
{
    return std::vector<uint8_t>(image.begin() + long(offset), image.begin() + long(offset + length));
}

// Copies `count` bits from bit `first` of one record to the same place in another (bit 0 the
// first byte's highest).
void copyBits(const uint8_t* from, uint8_t* to, size_t first, size_t count)
{
    for (size_t bit = first; bit < first + count; ++bit) {
        // Bit 10, for example, is in byte 1 under mask 0x80 >> 2 = 0x20. Only that bit of the
        // target is replaced, so neighbouring fields sharing the first or last byte keep their
        // values.
        const uint8_t mask = uint8_t(0x80 >> (bit % 8));
        to[bit / 8] = uint8_t((to[bit / 8] & ~mask) | (from[bit / 8] & mask));
    }
}

// The units of an army or a garrison as play leaves them: real units (each with men, within the
// ranges) and units being raised, then empty places only.
template <typename Unit, size_t N>
std::string unitsFault(const Unit (&units)[N])
{
    // Set at the first empty place and never cleared, so any unit found after it is a fault.
    bool ended = false;
    for (const Unit& unit : units) {
        if (unit.type == UnitLite::kEmptySlot) {
            if (unit.experience != 0 || unit.men != 0)
                return "an empty unit place with men or experience";
            ended = true;
            continue;
        }
        if (!UnitLite::isRealType(unit.type) && unit.type != UnitLite::kPlaceholder)
            return "a unit of type " + std::to_string(unit.type) + ", which does not exist";
        if (ended)
            return "a unit after an empty place";
        // Only a real unit must have men; one still being raised may have none, but the upper
        // limits hold for both.
        if (unit.experience > UnitLite::kMaxExperience || unit.men > UnitLite::kMaxMen ||
            (UnitLite::isRealType(unit.type) && unit.men == 0))
            return "a unit with " + std::to_string(unit.men) + " men and experience " + std::to_string(unit.experience);
    }
    return {};
}

// Spied-by entries: humans of the game, each once, then none.
std::string spiesFault(const uint8_t (&spies)[2], uint8_t humanCount)
{
    // With one human, {0, none} passes and {1, none} names a human who is not there. The order
    // test below refuses {none, 0}, a gap before an entry, and {0, 0}, the same human twice.
    for (uint8_t spy : spies)
        if (spy != RecordBits::kNoSpy && spy >= humanCount)
            return "a spy of a human the game does not have";
    if ((spies[0] == RecordBits::kNoSpy && spies[1] != RecordBits::kNoSpy) ||
        (spies[0] != RecordBits::kNoSpy && spies[0] == spies[1]))
        return "spies out of order";
    return {};
}

// What a garrison or an army holds, its units and the spies it is seen by, as play leaves them.
template <typename Unit, size_t N>
std::string holdersFault(const Unit (&units)[N], const uint8_t (&spies)[2], uint8_t humanCount)
{
    std::string fault = unitsFault(units);
    return fault.empty() ? spiesFault(spies, humanCount) : fault;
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
    // The services are gathered anew for each call, because CampaignSaveServices is made from the
    // singletons of that moment and the keeper lives on while they may be replaced.
    static CampaignSaves now() { return CampaignSaves(CampaignSaveServices::fromSingletons()); }
};

}  // namespace

CampaignSaveServices CampaignSaveServices::fromSingletons()
{
    // The instances are dereferenced at once, so the AI manager and the game-mode settings must
    // exist before this is called.
    return CampaignSaveServices{
        {WorldServices::fromSingletons()},
        *AIManager::instance(),
        *GameModeSettings::instance(),
    };
}

CampaignSlotImage& CampaignSaves::keeper()
{
    // One object for the rest of the program. It has no fields, so sharing it carries nothing from
    // one save to the next.
    static CurrentCampaignSaves saves;
    return saves;
}

// Fills the image in the order header, cities, armies, computer players, AI, and stops at the
// first record that fails. The image must come in at full size and zeroed: bytes between the
// records are not cleared here, and imageFault takes anything but zero there for extra records.
// After false the image is half filled and must not be kept.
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
    // Must come before placeRecord asks for the header's record, since a campaign of computer
    // players only has no human to name in it.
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
        // These records differ in size and the image holds no table of them: they lie end to end,
        // and a reader finds each one by adding up the sizes of those before it, in the same
        // order.
        size_t size = player->saveSize();
        // placeRecord would not catch this overrun: the room it is given is the record's own size,
        // and the image goes on past this area with the AI's record.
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

SlotWorld CampaignSaves::worldNow() const
{
    SlotWorld world;
    const PlayersManager& players = services_.players;
    // Pushed in id order, so a player id read from a record is an index into nations.
    for (uint8_t id = 0; id < players.playerCount(); ++id)
        world.nations.push_back(players.playerById(GameData::PlayerId(id))->tribeKey());
    world.cityCount = services_.cities.allCities().size();
    // The two functions below keep plain pointers to the map and the cities manager, so the
    // SlotWorld must not be used after either is gone.
    const HexMap* map = services_.campaignMap();
    // A world without a map built (a campaign set up by hand) has no hex to refuse.
    world.onMap = [map](uint8_t column, uint8_t row) { return !map || map->nodeAt(column, row) != nullptr; };
    // Without the game's building rules (a campaign set up by hand) a building has the record's
    // three levels.
    const CitiesManager* cities = &services_.cities;
    // A town hall without any level is taken as the sign that no building rules are loaded.
    const bool rules = cities->levelCount(KindTownHall) > 0;
    world.levelCount = [cities, rules](int kind) { return rules ? cities->levelCount(kind) : uint8_t(3); };
    return world;
}

// Works out from the map file alone what worldNow reads from a running campaign, so that describe
// can test an image with no campaign loaded. Nothing is returned when the type has no name or its
// map is missing, empty or unreadable.
std::optional<SlotWorld> CampaignSaves::worldOfMap(int type)
{
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    std::vector<uint8_t> bytes;
    const std::string name = GameData::campaignName(type);
    if (name.empty() || !files || !files->readWholeFile(name + ".dsm", bytes) || bytes.empty())
        return std::nullopt;
    CampaignMapFile map;
    std::string why;
    if (!CampaignMap::read(bytes.data(), bytes.size(), map, why))
        return std::nullopt;
    // The cities and armies as the game builds them, after the reader's patches.
    const int width = map.width(), height = map.height();
    // A set gives each nation once and in ascending order, which is what makes its place in
    // nations the player id.
    std::set<int> owners;
    SlotWorld world;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            MapHexRecord& hex = map.hex(x, y);
            // The patches come before the hex is looked at, so the cities, armies and owners
            // counted are those after patching.
            CampaignMap::applyScenarioPatches(type, x, y, hex, width, height);
            if (!CampaignMap::onMap(x, y, width, height))
                continue;
            if (hex.hasCity) {
                owners.insert(hex.city.owner);
                ++world.cityCount;
            }
            // A nation that has an army but no city is a player as well; leaving it out would
            // shift the ids of the nations after it.
            if (hex.hasArmy)
                owners.insert(hex.army.owner);
        }
    // A position holds the column in its low byte and the row in its high byte: 0x0305 is column
    // 5, row 3. The owners follow cityOrder because describe compares entry i with city record i.
    for (uint16_t position : CampaignMap::cityOrder(map))
        world.startingOwners.push_back(map.hex(position & 0xFF, position >> 8).city.owner);
    // The players by ascending nation, as the builder registers them.
    world.nations.assign(owners.begin(), owners.end());
    // Width and height are captured by value, as the map itself is gone once this function
    // returns.
    world.onMap = [width, height](uint8_t column, uint8_t row) { return CampaignMap::onMap(column, row, width, height); };
    const CitiesManager* cities = CitiesManager::instance();
    world.levelCount = [cities](int kind) { return cities->levelCount(kind); };
    return world;
}

// Finds the campaign an image belongs to by trying each type: the image must pass imageFault
// against that type's map, its humans must be playable nations there, and the resulting slot must
// be without fault. Of the types that pass, the one with the most cities still under their
// starting nation wins. Empty when none passes.
std::optional<GameModeSettings::Slot> CampaignSaves::describe(const std::vector<uint8_t>& image)
{
    std::vector<int> types = GameData::largeCampaignTypes();
    types.insert(types.end(), GameData::multiCampaignTypes().begin(), GameData::multiCampaignTypes().end());
    // Campaigns of as many nations and cities may all fit; a campaign's cities mostly keep the
    // nations they start with.
    std::optional<GameModeSettings::Slot> best;
    size_t bestKept = 0;
    for (int type : types) {
        const std::optional<SlotWorld> world = worldOfMap(type);
        // No nations are passed for the humans, since the slot's description is the very thing
        // being worked out; the header's ids are tested against the playable nations further down.
        if (!world || !imageFault(image, *world, false, std::nullopt).empty())
            continue;
        GameSaveParams::Record header;
        GameSaveParams::decode(image.data() + kParamsOffset, GameSaveParams::kRecordSize, uint8_t(world->nations.size()),
                               header);
        const std::vector<int>& playable = GameData::playableNations(type);
        // Turns a player id into its nation's place in the playable list. A nation that is not
        // playable gives the list's size, which the test below refuses.
        auto indexOf = [&](uint8_t id) {
            return size_t(std::find(playable.begin(), playable.end(), world->nations[id]) - playable.begin());
        };
        const bool multi = GameData::isMultiCampaign(type);
        const size_t first = indexOf(header.firstPlayerId), second = indexOf(header.secondPlayerId);
        // A multi campaign needs two different humans and a large one the same human twice: in a
        // multi campaign with first and second both 0, true != false holds and the type is
        // skipped.
        if (first >= playable.size() || second >= playable.size() || multi != (first != second))
            continue;
        GameModeSettings::Slot slot;
        slot.campaignId = type;
        slot.campaignMode = multi ? GameModeSettings::kMultiCampaign : GameModeSettings::kLargeCampaign;
        slot.humans[0] = uint8_t(first);
        slot.humans[1] = multi ? uint8_t(second) : 0;
        if (!GameModeSettings::slotFault(slot).empty())
            continue;
        size_t kept = 0;
        for (size_t i = 0; i < world->startingOwners.size(); ++i) {
            City::Record city;
            if (City::decode(image.data() + kCitiesOffset + i * City::kRecordSize, City::kRecordSize, city) &&
                world->nations[city.ownerId] == world->startingOwners[i])
                ++kept;
        }
        // Strictly more is needed to replace the best, so on a tie the earlier type stays, and the
        // large campaigns are tried before the multi ones.
        if (!best || kept > bestKept) {
            best = slot;
            bestKept = kept;
        }
    }
    return best;
}

// Gives the first fault as a phrase for the log, or an empty string when the image fits the world.
// Each part rests on those before it: the header gives the army count and the humans, and the
// cities' owners give the sizes of the computer players' records. It changes nothing, so it can
// run before anything is restored.
std::string CampaignSaves::imageFault(const std::vector<uint8_t>& image, const SlotWorld& world, bool computersOnly,
                                      const std::optional<std::array<int, 2>>& humans)
{
    // Everything below reads at fixed offsets without testing the size again, so this has to come
    // first.
    if (image.size() < SavesManager::kSlotSize)
        return "it is short";
    const uint8_t playerCount = uint8_t(std::min<size_t>(world.nations.size(), 255));
    GameSaveParams::Record header;
    if (!GameSaveParams::decode(image.data() + kParamsOffset, GameSaveParams::kRecordSize, playerCount, header) ||
        !GameSaveParams::isValid(header, playerCount))
        return "its header";
    // A game with one human names the same id twice in its header.
    uint8_t humanCount = header.firstPlayerId == header.secondPlayerId ? 1 : 2;
    // The humans of the header are the nations the slot's description names.
    if (!computersOnly && humans &&
        (world.nations[header.firstPlayerId] != (*humans)[0] || world.nations[header.secondPlayerId] != (*humans)[1]))
        return "its human players are not the nations of the slot";

    // The city count comes from the map and not from the image; it sets how far the loop below
    // reads, so it is held to the limit that write keeps to.
    if (world.cityCount > CitiesManager::kMaxCities)
        return "too many cities";
    // A unit of the game is never without men: the fallen are taken out of their army.
    auto withoutMen = [](const auto& units) {
        return std::any_of(std::begin(units), std::end(units),
                           [](const auto& unit) { return UnitLite::isRealType(unit.type) && unit.men == 0; });
    };
    std::vector<uint8_t> cityOwners;
    for (size_t i = 0; i < world.cityCount; ++i) {
        City::Record city;
        if (!City::decode(image.data() + kCitiesOffset + i * City::kRecordSize, City::kRecordSize, city) ||
            !City::isValid(city, playerCount, humanCount))
            return "city " + std::to_string(i);
        if (withoutMen(city.garrison))
            return "a unit without men in the garrison of city " + std::to_string(i);
        // Kept in city order for the computer players below: how often an id occurs here decides
        // the size of that player's record.
        cityOwners.push_back(city.ownerId);
    }

    // Bytes past the records are zero: a save of a campaign with more cities or armies than
    // its header or this map gives leaves records there.
    if (!allZero(image, kCitiesOffset + world.cityCount * City::kRecordSize, kArmiesOffset))
        return "more cities than the map has";
    if (!allZero(image, kArmiesOffset + header.armyCount * Army::kRecordSize, kAIPlayersOffset))
        return "more armies than its header counts";
    for (size_t i = 0; i < header.armyCount; ++i) {
        Army::Record army;
        if (!Army::decode(image.data() + kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize, army) ||
            !Army::isValid(army, nullptr, playerCount, humanCount) ||
            !world.onMap(army.column, army.row))
            return "army " + std::to_string(i);
        if (withoutMen(army.units))
            return "a unit without men in army " + std::to_string(i);
    }

    // The computer players are every player but the humans, in id order; each record's size
    // follows the cities it owns once the cities are read.
    size_t offset = kAIPlayersOffset;
    for (uint8_t id = 0; id < playerCount; ++id) {
        // With computers only, the header's ids stand for no human, so no player is skipped and
        // each must have a record.
        if (!computersOnly && (id == header.firstPlayerId || id == header.secondPlayerId))
            continue;
        size_t owned = size_t(std::count(cityOwners.begin(), cityOwners.end(), id));
        // Since the records lie end to end, one wrong owner among the cities would move this
        // record's end and the start of each one after it.
        size_t size = AIPlayer::recordSize(owned);
        AIPlayer::Record player;
        // The order matters: the record must end before the AI's area before it is decoded, and be
        // decoded before its values are judged.
        if (offset + size > kAIManagerOffset ||
            !AIPlayer::decode(image.data() + offset, size, id, playerCount, owned, player) ||
            !AIPlayer::isValid(player, id, cityOwners))
            return "a computer player";
        offset += size;
    }
    if (!allZero(image, offset, kAIManagerOffset))
        return "more computer players than the campaign has";

    AIManager::Record relations;
    if (!AIManager::decode(image.data() + kAIManagerOffset, AIManager::kRecordSize, playerCount, relations) ||
        !AIManager::isValid(relations))
        return "the relations between nations";
    // Without a stamp nothing else tells a damaged save from a whole one.
    if (const std::string fault = reachFault(image, world); !fault.empty())
        return fault + ", which play never gives";
    return {};
}

// Tests the image against the campaign now running, changing nothing. A slot described with a
// campaign also fixes which nations the humans must be; without one, that comparison is left out.
bool CampaignSaves::check(const std::vector<uint8_t>& image, uint8_t slot, bool computersOnly) const
{
    const GameModeSettings& settings = services_.settings;
    std::optional<std::array<int, 2>> humans;
    if (settings.slotCampaignId(slot) != GameModeSettings::kNoCampaign) {
        const int first = settings.slotHumanNation(slot);
        // With one human his nation is given twice, matching a header that names the same id
        // twice.
        humans = {first, settings.slotCampaignMode(slot) == GameModeSettings::kMultiCampaign
                             ? settings.slotSecondHumanNation(slot)
                             : first};
    }
    const std::string fault = imageFault(image, worldNow(), computersOnly, humans);
    if (!fault.empty())
        logf(LogStream::Error, "The save does not fit this campaign: %s\n", fault.c_str());
    return fault.empty();
}

// First half of loading, for an image that check has passed: header, humans, cities, gold, then
// armies. The computer players and the relations are left to finish, which needs the cities'
// owners restored here. False leaves the world without armies and the campaign unusable.
bool CampaignSaves::restore(const std::vector<uint8_t>& image, const BeginWithHumans& begin, bool computersOnly,
                            const std::string& slotPath)
{
    const PlayersManager& players = services_.players;
    GameSaveParams params(services_);
    params.read(slice(image, kParamsOffset, GameSaveParams::kRecordSize));
    // The header must be read by now, as begin is told which players are the humans and which of
    // them saved.
    if (begin && !computersOnly)
        begin(players.playerById(GameData::PlayerId(params.firstPlayerId())), players.playerById(GameData::PlayerId(params.secondPlayerId())),
              {.loaded = true, .savedByFirst = params.savedByFirst()});

    const std::vector<City*>& cities = services_.cities.allCities();
    for (size_t i = 0; i < cities.size(); ++i) {
        // Record i goes to city i: allCities must give the same order as when write placed the
        // records.
        cities[i]->read(slice(image, kCitiesOffset + i * City::kRecordSize, City::kRecordSize));
    }
    // Reading a city may move it between treasuries; the header's gold stands, clipped once to
    // the caps of the cities as they were saved (a Vault built in play counts).
    params.reapplyGold();
    services_.cities.finishLoading();

    ArmiesManager& armies = services_.armies;
    // The armies already in the world go first, or the saved ones would be added beside them.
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
        // Taken before the call because arguments have no fixed order of evaluation: the pointer
        // could already be moved from when the position is asked for.
        uint16_t position = army->position();
        armies.addArmy(std::move(army), position);
    }
    return true;
}

// Second half of loading, to be run after restore: the computer players, then the relations
// between nations. An image without a stamp is then written again from the restored world and
// compared. False may come before anything is applied or, from that comparison, after everything
// is.
bool CampaignSaves::finish(const std::vector<uint8_t>& image)
{
    const PlayersManager& players = services_.players;
    std::vector<uint8_t> cityOwners;
    // The owners are taken from the world and not from the image, so restore must have read the
    // cities already.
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
        // Remembered so that the applying loop need not add up the sizes again; entry i belongs to
        // computer player i, as both loops go through aiPlayers in the same order.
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

    // Written again, a save without a stamp (whose checksum would have told any change) is the
    // image it was read from: a value the game never writes (a bit past a record, a unit type that
    // does not exist, a building kind past the last) was read as something else, and so is damage.
    SlotStamp stamp;
    // Any other state of the stamp ends the work here; the comparison below is only for images
    // that have none.
    if (SlotStamp::read(image, stamp) != SlotStamp::State::None)
        return true;
    const GameSaveParams::Record header = [&] {
        GameSaveParams::Record r;
        GameSaveParams::decode(image.data() + kParamsOffset, GameSaveParams::kRecordSize, players.playerCount(), r);
        return r;
    }();
    const bool computersOnly = players.humanPlayers().empty();
    // When the first human did not save, flipping the lowest bit gives an id that is never the
    // first's (0 becomes 1, 3 becomes 2), even in a header that names one human twice.
    const uint8_t saver = header.savedByFirst ? header.firstPlayerId : uint8_t(header.firstPlayerId ^ 1);
    // Zeroed at the image's size, so bytes that write leaves alone compare equal to the zeros of a
    // sound image, and the ranges compared below are of equal length.
    std::vector<uint8_t> again(image.size(), 0);
    const bool written = write(saver, computersOnly, again);
    // Gold past a treasury's cap is read as the cap, as play may leave it for a moment (a city
    // lost): the header's gold is the image's.
    for (size_t goldBit : GameSaveParams::goldBits(players.playerCount()))
        if (written)
            copyBits(image.data() + kParamsOffset, again.data() + kParamsOffset, goldBit, GameSaveParams::kGold.width);
    // The comparison starts at the header record, so what lies before it in the slot has no part
    // in it.
    if (!written ||
        !std::equal(image.begin() + long(kParamsOffset), image.end(), again.begin() + long(kParamsOffset))) {
        // Finds the first differing byte for the log. When the writing itself failed, this is only
        // where the unfinished copy parts from the image.
        size_t at = kParamsOffset;
        while (at < image.size() && at < again.size() && image[at] == again[at])
            ++at;
        logf(LogStream::Error, "The save does not fit this campaign: byte %zu holds what the game never writes\n", at);
        return false;
    }
    return true;
}

// Goes further than the records' own isValid: it refuses states that decode well but do not arise
// in play, such as an upgrade of a building already at its top level. It serves both a saved
// image, through imageFault, and the running campaign, through unreachable.
std::string CampaignSaves::reachFault(const std::vector<uint8_t>& image, const SlotWorld& world)
{
    const uint8_t playerCount = uint8_t(std::min<size_t>(world.nations.size(), 255));
    GameSaveParams::Record header;
    if (image.size() < SavesManager::kSlotSize ||
        !GameSaveParams::decode(image.data() + kParamsOffset, GameSaveParams::kRecordSize, playerCount, header))
        return "no header";
    const uint8_t humanCount = header.firstPlayerId == header.secondPlayerId ? 1 : 2;

    for (size_t i = 0; i < world.cityCount; ++i) {
        City::Record city;
        if (!City::decode(image.data() + kCitiesOffset + i * City::kRecordSize, City::kRecordSize, city))
            return "city " + std::to_string(i) + " is short";
        const std::string where = "city " + std::to_string(i) + ": ";
        if (const std::string fault = holdersFault(city.garrison, city.spiedBy, humanCount); !fault.empty())
            return where + fault;
        for (const City::Slot& slot : city.slots) {
            const bool free = slot.kind == KindEmptySlot || slot.kind == City::kClosedSlot;
            // A free or closed place must have level 0. Levels count from 0, so a kind with three
            // levels allows 0, 1 and 2.
            if ((free && slot.level != 0) || (!free && (!isBuildingKind(slot.kind) || slot.level >= world.levelCount(slot.kind))))
                return where + "a building of kind " + std::to_string(slot.kind) + " at level " + std::to_string(slot.level);
        }
        // Null when the task names no place of the city, so the upgrade and build cases test the
        // pointer before they look at the place.
        const City::Slot* taskSlot = city.taskSlot < City::kSlotCount ? &city.slots[city.taskSlot] : nullptr;
        bool task = true;
        switch (city.taskType) {
        case City::TaskNone:
            // An idle city must carry nothing over from an earlier task, neither turns done nor a
            // waiting recruit.
            task = city.taskTurnsDone == 0 && !city.recruitWaiting;
            break;
        case City::TaskUpgrade:
            // The next level must exist: with three levels, level 1 may be upgraded (2 < 3) and
            // level 2 may not.
            task = taskSlot && isBuildingKind(taskSlot->kind) && taskSlot->level + 1 < world.levelCount(taskSlot->kind);
            break;
        case City::TaskBuild:
            // Only an empty place can be built on; a closed one is refused although it holds no
            // building either.
            task = taskSlot && taskSlot->kind == KindEmptySlot && isBuildingKind(city.taskBuildingKind);
            break;
        // Recruiting needs no building place, so taskSlot is not looked at.
        case City::TaskRecruit: task = UnitLite::isRealType(city.taskUnitType); break;
        default: task = false; break;
        }
        if (!task)
            return where + "a task of kind " + std::to_string(city.taskType) + " that names nothing to do";
    }

    for (size_t i = 0; i < header.armyCount; ++i) {
        Army::Record army;
        if (!Army::decode(image.data() + kArmiesOffset + i * Army::kRecordSize, Army::kRecordSize, army))
            return "army " + std::to_string(i) + " is short";
        const std::string where = "army " + std::to_string(i) + ": ";
        // Any hex of the map: computer players of earlier builds left armies on closed hexes.
        if (const std::string fault = holdersFault(army.units, army.spiedBy, humanCount); !fault.empty())
            return where + fault;
    }
    return {};
}

// Puts the running campaign through the test a saved one gets: it is written into a scratch image,
// which reachFault then reads. The campaign is not changed, and an empty string means no fault.
std::string CampaignSaves::unreachable() const
{
    const std::vector<Player*>& humans = services_.players.humanPlayers();
    std::vector<uint8_t> image(SavesManager::kSlotSize, 0);
    // write is not const and this method is, so a second object on the same services does the
    // writing.
    CampaignSaves writer(services_);
    // Without humans the saver's id is 0 and the same emptiness is passed as computersOnly, which
    // lets the header be made with no human in it.
    if (!writer.write(humans.empty() ? 0 : humans.front()->id(), humans.empty(), image))
        return "the campaign cannot be written";
    return reachFault(image, worldNow());
}
