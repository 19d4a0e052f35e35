// Timed overlays.
#include "game/framework/TimedOverlay.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/framework/LayersManager.h"

// Runs the life of content that fades on a layer: show attaches it, update adds up frame time and
// passes a falling alpha to fade, and finish takes it down and calls the owner back. The base
// class keeps time and state, while the sprite and text classes supply attaching, detaching and
// fading. Since a callback may destroy the overlay, the alive flag is shared, and show holds a
// copy to learn of it.
TimedOverlay::~TimedOverlay()
{
    *alive = false;
}

TimedOverlay::Action TimedOverlay::takeDown()
{
    // The action is moved out and handed back instead of being called here, so that it runs only
    // after all the state has been cleared.
    Action previous = std::move(action_);
    if (active)
        detach(layer_);
    active = false;
    duration_ = 0.0f;
    elapsed_ = 0.0f;
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    action_ = nullptr;
    return previous;
}

void TimedOverlay::show(uint8_t layer, uint8_t seconds, Action action)
{
    if (active && layer == layer_) {
        duration_ = float(seconds) * 1000.0f;
        elapsed_ = 0.0f;
        action_ = std::move(action);
    } else {
        if (active) {
            // This local copy keeps the flag readable even if the callback deletes the overlay; no
            // member may be touched before it has been tested.
            const std::shared_ptr<bool> stillAlive = alive;
            if (const Action previous = takeDown())
                previous();
            if (!*stillAlive)
                return;
            if (active) {
                // The old callback showed it again: this show replaces that one.
                show(layer, seconds, std::move(action));
                return;
            }
        }
        attach(layer);
        layer_ = layer;
        active = true;
        duration_ = float(seconds) * 1000.0f;
        elapsed_ = 0.0f;
        action_ = std::move(action);
        // An earlier run may have left the content nearly transparent, so full alpha is set again
        // at each new showing.
        fade(255);
    }
}

void TimedOverlay::update()
{
    if (!active)
        return;
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    // Without a timer no time is added.
    elapsed_ += timer ? timer->frameDelta() : 0.0f;
    // No time at all ends at the first update, whatever the frame lasted.
    if (elapsed_ > duration_ || duration_ <= 0.0f) {
        finish();
        return;
    }
    // Here the duration is above 0 and not yet exceeded, so the result fits a byte: 500 ms into
    // 2000 ms gives 0.75 * 255 = 191.
    fade(uint8_t((duration_ - elapsed_) / duration_ * 255.0f));
}

void TimedOverlay::finish()
{
    // The action is held in a local and no member is used after the call, which is what lets the
    // callback delete the overlay.
    if (const Action action = takeDown())
        action();
}

TimedSprite::TimedSprite(std::unique_ptr<SpriteHandle> sprite) : sprite_(std::move(sprite))
{
    // An empty handle replaces a null sprite, so the other methods can use sprite_ without
    // checking it.
    if (!sprite_)
        sprite_ = std::make_unique<SpriteHandle>(nullptr, Kestra::FrameRect{}, 0.0f, 0.0f);
    if (Kestra::TextureMaterial* unit = sprite_->textureMaterial())
        unit->envMode = 1;
    if (Kestra::Material* material = sprite_->material())
        material->blending = true;
}

float TimedSprite::currentAlpha() const
{
    const Kestra::Material* material = sprite_->material();
    return material ? float(material->colour.a) : 255.0f;
}

void TimedSprite::attach(uint8_t layer)
{
    LayersManager::instance()->addSprite(layer, sprite_.get());
}

void TimedSprite::detach(uint8_t layer)
{
    LayersManager::instance()->removeSprite(layer, sprite_.get());
}

void TimedSprite::fade(uint8_t alpha)
{
    if (Kestra::Material* material = sprite_->material())
        material->colour = {255, 255, 255, alpha};
}

TimedText::TimedText(const wchar_t* text, float x, float y) : text_(new Kestra::Graphics2D::String2D())
{
    text_->setPosition(x, y);
    text_->setFont(LayersManager::instance()->mainFont().get());
    text_->setText(text);
    text_->setColour(255, 255, 255, alpha);
}

void TimedText::attach(uint8_t layer)
{
    LayersManager::instance()->addShape(layer, text_.get());
}

void TimedText::detach(uint8_t layer)
{
    LayersManager::instance()->removeShape(layer, text_.get());
}

void TimedText::fade(uint8_t a)
{
    // The constructor has already set the colour with alpha 255, so the first show stops here.
    if (a == alpha)
        return;
    alpha = a;
    text_->setColour(255, 255, 255, a);
}
