// Campaign rows.
#include "game/screens/CampaignListItem.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/BannerRow.h"
#include "game/ui/ShapeSite.h"

// Shows one campaign as a list row, pairing a title that lives as long as the row with a banner
// that exists only while the row is on a layer. Adding the row stores the callback which
// activate() later runs, makes the banner and places both parts; removing it takes both off and
// frees the banner.
CampaignListItem::CampaignListItem(const GameServices& services, int campaignId)
    : services_(services), campaignId_(campaignId), text_(new Kestra::Graphics2D::String2D())
{
    const Kestra::Vec2 size = BannerRow::rowSize();
    w = size.x;
    h = size.y;
    text_->setFont(services_.layers.mainFont().get());
    text_->setColour(255, 255, 255, 255);
    text_->setText(services_.texts.campaignTitle(uint8_t(campaignId)));
    text_->setBoxSize(w, h);
    text_->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
}

CampaignListItem::~CampaignListItem() = default;

void CampaignListItem::setVisibleFlag(bool flag)
{
    visible = flag;
    text_->visible = flag;
    if (banner_)
        banner_->setVisible(flag);
}

void CampaignListItem::activate()
{
    // From a copy: the callback may take the row away.
    if (const RowCallback run = rowCallback_)
        run(this);
}

void CampaignListItem::addToRenderLayer(uint8_t layer, ArmySpriteProvider*, RowCallback rowCallback)
{
    // Adding twice would otherwise free a banner that the layer still points to.
    removeFromRenderLayer(layer);
    rowCallback_ = std::move(rowCallback);
    banner_ = services_.atlases.createSprite(AtlasesManager::kInterface, kBannerFrame);
    services_.layers.addSprite(layer, banner_.get());
    services_.layers.addShape(layer, text_.get());
    layout();
}

void CampaignListItem::removeFromRenderLayer(uint8_t layer)
{
    // The banner doubles as the sign of being on a layer, so removing a row that is on none does
    // nothing. The layer passed must be the one it was added to.
    if (!banner_)
        return;
    const ShapeSite site{nullptr, layer};
    site.remove(banner_.get());
    site.remove(text_.get());
    banner_.reset();
}

void CampaignListItem::layout()
{
    // The title follows the row even while there is no banner.
    text_->setPosition(x, y);
    if (banner_)
        banner_->moveTo(x, y);
}
