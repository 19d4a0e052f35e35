// Unit grids.
#include "game/screens/UnitList.h"

#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/Army.h"
#include "game/world/UnitLite.h"

#include <algorithm>

// Maps slots to the army's units by index at each call, so nothing is cached but the selected and
// hovered indices. The rows come from a UnitRows store keyed by unit, shared or owned; ownRows_ is
// declared before rows_ because rows_ may take its pointer. Input methods first set the indices
// and row flags, then move the two markers, and run the row's callback last. After the army's
// units change, layout puts the rows in place again and drops both indices.
UnitList::UnitList(const GameServices& services, Army* army, float x, float y, UnitRows* rows)
    : services_(services), ownRows_(rows ? nullptr : std::make_unique<UnitRows>(services)), rows_(rows ? rows : ownRows_.get()), army_(army), x_(x),
      y_(y)
{
    layout();
}

UnitList::~UnitList() = default;

size_t UnitList::slotCount() const
{
    // The loops and index checks rest on this count, so a null army simply has no slots.
    return army_ ? std::min(army_->units().size(), Army::kMaxUnits) : 0;
}

UnitRow* UnitList::row(size_t i) const
{
    // Asking for a row may create it. If units swap places, slot i yields the other unit's row,
    // not the same row with new content.
    return i < slotCount() ? &rows_->rowFor(*army_->units()[i]) : nullptr;
}

void UnitList::addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures,
                                std::unique_ptr<SpriteHandle> selectionMarker, std::unique_ptr<SpriteHandle> hoverMarker,
                                const ListItem::RowCallback& rowCallback)
{
    layer_ = layer;
    for (size_t i = 0; i < slotCount(); ++i)
        slot(i)->addToRenderLayer(layer, unitPictures, rowCallback);
    selectionMarker_ = std::move(selectionMarker);
    hoverMarker_ = std::move(hoverMarker);
    services_.layers.addSprite(layer, selectionMarker_.get());
    services_.layers.addSprite(layer, hoverMarker_.get());
    placeMarkers();
}

void UnitList::removeFromRenderLayer()
{
    // kNone means not on a layer, which makes a second removal harmless.
    if (layer_ == kNone)
        return;
    for (size_t i = 0; i < slotCount(); ++i) {
        slot(i)->hovered = 0;
        slot(i)->removeFromRenderLayer(layer_);
    }
    LayersManager* layers = &services_.layers;
    // The layer may no longer exist; then the markers are only freed.
    if (layer_ < layers->layerCount()) {
        layers->removeSprite(layer_, selectionMarker_.get());
        layers->removeSprite(layer_, hoverMarker_.get());
    }
    selectionMarker_.reset();
    hoverMarker_.reset();
    layer_ = kNone;
}

void UnitList::layout()
{
    const LayersManager* layers = &services_.layers;
    for (size_t i = 0; i < slotCount(); ++i) {
        ListItem* row = slot(i);
        // Slot 4, for example, has column 4 % 3 = 1 and lies on the second line: 123 pixels right
        // of the origin and 138 below it.
        row->x = x_ + float(i % 3) * layers->toCameraX(kColumnStep);
        row->y = y_ + (i >= 3 ? layers->toCameraY(kRowStep) : 0.0f);
        row->layout();
        row->setSelected(false);
        row->hovered = 0;
    }
    selected_ = hovered_ = kNone;
    // Markers left on the old slots would stay drawn there.
    placeMarkers();
}

void UnitList::placeMarker(SpriteHandle* marker, uint8_t index) const
{
    if (!marker)
        return;
    // kNone is 255 and so lands in the hiding branch, as does an index whose unit has since left
    // the army.
    if (index < slotCount()) {
        marker->moveTo(slot(index)->x, slot(index)->y);
        marker->setVisible(true);
    } else {
        marker->setVisible(false);
    }
}

void UnitList::placeMarkers()
{
    placeMarker(selectionMarker_.get(), selected_);
    placeMarker(hoverMarker_.get(), hovered_);
}

bool UnitList::onPress(float px, float py)
{
    for (size_t i = 0; i < slotCount(); ++i) {
        ListItem* row = slot(i);
        if (!row->containsPoint(px, py))
            continue;
        selected_ = hovered_ = uint8_t(i);
        row->hovered = 1;
        placeMarkers();
        // The callback may delete the list, so the indices and markers are settled before it, and
        // no member is touched after it.
        row->activate();
        return true;
    }
    return false;
}

UnitLite* UnitList::onHover(float px, float py)
{
    // Left where it was when the screen or a card over it came up, the pointer has no hover point
    // and marks no unit.
    if (!services_.input.hoverPoint())
        return nullptr;
    for (size_t i = 0; i < slotCount(); ++i) {
        ListItem* row = slot(i);
        if (!row->containsPoint(px, py))
            continue;
        // Unlike a press, hovering neither selects the slot nor runs its callback.
        hovered_ = uint8_t(i);
        row->hovered = 1;
        placeMarkers();
        return army_->units()[i].get();
    }
    return nullptr;
}

void UnitList::setHovered(uint8_t n)
{
    // All flags are cleared first, so that at most one slot is left hovered.
    for (size_t i = 0; i < slotCount(); ++i)
        slot(i)->hovered = 0;
    if (n >= slotCount()) {
        hovered_ = kNone;
        placeMarkers();
        return;
    }
    hovered_ = n;
    slot(n)->hovered = 1;
    placeMarkers();
    slot(n)->activate();
}

void UnitList::clearSelection()
{
    // The index may be kNone or beyond a shrunken army, so it is checked before the row is
    // fetched. The hovered slot stays as it is.
    if (selected_ < slotCount())
        slot(selected_)->setSelected(false);
    selected_ = kNone;
    placeMarkers();
}

void UnitList::clear()
{
    if (slotCount() == 0)
        return;
    for (size_t i = 0; i < slotCount(); ++i) {
        slot(i)->hovered = 0;
        slot(i)->setSelected(false);
    }
    selected_ = hovered_ = kNone;
    placeMarkers();
}

UnitLite* UnitList::selectedUnit()
{
    return selected_ < slotCount() ? army_->units()[selected_].get() : nullptr;
}

bool UnitList::takeFocusToNext()
{
    // Reading the latch also resets it, so one request is answered with true once.
    return std::exchange(nextFocusLatch, 0) != 0;
}

bool UnitList::takeFocusToPrevious()
{
    return std::exchange(previousFocusLatch, 0) != 0;
}
