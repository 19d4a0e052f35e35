// The plain text card.
#include "game/ui/BasicTextCard.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"

#include <algorithm>

namespace {

constexpr float kOneLineWidth = 0.75f;
constexpr int kShrinkSteps = 12;
constexpr float kShrinkFactor = 0.85f;

}  // namespace

BasicTextCard::BasicTextCard(const GameServices& services, std::wstring text, Font font)
    : services_(services), content(std::move(text)), font_(font), text_(new Kestra::Graphics2D::String2D())
{
    using namespace Kestra::Graphics2D;
    text_->setColour(255, 255, 255, 255);
    text_->setPosition(0.0f, 0.0f);
    LayersManager& layers = services_.layers;
    text_->setFont((font == SecondFont ? layers.secondFont() : layers.mainFont()).get());
    text_->setText(content);
    text_->setFlags(TextWrap | TextCentre | TextCentreVertically);
    text_->layout();
    const float w = text_->width();
    const float h = text_->height();
    // One line's height, whatever line breaks the text holds.
    const float lineHeight = h / float(std::max<size_t>(1, text_->lines().size()));
    float boxWidth = 2.0f * w;
    float boxHeight = 1.5f * h;
    if (w > kOneLineWidth) {
        // The room the dialog's frame leaves a card between its margins and above its buttons.
        AtlasesManager& atlases = services_.atlases;
        const Kestra::Vec2 frame = atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kDialogFrame);
        const float widest = frame.x - 2.0f * layers.toCameraX(70);
        const float tallest = frame.y - 2.0f * layers.toCameraY(50) -
                              atlases.frameSize(AtlasesManager::kInterface, AtlasesManager::kButtonFrame).y;
        // A notice too long for the frame takes the frame's whole width, then is drawn smaller in
        // it, rather than cut. (Its lines may be many short ones: only a wider box gives fewer.)
        for (int step = 0;; ++step) {
            // About three lines: a column two fifths as wide as the text on one line.
            boxWidth = w / 2.5f;
            if (widest > 0.0f)
                boxWidth = step == 0 ? std::min(boxWidth, widest) : widest / scale_;
            // Wrapping needs a box height, and the layout stops at the box's bottom: a box far taller
            // than any notice shows how many lines the text needs.
            text_->setBoxSize(boxWidth, 1000.0f);
            text_->layout();
            const size_t lines = std::max<size_t>(3, text_->lines().size());
            boxHeight = (float(lines) + 0.5f) * lineHeight;
            if (tallest <= 0.0f || boxHeight * scale_ <= tallest || step == kShrinkSteps)
                break;
            if (step > 0)
                scale_ *= kShrinkFactor;
        }
    }
    text_->setScale(scale_, scale_);
    text_->setBoxSize(boxWidth, boxHeight);
    text_->setPosition(-scale_ * boxWidth / 2.0f, -scale_ * boxHeight / 2.0f);
    text_->layout();
}

BasicTextCard::~BasicTextCard() = default;

void BasicTextCard::attach(Layer layer)
{
    layer->addChild(text_.get());
}

void BasicTextCard::detach(Layer layer)
{
    layer->removeChild(text_.get());
}

std::pair<float, float> BasicTextCard::size()
{
    if (text_->layoutPending())
        text_->layout();
    return {scale_ * text_->width(), scale_ * text_->height()};
}
