// The shape base: appearance handling around a draw.
#include "engine/graphics2d/IShape2D.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"

namespace Kestra::Graphics2D {

// Feeds a shape's state into the frame signature and brackets its draw with its appearance.
// applyAppearance makes the appearance current before applying all of it or its material, and
// unapplyAppearance takes back what the same flags select, so both calls around a draw need equal
// flags.
KESTRA_DEFINE_TYPE(IShape2D, IComponent2D)

namespace {
void setCurrentAppearance(Appearance* appearance)
{
    if (Renderer* renderer = getBase()->renderer)
        renderer->currentAppearance = appearance;
}
}  // namespace

void IShape2D::addShapeSignature(FrameSignature& s) const
{
    addComponentSignature(s);
    s.add(shapeType);
    s.add(textureRect.left);
    s.add(textureRect.top);
    s.add(textureRect.right);
    s.add(textureRect.bottom);
    s.addAppearance(appearance.get());
}

void IShape2D::applyAppearance(bool fullAppearance, bool materialOnly)
{
    if (!appearance || !(fullAppearance || materialOnly))
        return;
    setCurrentAppearance(appearance.get());
    // The full appearance wins when both flags are set.
    if (fullAppearance)
        appearance->apply();
    else if (appearance->material)
        appearance->material->apply();
}

void IShape2D::unapplyAppearance(bool fullAppearance, bool materialOnly)
{
    if (!appearance || !(fullAppearance || materialOnly))
        return;
    // Cleared to null, not put back to an earlier appearance, so these pairs do not nest.
    setCurrentAppearance(nullptr);
    if (fullAppearance)
        appearance->unapply();
    else if (appearance->material)
        appearance->material->unapply();
}

}  // namespace Kestra::Graphics2D
