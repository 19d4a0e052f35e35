// Tutorial hints.
#include "game/framework/TutorialHintsManager.h"

#include "engine/platform/LogSink.h"
#include "game/framework/TextsManager.h"

namespace {

HintCardSink* cardSink = nullptr;

}  // namespace

void TutorialHintsManager::setCardSink(HintCardSink* sink)
{
    cardSink = sink;
}

void TutorialHintsManager::showOnce(unsigned topic, bool opaqueBackdrop)
{
    if (topic < kTopicCount && !shown_[topic] && enabled_)
        show(topic, opaqueBackdrop);
}

void TutorialHintsManager::show(unsigned topic, bool opaqueBackdrop)
{
    if (topic >= kTopicCount)
        return;
    shown_[topic] = true;
    const TextsManager* texts = TextsManager::instance();
    std::vector<const wchar_t*> pages = texts->tutorialPages(uint8_t(topic));
    if (pages.empty())
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error,
                               "Tutorial hint %u has no pages: its card shows one empty page\n", topic);
    const wchar_t* title = texts->tutorialTitle(uint8_t(topic));
    if (cardSink)
        cardSink->showHintCard(title ? title : L"", std::move(pages), opaqueBackdrop);
}
