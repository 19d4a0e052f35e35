// The window shell: the one game window, its users, the event pump, display modes and the cursor.
#pragma once
#include "engine/core/Singleton.h"
#include "engine/platform/Display.h"
#include "engine/platform/Event.h"
#include "engine/platform/RawInput.h"

#include <cstdint>
#include <functional>
#include <utility>

union SDL_Event;

namespace Kestra {

class OpenALLibrary;
class OALSpecialChannelsProvider;

// Holds the sound binding and the raw input of the input manager, which the window shell writes.
class BaseImpl {
public:
    // Restores the saved display mode if it is still changed.
    virtual ~BaseImpl();

    OpenALLibrary* openAL = nullptr;
    OALSpecialChannelsProvider* channelsProvider = nullptr;
    RawInput* inputWin = nullptr;
};
using BaseImplSingleton = Singleton<BaseImpl>;

// Shows or hides the system mouse cursor.
class Cursor {
public:
    void setVisible(bool visible);
    bool isVisible() const { return visible; }

private:
    bool visible = true;
};
using CursorSingleton = Singleton<Cursor>;

// Window-shell state kept once per process. The engine's start-up sets the window's size and mode
// before the first registerWindowClass.
struct WindowState {
    int32_t windowUsers = 0;
    int32_t windowWidth = 1024;
    int32_t windowHeight = 768;
    bool windowFullscreen = false;
    bool running = true;
    bool active = true;
    Platform::DisplayMode savedMode;
    bool modeSaved = false;
    bool temporaryMode = false;
    // Counts the times the window was shown, exposed, resized or restored: its contents are to
    // be drawn again.
    uint64_t contentsLost = 0;
    // Frames presented so far (Platform::framesPresented).
    uint64_t framesPresented = 0;
    // The frame being made is the first to show something new (Platform::frameShowsSomethingNew).
    bool showsSomethingNew = false;
    // When the last frame was presented, in milliseconds of the system clock's tick count.
    uint32_t lastPresentedAtMs = 0;
    // The size the game's picture is drawn at (the renderer's); the window shows it scaled to fit.
    // None (0) while no renderer has said: the picture is the window's own size.
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};
WindowState& windowState();

inline constexpr const char* windowTitle = "MERIDAN\u2122 Velmo Dunmarrow";

// Where the window shell sends the game's events (display changed, activated, deactivated); none
// until the engine's start-up names one.
using EventReceiver = std::function<void(Event& event)>;
void setEventReceiver(EventReceiver receiver);

// The first call creates the window at the size and mode of the window state; later calls count a
// further user.
// False when the window does not exist.
bool registerWindowClass();
bool createWindow();
// Releases one user; the last release restores the display mode and destroys the window.
void destroyWindow();

// Handles the waiting events and returns the running flag. A key or button event whose slot still
// holds a state no frame has seen is left queued for the next pass, so a press and a release that
// arrive together reach the game in two frames. Blocks while the window is minimised and idle.
// Each key, button and wheel event is labelled with the frames presented before it was made
// (RawInput's madeAfter fields): an event queued ahead of a swap's marker (readInputMadeBeforeSwap)
// with the frames presented before that swap, any other with all presented so far.
bool pumpMessages();
// Right before the swap of a frame that first shows something new (nothing for any other frame): a
// round trip to the window system, so that every event it made until now is in the queue, then a
// marker event of our own queued behind them. What is ahead of the marker was made before this
// frame was presented. The marker holds its place however the queue changes around it (SDL drops
// a window event made stale by a newer one); the markers are taken off by pumpMessages.
void readInputMadeBeforeSwap();
// Turns one event into raw input state and game events; its key, button or wheel state is
// labelled as made after that many frames were presented.
void windowProc(const SDL_Event& event, uint64_t madeAfter);
inline void windowProc(const SDL_Event& event)
{
    windowProc(event, windowState().framesPresented);
}

// Where the game's picture stands in a window's inside (top left origin): scaled to fit it whole,
// keeping its shape, and centred, with bars left and right or above and below where the shapes
// differ.
struct PictureOnWindow {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    bool fillsWindow() const { return x == 0 && y == 0 && width == windowWidth && height == windowHeight; }
    // Its lowest row counted from the window's bottom, as OpenGL counts rows.
    int rowFromBottom() const { return windowHeight - y - height; }
};
PictureOnWindow fitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);
// The picture of the window state's size on the game window as it is now.
PictureOnWindow pictureOnWindow();
// A place of a window of that size in the picture's own pixels, so that a click lands where it is
// seen; a place in a bar lies outside the picture.
void windowToPicture(float& x, float& y, int windowWidth, int windowHeight);

// Whether a window with an inside of that size fits whole, frame and all, in what the desktop
// leaves to windows (true when the desktop does not say).
bool fitsOnDesktop(int width, int height);
// Places a window (not a full-screen one) centred in what the desktop leaves to windows; one larger
// than that keeps its top left corner there.
void placeWindow();

bool initDisplayMode(Platform::DisplayMode* mode);
bool changeDisplayMode(Platform::DisplayMode* mode, int width, int height, int bitsPerPixel, bool fullscreen);
bool saveDisplayMode();
bool restoreDisplayMode();
bool resizeClientArea(int width, int height);
bool applyWindowMode(int width, int height, int bitsPerPixel, bool fullscreen);

}  // namespace Kestra
