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
    bool enterFullscreen(const Kestra::Platform::DisplayMode& mode) override
    {
        record("enterFullscreen " + std::to_string(mode.width) + "x" + std::to_string(mode.height));
        // A display without the mode leaves the window as it was.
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
        return true;
    }
    bool clientSize(int& w, int& h) const override
    {
        w = 800;
        h = 600;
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

private:
    void record(const std::string& call) { calls.push_back(call); }
    const char handle[1] = {0};
};
