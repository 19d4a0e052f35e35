// A unit's row in the unit grids, and the rows of the units a screen shows: pictures drawn from the
// unit's data, the unit keeping its state and rules.
#pragma once
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ListItem.h"

#include <cstdint>
#include <map>
#include <memory>

struct UnitLite;

// 60 design units square: for a real unit its picture (from the unit pictures given; none
// without them), its men badge (Interface frame 4) and a bar of men / 10; an empty
// slot and a placeholder show nothing. Removal takes off whatever the add built.
class UnitRow : public ListItem {
public:
    static constexpr uint16_t kBadgeFrame = 4;

    UnitRow(const GameServices& services, UnitLite& unit);
    ~UnitRow() override;
    UnitRow(const UnitRow&) = delete;
    UnitRow& operator=(const UnitRow&) = delete;

    UnitLite& unit() const { return *unit_; }

    void activate() override;
    void addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures, RowCallback rowCallback) override;
    void removeFromRenderLayer(uint8_t layer) override;
    void layout() override;
    void placeCentred(float x, float y) override;
    void refresh() override { layout(); }
    // The portrait at alpha 180 when dimmed, 255 otherwise; the badge and the men bar vanish.
    void setHighlight(bool dimmed);
    // Whether the unit's type has a row picture.
    bool hasRowPicture() const;
    SpriteHandle* portrait() const { return portrait_.get(); }
    SpriteHandle* badge() const { return badge_.get(); }
    SpriteHandle* menBar() const { return menBar_.get(); }

private:
    GameServices services_;
    void placeRow(float left, float top);

    UnitLite* unit_;
    std::unique_ptr<SpriteHandle> portrait_;
    std::unique_ptr<SpriteHandle> menBar_;
    std::unique_ptr<SpriteHandle> badge_;
    RowCallback rowCallback_;
};

// One row per unit, made when first asked for: a unit that changes grid keeps its row and the
// pictures on it, as grids sharing these rows show.
class UnitRows {
public:
    explicit UnitRows(const GameServices& services) : services_(services) {}
    UnitRow& rowFor(UnitLite& unit);
    // The unit's row, or null when none was made.
    UnitRow* existing(const UnitLite& unit) const;

private:
    GameServices services_;
    std::map<const UnitLite*, std::unique_ptr<UnitRow>> rows_;
};
