// One unit of an army or a garrison: owner, unit type, experience and men; also a row of the unit
// grids.
#pragma once
#include "game/data/Tribes.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ListItem.h"

#include <cstdint>
#include <memory>

struct UnitTypeStats;

struct UnitLite : public ListItem {
    static constexpr int kNobody = GameData::kNoTribe;  // owner of a cleared unit
    static constexpr int kEmptySlot = 29;
    static constexpr int kPlaceholder = 30;
    static constexpr uint8_t kMaxExperience = 20;
    static constexpr uint8_t kMaxMen = 10;

    UnitLite(int owner, int type, uint8_t experience, uint8_t men);
    // Copies the unit, not its row's pictures: the copy is on no layer.
    UnitLite(const UnitLite& other);
    UnitLite& operator=(const UnitLite&) = delete;
    ~UnitLite() override;

    int owner;
    int type;  // 0 to 27; 29 an empty slot; 30 a placeholder without a picture
    uint8_t experience;
    uint8_t men;

    // Types a saved unit may carry: a real unit, an empty slot or a placeholder.
    static bool isSavedType(uint32_t type) { return type <= 27 || type == 29 || type == 30; }
    // A unit type 0 to 27 (not an empty slot, a placeholder or anything else).
    static bool isRealType(int type) { return type >= 0 && type <= 27; }
    // The experience at which a tier begins: 2 for tier 1, 5 for tier 2, else 0.
    static uint8_t experienceThreshold(int tier);

    // 0 for experience 0-1, 1 for 2-4, 2 from 5 on.
    int experienceTier() const;
    // Experience + n, at most 20.
    void addExperience(uint8_t n);
    // The type's statistics with the bonuses, then the experience tier, applied.
    UnitTypeStats stats(uint8_t all, uint8_t defence, uint8_t attack) const;
    // Value at its tier x men / 10.
    float strength() const;
    // Takes the row off the layer (unless 255) and leaves an empty slot of nobody.
    void clear(uint8_t layer);
    // The portrait at alpha 180 when dimmed, 255 otherwise; the badge and the men bar vanish.
    void setHighlight(bool dimmed);

    // The row (ListRows.cpp), 60 design units square: for a real unit its picture (from the
    // ArmySpriteProvider given as context; none without one), its men badge (Interface frame 4) and
    // a bar of men / 10; an empty slot and a placeholder show nothing. Removal takes off whatever
    // the add built.
    static constexpr uint16_t kBadgeFrame = 4;
    void activate() override;
    void addToRenderLayer(uint8_t layer, void* context, RowCallback rowCallback) override;
    void removeFromRenderLayer(uint8_t layer) override;
    void layout() override;
    void placeCentred(float x, float y) override;
    void refresh() override { layout(); }
    // Whether a unit of this type has a row picture.
    bool hasRowPicture() const { return type != kEmptySlot && type != kPlaceholder; }
    SpriteHandle* portrait() const { return portrait_.get(); }
    SpriteHandle* badge() const { return badge_.get(); }
    SpriteHandle* menBar() const { return menBar_.get(); }

private:
    void placeRow(float left, float top);

    std::unique_ptr<SpriteHandle> portrait_;
    std::unique_ptr<SpriteHandle> menBar_;
    std::unique_ptr<SpriteHandle> badge_;
    RowCallback rowCallback_;
};
