// Tooltip areas.
#include "game/framework/TooltipRegistry.h"

#include "game/framework/GInputManager.h"

#include <algorithm>

TooltipRegistry::~TooltipRegistry()
{
    nodeAreas.clear();
    freeAreas.clear();
    if (GInputManager* input = GInputManager::existing())
        input->setTooltip(L" ");
}

void TooltipRegistry::add(std::unique_ptr<TooltipArea> area, Kestra::Graphics2D::Rectangle2D* node, float originX,
                          float originY)
{
    if (!area)
        return;
    if (!node) {
        freeAreas.push_back({originX, originY, std::move(area)});
        return;
    }
    auto found = std::find_if(nodeAreas.begin(), nodeAreas.end(), [&](const NodeAreas& n) { return n.node == node; });
    if (found == nodeAreas.end()) {
        nodeAreas.push_back({node, {}});
        found = nodeAreas.end() - 1;
    }
    found->areas.push_back(std::move(area));
}

const wchar_t* TooltipRegistry::textAt(float x, float y) const
{
    for (const NodeAreas& entry : nodeAreas) {
        const Kestra::Graphics2D::Rectangle2D& node = *entry.node;
        if (!node.visible)
            continue;
        const float nx = node.position().x, ny = node.position().y;
        if (!(nx < x && x < nx + node.width && ny < y && y < ny + node.height))
            continue;
        for (const auto& area : entry.areas)
            if (area->contains(x, y, nx, ny))
                return area->text;
    }
    for (const FreeArea& entry : freeAreas)
        if (entry.area->contains(x, y, entry.originX, entry.originY))
            return entry.area->text;
    return nullptr;
}

void TooltipRegistry::updatePointer(float x, float y)
{
    if (const wchar_t* text = textAt(x, y))
        GInputManager::instance()->setTooltip(text);
    else if (clearWhenNoHit)
        GInputManager::instance()->setTooltip(L" ");
}
