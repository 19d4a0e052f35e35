// Tooltips of screen areas: rectangles with a short text, on a sprite node (moving and hiding with
// it) or at a fixed place; the first under the pointer sets the cursor's tooltip.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/Shapes.h"
#include "game/framework/GInputManager.h"

#include <memory>
#include <vector>

// A rectangle relative to an origin, in camera units, and its text (not owned: it must outlive the
// registry; the text tables' texts do).
struct TooltipArea {
    TooltipArea(float x, float y, float width, float height, const wchar_t* text)
        : x(x), y(y), width(width), height(height), text(text)
    {
    }
    // Strictly inside: a point on the border is not.
    bool contains(float px, float py, float ox, float oy) const
    {
        return ox + x < px && px < ox + x + width && oy + y < py && py < oy + y + height;
    }

    float x;
    float y;
    float width;
    float height;
    const wchar_t* text;
};

// Node areas come before free areas, and among them the nodes in the order their first area was
// added; the registry keeps a reference to each node, so a node it tests is never a freed one.
class TooltipRegistry {
public:
    explicit TooltipRegistry(bool clearWhenNoHit) : clearWhenNoHit(clearWhenNoHit) {}
    // Frees the areas and clears the cursor's tooltip.
    ~TooltipRegistry();
    TooltipRegistry(const TooltipRegistry&) = delete;
    TooltipRegistry& operator=(const TooltipRegistry&) = delete;

    // Takes the area over. With a node the area is tested relative to the node's position (the
    // origin is not used) and only while the node is visible and the pointer is on it; without
    // one it is tested relative to the origin.
    void add(std::unique_ptr<TooltipArea> area, Kestra::Graphics2D::Rectangle2D* node, float originX = 0.0f,
             float originY = 0.0f);
    // The pointer in camera units: gives the tooltip the text of the first area under it, set
    // beside that area, not over it; under none, a blank tooltip when clearWhenNoHit, else the
    // tooltip stays.
    void updatePointer(float x, float y);

    const bool clearWhenNoHit;

private:
    struct NodeAreas {
        Kestra::CountedRef<Kestra::Graphics2D::Rectangle2D> node;
        std::vector<std::unique_ptr<TooltipArea>> areas;
    };
    struct FreeArea {
        float originX;
        float originY;
        std::unique_ptr<TooltipArea> area;
    };
    struct Hit {
        const wchar_t* text = nullptr;
        TooltipSpot spot;
    };
    // The first area under the point and where it lies; a null text when none is.
    Hit hitAt(float x, float y) const;

    std::vector<NodeAreas> nodeAreas;
    std::vector<FreeArea> freeAreas;
};
