// City borders: the six sides of a campaign hex, the outline of a territory and the border marks
// drawn along the sides that face another owner.
#pragma once
#include "game/framework/SpriteHandle.h"
#include "game/world/Renderable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class City;

// Answers whether a border is drawn between two hexes (packed positions; (255, 255) is off the map).
class BorderContiditonChecker {
public:
    virtual ~BorderContiditonChecker() = default;
    virtual bool hasBorder(uint16_t a, uint16_t b) = 0;
};

inline constexpr uint16_t kNoHex = 0xFFFF;
inline constexpr uint8_t kAllSides = 0x3F;

// The six neighbours in side order: upper left, upper right, left, right, lower left, lower right
// (odd rows shifted half a hex right). One whose column or row would fall below 0 is (255, 255);
// nothing is tested at the right and lower edges.
std::array<uint16_t, 6> hexNeighbourPositions(uint16_t position);

class BorderPiece : public Renderable {
public:
    BorderPiece(uint16_t position, uint8_t sides, City* city) : position_(position), sides_(uint8_t(sides & kAllSides)), city_(city) {}
    // A copy takes position, sides and city, never the sprites.
    BorderPiece(const BorderPiece& other) : Renderable(), position_(other.position_), sides_(other.sides_), city_(other.city_) {}
    ~BorderPiece() override;

    uint16_t packedPosition() const { return position_; }
    uint8_t sides() const { return sides_; }
    void setSides(uint8_t sides) { sides_ = uint8_t(sides & kAllSides); }
    City* city() const { return city_; }

    // One mark per set side, in side order, from the border atlas in the owner's frame.
    void createSprites();
    void releaseSprites();
    const std::vector<std::unique_ptr<SpriteHandle>>& sprites() const { return sprites_; }
    // Where the mark of a side sits from the hex's corner, in pixels.
    static void sideOffset(int side, float& dx, float& dy);

    void addToLayer(uint8_t layer) override;
    void removeFromLayer(uint8_t layer) override;
    void setScreenPosition(float x, float y) override;
    uint8_t renderOrder() const override { return 2; }

private:
    uint16_t position_;
    uint8_t sides_;
    City* city_;
    std::vector<std::unique_ptr<SpriteHandle>> sprites_;
    uint8_t layer_ = 255;
};

using BorderPieces = std::vector<std::unique_ptr<BorderPiece>>;

// A piece for every territory hex with a side towards a hex outside the territory (or off the grid).
BorderPieces buildTerritoryOutline(City* city, const std::vector<uint16_t>& territory);
// The outline's pieces whose sides the checker marks, each with only those sides.
BorderPieces buildCityBorderPieces(const BorderPieces& outline, BorderContiditonChecker& checker);
void createBorderSprites(BorderPieces& pieces);
void releaseBorderSprites(BorderPieces& pieces);
