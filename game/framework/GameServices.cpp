// The framework's services as one context.
#include "game/framework/GameServices.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SavesManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TransitionOverlay.h"
#include "game/framework/TutorialHintsManager.h"

GameServices GameServices::fromSingletons()
{
    return GameServices{
        .layers = *LayersManager::instance(),
        .atlases = *AtlasesManager::instance(),
        .texts = *TextsManager::instance(),
        .sounds = *SoundsManager::instance(),
        .input = *GInputManager::instance(),
        .stack = *GameStateStack::instance(),
        .settings = *GameModeSettings::instance(),
        .hints = *TutorialHintsManager::instance(),
        .saves = *SavesManager::instance(),
        .overlay = *TransitionOverlay::instance(),
    };
}
