// Cities: ownership, knowledge and the 23-byte save record.
#include "game/world/City.h"

#include "game/data/CampaignMapFormat.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

namespace {

constexpr unsigned kOwnerBits = 4;
constexpr unsigned kPopulationBits = 8;
constexpr unsigned kTaskTypeBits = 3;
constexpr unsigned kTurnsDoneBits = 2;
constexpr unsigned kTaskSlotBits = 3;
constexpr unsigned kKindBits = 5;
constexpr unsigned kUnitTypeBits = 5;
constexpr unsigned kSpiedBits = 2;
constexpr unsigned kLevelBits = 2;
constexpr unsigned kExperienceBits = 5;
constexpr unsigned kMenBits = 4;
constexpr uint8_t kNoSpy = 3;
constexpr uint8_t kLastBuildingKind = 23;
constexpr uint8_t kMaxLevel = 2;
constexpr size_t kGarrisonRoom = 6;

}  // namespace

City::City(std::string name, int ownerKey)
    : name_(std::move(name)), ownerKey_(ownerKey), garrison_(std::make_unique<Army>(ownerKey, true, 0))
{
}

City::City(std::string name, int ownerKey, const std::array<Slot, kSlotCount>& slots, std::vector<uint16_t> territory)
    : City(std::move(name), ownerKey)
{
    std::copy(slots.begin(), slots.end(), std::begin(slots_));
    territory_ = std::move(territory);
}

City::~City() = default;

uint8_t City::ownerIndex() const { return PlayersManager::instance()->idOfKey(ownerKey_); }

void City::markTerritory(HexMap& map) const
{
    for (uint16_t hex : territory_)
        if (HexNode* node = map.nodeAtPos(hex))
            node->setTerritory(index_);
}

std::vector<uint16_t> City::territoryOutline(const HexMap& map) const
{
    std::vector<uint16_t> outline;
    for (uint16_t hex : territory_) {
        if (!map.nodeAtPos(hex))
            continue;
        const std::vector<uint16_t> around = map.neighbours(hex);
        const bool edge = around.size() < 6 || std::any_of(around.begin(), around.end(), [&](uint16_t n) {
                              return std::find(territory_.begin(), territory_.end(), n) == territory_.end();
                          });
        if (edge)
            outline.push_back(hex);
    }
    return outline;
}

int City::buildingLevel(uint8_t kind) const
{
    for (const Slot& slot : slots_)
        if (slot.kind == kind)
            return slot.level;
    return -1;
}

bool City::hasWonder() const
{
    return std::any_of(std::begin(slots_), std::end(slots_),
                       [](const Slot& s) { return s.kind >= GameData::kFirstWonder && s.kind <= GameData::kLastWonder; });
}

City::BattleBonuses City::battleBonuses() const
{
    BattleBonuses bonuses;
    switch (buildingLevel(kFortification)) {
    case 0: bonuses.defence = 1; break;
    case 1: bonuses.defence = 1; bonuses.attack = 1; break;
    case 2: bonuses.defence = 2; bonuses.attack = 1; break;
    default: break;
    }
    for (const Slot& slot : slots_)
        if (slot.kind >= GameData::kFirstWonder && slot.kind <= GameData::kLastWonder) {
            if (slot.level == 2)
                bonuses.all = 1;
            break;
        }
    return bonuses;
}

uint16_t City::goldCapacity() const { return CampaignMap::goldCapacity(buildingLevel(CampaignMap::kVault)); }

uint16_t City::buildingUpkeepBase() const
{
    const PlayersManager* players = PlayersManager::instance();
    if (players->isAIId(players->idOfKey(ownerKey_)))
        return 0;
    const CitiesManager* cities = CitiesManager::instance();
    uint32_t sum = 0;
    for (const Slot& slot : slots_) {
        if (slot.kind == GameData::kEmptySlot || slot.kind == kNoBuilding)
            continue;
        const BuildingSpec* spec = cities->buildingSpec(slot.kind);
        const uint16_t gold = spec && slot.level < spec->levelCount ? spec->gold[slot.level] : 1;
        sum += gold == 0 ? 1 : gold;
    }
    return uint16_t(sum & 0xFFFF);
}

void City::setAttackHighlight(bool on) { attackHighlight_ = on; }

void City::setScreenPosition(float x, float y)
{
    screenX_ = x;
    screenY_ = y;
}

void City::setOwnerKey(int key)
{
    ownerKey_ = key;
    garrison_->setOwner(key);
}

void City::setPosition(uint16_t position)
{
    position_ = position;
    garrison_->setPosition(position);
}

void City::addSpiedBy(Player* player)
{
    if (player && spiedBy_.size() < 2 && std::find(spiedBy_.begin(), spiedBy_.end(), player) == spiedBy_.end())
        spiedBy_.push_back(player);
}

bool City::isKnownTo(const Player* player) const
{
    const Player* owner = PlayersManager::instance()->playerByKey(ownerKey_);
    if (owner && owner->revealsCitiesTo(player))
        return true;
    return std::find(spiedBy_.begin(), spiedBy_.end(), player) != spiedBy_.end();
}

bool City::decode(const uint8_t* bytes, size_t size, Record& record)
{
    if (size < kRecordSize)
        return false;
    BitReader in(bytes, kRecordSize);
    record.ownerId = uint8_t(in.read(kOwnerBits));
    record.population = uint8_t(in.read(kPopulationBits));
    record.recentlyCaptured = in.readFlag();
    record.taskType = uint8_t(in.read(kTaskTypeBits));
    record.taskTurnsDone = uint8_t(in.read(kTurnsDoneBits));
    record.taskSlot = uint8_t(in.read(kTaskSlotBits));
    record.taskBuildingKind = uint8_t(in.read(kKindBits));
    record.taskUnitType = uint8_t(in.read(kUnitTypeBits));
    record.aiRecruit = in.readFlag();
    record.repeatRecruit = in.readFlag();
    for (uint8_t& spy : record.spiedBy)
        spy = uint8_t(in.read(kSpiedBits));
    for (Slot& slot : record.slots) {
        slot.kind = uint8_t(in.read(kKindBits));
        slot.level = uint8_t(in.read(kLevelBits));
    }
    for (Record::Unit& unit : record.garrison) {
        unit.type = uint8_t(in.read(kUnitTypeBits));
        unit.experience = uint8_t(in.read(kExperienceBits));
        unit.men = uint8_t(in.read(kMenBits));
    }
    record.garrisonFresh = in.readFlag();
    return !in.failed();
}

bool City::isValid(const Record& record, uint8_t playerCount, uint8_t humanCount)
{
    if (record.ownerId >= playerCount || record.taskType > TaskRecruit ||
        record.taskBuildingKind > kLastBuildingKind ||
        (record.taskUnitType > 27 && record.taskUnitType != kNoUnit))
        return false;
    for (uint8_t spy : record.spiedBy)
        if (spy != kNoSpy && spy >= humanCount)
            return false;
    for (const Slot& slot : record.slots)
        if (slot.kind > kLastBuildingKind || slot.level > kMaxLevel)
            return false;
    for (const Record::Unit& unit : record.garrison)
        if (!UnitLite::isSavedType(unit.type) || unit.experience > UnitLite::kMaxExperience ||
            unit.men > UnitLite::kMaxMen)
            return false;
    return true;
}

const uint8_t* City::write(uint16_t& length)
{
    const PlayersManager* players = PlayersManager::instance();
    uint8_t ownerId = players->idOfKey(ownerKey_);
    beginWrite(kRecordSize);
    if (ownerId == PlayersManager::kNone || garrison_->units().size() > kGarrisonRoom) {
        length = 0;
        return nullptr;
    }
    writeBits(ownerId, kOwnerBits);
    writeBits(population_, kPopulationBits);
    writeBits((flags_ & FlagRecentlyCaptured) != 0, 1);
    writeBits(task_.type, kTaskTypeBits);
    writeBits(task_.turnsDone & 3u, kTurnsDoneBits);
    writeBits(task_.slot, kTaskSlotBits);
    writeBits(task_.buildingKind, kKindBits);
    writeBits(task_.unitType, kUnitTypeBits);
    writeBits((flags_ & FlagAIRecruit) != 0, 1);
    writeBits((flags_ & FlagRepeatRecruit) != 0, 1);
    for (size_t i = 0; i < 2; ++i) {
        uint8_t spy = i < spiedBy_.size() ? players->humanIndexOf(spiedBy_[i]) : kNoSpy;
        writeBits(spy < players->humanPlayers().size() ? spy : kNoSpy, kSpiedBits);
    }
    for (const Slot& slot : slots_) {
        writeBits(slot.kind, kKindBits);
        writeBits(slot.level, kLevelBits);
    }
    const auto& units = garrison_->units();
    for (size_t i = 0; i < kGarrisonRoom; ++i) {
        const UnitLite* unit = i < units.size() ? units[i].get() : nullptr;
        writeBits(unit ? uint32_t(unit->type) : uint32_t(UnitLite::kEmptySlot), kUnitTypeBits);
        writeBits(unit ? unit->experience : 0, kExperienceBits);
        writeBits(unit ? unit->men : 0, kMenBits);
    }
    writeBits((flags_ & FlagGarrisonFresh) != 0, 1);
    return finishWrite(length);
}

bool City::read(std::vector<uint8_t> buffer)
{
    Record record;
    PlayersManager* players = PlayersManager::instance();
    // A spied-by entry without its human is skipped; the slot loader checks them beforehand.
    if (!decode(buffer.data(), buffer.size(), record) || !isValid(record, players->playerCount(), 2))
        return false;

    int owner = players->playerById(record.ownerId)->tribeKey();
    if (owner != ownerKey_)
        CitiesManager::instance()->transferCity(owner, this);
    population_ = record.population;
    auto setFlag = [this](uint16_t flag, bool on) { flags_ = on ? uint16_t(flags_ | flag) : uint16_t(flags_ & ~flag); };
    setFlag(FlagRecentlyCaptured, record.recentlyCaptured);
    setFlag(FlagAIRecruit, record.aiRecruit);
    setFlag(FlagRepeatRecruit, record.repeatRecruit);
    task_.type = record.taskType;
    task_.turnsDone = record.taskTurnsDone;
    task_.slot = record.taskSlot;
    task_.buildingKind = record.taskBuildingKind;
    task_.unitType = record.taskUnitType;
    for (uint8_t spy : record.spiedBy)
        if (spy != kNoSpy)
            addSpiedBy(players->humanAt(spy));
    std::copy(std::begin(record.slots), std::end(record.slots), std::begin(slots_));
    garrison_->clearUnitsQuietly();
    for (const Record::Unit& unit : record.garrison)
        if (unit.type != UnitLite::kEmptySlot)
            garrison_->restoreUnit(std::make_unique<UnitLite>(ownerKey_, unit.type, unit.experience, unit.men));
    if (garrison_->units().size() == kGarrisonRoom && hasTask())
        flags_ |= FlagRecruitWaiting;
    setFlag(FlagGarrisonFresh, record.garrisonFresh);
    return true;
}
