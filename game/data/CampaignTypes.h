// The campaign types: their file base names, playable nations, background windows in the world
// picture, which set-up list shows them, and the hexes the game patches on some of their maps.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GameData {

// Types 0 to 28 name campaigns; 31 is none.
inline constexpr int kCampaignTypeCount = 29;
inline constexpr int kNoCampaign = 31;
// The tutorial-like campaign whose map the reader corrects on the way in.
inline constexpr int kQBabylonType = 28;

// The base name of a type's files ("SeaControll", spelt as the data spells it); empty for any
// other value.
std::string campaignName(int type);
// The nation codes a human may play in a type, in list order (empty for any other value). The
// codes are 12 Assyria, 8 Babylon, 15 Velmo, 0 Macedonia, 10 Persia, 3 Hittites.
const std::vector<int>& playableNations(int type);

// The top-left corner, in pixels of the world picture, of the window a type's map shows; (0, 0)
// for types without one.
struct PictureOrigin {
    int x = 0;
    int y = 0;
};
PictureOrigin pictureOrigin(int type);

// The rows of the large-campaign list (28, 2, 3, 0, 1, 4 ... 9) and of the multi (hot-seat)
// list (10 to 14), in list order. Only these types have maps.
const std::vector<int>& largeCampaignTypes();
const std::vector<int>& multiCampaignTypes();
// The rows of the quick-campaign list (16 to 20); no screen of the game opens it.
const std::vector<int>& quickCampaignTypes();
bool isListedCampaign(int type);
bool isMultiCampaign(int type);
// The listed type whose files carry this base name, or -1 ("QBabylon" is 28, its listed type).
int listedTypeOfName(std::string_view name);

// A hex the game changes on a type's map after building it: the terrain (when not -1) and node
// flags to set. Off the map a patch is skipped.
struct FixedHexPatch {
    uint8_t x = 0;
    uint8_t y = 0;
    int terrain = -1;
    uint8_t setFlags = 0;
};
// Types 4 and 5 block (14, 37) and (16, 37); type 7 opens (9, 24).
std::vector<FixedHexPatch> fixedHexPatches(int type);

}  // namespace GameData
