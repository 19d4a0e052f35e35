// BrannLaunch: shows the options dialog, writes LAUNCHER.INI and starts the game.
#include "launcher/HttpRequestManager.h"
#include "launcher/LauncherApp.h"
#include "launcher/Process.h"
#include "launcher/StringStore.h"
#include "launcher/kernel/kernelarray"

#include "engine/platform/LostDisplay.h"
#include "engine/platform/VideoStart.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <climits>
#include <string>
#include <unistd.h>

namespace {

// The launcher's data lie beside it: run it from there, wherever it was started from.
void EnterOwnFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = '\0';
    std::string folder(path);
    folder.resize(folder.rfind('/') + 1);
    if (chdir(folder.c_str()) != 0)
        KernelWarning("Could not enter the launcher's folder %s", folder.c_str());
}

}  // namespace

int main()
{
    EnterOwnFolder();
    gStringStore = new StringStore("LAUNCHER");
    HttpRequestManager::Start();
    // Xlib's own handler would run the exit handlers, whose teardown waits on the dead connection.
    Kestra::Platform::watchForLostDisplay("Lost the connection to the display: the launcher stops\n");
    // Started as the game's window is, trying the display again while it does not answer.
    if (SDL_Init(SDL_INIT_TIMER) != 0 || !Kestra::Platform::startWhenAnswered(Kestra::Platform::startVideo))
        KernelFatal("Could not start the display: %s", SDL_GetError());
    TTF_Init();

    auto* app = new LauncherApp;
    app->Open();
    app->Run();
    // A game that could not be started has been reported; the exit status says so too.
    const bool failed = !app->IsCancelled() && !StartGame(app->GetCommand());
    delete app;

    delete gStringStore;
    gStringStore = nullptr;
    HttpRequestManager::Stop(5000);
    TTF_Quit();
    SDL_Quit();
    KernelMemoryReport();
    return failed ? 1 : 0;
}
