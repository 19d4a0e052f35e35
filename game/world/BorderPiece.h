// City borders: the six sides of a campaign hex, the outline of a territory and the border pieces,
// the sides of a territory's hexes that face another owner (the campaign map draws them).
#pragma once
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

// Told when the cities' border pieces were built again or taken off their map (what draws them
// registers with CitiesManager).
class BorderListener {
public:
    virtual ~BorderListener() = default;
    // The pieces changed: with redraw they are drawn again where the map shows them; without, nothing
    // drawn of the earlier pieces stays (until the next redraw).
    virtual void onBordersChanged(bool redraw) = 0;
};

inline constexpr uint16_t kNoHex = 0xFFFF;
inline constexpr uint8_t kAllSides = 0x3F;

// The six neighbours in side order: upper left, upper right, left, right, lower left, lower right
// (odd rows shifted half a hex right). One whose column or row would fall below 0 is (255, 255);
// nothing is tested at the right and lower edges.
std::array<uint16_t, 6> hexNeighbourPositions(uint16_t position);

// One territory hex of a city and which of its six sides carry a border.
class BorderPiece {
public:
    BorderPiece(uint16_t position, uint8_t sides, City* city) : position_(position), sides_(uint8_t(sides & kAllSides)), city_(city) {}

    uint16_t packedPosition() const { return position_; }
    uint8_t sides() const { return sides_; }
    void setSides(uint8_t sides) { sides_ = uint8_t(sides & kAllSides); }
    City* city() const { return city_; }

private:
    uint16_t position_;
    uint8_t sides_;
    City* city_;
};

using BorderPieces = std::vector<std::unique_ptr<BorderPiece>>;

// A piece for every territory hex with a side towards a hex outside the territory (or off the grid).
BorderPieces buildTerritoryOutline(City* city, const std::vector<uint16_t>& territory);
// The outline's pieces whose sides the checker marks, each with only those sides.
BorderPieces buildCityBorderPieces(const BorderPieces& outline, BorderContiditonChecker& checker);
