// The finance report card.
#include "game/campaign/FinanceReport.h"

#include "game/ui/BasicTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/PlayersManager.h"

#include <memory>
#include <string>

void showFinanceReport(const Player* player, bool frameFlag)
{
    std::wstring text = PlayersManager::instance()->financeReportText(player);
    if (text.empty())
        return;
    RUSureDialog::instance()->showCard({.text = std::move(text), .opaqueBackdrop = frameFlag});
}
