// Scrolling lists.
#include "game/ui/List.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"

#include <algorithm>
#include <utility>

namespace {

float frameDelta()
{
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    return timer ? timer->frameDelta() : 0.0f;
}

// Arrow frame 42 points down; the up arrow shows it upside down.
std::unique_ptr<SpriteHandle> arrowSprite(AtlasesManager& atlases, bool up)
{
    std::unique_ptr<SpriteHandle> sprite = atlases.createSprite(AtlasesManager::kInterface, List::kArrowFrame);
    if (up)
        std::swap(sprite->node()->textureRect.top, sprite->node()->textureRect.bottom);
    return sprite;
}

}  // namespace

// The window height, the span and the arrow positions are worked out here from the rows the
// collection holds now, with the first row's size standing for all. With no rows, the height and
// the span are 0.
List::List(const GameServices& services, IListItemCollection* collection, float x, float y, float height)
    : services_(services), collection_(collection), x_(x), y_(y)
{
    const float rowH = rowHeight();
    // Whole rows; a window lower than one row keeps none and shows every row.
    const int rows = rowH > 0.0f && height > 0.0f ? int(height / rowH) : 0;
    height_ = float(rows) * rowH;
    // span_ is one less than the number of rows shown, so first_ + span_ is the last one. A height
    // of 200 with rows of 30 keeps 6 rows and a height of 180: 20 rows give a span of 5, 4 rows a
    // span of 3.
    const int byWindow = rows >= 1 ? std::min(rows - 1, 255) : 255;
    const int count = this->count();
    span_ = uint8_t(count > 0 ? std::min(byWindow, count - 1) : 0);

    controlsX_ = x + rowWidth() + services_.layers.designX(15.0f);
    const float arrowHalf = services_.atlases.frameSize(AtlasesManager::kInterface, kArrowFrame).x / 2.0f;
    up_ = std::make_unique<TexButton>(services_, controlsX_ - arrowHalf, y - services_.layers.designY(18.0f), nullptr,
                                      [this] { scrollUp(); });
    const float downY = y + height_ - services_.layers.designY(10.0f);
    down_ = std::make_unique<TexButton>(services_, controlsX_ - arrowHalf, downY, nullptr, [this] { scrollDown(); });
}

List::~List() = default;

float List::right() const
{
    float widest = 0.0f;
    for (uint16_t frame : {kTrackFrame, kArrowFrame, kThumbFrame})
        widest = std::max(widest, services_.atlases.frameSize(AtlasesManager::kInterface, frame).x);
    // The bar's pieces are centred on controlsX_, so half of the widest one reaches furthest
    // right.
    return std::max(x_ + rowWidth(), controlsX_ + widest / 2.0f);
}

uint8_t List::count() const
{
    // Row indexes are uint8_t, and the cap also lets the uint8_t loops over the rows end. Rows
    // past the 255th are neither attached nor laid out.
    return uint8_t(std::min<size_t>(collection_ ? collection_->items().size() : 0, 255));
}

bool List::scrolls() const
{
    const int c = count();
    // With 20 rows and a span of 5 the list scrolls; with 4 rows and a span of 3 it does not.
    return c > 0 && span_ < c - 1;
}

float List::rowHeight() const
{
    return count() > 0 ? collection_->items()[0]->h : 0.0f;
}

float List::rowWidth() const
{
    return count() > 0 ? collection_->items()[0]->w : 0.0f;
}

int List::lastVisible() const
{
    // An empty list gives -1, so a loop from first_ to here runs no step.
    return std::min(int(first_) + int(span_), int(count()) - 1);
}

void List::attachToRenderLayer(uint8_t layer, std::unique_ptr<SpriteHandle> highlight,
                               const ListItem::RowCallback& rowCallback)
{
    // The old attachment is undone before site_ changes, because detach reads site_ to know where
    // to remove the rows and sprites from.
    if (attached)
        detach(nullptr);
    site_.group = nullptr;
    site_.layer = layer;
    attach(std::move(highlight), rowCallback, nullptr);
}

void List::attachToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group,
                         std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback)
{
    if (attached)
        detach(nullptr);
    site_.group = group;
    attach(std::move(highlight), rowCallback, nullptr);
}

void List::attach(std::unique_ptr<SpriteHandle> highlight, const ListItem::RowCallback& rowCallback,
                  SpriteHandle* marker)
{
    attached = true;
    const uint8_t c = count();
    // Every row is added, also those outside the window; layoutRows hides them by their visible
    // flag, so scrolling never adds or removes a row.
    for (uint8_t i = 0; i < c; ++i) {
        ListItem* row = collection_->items()[i];
        if (site_.group)
            row->addToGroup(site_.group, nullptr, rowCallback);
        else
            row->addToRenderLayer(site_.layer, nullptr, rowCallback);
    }
    highlight_ = std::move(highlight);

    AtlasesManager& atlases = services_.atlases;
    track_ = atlases.createSprite(AtlasesManager::kInterface, kTrackFrame);
    track_->moveTo(controlsX_ - track_->width() / 2.0f, y_);
    track_->setSize(track_->width(), height_);
    thumb_ = atlases.createSprite(AtlasesManager::kInterface, kThumbFrame);
    thumb_->moveTo(controlsX_ - thumb_->width() / 2.0f, y_);
    site_.add(track_.get());
    site_.add(highlight_.get());
    site_.add(marker);

    Kestra::Font* font = services_.layers.mainFont().get();
    if (site_.group) {
        up_->attachToGroup(site_.group, arrowSprite(services_.atlases, true), font, TexButton::kLayerTextScale,
                           TexButton::kLayerTextScale);
        down_->attachToGroup(site_.group, arrowSprite(services_.atlases, false), font, TexButton::kLayerTextScale,
                             TexButton::kLayerTextScale);
    } else {
        up_->attachToRenderLayer(site_.layer, arrowSprite(services_.atlases, true), font);
        down_->attachToRenderLayer(site_.layer, arrowSprite(services_.atlases, false), font);
    }
    site_.add(thumb_.get());

    const bool bar = scrolls();
    thumb_->setVisible(bar);
    track_->setVisible(bar);
    up_->setVisible(bar);
    down_->setVisible(bar);
    placeHighlight();
    layoutRows();
}

void List::detachFromRenderLayer()
{
    if (attached && !site_.group)
        detach(nullptr);
}

void List::detachFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group)
{
    // A null group stands for whichever group the list is in; a group other than its own leaves it
    // attached.
    if (attached && site_.group && (!group || group == site_.group))
        detach(nullptr);
}

// Goes through the rows the collection holds now, so rows must stay in it until the list is
// detached. first_ and selected_ are kept, and a later attach starts from the same scroll
// position. The marker is only removed from the site, not deleted.
void List::detach(SpriteHandle* marker)
{
    up_->detach();
    down_->detach();
    const uint8_t c = count();
    for (uint8_t i = 0; i < c; ++i) {
        ListItem* row = collection_->items()[i];
        row->hovered = 0;
        row->setSelected(false);
        if (site_.group)
            row->removeFromGroup(site_.group);
        else
            row->removeFromRenderLayer(site_.layer);
    }
    // The sprites leave the site before they are deleted, since the site was given plain pointers
    // to them.
    site_.remove(highlight_.get());
    site_.remove(track_.get());
    site_.remove(thumb_.get());
    site_.remove(marker);
    highlight_.reset();
    track_.reset();
    thumb_.reset();
    attached = false;
}

void List::layoutRows()
{
    const uint8_t c = count();
    const int last = lastVisible();
    for (uint8_t i = 0; i < c; ++i) {
        ListItem* row = collection_->items()[i];
        row->x = x_;
        // Rows are placed relative to the first visible one: with first_ at 3, row 5 lies two row
        // heights below y_ and row 2 one above it, hidden.
        row->y = y_ + float(int(i) - int(first_)) * row->h;
        row->layout();
        row->setVisibleFlag(i >= first_ && i <= last);
    }
    if (scrolls() && thumb_ && track_) {
        // scrolls() makes this at least 1, so the division below is sound. 20 rows with a span of
        // 5 give 14 steps: first_ at 7 puts the thumb halfway, at 14 at the end of its travel.
        const uint8_t steps = uint8_t(c - span_ - 1);
        // The down arrow stands over the track's foot: the thumb stops above it, as it starts below
        // the up arrow, and never hides it.
        const float foot = std::min(track_->y() + track_->height(), down_->y());
        // A window too short for the thumb leaves no travel, and the thumb stays at the top.
        const float travel = std::max(0.0f, foot - y_ - thumb_->height());
        thumb_->moveTo(thumb_->x(), y_ + travel / float(steps) * float(first_));
    }
}

void List::placeHighlight()
{
    if (!highlight_)
        return;
    // A selected row scrolled out of the window only loses its highlight; selected_ stays, so the
    // highlight returns when the row scrolls back in.
    if (selected_ != kNone && selected_ < count() && selected_ >= first_ && selected_ <= lastVisible()) {
        const ListItem* row = collection_->items()[selected_];
        highlight_->moveTo(row->x, row->y);
        highlight_->setVisible(true);
    } else {
        highlight_->setVisible(false);
    }
}

void List::update()
{
    if (highlight_)
        Toolkit::setWhiteAlpha(*highlight_, highlightAlpha_);
    const float delta = frameDelta();
    highlightAlpha_ += delta * pulseStep_ * kPulseRate;
    if (highlightAlpha_ >= kHighAlpha) {
        highlightAlpha_ = kHighAlpha;
        // The step becomes a signed kHighAlpha, so after the first turn the alpha moves by
        // kHighAlpha * kPulseRate per unit of frame delta.
        pulseStep_ = -kHighAlpha;
    } else if (highlightAlpha_ <= kLowAlpha) {
        highlightAlpha_ = kLowAlpha;
        pulseStep_ = kHighAlpha;
    }
    // Scrolling by arrow or wheel waits on this timer, so update must run each frame for the next
    // step to be allowed.
    scrollTimer_ += delta;
}

void List::setFirst(int first)
{
    // 20 rows with a span of 5 stop at 14, which shows rows 14 to 19. The inner maximum keeps the
    // upper limit from falling below 0 when the list is empty.
    first_ = uint8_t(std::clamp(first, 0, std::max(0, int(count()) - int(span_) - 1)));
}

void List::scrollDown()
{
    // Arrows and wheel share one timer: a step is dropped, not queued, until more than
    // kScrollInterval has passed since the last one in either direction.
    if (scrollTimer_ <= kScrollInterval || int(first_) >= int(count()) - int(span_) - 1)
        return;
    ++first_;
    scrollTimer_ = 0.0f;
    // The rows are laid out first, because the highlight copies the position of its row.
    layoutRows();
    placeHighlight();
}

void List::scrollUp()
{
    if (scrollTimer_ <= kScrollInterval || first_ == 0)
        return;
    --first_;
    scrollTimer_ = 0.0f;
    layoutRows();
    placeHighlight();
}

bool List::handleKeys()
{
    const GInputManager& input = services_.input;
    if (input.isPressed(InputAction::WheelBack))
        scrollDown();
    else if (input.isPressed(InputAction::WheelForward))
        scrollUp();
    else
        return false;
    // The rows move under a resting pointer. Until it leaves this exact point, onHover ignores it;
    // otherwise each wheel step would select the row that slid under it. This and the result true
    // hold even when the step itself was refused.
    pointerFrozen_ = 1;
    frozenX_ = input.pointerPosition.x;
    frozenY_ = input.pointerPosition.y;
    return true;
}

int List::visibleRowAt(float px, float py) const
{
    const int last = lastVisible();
    // Only the window is searched, since the hidden rows keep positions above and below it.
    for (int i = first_; i <= last; ++i)
        if (collection_->items()[size_t(i)]->containsPoint(px, py))
            return i;
    return -1;
}

// Unmarks the old row and moves the index and the highlight; the caller marks the new row
// afterwards. That order also holds when both are the same row, which would otherwise end
// unmarked.
void List::moveSelection(int i)
{
    if (selected_ != kNone && selected_ < count())
        collection_->items()[selected_]->setSelected(false);
    selected_ = uint8_t(i);
    placeHighlight();
}

void List::onHover(float px, float py)
{
    // Left where it was when the screen came up, the pointer has no hover point and marks no row: a
    // row is marked only by what the player does, so his first click on it marks it and the next
    // opens it.
    if (!services_.input.hoverPoint())
        return;
    if (pointerFrozen_) {
        if (px == frozenX_ && py == frozenY_)
            return;
        pointerFrozen_ = 0;
    }
    const int i = visibleRowAt(px, py);
    if (i < 0)
        return;
    if (i != selected_)
        services_.sounds.playEffect(SoundEffect::Hover);
    moveSelection(i);
    collection_->items()[size_t(i)]->setSelected(true);
}

// Reaches 10 design units above and below the window, and 50 to the right of the rows while the
// track is visible.
bool List::inRowArea(float px, float py) const
{
    const float right = x_ + rowWidth() + (track_ && track_->isVisible() ? services_.layers.designX(50.0f) : 0.0f);
    const float margin = services_.layers.designY(10.0f);
    return x_ <= px && px <= right && y_ - margin <= py && py <= y_ + height_ + margin;
}

void List::dragRows(float py)
{
    const float rowH = rowHeight();
    if (rowH <= 0.0f)
        return;
    // Measured from the press, so rounding does not add up over frames. With rows of 30 and a
    // press at first_ 3, a pointer 30 lower gives 120 / 30 = 4, and one 20 higher gives 70 / 30,
    // cut to 2.
    setFirst(int((py - dragStartY_ + float(dragStartFirst_) * rowH) / rowH));
    layoutRows();
    placeHighlight();
}

bool List::dragBar(float px, float py, float barRight)
{
    if (!track_)
        return false;
    const float left = track_->x() - services_.layers.designX(5.0f);
    const float right = track_->x() + track_->width() + services_.layers.designX(barRight);
    const float top = track_->y(), bottom = top + track_->height();
    if (px < left || px > right || py < top || py > bottom)
        return false;
    const float trackHeight = track_->height();
    // The pointer's share of the track picks the first row: for 20 rows with a span of 5, halfway
    // gives 15 * 0.5, cut to 7. The foot gives 15, which setFirst limits to 14.
    setFirst(trackHeight > 0.0f ? int(float(int(count()) - int(span_)) * (py - y_) / trackHeight) : 0);
    layoutRows();
    placeHighlight();
    return true;
}

bool List::onDrag(float px, float py)
{
    return dragBar(px, py, 25.0f);
}

// A new press tries the rows, then the arrows, then the bar, and what it hit decides what the held
// frames do. reselected_ lasts until the next call and tells a press on the already selected row
// from one that just selected it.
bool List::onPress(float px, float py, bool held)
{
    reselected_ = 0;
    if (held) {
        // A held arrow uses up the input without another step, and keeps the pointer from dragging
        // the bar when it slides onto it.
        if (arrowHeld_)
            return true;
        // A drag begun on a row goes on wherever the pointer moves, even off the list.
        if (rowDrag_ && span_ < count()) {
            dragRows(py);
            return true;
        }
        return onDrag(px, py);
    }
    rowDrag_ = 0;
    arrowHeld_ = 0;
    if (inRowArea(px, py)) {
        rowDrag_ = 1;
        dragStartY_ = py;
        dragStartFirst_ = first_;
    }
    if (const int i = visibleRowAt(px, py); i >= 0) {
        services_.sounds.playEffect(SoundEffect::Hover);
        if (i == selected_) {
            reselected_ = 1;
        } else {
            moveSelection(i);
            collection_->items()[size_t(i)]->setSelected(true);
        }
        return true;
    }
    // The row area is wider than the rows themselves, so a press that hit no row must not start a
    // row drag.
    rowDrag_ = 0;
    // The down arrow stands over the track's foot, so the arrows are tried before the bar.
    if (pressArrow(px, py)) {
        services_.sounds.playEffect(SoundEffect::Hover);
        return true;
    }
    return onDrag(px, py);
}

bool List::onArrow(float px, float py) const
{
    return up_->hitTest(px, py) || down_->hitTest(px, py);
}

bool List::pressArrow(float px, float py)
{
    for (TexButton* arrow : {up_.get(), down_.get()})
        if (arrow->hitTest(px, py)) {
            // Set even when the scroll timer or the end of the list refuses the step, so the press
            // still belongs to the arrow.
            arrowHeld_ = 1;
            arrow->click();
            return true;
        }
    return false;
}

void List::select(uint8_t n)
{
    if (n >= count())
        return;
    const bool inWindow = n >= first_ && int(n) <= int(first_) + int(span_);
    if (!inWindow) {
        // Scrolls no further than needed: a row above the window becomes the first, one below it
        // the last. With a span of 5, selecting row 9 from the top sets first_ to 4.
        setFirst(n < first_ ? int(n) : int(n) - int(span_));
        layoutRows();
    }
    moveSelection(n);
    collection_->items()[n]->setSelected(true);
}

ListItem* List::selectedItem() const
{
    // The range check covers a collection that has shrunk since the row was selected.
    return selected_ != kNone && selected_ < count() ? collection_->items()[selected_] : nullptr;
}
