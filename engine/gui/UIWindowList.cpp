// The window list: window order, focus between windows, keyboard navigation and the pointer.
#include "engine/gui/UIWindowList.h"

#include <algorithm>

namespace Kestra::Gui {

// Keeps the windows in one vector and the focus as an index into it, with -1 for none. Raising a
// window moves it to the end and points the index there, so order and focus change together.
// Keyboard navigation first lets the focused window move its own focus, then walks the list; the
// pointer acts on the focused window alone.
void UIWindowList::addWindow(UIWindow* window)
{
    if (!window)
        return;
    unfocus();
    windows.emplace_back(window);
    window->list = this;
}

UIWindow* UIWindowList::findWindow(const std::string& name) const
{
    for (const auto& window : windows)
        if (window->name == name)
            return window.get();
    return nullptr;
}

UIWindow* UIWindowList::focusedWindow() const
{
    return focused >= 0 && focused < int(windows.size()) ? windows[size_t(focused)].get() : nullptr;
}

void UIWindowList::unfocus()
{
    // The hover must go before the index is cleared, since focusedWindow() finds the window
    // through it.
    if (UIWindow* window = focusedWindow())
        window->hoverOff();
    focused = -1;
}

void UIWindowList::bringToFront(UIWindow* window)
{
    auto found = std::find_if(windows.begin(), windows.end(), [window](const auto& w) { return w.get() == window; });
    if (found == windows.end())
        return;
    // Ownership is taken out first, so erasing the slot removes an empty pointer and does not
    // delete the window.
    std::unique_ptr<UIWindow> moved = std::move(*found);
    windows.erase(found);
    windows.push_back(std::move(moved));
    focused = int(windows.size()) - 1;
}

void UIWindowList::navigate(int direction)
{
    const int count = int(windows.size());
    if (count == 0) {
        focused = -1;
        return;
    }
    const bool backward = isBackward(direction);
    int start = focused;
    // Without a focused window the search starts at the last active one going backward, at the
    // first going forward; with none active nothing happens.
    if (!focusedWindow()) {
        start = -1;
        if (backward) {
            for (int i = count - 1; i >= 0 && start < 0; --i)
                if (windows[size_t(i)]->active())
                    start = i;
        } else {
            for (int i = 0; i < count && start < 0; ++i)
                if (windows[size_t(i)]->active())
                    start = i;
        }
        if (start < 0)
            return;
    }
    if (windows[size_t(start)]->hoverOn(direction, false)) {
        focused = start;
        return;
    }
    windows[size_t(start)]->hoverOff();
    focused = -1;
    for (int step = 1; step <= count; ++step) {
        // Adding count before the second remainder keeps the index from going negative: with 3
        // windows, start 0 and one step backward, -1 becomes 2. The last step comes back to start
        // itself.
        const int i = ((start + (backward ? -step : step)) % count + count) % count;
        UIWindow* window = windows[size_t(i)].get();
        if (!window->active())
            continue;
        // This reorders the vector, so the loop has to end here. From A, B, C with A focused, a
        // step forward leaves A, C, B and focus index 2.
        bringToFront(window);
        window->hoverOn(direction, false);
        return;
    }
}

void UIWindowList::pointer(float px, float py)
{
    UIWindow* window = focusedWindow();
    if (!window)
        return;
    if (px >= 1000.0f) {
        window->handleEvent(EventClick);
        return;
    }
    if (window->active() && window->hitTest(px, py, false))
        window->handleEvent(EventClick);
    else
        unfocus();
}

void UIWindowList::refresh(float delta)
{
    for (const auto& window : windows)
        window->refresh(delta);
}

void UIWindowList::updateVisibility()
{
    for (const auto& window : windows)
        window->updateVisibility();
}

}  // namespace Kestra::Gui
