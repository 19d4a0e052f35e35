// The game program's entry point.
#include "engine/platform/RunLog.h"
#include "engine/platform/SettingsFolder.h"
#include "engine/startup/MainLoop.h"
#include "game/app/Game.h"

#include <cstdio>

int main()
{
    // The log of this run, in the game's folder, before anything is printed.
    const std::string documents = Kestra::Platform::documentsFolder();
    const std::string folder = documents + Game::kSettingsFolder;
    if (documents.empty())
        std::fprintf(stderr, "No home folder for the game's log: the output goes only where it went before\n");
    else if (Kestra::Platform::createFolders(folder.substr(0, folder.size() - 1)))
        Kestra::Platform::startRunLog(folder + "game.log");
    else
        std::fprintf(stderr, "The game's folder %s could not be made: the output goes only where it went before\n", folder.c_str());
    return Kestra::runProgram([]() -> Kestra::IGame* { return new Game(); });
}
