// Radio buttons and their groups.
#include "game/ui/MenuRadioButton.h"

#include "game/framework/InputAction.h"
#include "game/framework/LayersManager.h"

#include <algorithm>
#include <utility>

// Checks one button of a group at a time on activation and turns direction keys into focus
// requests. A button hands its activation and its actions to the group it has joined; the group
// answers by writing into the button's own latches and focus pointers, which stay there until a
// takeFocus call reads and clears them. The checked flag lives apart from the shapes, so it can be
// set before they are made and survives their release.
void MenuRadioGroup::add(MenuRadioButton* button)
{
    // A second add of the same button changes nothing, so the order of first joining decides which
    // member is front and which is back.
    if (button && std::find(members_.begin(), members_.end(), button) == members_.end())
        members_.push_back(button);
}

void MenuRadioGroup::uncheckOthers(MenuRadioButton* button)
{
    // Goes through setChecked and not activate, so the members that lose the check do not run
    // their callbacks.
    for (MenuRadioButton* member : members_)
        if (member != button)
            member->setChecked(false);
}

void MenuRadioGroup::onAction(MenuRadioButton* button, uint8_t action)
{
    if (members_.empty() || std::find(members_.begin(), members_.end(), button) == members_.end())
        return;
    // Along the group the latches move inside it; across it the focus leaves it.
    using enum InputAction;
    // In a horizontal group Left and Right set the latches, while Up and Down leave the group; a
    // vertical group swaps the two pairs.
    const InputAction previous = horizontal_ ? Left : Up, next = horizontal_ ? Right : Down;
    const InputAction before = horizontal_ ? Up : Left, after = horizontal_ ? Down : Right;
    const auto named = InputAction(action);
    if (named == previous)
        button->previousLatch_ = 1;
    else if (named == next)
        button->nextLatch_ = 1;
    else if (named == before)
        button->focusBefore_ = members_.front();
    else if (named == after)
        button->focusAfter_ = members_.back();
}

MenuRadioButton::MenuRadioButton(const GameServices& services, float x, float y, Action action)
    : MenuWidgetBase(services, x, y, std::move(action))
{
}

MenuRadioButton::~MenuRadioButton() = default;

void MenuRadioButton::createVisuals(uint8_t layer, const wchar_t* text, std::unique_ptr<SpriteHandle> box,
                                    std::unique_ptr<SpriteHandle> highlight, std::unique_ptr<SpriteHandle> dot)
{
    // Must come before site_ changes, since the old shapes are taken off through the site that
    // holds them.
    releaseVisuals();
    site_ = {nullptr, layer};
    create(text, std::move(box), std::move(highlight), std::move(dot));
}

void MenuRadioButton::createCardVisuals(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, const wchar_t* text,
                                        std::unique_ptr<SpriteHandle> box, std::unique_ptr<SpriteHandle> highlight,
                                        std::unique_ptr<SpriteHandle> dot)
{
    releaseVisuals();
    site_ = {group, 0};
    create(text, std::move(box), std::move(highlight), std::move(dot));
}

void MenuRadioButton::create(const wchar_t* text, std::unique_ptr<SpriteHandle> box,
                             std::unique_ptr<SpriteHandle> highlight, std::unique_ptr<SpriteHandle> dot)
{
    box_ = placed(std::move(box), x_, y_);
    takeHighlight(std::move(highlight));
    dot_ = placed(std::move(dot), x_, y_);
    // The flag may have been set while there were no shapes; placed never returns null, so dot_
    // can be used unchecked here.
    dot_->setVisible(checked_);
    // 35 horizontal and 3 vertical design units from the box's corner.
    const LayersManager& layers = services_.layers;
    text_ = makeCaption(x_ + layers.designX(35.0f), y_ + layers.designY(3.0f), text);
    site_.add(box_.get());
    site_.add(highlight_.get());
    site_.add(dot_.get());
    site_.add(text_.get());
}

void MenuRadioButton::releaseVisuals()
{
    site_.remove(box_.get());
    site_.remove(highlight_.get());
    site_.remove(dot_.get());
    site_.remove(text_.get());
    // Lets go of the card's scene, so that a released button does not keep it alive.
    site_.group = nullptr;
    box_.reset();
    highlight_.reset();
    dot_.reset();
    text_ = nullptr;
}

void MenuRadioButton::setText(const wchar_t* text)
{
    if (text_)
        text_->setText(text);
}

void MenuRadioButton::setChecked(bool checked)
{
    checked_ = checked;
    if (dot_)
        dot_->setVisible(checked);
}

void MenuRadioButton::joinGroup(MenuRadioGroup* group)
{
    radioGroup_ = group;
    if (group)
        group->add(this);
}

void MenuRadioButton::activate()
{
    // The check moves before the callback runs, so the callback already finds this button as the
    // one checked in its group. The callback stays last because it may delete the button.
    setChecked(true);
    if (radioGroup_)
        radioGroup_->uncheckOthers(this);
    MenuWidgetBase::activate();
}

bool MenuRadioButton::hitTest(float px, float py) const
{
    return inside(box_.get(), px, py);
}

void MenuRadioButton::onAction(uint8_t action)
{
    if (radioGroup_)
        radioGroup_->onAction(this, action);
    else
        MenuWidgetBase::onAction(action);
}

IMenuWidget* MenuRadioButton::takeFocusAfter()
{
    // Reading clears the pointer, so one key press gives at most one move out of the group.
    return std::exchange(focusAfter_, nullptr);
}

IMenuWidget* MenuRadioButton::takeFocusBefore()
{
    return std::exchange(focusBefore_, nullptr);
}
