// The drawn shapes: textured rectangles (the body of every sprite), lines and filled circles.
#pragma once
#include "engine/graphics2d/IShape2D.h"

#include <vector>

namespace Kestra::Graphics2D {

class Rectangle2D : public IShape2D {
    KESTRA_DECLARE_TYPE()

public:
    Rectangle2D() : IShape2D(TypeRectangle) {}

    // A quad from (left, top) to (left + width, top + height) in model units, showing the texture
    // rectangle with the image's top row at its top edge; then the outline when asked for.
    // A layer draws its rectangles without an outline itself, with the same result, in runs of
    // neighbours that apply the same state (Scene2D::draw); hence final.
    void render(bool fullAppearance, bool materialOnly) final;
    bool addToSignature(FrameSignature& signature) const override;

    float width = 0.0f;
    float height = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
};

class Line2D : public IShape2D {
    KESTRA_DECLARE_TYPE()

public:
    enum Mode : int32_t { Segments = 0, Strip = 1, None = 2 };

    Line2D() : IShape2D(TypeLine) {}

    // The points as pairs (Segments) or one connected strip (Strip), at the line width; any other
    // mode, or no points, draws nothing. The line width is 1 again afterwards.
    void render(bool fullAppearance, bool materialOnly) override;
    bool addToSignature(FrameSignature& signature) const override;

    std::vector<Vertex3> points;
    int32_t mode = None;
    float lineWidth = 1.0f;
};

class Circle2D : public IShape2D {
    KESTRA_DECLARE_TYPE()

public:
    static constexpr int kPoints = 42;

    Circle2D() : IShape2D(TypeCircle) {}

    // Sets the enclosing square's corner and the radius, and asks for a rebuild.
    void setCircle(float left, float top, float radius);
    // The fan: the centre (left + radius, top + radius), then 41 rim points 9 degrees apart, the
    // last repeating the first.
    void rebuild();
    // Rebuilds first when asked to; draws the fan, then the outline when asked for.
    void render(bool fullAppearance, bool materialOnly) override;
    bool addToSignature(FrameSignature& signature) const override;

    std::vector<Vertex3> points;
    float radius = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    // Set by whoever changes radius, left or top.
    bool needsRebuild = false;
};

}  // namespace Kestra::Graphics2D
