// Tutorial hints.
#include "game/framework/TutorialHintsManager.h"

#include "engine/platform/LogSink.h"
#include "game/framework/TextsManager.h"

#include <utility>

namespace {

// Not owned, and shared by every manager; while null, show still marks the hint but no card
// appears.
HintCardSink* cardSink = nullptr;

std::function<void()>& seenListener()
{
    // A local static is built on first use, so a listener may be set while other static objects
    // are still being built.
    static std::function<void()> listener;
    return listener;
}

}  // namespace

void TutorialHintsManager::setCardSink(HintCardSink* sink)
{
    cardSink = sink;
}

void TutorialHintsManager::setSeenListener(std::function<void()> listener)
{
    seenListener() = std::move(listener);
}

void TutorialHintsManager::showOnce(unsigned topic, bool opaqueBackdrop)
{
    // The bound is tested first, since shown_[topic] is undefined for a topic past the last.
    if (topic < kTopicCount && !shown_[topic] && enabled_)
        show(topic, opaqueBackdrop);
}

void TutorialHintsManager::show(unsigned topic, bool opaqueBackdrop)
{
    if (topic >= kTopicCount)
        return;
    const bool seenBefore = shown_[topic];
    // Set before the listener is called, so that a listener reading shownFlags already finds this
    // hint in them.
    shown_[topic] = true;
    if (!seenBefore && seenListener())
        seenListener()();
    const TextsManager* texts = TextsManager::instance();
    std::vector<const wchar_t*> pages = texts->tutorialPages(uint8_t(topic));
    if (pages.empty())
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "Tutorial hint %u has no pages: its card shows one empty page\n", topic);
    const wchar_t* title = texts->tutorialTitle(uint8_t(topic));
    if (cardSink)
        cardSink->showHintCard(title ? title : L"", std::move(pages), opaqueBackdrop);
}
