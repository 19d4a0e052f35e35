// The window and display services over SDL.
#include "engine/platform/Display.h"

#include "engine/platform/LostDisplay.h"
#include "engine/platform/VideoStart.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace Kestra::Platform {

namespace {

// The X connection and window of an SDL window on X11; false on any other video system.
bool x11Window(SDL_Window* window, ::Display*& connection, ::Window& xWindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    connection = info.info.x11.display;
    xWindow = info.info.x11.window;
    return true;
}

// Whether a window manager that follows the desktop's conventions runs on the X server: it gives a
// full-screen window the screen and puts it back afterwards. A bare X server has none.
bool windowManagerRuns(::Display* connection)
{
    const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data)
        XFree(data);
    return found;
}

// Where no window manager acts on SDL's request, the X window is given the size SDL took it to
// have: the whole display when full screen, its own size again after.
void resizeWithoutWindowManager(SDL_Window* window, bool fullscreen)
{
    ::Display* connection = nullptr;
    ::Window xWindow = 0;
    if (!x11Window(window, connection, xWindow) || windowManagerRuns(connection))
        return;
    if (fullscreen) {
        SDL_Rect bounds{};
        const int index = SDL_GetWindowDisplayIndex(window);
        if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0)
            return;
        XMoveResizeWindow(connection, xWindow, bounds.x, bounds.y, unsigned(bounds.w), unsigned(bounds.h));
    } else {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        XResizeWindow(connection, xWindow, unsigned(width), unsigned(height));
    }
    XSync(connection, False);
}

class SdlDisplay final : public Display {
public:
    bool openVideo() override
    {
        // A full-screen game must not minimise itself when another window takes the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // SDL connects to the X server here, and it and the GL driver talk to it until closeVideo.
        watchForLostDisplay();
        if (!startVideo()) {
            stopWatchingForLostDisplay();
            return false;
        }
        SDL_DisableScreenSaver();
        return true;
    }

    void closeVideo() override
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        stopWatchingForLostDisplay();
    }

    bool createWindow(const char* title, int width, int height, bool fullscreen) override
    {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        sdlWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
        if (!sdlWindow)
            return false;
        // No IME and no text events: the game reads keys only.
        SDL_StopTextInput();
        return true;
    }

    void destroyWindow() override
    {
        if (sdlWindow)
            SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
    }

    SDL_Window* window() const override { return sdlWindow; }

    void showWindow() override
    {
        if (!sdlWindow)
            return;
        SDL_ShowWindow(sdlWindow);
        SDL_RaiseWindow(sdlWindow);
        if (isFullscreen())
            resizeWithoutWindowManager(sdlWindow, true);
    }

    bool desktopMode(DisplayMode& mode) override
    {
        SDL_DisplayMode m{};
        if (SDL_GetDesktopDisplayMode(0, &m) != 0)
            return false;
        mode = {m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
        return true;
    }

    bool usableArea(Area& area) override
    {
        const int index = sdlWindow ? SDL_GetWindowDisplayIndex(sdlWindow) : 0;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &usable) != 0)
            return false;
        area = {usable.x, usable.y, usable.w, usable.h};
        return true;
    }

    Frame windowFrame() const override
    {
        Frame frame;
        if (!sdlWindow || SDL_GetWindowBordersSize(sdlWindow, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
            return {};
        return frame;
    }

    void moveWindow(int x, int y) override
    {
        if (sdlWindow)
            SDL_SetWindowPosition(sdlWindow, x, y);
    }

    bool enterFullscreen() override
    {
        if (!sdlWindow || SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
        resizeWithoutWindowManager(sdlWindow, true);
        return true;
    }

    bool leaveFullscreen() override
    {
        if (!sdlWindow)
            return true;
        const bool wasFullscreen = isFullscreen();
        if (SDL_SetWindowFullscreen(sdlWindow, 0) != 0)
            return false;
        SDL_SetWindowBordered(sdlWindow, SDL_TRUE);
        if (wasFullscreen)
            resizeWithoutWindowManager(sdlWindow, false);
        return true;
    }

    bool isFullscreen() const override
    {
        return sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    bool setClientSize(int width, int height) override
    {
        if (!sdlWindow)
            return false;
        SDL_SetWindowSize(sdlWindow, width, height);
        return true;
    }

    bool clientSize(int& width, int& height) const override
    {
        if (!sdlWindow)
            return false;
        SDL_GetWindowSize(sdlWindow, &width, &height);
        return true;
    }

    bool isMinimised() const override
    {
        return sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_MINIMIZED) != 0;
    }

    void setCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    void syncWithServer() override
    {
        if (!sdlWindow)
            return;
        // A round trip to the X server: its reply comes after every event it made before.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
            XSync(info.info.x11.display, False);
    }

private:
    SDL_Window* sdlWindow = nullptr;
};

SdlDisplay& sdlDisplay()
{
    static SdlDisplay d;
    return d;
}

Display* installed = nullptr;

}  // namespace

Display& display()
{
    return installed ? *installed : sdlDisplay();
}

void setDisplay(Display* replacement)
{
    installed = replacement;
}

}  // namespace Kestra::Platform
