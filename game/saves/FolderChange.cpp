// A change of the save folder: the folder held for it, the lock file checked before each write, the reads kept for the change and the writes made under it.
#include "game/saves/SavesManager.h"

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
using SaveResult = SavesManager::SaveResult;
using Problem = SaveResult::Problem;

namespace {

// "settings.sav" is read up to this size: the record is its first 60 bytes.
constexpr size_t kMaxSettingsSize = 64 * 1024;

// Replaces a file of the folder open as `folder` whole, by its name there. `replaced` says whether
// the new file is in the old one's place (even when the folder's sync then failed).
SaveResult replaceDiskFile(int folder, const std::string& path, const uint8_t* bytes, size_t size,
                           bool* replaced = nullptr, const std::function<bool()>& mayReplace = {},
                           const std::function<bool()>& stillMayReplace = {})
{
    if (replaced)
        *replaced = false;
    Kestra::FilesystemManager* fs = Kestra::getBase()->filesystem;
    if (!fs) {
        logf(LogStream::Error, "Could not save %s: no file system\n", path.c_str());
        return SavesManager::failureOf(path, EIO);
    }
    int error = 0;
    if (fs->replaceFileIn(folder, Kestra::nameOf(fs->diskPath(path)), bytes, int32_t(size), replaced, &error,
                          mayReplace, stillMayReplace) != Kestra::FileOk) {
        logf(LogStream::Error, "Could not save %s: %s\n", path.c_str(), std::strerror(error));
        return SavesManager::failureOf(path, error);
    }
    return {};
}

}  // namespace

// What a system error number means to a save.
SaveResult SavesManager::failureOf(const std::string& path, int error)
{
    SaveResult result;
    result.file = Kestra::nameOf(path);
    result.detail = std::strerror(error);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: result.problem = Problem::DiskFull; break;
    case EACCES:
    case EPERM:
    case EROFS: result.problem = Problem::NotAllowed; break;
    case EISDIR:
    case ENOTDIR:
    case ENOTEMPTY:
    case EEXIST:
    case ELOOP: result.problem = Problem::InTheWay; break;
    default: result.problem = Problem::Failed; break;
    }
    return result;
}

SavesManager::FolderHold::FolderHold(SavesManager& saves, FolderChange& change) : saves_(saves), change_(change)
{
    if (change_.depth++ > 0)
        return;
    change_.forgetReads();
    change_.renewed = false;
    change_.begun = false;
    // A folder removed since init is made again (where it can be locked: nothing is made on a
    // file system without locks); one made since (or a folder used without init: the file
    // system's base) gets its lock file now.
    saves_.makeFolder();
    if (!saves_.lock_.joined())
        saves_.lock_.join(saves_.diskPath(saves_.folder_ + kLockFile));
    const auto now = std::chrono::steady_clock::now();
    const int waitMs =
        saves_.lastBusy_ && now - *saves_.lastBusy_ < std::chrono::milliseconds(kBusyRememberedMs) ? 0 : kLockWaitMs;
    change_.state = saves_.lock_.hold(waitMs);
    // The folder the change is made in, as the lock holds it: one replaced at this very moment is
    // not the change's to go on in (it starts over). Opened to be synced; a folder this copy may
    // not read is still one its files are changed in (and, as ever, not synced).
    if (change_.state == Kestra::FolderLock::State::Held) {
        const std::string folder = Kestra::folderOf(saves_.lock_.path());
        change_.folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (change_.folder < 0)
            change_.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        change_.replaced = change_.folder < 0 || !saves_.lock_.holdsOpened(change_.folder);
    }
    if (saves_.lock_.joinedAnew() && !saves_.lock_.holdsFolder())
        saves_.newLockFileAt_ = now;
    if (change_.state == Kestra::FolderLock::State::Busy)
        saves_.lastBusy_ = std::chrono::steady_clock::now();
    else if (change_.state == Kestra::FolderLock::State::Held)
        saves_.lastBusy_.reset();
    if (std::string aside = saves_.lock_.takeKeptAside(); !aside.empty()) {
        logf(LogStream::Error, "%s was not a lock file the game can use; it is kept as %s\n",
             saves_.lock_.path().c_str(), aside.c_str());
        saves_.notice_.lockKeptAs = std::move(aside);
    }
    if (change_.state == Kestra::FolderLock::State::Busy && waitMs > 0)
        logf(LogStream::Error, "Another copy of the game has held %s for %d ms; nothing is written\n",
             saves_.lock_.path().c_str(), waitMs);
    else if (change_.state == Kestra::FolderLock::State::Busy)
        logf(LogStream::Error, "Another copy of the game still holds %s (not waited for again); nothing is written\n",
             saves_.lock_.path().c_str());
    else if (change_.state == Kestra::FolderLock::State::Unavailable)
        logf(LogStream::Error, "%s cannot be locked (%s); nothing is written\n", saves_.lock_.path().c_str(),
             saves_.lock_.problem().c_str());
}

SavesManager::FolderHold::~FolderHold()
{
    if (--change_.depth > 0)
        return;
    change_.forgetReads();
    if (change_.folder >= 0)
        ::close(std::exchange(change_.folder, -1));
    if (change_.state == Kestra::FolderLock::State::Held)
        saves_.lock_.release();
}

bool SavesManager::FolderHold::held() const
{
    return change_.state == Kestra::FolderLock::State::Held;
}

SaveResult SavesManager::lockRefusal(const FolderChange& change, uint8_t slot) const
{
    SaveResult refused;
    refused.file = kLockFile;
    refused.slot = slot;
    if (change.depth > 0 && change.state == Kestra::FolderLock::State::Busy) {
        refused.problem = Problem::FolderBusy;
        return refused;
    }
    refused.problem = Problem::NoLock;
    refused.detail = change.replaced        ? std::string("its folder was moved away or replaced meanwhile")
                     : lock_.problem().empty() ? std::string("the folder is not held")
                                              : lock_.problem();
    return refused;
}

bool SavesManager::folderAtPath(const FolderChange& change) const
{
    struct stat opened {}, there {};
    return change.folder >= 0 && ::fstat(change.folder, &opened) == 0 &&
           ::stat(Kestra::folderOf(lock_.path()).c_str(), &there) == 0 && opened.st_dev == there.st_dev &&
           opened.st_ino == there.st_ino;
}

bool SavesManager::holdsNow(const FolderChange& change) const
{
    if (!change.mayWrite())
        return false;
    if (change.replaced || !folderAtPath(change))
        return change.undoing && lock_.holdsOpened(change.folder);
    return lock_.stillHeld();
}

bool SavesManager::keepHold(FolderChange& change)
{
    if (!change.mayWrite())
        return false;
    // What the change made is in its own folder: one moved away or covered meanwhile keeps it, and
    // the undo puts it back there while this copy holds that folder; nothing goes on in either.
    if (change.replaced || !folderAtPath(change)) {
        if (!change.replaced)
            logf(LogStream::Error, "%s was moved away or replaced while this copy changed it; the change goes no further\n",
                 Kestra::folderOf(lock_.path()).c_str());
        change.replaced = true;
        if (change.undoing)
            return lock_.holdsOpened(change.folder);
        if (!change.begun)
            change.restart = true;
        return false;
    }
    bool renewed = false;
    change.state = lock_.keep(kLockWaitMs, renewed);
    if (renewed) {
        logf(LogStream::Error, "%s was replaced while this copy held it; the folder is held again\n",
             lock_.path().c_str());
        newLockFileAt_ = std::chrono::steady_clock::now();
        // Another copy may have held the folder meanwhile: what it changed counts.
        if (!readsStillHold(change))
            change.renewed = true;
    }
    if (change.state != Kestra::FolderLock::State::Held)
        return false;
    if (change.renewed && !change.begun && !change.undoing) {
        change.restart = true;
        return false;
    }
    return true;
}

bool SavesManager::anotherMayHoldOldLock() const
{
    // Held with the folder itself locked, no copy can be half-way through a change.
    return !lock_.holdsFolder() && newLockFileAt_ &&
           std::chrono::steady_clock::now() - *newLockFileAt_ < std::chrono::milliseconds(kChangeMs);
}

bool SavesManager::readsStillHold(FolderChange& change) const
{
    const std::optional<SettingsRead> settingsBefore = change.settingsRead;
    const auto slotsBefore = change.slotReads;
    change.forgetReads();
    if (settingsBefore) {
        const SettingsRead& now = settingsRead(change);
        if (now.got != settingsBefore->got || now.present != settingsBefore->present || now.bytes != settingsBefore->bytes)
            return false;
    }
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot) {
        std::vector<uint8_t> image;
        if (slotsBefore[slot] &&
            (readSlotFile(change, slot, image) != slotsBefore[slot]->result || image != slotsBefore[slot]->image))
            return false;
    }
    return true;
}

SaveResult SavesManager::writeFile(FolderChange& change, const std::string& path, const std::vector<uint8_t>& bytes,
                                   bool* replaced, bool decides)
{
    bool inPlace = false;
    if (replaced)
        *replaced = false;
    if (!keepHold(change)) {
        logf(LogStream::Error, "%s is not written: the folder is not held\n", path.c_str());
        return lockRefusal(change);
    }
    // Checked again at the last moment, just before the file takes its place.
    // A hold taken again here lets the file follow what was read: the caller writes it anew.
    bool held = true;
    const bool renewedBefore = change.renewed;
    forgetReadOf(change, path);
    SaveResult written = replaceDiskFile(change.folder, path, bytes.data(), bytes.size(), &inPlace, [&] {
        held = keepHold(change) && change.renewed == renewedBefore;
        return held;
    }, [&] {
        const bool still = holdsNow(change);
        if (still && beforeRename_)
            beforeRename_(path);
        return still;
    });
    if (replaced)
        *replaced = inPlace;
    if (!held)
        return lockRefusal(change);
    if (decides && inPlace)
        change.begun = true;
    // In its place, the file is written: a folder that could not be synced (a failing disk, or one
    // this copy may write but not list, which it opened for its path only) only leaves the rename
    // less sure to outlast a crash.
    if (inPlace && !written) {
        logf(LogStream::Error, "%s is written, but its folder could not be synced (%s)\n", path.c_str(),
             written.detail.c_str());
        return {};
    }
    return written;
}

SavesManager::LoadResult SavesManager::readSlotFile(FolderChange& change, uint8_t slot,
                                                   std::vector<uint8_t>& image, int* error) const
{
    image.clear();
    if (error)
        *error = 0;
    if (slot >= GameModeSettings::kSlotCount)
        return LoadResult::NoSuchSlot;
    std::optional<SlotRead>& kept = change.slotReads[slot];
    if (kept && change.mayWrite()) {
        image = kept->image;
        if (error)
            *error = kept->error;
        return kept->result;
    }
    LoadResult result = LoadResult::Ok;
    int why = 0;
    const Kestra::DiskFileResult got = readFolderFile(change, diskPath(slotPath(slot)), kSlotSize, image, nullptr, &why);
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
    if (result == LoadResult::Ok && image.size() != kSlotSize)
        result = LoadResult::WrongSize;
    if (change.mayWrite())
        kept = SlotRead{result, image, why};
    return result;
}

SavesManager::LoadResult SavesManager::readSlotFileAgain(FolderChange& change, uint8_t slot,
                                                        std::vector<uint8_t>& image) const
{
    if (slot < GameModeSettings::kSlotCount)
        change.slotReads[slot].reset();
    return readSlotFile(change, slot, image);
}

std::string SavesManager::moveFileAside(FolderChange& change, const std::string& path, const char* suffix, bool rotate,
                                        std::string* why)
{
    if (!keepHold(change)) {
        if (why)
            *why = "the folder is not held";
        return {};
    }
    forgetReadOf(change, path);
    const std::string name = Kestra::nameOf(path);
    const std::string aside = Kestra::moveAside(change.folder, name, suffix, rotate, why);
    return aside.empty() ? aside : path.substr(0, path.size() - name.size()) + aside;
}

bool SavesManager::renameFile(FolderChange& change, const std::string& from, const std::string& to)
{
    if (!keepHold(change))
        return false;
    forgetReadOf(change, from);
    forgetReadOf(change, to);
    return ::renameat(change.folder, Kestra::nameOf(from).c_str(), change.folder, Kestra::nameOf(to).c_str()) == 0;
}

bool SavesManager::removeFile(FolderChange& change, const std::string& path)
{
    if (!keepHold(change))
        return false;
    forgetReadOf(change, path);
    return ::unlinkat(change.folder, Kestra::nameOf(path).c_str(), 0) == 0;
}

bool SavesManager::makeEmptyFile(FolderChange& change, const std::string& path)
{
    if (!keepHold(change))
        return false;
    forgetReadOf(change, path);
    const int fd = ::openat(change.folder, Kestra::nameOf(path).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void SavesManager::forgetReadOf(FolderChange& change, const std::string& path) const
{
    // What was merged of the reads goes with them, but for the slot the merge left to the change.
    if (path == settingsPath() || path == diskPath(settingsPath())) {
        change.settingsRead.reset();
        change.list.reset();
    }
    for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
        if (path == slotPath(slot) || path == diskPath(slotPath(slot))) {
            change.slotReads[slot].reset();
            if (change.list && change.list->changing != slot)
                change.list.reset();
        }
}

const SavesManager::SettingsRead& SavesManager::settingsRead(FolderChange& change) const
{
    if (change.settingsRead && change.mayWrite())
        return *change.settingsRead;
    SettingsRead read;
    const std::string path = diskPath(settingsPath());
    read.got = readFolderFile(change, path, kMaxSettingsSize, read.bytes, &read.problem, &read.error);
    read.present = read.got != Kestra::DiskFileResult::Missing || somethingInFolder(change, path);
    change.settingsRead = std::move(read);
    return *change.settingsRead;
}

std::vector<uint8_t> SavesManager::settingsOnDisk(FolderChange& change) const
{
    const SettingsRead& read = settingsRead(change);
    if (read.got != Kestra::DiskFileResult::Opened || read.bytes.size() < kMinSettingsSize)
        return {};
    std::vector<uint8_t> bytes = read.bytes;
    bytes.resize(GameModeSettings::kRecordSize, 0);
    return GameModeSettings::recordFault(bytes).empty() ? bytes : std::vector<uint8_t>();
}

bool SavesManager::settingsDamagedOnDisk(FolderChange& change) const
{
    const SettingsRead& read = settingsRead(change);
    if (!read.present || read.unreadable())
        return false;
    if (read.got == Kestra::DiskFileResult::Opened && read.bytes.empty())
        return false;
    // Unreadable, too short or without its marker; a value the game never writes in a record
    // that holds (a campaign set up by a test, say) is left to the start's check.
    if (read.got != Kestra::DiskFileResult::Opened || read.bytes.size() < kMinSettingsSize)
        return true;
    BitReader in(read.bytes.data(), read.bytes.size());
    return in.read(18) != GameModeSettings::kMarker;
}

Kestra::DiskFileResult SavesManager::readFolderFile(const FolderChange& change, const std::string& path,
                                                    size_t maxBytes, std::vector<uint8_t>& bytes,
                                                    std::string* problem, int* error) const
{
    if (change.folder >= 0)
        return Kestra::readRegularFileIn(change.folder, Kestra::nameOf(path), maxBytes, bytes, problem, error);
    return Kestra::readRegularFile(path, maxBytes, bytes, problem, error);
}

bool SavesManager::somethingInFolder(const FolderChange& change, const std::string& path) const
{
    return change.folder >= 0 ? Kestra::somethingIn(change.folder, Kestra::nameOf(path)) : Kestra::somethingAt(path);
}

SavesManager::ListBefore SavesManager::listBefore(FolderChange& change)
{
    const SettingsRead& read = settingsRead(change);
    return {read.present, read.got == Kestra::DiskFileResult::Opened, read.bytes, synced_};
}

void SavesManager::putListBack(FolderChange& change, const ListBefore& before)
{
    // This copy's base goes back with the file: the list it wrote is no longer on the disk.
    synced_ = before.synced;
    const std::string path = diskPath(settingsPath());
    const bool putBack = before.read      ? writeFile(change, settingsPath(), before.bytes, nullptr, false).problem == Problem::None
                         : !before.present ? removeFile(change, path)
                                           : false;
    if (!putBack)
        logf(LogStream::Error, "%s could not be put back as it was before the change\n", path.c_str());
}
