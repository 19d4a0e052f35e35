// A row of the tutorials screen's list: a banner with the topic's title, and a box with a mark
// beside it while the topic's hint has been shown.
#pragma once
#include "game/framework/GameServices.h"
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ListItem.h"

#include <memory>

// The size of the banner frame. The title (at 0.8) is made with the row; the sprites only while
// the row is on a render layer.
class TutorialListItem : public ListItem {
public:
    static constexpr uint16_t kBannerFrame = 18, kSeenFrame = 0, kBoxFrame = 35;
    static constexpr float kTitleScale = 0.8f;

    TutorialListItem(const GameServices& services, int topic);
    ~TutorialListItem() override;

    // Title, banner and box follow the flag; the mark shows only for a topic already shown.
    void setVisibleFlag(bool flag) override;
    // The row callback with the stored owner and this row.
    void activate() override;
    void addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures, RowCallback rowCallback) override;
    void removeFromRenderLayer(uint8_t layer) override;
    void layout() override;
    // The mark of a visible row again from whether the topic's hint was shown.
    void refreshSeenMark();

    int topic() const { return topic_; }
    SpriteHandle* banner() const { return banner_.get(); }
    SpriteHandle* seenMark() const { return seenMark_.get(); }
    SpriteHandle* markBox() const { return markBox_.get(); }
    Kestra::Graphics2D::String2D* title() const { return text_.get(); }

private:
    GameServices services_;
    int topic_;
    RowCallback rowCallback_;
    std::unique_ptr<SpriteHandle> banner_;
    std::unique_ptr<SpriteHandle> seenMark_;
    std::unique_ptr<SpriteHandle> markBox_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
};
