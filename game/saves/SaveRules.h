// The rules a save and a deletion decide by, from what the transaction read of the slot: named, and free of files so that a table of cases holds them.
#pragma once
#include <cstdint>

namespace SaveRules {

// What stands at a slot's file name.
enum class FileAt : uint8_t {
    Nothing,
    Save,     // a readable regular file of a slot image's size
    Another,  // anything else: a file of another size, an unreadable one, a folder, a pipe
};

// What one transaction read of the slot a save or a deletion is for.
struct SlotFacts {
    FileAt file = FileAt::Nothing;
    // The file is the one this copy last saved or loaded there (by its checksum).
    bool ownSave = false;
    // The file carries a stamp that holds; and that stamp describes the slot as "settings.sav"
    // on disk does.
    bool stamped = false;
    bool stampAgreesWithList = false;
    // A rebuild of the list would find the file again: a save whose stamp holds, or one from
    // before stamps.
    bool rebuildFinds = false;
    // The folder holds a game in the slot: the file's stamp describes one, or "settings.sav" on
    // disk lists the slot used (a save from before stamps).
    bool listedUsed = false;
    // What this copy shows of the slot is what the folder holds now (the stamp, else the list).
    bool shownIsOnDisk = false;
    // This copy described the slot so itself since it last read "settings.sav" (a campaign begun
    // in a slot it shows empty).
    bool describedHere = false;
    // Another copy may be half-way through a save of the folder (its slot file written, its list
    // not yet): the lock file this copy took replaced the one it had, which that copy may hold.
    bool anotherMayBeSaving = false;
    // The file is a save of the campaign this copy shows in the slot (its stamp names it, or it
    // has none); never so for a slot shown empty.
    bool sameCampaign = false;
};

enum class SaveRule : uint8_t {
    WriteOverOwn,        // the file is this copy's last save or load there
    WriteIntoEmpty,      // nothing at the slot's name
    KeepAsideNotASave,   // something that is no save stands there: kept as "slotN.sav.bak"
    RefuseSavedByAnotherCopy,  // a save another copy wrote with the list, never shown here
    RefusePutBack,             // a save the list does not describe (an older file put back): never blamed on a
                               // copy unless one may be half-way through saving it
    WriteOverShown,      // the save the player agreed to replace, still the one shown
    KeepAsideOther,      // a file of another campaign, or one the list shows empty: kept aside
    WriteOverSame,       // an earlier save of this campaign the list describes
};
// `replacingShown`: the player agreed to replace the game shown in the slot.
SaveRule decideSave(const SlotFacts& facts, bool replacingShown);
bool refuses(SaveRule rule);
bool keepsAside(SaveRule rule);
const char* nameOf(SaveRule rule);

enum class DeleteRule : uint8_t {
    NothingShown,     // the slot is shown empty: nothing to delete
    RefuseChanged,    // the slot holds another game than the one shown: nothing deleted, the row shown afresh
    MoveAsideSave,    // the shown save is moved aside as "slotN.sav.bak", so that no rebuild lists it again
    ClearListOnly,    // no save at the slot's name (or something no rebuild takes): only the list changes
};
// `shownUsed`: the row showed a game.
DeleteRule decideDelete(const SlotFacts& facts, bool shownUsed);
const char* nameOf(DeleteRule rule);

}  // namespace SaveRules
