// The battle panels' shared slide, hit test and labels.
#include "game/battle/BattlePanel.h"

#include "game/framework/TextsManager.h"

#include "engine/base/Base.h"
#include "engine/base/Timer.h"
#include "game/battle/BattleGrid.h"
#include "game/battle/BattleUnit.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"

namespace {

// Slides the battle panels between home and a place past the right edge, and keeps their labels in
// step. A slide state set elsewhere is worked off by animate, which shifts the body frame by frame
// until an end method snaps everything into place and returns to Resting. offset_ is the shared
// measure: body, legend and the subclass's elements all stand at home plus it. measure has to run
// before the first slide, since home and the retracted offset come from there.
constexpr uint8_t kBattleBG = 26;
constexpr uint16_t kEstimationsBody = 0;

}  // namespace

PanelColour PanelColour::bySign(int value)
{
    if (value < 0)
        return {255, 0, 0, 255};
    if (value > 0)
        return {0, 200, 0, 255};
    return {};
}

void PanelLabel::create(LayersManager& layers, uint8_t layer, float scale, float boxWidth, float boxHeight, uint32_t flags)
{
    // Goes first because it takes the old text off the layer still held in layer_, which the next
    // line overwrites.
    release();
    layer_ = layer;
    text_ = new Kestra::Graphics2D::String2D();
    text_->setFont(layers.mainFont().get());
    text_->setScale(scale, scale);
    text_->setBoxSize(boxWidth, boxHeight);
    text_->setFlags(flags);
    text_->setColour(255, 255, 255, 255);
    colour_ = {};
    current.clear();
    layers.addShape(layer_, text_.get());
    // The position outlives release, so a moveTo made before create still counts.
    text_->setPosition(px, py);
}

void PanelLabel::release()
{
    if (!text_)
        return;
    // The layers may already be gone at shutdown; the reference is dropped either way.
    if (LayersManager* layers = LayersManager::existing())
        layers->removeShape(layer_, text_.get());
    text_ = nullptr;
}

// A change of colour alone is applied but returns false and leaves the write count as it was. Text
// and colour are remembered even without a shape.
bool PanelLabel::set(const std::wstring& text, PanelColour colour)
{
    bool changed = false;
    if (text != current) {
        current = text;
        ++writes;
        if (text_)
            text_->setText(std::wstring_view(current));
        changed = true;
    }
    if (!(colour == colour_)) {
        colour_ = colour;
        if (text_)
            text_->setColour(colour.r, colour.g, colour.b, colour.a);
    }
    return changed;
}

void PanelLabel::moveTo(float x, float y)
{
    px = x;
    py = y;
    if (text_)
        text_->setPosition(x, y);
}

void PanelLabel::shift(float dx)
{
    moveTo(px + dx, py);
}

void PanelLabel::setVisible(bool visible)
{
    if (text_)
        text_->visible = visible;
}

void BattlePanel::measure()
{
    AtlasesManager* atlases = &services_.atlases;
    LayersManager* layers = &services_.layers;
    const float estimationsWidth = atlases->frameSize(kBattleBG, kEstimationsBody).x;
    tabWidth_ = atlases->frameSize(AtlasesManager::kInterface, kTabFrame).x;
    // Retracted, the body's left edge stands half a tab past the screen's edge: with a tab of 2
    // and a body of 10, home is right - 11 and the offset 12, giving right + 1.
    retractedOffset_ = tabWidth_ + estimationsWidth;
    // The camera's y is 0 in the middle of the screen.
    homeX_ = layers->rightEdge() - estimationsWidth - 0.5f * tabWidth_;
    homeY_ = -layers->toCameraY(300) + layers->designY(40.0f);
}

void BattlePanel::makeBody(uint16_t frame_)
{
    body_ = services_.atlases.createSprite(kBattleBG, frame_, 0);
    bodyWidth_ = body_ ? body_->width() : 0.0f;
    if (body_)
        services_.layers.addSprite(layer_, body_.get());
}

namespace {

// The legend's strip under the figures of a tall body, in pixels of the body.
constexpr float kLegendScale = 0.6f;
constexpr int kLegendMargin = 16, kLegendTop = 374, kLegendHeight = 46;

}  // namespace

void BattlePanel::makeLegend(TextId::Label label)
{
    // Without a body sprite the legend still gets a usable width.
    const float width = bodyWidth_ > 0.0f ? bodyWidth_ : services_.layers.toCameraX(300);
    const float margin = services_.layers.toCameraX(kLegendMargin);
    // The box is divided by the text scale to make up for the shrinking: 300 pixels less two
    // margins of 16 leave 268, passed as about 447 at scale 0.6.
    legend_.create(services_.layers, layer_, kLegendScale, (width - 2.0f * margin) / kLegendScale,
                  services_.layers.toCameraY(kLegendHeight) / kLegendScale,
                  Kestra::Graphics2D::TextWrap | Kestra::Graphics2D::TextCentre | Kestra::Graphics2D::TextCentreVertically);
    const wchar_t* text = services_.texts.labelText(label);
    legend_.set(text ? text : L"");
}

void BattlePanel::placeLegend(float x)
{
    legend_.moveTo(x + services_.layers.toCameraX(kLegendMargin), homeY_ + services_.layers.toCameraY(kLegendTop));
}

void BattlePanel::dropBody()
{
    // The layer was given the raw pointer, so the sprite comes off it before being destroyed.
    if (body_)
        if (LayersManager* layers = LayersManager::existing())
            layers->removeSprite(layer_, body_.get());
    body_.reset();
}

void BattlePanel::placeAt(float offset)
{
    offset_ = offset;
    if (body_)
        body_->moveTo(homeX_ + offset, homeY_);
    layout(offset);
}

// Moves by a difference, so rounding can build up over a slide; placeAt at either end sets exact
// positions again.
void BattlePanel::shift(float dx)
{
    offset_ += dx;
    if (body_)
        body_->moveTo(homeX_ + offset_, homeY_);
    shiftBy(dx);
}

const BattleUnit* BattlePanel::standingOn(const BattleHex* hex)
{
    return hex && hex->unit && hex->unit->men > 0 ? hex->unit : nullptr;
}

bool BattlePanel::sameAsLast(const BattleHex* hovered, const BattleHex* reference)
{
    const BattleUnit* unit = standingOn(hovered);
    const BattleUnit* referenceUnit = standingOn(reference);
    // Only pointers are compared: losses in a unit that still stands go unnoticed until invalidate
    // is called. filledOnce tells a first fill with two null hexes from a repeated one.
    if (filledOnce && hovered == shownHex && reference == shownReference && unit == shownUnit &&
        referenceUnit == shownReferenceUnit)
        return true;
    filledOnce = true;
    shownHex = hovered;
    shownReference = reference;
    shownUnit = unit;
    shownReferenceUnit = referenceUnit;
    return false;
}

void BattlePanel::animate()
{
    const Kestra::Timer* timer = Kestra::getBase()->timer;
    animate(timer ? timer->frameDelta() : 0.0f);
}

void BattlePanel::animate(float milliseconds)
{
    if (slideState == Resting)
        return;
    // A frame of 16 ms moves the panel 0.096 camera units.
    const float step = milliseconds * kSlideSpeed;
    const LayersManager* layers = &services_.layers;
    const float right = layers->rightEdge();
    const float tab = frame.width();
    if (slideState == SlidingIn) {
        // The body leaves to the right; past the edge less the tab, the tab comes in as it goes.
        shift(step);
        const float x = homeX_ + offset_;
        // The tab mirrors the body: with x at right - tab it stands at the edge, just out of view,
        // and with x at right it is fully in.
        if (x > right - tab)
            frame.moveTo(2.0f * right - tab - x, frame.y());
        // A panel already retracted is past the edge, so a further slide in ends on its first
        // frame.
        if (x > right)
            endSlideIn();
        return;
    }
    shift(-step);
    if (frame.x() < right + tab)
        frame.moveTo(frame.x() + step, frame.y());
    // Strictly less, so the body overshoots home slightly before endSlideOut puts it back exactly.
    if (homeX_ + offset_ < homeX_)
        endSlideOut();
}

void BattlePanel::settle()
{
    if (slideState == SlidingIn)
        endSlideIn();
    else if (slideState == SlidingOut)
        endSlideOut();
}

void BattlePanel::endSlideIn()
{
    slideState = Resting;
    retracted = true;
    placeAt(retractedOffset_);
    frame.moveTo(services_.layers.rightEdge() - frame.width(), frame.y());
}

void BattlePanel::endSlideOut()
{
    slideState = Resting;
    retracted = false;
    placeAt(0.0f);
    frame.moveTo(services_.layers.rightEdge(), frame.y());
}

bool BattlePanel::contains(float x, float y) const
{
    if (slideState != Resting)
        return false;
    if (retracted)
        return frame.contains(x, y);
    return body_ && x >= body_->x() && x <= body_->x() + body_->width() && y >= body_->y() &&
           y <= body_->y() + body_->height();
}
