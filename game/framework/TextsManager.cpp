// The game's localized texts.
#include "game/framework/TextsManager.h"

#include "engine/base/Base.h"
#include "engine/files/FilesystemManager.h"
#include "engine/platform/LogSink.h"
#include "engine/text/Language.h"
#include "engine/text/WideString.h"
#include "game/framework/GameModeSettings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>

namespace {

// Full texts are formatted up to this length before they are cut to the caller's buffer.
constexpr size_t kLongestFormatted = 1 << 16;

// Serves localized texts by group and index from one store, and fills formats in with arguments.
// loadSections reads the texts for the language set at that time. Formatting a message or
// objective first goes through checkedFormat, which refuses a missing text or one that does not
// match its arguments, and then through formatCut, which builds the whole text and copies what
// fits. Refused texts are remembered in a shared set, so they are logged once. Slot captions use
// the same check and cut with formats written in the code.
const char* groupWord(uint32_t group)
{
    return group == GameData::kObjectives ? "objective" : "message";
}

}  // namespace

TextsManager::TextsManager()
{
    store.language = Kestra::kLanguageEnglish;
}

void TextsManager::loadSections()
{
    // Without a file system the store stays as it is.
    Kestra::FilesystemManager* files = Kestra::getBase()->filesystem;
    if (!files)
        return;
    for (const char* section : GameData::kTextSections)
        store.load(*files, section, true);
}

void TextsManager::unloadSections()
{
    for (uint32_t group = 0; group <= 8; ++group)
        store.freeGroup(group);
    store.freeGroup(10);
    store.freeGroup(9);
    for (uint32_t group = 11; group <= 16; ++group)
        store.freeGroup(group);
    store.freeGroup(19);
    for (uint32_t group = 20; group <= 45; ++group)
        store.freeGroup(group);
}

const wchar_t* TextsManager::buildingDescription(uint8_t kind, uint8_t level) const
{
    if (level >= GameData::kBuildingLevels)
        return nullptr;
    // The levels lie in consecutive groups, so level 2 reads the group two after the first, at the
    // building's index.
    return text(GameData::kBuildingDescriptions + level, kind);
}

std::vector<const wchar_t*> TextsManager::tutorialPages(uint8_t topic) const
{
    std::vector<const wchar_t*> pages;
    // The topic is checked before it is turned into a group number, so an unknown topic never
    // reaches the store.
    if (topic >= GameData::kTutorialTopics)
        return pages;
    const uint32_t group = GameData::tutorialPageGroup(topic);
    const size_t count = store.groupSize(group);
    pages.reserve(count);
    for (size_t index = 0; index < count; ++index)
        pages.push_back(store.getText(group, uint32_t(index)));
    return pages;
}

std::string TextsManager::ordinal(int n)
{
    // Only the low byte counts: 257 becomes 1 and gives "1st ", and -1 becomes 255 and gives
    // "255th ".
    const int value = n & 0xFF;
    const char* suffix = "th ";
    if (value < 10 || value > 14) {
        switch (value % 10) {
        case 1: suffix = "st "; break;
        case 2: suffix = "nd "; break;
        case 3: suffix = "rd "; break;
        default: break;
        }
    }
    return std::to_string(value) + suffix;
}

std::wstring TextsManager::slotModeText(uint8_t slot) const
{
    if (slot >= GameModeSettings::kSlotCount)
        return {};
    // The array starts zeroed and has one place more than the caption limit for the terminator. A
    // mode without a case below therefore returns an empty string.
    wchar_t caption[kSlotCaptionLength + 1] = {};
    switch (GameModeSettings::instance()->slotCampaignMode(slot)) {
    case GameModeSettings::kLargeCampaign:
        formatText(caption, std::size(caption), L"%ls", uiText(TextId::Ui::Single));
        break;
    case GameModeSettings::kQuickCampaign:
        formatText(caption, std::size(caption), L"%ls/%ls", uiText(TextId::Ui::TwoPlayers), uiText(TextId::Ui::QuickGame));
        break;
    case GameModeSettings::kMultiCampaign:
        formatText(caption, std::size(caption), L"%ls/%ls", uiText(TextId::Ui::TwoPlayers), uiText(TextId::Ui::Campaign));
        break;
    default:
        break;
    }
    return caption;
}

const wchar_t* TextsManager::slotDifficultyText(uint8_t slot) const
{
    if (slot >= GameModeSettings::kSlotCount)
        return Kestra::TextStore::emptyText();
    // Null stands for both an unknown difficulty and a name missing from the store; the return
    // turns either into the shared empty text.
    const wchar_t* name = nullptr;
    switch (GameModeSettings::instance()->slotDifficulty(slot)) {
    case 0: name = uiText(TextId::Ui::Easy); break;
    case 1: name = uiText(TextId::Ui::Normal); break;
    case 2: name = uiText(TextId::Ui::Hard); break;
    default: break;
    }
    return name ? name : Kestra::TextStore::emptyText();
}

const wchar_t* TextsManager::checkedFormat(uint32_t group, wchar_t* buffer, size_t size, uint8_t id,
                                           const char* arguments) const
{
    if (!buffer || size == 0)
        return nullptr;
    // The buffer is ended at once, so a missing text leaves the caller an empty string rather than
    // old contents.
    buffer[0] = L'\0';
    // The id fits in the low byte, so no two texts share a key: group 11, id 5 gives 11 * 256 + 5
    // = 2821.
    const uint32_t key = group << 8 | id;
    // This is read before any insert below; a text found missing or refused earlier is still
    // checked again but no longer logged.
    const bool firstTime = reported.count(key) == 0;
    const wchar_t* format = text(group, id);
    // The empty text is recognised by its address, not by its contents.
    if (!format || format == Kestra::TextStore::emptyText()) {
        if (firstTime)
            Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "Text %u of group %u is missing: shown empty\n",
                                   unsigned(id), unsigned(group));
        reported.insert(key);
        return nullptr;
    }
    // The longest marker, "[objective 255]", takes 15 characters and fits with room to spare.
    wchar_t marker[32];
    std::swprintf(marker, std::size(marker), L"[%s %u]", groupWord(group), unsigned(id));
    if (checkFormat(buffer, size, format, arguments, marker, firstTime))
        return format;
    reported.insert(key);
    return nullptr;
}

bool TextsManager::checkFormat(wchar_t* buffer, size_t size, const wchar_t* format, const char* arguments,
                               const wchar_t* marker, bool log)
{
    if (!buffer || size == 0)
        return false;
    std::string error;
    // This check has to come before formatting: a conversion that reads an argument of another
    // type from a variable argument list is undefined behaviour.
    if (format && GameData::formatTakes(format, arguments, &error))
        return true;
    if (!format)
        error = "no format";
    if (log)
        Kestra::Platform::logf(Kestra::Platform::LogStream::Error, "%ls not formatted: %s\n", marker, error.c_str());
    // One place is kept for the terminator: with a size of 8, the eight characters of "[format]"
    // are cut to "[format".
    const size_t length = std::min(Kestra::wideLength(marker), size - 1);
    std::wmemcpy(buffer, marker, length);
    buffer[length] = L'\0';
    return false;
}

int TextsManager::formatCut(wchar_t* buffer, size_t size, const wchar_t* format, ...)
{
    // The text is built in a buffer of its own, at least 256 characters long, so that a small
    // caller's buffer does not make the formatting fail.
    std::vector<wchar_t> full(std::max<size_t>(size, 256));
    int written = -1;
    for (;;) {
        va_list arguments;
        // Each call uses up the argument list, so every attempt has to start it afresh.
        va_start(arguments, format);
        written = Kestra::formatWideV(full.data(), full.size(), format, arguments);
        va_end(arguments);
        // A negative result does not tell the length needed, so the buffer doubles, 256 to 512 and
        // so on, until the text fits or the buffer has reached 65536 characters.
        if (written >= 0 || full.size() >= kLongestFormatted)
            break;
        full.resize(full.size() * 2);
    }
    const size_t length = Kestra::wideLength(full.data());
    // The size must not be 0 here, or the subtraction would wrap around; checkFormat and
    // checkedFormat turn that size away before this is called.
    const size_t kept = std::min(length, size - 1);
    std::wmemcpy(buffer, full.data(), kept);
    buffer[kept] = L'\0';
    return written >= 0 && kept == length ? int(kept) : -1;
}
