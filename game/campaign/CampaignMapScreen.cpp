// The campaign map screen's verdict.
#include "game/campaign/CampaignMapScreen.h"

void CampaignMapScreen::showCampaignResult(bool victory, int tribeKey, bool timeOver)
{
    if (!pending_)
        pending_ = Result{victory, tribeKey, timeOver};
}

std::optional<CampaignMapScreen::Result> CampaignMapScreen::takeResult()
{
    std::optional<Result> result = pending_;
    pending_.reset();
    return result;
}
