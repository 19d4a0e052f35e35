// The windows on screen, front to back by vector order, with the style manager and window focus.
#pragma once
#include "engine/gui/UIGroup.h"
#include "engine/gui/UIStyle.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestra::Gui {

class UIWindowList {
public:
    UIWindowList() = default;
    UIWindowList(const UIWindowList&) = delete;
    UIWindowList& operator=(const UIWindowList&) = delete;

    // Unfocuses the focused window, then takes the window over.
    void addWindow(UIWindow* window);
    // The first window of that name, or null.
    UIWindow* findWindow(const std::string& name) const;
    // Moves the window to the end (the others keep their order) and focuses it.
    void bringToFront(UIWindow* window);
    // Moves the keyboard focus: 1 and 2 backward, 0 and 3 forward. Inside the focused window
    // first, then on to the previous or next active window, round the list.
    void navigate(int direction);
    // x of 1000 or more clicks the focused window's focused item. Otherwise a hit on the focused
    // window clicks it and a miss unfocuses it.
    void pointer(float px, float py);
    void refresh(float delta);
    void updateVisibility();
    void unfocus();
    UIWindow* focusedWindow() const;

    UIStyleManager styles;
    std::vector<std::unique_ptr<UIWindow>> windows;
    int focused = -1;
};

}  // namespace Kestra::Gui
