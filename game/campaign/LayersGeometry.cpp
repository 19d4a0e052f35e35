// The campaign map's geometry from the render layers' camera.
#include "game/campaign/LayersGeometry.h"

#include "game/framework/LayersManager.h"

// Converts a hex pitch of 76 by 66 pixels to camera units and adds the layers' edges and view
// size; unless both pitches are positive, the reference geometry is used.
MapGeometry mapGeometryFromLayers(const LayersManager& layers, float bottomMarginPixels)
{
    const float px = layers.toCameraX(76), py = layers.toCameraY(66);
    if (px > 0.0f && py > 0.0f) {
        // Cut to whole pixels first: 10.9 counts as 10.
        const float margin = layers.toCameraY(int(bottomMarginPixels));
        return {px, py, layers.leftEdge(), layers.topEdge(), layers.viewWidth(), layers.viewHeight() - margin};
    }
    return MapGeometry::reference(bottomMarginPixels);
}
