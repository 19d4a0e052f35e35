// Buttons.
#include "engine/gui/UIButton.h"

#include "engine/gui/UIGroup.h"

namespace Kestra::Gui {

UIButton::UIButton(float x, float y, float width, float height, float scaleX, float scaleY, float angle)
    : UIComponent(x, y, width, height, scaleX, scaleY, angle)
{
    // UIGroup's hit test and focus walk skip children without this flag, so the button could be
    // neither pointed at nor reached by keyboard.
    flags |= FlagFocusable;
}

UIButton::~UIButton()
{
    // Takes the drawables out of the parent's scene but leaves the parent's child list alone.
    // Whoever deletes a button still held by a group has to call removeChild first; the group's
    // own destructor empties its list beforehand.
    if (parent)
        moveParts(nullptr, &rect, &text);
}

void UIButton::refresh(float)
{
    refreshParts(&rect, &text);
}

void UIButton::updateVisibility()
{
    showParts(&rect, &text);
}

void UIButton::setParent(UIGroup* group)
{
    moveParts(group, &rect, &text);
}

UIComponent* UIButton::hitTest(float px, float py, bool)
{
    const Vec2 p = position(), s = size(), k = scale();
    const float right = p.x + s.x * k.x, bottom = p.y + s.y * k.y;
    return px >= p.x && px <= right && py >= p.y && py <= bottom ? this : nullptr;
}

void UIButton::setCallback(int event, void* user, UICallback function)
{
    if (event >= 0 && event < EventCount)
        callbacks[size_t(event)] = {user, function};
}

bool UIButton::handleEvent(int event)
{
    if (!UIStyleManager::styleOf(*this))
        return false;
    switch (event) {
    case EventClick:
        flags &= ~FlagPressed;
        flags |= FlagDirty;
        // The selection flips before the change callback runs, so the callback sees the new state.
        // The click callback follows below, after both.
        if (has(FlagToggle)) {
            flags ^= FlagSelected;
            if (const auto& change = callbacks[EventChange]; change.function)
                change.function(change.user, this);
        }
        break;
    case EventPress:
        flags |= FlagPressed | FlagDirty;
        break;
    case EventRelease:
        flags &= ~FlagPressed;
        flags |= FlagDirty;
        break;
    case EventLeave:
        flags &= ~FlagHovered;
        flags |= FlagDirty;
        break;
    default:
        break;
    }
    // The flags above are already updated here. An event without a callback, such as a plain
    // press, changes the look but returns false.
    if (event < 0 || event >= EventCount)
        return false;
    const UICallbackEntry& entry = callbacks[size_t(event)];
    return entry.function ? entry.function(entry.user, this) : false;
}

}  // namespace Kestra::Gui
