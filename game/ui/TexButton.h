// The plain clickable button: an atlas sprite face, a caption centred on it, a highlight over it.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/GameServices.h"
#include "game/framework/SpriteHandle.h"
#include "game/ui/ShapeSite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// The button reads no input and plays no sound: its owner tests the pointer with hitTest, calls
// click and pulses the highlight. It lives in a scene group (attachToGroup) or on a render layer
// (attachToRenderLayer); the face handed to an attach is the button's from then on, and the
// caption stays between a detach and the next attach. Attaching an attached button detaches it
// first, so its old face and highlight leave the group or layer.
class TexButton {
public:
    // What a click does, with the data it needs.
    using Action = std::function<void()>;
    // The highlight every attach makes: Interface frame 31, white at alpha 127, hidden.
    static constexpr uint16_t kHighlightFrame = 31;
    static constexpr float kLayerTextScale = 0.7f;

    // (x, y) in camera units is the face's top-left corner; a null or empty text is no caption.
    TexButton(const GameServices& services, float x, float y, const wchar_t* text, Action action);
    virtual ~TexButton();
    TexButton(const TexButton&) = delete;
    TexButton& operator=(const TexButton&) = delete;

    // The caption gets the font and the scale, centred on the face after scaling.
    void attachToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, std::unique_ptr<SpriteHandle> sprite,
                       Kestra::Font* font, float scaleX, float scaleY);
    // The same on the layer, with the caption at 0.7 × 0.7.
    void attachToRenderLayer(uint8_t layer, std::unique_ptr<SpriteHandle> sprite, Kestra::Font* font);
    // Takes face, highlight and caption off and deletes face and highlight.
    void detach();
    bool isAttached() const { return sprite_ != nullptr; }
    // Replaces the highlight (the old one leaves and is deleted): over the face, at its size,
    // modulated white at alpha 127, hidden. Without a face it is only kept.
    void setHighlightSprite(std::unique_ptr<SpriteHandle> sprite);

    // Face and caption follow; the highlight is hidden either way.
    void setVisible(bool visible);
    bool isVisible() const { return visible_ != 0; }
    // While greyed the highlight is only kept: it shows again when the button is lit.
    void showHighlight(float alpha);
    void hideHighlight();
    bool isHighlighted() const;
    // The look of a button that takes no click: a grey face (its green taken out, a grey veil over
    // it) under a dimmed caption, no highlight over them. Lit buttons are green, so a greyed one
    // must show none of it. The button itself still hit-tests and clicks; whoever greys it passes
    // it no input.
    void setGreyed(bool greyed);
    bool isGreyed() const { return greyed_; }
    // What a greyed face and caption are modulated by, of 255: the face's red, green and blue
    // (green cut most, so our green faces go a neutral dark), the caption's grey.
    static constexpr uint8_t kGreyedFace = 110, kGreyedFaceGreen = 52, kGreyedFaceBlue = 100, kGreyedCaption = 150;
    // The veil over a greyed face: the highlight's frame modulated by this grey, opaque.
    static constexpr uint8_t kGreyedVeil = 80;

    // Visible, attached, and on the face, edges inclusive.
    bool hitTest(float x, float y) const;
    // Runs the action, last of all and from a copy: it may delete the button.
    void click();
    void setCallback(Action action) { action_ = std::move(action); }

    void setText(const wchar_t* text);
    void setPosition(float x, float y);
    float x() const { return text_->position().x; }
    float y() const { return text_->position().y; }
    // The face's size; 0 while detached.
    float width() const;
    float height() const;

    SpriteHandle* face() const { return sprite_.get(); }
    SpriteHandle* highlight() const { return highlight_.get(); }
    SpriteHandle* veil() const { return veil_.get(); }
    Kestra::Graphics2D::String2D* caption() const { return text_.get(); }
    const ShapeSite& site() const { return site_; }

private:
    void attach(std::unique_ptr<SpriteHandle> sprite, Kestra::Font* font, float scaleX, float scaleY);
    // Face and caption as greyed_ says.
    void applyGreyed();

    GameServices services_;
    uint8_t visible_ = 1;
    bool greyed_ = false;
    // A highlight shown while greyed: kept hidden until the button is lit again.
    bool heldHighlight_ = false;
    ShapeSite site_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    std::unique_ptr<SpriteHandle> sprite_;
    std::unique_ptr<SpriteHandle> highlight_;
    // Over the face, under the caption, shown only while greyed.
    std::unique_ptr<SpriteHandle> veil_;
    Action action_;
};
