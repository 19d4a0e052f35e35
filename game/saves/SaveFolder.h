// The save folder as every change of it shares it: the lock, the game's folder, what the last changes found, and the list as this copy last synced it.
#pragma once
#include "engine/files/FolderLock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Held by the save service for its whole life and handed to each change of the folder
// (FolderChange), which keeps nothing of its own beyond its end.
struct SaveFolder {
    // The file every copy of the game running on the folder locks; never written.
    static constexpr const char* kLockFile = "saves.lock";
    static constexpr const char* kSettingsFile = "settings.sav";
    // A slot file's size.
    static constexpr size_t kSlotSize = 2886;
    // How long a taking of the folder waits for another copy of the game to finish with it: the
    // main thread waits, so no longer than the window may stand still.
    static constexpr int kLockWaitMs = 500;
    // A taking of the folder that comes this soon after one that found another copy busy with
    // it tries once, without waiting again: the window has just stood still for it.
    static constexpr int kBusyRememberedMs = 1000;

    Kestra::FolderLock lock;
    // The game's folder as the game names its files, ending in '/' (empty: the file system's base).
    std::string folder;
    // When a taking last found another copy busy with the folder; empty once one held it since.
    std::optional<std::chrono::steady_clock::time_point> lastBusy;
    // When this copy last joined a lock file that replaced the one it had open (at a taking, or
    // before a write under one): a copy still holding the old one may be half-way through a change.
    std::optional<std::chrono::steady_clock::time_point> newLockFileAt;
    // Where the lock last kept aside what stood at its file's place, for the player to be told.
    std::string lockKeptAs;
    // The settings record as this copy last read or wrote "settings.sav" (the base of what it
    // changed since); empty before the first read.
    std::vector<uint8_t> synced;
    // Called in each write once the folder was checked for the last time, just before the new file
    // (by its path in the game) takes its place: a test's, empty in the game.
    std::function<void(const std::string&)> beforeRename;

    std::string settingsPath() const { return folder + kSettingsFile; }
    std::string slotPath(uint8_t slot) const { return folder + "slot" + std::to_string(unsigned(slot)) + ".sav"; }
    // A path of the game's as the disk has it.
    static std::string diskPath(const std::string& path);
    // The game's folder made when missing, unless no file could be locked there: before the
    // folder is held, nothing is changed on a file system without locks.
    void makeFolder() const;
};
