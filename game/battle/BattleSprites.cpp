// The battle board's pictures through the army sprite provider.
#include "game/battle/BattleSprites.h"

#include "game/data/Tribes.h"
#include "game/framework/ArmySpriteProvider.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/PlayersManager.h"

#include <cmath>

namespace {

// Keeps the battle's pictures in step with the board. Painting builds the sprites of a hex and
// stores them in that hex, while the frame update only switches their visibility from the hex's
// flags and moves the missile. Hits, losses, deaths and path marks come in through the presenter
// interface that the constructor attaches to the board. The hexes own their sprites and the layers
// are handed plain pointers, so a sprite has to leave its layer before it is freed.
template <typename Visit>
void forEachHex(BattleBoard& board, Visit visit)
{
    for (int r = 0; r < BattleBoard::kRows; ++r)
        for (int c = 0; c < BattleBoard::rowSize(r); ++c)
            visit(*board.hexAt(r, c));
}

// The scale is the hex's own, so the picture follows the board's zoom. The sprite must stay alive
// until it is taken off the layer again, which drop does for hex pictures.
void place(const GameServices& services, uint8_t layer, SpriteHandle& sprite, const BattleHex& hex)
{
    sprite.moveTo(hex.x, hex.y);
    sprite.node()->setScale(hex.scale, hex.scale);
    services.layers.addSprite(layer, &sprite);
}

// Removal goes before the reset, since afterwards there is no pointer left to remove. An empty
// pointer passes through, so a hex that was never painted can be released too.
void drop(const GameServices& services, uint8_t layer, std::unique_ptr<SpriteHandle>& sprite)
{
    if (sprite)
        services.layers.removeSprite(layer, sprite.get());
    sprite.reset();
}

}  // namespace

BattleSprites::BattleSprites(const BattleServices& services, BattleBoard& board_, ArmySpriteProvider& provider_)
    : services_(services), board(board_), provider(provider_)
{
    board.setPresenter(this);
    board.setSpriteProvider(&provider);
    shareLayerAppearances();
    missile_ = services_.atlases.createSprite(ArmySpriteProvider::kBattlePath, kMissileFrame, 0);
    if (missile_) {
        Kestra::Graphics2D::Rectangle2D& node = *missile_->node();
        // Puts the node's origin in its middle, so that moveTo sets the centre and the rotation
        // turns about it: a width of 40 gives a left edge of -20.
        node.left = -0.5f * node.width;
        node.top = -0.5f * node.height;
        node.setScale(kMissileScale, kMissileScale);
    }
}

BattleSprites::~BattleSprites()
{
    releaseHexes();
    if (missileShown_)
        if (LayersManager* l = LayersManager::existing())
            l->removeSprite(kPathLayer, missile_.get());
    // Detaches only what is still this object's own; a presenter or provider set on the board
    // since then stays.
    if (board.presenter() == this)
        board.setPresenter(nullptr);
    if (board.spriteProvider() == &provider)
        board.setSpriteProvider(nullptr);
}

void BattleSprites::shareLayerAppearances()
{
    // Each layer draws from one atlas: its state is set once around all its items. Tiles, bridges
    // and path marks draw as the atlas stands; marks and unit pictures keep their own tints.
    const struct {
        uint8_t layer;
        Kestra::CountedRef<Kestra::Appearance> appearance;
        uint8_t flag;
    } shared[] = {
        {kTileLayer, provider.hexAppearance(), 1},
        {kBridgeLayer, provider.bridgeAppearance(), 1},
        {kMarkLayer, provider.createMarkAppearance(), 0},
        {kSideOneLayer, provider.createSideAAppearance(), 0},
        {kSideZeroLayer, provider.createSideBAppearance(), 0},
        {kPathLayer, provider.createPathAppearance(), 1},
    };
    // A layer whose appearance came back null is left as it was.
    for (const auto& s : shared)
        if (s.appearance)
            services_.layers.setLayerAppearance(s.layer, s.appearance.get(), s.flag);
}

void BattleSprites::releaseHexes()
{
    forEachHex(board, [&](BattleHex& hex) {
        // clearPathMarks only takes the marks off the layer and leaves the entries in the list;
        // the clear that follows frees them.
        clearPathMarks(hex);
        hex.pathMarks.clear();
        drop(services_, kTileLayer, hex.terrainSprite);
        drop(services_, kBridgeLayer, hex.bridgeSprite);
        drop(services_, kMarkLayer, hex.highlightSprite);
        drop(services_, kMarkLayer, hex.zoneSprite);
    });
}

void BattleSprites::paintHexes()
{
    // Painting again starts from bare hexes, otherwise the old sprites would be freed while still
    // in their layers.
    releaseHexes();
    AtlasesManager& atlases = services_.atlases;
    forEachHex(board, [&](BattleHex& hex) {
        // A river hex shows its piece in place of the tile; a bridge adds its piece over it.
        const uint16_t frame = hex.hasEdge ? hex.edgeFrame : hex.tileFrame;
        hex.terrainSprite = atlases.createSprite(ArmySpriteProvider::kBattleHex, frame, 0);
        place(services_, kTileLayer, *hex.terrainSprite, hex);
        if (hex.terrain == kTerrainBridge) {
            hex.bridgeSprite = provider.createBridgePiece(hex.edgePiece);
            if (hex.bridgeSprite) {
                // Centred on the tile it spans.
                SpriteHandle& bridge = *hex.bridgeSprite;
                place(services_, kBridgeLayer, bridge, hex);
                // Replaces the position set by place, keeping its scale and layer. With hex.x 100,
                // scale 0.5, a tile 94 wide and a bridge 114 wide, x becomes 100 + 0.25 * -20 =
                // 95.
                bridge.moveTo(hex.x + 0.5f * hex.scale * (hex.terrainSprite->width() - bridge.width()),
                              hex.y + 0.5f * hex.scale * (hex.terrainSprite->height() - bridge.height()));
            }
        }
        hex.zoneSprite = atlases.createSprite(ArmySpriteProvider::kBattleMark, kZoneFrame, 0);
        // The tint is chosen here only, so the owners must be set before painting; a hex that
        // joins a zone later shows its mark untinted until the next painting.
        if (const int owner = zoneOwners[hex.zoneSide ? 1 : 0]; owner != GameData::kNoTribe && hex.inZone) {
            const TribeColour colour = tribeColour(services_.players.idOfKey(GameData::TribeKey(owner)));
            if (Kestra::Material* material = hex.zoneSprite->material()) {
                material->colour = {colour.r, colour.g, colour.b, colour.a};
                material->blending = true;
            }
            if (Kestra::TextureMaterial* texture = hex.zoneSprite->textureMaterial())
                texture->envMode = Kestra::TextureMaterial::EnvModulate;
        }
        place(services_, kMarkLayer, *hex.zoneSprite, hex);
        hex.highlightSprite = atlases.createSprite(ArmySpriteProvider::kBattleMark, kHighlightFrame, 0);
        if (Kestra::Material* material = hex.highlightSprite->material()) {
            // White keeps the picture's own colours, and 76 of 255 lets it cover about 30 %.
            material->colour = {255, 255, 255, kHighlightAlpha};
            material->blending = true;
        }
        if (Kestra::TextureMaterial* texture = hex.highlightSprite->textureMaterial())
            texture->envMode = Kestra::TextureMaterial::EnvModulate;
        place(services_, kMarkLayer, *hex.highlightSprite, hex);
    });
    // Brings the new marks' visibility in line with the hexes' flags at once, without waiting for
    // the next frame.
    update();
}

void BattleSprites::update()
{
    forEachHex(board, [&](BattleHex& hex) {
        // The sprites are tested because an update may come before the first painting.
        if (hex.zoneSprite)
            hex.zoneSprite->setVisible(hex.inZone != 0);
        // The cursor's hex hides its highlight, as the hover marker stands there instead.
        if (hex.highlightSprite)
            hex.highlightSprite->setVisible(hex.highlighted && &hex != board.selection().cursorHex());
    });
    const BattleHex* hover = board.selection().cursorHex();
    provider.setHoverMarker(hover && hover->terrainSprite ? hover->terrainSprite->node() : nullptr, false);
    updateMissile();
    provider.update();
}

void BattleSprites::updateMissile()
{
    if (!missile_)
        return;
    const bool flying = !board.missile().idle();
    if (flying) {
        // The flight runs between the hexes' corners; the picture flies through their middles.
        const float dx = 0.5f * board.zoom() * services_.layers.toCameraX(47) * LayersManager::kDesignScaleX;
        const float dy = 0.5f * board.zoom() * services_.layers.toCameraY(60) * LayersManager::kDesignScaleY;
        missile_->moveTo(board.missile().x() + dx, board.missile().y() + dy);
        missile_->node()->setRotation(board.missile().rotation());
    }
    // The layer is touched only when a flight starts or ends, so the sprite is added once and
    // removed once per flight. The flag also tells the destructor whether the missile is still in
    // the layer.
    if (flying != missileShown_) {
        if (flying)
            services_.layers.addSprite(kPathLayer, missile_.get());
        else
            services_.layers.removeSprite(kPathLayer, missile_.get());
        missileShown_ = flying;
    }
}

void BattleSprites::unitDestroyed(BattleUnit& unit)
{
    // The pictures leave the board at once (the record keeps its hidden flag); they are freed
    // with the unit.
    if (unit.picture) {
        // A unit with a picture is taken to have its plate and label as well; only the banner is
        // optional.
        unit.picture->setVisible(false);
        unit.plate->setVisible(false);
        unit.label->visible = false;
        if (unit.banner)
            unit.banner->setVisible(false);
    }
    provider.removeUnitMarkers(&unit);
}

void BattleSprites::menChanged(BattleUnit& unit)
{
    unit.refreshLabel();
}

void BattleSprites::hit(BattleHex& hex, int losses)
{
    // The losses travel as one byte, so counts from 0 to 255 arrive unchanged.
    provider.showHit(hex, uint8_t(losses));
}

// The caller owns the returned mark while the path layer points to it, so clearPathMarks has to
// run before the mark is freed. Null comes back when the sprite can't be made.
std::unique_ptr<SpriteHandle> BattleSprites::pathMark(BattleHex& hex, bool isLast, BattleHex* from)
{
    std::unique_ptr<SpriteHandle> mark = services_.atlases.createSprite(
        ArmySpriteProvider::kBattlePath, isLast ? kArrowFrame : kDotFrame, 0);
    if (!mark)
        return nullptr;
    const float cx = hex.x + 0.5f * hex.scale * services_.layers.toCameraX(47) * LayersManager::kDesignScaleX;
    const float cy = hex.y + 0.5f * hex.scale * services_.layers.toCameraY(60) * LayersManager::kDesignScaleY;
    Kestra::Graphics2D::Rectangle2D& node = *mark->node();
    if (isLast && from) {
        // Turned about its centre to point along the last step.
        node.left = -0.5f * node.width;
        node.top = -0.5f * node.height;
        // Converts radians to degrees, less a half turn: a step straight left gives 180 - 180 = 0,
        // so the unturned arrow stands for a step to the left, and a step right gives -180.
        node.setRotation(std::atan2(hex.y - from->y, hex.x - from->x) * 57.29578f - 180.0f);
        mark->moveTo(cx, cy);
    } else {
        // A last mark without a previous hex comes here too and keeps its arrow unturned.
        mark->moveTo(cx - 0.5f * mark->width(), cy - 0.5f * mark->height());
    }
    node.setScale(hex.scale, hex.scale);
    services_.layers.addSprite(kPathLayer, mark.get());
    return mark;
}

void BattleSprites::clearPathMarks(BattleHex& hex)
{
    // Empty entries are skipped, since pathMark can return null.
    for (const std::unique_ptr<SpriteHandle>& mark : hex.pathMarks)
        if (mark)
            services_.layers.removeSprite(kPathLayer, mark.get());
}

void BattleSprites::result(bool victory)
{
    provider.showBattleResult(victory);
}
