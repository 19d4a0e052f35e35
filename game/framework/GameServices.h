// The framework's services bundled as one context that screens, widgets and rules are handed when made.
#pragma once

class AtlasesManager;
class GInputManager;
class GameModeSettings;
class GameStateStack;
class LayersManager;
class SavesManager;
class SoundsManager;
class TextsManager;
class TransitionOverlay;
class TutorialHintsManager;

// The game's composition root (Game) builds one from the services it brings up and hands it down;
// whoever is given one reaches the services through it, not through their classes' instance().
// The services live from before the first screen to the game's shutdown, so a copy of the context
// may be kept for as long as its holder lives.
struct GameServices {
    LayersManager& layers;
    AtlasesManager& atlases;
    TextsManager& texts;
    SoundsManager& sounds;
    GInputManager& input;
    GameStateStack& stack;
    GameModeSettings& settings;
    TutorialHintsManager& hints;
    SavesManager& saves;
    TransitionOverlay& overlay;

    // The context of the services as they are now, each made on first use as its class does.
    static GameServices fromSingletons();

    // The save service belongs to the saves layer above this one, which names here how it is
    // reached (game/saves/SavesManager.cpp, as the program starts; every program linking the saves
    // links that naming). fromSingletons stops the program with a message when none was named.
    using SavesSource = SavesManager& (*)();
    static void setSavesSource(SavesSource source);
};

// The making of a shared panel that other code reaches through its class (Kestra::Singleton's
// creation policy): made on first use and handed the services as they are then.
template <class T>
struct CreateWithGameServices {
    static T* create() { return new T(GameServices::fromSingletons()); }
};
