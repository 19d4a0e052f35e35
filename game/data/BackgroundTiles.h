// The campaign background's tiles: which 512-pixel tiles of the world picture a campaign's window
// touches and their names, shared by the map screen that draws them and the content compiler that
// paints them.
#pragma once
#include <cstdint>
#include <string>

namespace GameData {

// The world picture is 7 tiles of 512 pixels across; tile (column c, row r) is "mapa_" + (7r + c + 1).
inline constexpr int kBackgroundTileSize = 512;
inline constexpr int kBackgroundPictureColumns = 7;
inline constexpr int kBackgroundPictureRows = 7;
inline constexpr const char* kBackgroundLayer = "Main";
// The extra width right of the hexes, so the last column can be scrolled into view.
inline constexpr int kBackgroundExtraWidth = 184;

// The window of a campaign: the background's size, the first picture tile it touches, the offset
// of its top-left corner inside that tile and the number of tile columns and rows it touches.
struct BackgroundGrid {
    uint16_t width = 0;
    uint16_t height = 0;
    int firstColumn = 0;
    int firstRow = 0;
    int remX = 0;
    int remY = 0;
    int columns = 0;
    int rows = 0;
    // The picture column of the grid's last column: 7 or more runs past the picture (the
    // numbering then wraps into the next row).
    int lastPictureColumn() const { return firstColumn + columns - 1; }
};

// width max(columns x 75 + 37, display width) + 184, height max(rows x 66 + 16, display height);
// the campaign type's window origin (0, 0 for a type without one).
BackgroundGrid backgroundGrid(int campaignType, int mapColumns, int mapRows, int displayWidth, int displayHeight);
// 7r + c + 1, whatever c is (the numbering past column 6 is kept as the data defines it).
int backgroundTileNumber(int pictureColumn, int pictureRow);
// "mapa_N".
std::string backgroundTileName(int number);
// "Main/mapa_N.tex".
std::string backgroundTilePath(int number);

}  // namespace GameData
