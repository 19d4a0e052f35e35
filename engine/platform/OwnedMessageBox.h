// SDL message boxes that go with their program, shared by the game and the launcher.
#pragma once
#include <SDL.h>

namespace Kestra::Platform {

// SDL_ShowMessageBox, bound to this program. SDL draws its X11 box in a process that it forks and
// waits for; that process is killed when the program dies, however it dies, and while the box is
// up SIGTERM and SIGINT end the program (and so the box) instead of waiting in SDL's event queue,
// which nobody reads then. Returns what SDL returns.
int showOwnedMessageBox(const SDL_MessageBoxData& data, int* buttonId = nullptr);

// The same for SDL_ShowSimpleMessageBox.
int showOwnedSimpleMessageBox(Uint32 flags, const char* title, const char* message);

}  // namespace Kestra::Platform
