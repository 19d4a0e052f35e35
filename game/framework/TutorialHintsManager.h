// Which of the 25 tutorial hints the player has seen, whether hints are shown at all, and showing
// a hint as a paged card.
#pragma once
#include "engine/core/Singleton.h"
#include "generated/TextIds.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

// Shows a hint to the player: its title over its pages as a card with OK only (the card dialog's
// paged card in the game, registered when the game is made).
class HintCardSink {
public:
    virtual ~HintCardSink() = default;
    virtual void showHintCard(const wchar_t* title, std::vector<const wchar_t*> pages, bool opaqueBackdrop) = 0;
};

class TutorialHintsManager : public Kestra::Singleton<TutorialHintsManager> {
public:
    static constexpr unsigned kTopicCount = 25;
    using Flags = std::bitset<kTopicCount>;

    // Every hint unseen, hints enabled.
    TutorialHintsManager() = default;

    // Shows the hint when it was not shown before and hints are enabled.
    void showOnce(unsigned topic, bool opaqueBackdrop);
    void showOnce(TextId::Tutorial topic, bool opaqueBackdrop) { showOnce(unsigned(topic), opaqueBackdrop); }
    // Marks the hint shown (telling the seen listener when it was not) and queues a paged card with
    // the topic's title and pages, OK only, whether or not hints are enabled (through the card
    // sink; none without one). A topic without pages gives its title over one empty page; topics
    // above 24 are ignored.
    void show(unsigned topic, bool opaqueBackdrop);
    // Where every hint's card goes from now on, whichever manager is made.
    static void setCardSink(HintCardSink* sink);
    // Called each time a hint is newly marked shown (the game writes its settings then), whichever
    // manager is made; none when empty.
    static void setSeenListener(std::function<void()> listener);

    bool wasShown(unsigned topic) const { return topic < kTopicCount && shown_[topic]; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    Flags shownFlags() const { return shown_; }
    void setShownFlags(Flags flags) { shown_ = flags; }
    // Marks every hint unseen.
    void resetAll() { shown_.reset(); }

private:
    Flags shown_;
    bool enabled_ = true;
};
