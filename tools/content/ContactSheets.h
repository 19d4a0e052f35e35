// Contact sheets of the built art, for looking at it: every frame of every atlas on a grid with
// its number, size and name, the atlases of each screen family together on one sheet, and every
// screen background as a screen would show it.
#pragma once
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Content {

// Frame names by atlas ("Interface") and index: the comment of each "frame N" line of the atlas
// sources ("atlas/<name>.atlas" among sources); a frame without one takes what the game's art
// catalogue says draws it.
using FrameNames = std::map<std::string, std::map<int, std::string>>;
FrameNames atlasFrameNames(const std::vector<ContentFile>& sources);

// The sheet of one atlas: its frames in index order, each on a checkerboard (so that transparent
// parts show) under a caption "<index>  <width>x<height>" and, when names has one, a line with
// the frame's name; empty when the atlas cannot be read or its image is not among files. Rows end
// before rowWidth pixels where they can.
RgbaImage atlasSheet(const ContentFile& atlas, const std::vector<ContentFile>& files, int rowWidth = 1280,
                     const std::map<int, std::string>* names = nullptr);

// The screen family whose sheet shows the atlas of that registry id: "interface", "front-end",
// "campaign", "city", "armies", "diplomacy", "battle" or "minimaps"; "other" for an atlas the
// registry does not load.
std::string screenFamily(int atlasId);

// The frames the game draws (its art catalogue) that no sheet of these files shows: their atlas
// is missing or has fewer frames. Each as "atlas/<name>.atl frame <index> (<who draws it>)".
std::vector<std::string> framesMissingFromSheets(const std::vector<ContentFile>& files);

// Writes "<atlas name>.png" for every ".atl" among files, "family-<family>.png" with the atlases
// of each screen family one under another (each under a title with its name and registry id),
// and, for every background, the upper image with its strip under it as "bg768_<name>.png" and
// "bg600_<name>.png" (the 600 one cut at row 600, where that display ends); atlas sheets are
// enlarged zoom times, pixel for pixel, and their frames named from names. False when a sheet
// cannot be written or a frame the game draws is on none (each such frame is reported).
bool writeContactSheets(const std::vector<ContentFile>& files, const std::filesystem::path& folder, Report& report,
                        int zoom = 1, const FrameNames& names = {});

}  // namespace Content
