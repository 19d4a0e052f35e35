// The busy banner.
#include "game/ui/BusyStateNotifier.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/graphics2d/TextLayout.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"

#include <numbers>

// Runs the banner as a small state machine over one layer. createVisuals must come first, since a
// show without the layer and the text is refused; each show then builds a new backdrop, takes over
// the icon and adds them to the layer with the text. hide takes them out again, except after
// suspend, when they stay in the layer for resume. blocksInput, derived from the state, decides
// both the drawing and the spinning.
BusyStateNotifier::~BusyStateNotifier()
{
    releaseVisuals();
}

void BusyStateNotifier::createVisuals()
{
    LayersManager& layers = services_.layers;
    layer = new Kestra::Graphics2D::Scene2D();
    text = new Kestra::Graphics2D::String2D();
    text->setPosition(layers.leftEdge(), layers.topEdge());
    text->setFont(layers.mainFont().get());
    // White, not a text's usual black: the "Loading..." picture under it is a dark lapis field,
    // darkest at the bottom where the text stands, on which black would not show.
    text->setColour(255, 255, 255, 255);
    // The box starts at the view's top-left corner and the text sits at its lower right: in a view
    // of 1280 by 720 design units the text ends at 1180, 620.
    text->setBoxSize(layers.viewWidth() - layers.designX(100), layers.viewHeight() - layers.designY(100));
    text->setFlags(Kestra::Graphics2D::TextRight | Kestra::Graphics2D::TextBottom);
}

void BusyStateNotifier::releaseVisuals()
{
    // Must come before the two releases, as taking the nodes out needs the layer.
    removeVisuals();
    text = nullptr;
    layer = nullptr;
}

void BusyStateNotifier::removeVisuals()
{
    // The text only leaves the layer and is used again by the next show; the icon and the backdrop
    // are destroyed, each after its nodes are out.
    if (layer && text)
        layer->removeChild(text.get());
    if (icon_ && layer)
        layer->removeChild(icon_->node());
    icon_.reset();
    if (backdrop_ && layer)
        for (uint8_t i = 0; i < backdrop_->size(); ++i)
            layer->removeChild(backdrop_->item(i)->node());
    backdrop_.reset();
}

bool BusyStateNotifier::readyToShow()
{
    if (!layer || !text)
        return false;
    if (state == SuspendedHidden) {
        // The visuals kept through the suspension go: the new show brings its own.
        removeVisuals();
        // The suspended banner is given up: a later resume finds another state and brings nothing
        // back.
        state = Hidden;
        rememberedState = Hidden;
    }
    return state == Hidden;
}

void BusyStateNotifier::placeIcon()
{
    const LayersManager& layers = services_.layers;
    Kestra::Graphics2D::Rectangle2D* node = icon_->node();
    const float w = icon_->width(), h = icon_->height();
    // Turning about its centre.
    node->left = -w / 2.0f;
    node->top = -h / 2.0f;
    // The position is the icon's centre. An icon 40 design units wide has its centre 70 in from
    // the right edge and its left side 90 in, 10 beyond the text's end.
    icon_->moveTo(layers.rightEdge() - layers.designX(90) + w / 2.0f, layers.bottomEdge() - layers.designY(60));
    // Radians to degrees. The angle is not reset between shows, so the icon goes on from where it
    // stopped.
    node->setRotation(iconAngle * 57.29578f);
    layer->addChild(node);
}

void BusyStateNotifier::showText(const wchar_t* line, std::unique_ptr<SpriteHandle> icon)
{
    if (!readyToShow())
        return;
    const LayersManager& layers = services_.layers;
    state = Picture;
    text->setText(line);
    backdrop_ = services_.atlases.createBackground(7, 255);
    backdrop_->moveTo(layers.leftEdge(), layers.topEdge());
    backdrop_->addToScene(*layer);
    icon_ = std::move(icon);
    if (icon_)
        placeIcon();
    layer->addChild(text.get());
}

void BusyStateNotifier::showWithIcon(const wchar_t* line, std::unique_ptr<SpriteHandle> icon)
{
    if (!readyToShow())
        return;
    const LayersManager& layers = services_.layers;
    backdrop_ = std::make_unique<SpritePanel>(layers.leftEdge(), layers.topEdge());
    auto grey = std::make_unique<SpriteHandle>(0.0f, 0.0f, layers.viewWidth(), layers.viewHeight());
    if (Kestra::Material* material = grey->material()) {
        material->blending = true;
        material->blendMode = Kestra::Material::BlendAlpha;
        // An alpha of 150 out of 255 covers about 59 percent: a white pixel beneath comes out near
        // 164.
        material->colour = {100, 100, 100, 150};
    }
    backdrop_->add(std::move(grey), layers.leftEdge(), layers.topEdge());
    backdrop_->addToScene(*layer);
    state = Dimmed;
    text->setText(line);
    layer->addChild(text.get());
    icon_ = std::move(icon);
    if (icon_)
        placeIcon();
}

void BusyStateNotifier::hide()
{
    // Dimmed, then suspend, hide and resume, ends in Dimmed again with the same sprites, because
    // this branch leaves the layer alone.
    if (state == Suspended || state == SuspendedHidden) {
        state = SuspendedHidden;
        return;
    }
    state = Hidden;
    shown = false;
    removeVisuals();
}

void BusyStateNotifier::suspend()
{
    // Suspending twice would remember the suspension itself, and nobody would resume out of it.
    if (state == Suspended || state == SuspendedHidden)
        return;
    rememberedState = state;
    state = Suspended;
}

void BusyStateNotifier::resume()
{
    // A banner suspended but not yet hidden stays suspended: hide has to come between suspend and
    // resume.
    if (state != SuspendedHidden)
        return;
    state = rememberedState;
    rememberedState = Hidden;
}

void BusyStateNotifier::spinIcon()
{
    if (!blocksInput() || !icon_)
        return;
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    iconAngle += (timer ? timer->frameDelta() : 0.0f) * kSpinSpeed;
    constexpr float turn = 2.0f * std::numbers::pi_v<float>;
    // A loop, since one long frame can pass several turns. A frame of 2000 ms adds 10 radians, and
    // from 0 the angle ends near 3.72.
    while (iconAngle >= turn)
        iconAngle -= turn;
    icon_->node()->setRotation(iconAngle * 57.29578f);
}

void BusyStateNotifier::render()
{
    // The same test that keeps input from the screens, so they are shut out exactly while the
    // state calls for drawing.
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer; blocksInput() && layer && renderer)
        renderer->scenes2D.push_back(layer.get());
}
