// A row of the campaign set-up screens' lists: a banner (Interface 18) with the campaign's title.
#pragma once
#include "game/framework/GameServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ListItem.h"

#include <memory>

// The size of the banner frame. The title is made with the row; the banner only while the row is
// on a render layer.
class CampaignListItem : public ListItem {
public:
    static constexpr uint16_t kBannerFrame = 18;

    CampaignListItem(const GameServices& services, int campaignId);
    ~CampaignListItem() override;

    void setVisibleFlag(bool flag) override;
    // The row callback with the stored owner and this row.
    void activate() override;
    void addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures, RowCallback rowCallback) override;
    void removeFromRenderLayer(uint8_t layer) override;
    void layout() override;

    int campaignId() const { return campaignId_; }
    SpriteHandle* banner() const { return banner_.get(); }
    Kestra::Graphics2D::String2D* title() const { return text_.get(); }

private:
    GameServices services_;
    int campaignId_;
    RowCallback rowCallback_;
    std::unique_ptr<SpriteHandle> banner_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
};
