// A change of the save folder: the folder held for it, the lock file checked before each file change, the reads kept for the change, the file changes made in the folder it opened, and the list put back by its undo.
#include "game/saves/FolderChange.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"
#include "engine/platform/LogSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;
using Problem = SaveResult::Problem;
using LockState = Kestra::FolderLock::State;

namespace {

// "settings.sav" is read up to this size: the record is its first 60 bytes.
constexpr size_t kMaxSettingsSize = 64 * 1024;

}  // namespace

FolderChange::~FolderChange()
{
    slotHold_.reset();
}

FolderChange::Hold::Hold(FolderChange& change) : change_(change)
{
    if (change_.depth_++ == 0)
        change_.takeFolder();
}

FolderChange::Hold::~Hold()
{
    if (--change_.depth_ == 0)
        change_.giveBack();
}

void FolderChange::takeFolder()
{
    SaveFolder& place = place_;
    forgetReads();
    renewed_ = false;
    begun_ = false;
    // A folder removed since init is made again (where it can be locked: nothing is made on a
    // file system without locks); one made since (or a folder used without init: the file
    // system's base) gets its lock file now.
    place.makeFolder();
    if (!place.lock.joined())
        place.lock.join(SaveFolder::diskPath(place.folder + SaveFolder::kLockFile));
    const auto now = std::chrono::steady_clock::now();
    const int waitMs =
        place.lastBusy && now - *place.lastBusy < std::chrono::milliseconds(SaveFolder::kBusyRememberedMs) ? 0 : SaveFolder::kLockWaitMs;
    state_ = place.lock.hold(waitMs);
    // The folder the change is made in, as the lock holds it: one replaced at this very moment is
    // not the change's to go on in (it starts over). Opened to be synced; a folder this copy may
    // not read is still one its files are changed in (and, as ever, not synced).
    if (state_ == LockState::Held) {
        const std::string folder = Kestra::folderOf(place.lock.path());
        folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0)
            folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        replaced_ = folder_ < 0 || !place.lock.holdsOpened(folder_);
        restart_ = restart_ || replaced_;
    }
    if (place.lock.joinedAnew() && !place.lock.holdsFolder())
        place.newLockFileAt = now;
    if (state_ == LockState::Busy)
        place.lastBusy = std::chrono::steady_clock::now();
    else if (state_ == LockState::Held)
        place.lastBusy.reset();
    if (std::string aside = place.lock.takeKeptAside(); !aside.empty()) {
        logf(LogStream::Error, "%s was not a lock file the game can use; it is kept as %s\n",
             place.lock.path().c_str(), aside.c_str());
        place.lockKeptAs = std::move(aside);
    }
    if (state_ == LockState::Busy && waitMs > 0)
        logf(LogStream::Error, "Another copy of the game has held %s for %d ms; nothing is written\n",
             place.lock.path().c_str(), waitMs);
    else if (state_ == LockState::Busy)
        logf(LogStream::Error, "Another copy of the game still holds %s (not waited for again); nothing is written\n",
             place.lock.path().c_str());
    else if (state_ == LockState::Unavailable)
        logf(LogStream::Error, "%s cannot be locked (%s); nothing is written\n", place.lock.path().c_str(),
             place.lock.problem().c_str());
}

void FolderChange::giveBack()
{
    forgetReads();
    if (folder_ >= 0)
        ::close(std::exchange(folder_, -1));
    if (state_ == LockState::Held)
        place_.lock.release();
}

SaveResult FolderChange::take(uint8_t slot)
{
    if (slot >= GameModeSettings::kSlotCount) {
        logf(LogStream::Error, "There is no slot %u\n", unsigned(slot));
        SaveResult refused;
        refused.problem = Problem::NoSuchSlot;
        refused.slot = slot;
        return refused;
    }
    slotHold_.emplace(*this);
    return held() ? SaveResult() : refusal(slot);
}

bool FolderChange::held() const
{
    return taken() && !restart_ && !replaced_;
}

SaveResult FolderChange::refusal(uint8_t slot) const
{
    SaveResult refused;
    refused.file = SaveFolder::kLockFile;
    refused.slot = slot;
    if (depth_ > 0 && state_ == LockState::Busy) {
        refused.problem = Problem::FolderBusy;
        return refused;
    }
    refused.problem = Problem::NoLock;
    const Kestra::FolderLock& lock = place_.lock;
    refused.detail = replaced_                ? std::string("its folder was moved away or replaced meanwhile")
                     : lock.problem().empty() ? std::string("the folder is not held")
                                              : lock.problem();
    return refused;
}

bool FolderChange::atPath() const
{
    return place_.lock.folderAtPath(folder_);
}

bool FolderChange::stillHeld() const
{
    if (!taken())
        return false;
    if (replaced_ || !atPath())
        return undoing_ && place_.lock.holdsOpened(folder_);
    return place_.lock.stillHeld();
}

bool FolderChange::keep()
{
    if (!taken())
        return false;
    Kestra::FolderLock& lock = place_.lock;
    // What the change made is in its own folder: one moved away or covered meanwhile (found here or
    // by the lock's own looks, which never move the hold to the folder there now) keeps it, and the
    // undo puts it back there while this copy holds that folder; nothing goes on in either.
    bool renewed = false;
    const LockState kept = replaced_ || !atPath() ? LockState::Moved : lock.keep(SaveFolder::kLockWaitMs, renewed);
    if (kept == LockState::Moved) {
        if (!replaced_)
            logf(LogStream::Error, "%s was moved away or replaced while this copy changed it; the change goes no further\n",
                 Kestra::folderOf(lock.path()).c_str());
        replaced_ = true;
        if (undoing_)
            return lock.holdsOpened(folder_);
        if (!begun_)
            restart_ = true;
        return false;
    }
    state_ = kept;
    if (renewed) {
        logf(LogStream::Error, "%s was replaced while this copy held it; the folder is held again\n", lock.path().c_str());
        place_.newLockFileAt = std::chrono::steady_clock::now();
        // Another copy may have held the folder meanwhile: what it changed counts.
        if (!readsStillHold())
            renewed_ = true;
    }
    if (state_ != LockState::Held)
        return false;
    if (renewed_ && !begun_ && !undoing_) {
        restart_ = true;
        return false;
    }
    return true;
}

bool FolderChange::readsStillHold()
{
    const std::optional<SettingsRead> settingsBefore = settingsRead_;
    const auto slotsBefore = slotReads_;
    forgetReads();
    if (settingsBefore) {
        const SettingsRead& now = settings();
        if (now.got != settingsBefore->got || now.present != settingsBefore->present || now.bytes != settingsBefore->bytes)
            return false;
    }
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
        std::vector<uint8_t> image;
        if (slotsBefore[slot] && (readSlot(slot, image) != slotsBefore[slot]->result || image != slotsBefore[slot]->image))
            return false;
    }
    return true;
}

void FolderChange::forgetReads()
{
    settingsRead_.reset();
    slotReads_ = {};
    merged.reset();
}

void FolderChange::forgetReadOf(const std::string& path)
{
    // What was merged of the reads goes with them, but for the slot the merge left to the change.
    if (path == place_.settingsPath() || path == SaveFolder::diskPath(place_.settingsPath())) {
        settingsRead_.reset();
        merged.reset();
    }
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
        if (path == place_.slotPath(slot) || path == SaveFolder::diskPath(place_.slotPath(slot))) {
            slotReads_[slot].reset();
            if (merged && merged->changing != slot)
                merged.reset();
        }
}

const FolderChange::SettingsRead& FolderChange::settings()
{
    if (settingsRead_ && held())
        return *settingsRead_;
    SettingsRead read;
    const std::string path = SaveFolder::diskPath(place_.settingsPath());
    read.got = this->read(path, kMaxSettingsSize, read.bytes, &read.problem, &read.error);
    read.present = read.got != Kestra::DiskFileResult::Missing || has(path);
    settingsRead_ = std::move(read);
    return *settingsRead_;
}

LoadResult FolderChange::readSlot(uint8_t slot, std::vector<uint8_t>& image, int* error)
{
    image.clear();
    if (error)
        *error = 0;
    if (slot >= GameModeSettings::kSlotCount)
        return LoadResult::NoSuchSlot;
    std::optional<SlotRead>& kept = slotReads_[slot];
    if (kept && held()) {
        image = kept->image;
        if (error)
            *error = kept->error;
        return kept->result;
    }
    LoadResult result = LoadResult::Ok;
    int why = 0;
    const Kestra::DiskFileResult got = read(SaveFolder::diskPath(place_.slotPath(slot)), SaveFolder::kSlotSize, image, nullptr, &why);
    // A reason that says nothing of what the file holds (a permission, say) is kept to be told.
    if (!cannotBeRead(got, why))
        why = 0;
    if (error)
        *error = why;
    switch (got) {
    case Kestra::DiskFileResult::Opened: break;
    case Kestra::DiskFileResult::Missing: result = LoadResult::Missing; break;
    case Kestra::DiskFileResult::TooLarge: result = LoadResult::WrongSize; break;
    case Kestra::DiskFileResult::NotAFile:
    case Kestra::DiskFileResult::Unreadable: result = LoadResult::Unreadable; break;
    }
    if (result == LoadResult::Ok && image.size() != SaveFolder::kSlotSize)
        result = LoadResult::WrongSize;
    if (held())
        kept = SlotRead{result, image, why};
    return result;
}

LoadResult FolderChange::readSlotAgain(uint8_t slot, std::vector<uint8_t>& image)
{
    if (slot < GameModeSettings::kSlotCount)
        slotReads_[slot].reset();
    return readSlot(slot, image);
}

Kestra::DiskFileResult FolderChange::read(const std::string& path, size_t maxBytes,
                                                        std::vector<uint8_t>& bytes, std::string* problem,
                                                        int* error) const
{
    int why = 0;
    const int in = folder_ >= 0 ? folder_ : AT_FDCWD;
    const std::string name = folder_ >= 0 ? Kestra::nameOf(path) : path;
    Kestra::DiskFileResult got = Kestra::readRegularFileIn(in, name, maxBytes, bytes, problem, &why);
    struct stat atName {};
    if (got == Kestra::DiskFileResult::Unreadable && why == ELOOP &&
        ::fstatat(in, name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(atName.st_mode)) {
        got = Kestra::DiskFileResult::NotAFile;
        why = 0;
    }
    if (error)
        *error = why;
    return got;
}

bool FolderChange::has(const std::string& path) const
{
    return folder_ >= 0 ? Kestra::somethingIn(folder_, Kestra::nameOf(path)) : Kestra::somethingAt(path);
}

bool FolderChange::noFileBehind(const std::string& path) const
{
    // What a link leads to counts.
    struct stat behind {};
    const int looked = folder_ >= 0 ? ::fstatat(folder_, Kestra::nameOf(path).c_str(), &behind, 0)
                                    : ::stat(path.c_str(), &behind);
    return looked != 0 ? errno == ENOENT || errno == ENOTDIR || errno == ELOOP : !S_ISREG(behind.st_mode);
}

SaveResult FolderChange::write(const std::string& path, const std::vector<uint8_t>& bytes,
                                             bool* replaced, bool decides)
{
    if (replaced)
        *replaced = false;
    if (!keep()) {
        logf(LogStream::Error, "%s is not written: the folder is not held\n", path.c_str());
        return refusal();
    }
    Kestra::FilesystemManager* fs = Kestra::getBase()->filesystem;
    if (!fs) {
        logf(LogStream::Error, "Could not save %s: no file system\n", path.c_str());
        return failureOf(path, EIO);
    }
    // The list as it stands, for the undo to put back, until the change first puts it in place.
    std::optional<ListBefore> before = listAsItStands(path);
    // Checked again at the last moment, just before the file takes its place.
    // A hold taken again here lets the file follow what was read: the caller writes it anew.
    bool held = true;
    const bool renewedBefore = renewed_;
    forgetReadOf(path);
    bool inPlace = false;
    int error = 0;
    const bool done = fs->replaceFileIn(folder_, Kestra::nameOf(fs->diskPath(path)), bytes.data(),
                                        int32_t(bytes.size()), &inPlace, &error,
                                        [&] {
                                            held = keep() && renewed_ == renewedBefore;
                                            return held;
                                        },
                                        [&] {
                                            const bool still = stillHeld();
                                            if (still && place_.beforeRename)
                                                place_.beforeRename(path);
                                            return still;
                                        }) == Kestra::FileOk;
    if (!done)
        logf(LogStream::Error, "Could not save %s: %s\n", path.c_str(), std::strerror(error));
    if (replaced)
        *replaced = inPlace;
    if (!held)
        return refusal();
    if (!inPlace)
        return failureOf(path, error);
    if (decides)
        begun_ = true;
    if (before)
        listBefore_ = std::move(before);
    // In its place, the file is written: a folder that could not be synced (a failing disk, or one
    // this copy may write but not list, which it opened for its path only) only leaves the rename
    // less sure to outlast a crash.
    if (!done)
        logf(LogStream::Error, "%s is written, but its folder could not be synced (%s)\n", path.c_str(),
             std::strerror(error));
    return {};
}

std::string FolderChange::moveAside(const std::string& path, const char* suffix, bool rotate,
                                                  std::string* why)
{
    if (!keep()) {
        if (why)
            *why = "the folder is not held";
        return {};
    }
    std::optional<ListBefore> before = listAsItStands(path);
    forgetReadOf(path);
    const std::string name = Kestra::nameOf(path);
    const std::string aside = Kestra::moveAside(folder_, name, suffix, rotate, why);
    if (!aside.empty() && before)
        listBefore_ = std::move(before);
    return aside.empty() ? aside : path.substr(0, path.size() - name.size()) + aside;
}

bool FolderChange::rename(const std::string& from, const std::string& to)
{
    if (!keep())
        return false;
    forgetReadOf(from);
    forgetReadOf(to);
    return ::renameat(folder_, Kestra::nameOf(from).c_str(), folder_, Kestra::nameOf(to).c_str()) == 0;
}

bool FolderChange::remove(const std::string& path)
{
    if (!keep())
        return false;
    forgetReadOf(path);
    return ::unlinkat(folder_, Kestra::nameOf(path).c_str(), 0) == 0;
}

bool FolderChange::makeEmpty(const std::string& path)
{
    if (!keep())
        return false;
    forgetReadOf(path);
    const int fd = ::openat(folder_, Kestra::nameOf(path).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<FolderChange::ListBefore> FolderChange::listAsItStands(const std::string& path)
{
    if (listBefore_ || undoing_ || (path != place_.settingsPath() && path != SaveFolder::diskPath(place_.settingsPath())))
        return std::nullopt;
    const SettingsRead& read = settings();
    return ListBefore{read.present, read.got == Kestra::DiskFileResult::Opened, read.bytes, place_.synced};
}

void FolderChange::undo()
{
    undoing_ = true;
    if (!listBefore_)
        return;
    // This copy's base goes back with the file: the list it wrote is no longer on the disk.
    const ListBefore before = std::move(*listBefore_);
    listBefore_.reset();
    place_.synced = before.synced;
    const std::string path = SaveFolder::diskPath(place_.settingsPath());
    const bool putBack = before.read      ? write(path, before.bytes, nullptr, false).problem == Problem::None
                         : !before.present ? remove(path)
                                           : false;
    if (!putBack)
        logf(LogStream::Error, "%s could not be put back as it was before the change\n", path.c_str());
}
