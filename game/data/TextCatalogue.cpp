// The text groups the game asks for and the arguments of its message formats. The screens and
// classes behind each id are listed in data/lang/CATALOGUE.md.
#include "game/data/TextCatalogue.h"

#include <iterator>
#include <vector>

namespace GameData {

// The array size comes from kTextSectionCount in the header, so adding a section means changing
// both. The position in the list is the load order.
const char* const kTextSections[kTextSectionCount] = {
    "buttons", "buildings", "units", "nations", "campaigns", "tutorials",
    "msgs", "other", "credits", "menu", "other_texts", "objectives",
};

namespace {

// One format's id with its argument letters, in the order they are passed: "sds" is a wide string,
// an int and another wide string.
struct FormatArguments {
    uint32_t id;
    const char* arguments;
};

// Group 11, by id. Ids 4, 9, 18, 20, 34, 40 and 51 are never shown.
constexpr FormatArguments kMessageArguments[] = {
    {0, "sd"},  {1, ""},    {2, ""},    {3, ""},     {5, ""},   {6, "s"},  {7, ""},    {8, "d"},
    {10, ""},   {11, "sss"}, {12, "ss"}, {13, "ss"}, {14, "s"}, {15, ""},  {16, ""},   {17, "ds"},
    {19, ""},   {21, ""},   {22, ""},   {23, ""},    {24, "s"}, {25, ""},  {26, ""},   {27, ""},
    {28, ""},   {29, ""},   {30, "s"},  {31, ""},    {32, ""},  {33, ""},  {35, ""},   {36, ""},
    {37, "s"},  {38, "s"},  {39, ""},   {41, ""},    {42, ""},  {43, ""},  {46, "s"},  {47, "sd"},
    {44, "s"},  {45, "sss"}, {48, ""},  {49, "s"},  {50, ""},   {52, "ss"},  {53, "sds"}, {54, "s"}, {55, "s"}, {56, ""},
    {57, ""},   {58, "dsd"}, {59, "ds"}, {60, ""},   {61, "s"}, {62, ""},  {63, ""},   {64, ""},
    {65, ""},   {66, "ss"}, {67, ""},   {68, ""},    {69, "dddd"}, {70, "ss"}, {71, "ss"}, {72, "s"}, {73, "sddsdd"}, {74, ""},
    {75, "s"},  {76, "sd"}, {77, "d"},  {78, ""},    {79, "s"}, {80, ""},  {81, ""},   {82, "dd"},
    {83, "d"},  {84, ""},   {85, ""},   {86, "dd"},  {87, "d"}, {88, "ds"}, {89, "d"},  {90, "s"},
    {91, "s"},  {92, "s"},  {93, ""},   {94, "d"},   {95, ""},  {96, "ss"}, {97, ""},
    {98, "sd"}, {99, "d"},  {100, "s"},  {101, "ss"}, {102, "s"}, {103, ""}, {104, ""}, {105, "d"},
    {106, "d"}, {107, ""}, {108, "d"},
    {115, "dd"}, {116, "dd"}, {117, "d"}, {118, "ddd"}, {119, "dd"}, {120, ""}, {121, "d"}, {122, "d"},
};

// Group 16, by id.
constexpr FormatArguments kObjectiveArguments[] = {
    {0, "d"}, {1, "sd"}, {2, "sd"}, {3, "ddd"}, {4, "ds"}, {5, "s"}, {6, ""}, {7, ""},
};

// Searches from the front, so the entries need not be sorted by id; if an id stood twice, the
// first would count. An empty string means a format without arguments, whereas null means the id
// is not in the table: message 1 gives "", message 4 gives null. Callers must keep the two apart.
template <size_t N>
const char* find(const FormatArguments (&table)[N], uint32_t id)
{
    for (const FormatArguments& entry : table)
        if (entry.id == id)
            return entry.arguments;
    return nullptr;
}

// A range of a single id, with first and last equal. A maxLength left at 0 means the text is not
// cut.
constexpr AskedTexts one(uint32_t group, uint32_t id, uint32_t maxLength = 0)
{
    return {group, id, id, maxLength};
}

// A row caption (a nation in a list) shows its first 20 characters; the busy banner 50.
constexpr uint32_t kRowCaption = 20;
constexpr uint32_t kBannerText = 50;

// Both ends of a range are included, so {kBuildingNames, 17, 23} asks for seven texts. The gaps
// are ids that are not asked for: building names leave out 16, and the descriptions in groups 3
// and 4 leave out 15 as well. Messages, objectives and tutorial pages are not listed here because
// kAsked adds them.
constexpr AskedTexts kRanges[] = {
    {kUiTexts, 1, 8},               {kUiTexts, 10, 22},   {kUiTexts, 25, 29},   {kUiTexts, 31, 32},
    one(kUiTexts, 35),              {kUiTexts, 37, 42},   {kUiTexts, 44, 64},   {kUiTexts, 67, 83},
    {kUiTexts, 86, 93},             one(kUiTexts, 97),    one(kUiTexts, 100),   one(kUiTexts, 102),   {kUiTexts, 105, 106},
    {kUiTexts, 108, 110},           one(kUiTexts, 115),
    {kBuildingNames, 0, 15},        {kBuildingNames, 17, 23},
    {kBuildingDescriptions, 0, 15}, {kBuildingDescriptions, 17, 23},
    {kBuildingDescriptions + 1, 0, 14}, {kBuildingDescriptions + 1, 17, 23},
    {kBuildingDescriptions + 2, 0, 14}, {kBuildingDescriptions + 2, 17, 23},
    {kUnitNames, 0, 27},            {kUnitDescriptions, 0, 27},           {kUnitClassNames, 0, 4},
    {kNationNames, 0, 43, kRowCaption},
    {kCampaignDescriptions, 0, 28}, {kCampaignTitles, 0, 28},
    one(kLabels, 4),                {kLabels, 14, 15},    {kLabels, 17, 20},    {kLabels, 22, 23},
    one(kLabels, 25),               one(kLabels, 27),     one(kLabels, 37),     {kLabels, 40, 43},
    one(kLabels, 44, kBannerText),  {kLabels, 45, 50},    {kLabels, 52, 53},    {kLabels, 56, 57},
    {kLabels, 60, 100},             {kLabels, 110, 119},  {kLabels, 130, 136},
    one(kCredits, 0),
    {kScreenTitles, 0, 1},          {kScreenTitles, 3, 4},
    {kCityTexts, 0, 5},
    {kTutorialTitles, 0, 24},
};

// Joins the fixed ranges with entries derived from the two argument tables, so a message or
// objective added to its table is asked for without a second edit. The vector is filled during
// static initialisation, so askedTexts() should not be called from the initialiser of a static
// object in another source file.
const std::vector<AskedTexts> kAsked = [] {
    std::vector<AskedTexts> all(std::begin(kRanges), std::end(kRanges));
    for (const FormatArguments& message : kMessageArguments)
        all.push_back(one(kMessages, message.id));
    for (const FormatArguments& objective : kObjectiveArguments)
        all.push_back(one(kObjectives, objective.id));
    // Asks for text 0 of each topic's page group, groups 20 to 44 for topics 0 to 24.
    for (uint32_t topic = 0; topic < kTutorialTopics; ++topic)
        all.push_back(one(tutorialPageGroup(topic), 0));
    return all;
}();

}  // namespace

// Null has two causes here: a group that holds no formats, or an id its table does not list.
// isFormatGroup tells them apart.
const char* formatArgumentsOf(uint32_t group, uint32_t id)
{
    if (group == kMessages)
        return find(kMessageArguments, id);
    if (group == kObjectives)
        return find(kObjectiveArguments, id);
    return nullptr;
}

// The span views kAsked, which is not changed after it is built, so callers may keep it while the
// program runs.
std::span<const AskedTexts> askedTexts()
{
    return kAsked;
}

}  // namespace GameData
