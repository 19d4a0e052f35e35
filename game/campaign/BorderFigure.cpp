// The border marks the campaign map draws along a territory hex's border sides.
#include "game/campaign/BorderFigure.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/City.h"

namespace {

// Draws one mark on each border side of a territory hex, in the frame of the owner of the piece's
// city. The sides are bits 0 to 5 of a mask, and the sprites are kept packed in that order.
// Sprites must be created first, then added to a layer and positioned. The figure remembers its
// layer, 255 meaning none, so that releasing or destroying it also takes its sprites off.
constexpr uint8_t kBorderAtlas = 31;

}  // namespace

BorderFigure::BorderFigure(const BorderPiece& piece)
    : position_(piece.packedPosition()), sides_(piece.sides()), city_(piece.city())
{
}

BorderFigure::~BorderFigure()
{
    if (layer_ != 255)
        removeFromLayer(layer_);
}

void BorderFigure::sideOffset(int side, float& dx, float& dy)
{
    static const float kOffsets[6][2] = {{0, 16}, {57, 16}, {-4, 33}, {62, 33}, {0, 51}, {57, 51}};
    dx = kOffsets[side][0];
    dy = kOffsets[side][1];
}

void BorderFigure::createSprites()
{
    releaseSprites();
    // Without a city the owner counts as 255, which is drawn with frame 0, the same as owner 0.
    const uint8_t owner = city_ ? city_->ownerIndex() : 255;
    AtlasesManager* atlases = AtlasesManager::instance();
    for (int side = 0; side < 6; ++side)
        if (sides_ & (1 << side))
            if (auto sprite = atlases->createSprite(kBorderAtlas, owner == 255 ? 0 : owner))
                sprites_.push_back(std::move(sprite));
}

void BorderFigure::releaseSprites()
{
    // The layer was given raw pointers, so the sprites leave it before they are destroyed;
    // removeFromLayer does nothing once the list is empty.
    if (layer_ != 255)
        removeFromLayer(layer_);
    sprites_.clear();
}

void BorderFigure::addToLayer(uint8_t layer)
{
    if (sprites_.empty())
        return;
    for (const auto& sprite : sprites_)
        LayersManager::instance()->addSprite(layer, sprite.get());
    layer_ = layer;
}

void BorderFigure::removeFromLayer(uint8_t layer)
{
    if (sprites_.empty() || layer_ != layer)
        return;
    for (const auto& sprite : sprites_)
        LayersManager::instance()->removeSprite(layer, sprite.get());
    layer_ = 255;
}

void BorderFigure::setScreenPosition(float x, float y)
{
    const LayersManager* layers = LayersManager::instance();
    size_t k = 0;
    // With sides 1 and 3 set (mask 10) and both marks made, sprite 0 goes to offset (57, 16) and
    // sprite 1 to (62, 33).
    for (int side = 0; side < 6 && k < sprites_.size(); ++side) {
        if (!(sides_ & (1 << side)))
            continue;
        float dx, dy;
        sideOffset(side, dx, dy);
        sprites_[k++]->moveTo(x + layers->toCameraX(int(dx)), y + layers->toCameraY(int(dy)));
    }
}

void createBorderSprites(BorderFigures& figures)
{
    for (auto& figure : figures)
        figure->createSprites();
}

void releaseBorderSprites(BorderFigures& figures)
{
    for (auto& figure : figures)
        figure->releaseSprites();
}
