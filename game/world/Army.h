// A campaign army of at most six units, or a city's garrison, with its 14-byte save record.
#pragma once
#include "game/framework/Serializable.h"
#include "game/ui/BannerRow.h"
#include "game/ui/ListItem.h"
#include "game/world/UnitLite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Player;

class Army : public IListItemCollection, public ListItem, public Serializable {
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
        struct Unit {
            uint8_t type = UnitLite::kEmptySlot;
            uint8_t experience = 0;
            uint8_t men = 0;
        };
        uint8_t ownerId = 0;
        bool refilled = false;
        bool turnOver = false;
        uint8_t column = 0;
        uint8_t row = 0;
        uint8_t spiedBy[2] = {3, 3};
        Unit units[kMaxUnits];
    };
    // Reads a record; false when it is short.
    static bool decode(const uint8_t* bytes, size_t size, Record& record);
    // True when a record names registered players and holds units within their ranges.
    static bool isValid(const Record& record, uint8_t playerCount, uint8_t humanCount);

    Army(int owner, bool garrison, uint8_t arrivalLimit);

    const uint8_t* write(uint16_t& length) override;
    bool read(std::vector<uint8_t> buffer) override;
    uint16_t saveSize() const override { return kRecordSize; }

    int owner() const { return owner_; }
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
    // Appends a unit read from a save record; a seventh unit is deleted instead.
    void restoreUnit(std::unique_ptr<UnitLite> unit);
    // Deletes every unit without telling anyone (a garrison about to be read from a record).
    void clearUnitsQuietly();

    const std::vector<Player*>& spiedBy() const { return spiedBy_; }
    // Appends the player unless present (at most two are kept).
    void addSpiedBy(Player* player);
    bool isKnownTo(const Player* player) const;

    // Movement left = allowance, the refilled and finished marks cleared; in sandbox mode the
    // arrival counter counts up to its limit and marks the army arrived there.
    void startTurn();
    // Recomputes the allowance from the slowest unit class; returns it.
    uint8_t updateMovementAllowance();
    // The class of the slowest unit: 100 (movement 255) without real units.
    int slowestUnitClass() const;

    // The army's row in the cards' lists (ListRows.cpp): a banner with its name; and its units as
    // the rows of a unit grid, in unit order.
    std::vector<ListItem*>& items() override;
    void setVisibleFlag(bool flag) override;
    void activate() override {}
    void addToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, void* context, void* owner,
                    RowCallback rowCallback) override;
    void addToRenderLayer(uint8_t, void*, void*, RowCallback) override {}
    void removeFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group) override;
    void removeFromRenderLayer(uint8_t) override {}
    void layout() override;
    const BannerRow& listRow() const { return listRow_; }

private:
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
    std::vector<ListItem*> unitRows_;
    BannerRow listRow_{*this};
};
