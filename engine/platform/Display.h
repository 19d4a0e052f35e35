// The window and display services the window shell needs; SDL behind it, a fake in tests.
#pragma once

struct SDL_Window;

namespace Kestra::Platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
};

// A rectangle of the desktop, in its pixels.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How far a window's frame reaches beyond its inside on each side.
struct Frame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

class Display {
public:
    virtual ~Display() = default;

    virtual bool openVideo() = 0;
    virtual void closeVideo() = 0;
    // Sets the GL attributes (RGB 8/8/8, depth 16, double buffer, compatibility profile) first.
    virtual bool createWindow(const char* titleUtf8, int width, int height, bool fullscreen) = 0;
    virtual void destroyWindow() = 0;
    virtual SDL_Window* window() const = 0;
    virtual void showWindow() = 0;

    virtual bool desktopMode(DisplayMode& mode) = 0;
    // What the desktop leaves to windows (its panels and docks left out), in desktop pixels.
    virtual bool usableArea(Area& area) = 0;
    // The window manager's frame around the window's inside (title bar and borders); zero on each
    // side where there is none or the window manager does not say.
    virtual Frame windowFrame() const { return {}; }
    // Moves the window so that its inside's top left corner stands at that place of the desktop.
    virtual void moveWindow(int x, int y) = 0;
    // The window over the whole desktop at the desktop's own size: the display's mode is left as
    // it is. False, with the window as it was, when the window system refuses.
    virtual bool enterFullscreen() = 0;
    // Back to a normal window with its caption and frame.
    virtual bool leaveFullscreen() = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool setClientSize(int width, int height) = 0;
    virtual bool clientSize(int& width, int& height) const = 0;
    virtual bool isMinimised() const = 0;
    virtual void setCursorVisible(bool visible) = 0;
    // Returns once the window system has handled everything the process sent it, so that every
    // event it made before (a key, a click) is waiting to be read. Nothing to wait for by default.
    virtual void syncWithServer() {}
};

// The display in use: SDL unless a test installed another.
Display& display();
// Installs a display (not owned); null restores SDL's.
void setDisplay(Display* replacement);

}  // namespace Kestra::Platform
