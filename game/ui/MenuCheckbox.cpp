// Check boxes.
#include "game/ui/MenuCheckbox.h"

#include "game/framework/LayersManager.h"

// Keeps a checked state and mirrors it in the visibility of a tick sprite. The state outlives the
// shapes, so it can be set before createVisuals or between two builds, and the next tick starts
// out right. Activating flips it, then hands over to the base class.
MenuCheckbox::MenuCheckbox(const GameServices& services, float x, float y, Action action)
    : MenuWidgetBase(services, x, y, std::move(action))
{
}

MenuCheckbox::~MenuCheckbox() = default;

void MenuCheckbox::createVisuals(uint8_t layer, const wchar_t* text, std::unique_ptr<SpriteHandle> box,
                                 std::unique_ptr<SpriteHandle> highlight, std::unique_ptr<SpriteHandle> tick)
{
    // Old shapes are removed while site_ still holds the layer they were added to.
    releaseVisuals();
    site_ = {nullptr, layer};
    box_ = placed(std::move(box), x_, y_);
    takeHighlight(std::move(highlight));
    tick_ = placed(std::move(tick), x_, y_);
    tick_->setVisible(checked_);
    // 35 horizontal design units right of the box's corner, 17 pixels down.
    LayersManager& layers = services_.layers;
    text_ = makeCaption(x_ + layers.designX(35.0f), y_ + layers.toCameraY(17), text);
    site_.add(box_.get());
    site_.add(highlight_.get());
    site_.add(tick_.get());
    site_.add(text_.get());
}

void MenuCheckbox::releaseVisuals()
{
    site_.remove(box_.get());
    site_.remove(highlight_.get());
    site_.remove(tick_.get());
    site_.remove(text_.get());
    box_.reset();
    highlight_.reset();
    tick_.reset();
    text_ = nullptr;
}

void MenuCheckbox::setChecked(bool checked)
{
    checked_ = checked;
    if (tick_)
        tick_->setVisible(checked);
}

void MenuCheckbox::activate()
{
    // Flipped first, so the callback reads the new state and nothing here is touched after it.
    setChecked(!checked_);
    MenuWidgetBase::activate();
}

bool MenuCheckbox::hitTest(float px, float py) const
{
    // Only the box counts; the caption beside it is no target.
    return inside(box_.get(), px, py);
}
