// The busy banner's text while the computer players take their turns: it counts the players of
// the round, so it sits with the campaign map screen that shows it, above the world.
#include "game/ui/BusyStateNotifier.h"

#include "engine/text/WideString.h"
#include "game/framework/AtlasesManager.h"
#include "game/world/PlayersManager.h"

std::wstring BusyStateNotifier::aiProgressText(const Player* player)
{
    const PlayersManager* players = PlayersManager::instance();
    const int living = players->livingAICount();
    // The player who opens the round is the first of it; the count of those left in the round
    // reads 0 for it, which would make it the last but one.
    const int first = players->opensRound(player) ? 1 : living - players->aiPlayersLeftInRound(player) + 1;
    wchar_t buffer[50];
    Kestra::formatWide(buffer, 50, L"Processing AI (%d/%d)...", first, living);
    return buffer;
}

void BusyStateNotifier::showAiProgressFor(const Player* player)
{
    showWithIcon(aiProgressText(player).c_str(),
                 AtlasesManager::instance()->createSprite(AtlasesManager::kInterface, kIconFrame, 0));
    shown = true;
}

void BusyStateNotifier::showAiProgress(const Player* player)
{
    if (text)
        text->setText(aiProgressText(player));
}
