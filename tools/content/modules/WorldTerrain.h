// The terrain of the world picture "maps/world.terrain": every campaign window lies in one painted
// world made of hexes, and each campaign hex takes the campaign terrain (0-4 open land, 5 blocked)
// of the world hex where it lies, so that maps sharing land agree and the tiles and minimaps are
// painted hex by hex from the same source.
//
// The world's hexes continue the campaign map's grid over the whole picture: world hex (i, j) has
// the cell of 76 x 66 pixels at (76 i + 38 (j & 1), 66 j) and is drawn, as the map draws its hexes,
// as a pointy-topped hexagon of 76 x 88 pixels from the cell's corner (its centre 38, 44 into the
// cell). A world hex takes the script's terrain at its cell's centre (38, 33 into the cell). A
// campaign's hex is the world hex in which its own cell's centre lies: the same hex for a window
// whose origin lies on a world hex's corner, the nearest one for a window a few pixels off.
//
// The source is a script of shapes in world pixels, later shapes over earlier ones ("#" starts a
// comment):
//   size W H                                   the picture (7 tiles of 512 across)
//   fill T                                     every pixel
//   rect X Y W H T                             a rectangle
//   disc X Y R T                               pixels within R of (X, Y)
//   band X0 Y0 X1 Y1 WIDTH T                   pixels within WIDTH / 2 of the segment
//   scatter SEED COUNT RMIN RMAX T [X Y W H]   COUNT discs of radius RMIN..RMAX placed from SEED
//                                              (in the rectangle, else the whole picture)
#pragma once
#include "tools/content/ContentModule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Content {

class WorldTerrain {
public:
    static constexpr const char* kSource = "maps/world.terrain";
    // A hex cell of the campaign map is 76 x 66 pixels; odd rows are shifted by half a cell.
    static constexpr int kCellWidth = 76;
    static constexpr int kCellHeight = 66;

    // Reads a script; problems go to `report` under `path`.
    bool parse(const std::string& path, const std::string& text, Report& report);

    int width() const { return width_; }
    int height() const { return height_; }
    // The script's terrain at a pixel (the fill outside the picture).
    int at(int x, int y) const;
    // A world hex: column i and row j of the grid.
    struct Hex {
        int column = 0;
        int row = 0;
        bool operator==(const Hex&) const = default;
        bool operator<(const Hex& o) const { return row != o.row ? row < o.row : column < o.column; }
    };
    static constexpr int kHexHeight = 88;
    static constexpr double kCentreX = 38.0;  // the hexagon's centre in its cell
    static constexpr double kCentreY = 44.0;
    // The world hex whose hexagon holds the point (the nearest centre).
    static Hex hexContaining(double x, double y);
    // The centre of a world hex's hexagon.
    static double centreX(Hex hex) { return 76.0 * hex.column + 38.0 * (hex.row & 1) + kCentreX; }
    static double centreY(Hex hex) { return 66.0 * hex.row + kCentreY; }
    // The six neighbours of a world hex, in the order east, west, north-east, north-west,
    // south-east, south-west.
    static std::array<Hex, 6> neighbours(Hex hex);
    // The world hex of hex (x, y) of a map whose window starts at the origin.
    static Hex worldHexOf(int originX, int originY, int x, int y);

    // The terrain of a world hex.
    int terrainOf(Hex hex) const;
    // The terrain of hex (x, y) of a map whose window starts at the origin: its world hex's.
    int hexTerrain(int originX, int originY, int x, int y) const { return terrainOf(worldHexOf(originX, originY, x, y)); }
private:
    struct Shape {
        enum Kind { Rect, Disc, Band } kind;
        int a, b, c, d, e;  // rect x y w h; disc x y r; band x0 y0 x1 y1 width
        int terrain;
    };
    bool covers(const Shape& s, int x, int y) const;

    int width_ = 0;
    int height_ = 0;
    int fill_ = 0;
    std::vector<Shape> shapes_;
    // The terrain of every world hex over the picture, columns -1 to hexColumns_ - 2 and rows -1
    // to hexRows_ - 2, worked out once the script is read.
    int hexColumns_ = 0;
    int hexRows_ = 0;
    std::vector<uint8_t> hexTerrains_;
};

}  // namespace Content
