// The painted world picture behind the campaign map: the 512-pixel tiles of the campaign's window,
// loaded on attach and placed on render layer 0 as the map scrolls.
#pragma once
#include "engine/core/CountedRef.h"
#include "game/data/BackgroundTiles.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestra {
class BitmapTextureData;
}
class SpriteHandle;

class BackgroundTile {
public:
    explicit BackgroundTile(std::string name);
    ~BackgroundTile();
    BackgroundTile(BackgroundTile&&) noexcept;
    BackgroundTile& operator=(BackgroundTile&&) noexcept;

    const std::string& name() const { return name_; }
    SpriteHandle* sprite() const { return sprite_.get(); }
    // The texture has been loaded: its picture was decoded.
    bool textureReady() const;

private:
    friend class MapBackground;
    std::string name_;
    std::unique_ptr<SpriteHandle> sprite_;
    bool spriteTextured_ = false;
    Kestra::CountedRef<Kestra::BitmapTextureData> texture_;
};

// cells[column][row].
struct BackgroundTileGrid {
    std::vector<std::vector<BackgroundTile>> cells;
    uint8_t columnCount = 0;
    uint8_t rowCount = 0;
    std::string layerName;
};

class MapBackground {
public:
    static constexpr uint8_t kLayer = 0;

    // The background of a map of so many columns and rows of a campaign type on a display of the
    // given size.
    MapBackground(uint8_t columns, uint8_t rows, int campaignType, int displayWidth = 1024, int displayHeight = 768);
    // The same for the renderer's size.
    static std::unique_ptr<MapBackground> forRunningCampaign(uint8_t columns, uint8_t rows, int campaignType);
    virtual ~MapBackground();
    MapBackground(const MapBackground&) = delete;
    MapBackground& operator=(const MapBackground&) = delete;

    uint16_t width() const { return grid_.width; }
    uint16_t height() const { return grid_.height; }
    const GameData::BackgroundGrid& grid() const { return grid_; }
    const BackgroundTileGrid& tiles() const { return tiles_; }
    const BackgroundTile& tile(int column, int row) const { return tiles_.cells[size_t(column)][size_t(row)]; }

    // Loads every tile's texture when the tiles are detached (after construction or detach), then
    // places the whole grid each frame.
    void attach();
    // Every sprite out of layer 0 and deleted, every texture dropped: the next attach loads again.
    void detach();
    bool isAttached() const { return attached_; }
    // The map's scroll in pixels; the picture is scrolled by it plus the window's offset in its
    // first tile.
    void setScroll(int16_t x, int16_t y);
    int16_t scrollX() const { return scrollX_; }
    int16_t scrollY() const { return scrollY_; }
    // Each frame: a tile without a textured sprite gets one (an untextured square while its
    // texture is missing, logged once a tile), and every sprite is moved to
    // (left + toCameraX(512 i - scrollX), top + toCameraY(512 j - scrollY)).
    void placeVisibleTiles();

    // Texture loads asked of the engine so far.
    unsigned textureLoads() const { return textureLoads_; }

private:
    void loadTextures();
    void releaseTile(BackgroundTile& tile);

    GameData::BackgroundGrid grid_;
    BackgroundTileGrid tiles_;
    int16_t scrollX_ = 0;
    int16_t scrollY_ = 0;
    bool attached_ = false;
    unsigned textureLoads_ = 0;
    std::set<std::string> loggedMissing_;
};
