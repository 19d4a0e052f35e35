// Territory outlines and the border marks drawn along them.
#include "game/world/BorderPiece.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"
#include "game/world/City.h"

#include <algorithm>

namespace {

constexpr uint8_t kBorderAtlas = 31;

uint16_t pack(int x, int y)
{
    if (x < 0 || y < 0)
        return kNoHex;
    return uint16_t((x & 0xFF) | ((y & 0xFF) << 8));
}

}  // namespace

std::array<uint16_t, 6> hexNeighbourPositions(uint16_t position)
{
    const int x = position & 0xFF, y = position >> 8;
    const int shift = y & 1;  // odd rows sit half a hex to the right
    return {pack(x - 1 + shift, y - 1), pack(x + shift, y - 1), pack(x - 1, y),
            pack(x + 1, y),             pack(x - 1 + shift, y + 1), pack(x + shift, y + 1)};
}

BorderPiece::~BorderPiece()
{
    if (layer_ != 255)
        removeFromLayer(layer_);
}

void BorderPiece::sideOffset(int side, float& dx, float& dy)
{
    static const float kOffsets[6][2] = {{0, 16}, {57, 16}, {-4, 33}, {62, 33}, {0, 51}, {57, 51}};
    dx = kOffsets[side][0];
    dy = kOffsets[side][1];
}

void BorderPiece::createSprites()
{
    releaseSprites();
    const uint8_t owner = city_ ? city_->ownerIndex() : 255;
    AtlasesManager* atlases = AtlasesManager::instance();
    for (int side = 0; side < 6; ++side)
        if (sides_ & (1 << side))
            if (auto sprite = atlases->createSprite(kBorderAtlas, owner == 255 ? 0 : owner))
                sprites_.push_back(std::move(sprite));
}

void BorderPiece::releaseSprites()
{
    if (layer_ != 255)
        removeFromLayer(layer_);
    sprites_.clear();
}

void BorderPiece::addToLayer(uint8_t layer)
{
    if (sprites_.empty())
        return;
    for (const auto& sprite : sprites_)
        LayersManager::instance()->addSprite(layer, sprite.get());
    layer_ = layer;
}

void BorderPiece::removeFromLayer(uint8_t layer)
{
    if (sprites_.empty() || layer_ != layer)
        return;
    for (const auto& sprite : sprites_)
        LayersManager::instance()->removeSprite(layer, sprite.get());
    layer_ = 255;
}

void BorderPiece::setScreenPosition(float x, float y)
{
    const LayersManager* layers = LayersManager::instance();
    size_t k = 0;
    for (int side = 0; side < 6 && k < sprites_.size(); ++side) {
        if (!(sides_ & (1 << side)))
            continue;
        float dx, dy;
        sideOffset(side, dx, dy);
        sprites_[k++]->moveTo(x + layers->toCameraX(int(dx)), y + layers->toCameraY(int(dy)));
    }
}

BorderPieces buildTerritoryOutline(City* city, const std::vector<uint16_t>& territory)
{
    BorderPieces out;
    for (uint16_t hex : territory) {
        const std::array<uint16_t, 6> around = hexNeighbourPositions(hex);
        uint8_t sides = 0;
        for (int side = 0; side < 6; ++side)
            if (around[side] == kNoHex || std::find(territory.begin(), territory.end(), around[side]) == territory.end())
                sides = uint8_t(sides | (1 << side));
        if (sides)
            out.push_back(std::make_unique<BorderPiece>(hex, sides, city));
    }
    return out;
}

BorderPieces buildCityBorderPieces(const BorderPieces& outline, BorderContiditonChecker& checker)
{
    BorderPieces out;
    for (const auto& piece : outline) {
        auto copy = std::make_unique<BorderPiece>(*piece);
        const std::array<uint16_t, 6> around = hexNeighbourPositions(piece->packedPosition());
        uint8_t sides = 0;
        for (int side = 0; side < 6; ++side)
            if (checker.hasBorder(piece->packedPosition(), around[side]))
                sides = uint8_t(sides | (1 << side));
        if (sides) {
            copy->setSides(sides);
            out.push_back(std::move(copy));
        }
    }
    return out;
}

void createBorderSprites(BorderPieces& pieces)
{
    for (auto& piece : pieces)
        piece->createSprites();
}

void releaseBorderSprites(BorderPieces& pieces)
{
    for (auto& piece : pieces)
        piece->releaseSprites();
}
