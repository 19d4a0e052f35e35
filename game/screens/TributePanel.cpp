// The tribute panel of the diplomacy screen.
#include "game/screens/TributePanel.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/ai/AIManager.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/framework/TooltipRegistry.h"
#include "game/screens/DiplomacyScreen.h"
#include "game/ui/MenuSoundSlider.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/ShapeSite.h"
#include "game/ui/TexButton.h"
#include "game/world/CitiesManager.h"
#include "game/world/Player.h"
#include "game/world/WorldReport.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the red and the green bar, so the two line up as one strip.
constexpr int kBarHeight = 16;
// Change of alpha per unit of frameDelta(): the way from 0.1 to 0.6 takes 0.5 / 0.0007, about 714
// units, and the way back as long.
constexpr float kPulseSpeed = 0.0007f;

// Without a timer this gives 0, which holds the highlight's pulse still instead of failing.
float frameMilliseconds()
{
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    return timer ? timer->frameDelta() : 0.0f;
}

// Never returns null, so the constructor can read a size or a texture rectangle from the result
// without a check, even when the atlas gives no sprite.
std::unique_ptr<SpriteHandle> interfaceSpriteOrBlank(const CampaignServices& services, uint16_t frame)
{
    std::unique_ptr<SpriteHandle> sprite = services.atlases.createSprite(AtlasesManager::kInterface, frame);
    return sprite ? std::move(sprite) : std::make_unique<SpriteHandle>(nullptr, Kestra::FrameRect{}, 0.0f, 0.0f);
}

// Adds a signed amount of any size: the treasury takes at most 32767 at a time.
void addGold(const CampaignServices& services, int tribeKey, int amount)
{
    CitiesManager* cities = &services.cities;
    // The limit is the same for both signs, so a payment and a receipt split alike: -70000 goes as
    // -32767, -32767 and -4466. Each part has the sign of what is left, so the loop ends exactly
    // at 0, and an amount of 0 makes no call.
    while (amount != 0) {
        const int part = std::clamp(amount, -32767, 32767);
        cities->addGold(tribeKey, int16_t(part), false);
        amount -= part;
    }
}

}  // namespace

// Builds every widget once; open() and hide() later only change sizes, texts and visibility. The
// background has to come first, because atX() and atY() add an origin taken from its size, and
// everything after it is placed through them. The screen must not be null: its services are read
// before the body runs.
TributePanel::TributePanel(uint8_t layer, DiplomacyScreen* screen) : services_(screen->services()), screen_(screen), layer_(layer)
{
    LayersManager& l = services_.layers;
    background_ = interfaceSpriteOrBlank(services_, kBackgroundFrame);
    // Minus half the size puts the middle of the picture at 0, 0: a background 600 wide runs from
    // -300 to 300.
    originX_ = -background_->width() / 2;
    originY_ = -background_->height() / 2;
    background_->moveTo(originX_, originY_);
    l.addSprite(layer_, background_.get());

    const TextsManager* texts = &services_.texts;
    Kestra::Font* font = l.mainFont().get();
    const auto button = [&](int x, int y, const wchar_t* text, TexButton::Action action, uint16_t frame, bool mirrored) {
        auto made = std::make_unique<TexButton>(services_, atX(x), atY(y), text, std::move(action));
        std::unique_ptr<SpriteHandle> face = interfaceSpriteOrBlank(services_, frame);
        if (mirrored) {
            // Swapping the left and right texture edges flips the picture, so one arrow frame
            // serves both plus and minus. It is done before the face is moved into the button.
            Kestra::FrameRect& rect = face->node()->textureRect;
            std::swap(rect.left, rect.right);
        }
        made->attachToRenderLayer(layer_, std::move(face), font);
        return made;
    };
    // The actions capture this, which holds because the panel owns its buttons and can be neither
    // copied nor assigned.
    ok_ = button(100, 256, texts->uiText(TextId::Ui::Pay), [this] { confirm(); }, kButtonFrame, false);
    cancel_ = button(265, 256, texts->uiText(TextId::Ui::Cancel), [this] { hide(); }, kButtonFrame, false);
    plus_ = button(420, 215, nullptr, [this] { increase(); }, kArrowFrame, true);
    minus_ = button(50, 215, nullptr, [this] { decrease(); }, kArrowFrame, false);

    const auto text = [&](int x, int y) {
        Kestra::CountedRef<Kestra::Graphics2D::String2D> made = new Kestra::Graphics2D::String2D();
        made->setFont(font);
        made->setColour(255, 255, 255, 255);
        made->setPosition(atX(x), atY(y));
        // The layer is given a plain pointer while the panel keeps the counted reference, so the
        // destructor has to take each of these texts off again.
        l.addShape(layer_, made.get());
        return made;
    };
    title_ = text(210, 45);
    title_->setText(L"Tribute");
    amountText_ = text(160, 160);
    amountText_->setBoxSize(l.toCameraX(200), l.toCameraY(35));
    amountText_->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);

    // Right of the hearts' bar: whole points, as the nation's row shows them, so that a tribute too
    // small to move the row says so before it is paid.
    previewText_ = text(368, 126);
    previewText_->setBoxSize(l.toCameraX(125), l.toCameraY(30));
    previewText_->setFlags(Kestra::Graphics2D::TextCentreVertically);
    // The size here is a placeholder; open() sets the real one from the attitude.
    attitudeBar_ = std::make_unique<SpriteHandle>(atX(117), atY(136), l.toCameraX(1), l.toCameraY(1));
    Toolkit::setColour(*attitudeBar_, 255, 0, 0, 255);
    l.addSprite(layer_, attitudeBar_.get());
    // Starts empty at the panel's corner; updateAmount() moves it to the end of the red bar
    // whenever the amount changes.
    gainBar_ = std::make_unique<SpriteHandle>(originX_, originY_, 0.0f, 0.0f);
    Toolkit::setColour(*gainBar_, 0, 255, 0, 255);
    l.addSprite(layer_, gainBar_.get());

    // The knob runs along the track, level with it: the track picture is 35 design units tall
    // around its 20-unit bar, so the knob goes 7 units below the track's top to sit on the bar.
    slider_ = std::make_unique<MenuSoundSlider>(services_, MenuSoundSlider::Setup{.frameX = atX(90),
                                                                       .frameY = atY(220),
                                                                       .x = atX(85),
                                                                       .y = atY(220) + l.designY(7.0f),
                                                                       .w = l.toCameraX(340),
                                                                       .h = l.toCameraY(20),
                                                                       .minimum = -100.0f,
                                                                       .maximum = 100.0f,
                                                                       .step = 1.0f,
                                                                       .value = 0.0f,
                                                                       .onChange = [this] { sliderChanged(); }});
    std::unique_ptr<SpriteHandle> track = interfaceSpriteOrBlank(services_, kTrackFrame);
    // The same width as the slider itself, so the picture covers the whole run of the knob.
    track->setSize(l.toCameraX(340), l.toCameraY(35));
    slider_->attach(layer_, std::move(track), interfaceSpriteOrBlank(services_, kKnobFrame), interfaceSpriteOrBlank(services_, kKnobFrame));
    slider_->setFocused(true);

    tooltips_ = std::make_unique<TooltipRegistry>(true);
    const struct {
        TextId::Label label;
        int x, y, w, h;
    } areas[] = {{TextId::Label::TributeAttitude, 85, 122, 300, 32}, {TextId::Label::TributeAmount, 120, 156, 245, 42}};
    // The areas are written in the panel's own pixels and turned into camera units here, like the
    // widgets they lie over.
    for (const auto& a : areas)
        tooltips_->add(std::make_unique<TooltipArea>(atX(a.x), atY(a.y), l.toCameraX(a.w), l.toCameraY(a.h), texts->labelText(a.label)),
                       nullptr);

    // Has to follow the creation of every widget, since setShown() uses them all without a null
    // check.
    hide();
    highlightAlpha_ = 0.1f;
    highlightDirection_ = 1.0f;
}

// The layers hold plain pointers to sprites and texts the panel owns, so these are taken off here,
// before the members are destroyed.
TributePanel::~TributePanel()
{
    for (auto* button : {plus_.get(), minus_.get(), ok_.get(), cancel_.get()})
        button->detach();
    if (slider_)
        slider_->releaseVisuals();
    // The manager is asked for again instead of being taken from services_, since it may already
    // be gone; then there is no layer left to clear.
    LayersManager* l = LayersManager::existing();
    if (!l)
        return;
    for (SpriteHandle* sprite : {background_.get(), attitudeBar_.get(), gainBar_.get()})
        l->removeSprite(layer_, sprite);
    l->removeShape(layer_, title_.get());
    l->removeShape(layer_, amountText_.get());
    l->removeShape(layer_, previewText_.get());
}

float TributePanel::atX(int pixels) const
{
    return originX_ + services_.layers.toCameraX(pixels);
}

float TributePanel::atY(int pixels) const
{
    return originY_ + services_.layers.toCameraY(pixels);
}

// Changes visibility alone. The open_ flag is set beside it by open() and hide(), and
// handleInput() goes by that flag.
void TributePanel::setShown(bool shown)
{
    title_->visible = shown;
    amountText_->visible = shown;
    previewText_->visible = shown;
    slider_->setVisible(shown);
    background_->setVisible(shown);
    attitudeBar_->setVisible(shown);
    gainBar_->setVisible(shown);
    for (auto* button : {plus_.get(), minus_.get(), ok_.get(), cancel_.get()})
        button->setVisible(shown);
}

// A null payer or receiver leaves the panel as it was. The pair, the maximum and the slider's
// range are set before updateAmount(), which shows all of them.
void TributePanel::open(Player* payer, Player* receiver)
{
    if (!payer || !receiver)
        return;
    payer_ = payer;
    receiver_ = receiver;
    amount_ = 0;
    const AIManager* ai = &services_.ai;
    // If 500 gold would be needed and the payer holds 300, the slider ends at 300.
    maximum_ = std::min(ai->tributeForAttitude(payer->id(), receiver->id(), 100.0f), payer->gold());
    slider_->setRange(0.0f, float(maximum_), 0.0f);
    // Maps -100..100 onto 0..137 pixels, dropping the fraction: -100 gives 0, 0 gives 68 and 100
    // gives 137. Adding 100 first keeps the width from being negative, which the cast to uint16_t
    // below relies on.
    const int attitude = int(std::trunc((ai->attitude(payer->id(), receiver->id()) + 100.0f) * 137.0f / 200.0f));
    attitudeBar_->setSize(services_.layers.toCameraX(uint16_t(attitude)), services_.layers.toCameraY(kBarHeight));
    gainBar_->setSize(0.0f, services_.layers.toCameraY(kBarHeight));
    open_ = 1;
    setShown(true);
    updateAmount();
}

// Redraws all that depends on amount_: the number, the preview and the green bar. It does not read
// the slider, so whoever moves the knob must store amount_ first, as step() and sliderChanged()
// do.
void TributePanel::updateAmount()
{
    // Room enough for both formats: two ints of up to 11 characters, " to " and the closing zero
    // make 27.
    wchar_t text[32];
    TextsManager::formatText(text, 32, L"%d/%d", amount_, maximum_);
    amountText_->setText(text);
    const float gain = payer_ && receiver_
                           ? services_.ai.attitudeGainForTribute(payer_->id(), receiver_->id(), uint32_t(amount_))
                           : 0.0f;
    if (payer_ && receiver_) {
        const float now = services_.ai.attitude(receiver_->id(), payer_->id());
        // Floor is applied after the gain is added, so fractions count: 12.4 with a gain of 0.3
        // reads "12 to 12", with 0.7 "12 to 13". Below zero it rounds down too, so -0.5 reads -1.
        TextsManager::formatText(text, 32, L"%d to %d", int(std::floor(now)), int(std::floor(now + gain)));
        previewText_->setText(text);
    }
    const int width = int(std::trunc(gain * 117.0f / 200.0f));
    gainBar_->setSize(services_.layers.toCameraX(uint16_t(width)), gainBar_->height());
    // Starts where the red bar ends, so the green one reads as its continuation.
    gainBar_->moveTo(attitudeBar_->x() + attitudeBar_->width(), attitudeBar_->y());
}

void TributePanel::step(int n)
{
    slider_->setValue(slider_->value() + float(n));
    // Read back from the slider instead of adding n to amount_, so that a step past either end
    // leaves the amount at what the slider accepted.
    amount_ = int(slider_->value());
    updateAmount();
}

void TributePanel::increase()
{
    step(1);
}

void TributePanel::decrease()
{
    step(-1);
}

void TributePanel::sliderChanged()
{
    // The slider works in floats and gold in whole pieces; the cast drops the fraction, so 12.9
    // pays 12.
    amount_ = int(slider_->value());
    updateAmount();
}

// The AI is addressed by id(), the treasury and the world report by tribeKey(); the two must not
// be mixed. The same amount is taken from one nation and given to the other.
void TributePanel::confirm()
{
    // The treasury is read again: what is paid is never more than the payer holds now.
    const int amount = payer_ && receiver_ ? std::min(amount_, int(payer_->gold())) : 0;
    // With the slider at 300 and 250 left in the treasury, 250 is paid. At 0 or less nothing is
    // paid or reported, and the panel just closes.
    if (amount > 0) {
        services_.ai.payTribute(payer_->id(), receiver_->id(), uint32_t(amount));
        WorldReport::deal({WorldReport::Deal::TributePaid, payer_->tribeKey(), nullptr, 0, 0, amount});
        addGold(services_, payer_->tribeKey(), -amount);
        WorldReport::deal({WorldReport::Deal::TributeReceived, receiver_->tribeKey(), nullptr, 0, 0, amount});
        addGold(services_, receiver_->tribeKey(), amount);
        const wchar_t* receiver = services_.texts.nationName(uint8_t(receiver_->tribeKey()));
        wchar_t text[256] = {};
        // A nation without a name is passed as an empty string, so the formatter never gets a
        // null.
        services_.texts.formatMessage(text, 256, TextId::Message::TributePaid, amount, receiver ? receiver : L"");
        services_.dialog.showCard({.text = text});
    }
    screen_->refreshPanels();
    hide();
}

// The payer, receiver and amount stay readable until the next open(). Highlights are cleared here
// because updateHover() no longer runs once the panel is closed.
void TributePanel::hide()
{
    setShown(false);
    open_ = 0;
    ok_->hideHighlight();
    cancel_->hideHighlight();
}

// Meant to run once a frame, as each call moves the pulse on. Alpha climbs to 0.6, turns, falls to
// 0.1 and turns again; setting it to the limit at each turn keeps a long frame from overshooting.
// The pulse runs on even when neither button is hovered.
void TributePanel::updateHover(float x, float y)
{
    highlightAlpha_ += frameMilliseconds() * highlightDirection_ * kPulseSpeed;
    if (highlightAlpha_ > 0.6f) {
        highlightAlpha_ = 0.6f;
        highlightDirection_ = -1.0f;
    } else if (highlightAlpha_ < 0.1f) {
        highlightAlpha_ = 0.1f;
        highlightDirection_ = 1.0f;
    }
    TexButton* hovered = ok_->hitTest(x, y) ? ok_.get() : cancel_->hitTest(x, y) ? cancel_.get() : nullptr;
    for (TexButton* button : {ok_.get(), cancel_.get()}) {
        if (button != hovered) {
            button->hideHighlight();
            continue;
        }
        // Asked before showHighlight(), so the sound plays as the pointer arrives and not on every
        // frame it stays.
        if (!button->isHighlighted())
            services_.sounds.playEffect(SoundEffect::Hover);
        button->showHighlight(highlightAlpha_);
    }
}

// Keys go before the mouse, and the first pressed key in table order ends the frame's work. While
// the panel is open the answer is true even if nothing was pressed, which tells the caller to
// leave the input alone.
bool TributePanel::handleInput()
{
    if (!open_)
        return false;
    const GInputManager* input = &services_.input;
    updateHover(input->pointerPosition.x, input->pointerPosition.y);
    tooltips_->updatePointer(input->pointerPosition.x, input->pointerPosition.y);
    SoundsManager* sounds = &services_.sounds;
    const float x = input->buttonPosition.x, y = input->buttonPosition.y;
    // Each answer below may close the panel; nothing is read after it.
    const struct {
        InputAction action;
        void (TributePanel::*run)();
        // How often the method runs for one press: a turn of the wheel moves the amount by 10, an
        // arrow key by 1.
        int times;
    } keys[] = {{InputAction::Enter, &TributePanel::confirm, 1},         {InputAction::Space, &TributePanel::confirm, 1},
                {InputAction::Escape, &TributePanel::hide, 1},           {InputAction::Left, &TributePanel::decrease, 1},
                {InputAction::Right, &TributePanel::increase, 1},        {InputAction::WheelForward, &TributePanel::decrease, 10},
                {InputAction::WheelBack, &TributePanel::increase, 10}};
    for (const auto& key : keys)
        if (input->isPressed(key.action)) {
            sounds->playEffect(SoundEffect::Confirm);
            for (int i = 0; i < key.times; ++i)
                (this->*key.run)();
            return true;
        }
    // The press itself only makes a sound. Plus and minus act on each frame of the held branch and
    // once more on release, while OK and Cancel act on release alone, so sliding off them before
    // letting go calls them off.
    if (input->leftPressed()) {
        if (slider_->hitTest(x, y) || plus_->hitTest(x, y) || minus_->hitTest(x, y))
            sounds->playEffect(SoundEffect::Confirm);
    } else if (input->leftReleased()) {
        if (ok_->hitTest(x, y)) {
            sounds->playEffect(SoundEffect::Confirm);
            ok_->click();
        } else if (cancel_->hitTest(x, y)) {
            sounds->playEffect(SoundEffect::Confirm);
            cancel_->click();
        } else if (plus_->hitTest(x, y)) {
            plus_->click();
        } else if (minus_->hitTest(x, y)) {
            minus_->click();
        }
    } else if (input->leftHeld()) {
        if (slider_->hitTest(x, y)) {
            slider_->press(x, y, true);
            // Brings amount_ in line with the knob's new place. It only reads the value again, so
            // running it twice for one move gives the same result.
            sliderChanged();
        } else if (plus_->hitTest(x, y)) {
            plus_->click();
        } else if (minus_->hitTest(x, y)) {
            minus_->click();
        }
    }
    return true;
}
