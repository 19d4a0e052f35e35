// The campaign map screen as the campaign world reaches it so far: it takes the campaign's verdict
// (the result cards that show it come with the screen's turn loop).
#pragma once
#include "game/world/CampaignRules.h"

#include <optional>

class CampaignMapScreen : public CampaignResultSink {
public:
    struct Result {
        bool victory = false;
        int tribeKey = 55;
        bool timeOver = false;
        bool operator==(const Result&) const = default;
    };

    // Keeps the verdict for the result cards; the first verdict stands until it is taken.
    void showCampaignResult(bool victory, int tribeKey, bool timeOver) override;
    const std::optional<Result>& pendingResult() const { return pending_; }
    std::optional<Result> takeResult();

private:
    std::optional<Result> pending_;
};
