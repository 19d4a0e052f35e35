// The base of everything drawn in 2D: a compound object with a transform and bounding volumes.
#pragma once
#include "engine/graphics2d/BoundingVolume.h"
#include "engine/graphics2d/ICompoundObject.h"
#include "engine/graphics2d/IRenderable2D.h"
#include "engine/graphics2d/ITransformable2D.h"

#include <memory>

namespace Kestra::Graphics2D {

class IComponent2D : public ICompoundObject, public IRenderable2D, public ITransformable2D {
    KESTRA_DECLARE_TYPE()

public:
    // Outlines the local box in white when the local volume is a box; draws nothing otherwise.
    // Leaves texturing, the current colour and the vertex array state as it found them.
    virtual void drawBounds();
    // Draws the outline when visible; the flags are not used.
    void renderIfVisible(bool fullAppearance, bool materialOnly);
    void render(bool fullAppearance, bool materialOnly) override { renderIfVisible(fullAppearance, materialOnly); }
    // Only for a plain component: a kind derived from it draws what it likes.
    bool addToSignature(FrameSignature& signature) const override;

    // The transform operations that move or turn the component keep the world volume in step.
    void setPosition(const Vec2& p) override;
    void setPosition(float x, float y) override;
    void move(const Vec2& d) override;
    void move(float dx, float dy) override;
    void setRotation(float degrees) override;
    void rotate(float degrees) override;

    // Replaces both volumes: the given one becomes the local volume (null removes them) and its
    // world copy is built at once.
    void setVolume(std::unique_ptr<BVolume2D> local);
    const BVolume2D* localVolume() const { return local_.get(); }
    const BVolume2D* worldVolume() const { return world_.get(); }

    // The world volume from the local one: a circle moved by the position; a box as the box
    // around its four corners turned by the rotation, then moved by the position.
    void updateBoundingBox();
    void rotateBoundingBox() { updateBoundingBox(); }

    bool showBounds = false;

protected:
    // The visible flag, the outline flag and box, and the transform.
    void addComponentSignature(FrameSignature& signature) const;

private:
    std::unique_ptr<BVolume2D> local_;
    std::unique_ptr<BVolume2D> world_;
};

}  // namespace Kestra::Graphics2D
