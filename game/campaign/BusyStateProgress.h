// The busy banner's progress while the computer players take their turns: it counts the players of
// the round, so it sits with the campaign map screen that shows it, above the world.
#pragma once
#include "game/battle/BattleServices.h"

#include <string>

class BusyStateNotifier;
class Player;
class PlayersManager;

// "Processing AI (n/N)..." for the computer player about to play on the services' busy banner,
// dimmed with icon frame 16.
void showAiProgressFor(const BattleServices& services, const Player* player);
// Only the text becomes the progress text for the player.
void showAiProgress(BusyStateNotifier& banner, const PlayersManager& players, const Player* player);
// The progress text: the player's place among the living computer players of the round, and
// their number.
std::wstring aiProgressText(const PlayersManager& players, const Player* player);
