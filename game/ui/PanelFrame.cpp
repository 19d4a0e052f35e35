// The sliding panels' tab.
#include "game/ui/PanelFrame.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"

#include <algorithm>

namespace {

// Keeps a tab sprite, the content fitted in it and an optional extra mark together on one render
// layer. attach records the layer and sets attached, which setContent and detach consult before
// taking sprites off. The layers manager is looked up at each use and may be absent: shifts then
// count as zero and no layer is touched. Sprites leave the layer before they are freed, so detach
// removes them and then calls release.
LayersManager* existingLayers()
{
    return LayersManager::existing();
}

}  // namespace

void PanelFrame::init(float x, float y)
{
    // Kept for attach, and reported by x() and y() while there is no tab.
    originX = x;
    originY = y;
    attached = false;
    tab_.reset();
    content_.reset();
    extra_.reset();
}

float PanelFrame::boxWidth() const
{
    LayersManager* l = existingLayers();
    // Reads tab_ directly, so callers check it first. A tab 100 wide with a margin of 5 gives 95.
    return tab_->width() - (l ? l->designX(5.0f) : 0.0f);
}

void PanelFrame::attach(uint8_t layer, std::unique_ptr<SpriteHandle> tab, std::unique_ptr<SpriteHandle> content,
                        bool withExtra)
{
    // Must run before layer_ is overwritten, as the old sprites are removed from the old layer. A
    // null tab therefore still clears what was attached.
    if (attached)
        detach();
    if (!tab)
        return;
    layer_ = layer;
    tab_ = std::move(tab);
    content_ = std::move(content);
    tab_->moveTo(originX, originY);
    fitContent(originX, originY);
    attached = true;
    LayersManager* l = existingLayers();
    if (l) {
        l->addSprite(layer_, tab_.get());
        if (content_)
            l->addSprite(layer_, content_.get());
    }
    if (withExtra) {
        extra_ = atlases_.createSprite(AtlasesManager::kInterface, kExtraFrame, 0);
        if (extra_ && l) {
            extra_->moveTo(originX + l->toCameraX(13), originY + l->toCameraY(15));
            l->addSprite(layer_, extra_.get());
        }
    }
}

void PanelFrame::fitContent(float x, float y)
{
    if (!tab_ || !content_)
        return;
    const float w = boxWidth();
    const float h = tab_->height();
    const float cw = content_->width();
    const float ch = content_->height();
    // Content that already fits is never enlarged, and the tests for zero keep the divisions below
    // valid.
    if ((cw > w || ch > h) && cw > 0.0f && ch > 0.0f) {
        // The smaller ratio wins so that both sides fit: content of 190 by 80 in a box of 95 by 50
        // gives min(0.625, 0.5) = 0.5, hence 95 by 40.
        const float s = std::min(h / ch, w / cw);
        content_->setSize(cw * s, ch * s);
    }
    LayersManager* l = existingLayers();
    const float shift = l ? l->designX(2.0f) : 0.0f;
    content_->moveTo(x + w / 2 - content_->width() / 2 + shift, y + h / 2 - content_->height() / 2);
}

void PanelFrame::moveTo(float x, float y)
{
    if (!tab_)
        return;
    tab_->moveTo(x, y);
    if (!content_)
        return;
    LayersManager* l = existingLayers();
    const float shift = l ? l->designX(5.0f) : 0.0f;
    content_->moveTo(x + boxWidth() / 2 - content_->width() / 2 + shift,
                     y + tab_->height() / 2 - content_->height() / 2);
}

void PanelFrame::setContent(std::unique_ptr<SpriteHandle> content)
{
    // Read before the old content goes; without one the tab's visibility is used, and without a
    // tab the new content is visible.
    const bool visible = content_ ? content_->isVisible() : (tab_ ? tab_->isVisible() : true);
    LayersManager* l = existingLayers();
    // The layer was given a raw pointer, so the old sprite leaves it before the assignment below
    // frees it.
    if (content_ && attached && l)
        l->removeSprite(layer_, content_.get());
    content_ = std::move(content);
    if (!content_)
        return;
    // Fitted at the tab's present place, not the origin, since moveTo may have shifted it.
    if (tab_)
        fitContent(tab_->x(), tab_->y());
    content_->setVisible(visible);
    if (attached && l)
        l->addSprite(layer_, content_.get());
}

void PanelFrame::setVisible(bool visible)
{
    if (tab_)
        tab_->setVisible(visible);
    if (content_)
        content_->setVisible(visible);
}

bool PanelFrame::contains(float x, float y) const
{
    return tab_ && x >= tab_->x() && x <= tab_->x() + tab_->width() && y >= tab_->y() &&
           y <= tab_->y() + tab_->height();
}

void PanelFrame::detach()
{
    if (attached)
        if (LayersManager* l = existingLayers())
            for (SpriteHandle* sprite : {tab_.get(), content_.get(), extra_.get()})
                if (sprite)
                    l->removeSprite(layer_, sprite);
    // Runs even when nothing was attached, so a repeated detach just finds empty pointers.
    release();
}

void PanelFrame::release()
{
    attached = false;
    tab_.reset();
    content_.reset();
    extra_.reset();
}
