// A label: one line or block of text, drawn in its group's scene.
#pragma once
#include "engine/gui/UIComponent.h"

namespace Kestra::Gui {

class UILabel : public UIComponent {
public:
    UILabel(float x, float y, float width, float height, float scaleX, float scaleY, float angle);
    ~UILabel() override;

    void refresh(float delta) override;
    void updateVisibility() override;
    void setParent(UIGroup* group) override;
    // Null removes the drawn text; otherwise the text takes the style's normal look.
    void setText(const wchar_t* value) { setTextOf(text, value); }

    UIText text{TextFlagLeft | TextFlagTop};
};

}  // namespace Kestra::Gui
