// The terrain of the world picture "maps/world.terrain": every campaign window lies in one painted
// world, and each hex takes the campaign terrain (0-4 open land, 5 blocked) of the world where it
// lies, so that maps sharing a window agree and tiles and minimaps can be painted from the same
// source.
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
    // The terrain at a pixel (the fill outside the picture).
    int at(int x, int y) const;
    // The terrain of hex (x, y) of a map whose window starts at the origin: the pixel at the
    // centre of the hex's cell.
    int hexTerrain(int originX, int originY, int x, int y) const;
    // The terrain of every pixel of the rectangle (row by row), as at() gives it, painted shape by
    // shape over each shape's bounds.
    std::vector<uint8_t> region(int x0, int y0, int w, int h) const;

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
};

}  // namespace Content
