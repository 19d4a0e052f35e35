// The city registry and the tribes' treasuries.
#include "game/world/CitiesManager.h"

#include "engine/base/Base.h"
#include "game/data/CostsFile.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"

#include <algorithm>

CitiesManager::CitiesManager() = default;
CitiesManager::~CitiesManager() { clearCities(); }

City* CitiesManager::addCity(int tribeKey, std::unique_ptr<City> city, uint16_t position)
{
    City* added = city.get();
    added->setPosition(position);
    added->setOwnerKey(tribeKey);
    added->setIndex(uint8_t(std::min<size_t>(allCities_.size(), City::kNoIndex)));
    PlayerCities& record = records_[tribeKey];
    record.cities.push_back(added);
    record.ownsWonder = added->hasWonder() ? 1 : 0;
    allCities_.push_back(added);
    owned_.push_back(std::move(city));
    if (hexMap_)
        if (HexNode* node = hexMap_->nodeAtPos(position))
            node->attachRenderable(added);
    return added;
}

void CitiesManager::indexCities()
{
    std::stable_sort(allCities_.begin(), allCities_.end(), [](const City* a, const City* b) {
        uint16_t pa = a->position(), pb = b->position();
        if ((pa & 0xFF) != (pb & 0xFF))
            return (pa & 0xFF) < (pb & 0xFF);
        return (pa >> 8) < (pb >> 8);
    });
    for (size_t i = 0; i < allCities_.size(); ++i) {
        allCities_[i]->setIndex(uint8_t(std::min<size_t>(i, City::kNoIndex)));
        if (hexMap_)
            allCities_[i]->markTerritory(*hexMap_);
    }
}

City* CitiesManager::cityAtHex(uint16_t position, int tribeKey) const
{
    if (tribeKey == kAnyOwner) {
        for (City* city : allCities_)
            if (city->position() == position)
                return city;
        return nullptr;
    }
    auto record = records_.find(tribeKey);
    if (record == records_.end())
        return nullptr;
    for (City* city : record->second.cities)
        if (city->position() == position)
            return city;
    return nullptr;
}

bool CitiesManager::hasCityHiddenFrom(int tribeKey, const Player* player)
{
    const std::vector<City*>& list = playerCities(tribeKey).cities;
    return std::any_of(list.begin(), list.end(), [&](const City* c) { return !c->isKnownTo(player); });
}

void CitiesManager::setHexMap(HexMap* map)
{
    if (hexMap_ && hexMap_ != map)
        detachFromMap();
    hexMap_ = map;
    linkCitiesToMap();
}

void CitiesManager::linkCitiesToMap()
{
    if (!hexMap_)
        return;
    for (City* city : allCities_)
        if (HexNode* node = hexMap_->nodeAtPos(city->position()))
            node->attachRenderable(city);
}

void CitiesManager::detachFromMap()
{
    for (City* city : allCities_)
        if (HexNode* node = city->attachedNode())
            node->detachRenderable(city);
    hexMap_ = nullptr;
}

void CitiesManager::addGold(int tribeKey, int16_t amount, bool noClip)
{
    if (GameModeSettings::instance()->isSandboxMode())
        return;
    PlayerCities& record = records_[tribeKey];
    record.gold = uint16_t((uint32_t(record.gold) + uint32_t(int32_t(amount))) & 0xFFFFu);
    if (!noClip)
        record.gold = std::min(record.gold, record.goldCap);
}

uint16_t CitiesManager::updateGoldCap(int tribeKey)
{
    PlayerCities& record = records_[tribeKey];
    uint32_t cap = 0;
    for (const City* city : record.cities)
        cap += city->goldCapacity();
    record.goldCap = uint16_t(cap & 0xFFFF);
    record.gold = std::min(record.gold, record.goldCap);
    return record.goldCap;
}

void CitiesManager::initPlayerRecords()
{
    for (auto& [key, record] : records_) {
        updateGoldCap(key);
        record.ownsWonder = 0;
    }
}

void CitiesManager::updateWonderFlags()
{
    for (const Player* human : PlayersManager::instance()->humanPlayers()) {
        PlayerCities& record = records_[human->tribeKey()];
        record.ownsWonder = std::any_of(record.cities.begin(), record.cities.end(),
                                        [](const City* c) { return c->hasWonder(); });
    }
}

void CitiesManager::initWealthRanking()
{
    wealthRanking_.clear();
    const PlayersManager* players = PlayersManager::instance();
    for (uint8_t id = 0; id < players->playerCount(); ++id)
        wealthRanking_.push_back(players->playerById(id));
    wealthSorted_ = false;
}

void CitiesManager::processTurn(int tribeKey)
{
    (void)tribeKey;
    wealthSorted_ = false;
}

void CitiesManager::clearCities()
{
    detachFromMap();
    rules_ = nullptr;
    wealthRanking_.clear();
    wealthSorted_ = false;
    for (auto& [key, record] : records_) {
        record.cities.clear();
        record.ownsWonder = 0;
        record.gold = 0;
        record.goldCap = 0;
    }
    allCities_.clear();
    owned_.clear();
}

City* CitiesManager::cityAt(uint8_t index) const
{
    return index < allCities_.size() ? allCities_[index] : nullptr;
}

void CitiesManager::transferCity(int newKey, City* city)
{
    std::vector<City*>& old = records_[city->ownerKey()].cities;
    auto it = std::find(old.begin(), old.end(), city);
    if (it != old.end())
        old.erase(it);
    records_[newKey].cities.push_back(city);
    city->setOwnerKey(newKey);
}

void CitiesManager::adoptTables(std::map<int, PlayerCities> records, BuildingSpecTable specs, UnitCostTable costs)
{
    records_ = std::move(records);
    buildingSpecs_ = std::move(specs);
    unitCosts_ = std::move(costs);
    unitRequirements_.clear();
    applyPrerequisiteCorrections(buildingSpecs_);
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    GameData::Costs::loadUnitCosts(files, unitCosts_, unitRequirements_, buildingSpecs_);
    GameData::Costs::loadBuildingCosts(files, buildingSpecs_);
}

const BuildingSpec* CitiesManager::buildingSpec(int kind) const
{
    auto found = buildingSpecs_.find(kind);
    return found == buildingSpecs_.end() ? nullptr : &found->second;
}

uint8_t CitiesManager::levelCount(int kind) const
{
    const BuildingSpec* spec = buildingSpec(kind);
    return spec ? spec->levelCount : 0;
}

const BuildingRequirements* CitiesManager::buildingRequirements(int kind, uint8_t level) const
{
    const BuildingSpec* spec = buildingSpec(kind);
    if (!spec || level >= spec->levelCount || level >= spec->requirements.size() || !spec->requirements[level])
        return nullptr;
    return &*spec->requirements[level];
}

const UnitCost* CitiesManager::unitCostRow(int type) const
{
    auto found = unitCosts_.find(type);
    return found == unitCosts_.end() ? nullptr : &found->second;
}

const UnitRequirements* CitiesManager::unitRequirements(int type) const
{
    auto found = unitRequirements_.find(type);
    return found == unitRequirements_.end() ? nullptr : &found->second;
}
