// The context of the strategic AI: the world's registries and the framework services its rules read.
#pragma once
#include "game/world/WorldServices.h"

class GameModeSettings;
class TextsManager;

// What the AI's manager, players and planners are handed when made: the registries, the game's
// settings (the difficulty, the campaign, the kind of game) and the texts its cards are written
// from. The services outlive every AI object, so a copy of the context may be kept.
struct AIServices : WorldServices {
    GameModeSettings& settings;
    TextsManager& texts;

    // The context of the services as they are now, each made on first use as its class does.
    static AIServices fromSingletons();
};
