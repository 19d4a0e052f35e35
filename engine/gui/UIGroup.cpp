// Groups and windows: child ownership, scenes, hit tests and keyboard focus.
#include "engine/gui/UIGroup.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace Kestra::Gui {

UIGroup::UIGroup(float x, float y, float width, float height, float scaleX, float scaleY, float angle)
    : UIComponent(x, y, width, height, scaleX, scaleY, angle), scene(new Graphics2D::Scene2D())
{
    // Lets a nested group take part in its parent's hit test and focus walk, which skip children
    // without the flag.
    flags |= FlagFocusable;
    scene->addChild(rect.shape.get());
}

UIGroup::~UIGroup()
{
    // With no focus and an empty list, calls that reach this group from a child's destructor
    // cannot touch a child already deleted.
    focused = -1;
    // Each child's destructor takes its drawables out of the scene, so the walk uses a copy.
    const std::vector<UIComponent*> owned = std::move(children);
    children.clear();
    for (UIComponent* child : owned)
        delete child;
}

void UIGroup::refresh(float delta)
{
    // The group's own parts come first, because each child computes its placement from the
    // group's. A restyle or relayout is handed down as flags and so travels level by level through
    // nested groups in the same pass.
    const RefreshResult result = refreshParts(&rect, nullptr);
    scene->useSharedAppearance = has(FlagSharedLook);
    scene->materialFromLayer = has(FlagMaterialOnly);
    UIStyle* s = UIStyleManager::styleOf(*this);
    scene->sharedAppearance = has(FlagSharedLook) && s ? s->appearance(StateNormal) : nullptr;
    for (UIComponent* child : children) {
        if (result.restyled)
            child->flags |= FlagRestyle;
        if (result.placed)
            child->flags |= FlagRelayout;
        child->refresh(delta);
    }
}

void UIGroup::updateVisibility()
{
    showParts(&rect, nullptr);
    // A hidden group's scene is not queued, nor are those of the groups inside it, since the walk
    // stops here; the children's own visible flags stay unchanged. Each call queues the scene
    // again, so it belongs once in a frame.
    if (!has(FlagVisible))
        return;
    if (Renderer* renderer = getBase()->renderer)
        renderer->scenes2D.push_back(scene.get());
    for (UIComponent* child : children)
        child->updateVisibility();
}

void UIGroup::setParent(UIGroup* group)
{
    // The group's drawables live in its own scene, which is queued on its own.
    parent = group;
    flags |= FlagRelayout;
}

void UIGroup::attachVisual(Graphics2D::IComponent2D* drawable)
{
    if (drawable)
        scene->addChild(drawable);
}

void UIGroup::detachVisual(Graphics2D::IComponent2D* drawable)
{
    if (drawable)
        scene->removeChild(drawable);
}

void UIGroup::addChild(UIComponent* child)
{
    if (!child || child == this)
        return;
    // Focus is dropped even when the child turns out to be here already. A child of another group
    // is removed there first, so it never sits in two lists that would both delete it.
    unfocus();
    if (child->parent == this)
        return;
    if (child->parent)
        child->parent->removeChild(child);
    children.push_back(child);
    child->setParent(this);
}

// Ownership passes back to the caller; the child is not deleted. The focus is an index, so it is
// cleared before the list changes. The order changes too: removing child 1 of 0, 1, 2, 3 leaves 0,
// 3, 2, and focus steps and hit tests follow that order.
void UIGroup::removeChild(UIComponent* child)
{
    unfocus();
    auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
    // The last child takes the removed one's place.
    *found = children.back();
    children.pop_back();
    child->setParent(nullptr);
}

// The range check lets callers use the result without looking at focused themselves; -1 or a stale
// index gives null.
UIComponent* UIGroup::focusedChild() const
{
    return focused >= 0 && focused < int(children.size()) ? children[size_t(focused)] : nullptr;
}

int UIGroup::indexOf(const UIComponent* child) const
{
    auto found = std::find(children.begin(), children.end(), child);
    return found == children.end() ? -1 : int(found - children.begin());
}

void UIGroup::unfocus()
{
    if (UIComponent* child = focusedChild())
        child->hoverOff();
    focused = -1;
}

void UIGroup::focusChild(int index)
{
    // Staying on the same child returns early, so repeated hits on one widget do not mark it and
    // its ancestors dirty again.
    if (index == focused)
        return;
    unfocus();
    if (index < 0 || index >= int(children.size()))
        return;
    focused = index;
    // Passing the hover on to the parents marks the whole chain of groups above the child as
    // hovered.
    children[size_t(index)]->setHover(true, true);
}

UIComponent* UIGroup::hitTest(float px, float py, bool focusedOnly)
{
    if (focusedOnly) {
        UIComponent* child = focusedChild();
        return child ? child->hitTest(px, py, true) : nullptr;
    }
    const Vec2 p = position(), s = size(), k = scale();
    if (px < p.x || px > p.x + s.x * k.x || py < p.y || py > p.y + s.y * k.y) {
        unfocus();
        return nullptr;
    }
    // Walks from the last child to the first, so where children overlap the later one in the list
    // wins. The hit may lie deeper, inside a nested group, but the focus here goes to the direct
    // child it came through.
    for (int i = int(children.size()) - 1; i >= 0; --i) {
        UIComponent* child = children[size_t(i)];
        if (!child->has(FlagFocusable) || !child->active())
            continue;
        if (UIComponent* hit = child->hitTest(px, py, false)) {
            focusChild(i);
            return hit;
        }
    }
    unfocus();
    // A point inside the group but on no child still counts as a hit on the group itself.
    return this;
}

void UIGroup::setCallback(int event, void* user, UICallback function)
{
    if (event >= 0 && event < EventCount)
        callbacks[size_t(event)] = {user, function};
}

bool UIGroup::handleEvent(int event)
{
    bool handled = false;
    if (UIComponent* child = focusedChild())
        handled = child->handleEvent(event);
    if (event >= 0 && event < EventCount) {
        const UICallbackEntry& entry = callbacks[size_t(event)];
        // The group's callback stands on the left of the || so that it runs even when the child
        // has already handled the event; either one returning true makes the event handled.
        if (entry.function)
            handled = entry.function(entry.user, this) || handled;
    }
    return handled;
}

bool UIGroup::hoverOn(int direction, bool wrap)
{
    // An empty group takes the focus itself and gives it up on the next call, the way a single
    // widget does.
    if (children.empty()) {
        if (has(FlagHovered)) {
            hoverOff();
            return false;
        }
        setHover(true, false);
        return true;
    }
    const bool backward = isBackward(direction);
    const int count = int(children.size());
    // Starting at the focused child lets a nested group move its own focus first. A plain widget
    // that already has the focus answers false and the walk steps past it.
    int i = focused >= 0 && focused < count ? focused : (backward ? count - 1 : 0);
    // Every child is tried at most once more than once round, so a group without a child that
    // can take the focus gives it up instead of circling.
    for (int steps = 0; steps <= count; ++steps) {
        UIComponent* child = children[size_t(i)];
        if (child->has(FlagFocusable) && child->active()) {
            // Nested groups are asked without wrap, so at their last child they give the focus up
            // and it moves on to the next sibling here. Only this level follows the caller's wrap.
            if (child->hoverOn(direction, false)) {
                // The old child can still be focused when it became inactive, since the walk
                // skipped it without releasing it.
                if (focused != i && focusedChild())
                    focusedChild()->hoverOff();
                focused = i;
                setHover(true, false);
                return true;
            }
            child->hoverOff();
            if (focused == i)
                focused = -1;
        }
        i += backward ? -1 : 1;
        if (i < 0 || i >= count) {
            if (!wrap)
                break;
            i = backward ? count - 1 : 0;
        }
    }
    // Reached when an end is passed without wrap or no child took the focus. False tells the
    // caller to move on.
    unfocus();
    setHover(false, false);
    return false;
}

void UIGroup::hoverOff()
{
    // The child goes first, then the group's own flags, so no widget below keeps a hovered look
    // after the group has lost the focus.
    unfocus();
    UIComponent::hoverOff();
}

UIWindow::UIWindow(std::string name, float x, float y, float width, float height, float scaleX, float scaleY,
                   float angle)
    : UIGroup(x, y, width, height, scaleX, scaleY, angle), name(std::move(name))
{
}

}  // namespace Kestra::Gui
