// A small data set for the presentation tests, built by the content compiler into pack archives:
// numbered-box atlases of known sizes and colours for the ids the tests use, plain backgrounds for
// two screens at both display heights, and the game's two fonts.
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
#include <string>

namespace PresentationData {

namespace fs = std::filesystem;

// Frame colours (RRGGBB) the tests look for.
inline constexpr uint32_t kInterfaceBox = 0x4060a0, kDialog = 0xc8b890, kVictory = 0xe0c020, kDefeat = 0xc02020;
inline constexpr uint32_t kArrowCursor = 0x20e020, kOtherCursor = 0xa06080;
inline constexpr uint32_t kArmy0 = 0x3060c0, kArmy1 = 0xc04040, kArmyNeutral = 0x808080;
inline constexpr uint32_t kFlash = 0xf0f0f0, kAttacked = 0xe04040, kMoved = 0x40e040;
inline constexpr uint32_t kBridge = 0x906030, kMark = 0xffff80, kMinimapPicture = 0xa08060, kMinimapMarker = 0xe0e0e0;
// Background fills (R G B) by folder and picture.
inline constexpr int kMain768[3] = {40, 60, 90}, kMainStrip768[3] = {90, 60, 40};
// No two of these background fills are the same, so one pixel tells the screen, the display height
// and the picture it came from.
inline constexpr int kMain600[3] = {40, 90, 60}, kMainStrip600[3] = {60, 40, 90};
inline constexpr int kCity768[3] = {120, 100, 80}, kCityStrip768[3] = {80, 100, 120};
inline constexpr int kCity600[3] = {100, 120, 80}, kCityStrip600[3] = {80, 120, 100};
// The pixel sizes of the frames.
inline constexpr int kUnitWidth = 48, kUnitHeight = 60, kTileWidth = 64, kTileHeight = 56;
inline constexpr int kBridgeWidth = 32, kBridgeHeight = 40;

// The terrain colour of a BattleHex frame.
inline uint32_t hexColour(int frame)
{
    // The ranges do not overlap, so the order of these tests does not matter. Frames 34 to 45 and
    // 47 to 53 match none of them and reach the last line together with 7, which is black.
    if (frame <= 2 || (frame >= 22 && frame <= 26))
        return 0x50a040;
    if (frame >= 8 && frame <= 13)
        return 0x2f6a2a;
    if ((frame >= 3 && frame <= 6) || (frame >= 14 && frame <= 21))
        return 0xc0b060;
    if (frame >= 54)
        return 0x8a8a8a;
    if (frame >= 27 && frame <= 33)
        return 0x3070c0;
    if (frame == 46)
        return 0x204080;
    return frame == 7 ? 0x000000 : 0x6090d0;
}

// Writes atlas, background and font sources into a temporary tree, compiles them into pack
// archives in a second folder, and points the engine at that folder. Make one, check ok(), then
// call use(). The archives lie in the object's own temporary folder, so keep it as long as they
// are read.
class Archives {
public:
    Archives()
    {
        const fs::path tree = scratch.path() / "data";
        std::string interface, cursors, hex;
        for (int i = 0; i < 62; ++i) {
            // Frame 53 is the 320 x 200 dialog, 59 and 11 are the 256 x 64 victory and defeat
            // pictures, and the rest are 32 x 32 boxes. The three choices must agree on these
            // numbers.
            const uint32_t colour = i == 53 ? kDialog : i == 59 ? kVictory : i == 11 ? kDefeat : kInterfaceBox;
            const int w = i == 53 ? 320 : (i == 59 || i == 11) ? 256 : 32;
            const int h = i == 53 ? 200 : (i == 59 || i == 11) ? 64 : 32;
            interface += frame(i, w, h, colour);
        }
        // Frame 10 alone gets the arrow colour, so a test can recognise it by a pixel.
        for (int i = 0; i < 12; ++i)
            cursors += frame(i, 24, 24, i == 10 ? kArrowCursor : kOtherCursor);
        for (int i = 0; i < 64; ++i)
            hex += frame(i, kTileWidth, kTileHeight, hexColour(i));
        write(tree / "atlas/Interface.atlas", interface);
        write(tree / "atlas/Cursors.atlas", cursors);
        write(tree / "atlas/BattleHex.atlas", hex);
        write(tree / "atlas/Army0.atlas", frames(32, kUnitWidth, kUnitHeight, kArmy0));
        write(tree / "atlas/Army1.atlas", frames(32, kUnitWidth, kUnitHeight, kArmy1));
        write(tree / "atlas/ArmyNeutral.atlas", frames(32, kUnitWidth, kUnitHeight, kArmyNeutral));
        write(tree / "atlas/BattleAttack.atlas",
              frame(0, 40, 40, kFlash) + frame(1, 16, 16, kAttacked) + frame(2, 16, 16, kMoved));
        write(tree / "atlas/BattleBridge.atlas", frames(3, kBridgeWidth, kBridgeHeight, kBridge));
        write(tree / "atlas/BattleMark.atlas", frames(3, kTileWidth, kTileHeight, kMark));
        write(tree / "atlas/BattlePath.atlas", frames(8, 16, 16, 0xffffff));
        write(tree / "atlas/CamIcons.atlas", frames(15, 32, 32, 0x607080));
        write(tree / "atlas/Minimap.atlas", frames(34, 16, 16, kMinimapMarker));
        write(tree / "atlas/VelmoLarge.atlas", frame(0, 128, 128, kMinimapPicture));
        // The number is the height of the lower picture, added to the upper one's 512: 512 + 256 =
        // 768 fills the taller display, and 512 + 128 = 640 covers 600 with 40 pixels to spare.
        background(tree, "bg768/main", 256, kMain768, kMainStrip768);
        background(tree, "bg600/main", 128, kMain600, kMainStrip600);
        background(tree, "bg768/city2", 256, kCity768, kCityStrip768);
        background(tree, "bg600/city2", 128, kCity600, kCityStrip600);
        // Copied from the game's own data, not generated. copy_file does not make folders, so the
        // target's folder has to exist first.
        for (const char* font : {"font/duzazad_font.fontdef", "font/second_font.fontdef"}) {
            fs::create_directories((tree / font).parent_path());
            fs::copy_file(fs::path(MERIDAN_DATA_DIR) / font, tree / font, fs::copy_options::overwrite_existing);
        }
        // Comes last because it compiles what the tree holds by then; its result is kept for ok().
        Content::Report report(false);
        built = Content::buildRunFolder(tree, folder(), report);
    }

    bool ok() const { return built; }
    fs::path folder() const { return scratch.path() / "run"; }

    // Reads these archives from now on, with nothing cached from other ones.
    void use() const { useArchives(folder().string()); }

    static void useArchives(const std::string& folder)
    {
        // The cast is not checked at run time, so the base's filesystem must be a
        // CompressedFilesystemManager here. The folder changes before the caches are purged, so
        // that what is loaded next comes from the new one.
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)->setArchiveFolder(folder);
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->fonts()->purgeUnused();
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
    }

private:
    static std::string frame(int index, int width, int height, uint32_t rgb)
    {
        // Three ints of up to 11 characters, eight hex digits, the word, spaces and newline come
        // to 51, so the line fits whole.
        char line[64];
        // Gives for example "frame 53 320 200 c8b890"; the padding to six digits writes black as
        // 000000 and not as 0.
        std::snprintf(line, sizeof line, "frame %d %d %d %06x\n", index, width, height, unsigned(rgb));
        return line;
    }
    static std::string frames(int count, int width, int height, uint32_t rgb)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += frame(i, width, height, rgb);
        return out;
    }
    static void write(const fs::path& file, const std::string& text)
    {
        TestSupport::writeText(file, text);
    }
    // The colours are taken by reference to arrays of three, so a fill with another number of
    // values does not compile.
    static void background(const fs::path& tree, const std::string& base, int strip, const int (&upper)[3],
                           const int (&lower)[3])
    {
        const auto script = [](int height, const int (&c)[3]) {
            return "size 1024 " + std::to_string(height) + "\nfill " + std::to_string(c[0]) + " " +
                   std::to_string(c[1]) + " " + std::to_string(c[2]) + " 255\n";
        };
        // For bg768/main this writes main.texgen at 1024 x 512 and, with the B added to the name,
        // mainB.texgen at 1024 x 256.
        write(tree / (base + ".texgen"), script(512, upper));
        write(tree / (base + "B.texgen"), script(strip, lower));
    }

    TestSupport::TempFolder scratch;
    bool built = false;
};

}  // namespace PresentationData
