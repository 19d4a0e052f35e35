// The row interface of every scrolling list, and the interface of the objects that own such rows.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Scene2D.h"

#include <cstdint>
#include <functional>
#include <vector>

class ArmySpriteProvider;

// Lists read a row's rectangle, write its position and drive it only through the slots below;
// they never know what a row is nor delete one. Rows on render layers keep the callback they are
// added with and run it with themselves from activate; rows in scene groups (cities, armies,
// players in the cards) do nothing there.
//
// Order the lists keep: a row is added (to a group or a layer) before any layout; every row is laid
// out after the list writes its x and y, visible or not, and the rows of the visible window get
// setVisibleFlag (true), the others (false); a row leaving its list is deselected, and its hovered
// flag cleared, before it is removed.
class ListItem {
public:
    // What choosing a row does, with the data it needs; it gets the row itself.
    using RowCallback = std::function<void(ListItem* row)>;

    ListItem() = default;
    virtual ~ListItem() = default;

    virtual bool isSelectable() const { return true; }
    virtual bool isVisible() const { return visible; }
    virtual void setVisibleFlag(bool flag) { visible = flag; }
    // What happens when the row is chosen.
    virtual void activate() = 0;
    // Builds the row's shapes into the scene group. The row holds the reference it is passed only
    // for the call. By default it draws nothing there.
    virtual void addToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, ArmySpriteProvider* unitPictures,
                            RowCallback rowCallback);
    // Builds the row's shapes on the render layer and keeps the callback. The unit pictures are the
    // army sprites the list's owner hands its rows to draw units with (the unit rows), or null.
    virtual void addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures, RowCallback rowCallback) = 0;
    virtual void removeFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group);
    virtual void removeFromRenderLayer(uint8_t layer) = 0;
    // Moves the row's shapes to x, y.
    virtual void layout() = 0;
    // Centres the row's shapes on (x, y); for screens, never called by the lists.
    virtual void placeCentred(float x, float y);
    // Rebuilds what the row shows from its object; for screens, never called by the lists.
    virtual void refresh() {}

    // Selecting is activating: true runs activate, also on a row already selected. Runs it last,
    // so the row may be gone when this returns.
    void setSelected(bool flag);
    // Both edges inclusive: a row of width or height 0 holds only its edge line.
    bool containsPoint(float px, float py) const;

    // Camera units: top-left corner (written by the lists) and size (set by the row; the first
    // row's height is a list's row pitch).
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    uint8_t selected = 0;
    uint8_t hovered = 0;
    uint8_t visible = 0;
};

class IListItemCollection {
public:
    virtual ~IListItemCollection() = default;
    // The owner's rows; the lists ask again at every access, so the vector may be rebuilt between
    // calls as long as the count and the order stay.
    virtual std::vector<ListItem*>& items() = 0;
};
