// A save, a deletion and a continue of a slot, each a transaction: the folder held, what stands there read once and the rule it calls for, then the writes in their order, or everything undone; a continue restores the campaign once the folder is given back.
#pragma once
#include "game/saves/FolderChange.h"
#include "game/saves/SaveRules.h"
#include "game/saves/SavesManager.h"
#include "game/saves/SlotStamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SavesManager::SaveChange {
public:
    // `change`: the attempt's change of the folder, its hold and reads (asOneChange's).
    // `own`: the campaign's own slot, which the autosave writes (kNoSlot when it has none).
    SaveChange(SavesManager& saves, FolderChange& change, uint8_t slot, uint8_t own);
    SaveChange(const SaveChange&) = delete;
    SaveChange& operator=(const SaveChange&) = delete;

    // Each step answers the save's result so far: done, or why not (then undo). The change is
    // taken first for the slot (FolderChange::take): nothing is written without the folder.
    // The list and the slot's file read (once), and whether this save may replace what is there.
    SaveResult decide(SaveIntent intent);
    // The working copy committed into the slot's description, and the image built from it.
    SaveResult build(uint8_t savingPlayerId);
    // What is not this campaign's save is kept aside, never written over.
    SaveResult keepAside();
    // The side record, under the name the slot file's own record does not take.
    SaveResult writeSide();
    SaveResult writeSlot();
    SaveResult writeList();
    // Told saved only when the slot file holds the game saved; the record of the save replaced goes.
    SaveResult confirm();
    // The slot as it was before the save: its file, the list, its description and its side records.
    SaveResult undo(SaveResult failed);

private:
    SaveResult refusal(SaveResult::Problem problem, std::string detail = {}) const;

    SavesManager& saves_;
    FolderChange& change_;
    GameModeSettings& settings_;
    const uint8_t slot_;
    const uint8_t own_;
    const std::string path_;  // the slot file's path on the disk
    // What this copy showed of the slot, before another copy's saves are read again, and whether
    // it described the slot so itself since it last wrote the settings.
    const GameModeSettings::Slot shown_;
    const bool describedHere_;
    GameModeSettings::Slot before_;  // the description once the list was read again
    std::vector<uint8_t> onDisk_;    // the slot's file as read, when it is a whole save
    bool hadSave_ = false;
    SaveRules::SlotFacts facts_;
    SaveRules::SaveRule rule_ = SaveRules::SaveRule::WriteIntoEmpty;
    std::vector<uint8_t> image_;
    // How far the save got: the description committed, what was kept aside, the writes begun, the
    // side record and the slot file written.
    bool committed_ = false;
    std::string keptAside_;
    bool writing_ = false;
    std::string sideFile_;
    bool sideWritten_ = false;
    bool slotWritten_ = false;
};

class SavesManager::DeleteChange {
public:
    DeleteChange(SavesManager& saves, FolderChange& change, uint8_t slot);
    DeleteChange(const DeleteChange&) = delete;
    DeleteChange& operator=(const DeleteChange&) = delete;

    // The change taken first for the slot (FolderChange::take); then the list and the slot's file
    // read (once): only the game the row showed is deleted.
    SaveResult decide();
    // The save goes aside as "slotN.sav.bak", so that no rebuild of the list brings it back.
    SaveResult keepAside();
    // The slot's description emptied and the list written.
    SaveResult writeList();
    // The deleted game's side records removed, still under this taking of the folder.
    SaveResult confirm();
    // Not deleted: the row keeps its game, the save its place and the list what it was.
    SaveResult undo(SaveResult failed);

private:
    SavesManager& saves_;
    FolderChange& change_;
    GameModeSettings& settings_;
    const uint8_t slot_;
    const std::string path_;
    // What the row showed, before anything of the folder is read again.
    const GameModeSettings::Slot shown_;
    SaveRules::DeleteRule rule_ = SaveRules::DeleteRule::MoveAsideSave;
    std::string keptAside_;
    bool cleared_ = false;
    std::optional<uint32_t> ownSave_;
};

class SavesManager::LoadChange {
public:
    LoadChange(SavesManager& saves, uint8_t slot);
    LoadChange(const LoadChange&) = delete;
    LoadChange& operator=(const LoadChange&) = delete;

    // The folder held while the slot is read: its file and side record as one save left them
    // (when another copy holds it past the wait, they are read all the same).
    void take();
    // The slot file read once, the description sealed with it taken over the list's, the image
    // checked against the campaign, and its side record read.
    LoadResult read();
    // The folder given back: restoring the campaign reads no file.
    void release();
    // The header, the humans (through `begin`), the cities and the armies.
    LoadResult restore(const BeginWithHumans& begin);
    // The computer players and the relations, then the side record handed to its keeper.
    bool finish();
    // Whether the save loaded is stamped as a copy the player saved by hand.
    bool keptCopy() const;
    // A save from before stamps that has loaded whole carries its description from now on.
    void stamp();

private:
    SavesManager& saves_;
    const uint8_t slot_;
    // The continue's own change of the folder: the hold while the slot is read, and those reads.
    FolderChange change_;
    std::optional<FolderChange::Hold> hold_;
    std::vector<uint8_t> image_;
    SideFile side_;
};
