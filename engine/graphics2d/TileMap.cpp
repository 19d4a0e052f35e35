// Tile maps: the grid and its drawing.
#include "engine/graphics2d/TileMap.h"

#include "engine/render/Draw2D.h"

#include <new>
#include <typeinfo>

namespace Kestra::Graphics2D {

// A grid of rows owns its tiles, and each loaded one is drawn as a textured quad at its column and
// row times the tile size. The created flag guards access: until createGrid succeeds, and again
// after clearGrid, lookups give null, changes are refused and nothing is drawn. The stored
// dimensions are trusted only while that flag is set.
KESTRA_DEFINE_TYPE(TileMap, IComponent2D)

bool TileMap::createGrid(uint32_t columns, uint32_t rows, uint32_t tileWidth, uint32_t tileHeight)
{
    // The old grid goes first, so a failed creation leaves the map empty instead of restoring it.
    // The dimensions and the flag are set only once all rows have been allocated.
    clearGrid();
    try {
        grid_.resize(rows);
        for (auto& row : grid_)
            row.resize(columns);
    } catch (const std::bad_alloc&) {
        clearGrid();
        return false;
    } catch (const std::length_error&) {
        clearGrid();
        return false;
    }
    columns_ = columns;
    rows_ = rows;
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    created_ = true;
    return true;
}

void TileMap::clearGrid()
{
    grid_.clear();
    grid_.shrink_to_fit();
    created_ = false;
}

Tile* TileMap::tile(uint32_t column, uint32_t row) const
{
    if (!created_ || row >= rows_ || column >= columns_)
        return nullptr;
    // The map keeps ownership: the pointer lasts until the cell is replaced or the grid is
    // cleared. An empty cell also gives null.
    return grid_[row][column].get();
}

bool TileMap::setTile(uint32_t column, uint32_t row, std::unique_ptr<Tile> tile)
{
    if (!created_ || row >= rows_ || column >= columns_)
        return false;
    // The previous tile is destroyed here, and passing null empties the cell. A tile refused above
    // is destroyed too, as it was passed by value.
    grid_[row][column] = std::move(tile);
    return true;
}

bool TileMap::addToSignature(FrameSignature& s) const
{
    if (typeid(*this) != typeid(TileMap))
        return false;
    addComponentSignature(s);
    s.add(created_);
    s.add(columns_);
    s.add(rows_);
    s.add(tileWidth_);
    s.add(tileHeight_);
    if (!created_)
        return true;
    for (const auto& row : grid_) {
        for (const auto& cell : row) {
            const Tile* t = cell.get();
            // Empty cells add their flag as well, so moving a tile to another cell changes what is
            // recorded.
            s.add(t != nullptr);
            if (!t)
                continue;
            s.addTexture(t->texture.get());
            s.add(t->rect.left);
            s.add(t->rect.top);
            s.add(t->rect.right);
            s.add(t->rect.bottom);
        }
    }
    return true;
}

void TileMap::render(bool, bool)
{
    if (!visible || !created_)
        return;
    Draw2D::BlendedTexturedQuads quads;
    quads.setColour({255, 255, 255, 255});
    const float w = float(tileWidth_), h = float(tileHeight_);
    for (uint32_t r = 0; r < rows_; ++r) {
        for (uint32_t c = 0; c < columns_; ++c) {
            const Tile* t = grid_[r][c].get();
            // A tile whose texture failed to load is left out.
            if (!t || !t->texture || !t->texture->loaded)
                continue;
            // With tiles of 32 by 32, column 3 of row 2 covers (96, 64) to (128, 96).
            const float x = float(c) * w, y = float(r) * h;
            const float vertices[] = {x, y, 0.0f, x + w, y, 0.0f, x + w, y + h, 0.0f, x, y + h, 0.0f};
            // Images are stored bottom-up: the tile's top edge takes 1 minus the rectangle's top.
            const FrameRect& q = t->rect;
            const float texCoords[] = {q.left, 1.0f - q.top, q.right, 1.0f - q.top, q.right, 1.0f - q.bottom, q.left, 1.0f - q.bottom};
            quads.bind(*t->texture);
            quads.draw(vertices, texCoords, 4);
        }
    }
}

}  // namespace Kestra::Graphics2D
