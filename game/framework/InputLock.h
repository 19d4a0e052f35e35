// The flag that keeps the player's input from the screens while the game plays on its own.
#pragma once

// While true, Game::update passes no input to the context menu, the bottom bar or the top screen
// (the card dialog still gets it). Battle and campaign-map code set it while the player must wait.
extern bool inputLocked;
