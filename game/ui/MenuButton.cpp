// Menu buttons.
#include "game/ui/MenuButton.h"

#include "engine/graphics2d/TextLayout.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"

// Builds a button from shapes stacked at one position on a layer, and takes them off again.
// createVisuals records the layer in site_, which releaseVisuals later uses to remove the same
// shapes. Text set while no caption exists is dropped, but the mark is remembered and applied at
// the next build.
MenuButton::MenuButton(const GameServices& services, float x, float y, Action action)
    : MenuWidgetBase(services, x, y, std::move(action))
{
}

MenuButton::~MenuButton() = default;

void MenuButton::createVisuals(uint8_t layer, std::unique_ptr<SpriteHandle> sprite,
                               std::unique_ptr<SpriteHandle> highlight, const wchar_t* text, float scale)
{
    // Must come before site_ is overwritten, or the old shapes would be removed from the wrong
    // layer.
    releaseVisuals();
    site_ = {nullptr, layer};
    sprite_ = placed(std::move(sprite), x_, y_);
    Toolkit::modulate(*sprite_);
    takeHighlight(std::move(highlight));
    marker_ = placed(services_.atlases.createSprite(AtlasesManager::kInterface, kMarkerFrame), x_, y_);
    Toolkit::modulate(*marker_);
    Toolkit::setColour(*marker_, 0, 255, 0, 51);
    marker_->setVisible(marked_);

    text_ = new Kestra::Graphics2D::String2D();
    text_->setPosition(x_, y_);
    text_->setFont(services_.layers.mainFont().get());
    text_->setColour(255, 255, 255, 255);
    text_->setText(text);
    if (scale > 0.0f) {
        text_->setScale(scale, scale);
        // Dividing by the scale makes the scaled box match the face: a face 200 wide at scale 0.5
        // gets a box 400 wide.
        text_->setBoxSize(sprite_->width() / scale, sprite_->height() / scale);
    }
    text_->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);

    site_.add(sprite_.get());
    site_.add(highlight_.get());
    site_.add(marker_.get());
    site_.add(text_.get());
}

void MenuButton::releaseVisuals()
{
    // Shapes leave the layer before their handles are reset, because site_ was given raw pointers.
    site_.remove(sprite_.get());
    site_.remove(highlight_.get());
    site_.remove(marker_.get());
    site_.remove(text_.get());
    sprite_.reset();
    highlight_.reset();
    marker_.reset();
    text_ = nullptr;
}

void MenuButton::setText(const wchar_t* text)
{
    if (text_)
        text_->setText(text);
}

void MenuButton::setMarked(bool marked)
{
    marked_ = marked;
    if (marker_)
        marker_->setVisible(marked);
}

bool MenuButton::hitTest(float px, float py) const
{
    return inside(sprite_.get(), px, py);
}
