// The base of the drawn shapes: an appearance, a shape-type code and a texture rectangle.
#pragma once
#include "engine/graphics2d/AtlasFormat.h"
#include "engine/graphics2d/IComponent2D.h"
#include "engine/render/Appearance.h"

namespace Kestra::Graphics2D {

class IShape2D : public IComponent2D {
    KESTRA_DECLARE_TYPE()

public:
    enum ShapeType : int32_t { TypeString = 0, TypeLine = 2, TypeCircle = 3, TypeRectangle = 7 };

    explicit IShape2D(int32_t shapeType) : shapeType(shapeType) {}

    CountedRef<Appearance> appearance;
    const int32_t shapeType;
    // In texture units, the vertical coordinate from the top of the image.
    FrameRect textureRect;

protected:
    // The component's signature with the shape type, the texture rectangle and the appearance.
    void addShapeSignature(FrameSignature& signature) const;
    // What the layer's flags ask for: the whole appearance, or its material only, or nothing; it
    // becomes the renderer's current appearance meanwhile. Without an appearance nothing is applied.
    void applyAppearance(bool fullAppearance, bool materialOnly);
    void unapplyAppearance(bool fullAppearance, bool materialOnly);
};

}  // namespace Kestra::Graphics2D
