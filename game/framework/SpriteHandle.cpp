// Sprites.
#include "game/framework/SpriteHandle.h"

namespace {

// Builds a sprite as one quad with an appearance that is either shared or made here with its own
// material. The constructors create the quad at the origin first, then attach appearance, texture
// or position. References are counted, so a layer holding the node keeps it alive after the sprite
// is gone.
Kestra::CountedRef<Kestra::Graphics2D::Rectangle2D> quad(float width, float height)
{
    Kestra::CountedRef<Kestra::Graphics2D::Rectangle2D> node = new Kestra::Graphics2D::Rectangle2D();
    node->left = 0.0f;
    node->top = 0.0f;
    node->width = width;
    node->height = height;
    return node;
}

}  // namespace

SpriteHandle::SpriteHandle(const Kestra::FrameRect& textureRect, float width, float height, Kestra::Appearance* shared)
    : node_(quad(width, height)), appearance_(shared)
{
    node_->textureRect = textureRect;
    node_->appearance = appearance_;
}

SpriteHandle::SpriteHandle(Kestra::ITexture* texture, const Kestra::FrameRect& textureRect, float width, float height)
    : node_(quad(width, height))
{
    // Must come before the texture is attached, because it creates the appearance whose texture
    // unit is filled below.
    makeOwnAppearance();
    if (texture) {
        textureMaterial_ = new Kestra::TextureMaterial();
        textureMaterial_->texture = texture;
        appearance_->textureUnits[0] = textureMaterial_;
        node_->textureRect = textureRect;
    }
}

SpriteHandle::SpriteHandle(float x, float y, float width, float height) : node_(quad(width, height))
{
    makeOwnAppearance();
    node_->setPosition(x, y);
}

void SpriteHandle::makeOwnAppearance()
{
    appearance_ = new Kestra::Appearance();
    material_ = new Kestra::Material();
    material_->blending = true;
    material_->blendMode = 2;
    material_->colour = {255, 255, 255, 255};
    appearance_->material = material_;
    node_->appearance = appearance_;
}

SpriteHandle::~SpriteHandle()
{
    // Cleared by hand because members would otherwise be released in reverse order, the texture
    // material first.
    node_ = nullptr;
    appearance_ = nullptr;
    material_ = nullptr;
    textureMaterial_ = nullptr;
}

void SpriteHandle::setSize(float width, float height)
{
    node_->width = width;
    node_->height = height;
}
