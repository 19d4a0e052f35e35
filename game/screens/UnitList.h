// The grid of an army's unit slots, three to a row, with a selected and a hovered slot and a marker
// on each.
#pragma once
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/screens/UnitRow.h"
#include "game/ui/ListItem.h"

#include <cstdint>
#include <memory>

class Army;
struct UnitLite;

// Slot i stands at (x + (i mod 3) × 123 pixels, y, plus 138 pixels from slot 3 on), in camera
// units from the given pixels. Every operation on an army without units does nothing and finds no
// slot. Row callbacks run last, so they may delete the list.
class UnitList {
public:
    static constexpr uint8_t kNone = 255;
    static constexpr int kColumnStep = 123, kRowStep = 138;

    // Places the slots (layout); nothing selected or hovered, no markers. The rows are the given
    // ones (grids whose units change places share them) or the list's own.
    UnitList(const GameServices& services, Army* army, float x, float y, UnitRows* rows = nullptr);
    virtual ~UnitList();
    UnitList(const UnitList&) = delete;
    UnitList& operator=(const UnitList&) = delete;

    // Every unit row onto the layer (drawn with the owner's unit pictures), then the two markers
    // (the list's from now on), placed.
    void addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures,
                          std::unique_ptr<SpriteHandle> selectionMarker, std::unique_ptr<SpriteHandle> hoverMarker,
                          const ListItem::RowCallback& rowCallback);
    // Every row unhovered and off the layer; the markers off it and deleted.
    void removeFromRenderLayer();
    // Places the slots and clears all selection; the markers follow (both hidden).
    void layout();
    // The first slot under the point becomes selected and hovered and is activated; false when none.
    bool onPress(float x, float y);
    // The first slot under the point becomes hovered; its unit, or null (hovered then stays), as
    // while the pointer has no hover point (GInputManager::hoverPoint).
    UnitLite* onHover(float x, float y);
    // Slot n hovered and activated; past the slots, none hovered.
    void setHovered(uint8_t n);
    void clearSelection();
    void clear();
    UnitLite* selectedUnit();
    bool hasSelection() const { return selected_ != kNone; }
    void placeMarkers();
    // The latches the owner reads and clears; the list never sets them itself.
    bool takeFocusToNext();
    bool takeFocusToPrevious();

    // Slot i's row, made from the army's unit i.
    UnitRow* row(size_t i) const;
    // The unit's row when the list made one.
    UnitRow* existingRow(const UnitLite& unit) const { return rows_->existing(unit); }

    uint8_t selectedIndex() const { return selected_; }
    uint8_t hoveredIndex() const { return hovered_; }
    uint8_t layer() const { return layer_; }
    SpriteHandle* selectionMarker() const { return selectionMarker_.get(); }
    SpriteHandle* hoverMarker() const { return hoverMarker_.get(); }
    uint8_t nextFocusLatch = 0;
    uint8_t previousFocusLatch = 0;

private:
    GameServices services_;
    size_t slotCount() const;
    UnitRow* slot(size_t i) const { return row(i); }
    void placeMarker(SpriteHandle* marker, uint8_t index) const;

    std::unique_ptr<UnitRows> ownRows_;
    UnitRows* rows_;
    std::unique_ptr<SpriteHandle> selectionMarker_;
    std::unique_ptr<SpriteHandle> hoverMarker_;
    uint8_t layer_ = kNone;
    Army* army_;
    float x_;
    float y_;
    uint8_t selected_ = kNone;
    uint8_t hovered_ = kNone;
};
