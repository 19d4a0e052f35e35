// The card's words for a save that failed.
#include "game/saves/SaveFailureText.h"

#include "engine/files/RegularFile.h"
#include "engine/text/WideString.h"
#include "game/framework/TextsManager.h"

namespace {

// Turns the result of a failed save or deletion, and the notice of what a change found in the
// folder, into the texts shown on cards. A failure is worded in two passes: the reason is
// formatted first from the problem, file and detail, then set into the sentence for a save or for
// a deletion. A deletion whose slot changed skips the first pass, and notices use neither. Nothing
// is kept between calls; each text is built in a local buffer of this many wide characters and
// returned as a copy.
constexpr size_t kCardLength = 256;

// Why a save or a deletion did not go through, in the words of messages 90 to 101.
std::wstring failureReason(const TextsManager& texts, const SavesManager::SaveResult& result)
{
    using Problem = SavesManager::SaveResult::Problem;
    using TextId::Message;
    // A result that names no file falls back on the slot's own: slot 1 gives "slot1.sav", numbered
    // from 0 as on the disk.
    const std::wstring file =
        Kestra::wideFromUtf8(result.file.empty() ? "slot" + std::to_string(result.slot) + ".sav" : result.file);
    const std::wstring detail = Kestra::wideFromUtf8(result.detail);
    // Starts empty, so a result without a problem gives an empty reason.
    wchar_t reason[kCardLength] = L"";
    // There is no default: a problem added to the enum needs its own case here, or its reason
    // stays empty.
    switch (result.problem) {
    case Problem::None: break;
    case Problem::DiskFull: texts.formatMessage(reason, kCardLength, Message::SaveDiskFull, file.c_str()); break;
    case Problem::NotAllowed: texts.formatMessage(reason, kCardLength, Message::SaveNotAllowed, file.c_str()); break;
    case Problem::InTheWay: texts.formatMessage(reason, kCardLength, Message::SaveInTheWay, file.c_str()); break;
    case Problem::FolderBusy: texts.formatMessage(reason, kCardLength, Message::SaveFolderBusy); break;
    case Problem::NoLock:
        texts.formatMessage(reason, kCardLength, Message::SaveNoLock, file.c_str(), detail.c_str());
        break;
    case Problem::OtherCopySaved:
    case Problem::SlotChanged:
        // Players count slots from 1, so slot 1 is told as 2.
        texts.formatMessage(reason, kCardLength, Message::SaveOtherCopy, int(result.slot) + 1);
        break;
    case Problem::PutBack:
        texts.formatMessage(reason, kCardLength, Message::SavePutBack, file.c_str(), int(result.slot) + 1);
        break;
    case Problem::DoesNotFit: texts.formatMessage(reason, kCardLength, Message::SaveTooLarge); break;
    case Problem::NoSuchSlot:
    case Problem::Failed:
        texts.formatMessage(reason, kCardLength, Message::SaveSystemFailed, file.c_str(), detail.c_str());
        break;
    }
    return reason;
}

}  // namespace

std::wstring saveFailedText(const TextsManager& texts, const SavesManager::SaveResult& result)
{
    const std::wstring reason = failureReason(texts, result);
    wchar_t card[kCardLength] = L"";
    texts.formatMessage(card, kCardLength, TextId::Message::SaveFailed, reason.c_str());
    return card;
}

std::wstring deleteFailedText(const TextsManager& texts, const SavesManager::SaveResult& result)
{
    wchar_t card[kCardLength] = L"";
    // Tested before failureReason, which would word this problem as another copy's save.
    if (result.problem == SavesManager::SaveResult::Problem::SlotChanged)
        texts.formatMessage(card, kCardLength, TextId::Message::DeleteSlotChanged, int(result.slot) + 1);
    else
        texts.formatMessage(card, kCardLength, TextId::Message::DeleteRefused, failureReason(texts, result).c_str());
    return card;
}

std::vector<std::wstring> noticeTexts(const TextsManager& texts, const SavesManager::SettingsNotice& notice)
{
    using TextId::Message;
    auto nameOf = [](const std::string& path) { return Kestra::wideFromUtf8(Kestra::nameOf(path)); };
    std::vector<std::wstring> said;
    wchar_t text[kCardLength] = L"";
    if (!notice.lockKeptAs.empty()) {
        texts.formatMessage(text, kCardLength, Message::LockFileKeptAside, nameOf(notice.lockKeptAs).c_str());
        said.push_back(text);
    }
    // With no kept-aside name to give, only the number of games found is told.
    if (notice.damaged && notice.keptAs.empty()) {
        texts.formatMessage(text, kCardLength, Message::SlotListDamaged, notice.slotsFound);
        said.push_back(text);
    } else if (notice.damaged) {
        texts.formatMessage(text, kCardLength, Message::SlotListKeptAside, nameOf(notice.keptAs).c_str(),
                            notice.slotsFound);
        said.push_back(text);
    }
    return said;
}
