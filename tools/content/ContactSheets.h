// Contact sheets of the built art, for looking at it: every frame of every atlas on a grid with
// its number and size, and every screen background as a screen would show it.
#pragma once
#include "tools/content/ContentModule.h"
#include "tools/content/Png.h"

#include <filesystem>

namespace Content {

// The sheet of one atlas: its frames in index order, each on a checkerboard (so that transparent
// parts show) under a caption "<index>  <width>x<height>"; empty when the atlas cannot be read or
// its image is not among files. Rows end before rowWidth pixels where they can.
RgbaImage atlasSheet(const ContentFile& atlas, const std::vector<ContentFile>& files, int rowWidth = 1280);

// Writes "<atlas name>.png" for every ".atl" among files and, for every background, the upper
// image with its strip under it as "bg768_<name>.png" and "bg600_<name>.png" (the 600 one cut at
// row 600, where that display ends); atlas sheets are enlarged zoom times, pixel for pixel. False
// when a sheet cannot be written.
bool writeContactSheets(const std::vector<ContentFile>& files, const std::filesystem::path& folder, Report& report,
                        int zoom = 1);

}  // namespace Content
