// A change of the save folder: the hold taken for it and kept before each file change, the reads kept for it, the file changes it makes in the folder it opened, and the list its undo puts back.
#pragma once
#include "engine/files/FolderLock.h"
#include "engine/files/RegularFile.h"
#include "game/framework/GameModeSettings.h"
#include "game/saves/SaveFolder.h"
#include "game/saves/SaveResult.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Owned by the transaction that makes it (the save service makes one per attempt) and handed to
// each of its steps; nothing of it outlives the change. What lasts between changes (the lock, when
// another copy was last found busy, the list as last synced) is the folder's (SaveFolder).
class FolderChange {
public:
    explicit FolderChange(SaveFolder& place) : place_(place) {}
    ~FolderChange();
    FolderChange(const FolderChange&) = delete;
    FolderChange& operator=(const FolderChange&) = delete;

    // The folder held for the change, from its construction to its end: the first taking waits
    // (at most kLockWaitMs; not at all within kBusyRememberedMs of a taking that found the folder
    // busy) and says on stderr when it could not hold the folder; a taking inside it neither waits
    // nor releases, and shares its answer. Reading goes on without the folder; writing does not.
    // It also takes what the lock kept aside from the lock file's place into the notice.
    class Hold {
    public:
        explicit Hold(FolderChange& change);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        FolderChange& change_;
    };
    // The change of a slot held for its whole length (released with the change): NoSuchSlot for a
    // slot above 5, the refusal when the folder is not held, else done.
    SaveResult take(uint8_t slot);

    // The one question: whether the change may go on writing, the folder held for it and no check
    // of the hold since refusing it (the folder not held, no longer at the game's path, or the
    // change to start over).
    bool held() const;
    // The one check of the hold, before each change of a file of the folder (the file changes
    // below make it) and before a decision counts: the folder is still held through the lock file
    // at its path. When that file was replaced, the hold is taken again on the new one and what was
    // read is read again; when another copy changed it meanwhile, a change not yet begun on the disk
    // is refused and starts over (toStartOver), though its undo goes on. The change's own folder no
    // longer at the game's path (folderReplaced), it goes no further there (a change not yet begun
    // starts over in the folder there now), and only its undo goes on in it, for as long as this
    // copy holds it. False when it may not go on.
    bool keep();
    // The refusal of a write without the folder held: "saves.lock", busy or why it cannot be
    // locked; the change's slot with it.
    SaveResult refusal(uint8_t slot = 0) const;
    // The change is to start over (asOneChange); a write of the list within it clears that, the
    // change being that write's to start over.
    bool toStartOver() const { return restart_; }
    void clearStartOver() { restart_ = false; }
    // The hold was taken again during the change and another copy had changed what it read.
    bool renewed() const { return renewed_; }
    // The change's own folder is no longer the one at the game's path (moved away, or covered by a
    // mount): what it made there is undone there.
    bool folderReplaced() const { return replaced_; }

    // Whether a file could not be read for a reason that says nothing of what it holds (its name
    // too long for the system, a permission, a failing disk, a folder on its path that leads round
    // in a loop): `got` and the system's error number, as read() answers them.
    static bool cannotBeRead(Kestra::DiskFileResult got, int error)
    {
        return got == Kestra::DiskFileResult::Unreadable && error != 0;
    }
    // "settings.sav" as read from the disk: what the read found, the bytes and the system's words.
    struct SettingsRead {
        Kestra::DiskFileResult got = Kestra::DiskFileResult::Missing;
        std::vector<uint8_t> bytes;
        std::string problem;
        // The system's error number when it could not be read, else 0.
        int error = 0;
        // Something stands at its name (a link to nothing reads as missing).
        bool present = false;
        // It could not be read (cannotBeRead): no damage, and nothing to write over.
        bool unreadable() const { return cannotBeRead(got, error); }
    };
    // The reads, each within the change's own folder once it holds it (wherever that folder stands
    // now), by its path otherwise; paths are the disk's. With the folder held, "settings.sav" and
    // each slot file are read once for the whole change: no other copy writes them then, and this
    // copy's own changes of them go through the file changes below, which drop the read.
    const SettingsRead& settings();
    // A whole slot file. `error`: the system's error number when it could not be read for a reason
    // that says nothing of what it holds (cannotBeRead), else 0.
    LoadResult readSlot(uint8_t slot, std::vector<uint8_t>& image, int* error = nullptr);
    // The same from the disk, whatever was read before: another copy may have written it since.
    LoadResult readSlotAgain(uint8_t slot, std::vector<uint8_t>& image);
    // A link at the file's own name that leads round in a loop is no file of the game's (as a link
    // to nothing is not): NotAFile, with no error number.
    Kestra::DiskFileResult read(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                std::string* problem = nullptr, int* error = nullptr) const;
    // Whether anything stands at the file's name; whether no regular file is behind it (nothing, a
    // link to nothing, a folder, a pipe or a device; one that cannot be looked at now is there).
    bool has(const std::string& path) const;
    bool noFileBehind(const std::string& path) const;

    // The file changes: each first checks the hold (keep) and changes nothing when refused, and
    // forgets what the change read of the files it touches, so that no read outlives a change.
    // Paths are the game's or the disk's. Replaces a file whole (`replaced`: whether the new file
    // is in the old one's place; once it is, the write is done, even when the folder could not be
    // synced then, which is logged). A write that `decides` the change (the slot file of a save)
    // marks it as begun on the disk.
    SaveResult write(const std::string& path, const std::vector<uint8_t>& bytes, bool* replaced = nullptr,
                     bool decides = true);
    // A move aside answers the new name (empty when nothing moved, `why` then says why); the rest
    // whether it was done.
    std::string moveAside(const std::string& path, const char* suffix, bool rotate = false, std::string* why = nullptr);
    bool rename(const std::string& from, const std::string& to);
    bool remove(const std::string& path);
    // A new, empty file, only where nothing stands (never through a link).
    bool makeEmpty(const std::string& path);
    // The undo begins: from now on the file changes go on in the change's own folder for as long as
    // this copy holds it, wherever it stands, and "settings.sav", once the change put it in place,
    // is put back as it was before (and this copy's base for merging it with it).
    void undo();

    // The list as syncSettings last merged it with the folder's, made of the reads above and
    // forgotten with them; what this copy held then, and the slot it left to the change.
    struct MergedList {
        GameModeSettings::Merge merge;
        GameModeSettings::SlotsAndHints held;
        int changing = -1;
    };
    std::optional<MergedList> merged;

private:
    struct SlotRead {
        LoadResult result = LoadResult::Missing;
        std::vector<uint8_t> image;
        int error = 0;
    };
    // "settings.sav" as the change found it before it first put it in place.
    struct ListBefore {
        bool present = false;
        bool read = false;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> synced;
    };
    // "settings.sav" as it stands when `path` names it and the change has not changed it yet.
    std::optional<ListBefore> listAsItStands(const std::string& path);
    // The folder taken at the change's first hold, given back at its last.
    void takeFolder();
    void giveBack();
    // Whether the folder was taken for the change (whatever the checks since found).
    bool taken() const { return depth_ > 0 && state_ == Kestra::FolderLock::State::Held; }
    // Whether the change's folder is the one at the game's path.
    bool atPath() const;
    // The check just before a file takes its place, at once, without taking anything again.
    bool stillHeld() const;
    // Whether "settings.sav" and the slot files the change read are still as it read them; they
    // are read again.
    bool readsStillHold();
    void forgetReads();
    void forgetReadOf(const std::string& path);

    SaveFolder& place_;
    // How many holds are open in the change, and what the first found.
    int depth_ = 0;
    Kestra::FolderLock::State state_ = Kestra::FolderLock::State::Unavailable;
    // The change of a slot's own hold (take).
    std::optional<Hold> slotHold_;
    // The hold was taken again and another copy had changed what the change read; the change has
    // begun on the disk; the change is to start over; the change is being undone.
    bool renewed_ = false;
    bool begun_ = false;
    bool restart_ = false;
    bool undoing_ = false;
    // The game's folder as the change opened it once it held it (closed with the hold): every file
    // the change reads or changes, it does in this folder by name, wherever the folder stands.
    int folder_ = -1;
    // The folder at the game's path is no longer the change's.
    bool replaced_ = false;
    std::optional<SettingsRead> settingsRead_;
    std::array<std::optional<SlotRead>, GameModeSettings::kSlotCount> slotReads_{};
    std::optional<ListBefore> listBefore_;
};
