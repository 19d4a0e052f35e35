// The owner and relation icons over the armies and cities of the campaign map, as the hex map
// asks for them; the campaign map screen provides them.
#pragma once

class HexNode;

class CampaignMapMarkers {
public:
    virtual ~CampaignMapMarkers() = default;
    // The node's army or city came into view or onto the node: show its marker.
    virtual void addMarker(HexNode& node) = 0;
    virtual void removeMarker(HexNode& node) = 0;
    // The node's marker shows something that may have changed (owner, moves left).
    virtual void refreshMarker(HexNode& node) = 0;
    // Once per frame while the map is shown.
    virtual void animate() = 0;
};
