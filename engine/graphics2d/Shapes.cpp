// Drawing of rectangles, lines and circles from vertex arrays.
#include "engine/graphics2d/Shapes.h"

#include "engine/render/Draw2D.h"

#include <cmath>
#include <typeinfo>

namespace Kestra::Graphics2D {

// Each shape hands vertex arrays to Draw2D between applying and removing its appearance. The
// rectangle works out its corners afresh at each draw, the line sends its stored points, and the
// circle keeps a cached fan that is rebuilt when flagged. Their signatures gather the values the
// picture depends on, so a new field that alters the drawing has to be added there too.
KESTRA_DEFINE_TYPE(Rectangle2D, IShape2D)
KESTRA_DEFINE_TYPE(Line2D, IShape2D)
KESTRA_DEFINE_TYPE(Circle2D, IShape2D)

void Rectangle2D::render(bool fullAppearance, bool materialOnly)
{
    if (!visible)
        return;
    const float right = left + width, bottom = top + height;
    const float vertices[] = {left, bottom, 0.0f, right, bottom, 0.0f, left, top, 0.0f, right, top, 0.0f};
    // Images are stored bottom-up, so a top-down rectangle maps with 1 minus its vertical values.
    const FrameRect& t = textureRect;
    // The order must follow the strip's corners: bottom left, bottom right, top left, top right.
    // With a texture rectangle from top 0 to bottom 0.25, the lower corners get 1 - 0.25 = 0.75
    // and the upper ones 1.
    const float texCoords[] = {t.left, 1.0f - t.bottom, t.right, 1.0f - t.bottom, t.left, 1.0f - t.top, t.right, 1.0f - t.top};
    applyAppearance(fullAppearance, materialOnly);
    Draw2D::drawArrays(Draw2D::Primitive::TriangleStrip, vertices, 4, texCoords);
    unapplyAppearance(fullAppearance, materialOnly);
    if (showBounds)
        drawBounds();
}

bool Rectangle2D::addToSignature(FrameSignature& s) const
{
    // A derived class may draw from more than these fields, so only an exact Rectangle2D answers
    // here.
    if (typeid(*this) != typeid(Rectangle2D))
        return false;
    addShapeSignature(s);
    s.add(left);
    s.add(top);
    s.add(width);
    s.add(height);
    return true;
}

bool Line2D::addToSignature(FrameSignature& s) const
{
    if (typeid(*this) != typeid(Line2D))
        return false;
    addShapeSignature(s);
    s.add(points.size());
    s.addBytes(points.data(), points.size() * sizeof(Vertex3));
    s.add(mode);
    s.add(lineWidth);
    return true;
}

bool Circle2D::addToSignature(FrameSignature& s) const
{
    if (typeid(*this) != typeid(Circle2D))
        return false;
    addShapeSignature(s);
    s.add(points.size());
    s.addBytes(points.data(), points.size() * sizeof(Vertex3));
    s.add(radius);
    s.add(left);
    s.add(top);
    // While a rebuild is due, the points above are not the ones the next render draws, so the flag
    // counts as well.
    s.add(needsRebuild);
    return true;
}

void Line2D::render(bool fullAppearance, bool materialOnly)
{
    if (!visible)
        return;
    applyAppearance(fullAppearance, materialOnly);
    if (!points.empty() && (mode == Segments || mode == Strip)) {
        const auto primitive = mode == Segments ? Draw2D::Primitive::Lines : Draw2D::Primitive::LineStrip;
        // The cast needs Vertex3 to be three floats without padding.
        Draw2D::drawLines(primitive, reinterpret_cast<const float*>(points.data()), int(points.size()), lineWidth);
    }
    if (showBounds)
        drawBounds();
    unapplyAppearance(fullAppearance, materialOnly);
}

void Circle2D::setCircle(float newLeft, float newTop, float newRadius)
{
    left = newLeft;
    top = newTop;
    radius = newRadius;
    needsRebuild = true;
}

void Circle2D::rebuild()
{
    const float cx = left + radius, cy = top + radius;
    points.clear();
    points.reserve(kPoints);
    points.push_back({cx, cy, 0.0f});
    // After setCircle(10, 20, 5) the centre is (15, 25). Step 0 gives (20, 25), step 10 is 90
    // degrees and gives about (15, 30), and step 40 reaches 360 degrees, which closes the fan.
    for (int step = 0; step < kPoints - 1; ++step) {
        const float a = float(step * 9) * 0.017453292f;
        points.push_back({cx + std::cos(a) * radius, cy + std::sin(a) * radius, 0.0f});
    }
    needsRebuild = false;
}

void Circle2D::render(bool fullAppearance, bool materialOnly)
{
    if (!visible)
        return;
    if (needsRebuild)
        rebuild();
    applyAppearance(fullAppearance, materialOnly);
    if (!points.empty()) {
        Draw2D::drawArrays(Draw2D::Primitive::TriangleFan, reinterpret_cast<const float*>(points.data()), int(points.size()));
    }
    unapplyAppearance(fullAppearance, materialOnly);
    if (showBounds)
        drawBounds();
}

}  // namespace Kestra::Graphics2D
