// The camera of the campaign map, as the hex map and the armies ask it to follow a point; the
// campaign map screen provides it.
#pragma once

class Army;

class MapScroller {
public:
    virtual ~MapScroller() = default;
    // Scrolls so that the map point (camera units) comes into view; `army` is the army followed,
    // if any; `force` scrolls even when the point is already shown.
    virtual void scrollToPoint(float x, float y, Army* army, bool force) = 0;
};
