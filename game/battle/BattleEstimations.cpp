// The battle's estimations panel.
#include "game/battle/BattleEstimations.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/battle/BattleBoard.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/world/HexGrid.h"

#include <algorithm>

namespace {

// Steps between two hexes of the board (odd rows sit half a hex to the right).
int stepsBetween(const BattleHex& a, const BattleHex& b)
{
    // The grid takes column before row, the reverse of the board's hexAt(row, column).
    return HexGrid::distance({a.column, a.row}, {b.column, b.row});
}

// The portraits' boxes painted on the body: left edges of column 0 and 1, and their width (pixels).
constexpr int kPortraitBoxLeft[2] = {37, 207};
constexpr int kPortraitBoxWidth = 76;
constexpr float kCaptionScale = 0.6f;

// The attack plus its modifier, 0 when the modifier takes it below.
int floored(int value, int modifier)
{
    return std::max(0, value + modifier);
}

}  // namespace

// Multiplies before dividing, so the fraction is dropped only once: a chance of 45 with a hit
// value of 150 gives 6750 / 100 = 67.
int BattleEstimations::expectedRangedHits(const BattleUnit& shooter, const BattleUnit& target)
{
    return BattleUnit::hitChance(shooter, target, 0) *
           rangedHitValueOf(shooter, target, shooter.terrain(), target.terrain()) / 100;
}

bool BattleEstimations::canShootAt(const BattleUnit& shooter, const BattleUnit& target)
{
    // Both hexes are checked before stepsBetween dereferences them.
    if (shooter.ammunition == 0 || !shooter.hex || !target.hex)
        return false;
    // The range is looked up for the shooter's own hex terrain, and a target exactly at that range
    // can still be shot at.
    return shooter.rangeAt(kTerrainOwnHex) >= stepsBetween(*shooter.hex, *target.hex);
}

// Measures first, because the title's width comes from bodyWidth_. The panel ends up retracted and
// hidden, and shows itself from fill() once there are two units to compare.
void BattleEstimations::build(uint8_t layer)
{
    layer_ = layer;
    measure();
    makeBody(kBodyFrame);
    // A body without a width falls back to 300 design pixels, so the title still has a box to be
    // centred in.
    const float bodyWidth = bodyWidth_ > 0.0f ? bodyWidth_ : services_.layers.toCameraX(300);
    // The box is divided by the text scale because the label is drawn scaled: a width of 210 is
    // given as 300 and comes out as 210 again.
    title_.create(services_.layers, layer, 0.7f, bodyWidth / 0.7f, services_.layers.designY(20.0f) / 0.7f,
                  Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    const wchar_t* text = services_.texts.labelText(kTitleLabel);
    title_.set(text ? text : L"");
    // Over each portrait's box, the width of the box.
    for (PanelLabel& caption : captions_)
        caption.create(services_.layers, layer, kCaptionScale, services_.layers.toCameraX(kPortraitBoxWidth) / kCaptionScale,
                       services_.layers.designY(20.0f) / kCaptionScale,
                       Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    // Placeholder icons fill both slots until the first comparison; without a provider the slots
    // stay empty, which the other methods allow for.
    for (int s = 0; s < 2; ++s)
        setPortrait(s, provider ? provider->createUnitIcon(kPlaceholderType, true) : nullptr);
    for (auto& column : figures)
        for (PanelLabel& label : column) {
            label.create(services_.layers, layer, 1.0f, 0.0f, 0.0f, 0);
            label.set(L"-");
        }
    // Clears the remembered pair so that the first fill() is not taken for a repeat.
    forget();
    placeAt(retractedOffset_);
    hide();
}

// Needs build() first, as it uses the layer stored there. The tab starts at the right edge of the
// view, invisible.
void BattleEstimations::attachTab()
{
    frame.attach(layer_, services_.atlases.createSprite(AtlasesManager::kInterface, kTabFrame, 0),
                 services_.atlases.createSprite(AtlasesManager::kInterface, kTabContentFrame, 0), false);
    frame.moveTo(services_.layers.rightEdge(), homeY_ + services_.layers.designY(102.0f));
    frame.setVisible(false);
}

void BattleEstimations::clear()
{
    frame.detach();
    dropBody();
    title_.release();
    for (PanelLabel& caption : captions_)
        caption.release();
    for (auto& column : figures)
        for (PanelLabel& label : column)
            label.release();
    // Passing null takes each portrait off its layer before the sprite is destroyed.
    for (int s = 0; s < 2; ++s)
        setPortrait(s, nullptr);
}

// Portraits are tested one by one, since a slot is empty when no icon was made for it.
void BattleEstimations::show()
{
    title_.setVisible(true);
    for (PanelLabel& caption : captions_)
        caption.setVisible(true);
    for (auto& column : figures)
        for (PanelLabel& label : column)
            label.setVisible(true);
    for (auto& portrait : portraits)
        if (portrait)
            portrait->setVisible(true);
}

void BattleEstimations::hide()
{
    title_.setVisible(false);
    for (PanelLabel& caption : captions_)
        caption.setVisible(false);
    for (auto& column : figures)
        for (PanelLabel& label : column)
            label.setVisible(false);
    for (auto& portrait : portraits)
        if (portrait)
            portrait->setVisible(false);
}

// Swaps a portrait in place: the new sprite takes over the old one's position, or 0, 0 if the slot
// was empty, until placePortraits moves it.
void BattleEstimations::setPortrait(int side, std::unique_ptr<SpriteHandle> sprite)
{
    std::unique_ptr<SpriteHandle>& slot = portraits[size_t(side)];
    float x = 0.0f, y = 0.0f;
    if (slot) {
        x = slot->x();
        y = slot->y();
        // The layer was given a plain pointer, so the old sprite has to leave it before the
        // assignment below destroys it. The manager is looked up afresh because the panel may be
        // cleared after the layers are gone.
        if (LayersManager* l = LayersManager::existing())
            l->removeSprite(layer_, slot.get());
    }
    slot = std::move(sprite);
    if (slot) {
        slot->moveTo(x, y);
        services_.layers.addSprite(layer_, slot.get());
    }
}

void BattleEstimations::fill(const BattleHex* hovered, const BattleHex* reference)
{
    // Hovering calls this repeatedly; an unchanged pair returns here before any icon or text is
    // rebuilt.
    if (sameAsLast(hovered, reference))
        return;
    // Past this test both hexes have a unit, which the dereferences below rely on.
    if (!standingOn(hovered) || !standingOn(reference)) {
        hide();
        return;
    }
    const BattleUnit& a = *hovered->unit;
    const BattleUnit& b = *reference->unit;
    // The hovered unit's target flags decide for both columns. If it is only a melee target, the
    // ranged rows show "-" on both sides.
    const Exchanges shown{.melee = a.meleeTarget, .ranged = a.rangedTarget};
    // The same method fills both columns with the roles swapped, so each shows its own unit's
    // figures against the other.
    fillColumn(a, b, shown);
    fillColumn(b, a, shown);
    // Whose figures each column holds: the target's, then the selected unit's (which wins should
    // both stand on one side).
    const TextsManager& texts = services_.texts;
    const wchar_t* target = texts.labelText(kTargetColumnLabel);
    const wchar_t* own = texts.labelText(kOwnColumnLabel);
    // Side 1 goes to column 0 and side 0 to column 1. The selected unit's caption is written
    // second and so replaces the target's if they share a column.
    captions_[size_t(1 - (a.side & 1))].set(target ? target : L"");
    captions_[size_t(1 - (b.side & 1))].set(own ? own : L"");
    placePortraits(offset_);
    show();
}

// Portraits are indexed by side but the figures by 1 - side; placePortraits and layout put side 1
// on the left in both cases.
void BattleEstimations::fillColumn(const BattleUnit& unit, const BattleUnit& other, Exchanges shown)
{
    const int side = unit.side & 1;
    auto& column = figures[size_t(1 - side)];
    // The modifiers come from the ground this unit stands on, not its opponent's.
    const TerrainModifiers mods = terrainModifiers(unit.unitClass, unit.terrain());
    if (provider)
        setPortrait(side, provider->createUnitIcon(unsigned(unit.unitType), side != 0));
    column[Men].set(std::to_wstring(int(unit.men)));
    if (shown.melee) {
        // The opponent's class picks the attack value shown, with 2 and 3 counted as mounted. A
        // value of 3 with a modifier of -5 is shown as 0.
        const bool mounted = other.unitClass == 2 || other.unitClass == 3;
        const int attack = mounted ? floored(unit.attackVsMounted, mods.attackVsMounted)
                                   : floored(unit.attackVsFoot, mods.attackVsFoot);
        column[MeleeAttack].set(std::to_wstring(attack));
        column[MeleeHits].set(std::to_wstring(expectedHits(unit, other)));
    } else {
        column[MeleeAttack].set(L"-");
        column[MeleeHits].set(L"-");
    }
    if (shown.ranged) {
        column[RangedAttack].set(std::to_wstring(floored(unit.rangedAttack, mods.rangedAttack)));
        // The shot at range and its reply: "-" for a unit that cannot shoot from where it stands.
        column[RangedHits].set(canShootAt(unit, other) ? std::to_wstring(expectedRangedHits(unit, other)) : L"-");
    } else {
        column[RangedAttack].set(L"-");
        column[RangedHits].set(L"-");
    }
}

// Called by fill() as well as layout(), because fillColumn has just replaced the sprites.
void BattleEstimations::placePortraits(float offset)
{
    const float x = homeX_ + offset;
    // The portraits' height is converted with the horizontal factor, as the panel was drawn.
    const float y = homeY_ + services_.layers.toCameraX(22) * LayersManager::kDesignScaleX;
    if (portraits[1])
        portraits[1]->moveTo(x + services_.layers.designX(20.0f), y);
    if (portraits[0])
        portraits[0]->moveTo(x + services_.layers.designX(100.0f), y);
}

void BattleEstimations::layout(float offset)
{
    const float x = homeX_ + offset;
    // The figures form a grid in design pixels: column 1, row 2 sits at 70 + 170 = 240 across and
    // 135 + 2 * 53 = 241 down. The step of 170 matches the distance between the portrait boxes,
    // 207 - 37, so the two should change together.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < kRows; ++r)
            figures[size_t(c)][size_t(r)].moveTo(x + services_.layers.toCameraX(70) + float(c) * services_.layers.toCameraX(170),
                                                 homeY_ + services_.layers.toCameraY(135) + float(r) * services_.layers.toCameraY(53));
    title_.moveTo(x, homeY_ + services_.layers.toCameraY(20));
    for (int c = 0; c < 2; ++c)
        captions_[size_t(c)].moveTo(x + services_.layers.toCameraX(kPortraitBoxLeft[c]), homeY_ + services_.layers.toCameraY(20));
    placePortraits(offset);
}

// Moves everything that layout() places by the same amount, so a piece added there has to be added
// here or it stays behind. Heights are untouched.
void BattleEstimations::shiftBy(float dx)
{
    title_.shift(dx);
    for (PanelLabel& caption : captions_)
        caption.shift(dx);
    for (auto& column : figures)
        for (PanelLabel& label : column)
            label.shift(dx);
    for (auto& portrait : portraits)
        if (portrait)
            portrait->moveTo(portrait->x() + dx, portrait->y());
}
