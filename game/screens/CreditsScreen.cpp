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

// The pool's unit of spacing: enter() sets lines this far apart, each line's box is this high, and
// recycleLine() uses it both as the margin above the top edge and as the gap under the lowest
// line. A change here moves entry() as well.
float CreditsScreen::pitch() const
{
    return services_.layers.designY(30.0f);
}

float CreditsScreen::bandTop() const
{
    return services_.layers.topEdge() + services_.layers.toCameraY(kBandTop);
}

float CreditsScreen::bandBottom() const
{
    return services_.layers.bottomEdge() - services_.layers.toCameraY(kBandBottom);
}

float CreditsScreen::entry() const
{
    return bandBottom() - pitch();
}

// Any drag replaces the normal speed instead of adding to it: a press that has not moved yet gives
// 0.00001, a fifth of kSpeed, and the full drag speed of 10 gives 0.00051, about ten times kSpeed.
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
    const TextsManager* texts = &services_.texts;
    // When the counter reaches the count, the call returns an empty text and starts again, so one
    // blank line parts two passes over the texts. With no texts at all every line is blank.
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
    services_.bottomMenu.setButton3(services_.texts.uiText(TextId::Ui::Back), popsTopScreen(services_.stack));
    services_.bottomMenu.showButton3();
    services_.layers.createLayers(1);
    background_ = services_.atlases.createBackground(kMainBackground, AtlasesManager::kNoVariant);
    services_.layers.setBackground(background_->item(0), background_->item(1));
    const int count = Kestra::getBase()->renderer->height() == 600.0f ? 12 : 15;
    const float x = services_.layers.leftEdge() + services_.layers.designX(kLeftMargin);
    const float mx = services_.layers.toCameraX(kBackingMargin), my = services_.layers.toCameraY(kBackingMargin);
    // The margin draws the backing in at the left and right but lets it stand out above and below
    // the band.
    backing_ = std::make_unique<SpriteHandle>(x + mx, bandTop() - my, services_.layers.rightEdge() - x - 2 * mx,
                                              bandBottom() - bandTop() + 2 * my);
    backing_->material()->colour = kBackingColour;
    services_.layers.addSprite(0, backing_.get());
    for (int i = 0; i < count; ++i) {
        Kestra::CountedRef<Kestra::Graphics2D::String2D> line = new Kestra::Graphics2D::String2D();
        line->setPosition(x, entry() + float(i) * pitch());
        line->setFont(services_.layers.mainFont().get());
        // Alpha 0 here agrees with the 0 stored in the Line below. scrollLine() recolours a line
        // only when its stored alpha changes, so the two must start equal.
        line->setColour(255, 255, 255, 0);
        line->setText(nextLine());
        line->setBoxSize(services_.layers.viewWidth() - services_.layers.designX(kLeftMargin), pitch());
        line->setFlags(Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
        services_.layers.addShape(0, line.get());
        lines_.push_back({line, 0});
    }
}

void CreditsScreen::leave()
{
    // The layer was given the bare pointer, so the sprite is taken off it before backing_ is
    // destroyed.
    if (backing_)
        services_.layers.removeSprite(0, backing_.get());
    backing_.reset();
    background_.reset();
    lines_.clear();
    services_.layers.releaseBackground();
    services_.layers.clearLayers();
    services_.atlases.unload(kMenuMainAtlas);
}

void CreditsScreen::update()
{
    const float t = Kestra::getBase()->timer->frameDelta();
    // All lines move before any is recycled. In a single loop, a recycled line would be measured
    // against neighbours that had not yet moved this frame, and the gap would be off by one
    // frame's step.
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

    const float top = services_.layers.topEdge(), height = services_.layers.viewHeight();
    const float lower = top + 0.6f * height, upper = top + 0.4f * height;
    float alpha = 1.0f;
    // Heights grow downwards. Alpha rises from 0 at entry() to 1 at 60 per cent of the view, and
    // falls from 1 at 40 per cent to 0 at bandTop(); halfway through either fade it is 0.5, stored
    // as 127. The divisions need entry() below lower and bandTop() above upper.
    if (y >= lower)
        alpha = 1.0f - (y - lower) / (entry() - lower);
    else if (y <= upper)
        alpha = (y - bandTop()) / (upper - bandTop());
    // Lines still waiting under entry() come out negative, and so do those above bandTop(); the
    // clamp keeps the conversion to a byte in range.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const uint8_t a = uint8_t(255.0f * alpha);
    if (line.alpha != a) {
        line.alpha = a;
        line.text->setColour(255, 255, 255, a);
    }
}

void CreditsScreen::recycleLine(Line& line)
{
    if (line.text->position().y >= services_.layers.topEdge() - pitch())
        return;
    // Starting one pitch above entry() makes entry() the highest place a line can return to. With
    // entry() at 600 and a pitch of 30, a lowest line at 585 gives 615, while one at 500 gives
    // 600.
    float lowest = entry() - pitch();
    for (const Line& other : lines_)
        if (&other != &line)
            lowest = std::max(lowest, other.text->position().y);
    line.text->setText(nextLine());
    line.text->setPosition(services_.layers.leftEdge() + services_.layers.designX(kLeftMargin), lowest + pitch());
    line.alpha = 0;
    line.text->setColour(255, 255, 255, 0);
}

void CreditsScreen::handleInput()
{
    const GInputManager* input = &services_.input;
    if (input->isPressed(InputAction::Escape)) {
        services_.sounds.playEffect(SoundEffect::Confirm);
        services_.stack.pop(1);
    } else if (input->leftPressed()) {
        if (input->buttonPosition.x > services_.layers.leftEdge() + services_.layers.designX(kLeftMargin)) {
            dragging_ = 1;
            dragStartY_ = input->buttonPosition.y;
            dragSpeed_ = 0.0f;
        }
    } else if (input->leftHeld() && dragging_) {
        // Only downward movement counts, and a third of a camera unit already reaches the limit of
        // 10. Moving 0.1 down gives 3, a speed of 0.00016; moving above the starting point gives
        // 0, the slowest drag.
        dragSpeed_ = std::clamp((input->buttonPosition.y - dragStartY_) * 30.0f, 0.0f, kMaxDragSpeed);
    } else if (input->leftReleased()) {
        // speed() returns to kSpeed at once; dragSpeed_ keeps its last value until the next press
        // clears it.
        dragging_ = 0;
    }
}

void CreditsScreen::render()
{
    renderScreen(services_.layers);
}
