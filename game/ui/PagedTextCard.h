// The paged text card: a title and a list of pages, one page shown at a time.
#pragma once
#include "engine/core/CountedRef.h"
#include "engine/graphics2d/String2D.h"
#include "game/framework/GameServices.h"
#include "game/ui/RUSureDialogCard.h"
#include "game/ui/TexButton.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HintCardSink;

// The title stands over the page with an arrow at each of its ends (the next arrow is the
// previous one mirrored); the counter "page/count" stands under the page's right end. Pages turn
// with Left and Right (with two pages or more) and with the arrows, each turn with effect 0, and
// do not wrap around.
class PagedTextCard : public RUSureDialogCard {
public:
    // An arrow with no page to turn to (back on the first page, on on the last) is drawn grey at
    // this alpha.
    static constexpr uint8_t kSpentArrowAlpha = 110;

    // The pages are not copied: they must live as long as the card (the text tables keep them).
    // A card needs a page to show, so an empty list becomes one empty page; a null page reads as
    // an empty one.
    PagedTextCard(const GameServices& services, std::wstring title, std::vector<const wchar_t*> pages);
    ~PagedTextCard() override;

    // The tutorial hints' cards, for TutorialHintsManager::setCardSink: each hint queued in the
    // card dialog as a paged card, OK only.
    static HintCardSink& hintSink();

    void attach(Layer layer) override;
    void detach(Layer layer) override;
    bool onPointer(float x, float y, bool held) override;
    bool onInput() override;
    // The arrows at the two ends of the title line; the rectangle is not used.
    void layout(float x, float y, float width, float height) override;
    std::pair<float, float> size() override;

    const std::wstring& title() const { return title_; }
    const std::vector<const wchar_t*>& pages() const { return pages_; }
    size_t pageCount() const { return pages_.size(); }
    // Index of the shown page, from 0.
    size_t page() const { return page_; }
    const wchar_t* pageText() const;

    // One page on or back, with effect 0 even at the ends.
    void nextPage();
    void previousPage();

    Kestra::Graphics2D::String2D* titleShape() const { return titleText.get(); }
    Kestra::Graphics2D::String2D* pageShape() const { return pageText_.get(); }
    Kestra::Graphics2D::String2D* counterShape() const { return counter.get(); }
    TexButton* nextButton() const { return next.get(); }
    TexButton* previousButton() const { return previous.get(); }

private:
    void showPage();
    void showArrows();

    GameServices services_;
    std::wstring title_;
    std::vector<const wchar_t*> pages_;
    size_t page_ = 0;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> titleText;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> pageText_;
    Kestra::CountedRef<Kestra::Graphics2D::String2D> counter;
    std::unique_ptr<TexButton> next;
    std::unique_ptr<TexButton> previous;
};
