// The campaign background's tile grid and tile names.
#include "game/data/BackgroundTiles.h"

#include "game/data/CampaignTypes.h"

#include <algorithm>

namespace GameData {

namespace {

// The number of tiles a span of `length` pixels starting `rem` pixels into a tile touches.
int tilesSpanned(int length, int rem)
{
    const int size = kBackgroundTileSize;
    // The partly covered first tile counts as one, and the rest is rounded up. A length of 1000 at
    // rem 100 gives 1 + 1099 / 512 = 3 tiles.
    if (rem > 0)
        return 1 + std::max(0, (length + rem - size + size - 1) / size);
    return (length + size - 1) / size;
}

}  // namespace

BackgroundGrid backgroundGrid(int campaignType, int mapColumns, int mapRows, int displayWidth, int displayHeight)
{
    BackgroundGrid grid;
    // Ten columns need 787 pixels, so a display 1024 wide decides, and the width becomes 1024 +
    // 184 = 1208.
    grid.width = uint16_t(std::max(mapColumns * 75 + 37, displayWidth) + kBackgroundExtraWidth);
    grid.height = uint16_t(std::max(mapRows * 66 + 16, displayHeight));
    const PictureOrigin origin = pictureOrigin(campaignType);
    // An origin.x of 600 splits into column 1 and remX 88.
    grid.firstColumn = origin.x / kBackgroundTileSize;
    grid.remX = origin.x % kBackgroundTileSize;
    grid.firstRow = origin.y / kBackgroundTileSize;
    grid.remY = origin.y % kBackgroundTileSize;
    // The counts need the final size and remainders, so they come last.
    grid.columns = tilesSpanned(grid.width, grid.remX);
    grid.rows = tilesSpanned(grid.height, grid.remY);
    return grid;
}

int backgroundTileNumber(int pictureColumn, int pictureRow)
{
    // Column 7 of row 0 gives 8, the same number as column 0 of row 1.
    return pictureRow * kBackgroundPictureColumns + pictureColumn + 1;
}

std::string backgroundTileName(int number) { return "mapa_" + std::to_string(number); }

std::string backgroundTilePath(int number)
{
    return std::string(kBackgroundLayer) + "/" + backgroundTileName(number) + ".tex";
}

}  // namespace GameData
