// What can be drawn in the 2D scene: a visible flag and a drawing operation.
#pragma once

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

    bool visible = true;
};

}  // namespace Kestra::Graphics2D
