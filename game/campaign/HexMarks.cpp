// The hex frames of the campaign map and the appearances of its layers.
#include "game/campaign/HexMarks.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/MapOverlay.h"

namespace {

// The map's layers: 1 hex frames, 2 border pieces, 3 cities and armies, 4 markers (5: the cities'
// names).
constexpr uint8_t kBordersLayer = 2;
constexpr uint8_t kUnitsLayer = 3;
constexpr uint8_t kMarkersLayer = MapOverlay::kMarkerLayer;
constexpr uint8_t kBordersAtlas = 31;
constexpr uint8_t kIconsAtlas = 32;
constexpr uint8_t kSelectionAtlas = 33;
// The last component is the opacity: 178 of 255 is about 70%, 153 is 60%. It takes effect because
// HexMark's constructor turns blending on.
constexpr Kestra::ColourRGBA kMarkedColour{255, 255, 255, 178};
constexpr Kestra::ColourRGBA kAttackColour{255, 25, 25, 153};
constexpr Kestra::ColourRGBA kSelectedColour{153, 153, 255, 153};

void tint(SpriteHandle& sprite, Kestra::ColourRGBA colour)
{
    if (Kestra::Material* material = sprite.material())
        material->colour = colour;
}

// Each appearance is set only if its atlas is there; otherwise that layer is left as it was.
void registerLayers()
{
    LayersManager* layers = LayersManager::instance();
    AtlasesManager* atlases = AtlasesManager::instance();
    if (auto borders = atlases->appearance(kBordersAtlas))
        layers->setLayerAppearance(kBordersLayer, borders.get(), 1);
    if (auto selection = atlases->appearance(kSelectionAtlas))
        layers->setLayerAppearance(HexMark::kSelectionLayer, selection.get(), 0);
    if (atlases->isLoaded(AtlasesManager::kCampaignUnits)) {
        // The units' appearance is assembled by hand: alpha blending lets the figures' transparent
        // parts show the map, and the white material under EnvModulate leaves the texture's
        // colours unchanged.
        Kestra::CountedRef<Kestra::Appearance> units = new Kestra::Appearance();
        units->material = new Kestra::Material();
        units->material->blending = true;
        units->material->blendMode = Kestra::Material::BlendAlpha;
        units->material->colour = {255, 255, 255, 255};
        Kestra::CountedRef<Kestra::TextureMaterial> texture = new Kestra::TextureMaterial();
        texture->texture = atlases->atlasTexture(AtlasesManager::kCampaignUnits);
        texture->envMode = Kestra::TextureMaterial::EnvModulate;
        units->textureUnits[0] = texture;
        layers->setLayerAppearance(kUnitsLayer, units.get(), 0);
    }
    if (auto icons = atlases->appearance(kIconsAtlas))
        layers->setLayerAppearance(kMarkersLayer, icons.get(), 1);
}

}  // namespace

HexMark::HexMark(HexNode& node) : sprite_(AtlasesManager::instance()->createSprite(kSelectionAtlas, 0))
{
    if (sprite_) {
        // Modulating multiplies the texture by the material's colour; the tints rely on it.
        if (Kestra::TextureMaterial* texture = sprite_->textureMaterial())
            texture->envMode = Kestra::TextureMaterial::EnvModulate;
        if (Kestra::Material* material = sprite_->material())
            material->blending = true;
        tint(*sprite_, kMarkedColour);
        const MapPoint at = node.screenPosition();
        sprite_->moveTo(at.x, at.y);
        sprite_->setVisible(node.isMarked());
    }
    // Attached even without a sprite; the overrides then do nothing, and showSelected answers
    // false.
    node.attachRenderable(this);
}

HexMark::~HexMark()
{
    // Detaching comes first, while the sprite still exists, so the node keeps no pointer to a dead
    // mark.
    if (HexNode* node = attachedNode())
        node->detachRenderable(this);
    // Only for a sprite still in its layer. It is taken from kSelectionLayer, so addToLayer must
    // have been given the layer that renderOrder returns. existing() is asked because the layers
    // may already be gone.
    if (LayersManager* layers = inLayer_ ? LayersManager::existing() : nullptr)
        layers->removeSprite(kSelectionLayer, sprite_.get());
}

void HexMark::addToLayer(uint8_t layer)
{
    if (!sprite_)
        return;
    LayersManager::instance()->addSprite(layer, sprite_.get());
    inLayer_ = true;
}

void HexMark::removeFromLayer(uint8_t layer)
{
    if (!sprite_)
        return;
    LayersManager::instance()->removeSprite(layer, sprite_.get());
    inLayer_ = false;
}

void HexMark::setScreenPosition(float x, float y)
{
    if (sprite_)
        sprite_->moveTo(x, y);
}

// Changes visibility alone: the tint stays as showSelected or the constructor last set it.
void HexMark::showMarked(bool on)
{
    if (sprite_)
        sprite_->setVisible(on);
}

bool HexMark::showSelected(HexSelection selection, bool marked)
{
    if (!sprite_)
        return false;
    const bool selected = selection.selected;
    sprite_->setVisible(selected || marked);
    // The attack colour needs both flags. A hex that is marked but not selected gets kMarkedColour
    // even with forAttack set; one selected for attack gets kAttackColour whether marked or not.
    tint(*sprite_, selected && selection.forAttack ? kAttackColour : selected ? kSelectedColour : kMarkedColour);
    return true;
}

HexMarks::~HexMarks() { releaseMapSprites(); }

void HexMarks::createMapSprites(HexMap& map)
{
    // Dropping the old frames first detaches them from their nodes, so a second call does not
    // leave two frames on a hex.
    releaseMapSprites();
    for (int x = 0; x < map.width(); ++x)
        for (int y = 0; y < map.height(); ++y)
            if (HexNode* node = map.storedNode(x, y))
                marks_.push_back(std::make_unique<HexMark>(*node));
    registerLayers();
}

void HexMarks::releaseMapSprites() { marks_.clear(); }
