// What the front-end screens share: their two render procedures, the back callback and the layout
// conversions between window pixels, design units and camera units.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class AtlasesManager;
class GameStateStack;
class LayersManager;
class SpriteHandle;
struct UiServices;

// Clears the frame, then submits the background and the render layers.
void renderScreen(LayersManager& layers);
// renderScreen, then the context menus while one is open.
void renderScreenWithContextMenus(const UiServices& services);
// Pops the top screen.
void popTopScreen(GameStateStack& stack);
// The back action of buttons, groups and cards: pops the top screen of the stack.
std::function<void()> popsTopScreen(GameStateStack& stack);
// A sprite of a frame of the Interface atlas; empty when the atlas lacks it.
std::unique_ptr<SpriteHandle> interfaceSprite(AtlasesManager& atlases, uint16_t frame);

// Positions of the front-end screens, in camera units. x counts from the view's left edge, y from
// its top edge, or from the reference line 300 pixels above the view's centre (the top edge on a
// 600-row window, 84 rows below it on a 768-row one).
namespace ScreenLayout {
// n window pixels as a horizontal or vertical length.
float px(float pixels);
float py(float pixels);
// n design units (480 x 320 over a 1024 x 600 frame) as a horizontal or vertical length.
float dx(float units);
float dy(float units);
// The camera y of the reference line.
float referenceLine();
// The camera x of the view's left edge, and y of its top edge.
float left();
float top();
}  // namespace ScreenLayout
