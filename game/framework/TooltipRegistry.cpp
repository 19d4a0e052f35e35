// Tooltip areas.
#include "game/framework/TooltipRegistry.h"

#include "game/framework/GInputManager.h"

#include <algorithm>

// Finds the tooltip area under the pointer and passes its text and rectangle to the input manager.
// Areas tied to a node follow its position and count only while it is visible, whereas free areas
// keep the origin they were added with. Node areas are searched first, and the first match wins.
// Nodes are held by plain pointer and read at each search, so they must outlive their entries.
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
        // push_back may move the vector's storage, so the iterator is taken again.
        found = nodeAreas.end() - 1;
    }
    found->areas.push_back(std::move(area));
}

TooltipRegistry::Hit TooltipRegistry::hitAt(float x, float y) const
{
    const auto hit = [](const TooltipArea& area, float ox, float oy) {
        // The spot holds left, top, right and bottom: origin 100, area x 10 and width 30 span 110
        // to 140.
        return Hit{area.text, {ox + area.x, oy + area.y, ox + area.x + area.width, oy + area.y + area.height}};
    };
    for (const NodeAreas& entry : nodeAreas) {
        const Kestra::Graphics2D::Rectangle2D& node = *entry.node;
        if (!node.visible)
            continue;
        const float nx = node.position().x, ny = node.position().y;
        // The comparisons are strict, so a pointer exactly on the node's edge misses, as does an
        // area's part lying outside its node.
        if (!(nx < x && x < nx + node.width && ny < y && y < ny + node.height))
            continue;
        for (const auto& area : entry.areas)
            if (area->contains(x, y, nx, ny))
                return hit(*area, nx, ny);
    }
    for (const FreeArea& entry : freeAreas)
        if (entry.area->contains(x, y, entry.originX, entry.originY))
            return hit(*entry.area, entry.originX, entry.originY);
    return {};
}

void TooltipRegistry::updatePointer(float x, float y)
{
    if (const Hit found = hitAt(x, y); found.text)
        GInputManager::instance()->setTooltip(found.text, found.spot);
    else if (clearWhenNoHit)
        GInputManager::instance()->setTooltip(L" ");
}
