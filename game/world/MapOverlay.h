// What a screen draws over the map's hexes while it shows the map: the markers of the armies and
// cities the nodes hold, told when they come into view, leave it or change.
#pragma once
#include <cstdint>

class HexNode;

class MapOverlay {
public:
    // The render layer of the markers, under the cities' names (layer 5), which no marker covers.
    static constexpr uint8_t kMarkerLayer = 4;

    virtual ~MapOverlay() = default;

    // The node's army or city came into view or onto the node.
    virtual void addMarker(HexNode& node) = 0;
    // The node's army or city left it, or the node left the view.
    virtual void removeMarker(HexNode& node) = 0;
    // The node's marker shows something that may have changed (owner, moves left).
    virtual void refreshMarker(HexNode& node) = 0;
    // Each frame while the map is shown, after the visible window was placed.
    virtual void animate() = 0;
};
