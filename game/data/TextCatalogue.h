// The game's text groups: the sections that hold them, the texts the game asks for, and the
// arguments each message format takes. The game and the content compiler check against these.
#pragma once
#include <cstdint>
#include <span>

namespace GameData {

// Text groups by what they hold. Groups 2 to 4 are building descriptions of levels 0 to 2;
// groups 20 to 44 the pages of tutorial topics 0 to 24.
enum TextGroup : uint32_t {
    kUiTexts = 0,
    kBuildingNames = 1,
    kBuildingDescriptions = 2,
    kUnitNames = 5,
    kUnitDescriptions = 6,
    kUnitClassNames = 7,
    kNationNames = 8,
    kCampaignDescriptions = 9,
    kCampaignTitles = 10,
    kMessages = 11,
    kLabels = 12,
    kCredits = 13,
    kScreenTitles = 14,
    kCityTexts = 15,
    kObjectives = 16,
    kTutorialTitles = 19,
    kTutorialPages = 20,
};

inline constexpr uint32_t kBuildingLevels = 3;
inline constexpr uint32_t kTutorialTopics = 25;

// The group of a tutorial topic's pages.
constexpr uint32_t tutorialPageGroup(uint32_t topic)
{
    return kTutorialPages + topic;
}

// The sections of a language, "lang/<code>/<section>.clng", in the order the game loads them.
// A group read again replaces the earlier one, so each group belongs to one section only.
inline constexpr int kTextSectionCount = 12;
extern const char* const kTextSections[kTextSectionCount];

// Groups 11 and 16 are printf-style formats.
constexpr bool isFormatGroup(uint32_t group)
{
    return group == kMessages || group == kObjectives;
}

// The arguments the game passes with a format of group 11 or 16 ("sd": a wide string, then an
// int; see TextFormat.h), or null for an id the game never formats.
const char* formatArgumentsOf(uint32_t group, uint32_t id);

// Texts the game asks for: ids first to last of a group. A text longer than maxLength characters
// (when not 0) is cut where it is shown.
struct AskedTexts {
    uint32_t group;
    uint32_t first;
    uint32_t last;
    uint32_t maxLength = 0;
};
std::span<const AskedTexts> askedTexts();

}  // namespace GameData
