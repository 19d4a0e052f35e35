// Shape sites and sprite tints.
#include "game/ui/ShapeSite.h"

#include "game/framework/LayersManager.h"

#include <algorithm>

namespace {

// Routes sprites and shapes into a scene group when the site has one, otherwise onto a numbered
// layer of LayersManager. Removal from a layer first asks layerExists, so taking something off a
// layer that has gone does nothing. The Toolkit helpers tint a sprite through its own material,
// which may be absent.
bool layerExists(uint8_t layer)
{
    const LayersManager* layers = LayersManager::existing();
    // Layers count from 0: with 3 layers, 2 passes and 3 does not.
    return layers && layer < layers->layerCount();
}

}  // namespace

void ShapeSite::add(const SpriteHandle* sprite) const
{
    if (!sprite)
        return;
    if (group)
        group->addChild(sprite->node());
    else
        LayersManager::instance()->addSprite(layer, sprite);
}

void ShapeSite::add(Kestra::Graphics2D::IShape2D* shape) const
{
    if (!shape)
        return;
    if (group)
        group->addChild(shape);
    else
        LayersManager::instance()->addShape(layer, shape);
}

void ShapeSite::remove(const SpriteHandle* sprite) const
{
    if (!sprite)
        return;
    // The group wins over the layer here as in add, so a site must not change between adding and
    // removing.
    if (group)
        group->removeChild(sprite->node());
    else if (layerExists(layer))
        LayersManager::instance()->removeSprite(layer, sprite);
}

void ShapeSite::remove(Kestra::Graphics2D::IShape2D* shape) const
{
    if (!shape)
        return;
    if (group)
        group->removeChild(shape);
    else if (layerExists(layer))
        LayersManager::instance()->removeShape(layer, shape);
}

namespace Toolkit {

void modulate(SpriteHandle& sprite)
{
    if (Kestra::TextureMaterial* unit = sprite.textureMaterial())
        unit->envMode = Kestra::TextureMaterial::EnvModulate;
    if (Kestra::Material* material = sprite.material())
        material->blending = true;
}

void setColour(SpriteHandle& sprite, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (Kestra::Material* material = sprite.material())
        material->colour = {red, green, blue, alpha};
}

void setWhiteAlpha(SpriteHandle& sprite, float alpha)
{
    // Clamping keeps the cast within 0 to 255; 0.5 gives 127.5, stored as 127.
    setColour(sprite, 255, 255, 255, uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}

uint8_t alphaOf(const SpriteHandle& sprite)
{
    const Kestra::Material* material = sprite.material();
    return material ? material->colour.a : 255;
}

}  // namespace Toolkit
