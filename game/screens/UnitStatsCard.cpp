// The unit card of the army screens.
#include "game/screens/UnitStatsCard.h"

#include "engine/graphics2d/TextLayout.h"
#include "engine/text/WideString.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TooltipRegistry.h"
#include "game/screens/ScreenRenders.h"
#include "game/world/ArmiesManager.h"
#include "game/world/UnitLite.h"

using ScreenLayout::dx;
using ScreenLayout::dy;
using ScreenLayout::left;
using ScreenLayout::px;
using ScreenLayout::py;

namespace {

// Draws one unit's figures as ten texts, two stars and a portrait around a fixed origin. attach
// must come first: it builds the parts, hidden, and remembers the two layers that later calls use.
// showUnit fills the texts and stars, then hands over to showPortrait, which makes the card
// visible; hide keeps the parts for the next showing, while release takes them off their layers
// and frees them. Texts 0 and 1 are the name and class, 2 to 9 the numbers, and the tooltips
// follow the same order as the numbers.
constexpr float kCardTextScale = 0.7f;
constexpr uint32_t kNumberFlags = 0x89;

void setOrClear(Kestra::Graphics2D::String2D& text, const wchar_t* value)
{
    // A null or empty value blanks the text, so nothing of the previously shown unit remains.
    text.setText(value && *value ? value : L"");
}

}  // namespace

UnitStatsCard::UnitStatsCard(const BattleServices& services, int originMode) : services_(services)
{
    switch (originMode) {
    case 0:
        originX_ = left() + px(195), originY_ = py(89) - py(300);
        break;
    case 2:
        originX_ = left() + px(412), originY_ = py(92) - py(300);
        break;
    case 3:
        originX_ = left() + dx(320), originY_ = dy(45) - py(300);
        break;
    // Other modes keep the zero origin the members start with.
    default:
        break;
    }
}

UnitStatsCard::~UnitStatsCard()
{
    // Only the text references are dropped here; taking the parts off the layers is the work of
    // release.
    texts_.clear();
}

float UnitStatsCard::numberX(size_t n)
{
    // Even numbers stand in the left column at 55, odd ones in the right at 55 + 105 = 160.
    return px(55) + float(n % 2) * px(105);
}

float UnitStatsCard::numberY(size_t n)
{
    // Two numbers share a line: 2 and 3 stand at 160, 8 and 9 at 160 + 3 × 46 = 298. n must be at
    // least 2, as the unsigned subtraction would wrap below that.
    return py(160) + float((n - 2) / 2) * py(46);
}

void UnitStatsCard::attach(uint8_t spriteLayer, uint8_t textLayer, std::unique_ptr<SpriteHandle> background)
{
    spriteLayer_ = spriteLayer;
    textLayer_ = textLayer;
    background_ = std::move(background);
    if (background_) {
        background_->moveTo(originX_, originY_);
        services_.layers.addSprite(spriteLayer_, background_.get());
    }
    // The full count also tells showUnit that the card is attached.
    texts_.assign(kTextCount, {});
    // Testing before decrementing lets the unsigned index run from 9 down to 0 and stop without
    // wrapping.
    for (size_t k = kTextCount; k-- > 0;) {
        texts_[k] = new Kestra::Graphics2D::String2D();
        Kestra::Graphics2D::String2D& text = *texts_[k];
        text.setScale(kCardTextScale, kCardTextScale);
        text.setColour(255, 255, 255, 255);
        text.setFont(services_.layers.mainFont().get());
        text.setOffset(0.0f, 0.0f);
        // The box is divided by the text scale because scaling shrinks it again: 30 / 0.7 is about
        // 42.9, which at 0.7 covers 30. The name and class get wider boxes below.
        text.setBoxSize(dx(30) / kCardTextScale, dy(20) / kCardTextScale);
        text.setFlags(kNumberFlags);
        services_.layers.addShape(textLayer_, &text);
    }
    texts_[0]->setBoxSize(dx(132) / kCardTextScale, dy(25) / kCardTextScale);
    texts_[0]->setPosition(originX_ + px(10), originY_ + py(72));
    texts_[1]->setBoxSize(dx(132) / kCardTextScale, dy(18) / kCardTextScale);
    texts_[1]->setPosition(originX_ + px(10), originY_ + py(110));
    for (size_t n = 2; n < kTextCount; ++n)
        texts_[n]->setPosition(originX_ + numberX(n), originY_ + numberY(n));
    // This creates the registry, so it must precede the loop that adds the stars' tooltips to it.
    createTooltips();
    for (size_t k = 0; k < badges_.size(); ++k) {
        badges_[k] = services_.atlases.createSprite(AtlasesManager::kInterface, kBadgeFrame);
        // The stars stand one above the other, at 5 and 25 pixels below the origin.
        badges_[k]->moveTo(originX_ + px(5), originY_ + py(5) + py(20.0f * float(k)));
        services_.layers.addSprite(textLayer_, badges_[k].get());
        // A star says what it is while it shows.
        tooltips_->add(std::make_unique<TooltipArea>(0.0f, 0.0f, badges_[k]->width(), badges_[k]->height(),
                                                     services_.texts.labelText(kBadgeLabel)),
                       badges_[k]->node());
    }
    hide();
}

void UnitStatsCard::createTooltips()
{
    tooltips_ = std::make_unique<TooltipRegistry>(true);
    const TextsManager* texts = &services_.texts;
    for (int i = 0; i < 8; ++i) {
        // Area 5, for example, lies in the right column on the third line: x = 108, y = 160 + 45 ×
        // 2 = 250. The origin is passed separately to add.
        const float x = px(float(108 * (i % 2))), y = py(float(160 + 45 * (i / 2)));
        // Labels are taken by consecutive ids, so their order must match the numbers array in
        // showUnit.
        tooltips_->add(std::make_unique<TooltipArea>(x, y, px(100), py(45),
                                                     texts->labelText(uint8_t(uint8_t(kFirstTooltipLabel) + i))),
                       nullptr, originX_, originY_);
    }
}

void UnitStatsCard::showUnit(const UnitLite& unit, std::unique_ptr<SpriteHandle> portrait)
{
    // Before attach or after release there are no texts to fill, and only the portrait step runs.
    if (texts_.size() == kTextCount) {
        const int tier = unit.experienceTier();
        const UnitTypeStats stats = services_.armies.unitTypeStats(unit.type, tier);
        const TextsManager* texts = &services_.texts;
        setOrClear(*texts_[0], UnitLite::isRealType(unit.type) ? texts->unitName(uint8_t(unit.type)) : nullptr);
        const int unitClass = ArmiesManager::unitClassOfType(unit.type);
        // The class is checked before the narrowing cast; one outside 0 to 255 would otherwise
        // turn into some other class's name.
        setOrClear(*texts_[1], unitClass >= 0 && unitClass < 256 ? texts->unitClassName(uint8_t(unitClass)) : nullptr);
        // Entry n - 2 goes to text n, so the men stand in text 4. They are the unit's own count;
        // the other seven come from its type and tier.
        const int numbers[8] = {stats.meleeAttack, stats.secondAttack, unit.men,         stats.defence,
                                stats.movement,    stats.rangedAttack, stats.range,      stats.ammunition};
        for (size_t n = 2; n < kTextCount; ++n) {
            wchar_t buffer[10];
            Kestra::formatWide(buffer, 10, L"%d", numbers[n - 2]);
            texts_[n]->setText(buffer);
        }
        for (size_t k = 0; k < badges_.size(); ++k)
            if (badges_[k])
                badges_[k]->setVisible(tier >= int(k) + 1);
    }
    showPortrait(std::move(portrait));
}

void UnitStatsCard::showPortrait(std::unique_ptr<SpriteHandle> portrait)
{
    // The stars' visibility is not touched here: after hide they stay hidden until showUnit sets
    // them by tier.
    shown_ = true;
    for (auto& text : texts_)
        text->visible = true;
    if (background_)
        background_->setVisible(true);
    if (portrait_) {
        // The old portrait must leave the layer before its handle is freed.
        services_.layers.removeSprite(textLayer_, portrait_.get());
        portrait_.reset();
    }
    portrait_ = std::move(portrait);
    if (portrait_) {
        portrait_->moveTo(originX_ + px(5), originY_ + py(5));
        services_.layers.addSprite(textLayer_, portrait_.get());
    }
    // Added again, so that they lie above the portrait.
    for (auto& badge : badges_) {
        if (!badge)
            continue;
        services_.layers.removeSprite(textLayer_, badge.get());
        services_.layers.addSprite(textLayer_, badge.get());
    }
}

void UnitStatsCard::hide()
{
    shown_ = false;
    for (auto& text : texts_)
        text->visible = false;
    for (auto& badge : badges_)
        if (badge)
            badge->setVisible(false);
    if (portrait_)
        portrait_->setVisible(false);
    if (background_)
        background_->setVisible(false);
    // pointerMove does nothing once the card is hidden, so a tooltip still showing has to be
    // blanked here.
    if (tooltips_)
        services_.input.setTooltip(L" ");
}

void UnitStatsCard::pointerMove(float x, float y)
{
    if (tooltips_ && shown_)
        tooltips_->updatePointer(x, y);
}

void UnitStatsCard::release()
{
    // Each part is taken off the layer it was added to and then freed. Since the members end up
    // empty, a second call finds nothing to remove.
    if (background_)
        services_.layers.removeSprite(spriteLayer_, background_.get());
    background_.reset();
    if (portrait_)
        services_.layers.removeSprite(textLayer_, portrait_.get());
    portrait_.reset();
    for (auto& badge : badges_) {
        if (badge)
            services_.layers.removeSprite(textLayer_, badge.get());
        badge.reset();
    }
    for (auto& text : texts_)
        services_.layers.removeShape(textLayer_, text.get());
    texts_.clear();
    tooltips_.reset();
    shown_ = false;
}
