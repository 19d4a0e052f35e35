// The game object.
#include "game/framework/Game.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"

void Game::init()
{
    Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    renderer->clearRed = clearColour[0];
    renderer->clearGreen = clearColour[1];
    renderer->clearBlue = clearColour[2];
}

void Game::render()
{
    Kestra::getBase()->renderer->clear();
}
