// Overlays that fade out by themselves: a sprite or a text shown on a render layer for some
// seconds, then taken off it with a call back to the owner.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/SpriteHandle.h"

#include <cstdint>
#include <functional>
#include <memory>

// What the two overlays share: the layer, the time, and the callback. The owner calls update
// every frame; the alpha falls from 255 at the show to 0 at the end of the time, and the first
// update past it finishes the overlay.
class TimedOverlay {
public:
    // What finishing does, with the data it needs.
    using Action = std::function<void()>;

    virtual ~TimedOverlay();
    TimedOverlay(const TimedOverlay&) = delete;
    TimedOverlay& operator=(const TimedOverlay&) = delete;

    // Shows the content on the layer for seconds x 1000 ms. Shown already on that layer: only the
    // time restarts and the action is replaced (the old one is not called). Shown on another layer:
    // taken off it and its old action called first. A time of 0 stays until the next update.
    void show(uint8_t layer, uint8_t seconds, Action action = nullptr);
    // Steps the time by the frame's delta and fades; finishes once the time has passed.
    void update();
    // Ends now: the content comes off its layer and the state is cleared, then the callback (if
    // any) runs, last, so it may delete the overlay or show it again.
    void finish();

    bool isActive() const { return active; }
    uint8_t layer() const { return layer_; }
    float duration() const { return duration_; }
    float elapsed() const { return elapsed_; }

protected:
    TimedOverlay() = default;
    virtual void attach(uint8_t layer) = 0;
    virtual void detach(uint8_t layer) = 0;
    virtual void fade(uint8_t alpha) = 0;

private:
    // Clears the state after taking the content off its layer; returns the action that was set.
    Action takeDown();

    bool active = false;
    float duration_ = 0.0f;
    float elapsed_ = 0.0f;
    uint8_t layer_ = 0;
    Action action_;
    // Cleared by the destructor, so a show whose old callback deleted the overlay stops there.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// A sprite that fades: its texture is switched to MODULATE and its material to blending, so the
// material's alpha fades the picture. A sprite that shares an appearance has no material and does
// not fade.
class TimedSprite : public TimedOverlay {
public:
    explicit TimedSprite(std::unique_ptr<SpriteHandle> sprite);

    SpriteHandle* sprite() const { return sprite_.get(); }
    // The alpha of the sprite's material colour (255 without one).
    float currentAlpha() const;

protected:
    void attach(uint8_t layer) override;
    void detach(uint8_t layer) override;
    void fade(uint8_t alpha) override;

private:
    std::unique_ptr<SpriteHandle> sprite_;
};

// A line of text in the main font that fades; its colour is set only when the alpha changes.
class TimedText : public TimedOverlay {
public:
    // A null or empty text leaves the caption empty.
    TimedText(const wchar_t* text, float x, float y);

    Kestra::Graphics2D::String2D* text() const { return text_.get(); }

protected:
    void attach(uint8_t layer) override;
    void detach(uint8_t layer) override;
    void fade(uint8_t alpha) override;

private:
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    uint8_t alpha = 255;
};
