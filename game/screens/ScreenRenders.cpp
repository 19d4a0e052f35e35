// The front-end screens' shared render procedures, back callback and layout conversions.
#include "game/screens/ScreenRenders.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/UiServices.h"

void renderScreen(LayersManager& layers)
{
    // Without a renderer the clear is skipped, but the layers are still submitted.
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer)
        renderer->clear();
    layers.submitBackground();
    layers.submitLayers();
}

void renderScreenWithContextMenus(const UiServices& services)
{
    // The menus come last, after the layers they have to cover.
    renderScreen(services.layers);
    services.menus.render();
}

void popTopScreen(GameStateStack& stack)
{
    stack.pop(1);
}

std::function<void()> popsTopScreen(GameStateStack& stack)
{
    // The stack is captured by reference, so it has to outlive the returned callback.
    return [&stack] { popTopScreen(stack); };
}

std::unique_ptr<SpriteHandle> interfaceSprite(AtlasesManager& atlases, uint16_t frame)
{
    return atlases.createSprite(AtlasesManager::kInterface, frame);
}

namespace ScreenLayout {

float px(float pixels)
{
    // Scales the camera length of 1024 pixels linearly, so fractional counts work too: px(512) is
    // half of toCameraX(1024).
    return pixels * LayersManager::instance()->toCameraX(1024) / 1024.0f;
}

float py(float pixels)
{
    return pixels * LayersManager::instance()->toCameraY(600) / 600.0f;
}

float dx(float units)
{
    // Goes through pixels, so design units and pixel positions on the same screen stay in
    // proportion whatever the window's size.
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
