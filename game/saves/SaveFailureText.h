// The words a card gives for a save that failed (the file at fault and the reason) and for what a change found in the folder.
#pragma once
#include "game/saves/SavesManager.h"

#include <string>
#include <vector>

class TextsManager;

// "The game could not be saved: slot2.sav: the disk is full. ..." (message 75 with its reason).
std::wstring saveFailedText(const TextsManager& texts, const SavesManager::SaveResult& result);
// "Slot 2 now holds another game than the one shown: nothing was deleted, ..." (message 99), or
// "The slot could not be deleted: <why>. The saved game is kept." (message 100).
std::wstring deleteFailedText(const TextsManager& texts, const SavesManager::SaveResult& result);
// What the player is told of a notice, one text a card: what stood at "saves.lock" kept aside
// (message 96), and a damaged "settings.sav", kept aside or not, with the saved games found again
// (messages 76 and 77).
std::vector<std::wstring> noticeTexts(const TextsManager& texts, const SavesManager::SettingsNotice& notice);
