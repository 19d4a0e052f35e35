// Unit rows of the unit grids.
#include "game/screens/UnitRow.h"

#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/ui/ShapeSite.h"
#include "game/world/UnitLite.h"

#include <utility>

namespace {

// Builds a unit's pictures on a render layer and keeps them placed relative to the row's corner.
// Adding creates the portrait, badge and men bar, layout moves whichever of them exist, and
// removal takes them off and frees them. The unit is only pointed to and must outlive its row.
// UnitRows creates rows on demand and keeps them by the unit's address.
constexpr float kUnitRowSize = 60.0f;  // design units, both ways

void setUnitRowSize(UnitRow& row)
{
    // Without a layers manager the size stays as it was; addToRenderLayer sets it again.
    if (const LayersManager* layers = LayersManager::existing()) {
        row.w = layers->designX(kUnitRowSize);
        row.h = layers->designY(kUnitRowSize);
    }
}

void takeOff(uint8_t layer, std::unique_ptr<SpriteHandle>& sprite)
{
    if (!sprite)
        return;
    // The sprite leaves the layer before it is destroyed, so the layer is not left holding a dead
    // one.
    ShapeSite{nullptr, layer}.remove(sprite.get());
    sprite.reset();
}

}  // namespace

UnitRow::UnitRow(const GameServices& services, UnitLite& unit) : services_(services), unit_(&unit)
{
    setUnitRowSize(*this);
}

UnitRow::~UnitRow() = default;

bool UnitRow::hasRowPicture() const
{
    return unit_->type != UnitLite::kEmptySlot && unit_->type != UnitLite::kPlaceholder;
}

void UnitRow::activate()
{
    // From a copy: the callback may take the row away.
    if (const RowCallback run = rowCallback_)
        run(this);
}

void UnitRow::addToRenderLayer(uint8_t layer, ArmySpriteProvider* unitPictures, RowCallback rowCallback)
{
    // Taking off the old pictures first keeps a repeated add from doubling them.
    removeFromRenderLayer(layer);
    // Stored before the early return below, so that an empty slot can still be chosen.
    rowCallback_ = std::move(rowCallback);
    setUnitRowSize(*this);
    if (!hasRowPicture())
        return;
    LayersManager* layers = &services_.layers;
    if (unitPictures) {
        portrait_ = unitPictures->createUnitSprite(unsigned(unit_->type), true);
        layers->addSprite(layer, portrait_.get());
    }
    badge_ = services_.atlases.createSprite(AtlasesManager::kInterface, kBadgeFrame);
    layers->addSprite(layer, badge_.get());
    // Ten men give a bar 33 pixels wide, five men 16.5. The width is fixed here: refresh only
    // moves the bar, so a changed number of men shows after the next add.
    menBar_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, layers->toCameraX(33) * float(unit_->men) / 10.0f,
                                             layers->toCameraY(6));
    Toolkit::setColour(*menBar_, 140, 23, 23, 255);
    layers->addSprite(layer, menBar_.get());
    layout();
}

void UnitRow::removeFromRenderLayer(uint8_t layer)
{
    takeOff(layer, portrait_);
    takeOff(layer, badge_);
    takeOff(layer, menBar_);
}

void UnitRow::setHighlight(bool dimmed)
{
    if (portrait_)
        if (Kestra::Material* material = portrait_->material())
            material->colour.a = dimmed ? 180 : 255;
    // Badge and bar turn transparent whichever way dimmed is set, and come back when
    // addToRenderLayer builds them anew.
    if (badge_)
        Toolkit::setColour(*badge_, 0, 0, 0, 0);
    if (menBar_)
        Toolkit::setColour(*menBar_, 0, 0, 0, 0);
}

void UnitRow::layout()
{
    placeRow(x, y);
}

void UnitRow::placeCentred(float centreX, float centreY)
{
    // The row's x and y are not changed, so a later layout moves the pictures back to them.
    placeRow(centreX - w / 2.0f, centreY - h / 2.0f);
}

void UnitRow::placeRow(float left, float top)
{
    const LayersManager* layers = LayersManager::existing();
    if (!layers)
        return;
    // Centred in the row, then shifted 10 pixels left. The badge and bar below use fixed offsets
    // from the corner instead.
    if (portrait_)
        portrait_->moveTo(left + (w - portrait_->width()) / 2.0f + layers->toCameraX(-10),
                          top + (h - portrait_->height()) / 2.0f);
    const float badgeX = left + layers->toCameraX(32), badgeY = top + layers->toCameraY(90);
    if (badge_)
        badge_->moveTo(badgeX, badgeY);
    if (menBar_)
        menBar_->moveTo(badgeX + layers->toCameraX(3), badgeY + layers->toCameraY(2));
}

UnitRow& UnitRows::rowFor(UnitLite& unit)
{
    // A first request inserts an empty entry, which is filled at once. Entries are not erased, so
    // the returned reference holds as long as this store.
    std::unique_ptr<UnitRow>& row = rows_[&unit];
    if (!row)
        row = std::make_unique<UnitRow>(services_, unit);
    return *row;
}

UnitRow* UnitRows::existing(const UnitLite& unit) const
{
    // Looked up with find, since indexing would insert an empty row.
    const auto found = rows_.find(&unit);
    return found == rows_.end() ? nullptr : found->second.get();
}
