// The renderer's frame cycle.
#include "engine/render/Renderer.h"

#include "engine/core/CameraOrtho.h"
#include "engine/platform/Presentation.h"

#include <algorithm>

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
    forcedFrame_ = forced;
    prefixes_.clear();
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
    prefixes_.push_back(signature.value());
    for (const ILayer2D* layer : scenes2D) {
        signature.add(layer != nullptr);
        if (layer && !layer->addToSignature(signature))
            signature.markUnsure();
        if (!signature.sure())
            break;
        prefixes_.push_back(signature.value());
    }
    // The layer count comes after the layers, so a layer queued on top leaves the signatures of
    // the layers under it as they were.
    signature.add(scenes2D.size());
    if (!signature.sure()) {
        haveLastSignature = false;
        prefixes_.clear();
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

Renderer::LayerPlan Renderer::planLayers(bool forced)
{
    LayerPlan plan;
    // A redraw asked for draws every layer, in case what changed is something no signature saw.
    if (forced || !keepUnchangedLayers || !camera2D)
        keptLayers_ = 0;
    if (!keepUnchangedLayers || !camera2D || prefixes_.size() < 2)
        return plan;
    const size_t layers = prefixes_.size() - 1;
    if (keptLayers_ > 0 && keptLayers_ <= layers && prefixes_[keptLayers_] == keptPrefix_)
        plan.first = keptLayers_;
    // The bottom layers this frame shares with the last one drawn; kept when some layer above
    // them changed, for the frames after it.
    size_t same = std::min(layers, lastPrefixes_.empty() ? size_t(0) : lastPrefixes_.size() - 1);
    while (same > 0 && prefixes_[same] != lastPrefixes_[same])
        --same;
    if (same > plan.first && same < layers)
        plan.keepAt = same;
    return plan;
}

void Renderer::endFrame()
{
    // A frame that first shows something new is swapped even when still: its swap tells apart the
    // input made before it.
    if (skipStillFrames && !Platform::frameShowsSomethingNewNow() && frameIsStill()) {
        scenes2D.clear();
        objects.clear();
        skipPresent();
        ++framesSkipped_;
        inFrame = false;
        // The window shows this frame already.
        Platform::framePresented();
        return;
    }
    if (!skipStillFrames) {
        haveLastSignature = false;
        prefixes_.clear();
        forcedFrame_ = false;
    }
    ++framesDrawn_;
    const LayerPlan plan = planLayers(forcedFrame_);
    size_t first = plan.first;
    if (first == 0 || !drawKeptLayers()) {
        first = 0;
        beginDrawing();
    }
    layersFromKept_ += first;
    if (camera2D) {
        if (const size_t kept = drawLayersFrom(first, plan.keepAt)) {
            keptLayers_ = kept;
            keptPrefix_ = prefixes_[kept];
        } else if (plan.keepAt > 0) {
            keptLayers_ = 0;
        }
    }
    lastPrefixes_.swap(prefixes_);
    // Emptied every frame, drawn or not, so no scene pointer outlives the frame it was queued in.
    scenes2D.clear();
    flushObjects();
    afterPresent();
    inFrame = false;
    Platform::framePresented();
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
