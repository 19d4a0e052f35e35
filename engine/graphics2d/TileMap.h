// A grid of textured tiles drawn as quads, each cell empty or holding one tile.
#pragma once
#include "engine/graphics2d/AtlasFormat.h"
#include "engine/graphics2d/IComponent2D.h"
#include "engine/render/ITexture.h"

#include <memory>
#include <vector>

namespace Kestra::Graphics2D {

struct Tile {
    virtual ~Tile() = default;

    CountedRef<ITexture> texture;
    // In texture units, the vertical coordinate from the top of the image.
    FrameRect rect;
    // Carried for the scene files; drawing does not use them.
    int32_t values[3] = {0, 32, 16};
};

class TileMap : public IComponent2D {
    KESTRA_DECLARE_TYPE()

public:
    // Discards any grid, then makes one of columns x rows empty cells of the given size in model
    // units. False (and no grid) when the grid cannot be allocated.
    bool createGrid(uint32_t columns, uint32_t rows, uint32_t tileWidth, uint32_t tileHeight);
    // Deletes every tile and the grid.
    void clearGrid();

    // The tile of a cell, or null for an empty cell or one outside the grid.
    Tile* tile(uint32_t column, uint32_t row) const;
    // Puts a tile in a cell, deleting the one there; false outside the grid.
    bool setTile(uint32_t column, uint32_t row, std::unique_ptr<Tile> tile);

    // Draws every filled cell whose texture is loaded, row by row, with its own fixed state:
    // blending on, culling and depth test off, modulated linear texturing, white. Afterwards the
    // depth test is on, blending and texturing are off and the environment is replace again. The
    // layer's flags are not used, and tile maps draw no outline.
    void render(bool fullAppearance, bool materialOnly) override;
    bool addToSignature(FrameSignature& signature) const override;

    uint32_t columns() const { return columns_; }
    uint32_t rows() const { return rows_; }
    uint32_t tileWidth() const { return tileWidth_; }
    uint32_t tileHeight() const { return tileHeight_; }
    bool created() const { return created_; }

private:
    std::vector<std::vector<std::unique_ptr<Tile>>> grid_;
    uint32_t columns_ = 0;
    uint32_t rows_ = 0;
    uint32_t tileWidth_ = 0;
    uint32_t tileHeight_ = 0;
    bool created_ = false;
};

}  // namespace Kestra::Graphics2D
