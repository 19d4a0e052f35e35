// What can be drawn in the 2D scene: a visible flag and a drawing operation.
#pragma once
#include "engine/render/FrameSignature.h"

namespace Kestra::Graphics2D {

class IRenderable2D {
public:
    virtual ~IRenderable2D() = default;

    // Draws with the renderer's model matrix already loaded. fullAppearance: apply the whole
    // appearance around the drawing; otherwise materialOnly: apply only its material and rely on
    // the layer for textures; neither: apply nothing. An invisible object draws nothing.
    virtual void render(bool fullAppearance, bool materialOnly)
    {
        (void)fullAppearance;
        (void)materialOnly;
    }
    // Mixes into the signature everything that decides what render draws now; false when the
    // object cannot vouch for that (what a kind the engine does not know draws).
    virtual bool addToSignature(FrameSignature& signature) const
    {
        (void)signature;
        return false;
    }

    bool visible = true;
};

}  // namespace Kestra::Graphics2D
