// The front-end screens' shared render procedures, back callback and layout conversions.
#include "game/screens/ScreenRenders.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/ui/ContextMenuManager.h"

void renderScreen()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
        renderer->clear();
    LayersManager* layers = LayersManager::instance();
    layers->submitBackground();
    layers->submitLayers();
}

void renderScreenWithContextMenus()
{
    renderScreen();
    ContextMenuManager::instance()->render();
}

void popTopScreen()
{
    GameStateStack::instance()->pop(1);
}

std::unique_ptr<SpriteHandle> interfaceSprite(uint16_t frame)
{
    return AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, frame);
}

namespace ScreenLayout {

float px(float pixels)
{
    return pixels * LayersManager::instance()->toCameraX(1024) / 1024.0f;
}

float py(float pixels)
{
    return pixels * LayersManager::instance()->toCameraY(600) / 600.0f;
}

float dx(float units)
{
    return px(units * LayersManager::kDesignScaleX);
}

float dy(float units)
{
    return py(units * LayersManager::kDesignScaleY);
}

float referenceLine()
{
    const LayersManager* layers = LayersManager::instance();
    return (layers->topEdge() + layers->bottomEdge()) * 0.5f - py(300.0f);
}

float left()
{
    return LayersManager::instance()->leftEdge();
}

float top()
{
    return LayersManager::instance()->topEdge();
}

}  // namespace ScreenLayout
