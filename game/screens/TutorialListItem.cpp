// Tutorial rows.
#include "game/screens/TutorialListItem.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/BannerRow.h"
#include "game/ui/ShapeSite.h"

namespace {

// Topics are ints in the rows and unsigned in the hints manager, so a topic must not be negative.
bool wasShown(const TutorialHintsManager& hints, int topic)
{
    return hints.wasShown(unsigned(topic));
}

}  // namespace

// The title is made here and lives as long as the row; the sprites come and go with the render
// layer.
TutorialListItem::TutorialListItem(const GameServices& services, int topic) : services_(services), topic_(topic), text_(new Kestra::Graphics2D::String2D())
{
    const Kestra::Vec2 size = BannerRow::rowSize();
    w = size.x;
    h = size.y;
    text_->setFont(services_.layers.mainFont().get());
    text_->setColour(255, 255, 255, 255);
    text_->setScale(kTitleScale, kTitleScale);
    // The box is measured before scaling, hence the division: a row 400 wide gets a box of 500,
    // which at 0.8 covers 400 again.
    text_->setBoxSize(w / kTitleScale, h / kTitleScale);
    text_->setFlags(Kestra::Graphics2D::TextWrap | Kestra::Graphics2D::TextCentre |
                    Kestra::Graphics2D::TextCentreVertically);
    text_->setText(services_.texts.tutorialTitle(uint8_t(topic)));
}

TutorialListItem::~TutorialListItem() = default;

// The flag is kept even while the row has no sprites; addToRenderLayer() applies it once they
// exist.
void TutorialListItem::setVisibleFlag(bool flag)
{
    visible = flag;
    text_->visible = flag;
    if (banner_)
        banner_->setVisible(flag);
    if (markBox_)
        markBox_->setVisible(flag);
    if (seenMark_)
        seenMark_->setVisible(flag && wasShown(services_.hints, topic_));
}

// A hidden row is passed over so that its mark does not appear alone; setVisibleFlag() asks again
// when the row is shown.
void TutorialListItem::refreshSeenMark()
{
    if (visible && seenMark_)
        seenMark_->setVisible(wasShown(services_.hints, topic_));
}

void TutorialListItem::activate()
{
    // From a copy: the callback may take the row away.
    if (const RowCallback run = rowCallback_)
        run(this);
}

void TutorialListItem::addToRenderLayer(uint8_t layer, ArmySpriteProvider*, RowCallback rowCallback)
{
    // Drops the sprites of an earlier call, so adding twice leaves no doubles. A row already
    // placed must be given the same layer again, since that is where the old sprites are looked
    // for.
    removeFromRenderLayer(layer);
    rowCallback_ = std::move(rowCallback);
    AtlasesManager* atlases = &services_.atlases;
    banner_ = atlases->createSprite(AtlasesManager::kInterface, kBannerFrame);
    seenMark_ = atlases->createSprite(AtlasesManager::kInterface, kSeenFrame);
    markBox_ = atlases->createSprite(AtlasesManager::kInterface, kBoxFrame);
    LayersManager* layers = &services_.layers;
    layers->addSprite(layer, banner_.get());
    layers->addSprite(layer, markBox_.get());
    layers->addSprite(layer, seenMark_.get());
    layers->addShape(layer, text_.get());
    layout();
    // New sprites know nothing of the row's flag, so it is applied again, which also settles the
    // mark.
    setVisibleFlag(visible);
}

void TutorialListItem::removeFromRenderLayer(uint8_t layer)
{
    // The banner stands for the whole set: without it the row is on no layer and a second removal
    // does nothing.
    if (!banner_)
        return;
    const ShapeSite site{nullptr, layer};
    // Everything leaves the layer before the sprites are freed below, or the layer would keep
    // pointers to them.
    site.remove(banner_.get());
    site.remove(markBox_.get());
    site.remove(seenMark_.get());
    site.remove(text_.get());
    banner_.reset();
    seenMark_.reset();
    markBox_.reset();
}

void TutorialListItem::layout()
{
    const LayersManager* layers = &services_.layers;
    text_->setPosition(x, y);
    if (banner_)
        banner_->moveTo(x, y);
    // The box and mark stand 40 design units left of the row, outside its width, with the mark 3
    // units higher than the box.
    const float markX = x - layers->designX(40.0f);
    if (markBox_)
        markBox_->moveTo(markX, y + layers->designY(5.0f));
    if (seenMark_)
        seenMark_->moveTo(markX, y + layers->designY(2.0f));
}
