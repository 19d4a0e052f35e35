// The whole-build art check.
#include "tools/content/ArtCheck.h"

#include "engine/graphics2d/AtlasFormat.h"
#include "game/data/ArtCatalogue.h"
#include "game/data/AtlasNames.h"
#include "tools/content/Png.h"

#include <map>

namespace Content {

namespace {

// Both ends are included: 7 and 7 give "frame 7", 3 and 5 give "frames 3-5".
std::string frameRange(uint32_t first, uint32_t last)
{
    return first == last ? "frame " + std::to_string(first)
                         : "frames " + std::to_string(first) + "-" + std::to_string(last);
}

// The image's size from its PNG header; false when it is not there or not a PNG.
bool imageSize(const std::map<std::string, const ContentFile*>& byPath, const std::string& path, PngHeader& header)
{
    auto file = byPath.find(path);
    // The header can be relied on only when this returns true, so callers must test the result
    // before they read a width or height.
    return file != byPath.end() && readPngHeader(file->second->bytes, header);
}

}  // namespace

bool checkGameArt(const std::vector<ContentFile>& files, Report& report)
{
    // The map points into files, which must not change while it is in use. If two entries share a
    // path, the later one wins.
    std::map<std::string, const ContentFile*> byPath;
    for (const ContentFile& file : files)
        byPath[file.path] = &file;
    bool ok = true;
    // Reporting and clearing ok happen together, and the checks carry on after a fault, so one run
    // can list several.
    auto fail = [&](const std::string& path, const std::string& message) {
        report.error(path, message);
        ok = false;
    };

    // Only atlases that were found and parsed get in. The later loops skip an atlas that is not
    // here, so a missing one gives a single error instead of another for each table row that names
    // it.
    std::map<uint8_t, Kestra::Atlas::Contents> atlases;
    for (uint8_t id = 0; id < GameData::kAtlasCount; ++id) {
        const std::string path = GameData::atlasFile(id);
        if (path.empty())
            continue;
        auto file = byPath.find(path);
        Kestra::Atlas::Contents contents;
        if (file == byPath.end())
            fail(path, "is missing: the game loads atlas " + std::to_string(id));
        else if (!Kestra::Atlas::parse(file->second->bytes.data(), file->second->bytes.size(), contents))
            fail(path, "is not a readable atlas");
        else
            atlases[id] = std::move(contents);
    }
    for (const GameData::DrawnFrames& drawn : GameData::drawnFrames()) {
        auto atlas = atlases.find(drawn.atlas);
        if (atlas == atlases.end())
            continue;
        // The frames the atlas lacks, or has without a pixel size (they would be drawn 0 x 0).
        uint32_t first = UINT32_MAX, last = 0;
        for (uint32_t frame = drawn.first; frame <= drawn.last; ++frame) {
            const auto& sizes = atlas->second.sizes;
            if (frame < sizes.size() && sizes[frame].width > 0 && sizes[frame].height > 0)
                continue;
            // These keep the lowest and the highest frame without a picture. If 12 and 15 are
            // lacking out of 10 to 20, the message says "frames 12-15", although 13 and 14 have
            // theirs.
            first = std::min(first, frame);
            last = frame;
        }
        if (first != UINT32_MAX)
            fail(GameData::atlasFile(drawn.atlas),
                 "has no picture for " + frameRange(first, last) + ", drawn by: " + drawn.users);
    }
    for (const GameData::AtlasPage& page : GameData::fixedAtlasPages()) {
        auto atlas = atlases.find(page.atlas);
        PngHeader header;
        if (atlas == atlases.end())
            continue;
        // The atlas names its page by path, and that page must be among the same files. A page
        // that is absent, unreadable or of another size gives the same message.
        if (!imageSize(byPath, atlas->second.textureName, header) || header.width != page.width ||
            header.height != page.height)
            fail(GameData::atlasFile(page.atlas), "needs a " + std::to_string(page.width) + " x " +
                                                      std::to_string(page.height) +
                                                      " page: its sprites are inset by half a texel of that size");
    }
    for (const GameData::BackgroundFile& background : GameData::backgroundFiles()) {
        PngHeader header;
        // Asked separately, so that an absent file is reported as missing, while one that is not a
        // PNG gets the size message below.
        if (!byPath.count(background.path))
            fail(background.path, "is missing: a screen shows it as its background");
        else if (!imageSize(byPath, background.path, header) || header.width != background.width ||
                 header.height != background.height)
            fail(background.path, "is not " + std::to_string(background.width) + " x " +
                                      std::to_string(background.height) + ", the size a screen draws it at");
    }
    return ok;
}

}  // namespace Content
