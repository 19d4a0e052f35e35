// Which of the 25 tutorial hints the player has seen, and whether hints are shown at all.
#pragma once
#include "engine/core/Singleton.h"

#include <bitset>
#include <cstdint>

class TutorialHintsManager : public Kestra::Singleton<TutorialHintsManager> {
public:
    static constexpr unsigned kTopicCount = 25;
    using Flags = std::bitset<kTopicCount>;

    // Every hint unseen, hints enabled.
    TutorialHintsManager() = default;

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
