// A campaign army of at most six units, or a city's garrison, with its 14-byte save record.
#pragma once
#include "game/data/Tribes.h"
#include "game/framework/Serializable.h"
#include "game/world/RecordBits.h"
#include "game/world/UnitLite.h"
#include "game/world/WorldServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ArmyView;
class HexMap;
class HexNode;
class Player;

class Army : public Serializable {
public:
    static constexpr uint16_t kRecordSize = 14;
    static constexpr size_t kMaxUnits = 6;
    static constexpr uint8_t kNoPosition = 255;

    enum Flags : uint8_t {
        FlagGarrison = 1 << 0,
        FlagRefilled = 1 << 1,
        FlagTurnFinished = 1 << 2,
        FlagInGroup = 1 << 4,
        FlagArrived = 1 << 5,
    };

    // What the save record holds; spied-by entries are positions in the human list, 3 for none.
    struct Record {
        using Unit = RecordBits::Unit;
        uint8_t ownerId = 0;
        bool refilled = false;
        bool turnOver = false;
        uint8_t column = 0;
        uint8_t row = 0;
        uint8_t spiedBy[2] = {3, 3};
        Unit units[kMaxUnits];

        template <class V, class R>
        static void describe(V& v, R& r)
        {
            v.field(RecordBits::kOwner, r.ownerId);
            v.field({"refilled", 1}, r.refilled);
            v.field({"turn over", 1}, r.turnOver);
            v.field({"column", 6}, r.column);
            v.field({"row", 6}, r.row);
            v.each(RecordBits::kSpiedBy, r.spiedBy);
            v.parts(r.units);
        }
    };
    // Reads a record; false when it is short.
    static bool decode(const uint8_t* bytes, size_t size, Record& record);
    static std::vector<uint8_t> encode(const Record& record);
    // True when a record's owner is a registered player, its hex lies on the campaign's map (when
    // one is built: `map`, else null) and every unit place keeps its experience and men within
    // their ranges. Unit types that are no unit (28, 29, 31) and spied-by entries naming no human
    // are read as none; a placeholder (30) is read as one.
    static bool isValid(const Record& record, const HexMap* map, uint8_t playerCount, uint8_t humanCount);

    // Its rules reach the registries given (by default the game's).
    Army(int owner, bool garrison, uint8_t arrivalLimit, const WorldServices& services = WorldServices::fromSingletons());
    // Its view, if any, hears that the army goes.
    ~Army() override;
    Army(const Army&) = delete;
    Army& operator=(const Army&) = delete;

    std::vector<uint8_t> record() const override;
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    // What the army keeps that its save record does not: the movement left, the arrival count,
    // every flag, the measured strength and value, and its creation serial (which orders the
    // computer players' lists of armies).
    struct WorkingState {
        uint8_t movementLeft = 0;
        uint8_t arrivalCounter = 0;
        uint8_t flags = 0;
        float strength = 0.0f;
        float value = 0.0f;
        uint64_t serial = 0;
        bool operator==(const WorkingState&) const = default;
    };
    WorkingState workingState() const;
    // Puts the state back; the garrison flag stays the army's own.
    void restoreWorkingState(const WorkingState& state);
    // The serial the last army made took; the next takes the one after. Put back with the armies'
    // own serials, it numbers the armies made later as they were numbered before.
    static uint64_t lastSerial();
    static void restoreLastSerial(uint64_t serial);
    GameData::TribeKey owner() const { return GameData::TribeKey(owner_); }
    void setOwner(int owner) { owner_ = owner; }
    uint8_t flags() const { return flags_; }
    bool isGarrison() const { return flags_ & FlagGarrison; }
    uint8_t column() const { return column_; }
    uint8_t row() const { return row_; }
    // Column in the low byte, row in the high byte.
    uint16_t position() const { return uint16_t(column_ | (row_ << 8)); }
    void setPosition(uint16_t position);
    uint8_t movementAllowance() const { return movementAllowance_; }
    uint8_t movementLeft() const { return movementLeft_; }
    uint8_t arrivalLimit() const { return arrivalLimit_; }
    uint8_t arrivalCounter() const { return arrivalCounter_; }
    const std::string& name() const { return name_; }

    const std::vector<std::unique_ptr<UnitLite>>& units() const { return units_; }
    size_t unitCount() const { return units_.size(); }
    // Appends a unit read from a save record; a seventh unit is deleted instead.
    void restoreUnit(std::unique_ptr<UnitLite> unit);
    // Deletes every unit without telling anyone (a garrison about to be read from a record).
    void clearUnitsQuietly();

    const std::vector<Player*>& spiedBy() const { return spiedBy_; }
    // Appends the player unless present (at most two are kept).
    void addSpiedBy(Player* player);
    bool isKnownTo(const Player* player) const;
    bool isVisibleTo(const Player* player) const { return isKnownTo(player); }

    // Movement left = allowance, the refilled and finished marks cleared; in sandbox mode the
    // arrival counter counts up to its limit and marks the army arrived there.
    void startTurn();
    void startTurnIf(bool flag)
    {
        if (flag)
            startTurn();
    }
    // Recomputes the allowance from the slowest unit class; returns it.
    uint8_t updateMovementAllowance();
    // The class of the slowest unit: 100 (movement 255) without real units.
    int slowestUnitClass() const;

    void setName(std::string name) { name_ = std::move(name); }
    // The owner's registry index (255 when the owner has no player).
    GameData::PlayerId ownerIndex() const;
    // Appends the unit and recomputes the allowance, movement left kept; unless quiet or in a
    // single battle the AI is told. A seventh unit is deleted: false.
    bool addUnit(std::unique_ptr<UnitLite> unit, bool quiet);
    // What removeUnit does beside taking the unit out: delete it (else it is handed back), tell the
    // AI (outside a single battle).
    struct UnitRemoval {
        bool deleteIt = false;
        bool notify = false;
    };
    // Takes the unit out (nothing when it is not here) and recomputes the allowance.
    std::unique_ptr<UnitLite> removeUnit(UnitLite* unit, UnitRemoval removal);
    // Deletes every unit; the AI is told with notify.
    void clearUnits(bool notify);
    // Hands every unit over; the army is left empty.
    std::vector<std::unique_ptr<UnitLite>> releaseUnits();
    // Every unit back to 10 men; then the turn starts with startNow, else the army stays put this
    // turn (refilled mark, no movement).
    void refill(bool startNow);
    // Every unit with more than one man loses one.
    void loseOneManPerUnit();
    // The men the units lack to have 10 each.
    unsigned missingMen() const;
    // Some unit is a real one (not an empty slot or a placeholder).
    bool hasRealUnits() const;
    // The units that are real ones with men (not empty slots, placeholders or units without men).
    size_t realUnitCount() const;
    // Sets the finished mark and spends all movement; a human's army becomes its nation's last
    // finished army.
    void finishTurn();
    // Not finished, movement left, and some real unit to move (placeholders have no allowance).
    bool canMove() const { return !(flags_ & FlagTurnFinished) && movementLeft_ > 0 && hasRealUnits(); }
    void clearMovementLeft() { movementLeft_ = 0; }
    // Movement left less the cost, never below 0.
    void spendMovement(uint8_t cost) { movementLeft_ = movementLeft_ > cost ? uint8_t(movementLeft_ - cost) : 0; }
    // The sum of the units' base gold (no city, no discount, no scaling).
    uint16_t upkeep() const;
    // Strength = sum of unit value x men / 10; value = sum of unit values (by experience tier).
    void updateStrength();
    // After its units changed: updateStrength, and a field army's owner notes the strength
    // (Player::noteArmyStrength).
    void updateStrengthAndNote();
    float strength() const { return strength_; }
    float value() const { return value_; }

    // The AI's army groups: a ring of armies linked by their next.
    void joinGroupAsLast() { setGroupNext(nullptr); }
    void setGroupNext(Army* next)
    {
        flags_ |= FlagInGroup;
        groupNext_ = next;
    }
    Army* groupNext() const { return groupNext_; }
    // Creation order across the program's run: the AI orders armies by it, never by address.
    uint64_t serial() const { return serial_; }
    bool isInGroup() const { return flags_ & FlagInGroup; }
    void leaveGroup()
    {
        groupNext_ = nullptr;
        flags_ &= uint8_t(~FlagInGroup);
    }

    // The class of the unit of greatest value (100 without units): the map figure's class.
    int strongestUnitClass() const;

    // The hex the army stands on while the armies' map holds it, or null.
    HexNode* attachedNode() const { return node_; }
    // Stands on the node (null: off the map); its view goes along.
    void attachTo(HexNode* node);
    // What the campaign map shows of the army (not owned; null for none), attached where the army
    // stands.
    void setView(ArmyView* view);
    ArmyView* view() const { return view_; }
    // What the map shows of the army may have changed (its units, its owner): its view is told,
    // made first when the map asked for views of its armies.
    void notifyMapChanged();
    // The army's hex is the target of an attack (on) or no longer is: its view shows it.
    void showAttackTarget(bool on);
    // Makes the view of an army whose picture changes while it has none (null: none is made).
    using ViewMaker = void (*)(Army&);
    static void setViewMaker(ViewMaker maker);

private:
    WorldServices services_;
    uint8_t flags_ = 0;
    int owner_;
    std::string name_;
    uint8_t column_ = kNoPosition;
    uint8_t row_ = kNoPosition;
    uint8_t movementAllowance_ = 0;
    uint8_t movementLeft_ = 0;
    uint8_t arrivalLimit_;
    uint8_t arrivalCounter_ = 0;
    std::vector<std::unique_ptr<UnitLite>> units_;
    std::vector<Player*> spiedBy_;
    float strength_ = 0;
    float value_ = 0;
    HexNode* node_ = nullptr;
    ArmyView* view_ = nullptr;
    Army* groupNext_ = nullptr;
    uint64_t serial_;
};
