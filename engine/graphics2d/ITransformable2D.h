// A 2D transform: position in camera units, scale factors and a rotation in degrees.
#pragma once
#include "engine/graphics2d/Vec2.h"

namespace Kestra::Graphics2D {

class ITransformable2D {
public:
    virtual ~ITransformable2D() = default;

    virtual void setPosition(const Vec2& p) { position_ = p; }
    virtual void setPosition(float x, float y) { position_ = {x, y}; }
    virtual const Vec2& position() const { return position_; }
    virtual void move(const Vec2& d)
    {
        position_.x += d.x;
        position_.y += d.y;
    }
    virtual void move(float dx, float dy)
    {
        position_.x += dx;
        position_.y += dy;
    }
    virtual void setScale(const Vec2& s) { scale_ = s; }
    virtual void setScale(float sx, float sy) { scale_ = {sx, sy}; }
    virtual const Vec2& scale() const { return scale_; }
    virtual void scaleBy(const Vec2& s)
    {
        scale_.x *= s.x;
        scale_.y *= s.y;
    }
    virtual void scaleBy(float sx, float sy)
    {
        scale_.x *= sx;
        scale_.y *= sy;
    }
    virtual void setRotation(float degrees) { rotation_ = degrees; }
    virtual float rotation() const { return rotation_; }
    virtual void rotate(float degrees) { rotation_ += degrees; }

    // The model matrix, column-major as OpenGL loads it: a vertex is rotated, then scaled along
    // the screen axes, then moved by the position.
    void modelMatrix(float out[16]) const;

private:
    Vec2 position_{0.0f, 0.0f};
    Vec2 scale_{1.0f, 1.0f};
    float rotation_ = 0.0f;
};

}  // namespace Kestra::Graphics2D
