// The credits screen.
#include "game/screens/CreditsScreen.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "engine/graphics2d/TextLayout.h"
#include "engine/render/Renderer.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ScreenRenders.h"
#include "game/ui/BottomMenu.h"

#include <algorithm>

namespace {

constexpr uint8_t kMainBackground = 6;
constexpr uint8_t kMenuMainAtlas = 39;
constexpr float kLeftMargin = 180.0f;
// The backing behind the lines: dark and half see-through, a little wider and higher than the band.
constexpr Kestra::ColourRGBA kBackingColour{20, 16, 12, 170};
constexpr int kBackingMargin = 12;

}  // namespace

CreditsScreen::~CreditsScreen() = default;

float CreditsScreen::pitch() const
{
    return layers().designY(30.0f);
}

float CreditsScreen::bandTop() const
{
    return layers().topEdge() + layers().toCameraY(kBandTop);
}

float CreditsScreen::bandBottom() const
{
    return layers().bottomEdge() - layers().toCameraY(kBandBottom);
}

float CreditsScreen::speed() const
{
    return dragging_ ? dragSpeed_ * kDragSpeedUnit + kSlowestDragSpeed : kSpeed;
}

void CreditsScreen::create()
{
    dragSpeed_ = 0.0f;
    lineCounter_ = 0;
    dragging_ = 0;
}

const wchar_t* CreditsScreen::nextLine()
{
    const TextsManager* texts = TextsManager::instance();
    if (lineCounter_ < texts->creditsCount()) {
        const wchar_t* text = texts->creditsLine(lineCounter_);
        ++lineCounter_;
        return text ? text : L"";
    }
    lineCounter_ = 0;
    return L"";
}

void CreditsScreen::enter()
{
    BottomMenu::instance()->setButton3(TextsManager::instance()->uiText(49), popTopScreen);
    BottomMenu::instance()->showButton3();
    layers().createLayers(1);
    background_ = AtlasesManager::instance()->createBackground(kMainBackground, AtlasesManager::kNoVariant);
    layers().setBackground(background_->item(0), background_->item(1));
    const int count = Kestra::getBase()->renderer->height() == 600.0f ? 12 : 15;
    const float x = layers().leftEdge() + layers().designX(kLeftMargin);
    const float mx = layers().toCameraX(kBackingMargin), my = layers().toCameraY(kBackingMargin);
    backing_ = std::make_unique<SpriteHandle>(x + mx, bandTop() - my, layers().rightEdge() - x - 2 * mx,
                                              bandBottom() - bandTop() + 2 * my);
    backing_->material()->colour = kBackingColour;
    layers().addSprite(0, backing_.get());
    for (int i = 0; i < count; ++i) {
        Kestra::CountedRef<Kestra::Graphics2D::String2D> line = new Kestra::Graphics2D::String2D();
        line->setPosition(x, layers().bottomEdge() + float(i) * pitch());
        line->setFont(layers().mainFont().get());
        line->setColour(255, 255, 255, 0);
        line->setText(nextLine());
        line->setBoxSize(layers().viewWidth() - layers().designX(kLeftMargin), pitch());
        line->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
        layers().addShape(0, line.get());
        lines_.push_back({line, 0});
    }
}

void CreditsScreen::leave()
{
    if (backing_)
        layers().removeSprite(0, backing_.get());
    backing_.reset();
    background_.reset();
    lines_.clear();
    layers().releaseBackground();
    layers().clearLayers();
    AtlasesManager::instance()->unload(kMenuMainAtlas);
}

void CreditsScreen::update()
{
    const float t = Kestra::getBase()->timer->frameDelta();
    for (auto& line : lines_)
        scrollLine(t, line);
    for (auto& line : lines_)
        recycleLine(line);
}

void CreditsScreen::scrollLine(float t, Line& line)
{
    const float x = line.text->position().x;
    const float y = line.text->position().y - speed() * t;
    line.text->setPosition(x, y);

    const float top = layers().topEdge(), height = layers().viewHeight();
    const float lower = top + 0.6f * height, upper = top + 0.4f * height;
    float alpha = 1.0f;
    if (y >= lower)
        alpha = 1.0f - (y - lower) / (bandBottom() - lower);
    else if (y <= upper)
        alpha = (y - bandTop()) / (upper - bandTop());
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const uint8_t a = uint8_t(255.0f * alpha);
    if (line.alpha != a) {
        line.alpha = a;
        line.text->setColour(255, 255, 255, a);
    }
}

void CreditsScreen::recycleLine(Line& line)
{
    if (line.text->position().y >= layers().topEdge() - pitch())
        return;
    float lowest = layers().bottomEdge() - pitch();
    for (const Line& other : lines_)
        if (&other != &line)
            lowest = std::max(lowest, other.text->position().y);
    line.text->setText(nextLine());
    line.text->setPosition(layers().leftEdge() + layers().designX(kLeftMargin), lowest + pitch());
    line.alpha = 0;
    line.text->setColour(255, 255, 255, 0);
}

void CreditsScreen::handleInput()
{
    const GInputManager* input = GInputManager::instance();
    if (input->isPressed(InputAction::Escape)) {
        SoundsManager::instance()->playEffect(SoundEffect::Confirm);
        GameStateStack::instance()->pop(1);
    } else if (input->leftPressed()) {
        if (input->buttonPosition.x > layers().leftEdge() + layers().designX(kLeftMargin)) {
            dragging_ = 1;
            dragStartY_ = input->buttonPosition.y;
            dragSpeed_ = 0.0f;
        }
    } else if (input->leftHeld() && dragging_) {
        dragSpeed_ = std::clamp((input->buttonPosition.y - dragStartY_) * 30.0f, 0.0f, kMaxDragSpeed);
    } else if (input->leftReleased()) {
        dragging_ = 0;
    }
}

void CreditsScreen::render()
{
    renderScreen();
}
