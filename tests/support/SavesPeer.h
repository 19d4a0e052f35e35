// What the save tests read of SavesManager beyond what the game uses: the notice as it stands, the kept image, the side record's name, a slot file's check and a campaign of computers alone.
#pragma once
#include "game/saves/SavesManager.h"

#include <string>

struct SavesPeer {
    static const SavesManager::SettingsNotice& settingsNotice(const SavesManager& saves) { return saves.notice_; }
    static bool hasLoadedImage(const SavesManager& saves) { return saves.loading_ != nullptr; }
    static std::string sidePath(const SavesManager& saves, uint8_t slot) { return saves.sidePath(slot); }
    static SavesManager::LoadResult checkSlotFile(SavesManager& saves, uint8_t slot) { return saves.checkSlotFile(slot); }
    static void setComputersOnly(SavesManager& saves, bool only) { saves.computersOnly_ = only; }
};
