// A sprite: one quad the render layers draw, with its appearance and, unless it shares one, its
// own material and texture material.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/AtlasFormat.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/render/Appearance.h"
#include "engine/render/ITexture.h"

// Made by its creator (usually AtlasesManager) and owned by whoever it is handed to; layers hold
// only the node, with a reference of their own. The node's position is the sprite's top-left
// corner and its width and height are the sprite's size, in camera units.
class SpriteHandle {
public:
    // A quad drawing with an appearance shared with other sprites: no material of its own.
    SpriteHandle(const Kestra::FrameRect& textureRect, float width, float height, Kestra::Appearance* shared);
    // A quad with an appearance of its own: a white opaque blending material and, when a texture
    // is given, a texture material for it (REPLACE) showing textureRect of it.
    SpriteHandle(Kestra::ITexture* texture, const Kestra::FrameRect& textureRect, float width, float height);
    // An untextured quad at (x, y) with a material of its own, tinted through material().
    SpriteHandle(float x, float y, float width, float height);
    // Releases the node, the appearance, the material and the texture material, in that order.
    ~SpriteHandle();
    SpriteHandle(const SpriteHandle&) = delete;
    SpriteHandle& operator=(const SpriteHandle&) = delete;

    Kestra::Graphics2D::Rectangle2D* node() const { return node_.get(); }
    Kestra::Appearance* appearance() const { return appearance_.get(); }
    // Null for a sprite that shares an appearance.
    Kestra::Material* material() const { return material_.get(); }
    // Null for an untextured sprite and for one that shares an appearance.
    Kestra::TextureMaterial* textureMaterial() const { return textureMaterial_.get(); }

    // The node's position, size and visibility.
    float x() const { return node_->position().x; }
    float y() const { return node_->position().y; }
    float width() const { return node_->width; }
    float height() const { return node_->height; }
    void moveTo(float x, float y) { node_->setPosition(x, y); }
    void setSize(float width, float height);
    void setVisible(bool visible) { node_->visible = visible; }
    bool isVisible() const { return node_->visible; }

private:
    void makeOwnAppearance();

    Kestra::CountedRef<Kestra::Graphics2D::Rectangle2D> node_;
    Kestra::CountedRef<Kestra::Appearance> appearance_;
    Kestra::CountedRef<Kestra::Material> material_;
    Kestra::CountedRef<Kestra::TextureMaterial> textureMaterial_;
};
