// What the save tests read of SavesManager beyond what the game uses: the notice as it stands, the kept image, the side record's name, a slot file's check and bytes, a campaign of computers alone, a seam just before a write's rename, the folder's lock watched, the folder and a slot image built as the current slot's save.
#pragma once
#include "game/saves/FolderChange.h"
#include "game/saves/SavesManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SavesPeer {
    static const SavesManager::SettingsNotice& settingsNotice(const SavesManager& saves) { return saves.notice_; }
    static bool hasLoadedImage(const SavesManager& saves) { return saves.loading_ != nullptr; }
    // Of the slot's two side records, the one holding the record of the slot file on disk; else
    // the one holding anything, else the first.
    static std::string sidePath(SavesManager& saves, uint8_t slot)
    {
        FolderChange unheld(saves.place_);
        std::vector<uint8_t> image;
        unheld.readSlot(slot, image);
        const SavesManager::SideFile side = saves.sideRecordFor(unheld, slot, image);
        return side.path.empty() ? saves.sidePaths(slot)[0] : side.path;
    }
    // What can be told of a slot file before its campaign's map is read, without the folder: a
    // readable regular file of exactly 2,886 bytes, and, when it is stamped, a stamp that holds
    // and names the campaign "settings.sav" gives the slot.
    static SavesManager::LoadResult checkSlotFile(SavesManager& saves, uint8_t slot)
    {
        FolderChange unheld(saves.place_);
        std::vector<uint8_t> image;
        const SavesManager::LoadResult result = unheld.readSlot(slot, image);
        if (result != SavesManager::LoadResult::Ok)
            return result;
        return saves.checkStamp(image, slot) ? SavesManager::LoadResult::Ok : SavesManager::LoadResult::Damaged;
    }
    // The slot file's bytes as they stand on disk; false when it cannot be read whole.
    static bool readSlotFile(SavesManager& saves, uint8_t slot, std::vector<uint8_t>& image)
    {
        FolderChange unheld(saves.place_);
        return unheld.readSlot(slot, image) == SavesManager::LoadResult::Ok;
    }
    static void setComputersOnly(SavesManager& saves, bool only) { saves.computersOnly_ = only; }
    // Called in each write once the folder was checked for the last time, just before the new file
    // (by its path in the game) takes its place; empty for none.
    static void beforeRename(std::function<void(const std::string&)> hook)
    {
        SavesManager::instance()->place_.beforeRename = std::move(hook);
    }
    // Called just before each look of the save folder's lock at its lock file or its folder by
    // their paths; empty for none.
    static void watchLooks(SavesManager& saves, std::function<void(Kestra::FolderLock::Look)> watch)
    {
        saves.place_.lock.watchLooks(std::move(watch));
    }
    // The game's folder, below the user's data folder.
    static const std::string& folder(const SavesManager& saves) { return saves.place_.folder; }
    // The slot image of the campaign as it stands, stamped with the current slot's description
    // (and as a kept copy when asked); false when it does not fit the image.
    static bool buildSlotImage(const SavesManager& saves, uint8_t savingPlayerId, std::vector<uint8_t>& image,
                               bool keptCopy = false)
    {
        return saves.buildImageFor(GameModeSettings::instance()->currentSlot(), savingPlayerId, image, keptCopy);
    }
};
