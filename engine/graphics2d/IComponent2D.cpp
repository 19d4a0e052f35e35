// The 2D component base: volume bookkeeping and the bounds outline.
#include "engine/graphics2d/IComponent2D.h"

#include "engine/render/Draw2D.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Kestra::Graphics2D {

// Keeps a volume in local coordinates and derives a world copy from it whenever the position, the
// rotation or the volume itself changes. Each overridden transform call updates the base transform
// first and then rebuilds the copy, which reads the new values back. Drawing and the frame
// signature use the local box, with the transform added to the signature separately.
KESTRA_DEFINE_TYPE(IComponent2D, ICompoundObject)

namespace {
constexpr float kRadiansPerDegree = 0.017453292f;
}

void IComponent2D::drawBounds()
{
    const AABB2D* box = local_ ? local_->asBox() : nullptr;
    if (!box)
        return;
    // Five x, y, z triples, with the first corner repeated at the end to close the outline.
    const float vertices[] = {
        box->minX, box->minY, 0.0f, box->maxX, box->minY, 0.0f, box->maxX, box->maxY, 0.0f,
        box->minX, box->maxY, 0.0f, box->minX, box->minY, 0.0f,
    };
    Draw2D::drawOutline(vertices, 5);
}

void IComponent2D::addComponentSignature(FrameSignature& s) const
{
    s.add(visible);
    s.add(showBounds);
    const AABB2D* box = local_ ? local_->asBox() : nullptr;
    // Recorded before the bounds so that having no box differs from having one; a circle counts as
    // no box because drawBounds draws nothing for it.
    s.add(box != nullptr);
    if (box) {
        s.add(box->minX);
        s.add(box->minY);
        s.add(box->maxX);
        s.add(box->maxY);
    }
    s.add(position().x);
    s.add(position().y);
    s.add(scale().x);
    s.add(scale().y);
    s.add(rotation());
}

bool IComponent2D::addToSignature(FrameSignature& signature) const
{
    // Compares the exact dynamic type, so a derived class gets false unless it overrides this; it
    // can still call addComponentSignature for the shared part.
    if (typeid(*this) != typeid(IComponent2D))
        return false;
    addComponentSignature(signature);
    return true;
}

void IComponent2D::renderIfVisible(bool, bool)
{
    if (visible)
        drawBounds();
}

void IComponent2D::setPosition(const Vec2& p)
{
    // The base call must come first, because updateBoundingBox reads position().
    ITransformable2D::setPosition(p);
    updateBoundingBox();
}

void IComponent2D::setPosition(float x, float y)
{
    ITransformable2D::setPosition(x, y);
    updateBoundingBox();
}

void IComponent2D::move(const Vec2& d)
{
    ITransformable2D::move(d);
    updateBoundingBox();
}

void IComponent2D::move(float dx, float dy)
{
    ITransformable2D::move(dx, dy);
    updateBoundingBox();
}

void IComponent2D::setRotation(float degrees)
{
    ITransformable2D::setRotation(degrees);
    rotateBoundingBox();
}

void IComponent2D::rotate(float degrees)
{
    ITransformable2D::rotate(degrees);
    rotateBoundingBox();
}

void IComponent2D::setVolume(std::unique_ptr<BVolume2D> local)
{
    // The old world volume is destroyed here, so pointers obtained earlier from localVolume or
    // worldVolume must not be used after this call.
    world_.reset();
    local_ = std::move(local);
    updateBoundingBox();
}

void IComponent2D::updateBoundingBox()
{
    if (!local_) {
        world_.reset();
        return;
    }
    // Matching kinds are what make the static casts below valid. An existing copy is reused, so
    // moving or turning the component doesn't replace the object worldVolume points to.
    if (!world_ || world_->kind != local_->kind)
        world_ = local_->clone();
    const Vec2& p = position();
    if (const BoundingCircle2D* circle = local_->asCircle()) {
        auto* w = static_cast<BoundingCircle2D*>(world_.get());
        w->centreX = circle->centreX + p.x;
        w->centreY = circle->centreY + p.y;
        w->radius = circle->radius;
    } else if (const AABB2D* box = local_->asBox()) {
        auto* w = static_cast<AABB2D*>(world_.get());
        float a = rotation() * kRadiansPerDegree, c = std::cos(a), s = std::sin(a);
        // Starting from the local corners each time keeps repeated turns from enlarging the box
        // step by step.
        const Vec2 corners[] = {{box->minX, box->minY}, {box->maxX, box->minY}, {box->maxX, box->maxY}, {box->minX, box->maxY}};
        for (int i = 0; i < 4; ++i) {
            float x = corners[i].x * c - corners[i].y * s + p.x;
            float y = corners[i].x * s + corners[i].y * c + p.y;
            if (i == 0) {
                // The first corner starts the box and the others widen it. A local box from (0, 0)
                // to (2, 1), turned 90 degrees and moved by (10, 5), becomes about (9, 5) to (10,
                // 7).
                w->setCorners({x, y}, {x, y});
            } else {
                w->minX = std::min(w->minX, x);
                w->maxX = std::max(w->maxX, x);
                w->minY = std::min(w->minY, y);
                w->maxY = std::max(w->maxY, y);
            }
        }
    }
}

}  // namespace Kestra::Graphics2D
