// The modal card dialog.
#include "game/ui/RUSureDialog.h"

#include "engine/base/Base.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TurnTimer.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ShapeSite.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A card button's face as it takes input: tinted green (the face is modulated).
void tintGreen(SpriteHandle& face)
{
    Toolkit::setColour(face, 0, 255, 0, 200);
}

void setBackdrop(SpriteHandle& backdrop, bool opaque)
{
    Kestra::Material* material = backdrop.material();
    if (!material)
        return;
    material->blending = !opaque;
    material->blendMode = Kestra::Material::BlendAlpha;
    material->colour = opaque ? Kestra::ColourRGBA{0, 0, 0, 0} : Kestra::ColourRGBA{100, 100, 100, 150};
}

// A shown card keeps the turn timer paused over a change of screens.
class CardHoldsTheTimer : public StackListener {
public:
    bool holdsTurnTimer() const override { return RUSureDialog::instance()->shown; }
};

}  // namespace

StackListener& RUSureDialog::stackListener()
{
    static CardHoldsTheTimer listener;
    return listener;
}

void RUSureDialogRequest::setDefaultBox(const LayersManager& layers)
{
    boxX = layers.leftEdge() + layers.designX(40);
    boxY = layers.topEdge() + layers.designY(40);
    boxWidth = layers.viewWidth() - layers.designX(80);
    boxHeight = layers.viewHeight() - layers.designY(80);
}

RUSureDialog::RUSureDialog(const GameServices& services)
    : services_(services), layer(new Kestra::Graphics2D::Scene2D())
{
}

RUSureDialog::~RUSureDialog()
{
    if (okButton_)
        okButton_->detach();
    if (cancelButton_)
        cancelButton_->detach();
    if (shown && !queue.empty() && queue.front().card)
        queue.front().card->detach(layer);
    queue.clear();
}

void RUSureDialog::createVisuals()
{
    const LayersManager& layers = services_.layers;
    AtlasesManager& atlases = services_.atlases;
    backdrop = std::make_unique<SpriteHandle>(layers.leftEdge(), layers.topEdge(), layers.viewWidth(),
                                              layers.viewHeight());
    setBackdrop(*backdrop, false);
    layer->addChild(backdrop->node());
    backdropPanel_ = atlases.createBackground(7, 255);
    for (uint8_t i = 0; i < 2; ++i)
        if (SpriteHandle* item = backdropPanel_->item(i)) {
            item->setVisible(false);
            layer->addChild(item->node());
        }
    boxPanel_ = atlases.createDialogPanel();
    boxPanel_->addToScene(*layer);
}

void RUSureDialog::showCard(CardRequest asked)
{
    RUSureDialogRequest request;
    request.setDefaultBox(services_.layers);
    request.opaqueBackdrop = asked.opaqueBackdrop;
    request.okCallback = std::move(asked.onOk);
    request.cancelCallback = std::move(asked.onCancel);
    request.owner = asked.owner;
    request.mode = asked.buttons;
    request.okDestroysSave = asked.okDestroysSave;
    request.card = asked.card ? std::move(asked.card) : std::make_unique<BasicTextCard>(services_,
                                                                                        std::move(asked.text));
    enqueue(std::move(request));
    services_.input.setTooltip(L" ");
}

void RUSureDialog::enqueue(RUSureDialogRequest request)
{
    if (!request.card)
        return;
    queue.push_back(std::move(request));
    if (!shown)
        showFront();
}

void RUSureDialog::showFront()
{
    // The visuals are made with the first card, when the display and the atlases are there.
    if (!backdrop)
        createVisuals();
    services_.sounds.silenceWalkLoop(true);
    RUSureDialogRequest& request = queue.front();
    boxX = request.boxX;
    boxY = request.boxY;
    boxWidth = request.boxWidth;
    boxHeight = request.boxHeight;
    mode = request.mode;
    for (uint8_t i = 0; i < 2; ++i)
        if (SpriteHandle* item = backdropPanel_->item(i))
            item->setVisible(request.opaqueBackdrop);
    setBackdrop(*backdrop, request.opaqueBackdrop);
    LayersManager& layers = services_.layers;
    // The view may have changed since the last card.
    backdrop->moveTo(layers.leftEdge(), layers.topEdge());
    backdrop->setSize(layers.viewWidth(), layers.viewHeight());

    AtlasesManager& atlases = services_.atlases;
    okButton_.reset();
    cancelButton_.reset();
    for (std::unique_ptr<TexButton>* button : {&okButton_, &cancelButton_}) {
        *button = std::make_unique<TexButton>(services_, 0.0f, 0.0f, L"", nullptr);
        std::unique_ptr<SpriteHandle> face =
            atlases.createSprite(AtlasesManager::kInterface, AtlasesManager::kButtonFrame, 0);
        // The face is tinted green: modulated, so that the colour shows.
        Toolkit::modulate(*face);
        tintGreen(*face);
        (*button)->attachToGroup(layer, std::move(face), layers.mainFont().get(), 0.7f, 0.7f);
    }
    okButton_->setText(request.okText);
    cancelButton_->setText(request.cancelText);
    layoutBox();
    request.card->attach(layer);
    request.card->layout(boxX + 0.05f, boxY + 0.05f, boxWidth - 0.1f, boxHeight - 0.25f);
    shown = true;
    // Keys and clicks made before the card was on the screen, or so soon after that the player
    // cannot have read it (a double press), do not answer it: its buttons are greyed until then.
    services_.input.showingSomethingToRead(this);
    lightButtons(services_.input.takingInput());
}

void RUSureDialog::lightButtons(bool lit)
{
    for (TexButton* button : {okButton_.get(), cancelButton_.get()}) {
        if (!button || button->isGreyed() == !lit)
            continue;
        button->setGreyed(!lit);
        // Lit, the face is tinted green again; under the pointer, it lights and sounds as the
        // pointer coming onto it would.
        if (lit && button->face())
            tintGreen(*button->face());
        if (lit && button->isHighlighted())
            services_.sounds.playEffect(SoundEffect::Hover);
    }
}

void RUSureDialog::layoutBox()
{
    const LayersManager& layers = services_.layers;
    AtlasesManager& atlases = services_.atlases;
    const Kestra::Vec2 frame = atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kDialogFrame);
    const Kestra::Vec2 buttonFrame = atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kButtonFrame);
    const std::pair<float, float> card = queue.front().card->size();
    float width = std::min(card.first + 2.0f * layers.toCameraX(70), frame.x);
    const float height = std::min(card.second + 2.0f * layers.toCameraY(50) + buttonFrame.y, frame.y);
    if (mode == RUSureDialogRequest::OkAndCancel)
        width = std::max(width, okButton_->width() + cancelButton_->width() + layers.toCameraX(100));
    const float sx = frame.x > 0.0f ? width / frame.x : 1.0f;
    const float sy = frame.y > 0.0f ? height / frame.y : 1.0f;
    boxPanel_->resize(width, height);
    boxPanel_->moveTo(-boxPanel_->width() / 2.0f, -boxPanel_->height() / 2.0f);
    const float bottom = boxPanel_->y() + boxPanel_->height();
    const float gap = layers.toCameraY(35) * sy;
    const float side = layers.toCameraX(50) * sx;
    if (mode == RUSureDialogRequest::OkAndCancel) {
        okButton_->setVisible(true);
        cancelButton_->setVisible(true);
        okButton_->setPosition(-side - okButton_->width(), bottom - gap - okButton_->height());
        cancelButton_->setPosition(side, bottom - gap - cancelButton_->height());
    } else {
        okButton_->setVisible(true);
        cancelButton_->setVisible(false);
        okButton_->setPosition(-okButton_->width() / 2.0f, bottom - gap - okButton_->height());
    }
}

bool RUSureDialog::handleInput()
{
    if (!shown)
        return false;
    if (queue.empty())
        return true;
    GInputManager& input = services_.input;
    updateButtonHover();
    RUSureDialogCard* card = queue.front().card.get();
    if (card->onInput())
        return true;
    const RUSureDialogRequest& request = queue.front();
    const bool spaceForEnter = request.okAction == InputAction::Enter && !request.okDestroysSave &&
                               input.isPressed(InputAction::Space);
    if (input.isPressed(request.okAction) || spaceForEnter ||
        (mode == RUSureDialogRequest::OkOnly && input.isPressed(InputAction::Escape))) {
        answer(true);
        return true;
    }
    if (mode == RUSureDialogRequest::OkAndCancel && input.isPressed(request.cancelAction)) {
        answer(false);
        return true;
    }
    const float x = input.buttonPosition.x, y = input.buttonPosition.y;
    if (input.leftPressed()) {
        if (card->onPointer(x, y, false))
            return true;
    } else if (input.leftHeld() && card->onPointer(x, y, true)) {
        return true;
    }
    if (!input.leftReleased() || card->onPointer(x, y, false))
        return true;
    if (okButton_->hitTest(x, y))
        answer(true);
    else if (mode == RUSureDialogRequest::OkAndCancel && cancelButton_->hitTest(x, y))
        answer(false);
    return true;
}

void RUSureDialog::updateButtonHover()
{
    services_.input.setCursor(GInputManager::kDefaultCursorFrame);
    pulse.advance();
    TexButton* hovered = nullptr;
    TexButton* other = nullptr;
    // A pointer left where it was when the card came up (where the card before was answered, say)
    // has no hover point and lights no button: it was left there for what was shown before.
    const std::optional<Kestra::Vec2> at = services_.input.hoverPoint();
    if (at && okButton_->hitTest(at->x, at->y)) {
        hovered = okButton_.get();
        other = cancelButton_.get();
    } else if (at && mode == RUSureDialogRequest::OkAndCancel && cancelButton_->hitTest(at->x, at->y)) {
        hovered = cancelButton_.get();
        other = okButton_.get();
    }
    if (!hovered) {
        okButton_->hideHighlight();
        cancelButton_->hideHighlight();
        return;
    }
    // A grey button keeps the light under its grey, and sounds when it lights (lightButtons).
    if (!hovered->isHighlighted() && !hovered->isGreyed())
        services_.sounds.playEffect(SoundEffect::Hover);
    hovered->showHighlight(pulse.alpha());
    other->hideHighlight();
}

void RUSureDialog::answer(bool ok)
{
    services_.sounds.playEffect(SoundEffect::Confirm);
    const RUSureDialogRequest& request = queue.front();
    // A copy: the callback may withdraw its own request or delete the screen that owns it.
    const RUSureDialogRequest::Callback callback = ok ? request.okCallback : request.cancelCallback;
    if (callback) {
        GameStateStack* stack = GameStateStack::existing();
        const IGameState* top = stack ? stack->current() : nullptr;
        const size_t depth = stack ? stack->size() : 0;
        callback();
        if (stack && (stack->current() != top || stack->size() != depth))
            screenChanged = true;
    }
    closeFront();
}

void RUSureDialog::closeFront()
{
    okButton_->detach();
    cancelButton_->detach();
    queue.front().card->detach(layer);
    queue.pop_front();
    if (!queue.empty()) {
        showFront();
        return;
    }
    services_.sounds.silenceWalkLoop(false);
    shown = false;
    // The screen comes out from under the last card: what was made at the card is not for it.
    services_.input.shownNoLonger(this);
    services_.input.showingSomethingNew();
    // A screen pushed or popped from a card's callback found a card shown and left the turn timer
    // paused; it runs again now, unless the screen on top keeps it paused.
    if (std::exchange(screenChanged, false))
        if (GameStateStack* stack = GameStateStack::existing();
            stack && stack->turnTimer && stack->turnTimer->hasTurnTimer() && !stack->keepTimerPaused)
            stack->turnTimer->resumeTurnTimer();
}

void RUSureDialog::withdraw(const void* owner)
{
    const auto held = [owner](const RUSureDialogRequest& request) { return request.owner == owner; };
    const bool front = shown && !queue.empty() && held(queue.front());
    for (auto it = queue.begin() + (shown && !queue.empty() ? 1 : 0); it != queue.end();)
        it = held(*it) ? queue.erase(it) : it + 1;
    if (front)
        closeFront();
}

void RUSureDialog::update()
{
    if (shown && !queue.empty())
        queue.front().card->update();
}

void RUSureDialog::render()
{
    // Lit in the frame that first shows the card taking input.
    if (shown)
        lightButtons(services_.input.takingInput());
    if (Kestra::Renderer* renderer = Kestra::getBase()->renderer; shown && renderer)
        renderer->scenes2D.push_back(layer.get());
}
