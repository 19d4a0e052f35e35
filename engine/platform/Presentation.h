// Frames put on the screen: how many so far, and a hold a test build may put on the swap of a frame that first shows something new.
#pragma once
#include <cstdint>

namespace Kestra::Platform {

// Input made before a frame was on the screen cannot have been made at what that frame shows. The
// window shell labels each key, button and wheel event with the number of frames presented before
// it was made (a lower bound: input the window system made while a frame was being swapped
// counts as made before it), and whatever shows something new that takes input ignores the
// events made before its first frame was presented.

// Frames presented so far: drawn and swapped onto the window, or still (the window shows them
// already). The frame being made is presented as number framesPresented() + 1.
uint64_t framesPresented();
// Called once each frame is on the screen, after its swap and after any pause the frame's pace
// adds (the renderer's end of frame).
void framePresented();
// When the last frame was presented, and now, in milliseconds of the presentation clock's tick
// count (which wraps: compare differences).
uint32_t lastFramePresentedAtMs();
uint32_t nowMs();
// The clock those read: the system clock unless a program whose frames keep a time of their own
// (the exerciser's, a 60th of a second a frame) names that clock, so that what waits on the time a
// card has been shown waits the same frames in every run.
class Clock;
void setPresentationClock(const Clock& clock);

// The double-click time SDL works with, in milliseconds: its hint SDL_MOUSE_DOUBLE_CLICK_TIME (set
// through the environment variable of that name) where given, up to two seconds; otherwise 500,
// SDL's own default on X11, where the desktop's setting reaches no program through SDL.
uint32_t doubleClickTimeMs();

// The frame being made is the first to show something new that takes input (a card, a screen).
void frameShowsSomethingNew();
// Whether it is: only such a frame needs the input made before its swap told apart.
bool frameShowsSomethingNewNow();

// Before a frame's swap: when the frame first shows something new, the hold set (if any) runs and
// may keep the frame from its swap for as long as it likes. The game sets none; a test build of the
// game sets one to send input while such a frame is drawn.
using SwapHold = void (*)();
void setSwapHold(SwapHold hold);
void holdBeforeSwap();

}  // namespace Kestra::Platform
