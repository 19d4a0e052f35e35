// A display that records what the window shell asks of it, for tests without a real window.
#pragma once
#include "engine/platform/Display.h"

#include <SDL.h>

#include <string>
#include <vector>

class FakeDisplay : public Kestra::Platform::Display {
public:
    bool openVideo() override
    {
        record("openVideo");
        if (refusedOpens <= 0)
            return true;
        // As SDL says when its X11 driver cannot connect.
        --refusedOpens;
        SDL_SetError("x11 not available");
        return false;
    }
    void closeVideo() override { record("closeVideo"); }
    bool createWindow(const char* title, int w, int h, bool fs) override
    {
        record("createWindow " + std::to_string(w) + "x" + std::to_string(h) + (fs ? " fullscreen" : ""));
        lastTitle = title;
        width = w;
        height = h;
        exists = !failCreate;
        fullscreen = fs && exists;
        return exists;
    }
    void destroyWindow() override
    {
        record("destroyWindow");
        exists = false;
    }
    SDL_Window* window() const override { return exists ? reinterpret_cast<SDL_Window*>(const_cast<char*>(handle)) : nullptr; }
    void showWindow() override { record("showWindow"); }
    bool desktopMode(Kestra::Platform::DisplayMode& mode) override
    {
        record("desktopMode");
        mode = {1920, 1080, 32, 60};
        return desktopAvailable;
    }
    bool usableArea(Kestra::Platform::Area& area) override
    {
        area = usable;
        return usableKnown;
    }
    Kestra::Platform::Frame windowFrame() const override { return frame; }
    void moveWindow(int x, int y) override { record("moveWindow " + std::to_string(x) + "," + std::to_string(y)); }
    bool enterFullscreen() override
    {
        record("enterFullscreen");
        // A window system that refuses leaves the window as it was.
        fullscreen = fullscreen || fullscreenWorks;
        return fullscreenWorks;
    }
    bool leaveFullscreen() override
    {
        record("leaveFullscreen");
        fullscreen = false;
        return true;
    }
    bool isFullscreen() const override { return fullscreen; }
    bool setClientSize(int w, int h) override
    {
        record("setClientSize " + std::to_string(w) + "x" + std::to_string(h));
        width = w;
        height = h;
        return true;
    }
    bool clientSize(int& w, int& h) const override
    {
        w = width;
        h = height;
        return exists;
    }
    bool isMinimised() const override { return minimised; }
    void setCursorVisible(bool visible) override { record(visible ? "showCursor" : "hideCursor"); }
    void syncWithServer() override { record("syncWithServer"); }

    std::vector<std::string> calls;
    std::string lastTitle;
    bool exists = false;
    bool fullscreen = false;
    bool minimised = false;
    bool failCreate = false;
    bool desktopAvailable = true;
    bool fullscreenWorks = true;
    // The next openVideo calls that fail as a connection the X server refused.
    int refusedOpens = 0;
    // The window's inside.
    int width = 800;
    int height = 600;
    // What the desktop leaves to windows, and the window manager's frame.
    Kestra::Platform::Area usable{0, 0, 1920, 1080};
    bool usableKnown = true;
    Kestra::Platform::Frame frame;

private:
    void record(const std::string& call) { calls.push_back(call); }
    const char handle[1] = {0};
};
