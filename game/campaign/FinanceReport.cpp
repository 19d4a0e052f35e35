// The finance report card.
#include "game/campaign/FinanceReport.h"

#include "game/ui/BasicTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/PlayersManager.h"

#include <memory>
#include <string>

// Fetches the player's finance text and hands it to the dialog as a card; an empty text shows
// nothing, and frameFlag selects the opaque backdrop.
void showFinanceReport(const BattleServices& services, const Player* player, bool frameFlag)
{
    std::wstring text = services.players.financeReportText(player);
    if (text.empty())
        return;
    services.dialog.showCard({.text = std::move(text), .opaqueBackdrop = frameFlag});
}
