// The battle's unit stats panel.
#include "game/battle/BattleUnitStats.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/battle/BattleBoard.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/world/UnitLite.h"

namespace {

// Builds and fills the panel that describes one unit. build creates the labels, markers and a
// placeholder portrait on one layer and leaves them hidden. fill then picks the unit, writes its
// figures with the hovered terrain's modifiers, swaps the portrait and shows the content. layout
// sets positions from the panel's home, while shiftBy moves what is already placed. The portrait's
// position is shared state: a new portrait inherits it and the markers follow it. clear takes the
// sprites off the layer and also runs from the destructor.
std::wstring text(const wchar_t* t)
{
    return t ? t : L"";
}

}  // namespace

// layer_ has to be set first, because setPortrait adds its sprite to that layer.
void BattleUnitStats::build(uint8_t layer)
{
    layer_ = layer;
    makeBody(kBodyFrame);
    measure();
    // Cancels the 0.7 scale given to the name, class and caption: a width of 225 becomes about
    // 321, and 0.7 of that is 225 again.
    const float box = 1.0f / 0.7f;
    for (PanelLabel& l : labels)
        l.create(services_.layers, layer, 1.0f, services_.layers.toCameraX(30) * box, services_.layers.toCameraY(40) * box,
                 Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    AtlasesManager* atlases = &services_.atlases;
    for (auto& marker : markers) {
        marker = atlases->createSprite(AtlasesManager::kInterface, kMarkerFrame, 0);
        if (marker) {
            marker->setVisible(false);
            services_.layers.addSprite(layer, marker.get());
        }
    }
    // The placeholder gives layout a portrait to position, and the portraits that fill sets later
    // take over that position.
    setPortrait(provider ? provider->createUnitIcon(kPlaceholderType, true) : nullptr);
    // Falls back to a width of 300 when no positive body width is known.
    const float bodyWidth = bodyWidth_ > 0.0f ? bodyWidth_ : services_.layers.toCameraX(300);
    for (int i : {Name, Class, Caption})
        if (Kestra::Graphics2D::String2D* shape = labels[size_t(i)].shape())
            shape->setScale(0.7f, 0.7f);
    if (Kestra::Graphics2D::String2D* shape = labels[Caption].shape())
        shape->setBoxSize(bodyWidth * box, services_.layers.designY(20.0f) * box);
    for (int i : {Name, Class})
        if (Kestra::Graphics2D::String2D* shape = labels[size_t(i)].shape())
            shape->setBoxSize(services_.layers.toCameraX(225) * box, services_.layers.toCameraY(34) * box);
    makeLegend(kLegendLabel);
    forget();
    placeAt(retractedOffset_);
    hide();
}

// Uses the layer stored by build, so build has to run first. The tab starts hidden.
void BattleUnitStats::attachTab()
{
    frame.attach(layer_, services_.atlases.createSprite(AtlasesManager::kInterface, kTabFrame, 0),
                 provider ? provider->createUnitSprite(kPlaceholderType, true) : nullptr, false);
    frame.moveTo(services_.layers.rightEdge(), homeY_ + services_.layers.designY(51.0f));
    frame.setVisible(false);
}

void BattleUnitStats::clear()
{
    frame.detach();
    dropBody();
    setPortrait(nullptr);
    for (PanelLabel& l : labels)
        l.release();
    legend_.release();
    // The sprite leaves the layer before it is destroyed, since the layer was handed its raw
    // pointer. Without a layers manager the removal is skipped but the sprite is still released.
    for (auto& marker : markers) {
        if (marker)
            if (LayersManager* l = LayersManager::existing())
                l->removeSprite(layer_, marker.get());
        marker.reset();
    }
}

// Leaves the markers alone: how many of them appear depends on the unit, which fill decides.
void BattleUnitStats::show()
{
    for (PanelLabel& l : labels)
        l.setVisible(true);
    legend_.setVisible(true);
    if (portrait_)
        portrait_->setVisible(true);
}

void BattleUnitStats::hide()
{
    for (PanelLabel& l : labels)
        l.setVisible(false);
    legend_.setVisible(false);
    if (portrait_)
        portrait_->setVisible(false);
    for (auto& marker : markers)
        if (marker)
            marker->setVisible(false);
}

// Takes ownership of the new sprite and puts it where the old one stood. A null sprite just
// removes the current portrait.
void BattleUnitStats::setPortrait(std::unique_ptr<SpriteHandle> sprite)
{
    float x = 0.0f, y = 0.0f;
    if (portrait_) {
        x = portrait_->x();
        y = portrait_->y();
        if (LayersManager* l = LayersManager::existing())
            l->removeSprite(layer_, portrait_.get());
    }
    // Destroys the old portrait, so its position has to be read and its layer entry removed before
    // this.
    portrait_ = std::move(sprite);
    if (portrait_) {
        portrait_->moveTo(x, y);
        services_.layers.addSprite(layer_, portrait_.get());
    }
}

void BattleUnitStats::fill(const BattleHex* hovered, const BattleHex* reference)
{
    if (sameAsLast(hovered, reference))
        return;
    const BattleUnit* unit = standingOn(hovered);
    if (!unit)
        unit = standingOn(reference);
    // A unit on the reference hex is not enough: the modifiers come from the hovered hex, so a
    // null one hides the content too.
    if (!unit || !hovered) {
        hide();
        return;
    }
    const BattleUnit& u = *unit;
    // The hovered hex's terrain, also when the unit stands elsewhere.
    const TerrainModifiers mods = terrainModifiers(u.unitClass, hovered->battleTerrain());
    TextsManager* texts = &services_.texts;
    labels[Caption].set(text(texts->labelText(kCaptionLabel)));
    labels[Name].set(text(texts->unitName(uint8_t(u.unitType))));
    labels[Class].set(text(texts->unitClassName(uint8_t(u.unitClass))));
    // The colour has its own argument because the sum hides the modifier: an attack of 5 with a
    // modifier of -1 shows 4, coloured by the -1. Passing 0 marks a figure that terrain does not
    // touch.
    const auto figure = [&](Label l, int value, int colourBy) {
        labels[l].set(std::to_wstring(value), PanelColour::bySign(colourBy));
    };
    figure(AttackVsFoot, u.attackVsFoot + mods.attackVsFoot, mods.attackVsFoot);
    figure(AttackVsMounted, u.attackVsMounted + mods.attackVsMounted, mods.attackVsMounted);
    figure(Men, u.men, 0);
    figure(Defence, u.defence, 0);
    // The move cost modifier only picks the colour here and is not added to the number.
    figure(MovementLeft, u.movementLeft(), mods.moveCost);
    figure(RangedAttack, u.rangedAttack + mods.rangedAttack, mods.rangedAttack);
    // The unit's own range and the hovered terrain's modifier, signed (a melee unit on terrain 9
    // shows -1).
    figure(Range, u.range + mods.range, mods.range);
    figure(Ammunition, u.ammunition, 0);

    if (provider)
        setPortrait(provider->createUnitIcon(unsigned(u.unitType), u.side != 0));
    // Comes after the portrait swap, because the markers take their position from the portrait.
    placeMarkers();
    // A unit without its campaign unit shows no experience.
    const int tier = u.source ? u.source->experienceTier() : 0;
    // Capped by the two marker sprites: tier 1 shows one, tier 2 or 3 shows two, and 0 or less
    // shows none.
    markersShown_ = tier >= 2 ? 2 : tier >= 1 ? 1 : 0;
    for (int i = 0; i < 2; ++i)
        if (markers[size_t(i)])
            markers[size_t(i)]->setVisible(i < markersShown_);
    if (provider)
        frame.setContent(provider->createUnitSprite(unsigned(u.unitType), true));
    show();
}

void BattleUnitStats::placeMarkers()
{
    // Without a portrait the markers use the spot where layout would have put it.
    const float x = portrait_ ? portrait_->x() : homeX_ + offset_ + services_.layers.toCameraX(21);
    const float y = portrait_ ? portrait_->y() : homeY_ + services_.layers.toCameraY(66);
    for (int i = 0; i < 2; ++i)
        if (markers[size_t(i)])
            markers[size_t(i)]->moveTo(x, y + float(i) * services_.layers.toCameraY(20));
}

// Sets positions from scratch, so repeated calls do not add up. The portrait is placed before the
// markers, which read its position.
void BattleUnitStats::layout(float offset)
{
    const float x = homeX_ + offset;
    const float y = homeY_;
    labels[Caption].moveTo(x, y + services_.layers.toCameraY(20));
    labels[Name].moveTo(x + services_.layers.toCameraX(90), y + services_.layers.toCameraY(106));
    labels[Class].moveTo(x + services_.layers.toCameraX(90), y + services_.layers.toCameraY(67));
    if (portrait_)
        portrait_->moveTo(x + services_.layers.toCameraX(21), y + services_.layers.toCameraY(66));
    // Two columns and four rows in enum order from AttackVsFoot: k = 5 is RangedAttack, in column
    // 1 and row 2, at 94 + 158 = 252 across and 155 + 110 = 265 down. Reordering those enum values
    // moves the figures.
    for (int k = 0; k < 8; ++k)
        labels[size_t(AttackVsFoot + k)].moveTo(x + services_.layers.toCameraX(94 + 158 * (k % 2)),
                                                 y + services_.layers.toCameraY(155 + 55 * (k / 2)));
    placeLegend(x);
    placeMarkers();
}

// Moves hidden parts as well, so they are in line with the rest when they are shown again.
void BattleUnitStats::shiftBy(float dx)
{
    for (PanelLabel& l : labels)
        l.shift(dx);
    legend_.shift(dx);
    if (portrait_)
        portrait_->moveTo(portrait_->x() + dx, portrait_->y());
    for (auto& marker : markers)
        if (marker)
            marker->moveTo(marker->x() + dx, marker->y());
}
