// The whole-build art check: every atlas frame and background the game draws must be built.
#include "game/data/ArtCatalogue.h"
#include "game/data/AtlasNames.h"
#include "tools/content/ArtCheck.h"
#include "tools/content/ContentCompiler.h"
#include "tools/content/modules/AtlasModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace Content;

namespace {

// The start of a PNG: all the check reads of an image is its header.
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height)
{
    // The PNG signature, then the length (13) and the type of the IHDR chunk.
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the highest byte first: 1024 becomes 0, 0, 4, 0.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(v >> shift));
    // Bit depth 8 and colour type 6 (RGBA), three zero bytes for the other settings, and four
    // zeros where the chunk's checksum belongs.
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

// An atlas of `count` frames, each 4 x 4 pixels unless sized otherwise.
ContentFile atlas(const std::string& path, uint32_t count, const std::map<uint32_t, Kestra::FrameSize>& sizes = {})
{
    Kestra::Atlas::Contents contents;
    // The last four characters are the extension: "atlas/Army3.atl" gets the texture
    // "atlas/Army3.tex".
    contents.textureName = path.substr(0, path.size() - 4) + ".tex";
    contents.frames.assign(count, Kestra::FrameRect{});
    contents.sizes.assign(count, Kestra::FrameSize{4, 4});
    // Each key must be below count, as it indexes the vector directly. A size of 0 x 0 stands for
    // a frame that has no picture.
    for (const auto& [frame, size] : sizes)
        contents.sizes[frame] = size;
    return {path, writeAtlas(contents)};
}

// Everything the table asks for, as small as the check allows.
std::map<std::string, ContentFile> completeArt()
{
    std::map<uint8_t, uint32_t> counts;
    // An atlas may have several entries in the table, so the highest last frame decides: a last
    // frame of 31 needs 32 frames.
    for (const GameData::DrawnFrames& drawn : GameData::drawnFrames())
        counts[drawn.atlas] = std::max<uint32_t>(counts[drawn.atlas], drawn.last + 1u);
    // Keyed by path so that a test can remove or alter one file by its name.
    std::map<std::string, ContentFile> files;
    for (const auto& [id, count] : counts) {
        const std::string path = GameData::atlasFile(id);
        files[path] = atlas(path, count);
        const std::string texture = path.substr(0, path.size() - 4) + ".tex";
        files[texture] = {texture, pngHeader(16, 16)};
    }
    // Runs after the loop above, since it replaces only the bytes of textures that are already in
    // the map. An entry first created here would have no path of its own.
    for (const GameData::AtlasPage& page : GameData::fixedAtlasPages()) {
        const std::string path = GameData::atlasFile(page.atlas);
        const std::string texture = path.substr(0, path.size() - 4) + ".tex";
        files[texture].bytes = pngHeader(page.width, page.height);
    }
    for (const GameData::BackgroundFile& background : GameData::backgroundFiles())
        files[background.path] = {background.path, pngHeader(background.width, background.height)};
    return files;
}

std::vector<ContentFile> asList(const std::map<std::string, ContentFile>& files)
{
    std::vector<ContentFile> list;
    for (const auto& [path, file] : files)
        list.push_back(file);
    return list;
}

}  // namespace

TEST(ArtCatalogue, NamesEveryAtlasAndSixtyBackgrounds)
{
    std::map<uint8_t, int> entries;
    for (const GameData::DrawnFrames& drawn : GameData::drawnFrames()) {
        EXPECT_FALSE(GameData::atlasFile(drawn.atlas).empty()) << int(drawn.atlas);
        EXPECT_LE(drawn.first, drawn.last);
        ++entries[drawn.atlas];
    }
    // An atlas number must be in the table exactly when it has a file name: neither a named atlas
    // nobody draws nor a drawn one without a file gets through.
    for (uint8_t id = 0; id < GameData::kAtlasCount; ++id)
        EXPECT_EQ(entries.count(id) > 0, !GameData::atlasFile(id).empty()) << int(id);
    EXPECT_EQ(entries.size(), 60u);
    const std::vector<GameData::BackgroundFile> backgrounds = GameData::backgroundFiles();
    ASSERT_EQ(backgrounds.size(), 60u);
    EXPECT_EQ(backgrounds.front().path, "bg768/main.tex");
    EXPECT_EQ(backgrounds[1].path, "bg768/mainB.tex");
    EXPECT_EQ(backgrounds[1].height, 256u);
    EXPECT_EQ(backgrounds.back().path, "bg600/army_spyB.tex");
    EXPECT_EQ(backgrounds.back().height, 128u);
}

TEST(ArtCheck, EveryDrawnFrameAndBackgroundMustBeBuilt)
{
    {
        Report report(false);
        // The untouched set has to pass first, so that an error in a case below can only come from
        // that case's change. The streamed text is evaluated only on failure, so the empty error
        // list is not read when the check passes.
        EXPECT_TRUE(checkGameArt(asList(completeArt()), report)) << report.errors().front();
    }
    // Each case spoils one file and gives a part of the message expected. An atlas cut to 29
    // frames still has 0 to 28, so 29-31 are reported as one range.
    const struct {
        const char* what;
        std::function<void(std::map<std::string, ContentFile>&)> change;
        const char* message;
    } cases[] = {
        {"an atlas missing", [](auto& f) { f.erase("atlas/Cursors.atl"); },
         "atlas/Cursors.atl: is missing: the game loads atlas 7"},
        {"frames missing", [](auto& f) { f["atlas/Army3.atl"] = atlas("atlas/Army3.atl", 29); },
         "atlas/Army3.atl: has no picture for frames 29-31, drawn by: unit pictures"},
        {"a frame without a size", [](auto& f) { f["atlas/BattleHex.atl"] = atlas("atlas/BattleHex.atl", 64, {{7, {0, 0}}}); },
         "atlas/BattleHex.atl: has no picture for frame 7, drawn by: battle: hex tiles"},
        {"a damaged atlas", [](auto& f) { f["atlas/Minimap.atl"].bytes.resize(6); }, "atlas/Minimap.atl: is not a readable"},
        {"a page of the wrong size", [](auto& f) { f["atlas/Interface.tex"].bytes = pngHeader(512, 1024); },
         "atlas/Interface.atl: needs a 1024 x 2048 page"},
        {"a background missing", [](auto& f) { f.erase("bg600/city2B.tex"); }, "bg600/city2B.tex: is missing"},
        {"a strip of the other height", [](auto& f) { f["bg768/mainB.tex"].bytes = pngHeader(1024, 128); },
         "bg768/mainB.tex: is not 1024 x 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so no change carries over into the next.
        std::map<std::string, ContentFile> files = completeArt();
        c.change(files);
        Report report(false);
        EXPECT_FALSE(checkGameArt(asList(files), report));
        // Exactly one error: a single fault must not bring others along, even where an atlas is
        // gone and its texture is still in the list.
        ASSERT_EQ(report.errors().size(), 1u);
        EXPECT_NE(report.errors().front().find(c.message), std::string::npos) << report.errors().front();
    }

    // The compiler runs the check on the whole game's build only.
    std::vector<ContentFile> out;
    // The same empty input passes as a part and fails as the whole game, where all 60 atlases and
    // 60 backgrounds are missing, hence more than 100 errors.
    Report part(false), whole(false);
    EXPECT_TRUE(compileSources({}, allModules(), out, part));
    EXPECT_FALSE(compileSources({}, allModules(), out, whole, Scope::WholeGame));
    EXPECT_GT(whole.errors().size(), 100u);
}
