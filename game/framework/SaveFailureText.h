// The words a card gives for a save that failed: the file at fault and the reason.
#pragma once
#include "game/framework/SavesManager.h"

#include <string>

class TextsManager;

// "The game could not be saved: slot2.sav: the disk is full. ..." (message 75 with its reason).
std::wstring saveFailedText(const TextsManager& texts, const SavesManager::SaveResult& result);
