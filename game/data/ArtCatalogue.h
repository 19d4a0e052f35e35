// The atlas frames and screen backgrounds the game draws: the content compiler checks every build
// of the game's data against this table, so a picture the code asks for cannot go missing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace GameData {

// Frames first to last of an atlas (by registry id) that the game draws, and who draws them.
struct DrawnFrames {
    uint8_t atlas = 0;
    uint16_t first = 0;
    uint16_t last = 0;
    const char* users = "";
};

// Every atlas id with a file has at least one entry, so every atlas the registry may load exists.
const std::vector<DrawnFrames>& drawnFrames();

// Atlases whose sprites assume the size of their page (the half-texel insets of the registry).
struct AtlasPage {
    uint8_t atlas = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
const std::vector<AtlasPage>& fixedAtlasPages();

// The 15 background names the screens ask for ("city" comes as city0 to city3, its variants).
const std::vector<std::string>& backgroundNames();

// A background image: "bg768/" or "bg600/", a name, and "" (the upper image, 1024 x 512) or "B"
// (the strip under it: 1024 x 256 under bg768, 1024 x 128 under bg600).
struct BackgroundFile {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
};
// All 60: every name, both folders, upper image and strip.
std::vector<BackgroundFile> backgroundFiles();

}  // namespace GameData
