// The minimap picture tables.
#include "game/data/MinimapPictures.h"

namespace GameData {

namespace {

// Indexed by campaign type. Types may share an atlas, as 0 and 10 share 46, and values must stay
// within 45 to 60 to have a size below.
constexpr uint8_t kAtlasOfType[] = {
    46, 48, 50, 54, 55, 55, 56, 57, 59, 60,  // 0-9
    46, 48, 50, 56, 54, 58, 45, 47, 49, 51,  // 10-19
    53, 45, 47, 49, 51, 53, 58, 47, 47,      // 20-28
};

// Width and height by atlas, starting at kFirstMinimapPicture: atlas 46 is row 1, 256 x 156.
constexpr int kSizes[16][2] = {
    {242, 208}, {256, 156}, {256, 173}, {256, 157}, {241, 208}, {217, 208}, {256, 128}, {215, 208},
    {209, 208}, {186, 208}, {215, 208}, {240, 208}, {256, 164}, {151, 208}, {256, 186}, {256, 187},
};

}  // namespace

uint8_t minimapPictureAtlas(int campaignType)
{
    // The byte size equals the entry count only while the elements are uint8_t.
    constexpr int count = int(sizeof(kAtlasOfType));
    return campaignType >= 0 && campaignType < count ? kAtlasOfType[campaignType] : 0;
}

DesignSize minimapPictureSize(uint8_t atlas)
{
    if (atlas < kFirstMinimapPicture || atlas > kLastMinimapPicture)
        return {};
    const int* size = kSizes[atlas - kFirstMinimapPicture];
    return {size[0], size[1]};
}

}  // namespace GameData
