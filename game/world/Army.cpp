// Armies: units, movement from the slowest unit class, knowledge and the 14-byte save record.
#include "game/world/Army.h"

#include "game/framework/GameModeSettings.h"
#include "game/world/ArmiesManager.h"
#include "game/world/ArmyView.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "game/world/RecordBits.h"
#include "game/world/WorldObserver.h"
#include "game/world/WorldReport.h"

#include <algorithm>
#include <utility>

namespace {

// The last serial handed out; the constructor adds 1 before using it, so a fresh count starts at
// 1.
uint64_t nextArmySerial = 0;
Army::ViewMaker viewMaker = nullptr;

}  // namespace

Army::WorkingState Army::workingState() const
{
    return {movementLeft_, arrivalCounter_, flags_, strength_, value_, serial_};
}

// The garrison bit stays the army's own, while the other flags come from the state. Position,
// units and movement allowance are not part of the state and must be restored separately.
void Army::restoreWorkingState(const WorkingState& state)
{
    movementLeft_ = state.movementLeft;
    arrivalCounter_ = state.arrivalCounter;
    flags_ = uint8_t((state.flags & ~FlagGarrison) | (flags_ & FlagGarrison));
    strength_ = state.strength;
    value_ = state.value;
    serial_ = state.serial;
}

uint64_t Army::lastSerial() { return nextArmySerial; }

// The next army gets serial + 1, so a value below a serial still in use would lead to duplicates.
void Army::restoreLastSerial(uint64_t serial) { nextArmySerial = serial; }

Army::Army(int owner, bool garrison, uint8_t arrivalLimit, const WorldServices& services)
    : services_(services), owner_(owner), arrivalLimit_(arrivalLimit), serial_(++nextArmySerial)
{
    if (garrison)
        flags_ |= FlagGarrison;
}

// view_ is emptied before the call, so a view that calls back into the army finds none. The node
// is not told here: ArmiesManager takes the army off the map before deleting it.
Army::~Army()
{
    if (ArmyView* view = std::exchange(view_, nullptr))
        view->onArmyDestroyed();
}

GameData::PlayerId Army::ownerIndex() const { return services_.players.idOfKey(owner()); }

namespace {

// The strength follows the units before the observer hears of them.
void reportUnitsChanged(Army& army)
{
    // In this kind of session neither the strength nor the observer follows a change of units.
    if (GameModeSettings::instance()->sessionKind() == GameModeSettings::kSingleBattleSession)
        return;
    army.updateStrengthAndNote();
    WorldObserver* observer = WorldObserver::current();
    if (!observer)
        return;
    if (army.isGarrison())
        observer->onArmyChanged(&army);
    else
        observer->onArmyUnitsChanged(&army);
}

}  // namespace

// A refused unit is destroyed with the parameter. A quiet add also leaves strength_ and value_ as
// they were until updateStrength runs.
bool Army::addUnit(std::unique_ptr<UnitLite> unit, bool quiet)
{
    if (!unit || units_.size() >= kMaxUnits)
        return false;
    units_.push_back(std::move(unit));
    updateMovementAllowance();
    if (!quiet)
        reportUnitsChanged(*this);
    return true;
}

// The unit outlives the report and is deleted only after it. With deleteIt the result is null,
// just as for a unit that is not in this army.
std::unique_ptr<UnitLite> Army::removeUnit(UnitLite* unit, UnitRemoval removal)
{
    auto at = std::find_if(units_.begin(), units_.end(), [&](const auto& u) { return u.get() == unit; });
    if (!unit || at == units_.end())
        return nullptr;
    std::unique_ptr<UnitLite> removed = std::move(*at);
    units_.erase(at);
    updateMovementAllowance();
    if (removal.notify)
        reportUnitsChanged(*this);
    if (removal.deleteIt)
        removed.reset();
    return removed;
}

void Army::clearUnits(bool notify)
{
    units_.clear();
    updateMovementAllowance();
    if (notify)
        reportUnitsChanged(*this);
}

// Hands the units over without a report; the movement allowance and the strength keep their former
// values.
std::vector<std::unique_ptr<UnitLite>> Army::releaseUnits()
{
    std::vector<std::unique_ptr<UnitLite>> released = std::move(units_);
    units_.clear();
    return released;
}

// Unless startNow is set, refilling costs the turn: movement drops to 0, and FlagRefilled stays
// until the next startTurn.
void Army::refill(bool startNow)
{
    int added = 0;
    for (const auto& unit : units_) {
        added += int(UnitLite::kMaxMen) - int(unit->men);
        unit->men = UnitLite::kMaxMen;
    }
    WorldReport::menChanged({WorldReport::Men::Refilled, this, added});
    if (startNow) {
        startTurn();
    } else {
        movementLeft_ = 0;
        flags_ |= FlagRefilled;
    }
}

// A unit of one man is spared, so no unit is lost this way: 1, 4 and 10 men become 1, 3 and 9, and
// -2 is reported.
void Army::loseOneManPerUnit()
{
    int lost = 0;
    for (const auto& unit : units_)
        if (unit->men > 1) {
            --unit->men;
            ++lost;
        }
    WorldReport::menChanged({WorldReport::Men::Bankrupt, this, -lost});
}

unsigned Army::missingMen() const
{
    unsigned missing = 0;
    // The cap makes a unit above kMaxMen count as 0 missing; a negative difference would distort
    // the unsigned sum.
    for (const auto& unit : units_)
        missing += UnitLite::kMaxMen - std::min(unit->men, UnitLite::kMaxMen);
    return missing;
}

bool Army::hasRealUnits() const
{
    return std::any_of(units_.begin(), units_.end(), [](const auto& u) {
        return u->type != UnitLite::kEmptySlot && u->type != UnitLite::kPlaceholder;
    });
}

size_t Army::realUnitCount() const
{
    return size_t(std::count_if(units_.begin(), units_.end(), [](const auto& u) { return u->isCounted(); }));
}

// Lasts until startTurn, which clears the flag and gives the movement back. Only a human player's
// army is remembered as the last finished.
void Army::finishTurn()
{
    flags_ |= FlagTurnFinished;
    movementLeft_ = 0;
    if (services_.players.isHumanKey(owner()))
        services_.armies.setLastFinishedArmy(owner_, this);
}

// A unit without a cost row adds nothing, and the total is cut to its low 16 bits.
uint16_t Army::upkeep() const
{
    const CitiesManager& cities = services_.cities;
    uint32_t sum = 0;
    for (const auto& unit : units_)
        if (const UnitCost* cost = cities.unitCostRow(unit->type))
            sum += cost->gold;
    return uint16_t(sum & 0xFFFF);
}

// A unit of value 12 with 5 men adds 12 * 5 / 10 = 6 to strength_ but the full 12 to value_, so
// losses of men lower only the strength.
void Army::updateStrength()
{
    const ArmiesManager& armies = services_.armies;
    strength_ = 0;
    value_ = 0;
    for (const auto& unit : units_) {
        const float value = armies.unitValue(unit->type, ArmiesManager::experienceTier(unit->experience));
        strength_ += value * float(unit->men) / 10.0f;
        value_ += value;
    }
}

// A garrison's strength is computed too, but it is not passed on to the owning player.
void Army::updateStrengthAndNote()
{
    updateStrength();
    if (!isGarrison())
        if (Player* owner = services_.players.playerById(ownerIndex()))
            owner->noteArmyStrength(*this);
}

int Army::strongestUnitClass() const
{
    const ArmiesManager& armies = services_.armies;
    // Remains the result when the army is empty or no unit has a value above 0.
    int current = ArmiesManager::kNoClass;
    float best = 0;
    for (const auto& unit : units_) {
        const int unitClass = ArmiesManager::unitClassOfType(unit->type);
        if (unitClass == current)
            continue;
        const float value = armies.unitValue(unit->type, ArmiesManager::experienceTier(unit->experience));
        if (value > best) {
            best = value;
            current = unitClass;
        }
    }
    return current;
}

// Moves only the army's side of the link and its figure; ArmiesManager sets the node's army link.
// Without a view just node_ is stored, and setView attaches the figure later.
void Army::attachTo(HexNode* node)
{
    if (node == node_)
        return;
    if (node_ && view_)
        node_->detachRenderable(view_);
    node_ = node;
    if (node_ && view_)
        node_->attachRenderable(view_);
}

void Army::setView(ArmyView* view)
{
    if (view == view_)
        return;
    if (node_ && view_)
        node_->detachRenderable(view_);
    view_ = view;
    if (node_ && view_)
        node_->attachRenderable(view_);
}

void Army::notifyMapChanged()
{
    // view_ is tested again below because the maker may leave the army without a view.
    if (!view_ && viewMaker)
        viewMaker(*this);
    if (view_)
        view_->onArmyChanged();
}

void Army::showAttackTarget(bool on)
{
    if (view_)
        view_->onAttackTarget(on);
}

void Army::setViewMaker(ViewMaker maker) { viewMaker = maker; }

// The low byte is the column and the high byte the row: 0x0A1F is column 31, row 10. The node link
// does not follow by itself.
void Army::setPosition(uint16_t position)
{
    column_ = uint8_t(position & 0xFF);
    row_ = uint8_t(position >> 8);
}

// Reports nothing, and a unit that finds the army full is silently dropped. The unit must not be
// null, since updating the allowance reads its type.
void Army::restoreUnit(std::unique_ptr<UnitLite> unit)
{
    if (units_.size() < kMaxUnits)
        units_.push_back(std::move(unit));
    updateMovementAllowance();
}

void Army::clearUnitsQuietly()
{
    units_.clear();
    updateMovementAllowance();
}

// At most two spies are kept, as many as record() saves; a third, a repeat or null is ignored.
void Army::addSpiedBy(Player* player)
{
    if (player && spiedBy_.size() < 2 && std::find(spiedBy_.begin(), spiedBy_.end(), player) == spiedBy_.end())
        spiedBy_.push_back(player);
}

bool Army::isKnownTo(const Player* player) const
{
    const Player* owner = services_.players.playerByKey(this->owner());
    if (owner && owner->revealsArmiesTo(player))
        return true;
    return std::find(spiedBy_.begin(), spiedBy_.end(), player) != spiedBy_.end();
}

// With a limit of 3 the third call sets FlagArrived. A limit of 0 does not set it, and addArmy
// does not make such an army wait.
void Army::startTurn()
{
    movementLeft_ = movementAllowance_;
    flags_ &= uint8_t(~(FlagRefilled | FlagTurnFinished));
    if (GameModeSettings::instance()->isSandboxMode() && arrivalCounter_ < arrivalLimit_) {
        ++arrivalCounter_;
        if (arrivalCounter_ == arrivalLimit_)
            flags_ |= FlagArrived;
    }
}

// Units of classes 2, 1 and 0 move 12, 6 and 8, so the result is class 1. On a tie the earlier
// unit's class stays; an empty army gives kNoClass.
int Army::slowestUnitClass() const
{
    int slowest = ArmiesManager::kNoClass;
    uint8_t lowest = ArmiesManager::movementOfClass(slowest);
    for (const auto& unit : units_) {
        int unitClass = ArmiesManager::unitClassOfType(unit->type);
        if (unitClass != slowest && ArmiesManager::movementOfClass(unitClass) < lowest) {
            slowest = unitClass;
            lowest = ArmiesManager::movementOfClass(unitClass);
        }
    }
    return slowest;
}

// movementLeft_ is not touched, so a change of units counts from the next startTurn. An empty army
// gets 255.
uint8_t Army::updateMovementAllowance()
{
    movementAllowance_ = ArmiesManager::movementOfClass(slowestUnitClass());
    return movementAllowance_;
}

bool Army::decode(const uint8_t* bytes, size_t size, Record& record)
{
    return BitRecord::read(bytes, size, kRecordSize, record);
}

std::vector<uint8_t> Army::encode(const Record& record)
{
    return BitRecord::write(record, kRecordSize);
}

// Without a map the hex is not checked. read() relies on the owner test before it looks the player
// up.
bool Army::isValid(const Record& record, const HexMap* map, uint8_t playerCount, uint8_t)
{
    return record.ownerId < playerCount && (!map || map->nodeAt(record.column, record.row)) &&
           BitRecord::fault(record).empty();
}

// An empty vector means the army cannot be saved: its owner is not registered, it has too many
// units, or a field does not fit.
std::vector<uint8_t> Army::record() const
{
    const PlayersManager& players = services_.players;
    Record record;
    record.ownerId = players.idOfKey(owner());
    if (record.ownerId == PlayersManager::kNone || units_.size() > kMaxUnits)
        return {};
    record.refilled = flags_ & FlagRefilled;
    // Refilled takes precedence, since a refilled army has no movement left either. A partly used
    // allowance is not saved: read() gives such an army a full one.
    record.turnOver = ((flags_ & FlagTurnFinished) || movementLeft_ == 0) && !record.refilled;
    record.column = column_;
    record.row = row_;
    for (size_t i = 0; i < spiedBy_.size() && i < 2; ++i) {
        const uint8_t spy = players.humanIndexOf(spiedBy_[i]);
        record.spiedBy[i] = spy < players.humanPlayers().size() ? spy : RecordBits::kNoSpy;
    }
    for (size_t i = 0; i < units_.size(); ++i)
        record.units[i] = {uint8_t(units_[i]->type), units_[i]->experience, units_[i]->men};
    // A hex past the record's reach (column or row from 64 on) cannot be saved.
    return BitRecord::overflow(record).empty() ? encode(record) : std::vector<uint8_t>{};
}

// All checks come before the first change, so false leaves the army as it was. Flags other than
// refilled and finished are kept, and the strength is not recomputed.
bool Army::read(std::vector<uint8_t> buffer)
{
    Record record;
    PlayersManager& players = services_.players;
    if (!decode(buffer.data(), buffer.size(), record) || !isValid(record, services_.campaignMap(), players.playerCount(), 2))
        return false;

    // Set before the units, which are built with this owner.
    owner_ = players.playerById(GameData::PlayerId(record.ownerId))->tribeKey();
    flags_ &= uint8_t(~(FlagRefilled | FlagTurnFinished));
    if (record.refilled)
        flags_ |= FlagRefilled;
    if (record.turnOver)
        flags_ |= FlagTurnFinished;
    column_ = record.column;
    row_ = record.row;
    spiedBy_.clear();
    for (uint8_t spy : record.spiedBy)
        if (spy != RecordBits::kNoSpy)
            addSpiedBy(players.humanAt(spy));  // null (skipped) when it names no human
    units_.clear();
    // Placeholders are units of the army too: they come back where they were.
    for (const Record::Unit& unit : record.units)
        if ((UnitLite::isRealType(unit.type) || unit.type == UnitLite::kPlaceholder) && units_.size() < kMaxUnits)
            units_.push_back(std::make_unique<UnitLite>(owner_, unit.type, unit.experience, unit.men));
    // Must precede startTurn, which copies the allowance into movementLeft_.
    updateMovementAllowance();
    if (!(flags_ & (FlagRefilled | FlagTurnFinished)))
        startTurn();
    else
        movementLeft_ = 0;
    return true;
}
