// The words a card gives for a save that failed: the file at fault and the reason.
#pragma once
#include "game/saves/SavesManager.h"

#include <string>

class TextsManager;

// "The game could not be saved: slot2.sav: the disk is full. ..." (message 75 with its reason).
std::wstring saveFailedText(const TextsManager& texts, const SavesManager::SaveResult& result);
// "Slot 2 now holds another game than the one shown: nothing was deleted, ..." (message 99), or
// "The slot could not be deleted: <why>. The saved game is kept." (message 100).
std::wstring deleteFailedText(const TextsManager& texts, const SavesManager::SaveResult& result);
