// The framework's services as one context.
#include "game/framework/GameServices.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TransitionOverlay.h"
#include "game/framework/TutorialHintsManager.h"

#include <cstdio>
#include <cstdlib>

namespace {

// How the context reaches the save service, named by the saves layer as the program starts.
constinit GameServices::SavesSource savesSource = nullptr;

// Calls through the named function every time and keeps no copy of the result, so a context built
// later gets whatever the source returns then.
SavesManager& savesService()
{
    // Calling a null function pointer is undefined, and a reference return has no value for
    // "none", so the program stops here instead.
    if (!savesSource) {
        std::fputs("GameServices: no save service was named; the program does not link the saves\n", stderr);
        std::abort();
    }
    return savesSource();
}

}  // namespace

void GameServices::setSavesSource(SavesSource source)
{
    // The last source named wins. The pointer is constant-initialised to null, so a call made
    // during another file's static initialisation is not overwritten afterwards.
    savesSource = source;
}

GameServices GameServices::fromSingletons()
{
    // Braced initialisers run in the order written, so the layers service is fetched first and the
    // overlay last. The members are references: the context owns none of the services.
    return GameServices{
        .layers = *LayersManager::instance(),
        .atlases = *AtlasesManager::instance(),
        .texts = *TextsManager::instance(),
        .sounds = *SoundsManager::instance(),
        .input = *GInputManager::instance(),
        .stack = *GameStateStack::instance(),
        .settings = *GameModeSettings::instance(),
        .hints = *TutorialHintsManager::instance(),
        .saves = savesService(),
        .overlay = *TransitionOverlay::instance(),
    };
}
