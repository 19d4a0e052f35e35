// The campaign background's tiles: their grid, loading, placing and releasing.
#include "game/campaign/MapBackground.h"

#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/platform/LogSink.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/Renderer.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SpriteHandle.h"

// Covers the campaign's window with a fixed grid of named tiles, each owning its texture and its
// sprite. Setting the scroll attaches the grid, which loads the textures; placeVisibleTiles then
// makes the sprites lazily and moves them on each call, doing nothing while detached. Detaching
// drops sprites and textures but keeps the names and the scroll, so the grid can be attached
// again.
BackgroundTile::BackgroundTile(std::string name) : name_(std::move(name)) {}
BackgroundTile::~BackgroundTile() = default;
BackgroundTile::BackgroundTile(BackgroundTile&&) noexcept = default;
BackgroundTile& BackgroundTile::operator=(BackgroundTile&&) noexcept = default;

bool BackgroundTile::textureReady() const
{
    // A texture object alone is not enough: it may exist without its picture having loaded.
    return texture_ && texture_->loaded;
}

MapBackground::MapBackground(uint8_t columns, uint8_t rows, int campaignType, int displayWidth, int displayHeight)
    : grid_(GameData::backgroundGrid(campaignType, columns, rows, displayWidth, displayHeight))
{
    tiles_.layerName = GameData::kBackgroundLayer;
    tiles_.columnCount = uint8_t(grid_.columns);
    tiles_.rowCount = uint8_t(grid_.rows);
    tiles_.cells.resize(size_t(grid_.columns));
    // Filled column by column, so cells[i][j] is the tile at firstColumn + i, firstRow + j of the
    // whole picture.
    for (int i = 0; i < grid_.columns; ++i)
        for (int j = 0; j < grid_.rows; ++j)
            tiles_.cells[size_t(i)].emplace_back(GameData::backgroundTileName(
                GameData::backgroundTileNumber(grid_.firstColumn + i, grid_.firstRow + j)));
}

std::unique_ptr<MapBackground> MapBackground::forRunningCampaign(uint8_t columns, uint8_t rows, int campaignType)
{
    const Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    // Without a renderer, or while its size is still zero, 1024 by 768 is assumed; each dimension
    // falls back separately.
    const int width = renderer && renderer->width() > 0 ? int(renderer->width()) : 1024;
    const int height = renderer && renderer->height() > 0 ? int(renderer->height()) : 768;
    return std::make_unique<MapBackground>(columns, rows, campaignType, width, height);
}

MapBackground::~MapBackground() { detach(); }

void MapBackground::attach()
{
    // Repeated calls cost nothing, which matters as setScroll calls this every time. A texture
    // that failed is therefore not tried again until after a detach.
    if (!attached_)
        loadTextures();
    attached_ = true;
}

void MapBackground::loadTextures()
{
    Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
    for (auto& column : tiles_.cells)
        for (BackgroundTile& tile : column) {
            if (tile.texture_)
                continue;
            // Counts the attempt, even when there is no loader or the load fails.
            ++textureLoads_;
            if (loader)
                tile.texture_ = loader->loadTexture(tiles_.layerName + "/" + tile.name_ + ".tex");
            // insert reports true only for a new name, so a missing tile is logged once, also
            // across later attaches, since detach leaves the set alone.
            if (!tile.textureReady() && loggedMissing_.insert(tile.name_).second)
                Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                                       "Background tile %s/%s.tex could not be loaded: it is drawn blank\n",
                                       tiles_.layerName.c_str(), tile.name_.c_str());
        }
}

void MapBackground::releaseTile(BackgroundTile& tile)
{
    // The layer was given a plain pointer to the sprite, so the sprite must leave it before being
    // deleted.
    if (tile.sprite_)
        LayersManager::instance()->removeSprite(kLayer, tile.sprite_.get());
    tile.sprite_.reset();
    tile.spriteTextured_ = false;
    tile.texture_ = nullptr;
}

void MapBackground::detach()
{
    if (!attached_)
        return;
    for (auto& column : tiles_.cells)
        for (BackgroundTile& tile : column)
            releaseTile(tile);
    attached_ = false;
}

void MapBackground::setScroll(int16_t x, int16_t y)
{
    // With x = 100 and remX = 50 the scroll is 150: column 0 starts 150 pixels left of the view's
    // edge, column 1 at 512 - 150 = 362.
    scrollX_ = int16_t(x + grid_.remX);
    scrollY_ = int16_t(y + grid_.remY);
    attach();
}

void MapBackground::placeVisibleTiles()
{
    if (!attached_)
        return;
    LayersManager* layers = LayersManager::instance();
    const float left = layers->leftEdge(), top = layers->topEdge();
    const int size = GameData::kBackgroundTileSize;
    for (int i = 0; i < tiles_.columnCount; ++i)
        for (int j = 0; j < tiles_.rowCount; ++j) {
            BackgroundTile& tile = tiles_.cells[size_t(i)][size_t(j)];
            const bool ready = tile.textureReady();
            // True for a tile without a sprite and for a blank one whose texture has since become
            // ready. A textured sprite is kept and only moved.
            if (!tile.sprite_ || (!tile.spriteTextured_ && ready)) {
                if (tile.sprite_)
                    layers->removeSprite(kLayer, tile.sprite_.get());
                // Sizes are converted when the sprite is made, positions on every call.
                const float w = layers->toCameraX(size), h = layers->toCameraY(size);
                if (ready)
                    tile.sprite_ = std::make_unique<SpriteHandle>(tile.texture_.get(),
                                                                  Kestra::FrameRect{0.0f, 0.0f, 1.0f, 1.0f}, w, h);
                else
                    tile.sprite_ = std::make_unique<SpriteHandle>(0.0f, 0.0f, w, h);
                tile.spriteTextured_ = ready;
                layers->addSprite(kLayer, tile.sprite_.get());
            }
            tile.sprite_->moveTo(left + layers->toCameraX(i * size - scrollX_),
                                 top + layers->toCameraY(j * size - scrollY_));
        }
}
