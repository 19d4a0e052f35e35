// A save of the campaign into a slot and a deletion of one, step by step, and their undo; a continue of a slot's game, step by step.
#include "game/saves/SaveChange.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/files/RegularFile.h"
#include "engine/platform/LogSink.h"

#include <cerrno>
#include <cstring>

using Kestra::Platform::LogStream;
using Kestra::Platform::logf;
using Problem = SaveResult::Problem;

namespace {

// A slot file that could not be read for a reason that says nothing of what it holds (another
// user's, say): nothing is known of the game there, so nothing is moved, written or cleared, and
// the player is told the system's words.
SaveResult cannotReadSlot(const std::string& path, uint8_t slot, int error)
{
    logf(LogStream::Error, "%s cannot be read (%s); it is left as it is\n", path.c_str(), std::strerror(error));
    SaveResult refused = SavesManager::failureOf(path, error);
    refused.slot = slot;
    return refused;
}

}  // namespace

SavesManager::SaveChange::SaveChange(SavesManager& saves, FolderChange& change, uint8_t slot, uint8_t own)
    : saves_(saves), change_(change), settings_(*GameModeSettings::instance()), slot_(slot), own_(own),
      path_(saves.diskPath(saves.slotPath(slot))), shown_(settings_.slot(slot)),
      describedHere_(saves.place_.synced.empty() || GameModeSettings::slotInRecord(saves.place_.synced, slot) != shown_)
{
}

SaveResult SavesManager::SaveChange::refusal(Problem problem, std::string detail) const
{
    SaveResult refused;
    refused.problem = problem;
    refused.slot = slot_;
    refused.file = Kestra::nameOf(path_);
    refused.detail = std::move(detail);
    return refused;
}

SaveResult SavesManager::SaveChange::decide(SaveIntent intent)
{
    const std::vector<uint8_t> list = saves_.settingsOnDisk(change_);
    const GameModeSettings::Slot described = GameModeSettings::slotInRecord(list, slot_);
    saves_.syncSettings(change_, false, nullptr, slot_);
    before_ = settings_.slot(slot_);
    // What stands at the slot's name, read once, and the rule it calls for.
    int unreadable = 0;
    hadSave_ = change_.readSlot(slot_, onDisk_, &unreadable) == LoadResult::Ok;
    if (unreadable != 0)
        return cannotReadSlot(path_, slot_, unreadable);
    SlotStamp stamp;
    const SlotStamp::State stampState = hadSave_ ? SlotStamp::read(onDisk_, stamp) : SlotStamp::State::Damaged;
    facts_.file = hadSave_             ? SaveRules::FileAt::Save
                  : change_.has(path_) ? SaveRules::FileAt::Another
                                       : SaveRules::FileAt::Nothing;
    const std::optional<uint32_t> ownSave = saves_.ownSave(slot_);
    facts_.ownSave = hadSave_ && ownSave && checksumOf(onDisk_) == *ownSave;
    facts_.stamped = stampState == SlotStamp::State::Valid;
    facts_.stampAgreesWithList = facts_.stamped && stamp.slot == described;
    facts_.rebuildFinds = hadSave_ && stampState != SlotStamp::State::Damaged;
    // The slot as the folder holds it: its stamp, else the list.
    const GameModeSettings::Slot held = slotOnDisk(list, slot_, facts_.stamped ? &stamp : nullptr);
    facts_.listedUsed = held.campaignId != GameModeSettings::kNoCampaign;
    facts_.shownIsOnDisk = held == shown_;
    facts_.describedHere = describedHere_;
    facts_.sameCampaign = before_.campaignId != GameModeSettings::kNoCampaign &&
                          (stampState == SlotStamp::State::None ||
                           (facts_.stamped && stamp.slot.campaignId == before_.campaignId));
    // What was read decides only when the folder was held all along.
    if (!change_.keep())
        return change_.refusal(slot_);
    facts_.anotherMayBeSaving = saves_.anotherMayHoldOldLock();
    rule_ = SaveRules::decideSave(facts_, intent.replacingShown);
    if (!SaveRules::refuses(rule_))
        return {};
    logf(LogStream::Error, "Could not save the game: %s holds a game this copy did not save (%s)\n", path_.c_str(),
         SaveRules::nameOf(rule_));
    return refusal(rule_ == SaveRules::SaveRule::RefusePutBack ? Problem::PutBack : Problem::OtherCopySaved);
}

SaveResult SavesManager::SaveChange::build(uint8_t savingPlayerId)
{
    // A save into another slot than the campaign's own is a copy kept by hand.
    const bool keptCopy = own_ < GameModeSettings::kSlotCount && own_ != slot_;
    settings_.commitSlot(slot_);
    settings_.commitSlotHeader(slot_);
    committed_ = true;
    if (!saves_.buildImageFor(slot_, savingPlayerId, image_, keptCopy)) {
        SaveResult refused;
        refused.problem = Problem::DoesNotFit;
        refused.slot = slot_;
        return refused;
    }
    return {};
}

SaveResult SavesManager::SaveChange::keepAside()
{
    if (!SaveRules::keepsAside(rule_))
        return {};
    std::string why;
    keptAside_ = change_.moveAside(path_, ".bak", true, &why);
    if (keptAside_.empty() && !change_.held())
        return change_.refusal(slot_);
    if (keptAside_.empty()) {
        logf(LogStream::Error, "Could not save the game: %s could not be kept aside: %s\n", path_.c_str(), why.c_str());
        return refusal(Problem::InTheWay, why);
    }
    logf(LogStream::Error, "%s was not this campaign's save; it is kept as %s\n", path_.c_str(), keptAside_.c_str());
    return {};
}

SaveResult SavesManager::SaveChange::writeSide()
{
    // The record goes where it cannot take the place of the record of the save on disk: until the
    // slot file is replaced, that save keeps its own beside it. Without its side record the slot
    // loads as a save of before side records does.
    writing_ = true;
    if (!saves_.sideRecord())
        return {};
    const std::vector<uint8_t> side = saves_.sideRecord()->capture(image_);
    sideFile_ = saves_.freeSidePath(slot_, saves_.sideRecordFor(change_, slot_, hadSave_ ? onDisk_ : std::vector<uint8_t>()));
    change_.write(sideFile_, side, &sideWritten_, false);
    if (!change_.held())
        return change_.refusal(slot_);
    if (!sideWritten_)
        logf(LogStream::Error, "%s could not be written; the slot is saved without it\n", sideFile_.c_str());
    return {};
}

SaveResult SavesManager::SaveChange::writeSlot()
{
    return change_.write(saves_.slotPath(slot_), image_, &slotWritten_);
}

SaveResult SavesManager::SaveChange::writeList()
{
    bool replaced = false;
    const SaveResult listSaved = saves_.syncSettings(change_, true, &replaced, slot_);
    if (!replaced)
        return listSaved.problem == Problem::None ? refusal(Problem::Failed) : listSaved;
    return {};
}

SaveResult SavesManager::SaveChange::confirm()
{
    // Both files are in place. Held through the lock file alone, a replacement of it during the save may
    // have let another copy in, whose save then stands; one still holding a lock file replaced since
    // may have checked its hold just before: its save is waited for, then the slot read. One that
    // outlasts the wait may still put its game in the slot: this save is not told saved then.
    if (!saves_.place_.lock.holdsFolder() && !Kestra::waitForReplacements(path_, kLockWaitMs)) {
        logf(LogStream::Error, "Could not save the game: another copy is still replacing %s\n", path_.c_str());
        return refusal(Problem::OtherCopySaved);
    }
    // Its folder moved away or covered since: the save is not where the game finds it, and is
    // undone where it was made.
    if (!change_.keep() && change_.folderReplaced())
        return undo(change_.refusal(slot_));
    std::vector<uint8_t> written;
    const bool slotRead = change_.readSlotAgain(slot_, written) == LoadResult::Ok;
    // The record just written beside the game saved is the slot's own: the other name goes unread.
    if (slotRead && written == image_ && sideWritten_)
        saves_.keepOnlySide(change_, slot_, sideFile_);
    else if (slotRead)
        saves_.keepOnlyOwnSide(change_, slot_, written);
    // Moved away or covered as the record of the save replaced was to go: undone there, as above.
    if (change_.folderReplaced())
        return undo(change_.refusal(slot_));
    saves_.saveBeside(change_);
    if (!slotRead || written != image_) {
        logf(LogStream::Error, "Could not save the game: %s does not hold the game just saved\n", path_.c_str());
        // What the slot holds says who wrote it: a whole save of it, stamped as the game stamps
        // it, that is not the one just written is another copy's, however long anything took.
        SlotStamp stamp;
        if (slotRead && SlotStamp::read(written, stamp) == SlotStamp::State::Valid && stamp.describesGame())
            return refusal(Problem::OtherCopySaved);
        return refusal(Problem::Failed, "the file on disk is not the game saved");
    }
    saves_.setOwnSave(slot_, checksumOf(image_));
    return {};
}

SaveResult SavesManager::SaveChange::undo(SaveResult failed)
{
    failed.slot = slot_;
    if (!committed_)
        return failed;
    // The slot file as it was: its earlier save, or nothing, since its stamp is what the list
    // shows (a file kept aside goes back below).
    // Like every write, the undo's moves and removals are made only with the folder still held:
    // a copy that lost it leaves the folder as another copy may have made it since.
    // The list first (FolderChange::undo): at no moment does it describe a game whose file is gone.
    change_.undo();
    if (slotWritten_) {
        bool restored = true;
        if (keptAside_.empty() && hadSave_)
            restored = change_.write(saves_.slotPath(slot_), onDisk_).problem == Problem::None;
        else if (facts_.file == SaveRules::FileAt::Nothing)
            restored = change_.remove(path_);
        if (!restored)
            logf(LogStream::Error, "%s now holds a save that settings.sav does not describe\n", path_.c_str());
    }
    settings_.setSlot(slot_, before_);
    if (!writing_)
        return failed;
    if (!keptAside_.empty() && !change_.rename(keptAside_, path_))
        logf(LogStream::Error, "%s stays kept as %s\n", path_.c_str(), keptAside_.c_str());
    // The side record this save wrote goes with it: the slot's own record, under the other name,
    // stays beside what stands there again, and nothing beside a slot left empty.
    if (sideWritten_ && !change_.remove(saves_.diskPath(sideFile_)))
        logf(LogStream::Error, "%s could not be removed with the save that wrote it\n", sideFile_.c_str());
    return failed;
}

SavesManager::DeleteChange::DeleteChange(SavesManager& saves, FolderChange& change, uint8_t slot)
    : saves_(saves), change_(change), settings_(*GameModeSettings::instance()), slot_(slot),
      path_(saves.diskPath(saves.slotPath(slot))), shown_(settings_.slot(slot))
{
}

SaveResult SavesManager::DeleteChange::decide()
{
    const std::vector<uint8_t> list = saves_.settingsOnDisk(change_);
    std::vector<uint8_t> image;
    SlotStamp stamp;
    int unreadable = 0;
    const LoadResult read = change_.readSlot(slot_, image, &unreadable);
    if (unreadable != 0)
        return cannotReadSlot(path_, slot_, unreadable);
    const SlotStamp::State stampState = read == LoadResult::Ok ? SlotStamp::read(image, stamp) : SlotStamp::State::Damaged;
    SaveRules::SlotFacts facts;
    facts.file = read == LoadResult::Ok ? SaveRules::FileAt::Save
                 : change_.has(path_)   ? SaveRules::FileAt::Another
                                        : SaveRules::FileAt::Nothing;
    facts.stamped = stampState == SlotStamp::State::Valid;
    facts.rebuildFinds = facts.file == SaveRules::FileAt::Save && stampState != SlotStamp::State::Damaged;
    // Without a list on disk (missing or damaged) the row is checked against the stamp alone.
    const GameModeSettings::Slot onDisk = !list.empty() ? slotOnDisk(list, slot_, facts.stamped ? &stamp : nullptr)
                                          : facts.stamped ? stamp.slot
                                                          : shown_;
    facts.shownIsOnDisk = onDisk == shown_;
    rule_ = SaveRules::decideDelete(facts, shown_.campaignId != GameModeSettings::kNoCampaign);
    if (!change_.keep())
        return change_.refusal(slot_);
    if (rule_ != SaveRules::DeleteRule::RefuseChanged)
        return {};
    logf(LogStream::Error, "%s: not deleted, it holds another game than the one shown (campaign %d, year %u)\n",
         path_.c_str(), onDisk.campaignId, unsigned(onDisk.record.year));
    // The row as the folder has it now.
    saves_.syncSettings(change_, false);
    settings_.setSlot(slot_, onDisk);
    SaveResult refused;
    refused.problem = Problem::SlotChanged;
    refused.slot = slot_;
    return refused;
}

SaveResult SavesManager::DeleteChange::keepAside()
{
    if (rule_ != SaveRules::DeleteRule::MoveAsideSave)
        return {};
    std::string why;
    keptAside_ = change_.moveAside(path_, ".bak", true, &why);
    if (!keptAside_.empty())
        return {};
    if (!change_.held())
        return change_.refusal(slot_);
    logf(LogStream::Error, "%s could not be deleted: %s\n", path_.c_str(), why.c_str());
    SaveResult refused = failureOf(path_, EIO);
    refused.detail = why;
    refused.slot = slot_;
    return refused;
}

SaveResult SavesManager::DeleteChange::writeList()
{
    settings_.clearSlot(slot_);
    ownSave_ = saves_.ownSave(slot_);
    saves_.setOwnSave(slot_, std::nullopt);
    cleared_ = true;
    bool replaced = false;
    SaveResult written = saves_.syncSettings(change_, true, &replaced, slot_);
    if (replaced)
        return {};
    if (written.problem == Problem::None)
        written.problem = Problem::Failed;
    return written;
}

SaveResult SavesManager::DeleteChange::confirm()
{
    // Its folder moved away or covered since: the deletion is not where the game looks, and is
    // undone where it was made.
    if (!change_.keep() && change_.folderReplaced())
        return undo(change_.refusal(slot_));
    if (!keptAside_.empty())
        logf(LogStream::Error, "%s is deleted; the file is kept as %s\n", path_.c_str(), keptAside_.c_str());
    // No later save of the slot has been written yet, so none of its records is taken. They are
    // looked for in the folder the deletion changed; one moved away or covered since its last
    // check is not where the game looks, and the deletion is undone there.
    for (const std::string& side : saves_.sidePaths(slot_)) {
        const std::string path = saves_.diskPath(side);
        if (!change_.has(path) || change_.remove(path))
            continue;
        if (change_.folderReplaced())
            return undo(change_.refusal(slot_));
        logf(LogStream::Error, "%s could not be removed with its deleted slot\n", side.c_str());
    }
    saves_.saveBeside(change_);
    return {};
}

SaveResult SavesManager::DeleteChange::undo(SaveResult failed)
{
    failed.slot = slot_;
    if (!cleared_)
        return failed;
    settings_.setSlot(slot_, shown_);
    saves_.setOwnSave(slot_, ownSave_);
    if (change_.folderReplaced())
        logf(LogStream::Error, "%s is not deleted: its folder was moved away or replaced meanwhile\n", path_.c_str());
    change_.undo();
    if (!keptAside_.empty() && !change_.rename(keptAside_, path_))
        logf(LogStream::Error, "%s stays kept as %s\n", path_.c_str(), keptAside_.c_str());
    return failed;
}

SavesManager::LoadChange::LoadChange(SavesManager& saves, uint8_t slot) : saves_(saves), slot_(slot), change_(saves.place_)
{
    if (saves_.sideRecord())
        saves_.sideRecord()->beginLoad();
}

void SavesManager::LoadChange::take()
{
    hold_.emplace(change_);
}

SavesManager::LoadResult SavesManager::LoadChange::read()
{
    LoadResult result = change_.readSlot(slot_, image_);
    SlotStamp stamp;
    // The description sealed with the image wins over "settings.sav"'s, which a stop between the
    // two writes may have left one save behind; a stamp of another campaign is refused below.
    if (result == LoadResult::Ok && SlotStamp::read(image_, stamp) == SlotStamp::State::Valid &&
        stamp.slot.campaignId == GameModeSettings::instance()->slotCampaignId(slot_))
        saves_.takeStampDescription(slot_, image_);
    if (result == LoadResult::Ok && !saves_.checkImage(image_, slot_))
        result = LoadResult::Damaged;
    if (result != LoadResult::Ok) {
        logf(LogStream::Error, "Could not load %s: %s\n", saves_.slotPath(slot_).c_str(), describe(result));
        return result;
    }
    // The side record is read with the slot; a missing or unreadable one loads the slot alone.
    side_ = saves_.sideRecordFor(change_, slot_, image_);
    return result;
}

void SavesManager::LoadChange::release()
{
    hold_.reset();
}

SavesManager::LoadResult SavesManager::LoadChange::restore(const BeginWithHumans& begin)
{
    if (!campaignImage()->restore(image_, begin, saves_.computersOnly_, saves_.slotPath(slot_)))
        return LoadResult::Damaged;
    saves_.setOwnSave(slot_, checksumOf(image_));
    return LoadResult::Ok;
}

bool SavesManager::LoadChange::keptCopy() const
{
    SlotStamp loaded;
    return SlotStamp::read(image_, loaded) == SlotStamp::State::Valid && loaded.keptCopy;
}

bool SavesManager::LoadChange::finish()
{
    if (!campaignImage() || !campaignImage()->finish(image_))
        return false;
    std::string why;
    if (saves_.sideRecord() && !saves_.sideRecord()->finishLoad(side_.bytes, image_, why))
        logf(LogStream::Error, "%s is left aside: %s; the game goes on from the save alone\n",
             (side_.path.empty() ? saves_.sidePaths(slot_)[0] : side_.path).c_str(), why.c_str());
    return true;
}

void SavesManager::LoadChange::stamp()
{
    saves_.stampLoadedSave(slot_, image_);
}
