// A small data set for the toolkit's tests, built by the content compiler into pack archives: an
// Interface atlas whose frames are plain boxes of known sizes and colours (the frames the toolkit
// and its rows draw from), the first side's army atlas, the game's two fonts and its texts.
#pragma once
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace ToolkitData {

namespace fs = std::filesystem;

struct Frame {
    int width;
    int height;
    uint32_t rgb;
};

// The Interface frames the tests look at (pixels, RRGGBB); every other frame is a small grey box.
inline const std::map<int, Frame>& interfaceFrames()
{
    static const std::map<int, Frame> frames = {
        {0, {16, 16, 0xe0e020}},    // seen mark
        {3, {280, 24, 0x604020}},   // relation background
        {4, {40, 12, 0xd0d0d0}},    // men badge
        {5, {120, 140, 0x000000}},  // bottom bar's press area (never drawn)
        {7, {28, 28, 0x305070}},    // check box
        {8, {28, 28, 0x30d030}},    // tick
        {9, {28, 28, 0xffffff}},    // check box highlight
        {12, {32, 32, 0x20a0a0}},   // an icon
        {13, {8, 24, 0x383838}},    // menu caption cap
        {14, {16, 24, 0x383838}},   // menu caption middle
        {16, {24, 24, 0xe0e040}},   // busy icon
        {18, {200, 40, 0x4060a0}},  // banner, button face
        {19, {200, 40, 0xffffff}},  // marker and focus highlight
        {24, {8, 24, 0xffffff}},    // menu highlight cap
        {25, {16, 24, 0xffffff}},   // menu highlight middle
        {26, {200, 40, 0xffffff}},  // list highlight
        {28, {8, 24, 0x603018}},    // menu row cap
        {29, {16, 24, 0x603018}},   // menu row middle
        {30, {64, 40, 0x806040}},   // icon button face
        {31, {32, 32, 0xffffff}},   // texture button highlight
        {33, {24, 24, 0xc0c0ff}},   // page arrow
        {35, {24, 24, 0x705030}},   // radio box
        {36, {24, 24, 0xe06020}},   // radio dot
        {37, {24, 24, 0xffffff}},   // radio highlight
        {41, {16, 32, 0x505050}},   // list track
        {42, {24, 16, 0xa0a0a0}},   // list arrow
        {43, {16, 16, 0xe0e0e0}},   // list thumb
        {50, {230, 40, 0x403060}},  // slider frame
        {51, {16, 24, 0xc0c0c0}},   // slider knob
        {52, {16, 24, 0xffffff}},   // slider knob highlight
        {53, {500, 300, 0x202860}}, // card dialog frame
        {62, {150, 40, 0x4060a0}},  // the hot-seat card's narrow banner
        {63, {150, 40, 0xffffff}},  // its marker and focus highlight
    };
    return frames;
}

inline constexpr int kInterfaceFrameCount = 64;
inline constexpr uint32_t kOtherFrame = 0x606060;
inline constexpr uint32_t kArmyColour = 0x3060c0;
inline constexpr int kUnitWidth = 48, kUnitHeight = 60;

inline Frame interfaceFrame(int index)
{
    const auto found = interfaceFrames().find(index);
    return found != interfaceFrames().end() ? found->second : Frame{16, 16, kOtherFrame};
}

class Archives {
public:
    Archives()
    {
        const fs::path tree = scratch.path() / "data";
        std::string atlas;
        for (int i = 0; i < kInterfaceFrameCount; ++i) {
            const Frame f = interfaceFrame(i);
            const std::string box = "atlas/boxes/f" + std::to_string(i) + ".texgen";
            write(tree / box, fill(f.width, f.height, f.rgb));
            atlas += "frame " + std::to_string(i) + " image " + box + "\n";
        }
        write(tree / "atlas/Interface.atlas", atlas);
        std::string cursors, army;
        for (int i = 0; i < 12; ++i)
            cursors += numbered(i, 24, 24, 0x20e020);
        for (int i = 0; i < 31; ++i)
            army += numbered(i, kUnitWidth, kUnitHeight, kArmyColour);
        write(tree / "atlas/Cursors.atlas", cursors);
        write(tree / "atlas/Army0.atlas", army);
        for (const char* font : {"font/duzazad_font.fontdef", "font/second_font.fontdef"}) {
            fs::create_directories((tree / font).parent_path());
            fs::copy_file(fs::path(MERIDAN_DATA_DIR) / font, tree / font, fs::copy_options::overwrite_existing);
        }
        fs::copy(fs::path(MERIDAN_DATA_DIR) / "lang", tree / "lang", fs::copy_options::recursive);
        Content::Report report(false);
        built = Content::buildRunFolder(tree, folder(), report);
    }

    bool ok() const { return built; }
    fs::path folder() const { return scratch.path() / "run"; }

    // Reads these archives from now on, with nothing cached from other ones.
    void use() const
    {
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)
            ->setArchiveFolder(folder().string());
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->fonts()->purgeUnused();
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
    }

private:
    static std::string fill(int width, int height, uint32_t rgb)
    {
        char script[96];
        std::snprintf(script, sizeof script, "size %d %d\nfill %u %u %u 255\n", width, height, rgb >> 16 & 0xff,
                      rgb >> 8 & 0xff, rgb & 0xff);
        return script;
    }
    static std::string numbered(int index, int width, int height, uint32_t rgb)
    {
        char line[64];
        std::snprintf(line, sizeof line, "frame %d %d %d %06x\n", index, width, height, unsigned(rgb));
        return line;
    }
    static void write(const fs::path& file, const std::string& text) { TestSupport::writeText(file, text); }

    TestSupport::TempFolder scratch;
    bool built = false;
};

}  // namespace ToolkitData
