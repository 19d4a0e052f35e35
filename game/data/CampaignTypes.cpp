// The campaign-type tables.
#include "game/data/CampaignTypes.h"

#include <algorithm>
#include <iterator>

namespace GameData {

namespace {

// Answers questions about a campaign type, a number that indexes three parallel tables of base
// names, nation codes and picture origins. The table lookups check the range first and give an
// empty or zero result outside it. The list functions return fixed rows of types, and the
// membership tests and the name search work from those rows.
const char* const kCampaignTypeNames[kCampaignTypeCount] = {
    "Assyria",        "Babylon",         "Velmo",           "Macedonia",
    "Main",           "LandofSaints",    "Peace",           "Persian",
    "SeaControll",    "VictoryofDefeated", "UAssyria",      "UBabylon",
    "UVelmo",         "UPeace",          "UMacedonia",      "UPersian",
    "QAssyria",       "QBabylon",        "QVelmo",          "QHitties",
    "QMacedonia",     "UAssyriaFixed",   "UBabylonFixed",   "UVelmoFixed",
    "UHittitiesFixed", "UMacedoniansFixed", "UPersiansFixed", "test",
    "QBabylon",
};

// The row position is the type number, so a new type needs a row at the same index in each table.
const std::vector<int> kNations[kCampaignTypeCount] = {
    {12},            // 0
    {8},             // 1
    {15},            // 2
    {0},             // 3
    {12, 8, 10, 3},  // 4
    {12, 8, 10, 3},  // 5
    {12, 10},        // 6
    {10},            // 7
    {10, 15},        // 8
    {12},            // 9
    {12, 10},        // 10
    {8, 15},         // 11
    {15, 0},         // 12
    {12, 10},        // 13
    {15, 0},         // 14
    {8, 10},         // 15
    {12, 8},         // 16
    {8, 10},         // 17
    {12, 15},        // 18
    {0, 3},          // 19
    {0, 3},          // 20
    {12},            // 21
    {8},             // 22
    {15},            // 23
    {3},             // 24
    {0},             // 25
    {10},            // 26
    {15},            // 27
    {8},             // 28
};

const PictureOrigin kOrigins[kCampaignTypeCount] = {
    {1820, 656}, {1370, 926}, {456, 923},   {38, 595},    {0, 0},      {13, 0},     {1483, 332},
    {87, 660},   {12, 657},   {959, 460},   {1820, 656},  {1370, 926}, {456, 923},  {1483, 332},
    {38, 595},   {2661, 1061}, {1634, 730}, {1485, 1517}, {82, 1848},  {160, 531},  {0, 1},
    {1634, 730}, {1485, 1517}, {82, 1848},  {160, 531},   {0, 1},      {2661, 1061}, {1478, 1517},
    {1485, 1517},
};

}  // namespace

std::string campaignName(int type)
{
    return type >= 0 && type < kCampaignTypeCount ? kCampaignTypeNames[type] : std::string();
}

const std::vector<int>& playableNations(int type)
{
    // The function returns a reference, so the empty result has to be a static object; a temporary
    // would dangle.
    static const std::vector<int> none;
    return type >= 0 && type < kCampaignTypeCount ? kNations[type] : none;
}

PictureOrigin pictureOrigin(int type)
{
    return type >= 0 && type < kCampaignTypeCount ? kOrigins[type] : PictureOrigin{};
}

const std::vector<int>& largeCampaignTypes()
{
    // A row's position is not its type: row 0 is type 28 and row 3 is type 0.
    static const std::vector<int> rows = {28, 2, 3, 0, 1, 4, 5, 6, 7, 8, 9};
    return rows;
}

const std::vector<int>& multiCampaignTypes()
{
    static const std::vector<int> rows = {10, 11, 12, 13, 14};
    return rows;
}

const std::vector<int>& quickCampaignTypes()
{
    static const std::vector<int> rows = {16, 17, 18, 19, 20};
    return rows;
}

bool isMultiCampaign(int type)
{
    const std::vector<int>& rows = multiCampaignTypes();
    return std::find(rows.begin(), rows.end(), type) != rows.end();
}

bool isListedCampaign(int type)
{
    const std::vector<int>& rows = largeCampaignTypes();
    return isMultiCampaign(type) || std::find(rows.begin(), rows.end(), type) != rows.end();
}

int listedTypeOfName(std::string_view name)
{
    // Types 17 and 28 are both named "QBabylon". Type 17 is only in the quick list, which is not
    // searched here, so the name gives 28.
    for (const std::vector<int>* rows : {&largeCampaignTypes(), &multiCampaignTypes()})
        for (int type : *rows)
            if (name == kCampaignTypeNames[type])
                return type;
    return -1;
}

std::vector<FixedHexPatch> fixedHexPatches(int type)
{
    if (type == 4 || type == 5)
        return {FixedHexPatch{14, 37, 5, 0}, FixedHexPatch{16, 37, 5, 0}};
    // Terrain -1 keeps the hex's terrain. 0x02 is the node flag kFlagOpening, not the map file's
    // bit 0x02, which announces a city record.
    if (type == 7)
        return {FixedHexPatch{9, 24, -1, 0x02}};
    return {};
}

}  // namespace GameData
