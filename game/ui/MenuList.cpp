// Menu lists.
#include "game/ui/MenuList.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"

#include <algorithm>

MenuList::MenuList(const GameServices& services, IListItemCollection* collection, float x, float y, float height)
    : List(services, collection, x, y, height)
{
}

MenuList::~MenuList() = default;

void MenuList::createVisuals(uint8_t layer, std::unique_ptr<SpriteHandle> highlight,
                             const ListItem::RowCallback& rowCallback, Callback callback)
{
    releaseVisuals();
    site_.group = nullptr;
    site_.layer = layer;
    createInto(std::move(highlight), rowCallback, std::move(callback));
}

void MenuList::createCardVisuals(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group,
                                 std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback,
                                 Callback callback)
{
    releaseVisuals();
    site_.group = group;
    createInto(std::move(highlight), rowCallback, std::move(callback));
}

void MenuList::createInto(std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback,
                          Callback callback)
{
    callback_ = std::move(callback);
    marker_ = services_.atlases.createSprite(AtlasesManager::kInterface, markerFrame_);
    Toolkit::modulate(*marker_);
    Toolkit::setColour(*marker_, 0, 255, 0, 51);
    marker_->setVisible(false);
    attach(std::move(highlight), rowCallback, marker_.get());
}

void MenuList::releaseVisuals()
{
    if (!attached)
        return;
    detach(marker_.get());
    marker_.reset();
}

void MenuList::setRowMarked(bool marked)
{
    markerActive_ = marked;
    placeHighlight();
}

void MenuList::placeHighlight()
{
    if (highlight_ && !focused_)
        highlight_->setVisible(false);
    else
        List::placeHighlight();
    if (!marker_)
        return;
    if (markerActive_ && chosen_ < count() && chosen_ >= first_ && chosen_ <= lastVisible()) {
        const ListItem* row = collection_->items()[chosen_];
        marker_->moveTo(row->x, row->y);
        marker_->setVisible(true);
    } else {
        marker_->setVisible(false);
    }
}

void MenuList::setAlpha(float alpha)
{
    // The group's pulse, held at kLitLow where it would fade lower: the lit row never fades into
    // the rows beside it.
    if (highlight_)
        Toolkit::setWhiteAlpha(*highlight_, std::max(alpha, kLitLow));
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    scrollTimer_ += timer ? timer->frameDelta() : 0.0f;
}

void MenuList::setFocused(bool focused)
{
    focused_ = focused;
    placeHighlight();
}

void MenuList::activate()
{
    chosen_ = selected_ < count() ? selected_ : kNone;
    markerActive_ = 1;
    ListItem* row = selectedItem();
    if (row && marker_)
        marker_->moveTo(row->x, row->y);
    // From a copy: the callback may delete the list.
    if (const Callback run = callback_)
        run(row);
}

bool MenuList::hitTest(float px, float py) const
{
    const LayersManager& layers = services_.layers;
    const bool bar = scrolls();
    const float right = x_ + rowWidth() + (bar ? layers.designX(40.0f) : 0.0f);
    const float margin = bar ? layers.designY(18.0f) : 0.0f;
    return x_ <= px && px <= right && y_ - margin <= py && py <= y_ + height_ + margin;
}

void MenuList::pointerMove(float px, float py)
{
    // A press that is not on the list (the group hands presses only to the widget under them)
    // must not drag its rows from an earlier press's start.
    if (services_.input.leftPressed())
        rowDrag_ = 0;
    // Left where it was when the screen came up, the pointer has no hover point and lights no row.
    if (!services_.input.hoverPoint())
        return;
    if (pointerFrozen_) {
        if (px == frozenX_ && py == frozenY_)
            return;
        pointerFrozen_ = 0;
    }
    const int i = visibleRowAt(px, py);
    if (i < 0 || i == selected_)
        return;
    services_.sounds.playEffect(SoundEffect::Hover);
    moveSelection(i);
    collection_->items()[size_t(i)]->setSelected(true);
}

void MenuList::press(float px, float py, bool held)
{
    pressRowsOrControls(px, py, held);
    keepSelectionInWindow();
}

void MenuList::pressRowsOrControls(float px, float py, bool held)
{
    pressed_ = 0;
    if (held) {
        if (arrowHeld_)
            return;
        if (rowDrag_ && span_ < count())
            dragRows(py);
        else
            dragBar(px, py, 10.0f);
        const int i = visibleRowAt(px, py);
        pressed_ = i >= 0 && i == selected_;
        return;
    }
    rowDrag_ = 0;
    arrowHeld_ = 0;
    if (inRowArea(px, py)) {
        rowDrag_ = 1;
        dragStartY_ = py;
        dragStartFirst_ = first_;
    }
    if (const int i = visibleRowAt(px, py); i >= 0) {
        // A row the pointer did not light first (it rested, or the keys moved the light) is lit by
        // the press, and the release starts it: a click on a row is one click.
        if (i != selected_) {
            moveSelection(i);
            collection_->items()[size_t(i)]->setSelected(true);
        }
        pressed_ = 1;
        return;
    }
    rowDrag_ = 0;
    if (!pressArrow(px, py))
        dragBar(px, py, 10.0f);
}

bool MenuList::stepSelection(int step)
{
    const int next = selected_ < count() ? int(selected_) + step : 0;
    if (next < 0 || next >= int(count()))
        return false;
    select(uint8_t(next));
    const GInputManager& input = services_.input;
    pointerFrozen_ = 1;
    frozenX_ = input.pointerPosition.x;
    frozenY_ = input.pointerPosition.y;
    return true;
}

void MenuList::onAction(uint8_t action)
{
    const uint8_t firstBefore = first_;
    if (InputAction(action) == InputAction::WheelBack)
        scrollDown();
    else if (InputAction(action) == InputAction::WheelForward)
        scrollUp();
    else
        return;
    const GInputManager& input = services_.input;
    pointerFrozen_ = 1;
    frozenX_ = input.pointerPosition.x;
    frozenY_ = input.pointerPosition.y;
    // The wheel turns under the pointer: the row the rows slid under it is the one lit, described
    // and started by a click there.
    const int under = first_ != firstBefore && input.pointerInside ? visibleRowAt(frozenX_, frozenY_) : -1;
    if (under >= 0 && under != selected_) {
        moveSelection(under);
        collection_->items()[size_t(under)]->setSelected(true);
        return;
    }
    keepSelectionInWindow();
}

void MenuList::keepSelectionInWindow()
{
    // The selection stays as the rows slide (under the wheel, the arrows or a drag), but never out
    // of the window: a row scrolled past the edge hands it to the edge row, so that what the
    // highlight marks, the row's callback shows and Enter takes is a row the player sees.
    if (selected_ >= count())
        return;
    const int edge = std::clamp(int(selected_), int(first_), lastVisible());
    if (edge != int(selected_))
        select(uint8_t(edge));
}
