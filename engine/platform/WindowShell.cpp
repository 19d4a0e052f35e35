// The window shell over SDL: window lifetime, event translation, display modes and the cursor.
#include "engine/platform/WindowShell.h"

#include "engine/platform/Presentation.h"

#include "engine/platform/LogSink.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/VideoStart.h"
#include "engine/platform/VirtualKeys.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace Kestra {

using Platform::display;

WindowState& windowState()
{
    static WindowState state;
    return state;
}

BaseImpl::~BaseImpl()
{
    restoreDisplayMode();
}

void Cursor::setVisible(bool v)
{
    if (v == visible)
        return;
    visible = v;
    display().setCursorVisible(v);
}

namespace {

EventReceiver eventReceiver;

RawInput* rawInput()
{
    BaseImpl* impl = BaseImplSingleton::existing();
    return impl ? impl->inputWin : nullptr;
}

void sendGameEvent(Event& event)
{
    if (eventReceiver)
        eventReceiver(event);
}

bool isAltKey(const SDL_KeyboardEvent& key)
{
    return key.keysym.scancode == SDL_SCANCODE_LALT || key.keysym.scancode == SDL_SCANCODE_RALT;
}

// The raw slot an event writes, or null for events that write none.
uint8_t* rawSlot(const SDL_Event& e)
{
    RawInput* input = rawInput();
    if (!input)
        return nullptr;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (isAltKey(e.key) || (e.type == SDL_KEYDOWN && (e.key.keysym.mod & KMOD_ALT)))
            return nullptr;
        const uint8_t vk = Platform::virtualKeyFromScancode(e.key.keysym.scancode);
        return vk ? &input->keys[vk] : nullptr;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            return &input->buttons[0];
        if (e.button.button == SDL_BUTTON_RIGHT)
            return &input->buttons[1];
        return nullptr;
    default:
        return nullptr;
    }
}

// An event the frame leaves for the next: a key or button whose last change the input manager has
// not handed out yet (a press and its release reach the game in two frames), and a move of the
// pointer after a button event of this frame (the frame's pointer is where its button went down
// or up, so that a click is taken where it was made however far the mouse moved before the frame).
bool isDeferred(const SDL_Event& e, bool buttonTaken)
{
    if (e.type == SDL_MOUSEMOTION)
        return buttonTaken;
    const uint8_t* slot = rawSlot(e);
    return slot && (*slot == RawPressed || *slot == RawReleased);
}

// The label of a key's or button's last press.
void labelSlot(const uint8_t* slot, uint64_t madeAfter)
{
    RawInput* input = rawInput();
    if (!input)
        return;
    if (slot >= input->keys && slot < input->keys + 256)
        input->keyMadeAfter[slot - input->keys] = madeAfter;
    else if (slot >= input->buttons && slot < input->buttons + 8)
        input->buttonMadeAfter[slot - input->buttons] = madeAfter;
}

bool isButtonEvent(const SDL_Event& e)
{
    return (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && rawSlot(e);
}

void recordPointer(int x, int y)
{
    if (RawInput* input = rawInput()) {
        float px = static_cast<float>(x);
        float py = static_cast<float>(y);
        int width = 0;
        int height = 0;
        if (display().clientSize(width, height))
            windowToPicture(px, py, width, height);
        input->rawX = px;
        input->rawY = py;
        input->pointerKnown = true;
    }
}

void followMinimisedFlag()
{
    windowState().active = !display().isMinimised();
}

// The type of the marker queued before the swap of a frame that first shows something new; its
// user code is the number of frames presented before that frame.
uint32_t markerType()
{
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

bool isMarker(const SDL_Event& e)
{
    return e.type == markerType() && markerType() != uint32_t(-1);
}

// The markers queued and not yet taken: while there are none (most frames), an event taken needs
// no search of the queue for one.
int markersQueued = 0;

// The frames presented before an event just taken off the queue was made: those before the swap
// whose marker is still queued behind it (the queue keeps its order), else all presented so far.
uint64_t takenEventMadeAfter()
{
    SDL_Event marker;
    if (markersQueued > 0 && SDL_PeepEvents(&marker, 1, SDL_PEEKEVENT, markerType(), markerType()) > 0)
        return uint64_t(uintptr_t(marker.user.data1));
    // None left behind it (one flushed with the queue counts no longer either).
    markersQueued = 0;
    return windowState().framesPresented;
}

}  // namespace

void setEventReceiver(EventReceiver receiver)
{
    eventReceiver = std::move(receiver);
}

bool registerWindowClass()
{
    WindowState& s = windowState();
    if (s.windowUsers++ != 0)
        return display().window() != nullptr;
    return createWindow();
}

bool createWindow()
{
    WindowState& s = windowState();
    s.running = true;
    s.active = true;
    if (!Platform::startWhenAnswered([] { return display().openVideo(); })) {
        Platform::logf(Platform::LogStream::Error, "Could not start the video system: %s\n", SDL_GetError());
        return false;
    }
    if (s.windowFullscreen) {
        saveDisplayMode();
        Platform::DisplayMode mode;
        initDisplayMode(&mode);
        changeDisplayMode(&mode, s.windowWidth, s.windowHeight, 32, true);
    }
    if (!display().createWindow(windowTitle, s.windowWidth, s.windowHeight, s.windowFullscreen)) {
        Platform::logf(Platform::LogStream::Error, "Could not create the game window: %s\n", SDL_GetError());
        display().closeVideo();
        return false;
    }
    placeWindow();
    display().showWindow();
    if (!saveDisplayMode())
        Platform::showErrorBox("Display Error", "Could no obtain display's resolution");
    return true;
}

void destroyWindow()
{
    WindowState& s = windowState();
    if (s.windowUsers <= 0 || --s.windowUsers != 0)
        return;
    if (!restoreDisplayMode())
        Platform::showErrorBox("Display Error", "Could no restore preview display's resolution");
    if (display().window()) {
        display().destroyWindow();
        display().closeVideo();
    }
}

bool pumpMessages()
{
    WindowState& s = windowState();
    SDL_PumpEvents();
    SDL_Event e;
    int waiting = 0;
    bool buttonTaken = false;
    while ((waiting = SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
        if (isDeferred(e, buttonTaken))
            break;
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (isMarker(e)) {
            markersQueued = markersQueued > 0 ? markersQueued - 1 : 0;
            continue;
        }
        const uint64_t madeAfter = takenEventMadeAfter();
        if (e.type == SDL_QUIT) {
            s.running = false;
            return false;
        }
        buttonTaken = buttonTaken || isButtonEvent(e);
        windowProc(e, madeAfter);
    }
    if (waiting <= 0 && !s.active) {
        // Some window managers never report the restore: trust the window's own flag.
        followMinimisedFlag();
        if (!s.active)
            SDL_WaitEvent(nullptr);
    }
    return s.running;
}

void readInputMadeBeforeSwap()
{
    // Input is only ignored by what a frame first shows: events of any other frame are labelled at
    // the next pump with the frames presented by then, which is as good.
    if (!Platform::frameShowsSomethingNewNow() || markerType() == uint32_t(-1))
        return;
    display().syncWithServer();
    SDL_PumpEvents();
    SDL_Event marker{};
    marker.type = markerType();
    static_assert(sizeof(uintptr_t) >= sizeof(uint64_t), "a frame count fits the marker's pointer");
    marker.user.data1 = reinterpret_cast<void*>(uintptr_t(windowState().framesPresented));
    if (SDL_PushEvent(&marker) > 0)
        ++markersQueued;
}

void windowProc(const SDL_Event& e, uint64_t madeAfter)
{
    WindowState& s = windowState();
    switch (e.type) {
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            s.running = false;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            s.active = false;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
            s.active = true;
            ++s.contentsLost;
            int32_t size[2] = {0, 0};
            display().clientSize(size[0], size[1]);
            Event event(EventDisplayChanged, size);
            sendGameEvent(event);
            break;
        }
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            ++s.contentsLost;
            followMinimisedFlag();
            break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            ++s.contentsLost;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            followMinimisedFlag();
            Event event(EventActivated);
            sendGameEvent(event);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            Event event(EventDeactivated);
            sendGameEvent(event);
            break;
        }
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
        if (uint8_t* slot = rawSlot(e)) {
            if (e.type == SDL_MOUSEBUTTONDOWN)
                recordPointer(e.button.x, e.button.y);
            if (*slot != RawHeld) {
                *slot = RawPressed;
                labelSlot(slot, madeAfter);
            }
        }
        break;
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONUP:
        if (uint8_t* slot = rawSlot(e)) {
            if (e.type == SDL_MOUSEBUTTONUP)
                recordPointer(e.button.x, e.button.y);
            // A release keeps its press's label: a click is as old as its press.
            *slot = RawReleased;
        }
        break;
    case SDL_MOUSEMOTION:
        recordPointer(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEWHEEL:
        if (RawInput* input = rawInput()) {
            float notches = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            input->turnWheel(static_cast<int32_t>(std::lround(notches * float(WheelNotch))), madeAfter);
        }
        break;
    default:
        break;
    }
}

PictureOnWindow fitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight)
{
    PictureOnWindow fit{0, 0, windowWidth, windowHeight, windowWidth, windowHeight};
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return fit;
    // The side that meets the window's first sets the scale; the other is rounded to whole pixels.
    if (int64_t(windowWidth) * pictureHeight <= int64_t(windowHeight) * pictureWidth)
        fit.height = int((int64_t(pictureHeight) * windowWidth + pictureWidth / 2) / pictureWidth);
    else
        fit.width = int((int64_t(pictureWidth) * windowHeight + pictureHeight / 2) / pictureHeight);
    fit.x = (windowWidth - fit.width) / 2;
    fit.y = (windowHeight - fit.height) / 2;
    return fit;
}

PictureOnWindow pictureOnWindow()
{
    const WindowState& s = windowState();
    int width = 0;
    int height = 0;
    if (!display().clientSize(width, height))
        return {0, 0, s.pictureWidth, s.pictureHeight, s.pictureWidth, s.pictureHeight};
    return fitPicture(s.pictureWidth, s.pictureHeight, width, height);
}

void windowToPicture(float& x, float& y, int windowWidth, int windowHeight)
{
    const WindowState& s = windowState();
    const PictureOnWindow fit = fitPicture(s.pictureWidth, s.pictureHeight, windowWidth, windowHeight);
    if (s.pictureWidth <= 0 || s.pictureHeight <= 0 || fit.width <= 0 || fit.height <= 0)
        return;
    x = (x - float(fit.x)) * float(s.pictureWidth) / float(fit.width);
    y = (y - float(fit.y)) * float(s.pictureHeight) / float(fit.height);
}

bool fitsOnDesktop(int width, int height)
{
    Platform::Area area;
    if (!display().usableArea(area))
        return true;
    const Platform::Frame frame = display().windowFrame();
    return width + frame.left + frame.right <= area.width && height + frame.top + frame.bottom <= area.height;
}

void placeWindow()
{
    Platform::Area area;
    int width = 0;
    int height = 0;
    if (!display().window() || display().isFullscreen() || !display().usableArea(area) ||
        !display().clientSize(width, height))
        return;
    const Platform::Frame frame = display().windowFrame();
    const int outerWidth = width + frame.left + frame.right;
    const int outerHeight = height + frame.top + frame.bottom;
    const int left = area.x + std::max(0, (area.width - outerWidth) / 2);
    const int top = area.y + std::max(0, (area.height - outerHeight) / 2);
    display().moveWindow(left + frame.left, top + frame.top);
}

bool initDisplayMode(Platform::DisplayMode* mode)
{
    if (!mode)
        return false;
    *mode = Platform::DisplayMode{};
    return true;
}

bool changeDisplayMode(Platform::DisplayMode* mode, int width, int height, int bitsPerPixel, bool fullscreen)
{
    if (!mode)
        return false;
    windowState().temporaryMode = fullscreen;
    mode->width = width;
    mode->height = height;
    mode->bitsPerPixel = bitsPerPixel;
    // Before the window exists the mode is applied by creating the window full screen.
    if (!display().window())
        return true;
    return fullscreen ? display().enterFullscreen() : display().leaveFullscreen();
}

bool saveDisplayMode()
{
    WindowState& s = windowState();
    if (s.modeSaved)
        return true;
    s.modeSaved = display().desktopMode(s.savedMode);
    return s.modeSaved;
}

bool restoreDisplayMode()
{
    WindowState& s = windowState();
    if (!s.modeSaved)
        return true;
    s.temporaryMode = true;
    // Leaving full screen gives the desktop its own mode back.
    if (display().window() && display().isFullscreen())
        return display().leaveFullscreen();
    return true;
}

bool resizeClientArea(int width, int height)
{
    return display().setClientSize(width, height);
}

bool applyWindowMode(int width, int height, int /*bitsPerPixel*/, bool fullscreen)
{
    WindowState& s = windowState();
    if (!s.modeSaved)
        return false;
    if (!fullscreen) {
        if (s.temporaryMode) {
            restoreDisplayMode();
            s.temporaryMode = false;
        }
        if (!resizeClientArea(width, height))
            return false;
        placeWindow();
        return true;
    }
    // Full screen is the desktop's own size: the picture of this size is scaled to it.
    s.temporaryMode = true;
    if (!display().enterFullscreen()) {
        // A window made full screen at start stays so, a change to undo when it goes windowed.
        s.temporaryMode = display().isFullscreen();
        return false;
    }
    return true;
}

}  // namespace Kestra
