// What became of a save, a deletion or a read of a slot, as the game and its cards are told.
#pragma once
#include "game/framework/GameModeSettings.h"

#include <cstdint>
#include <string>

// What became of a save: done, or why not and which file was at fault.
struct SaveResult {
    enum class Problem {
        None,
        NoSuchSlot,      // a slot number above 5
        DoesNotFit,      // the campaign does not fit the slot's image (said on stderr)
        FolderBusy,      // another copy of the game held the folder for longer than the wait
        NoLock,          // the folder could not be locked ("saves.lock", why in `detail`): nothing is written
        OtherCopySaved,  // the slot holds a game another copy saved, which this save would replace
        PutBack,         // the slot's file is a save the list does not describe (an older file put back)
        SlotChanged,     // a deletion: the slot holds another game than the one shown
        DiskFull,
        NotAllowed,      // the folder or the file may not be written
        InTheWay,        // a folder or another thing that is not a file stands at the file's name
        Failed,          // another failure of the system's, in `detail`
    };
    Problem problem = Problem::None;
    std::string file;    // the file at fault, by its name in the game's folder ("slot1.sav")
    std::string detail;  // the system's words
    uint8_t slot = 0;
    // Options and hints that could not be written yet: they are kept and go with the next write.
    bool pending = false;
    // Where the campaign goes on after the save (the slot its autosave writes): the slot saved,
    // or for a Save-menu copy the campaign's own; after a save that did not go through, the slot
    // it had. The screen that saved applies it (GameModeSettings::setCurrentSlot).
    uint8_t campaignSlot = GameModeSettings::kNoSlot;
    explicit operator bool() const { return problem == Problem::None; }
};
// A save the player asked for knowing what it replaces.
struct SaveIntent {
    // The player agreed to replace the game the slot showed (the menu's "Replace?"): a game
    // another copy saved there since is still not replaced.
    bool replacingShown = false;
};

// What became of a read of a slot's file.
enum class LoadResult {
    Ok,
    NoSuchSlot,   // a slot number above 5
    Missing,      // no slot file
    WrongSize,    // not exactly 2,886 bytes
    Unreadable,   // the file could not be read
    Damaged,      // a record of the image does not fit the campaign being loaded
};

// What a system error number means to a change of the folder's file at `path`.
SaveResult failureOf(const std::string& path, int error);
