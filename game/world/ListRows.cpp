// The list rows of the campaign world: units in the unit grids.
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/ui/ShapeSite.h"
#include "game/world/Army.h"
#include "game/world/UnitLite.h"

namespace {

// Draws a unit as a small cell made of up to three sprites (a portrait, a badge and a bar for its
// men) and hands out an army's units as list rows. Showing a row first takes off what it drew
// before, then creates each sprite, adds it to the layer and places them together. The unit owns
// the sprites while the layer is given plain pointers, so a sprite must leave its layer before it
// is released.
constexpr float kUnitRowSize = 60.0f;  // design units, both ways

void setUnitRowSize(UnitLite& unit)
{
    // Without a layers manager w and h stay as they are; addToRenderLayer() sets them again.
    if (const LayersManager* layers = LayersManager::existing()) {
        unit.w = layers->designX(kUnitRowSize);
        unit.h = layers->designY(kUnitRowSize);
    }
}

void takeOff(uint8_t layer, std::unique_ptr<SpriteHandle>& sprite)
{
    if (!sprite)
        return;
    ShapeSite{nullptr, layer}.remove(sprite.get());
    sprite.reset();
}

}  // namespace

UnitLite::UnitLite(int owner, int type, uint8_t experience, uint8_t men)
    : owner(owner), type(type), experience(experience), men(men)
{
    setUnitRowSize(*this);
}

// The sprites are held by unique pointers and are not copied, so the copy is undrawn until its own
// addToRenderLayer().
UnitLite::UnitLite(const UnitLite& other)
    : ListItem(other), owner(other.owner), type(other.type), experience(other.experience), men(other.men)
{
}

UnitLite::~UnitLite() = default;

void UnitLite::activate()
{
    // From a copy: the callback may take the row away.
    if (const RowCallback run = rowCallback_)
        run(this);
}

void UnitLite::addToRenderLayer(uint8_t layer, void* context, RowCallback rowCallback)
{
    // Clears only the layer passed in, so a row that moves to another layer must first be removed
    // from its old one.
    removeFromRenderLayer(layer);
    rowCallback_ = std::move(rowCallback);
    setUnitRowSize(*this);
    if (!hasRowPicture())
        return;
    LayersManager* layers = LayersManager::instance();
    // The context is cast unchecked: it must be an ArmySpriteProvider or null, and null leaves the
    // row without a portrait.
    if (auto* provider = static_cast<ArmySpriteProvider*>(context)) {
        portrait_ = provider->createUnitSprite(unsigned(type), true);
        layers->addSprite(layer, portrait_.get());
    }
    badge_ = AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, kBadgeFrame);
    layers->addSprite(layer, badge_.get());
    // The full width stands for 10 men; 5 men give a bar half as wide.
    menBar_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, layers->toCameraX(33) * float(men) / 10.0f,
                                             layers->toCameraY(6));
    Toolkit::setColour(*menBar_, 140, 23, 23, 255);
    layers->addSprite(layer, menBar_.get());
    layout();
}

void UnitLite::removeFromRenderLayer(uint8_t layer)
{
    takeOff(layer, portrait_);
    takeOff(layer, badge_);
    takeOff(layer, menBar_);
}

// Turns the row into an empty slot. Layer 255 skips the removal and resets only type and owner.
void UnitLite::clear(uint8_t layer)
{
    // A row shown without a sprite provider has its badge and bar but no portrait.
    if (layer != 255 && (portrait_ || badge_ || menBar_))
        removeFromRenderLayer(layer);
    type = kEmptySlot;
    owner = kNobody;
}

void UnitLite::setHighlight(bool dimmed)
{
    if (portrait_)
        if (Kestra::Material* material = portrait_->material())
            material->colour.a = dimmed ? 180 : 255;
    if (badge_)
        Toolkit::setColour(*badge_, 0, 0, 0, 0);
    if (menBar_)
        Toolkit::setColour(*menBar_, 0, 0, 0, 0);
}

void UnitLite::layout()
{
    placeRow(x, y);
}

// Leaves x and y untouched, so a later layout() moves the row back to them.
void UnitLite::placeCentred(float centreX, float centreY)
{
    placeRow(centreX - w / 2.0f, centreY - h / 2.0f);
}

void UnitLite::placeRow(float left, float top)
{
    const LayersManager* layers = LayersManager::existing();
    if (!layers)
        return;
    if (portrait_)
        portrait_->moveTo(left + (w - portrait_->width()) / 2.0f + layers->toCameraX(-10),
                          top + (h - portrait_->height()) / 2.0f);
    const float badgeX = left + layers->toCameraX(32), badgeY = top + layers->toCameraY(90);
    if (badge_)
        badge_->moveTo(badgeX, badgeY);
    if (menBar_)
        menBar_->moveTo(badgeX + layers->toCameraX(3), badgeY + layers->toCameraY(2));
}

// The rows still belong to units_. The returned list is a member refilled by the next call, so
// iterators into it do not outlast that call.
std::vector<ListItem*>& Army::items()
{
    // Made again at each call from the units, so it never lags behind them.
    unitRows_.clear();
    for (const auto& unit : units_)
        unitRows_.push_back(unit.get());
    return unitRows_;
}
