// The busy banner's progress while the computer players take their turns: it counts the players of
// the round, so it sits with the campaign map screen that shows it, above the world.
#pragma once
#include <string>

class BusyStateNotifier;
class Player;

// "Processing AI (n/N)..." for the computer player about to play, dimmed with icon frame 16.
void showAiProgressFor(BusyStateNotifier& banner, const Player* player);
// Only the text becomes the progress text for the player.
void showAiProgress(BusyStateNotifier& banner, const Player* player);
// The progress text: the player's place among the living computer players of the round, and
// their number.
std::wstring aiProgressText(const Player* player);
