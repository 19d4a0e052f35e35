// Starting SDL's video system on a display that shows windows, tried again while the display does
// not answer: the game's window and the launcher's both start through here.
#pragma once
#include <functional>

namespace Kestra::Platform {

// SDL's video system started on a driver that shows windows. With no X server or Wayland
// compositor to reach, SDL falls back to drivers that show nothing, and a program nobody sees would
// run for ever: those are refused (SDL's error says there is no display) unless SDL_VIDEODRIVER
// names one.
bool startVideo();

// A connection to a running X server is refused now and then (one busy accepting others): start
// is called at once and, while it fails, again after waits of 50, 100, 200, 400 and 800 ms, about a
// second and a half in all, before the display is taken for missing. Whether one call succeeded;
// on a failure SDL's error is the last call's.
bool startWhenAnswered(const std::function<bool()>& start);

}  // namespace Kestra::Platform
