// Radio buttons of the front-end screens and the player-choice cards, and the groups that keep one
// of them checked and map the direction keys onto them.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/String2D.h"
#include "game/ui/MenuWidgetBase.h"

#include <vector>

class MenuRadioButton;

// Not a widget and not the owner of its members. Horizontal: left and right move inside the group
// (the latches), up and down leave it before its first or after its last member. Vertical: the
// other way round.
class MenuRadioGroup {
public:
    explicit MenuRadioGroup(bool horizontal) : horizontal_(horizontal) {}

    void add(MenuRadioButton* button);
    // Every other member unchecked.
    void uncheckOthers(MenuRadioButton* button);
    // A member's navigation action: a latch, or the focus-before or focus-after widget; other
    // actions and buttons that are not members are ignored.
    void onAction(MenuRadioButton* button, uint8_t action);
    bool isHorizontal() const { return horizontal_ != 0; }
    const std::vector<MenuRadioButton*>& members() const { return members_; }

private:
    uint8_t horizontal_;
    std::vector<MenuRadioButton*> members_;
};

class MenuRadioButton : public MenuWidgetBase {
public:
    MenuRadioButton(const GameServices& services, float x, float y, Action action);
    ~MenuRadioButton() override;

    // Box, highlight and dot (shown while checked) at (x, y), the caption 35 horizontal and 3
    // vertical design units from there, onto the layer.
    void createVisuals(uint8_t layer, const wchar_t* text, std::unique_ptr<SpriteHandle> box,
                       std::unique_ptr<SpriteHandle> highlight, std::unique_ptr<SpriteHandle> dot);
    // The same into a card's scene group.
    void createCardVisuals(Kestra::CountedRef<Kestra::Graphics2D::Scene2D> group, const wchar_t* text,
                           std::unique_ptr<SpriteHandle> box, std::unique_ptr<SpriteHandle> highlight,
                           std::unique_ptr<SpriteHandle> dot);
    // Off the group or layer, and deleted; checked stays.
    void releaseVisuals();
    void setText(const wchar_t* text);
    bool isChecked() const { return checked_ != 0; }
    void setChecked(bool checked);
    void joinGroup(MenuRadioGroup* group);
    MenuRadioGroup* radioGroup() const { return radioGroup_; }

    // Checked (the others of its group unchecked), then the callback, also when it was checked.
    void activate() override;
    bool hitTest(float x, float y) const override;
    // In a group the group maps it; alone as a button.
    void onAction(uint8_t action) override;
    IMenuWidget* takeFocusAfter() override;
    IMenuWidget* takeFocusBefore() override;

    SpriteHandle* box() const { return box_.get(); }
    SpriteHandle* dot() const { return dot_.get(); }
    Kestra::Graphics2D::String2D* caption() const { return text_.get(); }

private:
    friend class MenuRadioGroup;
    void create(const wchar_t* text, std::unique_ptr<SpriteHandle> box, std::unique_ptr<SpriteHandle> highlight,
                std::unique_ptr<SpriteHandle> dot);

    Kestra::CountedRef<Kestra::Graphics2D::String2D> text_;
    std::unique_ptr<SpriteHandle> box_;
    std::unique_ptr<SpriteHandle> dot_;
    uint8_t checked_ = 0;
    MenuRadioGroup* radioGroup_ = nullptr;
    IMenuWidget* focusAfter_ = nullptr;
    IMenuWidget* focusBefore_ = nullptr;
};
