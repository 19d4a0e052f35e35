// The context menus: pop-up columns of rows that screens open at a point.
#pragma once
#include "engine/core/Singleton.h"

// The rows, levels, layout and drawing come with the toolkit; until then no menu can open, so
// the manager takes no input and draws nothing, and only its skip-screen flag is kept.
class ContextMenuManager : public Kestra::Singleton<ContextMenuManager> {
public:
    // True when the menu used the frame's input or a level is open.
    bool handleInput() { return false; }
    // Returns the skip-screen flag given to the last open, and clears it.
    bool takeOpenFlag()
    {
        const bool flag = skipScreenFlag;
        skipScreenFlag = false;
        return flag;
    }
    // The highlight pulse of the open menu.
    void pulseHighlight() {}

    // Given to open: the release that dismisses the menu does not reach the screen.
    bool skipScreenFlag = false;
};
