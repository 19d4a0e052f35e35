// The card's words for a save that failed.
#include "game/framework/SaveFailureText.h"

#include "engine/text/WideString.h"
#include "game/framework/TextsManager.h"

namespace {

// Builds the text in two passes through buffers of this many wide characters: the problem picks
// and fills a reason, then the general failure message wraps that reason.
constexpr size_t kCardLength = 256;

}  // namespace

std::wstring saveFailedText(const TextsManager& texts, const SavesManager::SaveResult& result)
{
    using Problem = SavesManager::SaveResult::Problem;
    using TextId::Message;
    // An empty file name is replaced by one made from the slot number unchanged, so slot 2 gives
    // "slot2.sav".
    const std::wstring file =
        Kestra::wideFromUtf8(result.file.empty() ? "slot" + std::to_string(result.slot) + ".sav" : result.file);
    const std::wstring detail = Kestra::wideFromUtf8(result.detail);
    // Starts as an empty string, so Problem::None still gives the outer message a terminated
    // reason.
    wchar_t reason[kCardLength] = L"";
    switch (result.problem) {
    case Problem::None: break;
    case Problem::DiskFull: texts.formatMessage(reason, kCardLength, Message::SaveDiskFull, file.c_str()); break;
    case Problem::NotAllowed: texts.formatMessage(reason, kCardLength, Message::SaveNotAllowed, file.c_str()); break;
    case Problem::InTheWay: texts.formatMessage(reason, kCardLength, Message::SaveInTheWay, file.c_str()); break;
    case Problem::FolderBusy: texts.formatMessage(reason, kCardLength, Message::SaveFolderBusy); break;
    case Problem::OtherCopySaved:
        // The slot is counted from one here, unlike in the file name: slot 2 is passed as 3.
        texts.formatMessage(reason, kCardLength, Message::SaveOtherCopy, int(result.slot) + 1);
        break;
    case Problem::DoesNotFit: texts.formatMessage(reason, kCardLength, Message::SaveTooLarge); break;
    case Problem::NoSuchSlot:
    case Problem::Failed:
        texts.formatMessage(reason, kCardLength, Message::SaveSystemFailed, file.c_str(), detail.c_str());
        break;
    }
    wchar_t card[kCardLength] = L"";
    texts.formatMessage(card, kCardLength, Message::SaveFailed, static_cast<const wchar_t*>(reason));
    // The returned string copies the characters up to the terminator, so it outlives this local
    // buffer.
    return card;
}
