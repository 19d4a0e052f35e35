// The paged text card.
#include "game/ui/PagedTextCard.h"

#include "engine/text/TextStore.h"

PagedTextCard::PagedTextCard(std::wstring title, std::vector<const wchar_t*> pages)
    : title_(std::move(title)), pages_(std::move(pages))
{
    if (pages_.empty())
        pages_.push_back(Kestra::TextStore::emptyText());
}

const wchar_t* PagedTextCard::pageText() const
{
    const wchar_t* text = pages_[page_];
    return text ? text : Kestra::TextStore::emptyText();
}

void PagedTextCard::nextPage()
{
    if (page_ + 1 < pages_.size())
        ++page_;
}

void PagedTextCard::previousPage()
{
    if (page_ > 0)
        --page_;
}
