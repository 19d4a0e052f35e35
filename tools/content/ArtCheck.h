// The whole-build check of the game's art: every atlas frame and screen background the game's code
// draws (game/data/ArtCatalogue.h) is among the built files, at the size the code assumes.
#pragma once
#include "tools/content/ContentModule.h"

namespace Content {

// Every atlas of the registry is built, holds the frames the game draws with a pixel size each,
// and atlases with a fixed page have an image of that size; every background image is there at
// its size. Each shortfall goes to report, naming who draws the picture.
bool checkGameArt(const std::vector<ContentFile>& files, Report& report);

}  // namespace Content
