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
    // False, with the window as it was, when the display has no mode of that size.
    virtual bool enterFullscreen(const DisplayMode& mode) = 0;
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
