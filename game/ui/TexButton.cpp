// Texture buttons.
#include "game/ui/TexButton.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"

// Builds a button from a caption that stays with the object and a face and veil that exist from
// attach to detach. Both public attach methods choose the site and then share the private attach,
// which adds the parts to it. The caption's position is the button's position, and the other parts
// are moved to match. Greying, visibility and highlighting meet in greyed_, visible_ and
// heldHighlight_, so a highlight hidden by the grey can return.
TexButton::TexButton(const GameServices& services, float x, float y, const wchar_t* text, Action action)
    : services_(services), text_(new Kestra::Graphics2D::String2D()), action_(std::move(action))
{
    text_->setPosition(x, y);
    text_->setColour(255, 255, 255, 255);
    text_->setText(text);
}

TexButton::~TexButton() = default;

void TexButton::attachToGroup(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group,
                              std::unique_ptr<SpriteHandle> sprite, Kestra::Font* font, float scaleX, float scaleY)
{
    // Detaching must come before site_ changes, since detach takes the parts off whatever site_
    // names.
    if (isAttached())
        detach();
    site_.group = group;
    attach(std::move(sprite), font, scaleX, scaleY);
}

void TexButton::attachToRenderLayer(uint8_t layer, std::unique_ptr<SpriteHandle> sprite, Kestra::Font* font)
{
    if (isAttached())
        detach();
    // A group left from an earlier attach would take the layer's shapes.
    site_.group = nullptr;
    site_.layer = layer;
    attach(std::move(sprite), font, kLayerTextScale, kLayerTextScale);
}

void TexButton::attach(std::unique_ptr<SpriteHandle> sprite, Kestra::Font* font, float scaleX, float scaleY)
{
    // Without a sprite an empty handle of size 0 takes its place, so isAttached, which tests
    // sprite_, still holds.
    sprite_ = sprite ? std::move(sprite) : std::make_unique<SpriteHandle>(nullptr, Kestra::FrameRect{}, 0.0f, 0.0f);
    sprite_->moveTo(x(), y());
    text_->setFont(font);
    text_->setScale(scaleX, scaleY);
    // The box is measured before scaling: a face 140 wide at scale 0.7 needs a box of 200. A zero
    // scale would divide by zero, so the box is then left as it was.
    if (scaleX > 0.0f && scaleY > 0.0f)
        text_->setBoxSize(sprite_->width() / scaleX, sprite_->height() / scaleY);
    text_->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    site_.add(sprite_.get());
    veil_ = services_.atlases.createSprite(AtlasesManager::kInterface, kHighlightFrame);
    if (veil_) {
        veil_->moveTo(x(), y());
        veil_->setSize(width(), height());
        Toolkit::modulate(*veil_);
        Toolkit::setColour(*veil_, kGreyedVeil, kGreyedVeil, kGreyedVeil, 255);
        veil_->setVisible(false);
        site_.add(veil_.get());
    }
    site_.add(text_.get());
    setHighlightSprite(services_.atlases.createSprite(AtlasesManager::kInterface, kHighlightFrame));
    // greyed_ outlives a detach, while the new face and veil start out lit.
    if (greyed_)
        applyGreyed();
}

void TexButton::detach()
{
    // Parts leave the site before they are deleted; ShapeSite::remove ignores null ones.
    site_.remove(sprite_.get());
    site_.remove(veil_.get());
    site_.remove(highlight_.get());
    if (sprite_)
        site_.remove(text_.get());
    highlight_.reset();
    veil_.reset();
    sprite_.reset();
}

void TexButton::setHighlightSprite(std::unique_ptr<SpriteHandle> sprite)
{
    if (highlight_ && sprite_)
        site_.remove(highlight_.get());
    highlight_ = std::move(sprite);
    if (!highlight_)
        return;
    highlight_->moveTo(x(), y());
    highlight_->setSize(width(), height());
    Toolkit::modulate(*highlight_);
    Toolkit::setColour(*highlight_, 255, 255, 255, 127);
    highlight_->setVisible(false);
    if (sprite_)
        site_.add(highlight_.get());
}

void TexButton::setVisible(bool visible)
{
    visible_ = visible;
    if (sprite_)
        sprite_->setVisible(visible);
    text_->visible = visible;
    if (veil_)
        veil_->setVisible(visible && greyed_);
    heldHighlight_ = false;
    if (highlight_)
        highlight_->setVisible(false);
}

void TexButton::showHighlight(float alpha)
{
    if (!highlight_)
        return;
    // On a greyed button only the wish is stored, and setGreyed(false) acts on it. The alpha below
    // is written either way, so the highlight returns with the latest one.
    heldHighlight_ = greyed_;
    highlight_->setVisible(!greyed_);
    Toolkit::setWhiteAlpha(*highlight_, alpha);
}

void TexButton::hideHighlight()
{
    heldHighlight_ = false;
    if (highlight_)
        highlight_->setVisible(false);
}

bool TexButton::isHighlighted() const
{
    return highlight_ && (highlight_->isVisible() || heldHighlight_);
}

void TexButton::setGreyed(bool greyed)
{
    // A repeated setGreyed(true) would read the already hidden highlight and overwrite
    // heldHighlight_ with false.
    if (greyed == greyed_)
        return;
    greyed_ = greyed;
    if (highlight_) {
        // The highlight of a hovered button waits under the grey and comes back with the light.
        if (greyed) {
            heldHighlight_ = highlight_->isVisible();
            highlight_->setVisible(false);
        } else {
            highlight_->setVisible(heldHighlight_);
            heldHighlight_ = false;
        }
    }
    applyGreyed();
}

void TexButton::applyGreyed()
{
    const uint8_t caption = greyed_ ? kGreyedCaption : 255;
    // The face's texture times white is the face as drawn without modulation.
    if (sprite_) {
        // Modulation has to be on before the tint counts: a green of 200 times 52/255 then shows
        // as about 40.
        Toolkit::modulate(*sprite_);
        if (greyed_)
            Toolkit::setColour(*sprite_, kGreyedFace, kGreyedFaceGreen, kGreyedFaceBlue, 255);
        else
            Toolkit::setColour(*sprite_, 255, 255, 255, 255);
    }
    if (veil_)
        veil_->setVisible(greyed_ && visible_);
    text_->setColour(caption, caption, caption, 255);
}

bool TexButton::hitTest(float px, float py) const
{
    if (!visible_ || !sprite_)
        return false;
    const float left = sprite_->x(), top = sprite_->y();
    return left <= px && px <= left + sprite_->width() && top <= py && py <= top + sprite_->height();
}

void TexButton::click()
{
    // The copy also keeps the running function alive if it calls setCallback; an empty action is
    // skipped, as calling it would throw.
    if (Action run = action_)
        run();
}

void TexButton::setText(const wchar_t* text)
{
    text_->setText(text);
}

void TexButton::setPosition(float px, float py)
{
    // x() and y() read this back, so a move made while detached decides where the next attach puts
    // the face.
    text_->setPosition(px, py);
    if (sprite_)
        sprite_->moveTo(px, py);
    if (highlight_)
        highlight_->moveTo(px, py);
    if (veil_)
        veil_->moveTo(px, py);
}

float TexButton::width() const
{
    return sprite_ ? sprite_->width() : 0.0f;
}

float TexButton::height() const
{
    return sprite_ ? sprite_->height() : 0.0f;
}
