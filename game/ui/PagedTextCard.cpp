// The paged text card.
#include "game/ui/PagedTextCard.h"

#include "engine/text/TextStore.h"
#include "engine/text/WideString.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/ShapeSite.h"

namespace {

// Shows a titled text one page at a time inside the modal card dialog, with two arrows and a
// counter. The state is page_: nextPage and previousPage change it, and showPage rewrites the text
// and counter and recolours the arrows. The constructor places the texts around the origin, while
// the arrows get their sprites only in attach. The dialog calls attach before layout, which needs
// the arrow's width.
constexpr uint16_t kArrowFrame = 33;

// Queues each hint in the card dialog.
class HintCardsInTheDialog : public HintCardSink {
public:
    void showHintCard(const wchar_t* title, std::vector<const wchar_t*> pages, bool opaqueBackdrop) override
    {
        // Looked up on each call, so the sink itself holds no state.
        RUSureDialog& dialog = *RUSureDialog::instance();
        dialog.showCard({.card = std::make_unique<PagedTextCard>(dialog.services(), title, std::move(pages)),
                         .opaqueBackdrop = opaqueBackdrop});
    }
};

}  // namespace

HintCardSink& PagedTextCard::hintSink()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static HintCardsInTheDialog sink;
    return sink;
}

PagedTextCard::PagedTextCard(const GameServices& services, std::wstring title, std::vector<const wchar_t*> pages)
    : services_(services), title_(std::move(title)), pages_(std::move(pages)),
      titleText(new Kestra::Graphics2D::String2D()), pageText_(new Kestra::Graphics2D::String2D()),
      counter(new Kestra::Graphics2D::String2D()),
      next(std::make_unique<TexButton>(services_, 0.0f, 0.0f, L"", nullptr)),
      previous(std::make_unique<TexButton>(services_, 0.0f, 0.0f, L"", nullptr))
{
    using namespace Kestra::Graphics2D;
    // With at least one entry, pages_[page_] is valid from the start, when page_ is 0.
    if (pages_.empty())
        pages_.push_back(Kestra::TextStore::emptyText());
    LayersManager& layers = services_.layers;
    Kestra::Font* font = layers.mainFont().get();
    for (String2D* shape : {titleText.get(), pageText_.get(), counter.get()}) {
        shape->setFont(font);
        shape->setColour(255, 255, 255, 255);
    }
    titleText->setText(title_);
    // The page is centred on the origin: a width of 600 and a height of 150 put its top left
    // corner at (-300, -75).
    const float pageWidth = layers.toCameraX(600), pageHeight = layers.toCameraY(150);
    pageText_->setBoxSize(pageWidth, pageHeight);
    pageText_->setPosition(-pageWidth / 2.0f, -pageHeight / 2.0f);
    const float titleHeight = layers.toCameraY(30);
    titleText->setBoxSize(pageWidth, titleHeight);
    // With those sizes and 30 for both the gap and the title's height, the title's top is -75 - 30
    // - 30 = -135, which leaves 30 free above the page.
    titleText->setPosition(-pageWidth / 2.0f, -pageHeight / 2.0f - layers.toCameraY(30) - titleHeight);
    const float counterWidth = layers.toCameraX(50);
    counter->setBoxSize(counterWidth, layers.toCameraY(30));
    // The counter's right edge meets the page's: a width of 50 puts it from 250 to 300, starting
    // at the page's bottom.
    counter->setPosition(pageWidth / 2.0f - counterWidth, pageHeight / 2.0f);
    titleText->setFlags(TextWrap | TextCentre | TextCentreVertically);
    pageText_->setFlags(TextWrap | TextCentre | TextCentreVertically);
    showPage();
}

PagedTextCard::~PagedTextCard() = default;

const wchar_t* PagedTextCard::pageText() const
{
    const wchar_t* text = pages_[page_];
    return text ? text : Kestra::TextStore::emptyText();
}

void PagedTextCard::showPage()
{
    pageText_->setText(pageText());
    wchar_t buffer[16];
    // page_ counts from 0 and the player from 1, so the first of three pages reads "1/3".
    Kestra::formatWide(buffer, 16, L"%d/%d", int(page_ + 1), int(pages_.size()));
    counter->setText(buffer);
    showArrows();
}

void PagedTextCard::showArrows()
{
    // An arrow that has no page to turn to is drawn faded and grey.
    const std::pair<TexButton*, bool> arrows[] = {{previous.get(), page_ > 0}, {next.get(), page_ + 1 < pages_.size()}};
    // On the last of three pages only the previous arrow is bright; with a single page both are
    // faded. Arrows without a face yet are skipped, as the constructor gets here before attach.
    for (const auto& [arrow, turns] : arrows)
        if (SpriteHandle* face = arrow ? arrow->face() : nullptr) {
            if (turns)
                Toolkit::setColour(*face, 255, 255, 255, 255);
            else
                Toolkit::setColour(*face, 110, 110, 110, kSpentArrowAlpha);
        }
}

void PagedTextCard::nextPage()
{
    services_.sounds.playEffect(SoundEffect::Hover);
    if (page_ + 1 < pages_.size())
        ++page_;
    showPage();
}

void PagedTextCard::previousPage()
{
    services_.sounds.playEffect(SoundEffect::Hover);
    // page_ is unsigned, so it must be tested before the decrement or 0 would wrap to a huge
    // index.
    if (page_ > 0)
        --page_;
    showPage();
}

void PagedTextCard::attach(Layer layer)
{
    layer->addChild(titleText.get());
    layer->addChild(pageText_.get());
    layer->addChild(counter.get());
    AtlasesManager& atlases = services_.atlases;
    Kestra::Font* font = services_.layers.mainFont().get();
    previous->attachToGroup(layer, atlases.createSprite(AtlasesManager::kInterface, kArrowFrame, 0), font, 0.7f, 0.7f);
    std::unique_ptr<SpriteHandle> mirrored = atlases.createSprite(AtlasesManager::kInterface, kArrowFrame, 0);
    Kestra::FrameRect& rect = mirrored->node()->textureRect;
    // Swapping the texture's left and right edges draws the frame mirrored. It has to happen
    // before the sprite is handed to the button.
    std::swap(rect.left, rect.right);
    next->attachToGroup(layer, std::move(mirrored), font, 0.7f, 0.7f);
    // The faces are modulated so that the colours set by showArrows take effect.
    for (TexButton* arrow : {previous.get(), next.get()})
        if (SpriteHandle* face = arrow->face())
            Toolkit::modulate(*face);
    // Repeated here because the call made from the constructor came before the arrows had sprites.
    showArrows();
}

void PagedTextCard::detach(Layer layer)
{
    layer->removeChild(titleText.get());
    layer->removeChild(pageText_.get());
    layer->removeChild(counter.get());
    previous->detach();
    next->detach();
}

void PagedTextCard::layout(float, float, float, float)
{
    const float x = pageText_->position().x;
    const float y = titleText->position().y;
    previous->setPosition(x, y);
    // The arrow's right edge lines up with the page's: from x = -300 with an arrow 40 wide, it
    // starts at -300 + 600 - 40 = 260.
    next->setPosition(x + services_.layers.toCameraX(600) - next->width(), y);
}

std::pair<float, float> PagedTextCard::size()
{
    const LayersManager& layers = services_.layers;
    // The 100 above the page's own 150 covers the title, the gap and the counter, at 30 each. The
    // dialog adds its margins and button to this.
    return {layers.toCameraX(600), layers.toCameraY(100) + layers.toCameraY(150)};
}

bool PagedTextCard::onInput()
{
    // A single page leaves Left and Right unused, so the dialog goes on to its own keys. With more
    // pages they are taken even at the ends.
    if (pages_.size() < 2)
        return false;
    GInputManager& input = services_.input;
    if (input.isPressed(InputAction::Right)) {
        nextPage();
        return true;
    }
    if (input.isPressed(InputAction::Left)) {
        previousPage();
        return true;
    }
    return false;
}

bool PagedTextCard::onPointer(float x, float y, bool held)
{
    // The dialog passes held as false for both a press and a release, so leftPressed tells them
    // apart; without it one click would turn two pages.
    if (held || !services_.input.leftPressed())
        return false;
    if (next->hitTest(x, y)) {
        nextPage();
        return true;
    }
    if (previous->hitTest(x, y)) {
        previousPage();
        return true;
    }
    return false;
}
