// The first screen of the game.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/graphics2d/Shapes.h"
#include "engine/graphics2d/String2D.h"
#include "engine/render/Material.h"
#include "game/framework/IGameState.h"

class Game;

// The logo pictures, their fades and the way on to the main menu come with the game screens;
// until then the screen shows the game's name over a plain background.
class LogoScreen : public IGameState {
public:
    static constexpr Kestra::ColourRGBA kBackground{24, 40, 72, 255};
    static constexpr Kestra::ColourRGBA kTextColour{255, 255, 255, 255};
    static constexpr const wchar_t* kTitle = L"MERIDAN Velmo Dunmarrow";

    explicit LogoScreen(Game* game) : game(game) {}

    // A new empty scene.
    void create() override;
    void destroy() override;
    // The background over the whole view and the name in its middle, in the main font.
    void enter() override;
    void leave() override;
    void handleInput() override {}
    // Clears the frame, then draws the scene.
    void render() override;
    void update() override {}

private:
    Game* game;
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> scene;
    Kestra::CountedRef<Kestra::Graphics2D::Rectangle2D> background;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> title;
};
