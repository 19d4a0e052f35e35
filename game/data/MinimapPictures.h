// The minimap's pictures: which picture atlas each campaign type shows, the fixed size it is drawn
// at, and how a hex maps onto its inner area; shared by the minimap that draws them and the content
// compiler that paints them.
#pragma once
#include <cstdint>

namespace GameData {

// The markers: 0-15 an army by its owner's registry index, 16 an army of no player, 17-32 a city
// by owner, 33 a city of no player.
inline constexpr uint8_t kMinimapMarkersAtlas = 44;
inline constexpr uint8_t kFirstMinimapPicture = 45;
inline constexpr uint8_t kLastMinimapPicture = 60;
inline constexpr uint16_t kNeutralArmyMarker = 16;
inline constexpr uint16_t kFirstCityMarker = 17;
inline constexpr uint16_t kNeutralCityMarker = 33;
// The picture's inner margin in screen pixels on each side: hexes map onto what lies inside it.
inline constexpr int kMinimapBorderPixels = 4;

// The picture atlas of a campaign type, or 0 for a type without one (29 and above).
uint8_t minimapPictureAtlas(int campaignType);

// A picture's size in design units, or 0 x 0 for an id that is not a picture.
struct DesignSize {
    int width = 0;
    int height = 0;
};
DesignSize minimapPictureSize(uint8_t atlas);

}  // namespace GameData
