// The view's camera over the map as the world's moves ask it to look: a screen implements it and
// decides whether and how it follows.
#pragma once

class Army;

class MapCamera {
public:
    virtual ~MapCamera() = default;

    // Bring the map point (camera units) into the middle of the view. `army` is the army whose
    // move asks it; `force` follows even where the camera would otherwise stay.
    virtual void scrollToPoint(float x, float y, Army* army, bool force) = 0;
};
