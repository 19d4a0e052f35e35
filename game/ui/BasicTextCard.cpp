// The plain text card.
#include "game/ui/BasicTextCard.h"

#include "game/framework/AtlasesManager.h"
#include "game/framework/LayersManager.h"

#include <algorithm>

namespace {

constexpr float kOneLineWidth = 0.75f;
constexpr uint16_t kBoxFrame = 53;

}  // namespace

BasicTextCard::BasicTextCard(std::wstring text, Font font)
    : content(std::move(text)), font_(font), text_(new Kestra::Graphics2D::String2D())
{
    using namespace Kestra::Graphics2D;
    text_->setColour(255, 255, 255, 255);
    text_->setPosition(0.0f, 0.0f);
    LayersManager* layers = LayersManager::instance();
    text_->setFont((font == SecondFont ? layers->secondFont() : layers->mainFont()).get());
    text_->setText(content);
    text_->setFlags(TextWrap | TextCentre | TextCentreVertically);
    text_->layout();
    const float w = text_->width();
    const float h = text_->height();
    float boxWidth = 2.0f * w;
    float boxHeight = 1.5f * h;
    if (w > kOneLineWidth) {
        // The widest text the dialog's frame holds between its margins.
        const float frame = AtlasesManager::instance()->frameSize(AtlasesManager::kInterface, kBoxFrame).x;
        const float widest = frame - 2.0f * layers->toCameraX(70);
        boxWidth = w / 2.5f;
        if (widest > 0.0f)
            boxWidth = std::min(boxWidth, widest);
        // Wrapped without a height, the text shows how many lines it needs.
        text_->setBoxSize(boxWidth, 0.0f);
        text_->layout();
        const size_t lines = std::max<size_t>(3, text_->lines().size());
        boxHeight = (float(lines) + 0.5f) * h;
    }
    text_->setBoxSize(boxWidth, boxHeight);
    text_->setPosition(-boxWidth / 2.0f, -boxHeight / 2.0f);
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
    return {text_->width(), text_->height()};
}
