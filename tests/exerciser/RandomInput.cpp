// The exerciser's random input: the targets a screen offers and the pixels of its widgets and points.
#include "tests/exerciser/RandomInput.h"

#include "engine/base/Base.h"
#include "engine/graphics2d/BoundingVolume.h"
#include "engine/graphics2d/IComponent2D.h"
#include "engine/graphics2d/Scene2D.h"
#include "engine/render/Renderer.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"

#include <X11/Xlib.h>
#include <algorithm>

namespace Exerciser {

std::string keyName(KeySymbol key)
{
    const char* name = XKeysymToString(key);
    return name ? name : "?";
}

// The pixel of a point in the 2D camera's units (origin at the view's centre).
Point toPixels(float x, float y)
{
    const LayersManager* layers = LayersManager::existing();
    if (!layers)
        return {0, 0};
    const Kestra::Renderer* renderer = Kestra::getBase()->renderer;
    const int width = renderer ? int(renderer->width()) : 1024, height = renderer ? int(renderer->height()) : 768;
    return {layers->toPixelsX(x) + width / 2, layers->toPixelsY(y) + height / 2};
}

// What the screen shows that a player would aim at.
std::vector<Point> targetsOnScreen(uint32_t salt)
{
    std::vector<Point> targets;
    const auto inside = [](Point p) { return p.x >= 0 && p.y >= 0 && p.x < 1024 && p.y < 768; };
    if (LayersManager* layers = LayersManager::existing())
        for (size_t i = 0; i < layers->layerCount() && i < 256; ++i) {
            Kestra::Graphics2D::Scene2D* scene = layers->layer(uint8_t(i));
            if (!scene)
                continue;
            for (const auto& child : scene->children()) {
                const Kestra::Graphics2D::IComponent2D* c = child.get();
                if (!c || !c->visible)
                    continue;
                const auto* box = dynamic_cast<const Kestra::TAABB2D<float>*>(c->worldVolume());
                if (!box)
                    continue;
                const Point a = toPixels(box->minX, box->minY), b = toPixels(box->maxX, box->maxY);
                const int w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
                // Not the backgrounds that fill the view.
                if (w >= 1000 && h >= 700)
                    continue;
                const Point p{std::min(a.x, b.x) + int(salt % uint32_t(w + 1)),
                              std::min(a.y, b.y) + int((salt / 7) % uint32_t(h + 1))};
                if (inside(p))
                    targets.push_back(p);
            }
        }
    // On the campaign map: the hexes of armies and cities, twice as likely as a shape.
    GameStateStack* stack = GameStateStack::existing();
    auto* map = stack ? dynamic_cast<CampaignMapScreen*>(stack->current()) : nullptr;
    if (map && map->hexMap()) {
        std::vector<uint16_t> hexes;
        if (ArmiesManager* armies = ArmiesManager::existing())
            for (const Army* army : armies->allArmies())
                hexes.push_back(army->position());
        if (CitiesManager* cities = CitiesManager::existing())
            for (const City* city : cities->allCities())
                hexes.push_back(city->position());
        for (uint16_t hex : hexes) {
            const HexNode* node = map->hexMap()->nodeAtPos(hex);
            if (!node)
                continue;
            const MapPoint at = node->screenPosition();
            const Point p = toPixels(at.x, at.y);
            const Point q{p.x + 10 + int(salt % 20), p.y + 8 + int((salt / 3) % 16)};
            if (inside(q)) {
                targets.push_back(q);
                targets.push_back(q);
            }
        }
    }
    return targets;
}

// A pixel on a widget, as a player aims at it: one of the pixels its hit test takes (on a grid of
// 4), the `pick`-th round them; none when the widget takes none.
std::optional<Point> pixelOn(const std::function<bool(float, float)>& hit, int pick)
{
    const LayersManager* layers = LayersManager::existing();
    if (!layers)
        return std::nullopt;
    // The game reads the pointer from the window's centre.
    std::vector<Point> on;
    for (int y = 2; y < 768; y += 4)
        for (int x = 2; x < 1024; x += 4)
            if (hit(layers->toCameraX(x - 512), layers->toCameraY(y - 384)))
                on.push_back({x, y});
    if (on.empty())
        return std::nullopt;
    return on[size_t(pick) % on.size()];
}

}  // namespace Exerciser
