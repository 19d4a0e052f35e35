// The X pointer put where a fresh X server has it, apart from the harness (Xlib's macros stay here).
#include "tests/support/Screen.h"

#include <X11/Xlib.h>

namespace TestSupport {

void centrePointer()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const int screen = DefaultScreen(display);
    XWarpPointer(display, None, RootWindow(display, screen), 0, 0, 0, 0, DisplayWidth(display, screen) / 2,
                 DisplayHeight(display, screen) / 2);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace TestSupport
