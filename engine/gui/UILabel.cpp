// Labels.
#include "engine/gui/UILabel.h"

#include "engine/gui/UIGroup.h"

namespace Kestra::Gui {

// Hands each label operation to the inherited part helpers with null for the first part, so the
// text is all a label ever updates, shows or moves.
UILabel::UILabel(float x, float y, float width, float height, float scaleX, float scaleY, float angle)
    : UIComponent(x, y, width, height, scaleX, scaleY, angle)
{
}

UILabel::~UILabel()
{
    // The shape was attached to the parent's scene, so it leaves before the text goes.
    if (parent && text.shape)
        parent->detachVisual(text.shape.get());
}

void UILabel::refresh(float)
{
    refreshParts(nullptr, &text);
}

void UILabel::updateVisibility()
{
    showParts(nullptr, &text);
}

void UILabel::setParent(UIGroup* group)
{
    moveParts(group, nullptr, &text);
}

}  // namespace Kestra::Gui
