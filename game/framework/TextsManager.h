// The game's localized texts: the ".clng" sections of the chosen language in one text store, one
// lookup per kind of text, and the message formats filled in with their arguments.
#pragma once
#include "engine/core/Singleton.h"
#include "engine/text/TextStore.h"
#include "game/data/TextCatalogue.h"
#include "game/data/TextFormat.h"
#include "generated/TextIds.h"

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

static_assert(TextId::kGroupOf<TextId::Ui> == GameData::kUiTexts &&
              TextId::kGroupOf<TextId::Message> == GameData::kMessages &&
              TextId::kGroupOf<TextId::Label> == GameData::kLabels &&
              TextId::kGroupOf<TextId::ScreenTitle> == GameData::kScreenTitles &&
              TextId::kGroupOf<TextId::City> == GameData::kCityTexts &&
              TextId::kGroupOf<TextId::Objective> == GameData::kObjectives &&
              TextId::kGroupOf<TextId::Tutorial> == GameData::kTutorialTitles,
              "the generated text ids name the groups the lookups read");

// Lookups return a text owned by the store (valid until its group is freed), or null when the
// store has no such group or entry; callers show null as nothing. Group 0 takes a full id, the
// other lookups the low byte of theirs.
class TextsManager : public Kestra::Singleton<TextsManager> {
public:
    static constexpr int kSectionCount = GameData::kTextSectionCount;
    // Slot captions hold at most this many characters.
    static constexpr size_t kSlotCaptionLength = 127;

    // A store with language index 2 ("en").
    TextsManager();

    void setLanguage(int index) { store.language = index; }
    int language() const { return store.language; }
    // Loads every section from "lang/<code>/<section>.clng"; a missing one leaves its groups empty.
    void loadSections();
    // Frees the groups the sections fill (0 to 16 and 19 to 45; 17 and 18 stay).
    void unloadSections();

    // The text of a group and index, or null.
    const wchar_t* text(uint32_t group, uint32_t index) const { return store.getText(group, index); }
    size_t groupSize(uint32_t group) const { return store.groupSize(group); }
    // The store itself, for loading texts that do not come from the archives.
    Kestra::TextStore& textStore() { return store; }

    const wchar_t* uiText(TextId::Ui id) const { return text(GameData::kUiTexts, uint32_t(id)); }
    const wchar_t* buildingName(uint8_t kind) const { return text(GameData::kBuildingNames, kind); }
    // Levels 0 to 2 (groups 2 to 4); null for any other level.
    const wchar_t* buildingDescription(uint8_t kind, uint8_t level) const;
    const wchar_t* unitName(uint8_t type) const { return text(GameData::kUnitNames, type); }
    const wchar_t* unitDescription(uint8_t type) const { return text(GameData::kUnitDescriptions, type); }
    const wchar_t* unitClassName(uint8_t unitClass) const { return text(GameData::kUnitClassNames, unitClass); }
    // By tribe key.
    const wchar_t* nationName(uint8_t code) const { return text(GameData::kNationNames, code); }
    const wchar_t* campaignDescription(uint8_t type) const { return text(GameData::kCampaignDescriptions, type); }
    const wchar_t* campaignTitle(uint8_t type) const { return text(GameData::kCampaignTitles, type); }
    const wchar_t* labelText(uint8_t id) const { return text(GameData::kLabels, id); }
    const wchar_t* labelText(TextId::Label id) const { return labelText(uint8_t(id)); }
    const wchar_t* creditsLine(uint8_t index) const { return text(GameData::kCredits, index); }
    size_t creditsCount() const { return groupSize(GameData::kCredits); }
    const wchar_t* screenTitle(uint8_t id) const { return text(GameData::kScreenTitles, id); }
    const wchar_t* screenTitle(TextId::ScreenTitle id) const { return screenTitle(uint8_t(id)); }
    const wchar_t* cityText(uint8_t index) const { return text(GameData::kCityTexts, index); }
    const wchar_t* cityText(TextId::City id) const { return cityText(uint8_t(id)); }
    const wchar_t* tutorialTitle(uint8_t topic) const { return text(GameData::kTutorialTitles, topic); }
    // The pages of a tutorial topic (0 to 24) in order; none for a missing group or another topic.
    std::vector<const wchar_t*> tutorialPages(uint8_t topic) const;

    // Formats message `id` of group 11 (or objective `id` of group 16) with the arguments into the
    // buffer of `size` characters, the terminator included: "%d" takes an integer, "%ls" a wide
    // string (a null one prints as nothing). The text is cut at the buffer's size. A missing or
    // empty text leaves the buffer empty; a format whose conversions do not take these arguments
    // is not formatted but shown as "[message N]" ("[objective N]"). Both are logged, once per
    // text. Returns the characters written, or -1 when the text was cut, missing or refused.
    template <typename... Args>
    int formatMessage(wchar_t* buffer, size_t size, uint8_t id, Args... arguments) const
    {
        return formatGroup(GameData::kMessages, buffer, size, id, arguments...);
    }
    template <typename... Args>
    int formatObjective(wchar_t* buffer, size_t size, uint8_t id, Args... arguments) const
    {
        return formatGroup(GameData::kObjectives, buffer, size, id, arguments...);
    }
    template <typename... Args>
    int formatMessage(wchar_t* buffer, size_t size, TextId::Message id, Args... arguments) const
    {
        return formatGroup(GameData::kMessages, buffer, size, uint8_t(id), arguments...);
    }
    template <typename... Args>
    int formatObjective(wchar_t* buffer, size_t size, TextId::Objective id, Args... arguments) const
    {
        return formatGroup(GameData::kObjectives, buffer, size, uint8_t(id), arguments...);
    }

    // "1st ", "2nd ", "3rd ", "4th ", ... "11th ", "21st ": n taken modulo 256, with a trailing
    // blank (the army's name follows it).
    static std::string ordinal(int n);
    // The caption of a save slot's campaign mode: Single for mode 1, TwoPlayers and QuickGame (mode
    // 2) or TwoPlayers and Campaign (mode 3) joined by "/", cut to 127 characters; empty for any
    // other mode or slot.
    std::wstring slotModeText(uint8_t slot) const;
    // The name of a slot's difficulty: Easy, Normal, Hard; empty otherwise.
    const wchar_t* slotDifficultyText(uint8_t slot) const;

    // Formats with a format the caller gives (not one of the groups): the same argument check and
    // cut as formatMessage, "[format]" on a mismatch.
    template <typename... Args>
    static int formatText(wchar_t* buffer, size_t size, const wchar_t* format, Args... arguments)
    {
        static constexpr char kArguments[] = {argumentKind<Args>()..., '\0'};
        if (!checkFormat(buffer, size, format, kArguments, L"[format]"))
            return -1;
        return formatCut(buffer, size, format, passed(arguments)...);
    }

private:
    template <typename T>
    static constexpr char argumentKind()
    {
        if constexpr (std::is_integral_v<T>)
            return GameData::kIntArgument;
        else if constexpr (std::is_same_v<T, const wchar_t*> || std::is_same_v<T, wchar_t*>)
            return GameData::kWideStringArgument;
        else
            static_assert(sizeof(T) == 0, "texts take integers and wide strings (const wchar_t*)");
    }
    template <typename T>
    static auto passed(T value)
    {
        if constexpr (std::is_integral_v<T>)
            return int(value);
        else
            return static_cast<const wchar_t*>(value ? value : L"");
    }

    template <typename... Args>
    int formatGroup(uint32_t group, wchar_t* buffer, size_t size, uint8_t id, Args... arguments) const
    {
        static constexpr char kArguments[] = {argumentKind<Args>()..., '\0'};
        const wchar_t* format = checkedFormat(group, buffer, size, id, kArguments);
        if (!format)
            return -1;
        return formatCut(buffer, size, format, passed(arguments)...);
    }
    // The format of the group and id when it takes the arguments; otherwise null, with the buffer
    // holding the empty text or the marker.
    const wchar_t* checkedFormat(uint32_t group, wchar_t* buffer, size_t size, uint8_t id,
                                 const char* arguments) const;
    // Whether `format` takes the arguments; when not, the buffer holds the marker (logged when
    // `log` is set).
    static bool checkFormat(wchar_t* buffer, size_t size, const wchar_t* format, const char* arguments,
                            const wchar_t* marker, bool log = true);
    // Formats in full, then copies what fits into the buffer (terminated).
    static int formatCut(wchar_t* buffer, size_t size, const wchar_t* format, ...);

    Kestra::TextStore store;
    // Texts of groups 11 and 16 already logged as missing or refused (group << 8 | id): a screen
    // that formats a text every frame logs it once.
    mutable std::set<uint32_t> reported;
};

// The text, or an empty text for a missing one.
inline const wchar_t* orEmpty(const wchar_t* text) { return text ? text : L""; }
// The running game's interface text; empty when it is missing.
inline const wchar_t* uiTextOrEmpty(TextId::Ui id) { return orEmpty(TextsManager::instance()->uiText(id)); }
