// The scrolling list as a menu widget: a List whose highlight shows while the list has the focus,
// with a chosen row marked in green and a callback when the list is activated.
#pragma once
#include "game/ui/IMenuWidget.h"
#include "game/ui/List.h"

// Construction, select, row layout, the throttled scroll steps, row and bar dragging are the
// List's. Differences: the pointer selects a row only when it comes onto it (a row's activate runs
// once per hover, not every frame); presses play no sound, select the row they land on and arm the
// list; the scroll timer advances only while the group hands the list its pulse (the
// pointer over it); a new press elsewhere ends an earlier press's row drag.
//
// The pointer lights the row under it only once it has moved since the screen came up; a wheel step
// that slides the rows lights the row now under the pointer (and runs its callback).
//
// The selected row never leaves the window: when an arrow or a drag scrolls it out, the
// row at the window's edge takes the selection (and runs its callback), so that the row lit, the
// row its callback describes and the row activating starts are one row the player sees. The lit
// row's pulse is held at kLitLow where the group's would fade lower, so that the row never fades
// into the rows beside it.
//
// The chosen row (the one selected when the list was last activated) and its marker survive a
// release and a new creation of the shapes.
class MenuList : public IMenuWidget, protected List {
public:
    static constexpr uint16_t kMarkerFrame = 19;
    // The lowest alpha of the selected row's highlight while the group pulses it.
    static constexpr float kLitLow = 0.3f;
    using List::kNone;
    // What activating the list does, with the data it needs; it gets the chosen row, null when the
    // list was activated with no row selected.
    using Callback = std::function<void(ListItem* chosen)>;

    MenuList(const GameServices& services, IListItemCollection* collection, float x, float y, float height);
    ~MenuList() override;

    // The marker's frame, for rows narrower than frame 19; kept for the next creation of the shapes.
    void useMarkerFrame(uint16_t frame) { markerFrame_ = frame; }
    // Rows (given rowCallback), track, highlight, marker, arrows and thumb onto the layer; the
    // callback is kept for activate.
    void createVisuals(uint8_t layer, std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback,
                       Callback callback);
    // The same into a card's scene group.
    void createCardVisuals(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group,
                           std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback,
                           Callback callback);
    // Rows deselected, unhovered and removed; arrows detached; track, thumb, highlight and marker
    // removed and deleted.
    void releaseVisuals();
    using List::right;
    using List::select;
    using List::selectedItem;
    // The row step places from the selected one (the first row when none is) becomes selected and
    // is scrolled into view, as the keys move it: the pointer resting over another row does not
    // take the selection back until it moves. False, and nothing changes, past either end.
    bool stepSelection(int step);
    uint8_t selectedIndex() const { return selected_; }
    // Shows the marker on the chosen row (when in the window), or hides it.
    void setRowMarked(bool marked);

    void setAlpha(float alpha) override;
    void setFocused(bool focused) override;
    bool isFocused() const override { return focused_ != 0; }
    // The selected row becomes the chosen one, then the callback.
    void activate() override;
    bool hitTest(float x, float y) const override;
    void pointerMove(float x, float y) override;
    void press(float x, float y, bool held) override;
    bool isArmed() const override { return pressed_ != 0; }
    // The wheel steps the window and lights the row then under the pointer, and hover freezes
    // where the pointer is; nothing else.
    void onAction(uint8_t action) override;
    bool takeFocusNext() override { return false; }
    bool takeFocusPrevious() override { return false; }
    int kind() const override { return ListKind; }

    void placeHighlight() override;

    uint8_t chosen() const { return chosen_; }
    bool markerActive() const { return markerActive_ != 0; }
    SpriteHandle* marker() const { return marker_.get(); }
    const List& list() const { return *this; }

private:
    // The press proper; press then keeps the selection in the window.
    void pressRowsOrControls(float x, float y, bool held);
    // A selected row outside the window hands the selection to the row at the window's edge.
    void keepSelectionInWindow();
    void createInto(std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback,
                    Callback callback);

    uint8_t pressed_ = 0;
    uint16_t markerFrame_ = kMarkerFrame;
    std::unique_ptr<SpriteHandle> marker_;
    uint8_t chosen_ = kNone;
    uint8_t markerActive_ = 0;
    uint8_t focused_ = 0;
    Callback callback_;
};
