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

bool Renderer::frameIsStill()
{
    FrameSignature signature;
    const bool forced = redrawRequested;
    redrawRequested = false;
    // The object path draws nodes no signature describes, and a frame that queues nothing was
    // drawn, if at all, by the game itself.
    if (!objects.empty() || scenes2D.empty())
        signature.markUnsure();
    signature.add(width());
    signature.add(height());
    signature.add(displayRevision());
    signature.add(camera2D != nullptr);
    if (camera2D) {
        signature.addBytes(camera2D->projectionMatrix(), 16 * sizeof(float));
        signature.add(camera2D->left);
        signature.add(camera2D->right);
        signature.add(camera2D->top);
        signature.add(camera2D->bottom);
    }
    if (!addOwnSignature(signature))
        signature.markUnsure();
    signature.add(scenes2D.size());
    for (const ILayer2D* layer : scenes2D) {
        signature.add(layer != nullptr);
        if (layer && !layer->addToSignature(signature))
            signature.markUnsure();
        if (!signature.sure())
            break;
    }
    if (!signature.sure()) {
        haveLastSignature = false;
        return false;
    }
    if (forced || !haveLastSignature || signature.value() != lastSignature) {
        haveLastSignature = true;
        lastSignature = signature.value();
        drawnAlike = 1;
        return false;
    }
    // Twice alike: the window's front and back buffers both hold this picture.
    if (drawnAlike < 2) {
        ++drawnAlike;
        return false;
    }
    return true;
}

void Renderer::endFrame()
{
    if (skipStillFrames && frameIsStill()) {
        scenes2D.clear();
        objects.clear();
        skipPresent();
        ++framesSkipped_;
        inFrame = false;
        return;
    }
    if (!skipStillFrames)
        haveLastSignature = false;
    ++framesDrawn_;
    beginDrawing();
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
