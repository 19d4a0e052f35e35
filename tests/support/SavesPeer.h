// What the save tests read of SavesManager beyond what the game uses: the notice as it stands, the kept image, the side record's name, a slot file's check, a campaign of computers alone, a seam just before a write's rename, the folder and a slot image built as the current slot's save.
#pragma once
#include "game/saves/SavesManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SavesPeer {
    static const SavesManager::SettingsNotice& settingsNotice(const SavesManager& saves) { return saves.notice_; }
    static bool hasLoadedImage(const SavesManager& saves) { return saves.loading_ != nullptr; }
    static std::string sidePath(const SavesManager& saves, uint8_t slot) { return saves.sidePath(slot); }
    static SavesManager::LoadResult checkSlotFile(SavesManager& saves, uint8_t slot) { return saves.checkSlotFile(slot); }
    static void setComputersOnly(SavesManager& saves, bool only) { saves.computersOnly_ = only; }
    // Called in each write once the folder was checked for the last time, just before the new file
    // (by its path in the game) takes its place; empty for none.
    static void beforeRename(std::function<void(const std::string&)> hook) { SavesManager::beforeRename_ = std::move(hook); }
    // The game's folder, below the user's data folder.
    static const std::string& folder(const SavesManager& saves) { return saves.folder_; }
    // The slot image of the campaign as it stands, stamped with the current slot's description
    // (and as a kept copy when asked); false when it does not fit the image.
    static bool buildSlotImage(const SavesManager& saves, uint8_t savingPlayerId, std::vector<uint8_t>& image,
                               bool keptCopy = false)
    {
        return saves.buildImageFor(GameModeSettings::instance()->currentSlot(), savingPlayerId, image, keptCopy);
    }
};
