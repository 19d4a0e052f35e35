// Icon buttons.
#include "game/ui/MenuTexButton.h"

// Builds an icon button from up to three sprites and keeps its icon replaceable while the button
// is shown. The face may be absent, and then the highlight serves as the hit area. Attach places
// the highlight before the icon, because centring the icon reads the highlight's size.
MenuTexButton::MenuTexButton(const GameServices& services, float x, float y, Action action)
    : MenuWidgetBase(services, x, y, std::move(action))
{
}

MenuTexButton::~MenuTexButton() = default;

void MenuTexButton::attach(uint8_t layer, std::unique_ptr<SpriteHandle> sprite,
                           std::unique_ptr<SpriteHandle> highlight, std::unique_ptr<SpriteHandle> icon)
{
    releaseVisuals();
    site_ = {nullptr, layer};
    if (sprite) {
        sprite_ = placed(std::move(sprite), x_, y_);
        site_.add(sprite_.get());
    }
    takeHighlight(std::move(highlight));
    site_.add(highlight_.get());
    setIcon(std::move(icon));
}

void MenuTexButton::setIcon(std::unique_ptr<SpriteHandle> icon)
{
    site_.remove(icon_.get());
    icon_ = std::move(icon);
    if (!icon_)
        return;
    site_.add(icon_.get());
    float dx = 0.0f, dy = 0.0f;
    // A highlight 64 wide and an icon 48 wide give dx 8; an icon at least as wide as the highlight
    // starts at x_ itself. Height is treated the same way on its own.
    if (highlight_ && highlight_->width() > icon_->width())
        dx = (highlight_->width() - icon_->width()) / 2.0f;
    if (highlight_ && highlight_->height() > icon_->height())
        dy = (highlight_->height() - icon_->height()) / 2.0f;
    icon_->moveTo(x_ + dx, y_ + dy);
}

void MenuTexButton::releaseVisuals()
{
    site_.remove(sprite_.get());
    site_.remove(highlight_.get());
    site_.remove(icon_.get());
    sprite_.reset();
    highlight_.reset();
    icon_.reset();
}

void MenuTexButton::press(float, float, bool)
{
    // Ignores held, unlike the base, so a later press with held false does not disarm the button.
    pressed_ = 1;
}

bool MenuTexButton::hitTest(float px, float py) const
{
    return inside(sprite_ ? sprite_.get() : highlight_.get(), px, py);
}
