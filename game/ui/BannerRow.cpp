// Banner rows, and the list row that shows one.
#include "game/ui/BannerRow.h"

#include "engine/graphics2d/TextLayout.h"
#include "engine/text/WideString.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/ui/ListItem.h"

// Builds a banner sprite and a centred caption for a list row and keeps both at the row's
// position. The constructor only sizes the row; add creates the two parts in a scene group and
// remembers that group, and remove undoes this. BannerListRow forwards its list calls here,
// passing itself as the row whose position, size and visibility are used.
BannerRow::BannerRow(ListItem& row, uint16_t frame) : frame_(frame)
{
    const Kestra::Vec2 size = rowSize(frame);
    row.w = size.x;
    row.h = size.y;
}

Kestra::Vec2 BannerRow::rowSize(uint16_t frame)
{
    AtlasesManager* atlases = AtlasesManager::existing();
    // A row made this early has size zero until add takes the size from the real banner.
    if (!atlases || !LayersManager::existing() || !atlases->isLoaded(AtlasesManager::kInterface))
        return {};
    return atlases->frameSize(AtlasesManager::kInterface, frame);
}

std::wstring BannerRow::caption(const std::string& name)
{
    // Widening comes before the cut, so the limit counts characters, not UTF-8 bytes, and cannot
    // split one. Shorter names stay whole.
    return Kestra::wideFromUtf8(name).substr(0, kMaxCaption);
}

void BannerRow::add(ListItem& row, Kestra::Graphics2D::Scene2D* group, const std::wstring& text)
{
    // The old parts leave the group they were added to, which may differ from the new one. With a
    // null group the row therefore ends up without parts.
    if (group_)
        remove(group_.get());
    if (!group)
        return;
    group_ = group;
    banner_ = AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, frame_);
    row.w = banner_->width();
    row.h = banner_->height();
    label_ = new Kestra::Graphics2D::String2D();
    label_->setFont(LayersManager::instance()->mainFont().get());
    label_->setColour(255, 255, 255, 255);
    label_->setText(text);
    label_->setBoxSize(row.w, row.h);
    label_->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    group->addChild(banner_->node());
    group->addChild(label_.get());
    layout(row);
    // The new parts take over a visibility that may have been set before they existed.
    setVisible(row.visible);
}

void BannerRow::remove(Kestra::Graphics2D::Scene2D* group)
{
    // A null argument falls back to the remembered group. That reference is released last, as it
    // may be what keeps the group alive during the removal.
    if (Kestra::Graphics2D::Scene2D* from = group ? group : group_.get()) {
        if (label_)
            from->removeChild(label_.get());
        if (banner_)
            from->removeChild(banner_->node());
    }
    label_ = nullptr;
    banner_.reset();
    group_ = nullptr;
}

void BannerRow::layout(const ListItem& row)
{
    if (banner_)
        banner_->moveTo(row.x, row.y);
    if (label_)
        label_->setPosition(row.x, row.y);
}

void BannerRow::setVisible(bool visible)
{
    if (banner_)
        banner_->setVisible(visible);
    if (label_)
        label_->visible = visible;
}

void BannerListRow::setVisibleFlag(bool flag)
{
    // Kept in the row as well, so that a later add can apply it.
    visible = flag;
    listRow_.setVisible(flag);
}

void BannerListRow::addToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, ArmySpriteProvider*, RowCallback)
{
    listRow_.add(*this, group.get(), caption_);
}

void BannerListRow::removeFromGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group)
{
    listRow_.remove(group.get());
}

void BannerListRow::layout() { listRow_.layout(*this); }
