// The paged text card: a title and a list of pages, one page shown at a time.
#pragma once
#include "game/ui/RUSureDialogCard.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The title, the page text, the "%d/%d" counter and the two arrow buttons come with the toolkit's
// cards; here are the content and the paging.
class PagedTextCard : public RUSureDialogCard {
public:
    // The pages are not copied: they must live as long as the card (the text tables keep them).
    // A card needs a page to show, so an empty list becomes one empty page; a null page reads as
    // an empty one.
    PagedTextCard(std::wstring title, std::vector<const wchar_t*> pages);

    const std::wstring& title() const { return title_; }
    const std::vector<const wchar_t*>& pages() const { return pages_; }
    size_t pageCount() const { return pages_.size(); }
    // Index of the shown page, from 0.
    size_t page() const { return page_; }
    const wchar_t* pageText() const;

    // One page on or back; neither goes past the ends nor wraps around.
    void nextPage();
    void previousPage();

private:
    std::wstring title_;
    std::vector<const wchar_t*> pages_;
    size_t page_ = 0;
};
