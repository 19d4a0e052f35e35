// Shows the game's error box with SDL's video up, as the game does; for the message box tests.
#include "engine/platform/MessageBox.h"

#include <SDL.h>

#include <csignal>

// Arguments: the caption, and the text (a short one of its own when none is given).
// Exit status 0: the box was dismissed and SIGTERM reaches SDL's event queue again afterwards.
int main(int argc, char** argv)
{
    if (argc < 2 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return 2;
    Kestra::Platform::showErrorBox(argv[1], argc > 2 ? argv[2] : "A box of the message box tests.");
    std::raise(SIGTERM);
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event))
        quit = quit || event.type == SDL_QUIT;
    SDL_Quit();
    return quit ? 0 : 3;
}
