// SDL message boxes that go with their program, shared by the game and the launcher.
#pragma once
#include <SDL.h>

#include <string>

namespace Kestra::Platform {

// SDL_ShowMessageBox, bound to this program. SDL draws its X11 box in a process that it forks and
// waits for; that process is killed when the program dies, however it dies, and while the box is
// up SIGTERM and SIGINT end the program (and so the box) instead of waiting in SDL's event queue,
// which nobody reads then. The message is wrapped to the screen (boxMessageColumns). Returns what
// SDL returns.
int showOwnedMessageBox(const SDL_MessageBoxData& data, int* buttonId = nullptr);

// The same for SDL_ShowSimpleMessageBox.
int showOwnedSimpleMessageBox(Uint32 flags, const char* title, const char* message);

// SDL's box is as wide as its longest line, whatever the screen: a line wider than the screen is
// cut at both ends. The characters a line of a box may hold on a screen `screenWidth` pixels wide,
// at most 80.
int boxMessageColumns(int screenWidth);
// `text` (UTF-8) with its lines broken at blanks into lines of at most `columns` characters; a
// word longer than that is broken where the line ends. The text's own line breaks stay.
std::string wrapBoxMessage(const std::string& text, int columns);

}  // namespace Kestra::Platform
