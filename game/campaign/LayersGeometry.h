// The campaign map's geometry as the render layers' camera gives it.
#pragma once
#include "game/world/HexMap.h"

class LayersManager;

// The hex pitch, origin and view from the render layers' camera, the view's height less the bottom
// margin; without a renderer size, MapGeometry::reference.
MapGeometry mapGeometryFromLayers(const LayersManager& layers, float bottomMarginPixels = 0);
