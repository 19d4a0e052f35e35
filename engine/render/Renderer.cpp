// The renderer's frame cycle.
#include "engine/render/Renderer.h"

#include "engine/core/CameraOrtho.h"

namespace Kestra {

float Renderer::aspect() const
{
    return static_cast<float>(static_cast<double>(width()) / static_cast<double>(height()));
}

void Renderer::fitCamera(CameraOrtho& camera) const
{
    camera.fitToAspect(aspect());
}

void Renderer::endFrame()
{
    if (camera2D)
        draw2DLayers();
    // Emptied every frame, drawn or not, so no scene pointer outlives the frame it was queued in.
    scenes2D.clear();
    flushObjects();
    afterPresent();
    inFrame = false;
}

void Renderer::flushObjects()
{
    if (!objects.empty()) {
        if (sorter)
            sorter->sort(objects);
        drawObjects();
    }
    present();
    objects.clear();
}

}  // namespace Kestra
