// The vertical scrolling list of screens and cards: rows of a collection in a window of whole rows,
// a pulsing highlight on the selected row, two arrow buttons, a drag bar, wheel and drag scrolling.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Scene2D.h"
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ListItem.h"
#include "game/ui/ShapeSite.h"
#include "game/ui/TexButton.h"

#include <cstdint>
#include <memory>

// Positions are camera units. The row pitch H and width W are the first row's h and w. Row
// indexes are bytes: at most 255 rows are shown, 255 means none.
//
// The owner calls, each frame while attached: update (which alone advances the scroll timer, so a
// list whose owner never calls it never scrolls by the arrows or the wheel, only by dragging), then
// onHover with the pointer, then handleKeys; when that is true nothing else of the list runs this
// frame; then onPress or onDrag for the left button. Row callbacks run last in every operation that
// runs one, so they may delete the list.
//
// The thumb runs from the track's top to the down arrow's top: the arrow, which stands over the
// track's foot, is never hidden under it.
//
// Besides what callers must keep (the rows there at construction, in the same number), a list
// holds up with no rows (nothing is shown, nothing can be selected), rows of no height (every row
// in the window, nothing to drag) and a window lower than one row (every row visible).
class List {
public:
    static constexpr uint8_t kNone = 255;
    static constexpr uint16_t kTrackFrame = 41, kArrowFrame = 42, kThumbFrame = 43;
    static constexpr float kScrollInterval = 100.0f;
    static constexpr float kLowAlpha = 0.2f, kHighAlpha = 0.8f, kPulseRate = 0.0015f;

    // Builds the arrow buttons; the stored height is the height cut down to whole rows.
    List(const GameServices& services, IListItemCollection* collection, float x, float y, float height);
    virtual ~List();
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Rows (given the row callback), track, highlight (the list's from now on), the arrows and the
    // thumb onto the layer; the bar and arrows show only when there are more rows than the window.
    void attachToRenderLayer(uint8_t layer, std::unique_ptr<SpriteHandle> highlight,
                             const ListItem::RowCallback& rowCallback);
    // The same into the scene group, the arrows' captions at 0.7 × 0.7.
    void attachToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, std::unique_ptr<SpriteHandle> highlight,
                       const ListItem::RowCallback& rowCallback);
    // Rows deselected and removed; arrows detached; highlight, track and thumb deleted. The
    // selected index and the first row stay.
    void detachFromRenderLayer();
    void detachFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group);
    bool isAttached() const { return attached; }

    // Per frame: the highlight takes the pulse, which then moves on; the scroll timer advances.
    void update();
    // Selects the visible row under the pointer (sound 0 on a change), every frame it rests there;
    // nothing while the pointer stays where the last wheel step froze it, nor while it has no
    // hover point (GInputManager::hoverPoint).
    void onHover(float x, float y);
    // The wheel: one row per step at most every 100 ms; true when a wheel action was pressed this
    // frame, even when the step was refused.
    bool handleKeys();
    // A press (held false: selects the row hit, or marks reselected when it was the selected one;
    // clicks an arrow; else the bar) or a continued hold (drags the rows when the press began on
    // them, else the bar). True when the list used it.
    bool onPress(float x, float y, bool held);
    // Whether (x, y) is on one of the arrows (an owner that drags the bar while the button is held
    // leaves a hold that began there to the arrow).
    bool onArrow(float x, float y) const;
    // On the bar (shown or not): the window follows the pointer. True when there.
    bool onDrag(float x, float y);
    // Row n becomes the selected one and is scrolled into view; an index past the rows changes
    // nothing.
    void select(uint8_t n);
    ListItem* selectedItem() const;

    // One row each way, at most one every 100 ms; the arrows' callbacks.
    void scrollUp();
    void scrollDown();
    void layoutRows();
    virtual void placeHighlight();

    uint8_t span() const { return span_; }
    uint8_t first() const { return first_; }
    uint8_t selectedIndex() const { return selected_; }
    float height() const { return height_; }
    // The right edge of what the list draws: its rows, or the bar and arrows beside them.
    float right() const;
    float x() const { return x_; }
    float y() const { return y_; }
    bool reselected() const { return reselected_ != 0; }
    float scrollTimer() const { return scrollTimer_; }
    float highlightAlpha() const { return highlightAlpha_; }
    // The number of rows the list shows (at most 255).
    uint8_t count() const;
    // More rows than the window holds.
    bool scrolls() const;
    TexButton* upButton() const { return up_.get(); }
    TexButton* downButton() const { return down_.get(); }
    SpriteHandle* track() const { return track_.get(); }
    SpriteHandle* thumb() const { return thumb_.get(); }
    SpriteHandle* highlight() const { return highlight_.get(); }

protected:
    // The steps of both attaches; a marker (MenuList's) goes between the highlight and the arrows.
    void attach(std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback, SpriteHandle* marker);
    void detach(SpriteHandle* marker);
    // The row pitch and width.
    float rowHeight() const;
    float rowWidth() const;
    // The last visible index, within the rows.
    int lastVisible() const;
    // The first visible row (in index order) containing the point; -1 for none.
    int visibleRowAt(float px, float py) const;
    // The press's row area: the rows, 10 vertical design units more above and below, and the bar
    // beside them while it shows.
    bool inRowArea(float px, float py) const;
    // A held press that began on the rows: the window follows the pointer.
    void dragRows(float py);
    // onDrag with the bar area reaching barRight horizontal design units right of the track.
    bool dragBar(float px, float py, float barRight);
    // A press on an arrow clicks it, and the hold that follows is the arrow's: true when one was
    // hit. The down arrow's top reaches into the bar's area, where a hold would otherwise drag the
    // bar, and a click's few frames held would take the list to its end.
    bool pressArrow(float px, float py);
    void setFirst(int first);
    // Deselects the selected row (no callback), selects index i without activating it yet.
    void moveSelection(int i);

    GameServices services_;
    IListItemCollection* collection_;
    std::unique_ptr<TexButton> up_;
    std::unique_ptr<TexButton> down_;
    float scrollTimer_ = 0.0f;
    std::unique_ptr<SpriteHandle> thumb_;
    std::unique_ptr<SpriteHandle> track_;
    std::unique_ptr<SpriteHandle> highlight_;
    float x_;
    float y_;
    float height_ = 0.0f;
    uint8_t reselected_ = 0;
    uint8_t rowDrag_ = 0;
    uint8_t arrowHeld_ = 0;  // the press being held began on an arrow
    float dragStartY_ = 0.0f;
    uint8_t dragStartFirst_ = 0;
    uint8_t span_ = 0;
    uint8_t first_ = 0;
    uint8_t selected_ = kNone;
    ShapeSite site_;
    bool attached = false;
    float highlightAlpha_ = kHighAlpha;
    float pulseStep_ = kHighAlpha;
    uint8_t pointerFrozen_ = 0;
    float frozenX_ = 0.0f;
    float frozenY_ = 0.0f;
    // The column of the arrows and the bar.
    float controlsX_ = 0.0f;
};
