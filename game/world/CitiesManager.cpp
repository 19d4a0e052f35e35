// The city registry and the tribes' treasuries.
#include "game/world/CitiesManager.h"

#include "engine/base/Base.h"
#include "engine/platform/LogSink.h"
#include "game/data/CostsFile.h"
#include "game/framework/GameModeSettings.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/ArmyCommands.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/WorldReport.h"
#include "game/world/MapOverlay.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/Quantity.h"
#include "game/world/WorldObserver.h"

#include <algorithm>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;

// Holds the cities of the campaign and, for each tribe, its city list, treasury, gold cap and
// border pieces. Cities are owned in one list; the index list and the tribes' lists only point to
// them and must change together. transferCity is the path by which a city changes hands,
// refreshing markers, borders, caps, wonder flags and the wealth order after it. A city's index
// doubles as the territory number read from the hexes, so indexing comes before borders are built.
// Gold is bounded by the cap only once loading has finished.
CitiesManager::CitiesManager() = default;
CitiesManager::~CitiesManager()
{
    // clearCities reaches into the hexes and calls the border listeners, so a map still set and
    // the listeners still registered must be alive at this point.
    WorldServices::forgetHeldContexts();
    clearCities();
}

City* CitiesManager::addCity(int tribeKey, std::unique_ptr<City> city, uint16_t position)
{
    City* added = city.get();
    added->setPosition(position);
    added->setOwnerKey(tribeKey);
    // The index is provisional, in order of adding; indexCities renumbers the cities later. Cities
    // past the range of indices share kNoIndex.
    added->setIndex(uint8_t(std::min<size_t>(allCities_.size(), City::kNoIndex)));
    PlayerCities& record = records_[tribeKey];
    record.cities.push_back(added);
    record.ownsWonder = added->hasWonder() ? 1 : 0;
    allCities_.push_back(added);
    owned_.push_back(std::move(city));
    return added;
}

void CitiesManager::indexCities()
{
    // The low byte is the column and the high byte the row, and columns are compared first.
    // Position 0x0203 (column 3, row 2) therefore comes before 0x0104 (column 4, row 1), though it
    // is the larger number.
    std::stable_sort(allCities_.begin(), allCities_.end(), [](const City* a, const City* b) {
        uint16_t pa = a->position(), pb = b->position();
        if ((pa & 0xFF) != (pb & 0xFF))
            return (pa & 0xFF) < (pb & 0xFF);
        return (pa >> 8) < (pb >> 8);
    });
    for (size_t i = 0; i < allCities_.size(); ++i) {
        // The index is set before the territory is marked, because hasBorder looks up a hex's
        // territory number in this list.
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
    // Looked up with find, so asking about an unknown tribe does not create a record for it.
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
    // Setting the same map again skips the detaching and only rebuilds the borders. With a null
    // map the rebuild returns at once, and the listeners hear only from detachFromMap.
    if (hexMap_ && hexMap_ != map)
        detachFromMap();
    hexMap_ = map;
    rebuildBorders(false);
}

void CitiesManager::detachFromMap()
{
    // The hex a city stands on links back to it; a map that outlives the cities must not keep
    // the link.
    for (City* city : allCities_)
        if (HexNode* node = hexMap_ ? hexMap_->nodeAtPos(city->position()) : nullptr; node && node->city() == city)
            node->setCity(nullptr);
    // Told while hexMap_ still points to the old map; the pointer is dropped only after the last
    // listener has returned.
    tellBorderListeners(false);
    hexMap_ = nullptr;
}

void CitiesManager::addGold(int tribeKey, int16_t amount, bool noClip)
{
    if (GameModeSettings::instance()->isSandboxMode())
        return;
    PlayerCities& record = records_[tribeKey];
    const uint16_t before = record.gold;
    const WorldReport::Gold why = amount < 0 ? WorldReport::Gold::Spending : WorldReport::Gold::Income;
    // A payment larger than the treasury is logged and empties it instead of wrapping round.
    // Paying 50 from 30 leaves 0, and the report shows the change from 30 to 0.
    if (amount < 0 && -int32_t(amount) > int32_t(record.gold)) {
        logf(LogStream::Error, "Tribe %d pays %d gold with %u in its treasury\n", tribeKey, -int32_t(amount),
             unsigned(record.gold));
        record.gold = 0;
        WorldReport::goldChanged(tribeKey, before, record.gold, why);
        return;
    }
    // A negative amount is added as its two's complement, and the mask keeps the low 16 bits. With
    // 100 gold and an amount of -30 the result is 70.
    record.gold = uint16_t((uint32_t(record.gold) + uint32_t(int32_t(amount))) & 0xFFFFu);
    // Without noClip, a spending too brings a treasury above its cap down to the cap.
    if (!noClip)
        record.gold = std::min(record.gold, record.goldCap);
    WorldReport::goldChanged(tribeKey, before, record.gold, why);
}

// Takes an unsigned price, so it can charge more than the 32767 that addGold's signed amount
// allows. It does not apply the cap, and a price above the treasury empties it.
void CitiesManager::pay(int tribeKey, uint16_t gold)
{
    if (GameModeSettings::instance()->isSandboxMode())
        return;
    PlayerCities& record = records_[tribeKey];
    const uint16_t before = record.gold;
    if (gold > record.gold) {
        logf(LogStream::Error, "Tribe %d pays %u gold with %u in its treasury\n", tribeKey, unsigned(gold),
             unsigned(record.gold));
        record.gold = 0;
        WorldReport::goldChanged(tribeKey, before, 0, WorldReport::Gold::Spending);
        return;
    }
    record.gold = uint16_t(record.gold - gold);
    WorldReport::goldChanged(tribeKey, before, record.gold, WorldReport::Gold::Spending);
}

uint16_t CitiesManager::updateGoldCap(int tribeKey)
{
    PlayerCities& record = records_[tribeKey];
    uint32_t cap = 0;
    for (const City* city : record.cities)
        cap += city->goldCapacity();
    record.goldCap = uint16_t(cap & 0xFFFF);
    // While loading, only the cap is stored. Clipping against a cap summed from the cities added
    // so far would destroy gold that the full set of cities can hold.
    if (!loading_) {
        const uint16_t before = record.gold;
        record.gold = std::min(record.gold, record.goldCap);
        WorldReport::goldChanged(tribeKey, before, record.gold, WorldReport::Gold::Cap);
    }
    return record.goldCap;
}

void CitiesManager::finishLoading()
{
    // Cleared before the loop, since updateGoldCap clips the treasuries only when this flag is
    // off.
    loading_ = false;
    for (auto& [key, record] : records_)
        updateGoldCap(key);
    updateWonderFlags();
    wealthSorted_ = false;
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
    for (auto& [key, record] : records_)
        record.ownsWonder = std::any_of(record.cities.begin(), record.cities.end(), [](const City* c) {
            // A wonder still being built counts like a finished one, so a city taken over in
            // mid-construction moves the flag to its new owner.
            return c->hasWonder() || (c->task().type == City::TaskBuild && isWonderKind(c->task().buildingKind));
        });
}

void CitiesManager::initWealthRanking()
{
    // Starts in player id order, which decides ties at the first sort.
    wealthRanking_.clear();
    const PlayersManager& players = services().players;
    for (uint8_t id = 0; id < players.playerCount(); ++id)
        wealthRanking_.push_back(players.playerById(GameData::PlayerId(id)));
    wealthSorted_ = false;
}

bool CitiesManager::restoreWealthRanking(const std::vector<Player*>& ranking, bool sorted)
{
    // Refused unless the list is an order of all players. The order itself has to be saved because
    // ties keep their earlier places, so it cannot be rebuilt from the scores alone.
    if (!services().players.isOrderOfAllPlayers(ranking))
        return false;
    wealthRanking_ = ranking;
    wealthSorted_ = sorted;
    return true;
}

// Accepts only a reordering of the cities the tribe already has. The order matters to
// firstCityOfPlayer and to the stepping from city to city. A tribe without a record accepts only
// an empty order.
bool CitiesManager::restoreCityOrder(int tribeKey, const std::vector<City*>& order)
{
    auto record = records_.find(tribeKey);
    if (record == records_.end())
        return order.empty();
    std::vector<City*> listed = record->second.cities;
    std::vector<City*> wanted = order;
    // Sorted copies are compared, so the real list stays untouched until the order is accepted.
    // The adjacent_find then rejects a city listed twice.
    std::sort(listed.begin(), listed.end());
    std::sort(wanted.begin(), wanted.end());
    if (listed != wanted || std::adjacent_find(wanted.begin(), wanted.end()) != wanted.end())
        return false;
    record->second.cities = order;
    return true;
}

uint16_t CitiesManager::playerIncome(int tribeKey)
{
    uint16_t sum = 0;
    for (const City* city : playerCities(tribeKey).cities)
        sum = uint16_t(sum + city->income());
    return sum;
}

uint32_t CitiesManager::playerPopulation(int tribeKey)
{
    uint32_t sum = 0;
    for (const City* city : playerCities(tribeKey).cities)
        sum += city->population();
    return sum;
}

uint16_t CitiesManager::playerWealthScore(int tribeKey)
{
    PlayerCities& record = playerCities(tribeKey);
    uint16_t value = 0;
    for (const City* city : record.cities)
        value = uint16_t(value + city->buildingsValue());
    // The division drops the remainder: buildings worth 1250 and 380 gold give 1630 / 100 = 16.
    // Players less than 100 apart can therefore tie.
    return uint16_t((uint32_t(value) + record.gold) / 100);
}

uint8_t CitiesManager::wealthRank(const Player* player)
{
    // The ranking is sorted only when asked for after a change that cleared the flag. The sort is
    // stable: scores of 12, 30 and 12 for A, B and C give the order B, A, C, so B has rank 0, A
    // rank 1 and C rank 2.
    if (!wealthSorted_) {
        std::stable_sort(wealthRanking_.begin(), wealthRanking_.end(), [this](const Player* a, const Player* b) {
            return playerWealthScore(a->tribeKey()) > playerWealthScore(b->tribeKey());
        });
        wealthSorted_ = true;
    }
    auto found = std::find(wealthRanking_.begin(), wealthRanking_.end(), player);
    return found == wealthRanking_.end() ? kNotRanked : uint8_t(found - wealthRanking_.begin());
}

float CitiesManager::upkeepFactor() { return GameModeSettings::instance()->difficultyLevel() == Difficulty::Easy ? 0.5f : 1.0f; }

uint16_t CitiesManager::humanUpkeep(uint32_t buildingSum, uint32_t armySum, uint32_t garrisonSum)
{
    const float f = upkeepFactor();
    // Buildings, armies and garrisons each have their own rate, and the factor, 0.5 on Easy,
    // scales all three. The sum is made in 32 bits.
    const uint32_t sum = truncatedProduct(buildingSum, rateTimesFactor(kBuildingUpkeepRate, f)) +
                         truncatedProduct(armySum, rateTimesFactor(kArmyUpkeepRate, f)) +
                         truncatedProduct(garrisonSum, rateTimesFactor(kGarrisonUpkeepRate, f));
    // The bill is held at 65535, so narrowing it to 16 bits cannot turn a huge upkeep into a small
    // one.
    return uint16_t(std::min<uint32_t>(sum, 0xFFFF));
}

void CitiesManager::processTurn(int tribeKey)
{
    auto found = records_.find(tribeKey);
    if (found == records_.end())
        return;
    const bool human = services().players.isHumanKey(GameData::TribeKey(tribeKey));
    if (human)
        WorldReport::deal({WorldReport::Deal::TurnBegins, tribeKey});
    uint16_t incomeSum = 0, buildingSum = 0, garrisonSum = 0;
    // A city's turn may not change the list, but a copy keeps the walk safe if it does.
    const std::vector<City*> cities = found->second.cities;
    for (City* city : cities) {
        // The sums are taken before the city's own turn, so the money follows the state in which
        // the turn began, not what processTurn makes of it.
        incomeSum = uint16_t(incomeSum + city->income());
        buildingSum = uint16_t(buildingSum + city->buildingUpkeepBase());
        garrisonSum = uint16_t(garrisonSum + city->garrison().upkeep());
        city->processTurn();
        refreshMarker(*city);
    }
    const PlayersManager& players = services().players;
    // Only a human tribe is settled here. For a computer tribe the cities take their turn, but
    // this method moves no gold and charges no upkeep.
    if (human) {
        WorldReport::deal({WorldReport::Deal::TurnNet, tribeKey});
        Player* player = players.playerByKey(GameData::TribeKey(tribeKey));
        uint16_t armySum = 0;
        if (player)
            for (const Army* army : player->armies())
                armySum = uint16_t(armySum + army->upkeep());
        // Armies in the field are charged from the player's list, while garrisons were summed with
        // their cities. An income of 200 against an upkeep of 250 gives a net of -50.
        const int16_t net = int16_t(int32_t(incomeSum) - int32_t(humanUpkeep(buildingSum, armySum, garrisonSum)));
        PlayerCities& record = records_[tribeKey];
        // A gain is never bankruptcy; otherwise something must be left after paying. With a net of
        // -50, 80 gold leaves 30 and the tribe is solvent, 30 gold makes it bankrupt with 20
        // unpaid, and exactly 50 makes it bankrupt with 0 unpaid.
        record.bankrupt = !(net > 0 || int32_t(record.gold) + net > 0);
        record.unpaid = record.bankrupt ? uint16_t(-(int32_t(record.gold) + net)) : 0;
        if (!record.bankrupt) {
            addGold(tribeKey, net, false);
        } else {
            // Bankrupt: nothing to pay with, a balanced turn on an empty treasury included.
            if (!GameModeSettings::instance()->isSandboxMode()) {
                WorldReport::goldChanged(tribeKey, record.gold, 0, WorldReport::Gold::Bankrupt);
                record.gold = 0;
            }
            if (player)
                for (Army* army : player->armies())
                    army->loseOneManPerUnit();
        }
    }
    wealthSorted_ = false;
}

void CitiesManager::clearCities()
{
    // Comes first because it needs both the map and the living cities to undo the links from the
    // hexes.
    detachFromMap();
    rules_ = nullptr;
    armyCommands_ = nullptr;
    currentCity_ = nullptr;
    wealthRanking_.clear();
    wealthSorted_ = false;
    loading_ = false;
    // The tribes' records themselves stay, emptied, and so do the border listeners and the cost
    // tables. Each treasury's drop to 0 is reported before the value is overwritten.
    for (auto& [key, record] : records_) {
        record.cities.clear();
        record.borders.clear();
        record.ownsWonder = 0;
        WorldReport::goldChanged(key, record.gold, 0, WorldReport::Gold::Loaded);
        record.gold = 0;
        record.goldCap = 0;
        record.bankrupt = false;
        record.unpaid = 0;
    }
    allCities_.clear();
    // The cities are destroyed here, after every list pointing to them has been emptied.
    owned_.clear();
}

City* CitiesManager::cityAt(uint8_t index) const
{
    return index < allCities_.size() ? allCities_[index] : nullptr;
}

void CitiesManager::transferCity(int newKey, City* city, CityTransfer transfer)
{
    if (!city)
        return;
    // Read before changeOwner, because the old key is needed afterwards for the observer's index
    // and the loser's cap.
    const GameData::TribeKey oldKey = city->ownerKey();
    std::vector<City*>& old = records_[oldKey].cities;
    auto it = std::find(old.begin(), old.end(), city);
    if (it != old.end())
        old.erase(it);
    // The city goes to the end of the new owner's list, even when the owner stays the same.
    records_[newKey].cities.push_back(city);
    const uint8_t oldIndex = services().players.idOfKey(oldKey);
    city->changeOwner(newKey, transfer.notifyAI);
    if (!transfer.skipMap) {
        refreshMarker(*city);
        // Must follow both the list change and changeOwner: rebuildBorders walks the tribes'
        // lists, and hasBorder compares the cities' current owners.
        if (transfer.rebuild)
            rebuildBorders(true);
    }
    if (WorldObserver* observer = WorldObserver::current(); transfer.notifyAI && observer)
        observer->onCityOwnerChanged(city, oldIndex);
    // The loser's cap shrinks and its gold is clipped at once, unless loading. Losing one of three
    // cities that hold 500 each cuts 1200 gold to 1000.
    updateGoldCap(oldKey);
    updateGoldCap(newKey);
    updateWonderFlags();
    wealthSorted_ = false;
}

void CitiesManager::captureCity(Army* army, City* city)
{
    if (!army || !city)
        return;
    // Ownership changes before the units move, so the garrison they enter is already that of a
    // city of the army's tribe. Without army commands the city is still taken, but the units stay
    // in the army.
    transferCity(army->owner(), city, {.notifyAI = true, .rebuild = true, .skipMap = false});
    if (!armyCommands_)
        return;
    // The units to move are gathered in a separate list of plain pointers; the army keeps
    // ownership until the exchange.
    std::vector<UnitLite*> moving;
    for (const auto& unit : army->units())
        moving.push_back(unit.get());
    armyCommands_->exchangeUnits(army, &city->garrison(), moving, {});
}

void CitiesManager::refreshMarker(const City& city)
{
    MapOverlay* markers = hexMap_ ? hexMap_->overlay() : nullptr;
    if (!markers)
        return;
    if (HexNode* node = hexMap_->nodeAtPos(city.position()))
        markers->refreshMarker(*node);
}

bool CitiesManager::hasBorder(uint16_t a, uint16_t b)
{
    if (!hexMap_)
        return false;
    auto onMap = [this](uint16_t p) {
        const int x = p & 0xFF, y = p >> 8;
        // Odd rows have one hex fewer. On a map 10 wide, columns 0 to 9 exist in row 0 but only 0
        // to 8 in row 1.
        return y < hexMap_->height() && x < hexMap_->width() - (y & 1);
    };
    if (!onMap(a) || !onMap(b))
        return false;
    const HexNode* na = hexMap_->nodeAtPos(a);
    const HexNode* nb = hexMap_->nodeAtPos(b);
    // A hex outside any territory has no border with anything, so a line appears only where two
    // territories meet.
    if (!na || !nb || na->territory() == City::kNoIndex || nb->territory() == City::kNoIndex)
        return false;
    const City* ca = cityAt(na->territory());
    const City* cb = cityAt(nb->territory());
    // Owners are compared, not cities: two neighbouring cities of one tribe have no border between
    // them.
    return ca && cb && ca->ownerKey() != cb->ownerKey();
}

void CitiesManager::rebuildBorders(bool redraw)
{
    if (!hexMap_)
        return;
    for (int key = 0; key <= kLastTribeKey; ++key) {
        // Indexing creates a record for any tribe key that has none, so after a rebuild each key
        // up to kLastTribeKey has one. Old pieces are dropped first, also for tribes without
        // cities.
        PlayerCities& record = records_[key];
        record.borders.clear();
        for (City* city : record.cities) {
            BorderPieces pieces = buildCityBorderPieces(city->outline(), *this);
            for (auto& piece : pieces)
                record.borders.push_back(std::move(piece));
        }
    }
    tellBorderListeners(redraw);
}

const BorderPieces& CitiesManager::borderPieces(int tribeKey) const
{
    // A shared empty list, so the returned reference stays valid for a tribe without a record.
    static const BorderPieces kNone;
    auto record = records_.find(tribeKey);
    return record == records_.end() ? kNone : record->second.borders;
}

void CitiesManager::addBorderListener(BorderListener* listener)
{
    // Null and repeated listeners are ignored, so each hears a change once. The pointers are not
    // owned: a listener has to be removed before it is destroyed.
    if (listener && std::find(borderListeners_.begin(), borderListeners_.end(), listener) == borderListeners_.end())
        borderListeners_.push_back(listener);
}

void CitiesManager::removeBorderListener(BorderListener* listener)
{
    borderListeners_.erase(std::remove(borderListeners_.begin(), borderListeners_.end(), listener),
                           borderListeners_.end());
}

void CitiesManager::tellBorderListeners(bool redraw)
{
    // A listener may take itself off while it hears.
    const std::vector<BorderListener*> listeners = borderListeners_;
    // The walk uses the copy, but each listener is looked up in the live list before its call. One
    // removed by an earlier listener is thus skipped, and one added meanwhile waits for the next
    // change.
    for (BorderListener* listener : listeners)
        if (std::find(borderListeners_.begin(), borderListeners_.end(), listener) != borderListeners_.end())
            listener->onBordersChanged(redraw);
}

City* CitiesManager::firstCityOfPlayer(const Player* player)
{
    if (!player)
        return nullptr;
    const std::vector<City*>& list = playerCities(player->tribeKey()).cities;
    return list.empty() ? nullptr : list.front();
}

namespace {

City* stepCity(const std::vector<City*>& list, const City* city, bool forward)
{
    if (list.empty() || !city)
        return nullptr;
    // Matched by index rather than by pointer. A city that is not in the list leads to the first
    // one.
    auto it = std::find_if(list.begin(), list.end(), [&](const City* c) { return c->index() == city->index(); });
    if (it == list.end())
        return list.front();
    size_t i = size_t(it - list.begin());
    // Wraps at both ends. With three cities, forward from place 2 gives (2 + 1) % 3 = 0, and back
    // from place 0 gives (0 + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned value from
    // going below zero.
    i = forward ? (i + 1) % list.size() : (i + list.size() - 1) % list.size();
    return list[i];
}

}  // namespace

City* CitiesManager::nextCityOfPlayer(const City* city)
{
    return city ? stepCity(playerCities(city->ownerKey()).cities, city, true) : nullptr;
}

City* CitiesManager::previousCityOfPlayer(const City* city)
{
    return city ? stepCity(playerCities(city->ownerKey()).cities, city, false) : nullptr;
}

City* CitiesManager::cycleCity(const Player* player, bool forward)
{
    // When the remembered city belongs to another tribe, perhaps after a capture, the cycle starts
    // again at the player's first city. A null player clears the remembered city.
    if (player && currentCity_ && currentCity_->ownerKey() == player->tribeKey())
        currentCity_ = forward ? nextCityOfPlayer(currentCity_) : previousCityOfPlayer(currentCity_);
    else
        currentCity_ = firstCityOfPlayer(player);
    return currentCity_;
}

void CitiesManager::adoptTables(std::map<int, PlayerCities> records, BuildingSpecTable specs, UnitCostTable costs)
{
    // Replaces the records whole, with their city lists and treasuries, so cities are to be added
    // after this call.
    records_ = std::move(records);
    buildingSpecs_ = std::move(specs);
    unitCosts_ = std::move(costs);
    unitRequirements_.clear();
    // Applied before the cost files are read, so both loaders work on the corrected building
    // table.
    applyPrerequisiteCorrections(buildingSpecs_);
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    using GameData::Costs::FileResult;
    const FileResult units = GameData::Costs::loadUnitCosts(files, unitCosts_, unitRequirements_, buildingSpecs_);
    const FileResult buildings = GameData::Costs::loadBuildingCosts(files, buildingSpecs_);
    // Only a Damaged result from either file sets the flag; any other result leaves it off.
    costsFileDamaged_ = units == FileResult::Damaged || buildings == FileResult::Damaged;
}

// The pointer leads into the table and is valid only until adoptTables replaces it; the same goes
// for the unit lookups below.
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
    // Levels count from 0, so a kind with 3 levels accepts 0 to 2. The requirement list may be
    // shorter than the level count or have empty entries; both give null, just like an unknown
    // kind.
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
