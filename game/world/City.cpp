// Cities: building slots, tasks, ownership, knowledge and the 23-byte save record.
#include "game/world/City.h"

#include "game/data/CampaignMapFormat.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "engine/core/GameRandom.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/CityListener.h"
#include "game/world/HexMap.h"
#include "game/world/OrderActions.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/Quantity.h"
#include "game/world/RecordBits.h"
#include "game/world/WorldReport.h"

#include <algorithm>

namespace {

// A save can hold kinds 0 to 23. read turns anything above that into a default slot before a
// Building is made from it.
constexpr uint8_t kLastBuildingKind = 23;
// Levels count from 0, so a building has three: 0, 1 and 2. setSlots lowers anything higher to 2.
constexpr uint8_t kMaxLevel = 2;
// The share of the price returned once work has begun or a building is demolished. Fractions are
// dropped: 125 gold gives 87, not 87.5.
constexpr float kRefundFactor = 0.7f;

}  // namespace

// The parameter is moved into name_, so the garrison must be named from the member, since the
// parameter may be empty by then. The garrison starts under the same owner key, and setOwnerKey
// and setPosition keep the two in step.
City::City(std::string name, int ownerKey, const WorldServices& services)
    : services_(services), name_(std::move(name)), ownerKey_(ownerKey),
      garrison_(std::make_unique<Army>(ownerKey, true, 0, services))
{
    // The garrison is named like its city ("<city> Garrison" where armies are titled).
    garrison_->setName(name_);
}

// The order matters: the slots are filled first, because extendSlots reads the Town Hall's level
// from them, and the building effects are worked out from the finished set. The outline comes last
// and needs territory_ to be in place already.
City::City(std::string name, int ownerKey, const std::array<Slot, kSlotCount>& slots, std::vector<uint16_t> territory,
           const WorldServices& services)
    : City(std::move(name), ownerKey, services)
{
    territory_ = std::move(territory);
    setSlots(slots);
    selectedSlot_ = 0;
    extendSlots();
    recomputeBuildingEffects();
    flags_ |= FlagGarrisonFresh;
    outline_ = buildTerritoryOutline(this, territory_);
}

City::~City()
{
    // This runs in the destructor's body, while the members still exist, so a listener can still
    // read the city during the call.
    tell([this](CityListener& listener) { listener.onCityDestroyed(*this); });
}

void City::setSlots(const std::array<Slot, kSlotCount>& slots)
{
    for (uint8_t i = 0; i < kSlotCount; ++i) {
        const Slot& slot = slots[i];
        // A closed slot is a null pointer, while an open slot without a building holds an object
        // that answers isEmptySlot. The rest of the class depends on this difference, so null has
        // to be tested before a slot is used.
        buildings_[i] = slot.kind == kClosedSlot ? nullptr : Building::create(this, i, slot.kind, std::min(slot.level, kMaxLevel));
        tell([&](CityListener& listener) { listener.onSlotChanged(i); });
    }
}

City::Slot City::slot(uint8_t slot) const
{
    const Building* building = buildingInSlot(slot);
    return building ? Slot{uint8_t(building->kind()), building->level()} : Slot{};
}

size_t City::garrisonSize() const { return garrison_->units().size(); }

// The city keeps no gold of its own. The look-up goes by the current owner key and creates an
// empty record if that tribe has none.
uint16_t City::ownerGold() const { return services_.cities.playerCities(ownerKey_).gold; }

void City::selectSlot(uint8_t slot)
{
    // Listeners are told even when the same slot is selected again. Closed slots are skipped, but
    // their number is still stored as the selection.
    selectedSlot_ = slot;
    for (uint8_t i = 0; i < kSlotCount; ++i)
        if (buildings_[i])
            buildings_[i]->setSelected(i == slot);
    tell([&](CityListener& listener) { listener.onSlotSelected(slot); });
}

Building* City::findBuilding(int kind) const
{
    // The search runs from the last slot down, so of two buildings of one kind the one in the
    // higher slot is found. The city owns the result, and the pointer dies when that slot is
    // replaced.
    for (int i = kSlotCount - 1; i >= 0; --i)
        if (buildings_[size_t(i)] && buildings_[size_t(i)]->kind() == kind)
            return buildings_[size_t(i)].get();
    return nullptr;
}

bool City::hasBuilding(int kind, uint8_t level) const
{
    // A higher level satisfies a lower demand: a building at level 2 passes a test for level 1.
    // Each slot is tested, so a low-level duplicate can't hide a better one.
    return std::any_of(buildings_.begin(), buildings_.end(),
                       [&](const auto& b) { return b && b->kind() == kind && b->level() >= level; });
}

uint8_t City::emptySlotCount() const
{
    return uint8_t(std::count_if(buildings_.begin(), buildings_.end(), [](const auto& b) { return b && b->isEmptySlot(); }));
}

uint8_t City::openSlotCount() const
{
    return uint8_t(std::count_if(buildings_.begin(), buildings_.end(), [](const auto& b) { return b != nullptr; }));
}

std::vector<BuildingLevel> City::builtBuildings() const
{
    // Listed from the highest slot to the lowest, without closed or empty slots.
    std::vector<BuildingLevel> list;
    for (int i = kSlotCount - 1; i >= 0; --i)
        if (const Building* b = buildings_[size_t(i)].get(); b && !b->isEmptySlot())
            list.push_back(b->kindAndLevel());
    return list;
}

void City::extendSlots()
{
    // A city without a Town Hall gets -1 here, so neither extra slot opens.
    const int townHall = buildingLevel(KindTownHall);
    // Slot 6 needs Town Hall level 1 and slot 7 needs level 2, which is what slot - 5 works out.
    // Slots already open are left alone, so calling this again is harmless, and it never closes
    // one.
    for (uint8_t slot : {uint8_t(6), uint8_t(7)})
        if (townHall >= slot - 5 && !buildings_[slot]) {
            buildings_[slot] = std::make_unique<EmptyBuildingSlot>(this, slot);
            tell([&](CityListener& listener) { listener.onSlotChanged(slot); });
        }
}

uint8_t City::randomEmptySlot() const
{
    const int townHall = std::max(buildingLevel(KindTownHall), 0);
    // The draw covers the slots the Town Hall allows: 0 to 5 at level 0 or without one, 0 to 6 at
    // level 1, 0 to 7 at level 2.
    const unsigned range = unsigned(townHall) + 6;
    uint8_t lowest = kNoSlot;
    bool drawable = false;
    for (uint8_t i = 0; i < kSlotCount; ++i)
        if (buildings_[i] && buildings_[i]->isEmptySlot()) {
            if (lowest == kNoSlot)
                lowest = i;
            // An empty slot can lie beyond the range, such as slot 7 under a level 0 Town Hall.
            // The draw could never hit it, so it only serves as the fallback.
            drawable = drawable || i < range;
        }
    // Returns the lowest empty slot when none can be drawn, or kNoSlot when the city has no empty
    // slot. No random number is used up in that case.
    if (!drawable)
        return lowest;
    // A generator left unseeded (all zero) repeats one value: the draws are bounded.
    for (int draw = 0; draw < 1000; ++draw) {
        // Occupied and closed slots are simply drawn again, which gives the empty slots within the
        // range equal chances.
        const uint8_t slot = uint8_t(Kestra::GameRandom::next() % range);
        if (buildings_[slot] && buildings_[slot]->isEmptySlot())
            return slot;
    }
    return lowest;
}

GameData::PlayerId City::ownerIndex() const { return services_.players.idOfKey(ownerKey()); }

void City::markTerritory(HexMap& map) const
{
    // Each hex is stamped with the city's index, so the cities must be numbered before this is
    // called. Hexes that aren't on the map are skipped.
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
        // A hex is on the edge if it has fewer than six neighbours, being at the map's rim, or if
        // at least one neighbour lies outside the territory. A hex surrounded by six of the city's
        // own is left out.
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
    const Building* building = findBuilding(kind);
    // Level 0 is a real building, so absence has to be -1. Callers that compare with >= then treat
    // a missing building as too low.
    return building ? building->level() : -1;
}

bool City::hasWonder() const
{
    // Only finished buildings are seen here. A wonder under construction exists only in the task,
    // which is why startBuilding marks the owner's record itself.
    return std::any_of(buildings_.begin(), buildings_.end(), [](const auto& b) { return b && isWonderKind(b->kind()); });
}

void City::addListener(CityListener* listener)
{
    // Null and repeated listeners are ignored, so each one hears an event once and a single
    // removal is enough.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void City::removeListener(CityListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void City::notifyMapChanged()
{
    tell([](CityListener& listener) { listener.onMapChanged(); });
}

void City::setOwnerKey(int key)
{
    // Changes only the city and its garrison. The manager's lists and gold caps aren't touched, so
    // a real change of hands goes through CitiesManager::transferCity.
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
    // Two spies at most, as many as the save record writes. A third, a duplicate or a null player
    // is dropped silently.
    if (player && spiedBy_.size() < 2 && std::find(spiedBy_.begin(), spiedBy_.end(), player) == spiedBy_.end())
        spiedBy_.push_back(player);
}

bool City::isKnownTo(const Player* player) const
{
    // A city is known either because its owner reveals its cities to the player or because the
    // player has spied on it. If the owner isn't registered, only the spies count.
    const Player* owner = services_.players.playerByKey(ownerKey());
    if (owner && owner->revealsCitiesTo(player))
        return true;
    return std::find(spiedBy_.begin(), spiedBy_.end(), player) != spiedBy_.end();
}

bool City::decode(const uint8_t* bytes, size_t size, Record& record)
{
    return BitRecord::read(bytes, size, kRecordSize, record);
}

std::vector<uint8_t> City::encode(const Record& record)
{
    return BitRecord::write(record, kRecordSize);
}

bool City::isValid(const Record& record, uint8_t playerCount, uint8_t)
{
    return record.ownerId < playerCount && BitRecord::fault(record).empty();
}

std::vector<uint8_t> City::record() const
{
    const PlayersManager& players = services_.players;
    Record record;
    record.ownerId = players.idOfKey(ownerKey());
    // An empty result means the city can't be saved: its owner isn't registered or its garrison is
    // too large. The size check also keeps the garrison loop below within the record's array.
    if (record.ownerId == PlayersManager::kNone || garrison_->units().size() > kGarrisonRoom)
        return {};
    record.population = population_;
    record.recentlyCaptured = flags_ & FlagRecentlyCaptured;
    record.taskType = task_.type;
    // Only the turns done are stored, capped to what the record takes. The turns needed aren't
    // saved, and read works them out again.
    record.taskTurnsDone = std::min(task_.turnsDone, kMaxTaskTurns);
    record.taskSlot = task_.slot;
    record.taskBuildingKind = task_.buildingKind;
    record.taskUnitType = task_.unitType;
    record.aiRecruit = flags_ & FlagAIRecruit;
    record.repeatRecruit = flags_ & FlagRepeatRecruit;
    for (size_t i = 0; i < spiedBy_.size() && i < 2; ++i) {
        // Spies are stored by their place among the human players, since pointers mean nothing in
        // a save. One who is no longer in that list becomes kNoSpy.
        const uint8_t spy = players.humanIndexOf(spiedBy_[i]);
        record.spiedBy[i] = spy < players.humanPlayers().size() ? spy : RecordBits::kNoSpy;
    }
    for (uint8_t i = 0; i < kSlotCount; ++i)
        record.slots[i] = slot(i);
    const auto& units = garrison_->units();
    for (size_t i = 0; i < units.size(); ++i)
        record.garrison[i] = {uint8_t(units[i]->type), units[i]->experience, units[i]->men};
    record.garrisonFresh = flags_ & FlagGarrisonFresh;
    record.recruitWaiting = flags_ & FlagRecruitWaiting;
    return encode(record);
}

bool City::read(std::vector<uint8_t> buffer)
{
    Record record;
    PlayersManager& players = services_.players;
    // The checks that can fail come before the first change, so a false result leaves the city as
    // it was.
    if (!decode(buffer.data(), buffer.size(), record) || !isValid(record, players.playerCount(), 2))
        return false;
    const Player* ownerPlayer = players.playerById(GameData::PlayerId(record.ownerId));
    if (!ownerPlayer)
        return false;

    // While this is set, cancelTaskFor pays no refund and changeOwner passes the loading state on
    // to the listeners. There is no return before it is cleared, so it can't stay set.
    loading_ = true;
    const int owner = ownerPlayer->tribeKey();
    // The transfer cancels the task and empties the garrison, so it has to come before the saved
    // values are put in.
    if (owner != ownerKey_)
        services_.cities.transferCity(owner, this);
    population_ = record.population;
    setFlag(FlagRecentlyCaptured, record.recentlyCaptured);
    setFlag(FlagAIRecruit, record.aiRecruit);
    setFlag(FlagRepeatRecruit, record.repeatRecruit);
    task_ = Task{};
    task_.type = record.taskType;
    task_.turnsDone = record.taskTurnsDone;
    task_.slot = record.taskSlot;
    task_.buildingKind = record.taskBuildingKind;
    task_.unitType = record.taskUnitType;
    spiedBy_.clear();
    for (uint8_t spy : record.spiedBy)
        if (spy != RecordBits::kNoSpy)
            addSpiedBy(players.humanAt(spy));
    std::array<Slot, kSlotCount> slots;
    for (uint8_t i = 0; i < kSlotCount; ++i) {
        slots[i] = record.slots[i];
        // Unknown and empty kinds become default slots. extendSlots then opens slots 6 and 7 if
        // the Town Hall's level allows them.
        if (slots[i].kind > kLastBuildingKind || slots[i].kind == kNoBuilding)
            slots[i] = Slot{};
    }
    setSlots(slots);
    selectSlot(0);
    extendSlots();
    // Must come before the task's turns are worked out, because they depend on the buildings and
    // on quarryBonus_.
    recomputeBuildingEffects();

    // Turns needed as when the task was started; a task naming nothing this city can make ends
    // harmlessly when it completes.
    switch (task_.type) {
    case TaskUpgrade:
        if (const Building* building = buildingInSlot(task_.slot); building && !building->isEmptySlot())
            task_.turnsNeeded = turnsFor(building->kind(), uint8_t(building->level() + 1));
        else
            task_.turnsNeeded = 1;
        break;
    case TaskBuild: task_.turnsNeeded = turnsFor(task_.buildingKind, 0); break;
    case TaskRecruit: task_.turnsNeeded = services_.cities.unitCost(this, task_.unitType).turns; break;
    default: break;
    }

    garrison_->clearUnitsQuietly();
    // Types 0 to 27 are real units and the placeholder is kept as well. Any other value is passed
    // over as an entry without a unit.
    for (const Record::Unit& unit : record.garrison)
        if (unit.type <= 27 || unit.type == UnitLite::kPlaceholder)
            garrison_->restoreUnit(std::make_unique<UnitLite>(ownerKey_, unit.type, unit.experience, unit.men));
    // The mark is kept only for a recruiting task. On another task it would make taskRefund return
    // 0 for work that was paid for.
    setFlag(FlagRecruitWaiting, record.recruitWaiting && task_.type == TaskRecruit);
    setFlag(FlagGarrisonFresh, record.garrisonFresh);
    loading_ = false;
    return true;
}

std::wstring City::taskName() const
{
    const TextsManager* texts = TextsManager::instance();
    switch (task_.type) {
    case TaskNone: return L"<<invalid tta>>";
    case TaskUpgrade: {
        const Building* building = buildingInSlot(task_.slot);
        return building ? texts->buildingName(uint8_t(building->kind())) : L"";
    }
    case TaskBuild: return texts->buildingName(task_.buildingKind);
    case TaskRecruit: return texts->unitName(task_.unitType);
    default: return L"<<task FAIL>>";
    }
}

uint16_t City::price(int kind, uint8_t level) const { return services_.cities.buildingGoldCost(*this, kind, level); }

uint8_t City::turnsFor(int kind, uint8_t level) const
{
    const uint8_t turns = services_.cities.buildingCost(kind, level, false).turns;
    // The bonus shortens work to one turn at the least: 3 turns with a bonus of 1 take 2, and 1
    // turn stays 1. Comparing first also keeps the subtraction from going below zero.
    return turns > quarryBonus_ ? uint8_t(turns - quarryBonus_) : 1;
}

void City::clearTask()
{
    // FlagRepeatRecruit is left standing. startRecruiting sets it anew for each recruitment.
    task_ = Task{};
    setFlag(FlagRecruitWaiting, false);
    setFlag(FlagAIRecruit, false);
}

void City::startUpgrade(Building& building, bool ai)
{
    // An order that can't be carried out is dropped without a word. Gold isn't checked, so the
    // caller must have made sure that the owner can pay and that a next level exists.
    if (hasTask() || building.city() != this || building.isEmptySlot())
        return;
    const uint8_t level = uint8_t(building.level() + 1);
    WorldReport::deal({WorldReport::Deal::Upgrade, ownerKey_, this, building.kind(), level});
    services_.cities.pay(ownerKey_, price(building.kind(), level));
    task_ = Task{};
    task_.type = TaskUpgrade;
    task_.slot = building.slotIndex();
    task_.turnsNeeded = turnsFor(building.kind(), level);
    // A computer's order ends here: no listener is told and no order action is charged.
    if (ai)
        return;
    tell([](CityListener& listener) {
        listener.onCityChanged();
        listener.onOrderGiven();
    });
    chargeOrderAction();
}

void City::startBuilding(int kind, uint8_t slot, bool ai)
{
    // The slot must be open and empty. As with upgrades, the caller checks gold and prerequisites
    // beforehand.
    if (hasTask() || !isBuildingKind(kind) || !buildingInSlot(slot) || !buildingInSlot(slot)->isEmptySlot())
        return;
    CitiesManager& cities = services_.cities;
    WorldReport::deal({WorldReport::Deal::Build, ownerKey_, this, kind});
    cities.pay(ownerKey_, price(kind, 0));
    task_ = Task{};
    task_.type = TaskBuild;
    task_.slot = slot;
    task_.buildingKind = uint8_t(kind);
    task_.turnsNeeded = turnsFor(kind, 0);
    // The mark is set when work starts, since hasWonder can't see the wonder until it stands.
    // cancelTaskFor has the marks worked out again if the work is given up.
    if (isWonderKind(kind))
        cities.playerCities(ownerKey_).ownsWonder = 1;
    if (ai)
        return;
    tell([](CityListener& listener) {
        listener.onCityChanged();
        listener.onOrderGiven();
    });
    chargeOrderAction();
}

void City::payRecruit(int type)
{
    CitiesManager& cities = services_.cities;
    WorldReport::deal({WorldReport::Deal::Recruit, ownerKey_, this, type});
    const UnitCost cost = cities.unitCost(this, type);
    cities.pay(ownerKey_, cost.gold);
    // Population stops at 0 instead of wrapping round: 3 people less a cost of 5 leaves 0, not
    // 254.
    population_ = uint8_t(population_ > cost.population ? population_ - cost.population : 0);
}

bool City::startRecruiting(int type, RecruitOrder order)
{
    CitiesManager& cities = services_.cities;
    // Unlike the two building orders, this one checks the price itself. False means that nothing
    // was paid or changed.
    if (hasTask() || type < 0 || type > 27 || !cities.canAffordUnit(*this, type))
        return false;
    payRecruit(type);
    task_ = Task{};
    task_.type = TaskRecruit;
    task_.unitType = uint8_t(type);
    task_.turnsNeeded = cities.unitCost(this, type).turns;
    setFlag(FlagRepeatRecruit, order.repeat);
    tell([&](CityListener& listener) { listener.onCityChanged(); });
    // Listeners hear of a computer's recruitment too. Only the order action is spared.
    if (!order.ai)
        chargeOrderAction();
    return true;
}

void City::orderBuild(int kind, uint8_t slot)
{
    startBuilding(kind, slot, false);
    // Sent even if the order was refused. When it succeeds, listeners hear it twice, once from
    // startBuilding and once from here.
    tell([&](CityListener& listener) { listener.onOrderGiven(); });
}

void City::orderRecruit(int type)
{
    startRecruiting(type, {.repeat = false, .ai = false});
    tell([&](CityListener& listener) { listener.onOrderGiven(); });
}

void City::cancelTask() { cancelTaskFor(ownerKey_); }

uint16_t City::taskRefund() const
{
    // A repeat still waiting hasn't been paid for, so there is nothing to give back.
    if (!hasTask() || isRecruitWaiting())
        return 0;
    uint32_t gold = 0;
    switch (task_.type) {
    case TaskUpgrade:
        if (const Building* building = buildingInSlot(task_.slot))
            gold = price(building->kind(), uint8_t(building->level() + 1));
        break;
    case TaskBuild: gold = price(task_.buildingKind, 0); break;
    case TaskRecruit: gold = services_.cities.unitCost(this, task_.unitType).gold; break;
    default: break;
    }
    // The price is worked out afresh, not remembered. Before the first turn is done it comes back
    // whole, later at 0.7: a price of 125 returns 125, then 87.
    const uint32_t refund = task_.turnsDone == 0 ? gold : truncatedProduct(gold, kRefundFactor);
    // addGold takes a signed 16-bit amount, so anything above 32767 would turn negative. A refund
    // of 40000 is cut to 32767.
    return uint16_t(std::min<uint32_t>(refund, 0x7FFF));
}

void City::cancelTaskFor(int refundKey)
{
    if (!hasTask())
        return;
    WorldReport::deal({WorldReport::Deal::Cancel, refundKey, this});
    CitiesManager& cities = services_.cities;
    // A repeat waiting for room or gold has not paid: nothing comes back.
    if (task_.type == TaskRecruit && !isRecruitWaiting())
        population_ = uint8_t(std::min<unsigned>(unsigned(population_) + cities.unitCost(this, task_.unitType).population, 255));
    // Noted now, because clearTask wipes the task. The refund is worked out before that for the
    // same reason.
    const bool wonder = task_.type == TaskBuild && isWonderKind(task_.buildingKind);
    if (const uint16_t refund = taskRefund(); refund > 0 && !loading_)
        cities.addGold(refundKey, int16_t(refund), false);
    clearTask();
    // The marks are worked out again, not just cleared, because another of the tribe's cities may
    // hold a wonder.
    if (wonder)
        cities.updateWonderFlags();
    tell([&](CityListener& listener) { listener.onCityChanged(); });
}

void City::demolishSlot(uint8_t slot)
{
    Building* building = buildingInSlot(slot);
    if (!building || building->isEmptySlot() || building->kind() == KindTownHall)
        return;
    CitiesManager& cities = services_.cities;
    WorldReport::deal({WorldReport::Deal::Demolish, ownerKey_, this, building->kind(), building->level()});
    uint16_t sum = 0;
    // Adds up the unscaled list prices from level 0 to the present one. Levels costing 100 and 125
    // make 225, which refunds 157.
    for (uint8_t level = 0; level <= building->level(); ++level)
        sum = uint16_t(sum + cities.buildingCost(building->kind(), level, false).gold);
    cities.addGold(ownerKey_, int16_t(std::min<uint32_t>(truncatedProduct(sum, kRefundFactor), 0x7FFF)), false);
    // This deletes the demolished building, so its pointer must not be used from here on.
    buildings_[slot] = std::make_unique<EmptyBuildingSlot>(this, slot);
    tell([&](CityListener& listener) { listener.onSlotChanged(slot); });
    selectSlot(slot);
    // Comes after the refund, so the gold is first clipped to the old cap and then cut to the new
    // one if that is lower.
    recomputeBuildingEffects();
    tell([&](CityListener& listener) { listener.onDemolished(slot); });
    cities.updateWonderFlags();
}

bool City::demolishBuilding(int kind, bool refund)
{
    Building* building = findBuilding(kind);
    if (!building || building->isEmptySlot())
        return false;
    CitiesManager& cities = services_.cities;
    // Takes the building down level by level, refunding each at the owner's price before lowering
    // it. Fractions are dropped at each step: two levels of 125 return 87 + 87 = 174, where a
    // single sum would give 175.
    for (;;) {
        if (refund) {
            WorldReport::deal({WorldReport::Deal::ComputerDemolish, ownerKey_, this, kind, building->level()});
            const uint16_t gold = price(kind, building->level());
            cities.addGold(ownerKey_, int16_t(std::min<uint32_t>(truncatedProduct(gold, kRefundFactor), 0x7FFF)), false);
        }
        if (building->level() == 0)
            break;
        building->lowerLevel();
    }
    // Read before the next line destroys the building.
    const uint8_t slot = building->slotIndex();
    buildings_[slot] = std::make_unique<EmptyBuildingSlot>(this, slot);
    // The new slot object takes over the selection directly. selectSlot isn't used, so listeners
    // don't hear of a selection that hasn't changed.
    buildings_[slot]->setSelected(selectedSlot_ == slot);
    tell([&](CityListener& listener) { listener.onSlotChanged(slot); });
    // A Vault gone lowers the treasury's cap at once, as the player's demolition does.
    recomputeBuildingEffects();
    return true;
}

bool City::isUnneeded(int kind, uint8_t level, bool exact) const
{
    if (kind == KindTownHall)
        return false;
    const CitiesManager& cities = services_.cities;
    // Other kinds alone are asked, so a building's own levels don't keep it standing. The answer
    // is also true for a kind the city doesn't have.
    for (const auto& b : buildings_)
        if (b && !b->isEmptySlot() && b->kind() != kind && cities.isRequiredBy(b->kindAndLevel(), kind, level, exact))
            return false;
    return true;
}

void City::changeOwner(int newKey, bool notifyAI)
{
    // The refund is what the old owner paid, credited to the new one.
    cancelTaskFor(newKey);
    // Counted before the garrison is emptied and reported as a loss to the old owner. Afterwards
    // the count would be lost.
    WorldReport::unitsChanged(ownerKey_, -int(garrison_->realUnitCount()), WorldReport::Units::GarrisonCaptured);
    garrison_->clearUnits(notifyAI && !loading_);
    setOwnerKey(newKey);
    // Told after the key has changed, so a listener that asks for the owner gets the new one.
    tell([this](CityListener& listener) { listener.onOwnerChanged(loading_); });
    setFlag(FlagRecentlyCaptured, true);
    setFlag(FlagGarrisonFresh, false);
}
