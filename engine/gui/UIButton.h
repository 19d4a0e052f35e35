// A button: a styled rectangle with a text, six event callbacks and an optional toggle.
#pragma once
#include "engine/gui/UIComponent.h"

#include <array>

namespace Kestra::Gui {

class UIButton : public UIComponent {
public:
    UIButton(float x, float y, float width, float height, float scaleX, float scaleY, float angle);
    ~UIButton() override;

    void refresh(float delta) override;
    void updateVisibility() override;
    void setParent(UIGroup* group) override;
    // The button itself when the point lies within its placed rectangle, edges included.
    UIComponent* hitTest(float px, float py, bool focusedOnly) override;
    void setCallback(int event, void* user, UICallback function) override;
    // Only with a style: a click releases the button and flips a toggle (then calls the change
    // callback); a press and a release set and clear pressed; a leave clears hovered. Then the
    // event's own callback answers, when set.
    bool handleEvent(int event) override;
    void setText(const wchar_t* value) { setTextOf(text, value); }

    UIRectangle rect;
    UIText text{TextFlagLeft | TextFlagRight | TextFlagTop | TextFlagBottom};
    std::array<UICallbackEntry, EventCount> callbacks{};
};

}  // namespace Kestra::Gui
