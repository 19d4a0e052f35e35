// The busy banner.
#include "game/ui/BusyStateNotifier.h"

#include "engine/base/Base.h"
#include "engine/graphics2d/TextLayout.h"
#include "engine/render/Renderer.h"
#include "game/framework/LayersManager.h"

void BusyStateNotifier::createVisuals()
{
    LayersManager* layers = LayersManager::instance();
    layer = new Kestra::Graphics2D::Scene2D();
    text = new Kestra::Graphics2D::String2D();
    text->setPosition(layers->leftEdge(), layers->topEdge());
    text->setFont(layers->mainFont().get());
    text->setBoxSize(layers->viewWidth() - layers->toCameraX(100) * 2.1333334f,
                     layers->viewHeight() - layers->toCameraY(100) * 1.875f);
    text->setFlags(Kestra::Graphics2D::TextRight | Kestra::Graphics2D::TextBottom);
}

void BusyStateNotifier::releaseVisuals()
{
    if (layer && text)
        layer->removeChild(text.get());
    text = nullptr;
    layer = nullptr;
}

void BusyStateNotifier::hide()
{
    if (state == Suspended || state == SuspendedHidden) {
        state = SuspendedHidden;
        return;
    }
    state = Hidden;
    shown = false;
    if (layer && text)
        layer->removeChild(text.get());
}

void BusyStateNotifier::suspend()
{
    rememberedState = state;
    state = Suspended;
}

void BusyStateNotifier::resume()
{
    if (state != SuspendedHidden)
        return;
    state = rememberedState;
    rememberedState = Hidden;
}

void BusyStateNotifier::render()
{
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer; blocksInput() && layer && renderer)
        renderer->scenes2D.push_back(layer.get());
}
