// The busy banner's text while the computer players take their turns: it counts the players of
// the round, so it sits with the campaign map screen that shows it, above the world.
#include "game/campaign/BusyStateProgress.h"

#include "engine/text/WideString.h"
#include "game/framework/AtlasesManager.h"
#include "game/ui/BusyStateNotifier.h"
#include "game/world/PlayersManager.h"

std::wstring aiProgressText(const PlayersManager& players, const Player* player)
{
    const int living = players.livingAICount();
    // The player who opens the round is the first of it; the count of those left in the round
    // reads 0 for it, which would make it the last but one.
    const int first = players.opensRound(player) ? 1 : living - players.aiPlayersLeftInRound(player) + 1;
    wchar_t buffer[50];
    Kestra::formatWide(buffer, 50, L"Processing AI (%d/%d)...", first, living);
    return buffer;
}

void showAiProgressFor(const BattleServices& services, const Player* player)
{
    BusyStateNotifier& banner = services.busy;
    banner.showWithIcon(aiProgressText(services.players, player).c_str(),
                        services.atlases.createSprite(AtlasesManager::kInterface, BusyStateNotifier::kIconFrame, 0));
    banner.shown = true;
}

void showAiProgress(BusyStateNotifier& banner, const PlayersManager& players, const Player* player)
{
    if (banner.text)
        banner.text->setText(aiProgressText(players, player));
}
