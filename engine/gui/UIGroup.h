// Groups of widgets drawing into one scene of their own, and windows (named groups).
#pragma once
#include "engine/graphics2d/Scene2D.h"
#include "engine/gui/UIComponent.h"

#include <array>
#include <string>
#include <vector>

namespace Kestra::Gui {

class UIWindowList;

// Owns the widgets it holds: a removed child belongs to the caller again.
class UIGroup : public UIComponent {
public:
    UIGroup(float x, float y, float width, float height, float scaleX, float scaleY, float angle);
    ~UIGroup() override;

    // A group that restyled itself restyles its children, one placed again places them again;
    // then the children refresh in order.
    void refresh(float delta) override;
    // A visible group queues its scene on the renderer for this frame, then asks its children.
    void updateVisibility() override;
    void setParent(UIGroup* group) override;
    void attachVisual(Graphics2D::IComponent2D* drawable) override;
    void detachVisual(Graphics2D::IComponent2D* drawable) override;
    // Takes the child over, from another group when it has one; a child already here stays put.
    void addChild(UIComponent* child) override;
    // Gives the child back to the caller; the last child moves into its place.
    void removeChild(UIComponent* child) override;
    // Focused only: asks the focused child alone. Otherwise a point outside unfocuses and answers
    // null; inside, the last active focusable child that answers takes the focus and is the
    // answer, and with none the group answers itself.
    UIComponent* hitTest(float px, float py, bool focusedOnly) override;
    void setCallback(int event, void* user, UICallback function) override;
    // To the focused child, then to the group's own callback.
    bool handleEvent(int event) override;
    // Moves the keyboard focus among the children; false when it leaves the group.
    bool hoverOn(int direction, bool wrap) override;
    void hoverOff() override;

    // Clears the focus, taking the hover from the focused child.
    void unfocus();
    // Gives the child at index the focus.
    void focusChild(int index);
    UIComponent* focusedChild() const;
    int indexOf(const UIComponent* child) const;

    UIRectangle rect;
    CountedRef<Graphics2D::Scene2D> scene;
    std::array<UICallbackEntry, EventCount> callbacks{};
    std::vector<UIComponent*> children;
    int focused = -1;
};

class UIWindow : public UIGroup {
public:
    UIWindow(std::string name, float x, float y, float width, float height, float scaleX, float scaleY,
             float angle);

    const std::string name;
    // The list holding the window, set when it is added.
    UIWindowList* list = nullptr;
};

}  // namespace Kestra::Gui
