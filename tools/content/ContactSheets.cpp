// Contact sheets: atlas frames on a grid with captions, and backgrounds stacked as shown.
#include "tools/content/ContactSheets.h"

#include "engine/graphics2d/AtlasFormat.h"
#include "game/data/ArtCatalogue.h"
#include "game/data/AtlasNames.h"
#include "tools/content/image/Texgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace Content {

namespace {

// Turns built atlases and backgrounds into PNG pictures for people to look at. writeContactSheets
// drives the work: for an atlas, atlasSheet parses it, finds its page image, flows the frames into
// cells and draws them through checkerboard and blit, which both end in put for clipping and
// blending. Titled copies are gathered by screenFamily and stacked after the loop over the files.
// atlasFrameNames works on the sources, not the built files, so its result has to be made
// beforehand and passed in. Last, framesMissingFromSheets compares the art catalogue with what was
// built.
constexpr int kMaxRowWidth = 1280;
constexpr int kGap = 6;
constexpr int kCaption = 16;

// Blends one pixel over the image and leaves it opaque; positions outside the image are ignored,
// so callers need not clip. Black with alpha 51 over white gives 0 * 0.2 + 255 * 0.8 = 204.
void put(RgbaImage& image, int x, int y, const uint8_t* rgba)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    const double a = rgba[3] / 255.0;
    for (int k = 0; k < 3; ++k)
        p[k] = uint8_t(std::lround(rgba[k] * a + p[k] * (1 - a)));
    p[3] = 255;
}

// Lays part of source (its rectangle) over the image at (x, y).
void blit(const RgbaImage& source, int sx, int sy, int w, int h, RgbaImage& image, int x, int y)
{
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const int px = sx + col, py = sy + row;
            // Parts of the rectangle beyond the source are skipped, so what was drawn there before
            // stays visible.
            if (px < 0 || py < 0 || px >= source.width || py >= source.height)
                continue;
            put(image, x + col, y + row, &source.pixels[(size_t(py) * size_t(source.width) + size_t(px)) * 4]);
        }
}

void checkerboard(RgbaImage& image, int x, int y, int w, int h)
{
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // Squares of 8 pixels: column 9 of row 0 gives 1 + 0, which is odd, so it takes the
            // darker grey.
            const uint8_t v = ((col / 8 + row / 8) % 2) ? 150 : 200;
            const uint8_t grey[4] = {v, v, v, 255};
            put(image, x + col, y + row, grey);
        }
}

// Draws the text by generating a small texgen script. The image asked for is kCaption high, the
// line height atlasSheet reserves in its cells.
RgbaImage caption(const std::string& text, int width = 200, int size = 11)
{
    GeneratedImage out;
    std::string error;
    const std::string script = "size " + std::to_string(width) + " " + std::to_string(kCaption) + "\ntext 1 12 " +
                               std::to_string(size) + " left 30 30 30 255 " + text;
    generateImage(texgenLines(script), TexgenLibrary{}, out, error);
    return out.image;
}

// A name cut to what fits a cell of that width (about five and a half pixels a character at size 10).
std::string fitted(const std::string& name, int width)
{
    // A width of 160 allows 320 / 11 = 29 characters, so a longer name keeps 26 and gets three
    // dots. The minimum of 4 keeps most - 3 from going below 1.
    const size_t most = size_t(std::max(4, width * 2 / 11));
    return name.size() <= most ? name : name.substr(0, most - 3) + "...";
}

// The registry id of an atlas by its name, or -1.
int atlasIdOf(const std::string& stem)
{
    // The registry maps ids to files, so the reverse is found by trying all the values an 8-bit id
    // can have.
    for (int id = 0; id < 256; ++id)
        if (GameData::atlasFile(uint8_t(id)) == "atlas/" + stem + ".atl")
            return id;
    return -1;
}

// The result points into files and is valid only while that vector is unchanged.
const ContentFile* find(const std::vector<ContentFile>& files, const std::string& path)
{
    auto it = std::find_if(files.begin(), files.end(), [&](const ContentFile& f) { return f.path == path; });
    return it == files.end() ? nullptr : &*it;
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // No bytes count as a failure, so an image that could not be encoded is reported like one that
    // could not be written.
    return !bytes.empty() && out.good();
}

}  // namespace

FrameNames atlasFrameNames(const std::vector<ContentFile>& sources)
{
    FrameNames names;
    for (const ContentFile& source : sources) {
        const std::filesystem::path path(source.path);
        if (path.parent_path() != "atlas" || path.extension() != ".atlas")
            continue;
        // This makes an entry even for an atlas without any named frame, and atlasSheet then still
        // gets a names map and uses its wider layout.
        std::map<int, std::string>& frames = names[path.stem().string()];
        std::istringstream lines(std::string(source.bytes.begin(), source.bytes.end()));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("frame ", 0) != 0)
                continue;
            const size_t hash = line.find('#');
            int index = -1;
            // A line needs both a valid index and a "#": "frame 3 # Gold" names frame 3 "Gold".
            // When an index comes twice, the later line wins.
            if (std::sscanf(line.c_str(), "frame %d", &index) != 1 || index < 0 || hash == std::string::npos)
                continue;
            std::string name = line.substr(hash + 1);
            // When only spaces follow the "#", the search finds nothing and the whole name is
            // erased, so the frame counts as unnamed.
            name.erase(0, name.find_first_not_of(' '));
            if (!name.empty())
                frames[index] = name;
        }
        // Frames without a comment of their own: who draws them.
        const int id = atlasIdOf(path.stem().string());
        // emplace does not replace an existing name, so a comment in the source wins over the
        // catalogue, and of overlapping catalogue ranges the first wins.
        for (const GameData::DrawnFrames& drawn : GameData::drawnFrames())
            if (drawn.atlas == id)
                for (int f = drawn.first; f <= drawn.last; ++f)
                    frames.emplace(f, drawn.users);
    }
    return names;
}

// The result becomes part of a file name in writeContactSheets. The -1 that atlasIdOf gives for an
// unknown atlas matches no range and ends as "other".
std::string screenFamily(int id)
{
    if (id == 6 || id == 7)
        return "interface";
    if (id >= 0 && id <= 2)
        return "city";
    if (id == 3 || id == 4 || (id >= 8 && id <= 24))
        return "armies";
    if (id >= 25 && id <= 30)
        return "battle";
    if ((id >= 31 && id <= 34) || id == 37 || id == 44)
        return "campaign";
    if (id == 35 || id == 36)
        return "diplomacy";
    if (id >= 38 && id <= 43)
        return "front-end";
    if (id >= 45 && id <= 60)
        return "minimaps";
    return "other";
}

std::vector<std::string> framesMissingFromSheets(const std::vector<ContentFile>& files)
{
    std::vector<std::string> missing;
    for (const GameData::DrawnFrames& drawn : GameData::drawnFrames()) {
        const std::string path = GameData::atlasFile(drawn.atlas);
        const ContentFile* atlas = find(files, path);
        Kestra::Atlas::Contents contents;
        const bool read = atlas && Kestra::Atlas::parse(atlas->bytes.data(), atlas->bytes.size(), contents);
        // An atlas that is absent or unreadable puts its whole range on the list. With 2 frames
        // built and a range of 0 to 3, frames 2 and 3 are listed.
        for (int f = drawn.first; f <= drawn.last; ++f)
            if (!read || size_t(f) >= contents.frames.size())
                missing.push_back(path + " frame " + std::to_string(f) + " (" + drawn.users + ")");
    }
    return missing;
}

// Works in two passes because the sheet's size is known only once every cell has its place. An
// image of width 0 tells the caller that there is no sheet.
RgbaImage atlasSheet(const ContentFile& atlas, const std::vector<ContentFile>& files, int rowWidth,
                     const std::map<int, std::string>* names)
{
    Kestra::Atlas::Contents contents;
    const ContentFile* texture = nullptr;
    RgbaImage page;
    std::string error;
    // The order matters: the texture's name is known only after the atlas has parsed, and the page
    // can be read only once its file is found.
    if (!Kestra::Atlas::parse(atlas.bytes.data(), atlas.bytes.size(), contents) ||
        !(texture = find(files, contents.textureName)) || !readPng(texture->bytes, page, error))
        return {};

    // Flow the frames into rows, then draw.
    struct Cell {
        int x, y, sx, sy, w, h;
    };
    std::vector<Cell> cells;
    int x = kGap, y = kGap, rowHeight = 0, width = 0;
    for (size_t i = 0; i < contents.frames.size(); ++i) {
        const Kestra::FrameRect& r = contents.frames[i];
        // Frame edges are fractions of the page: 0.25 on a page 512 wide is pixel 128. Rounding
        // absorbs small float errors that truncation would turn into a shift of one pixel.
        const int sx = int(std::lround(r.left * float(page.width))), sy = int(std::lround(r.top * float(page.height)));
        // A frame without a recorded size gets 0 by 0: its cell shows the caption but no picture.
        const int w = i < contents.sizes.size() ? int(contents.sizes[i].width) : 0;
        const int h = i < contents.sizes.size() ? int(contents.sizes[i].height) : 0;
        const int cellWidth = std::max(w, names ? 160 : 84);
        // The first cell of a row never wraps, so a frame wider than the row gets a row to itself.
        // With 1280 and cells of 160, the eighth would start at 1168 and end at 1328, so seven
        // fit.
        if (x > kGap && x + cellWidth > rowWidth) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        cells.push_back({x, y, sx, sy, w, h});
        x += cellWidth + kGap;
        // x has already moved past the cell and its gap, so the widest row keeps a margin on the
        // right.
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, h + kCaption * (names ? 2 : 1));
    }
    RgbaImage sheet{width, y + rowHeight + kGap, {}};
    sheet.pixels.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 255);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        const RgbaImage label = caption(std::to_string(i) + "  " + std::to_string(c.w) + "x" + std::to_string(c.h));
        blit(label, 0, 0, label.width, label.height, sheet, c.x, c.y);
        int top = c.y + kCaption;
        if (names) {
            const auto found = names->find(int(i));
            // The same minimum as in the layout pass; a wider name would run into the next cell.
            const int width = std::max(c.w, 160);
            if (found != names->end()) {
                const RgbaImage name = caption(fitted(found->second, width), width, 10);
                blit(name, 0, 0, name.width, name.height, sheet, c.x, top);
            }
            // The name's line is skipped even when the frame has none, so the pictures of a row
            // stay level.
            top += kCaption;
        }
        // Has to come before the frame, since put blends over whatever is already there.
        checkerboard(sheet, c.x, top, c.w, c.h);
        blit(page, c.sx, c.sy, c.w, c.h, sheet, c.x, top);
    }
    return sheet;
}

// Repeats pixels without blending: at zoom 3, columns 0 to 2 all come from source column 0. Alpha
// is copied too.
static RgbaImage enlarged(const RgbaImage& image, int zoom)
{
    if (zoom <= 1)
        return image;
    RgbaImage out{image.width * zoom, image.height * zoom, {}};
    out.pixels.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::copy_n(&image.pixels[(size_t(y / zoom) * size_t(image.width) + size_t(x / zoom)) * 4], 4,
                        &out.pixels[(size_t(y) * size_t(out.width) + size_t(x)) * 4]);
    return out;
}

bool writeContactSheets(const std::vector<ContentFile>& files, const std::filesystem::path& folder, Report& report,
                        int zoom, const FrameNames& names)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = true;
    // A failed write is noted and the remaining sheets are still made.
    auto write = [&](const std::string& name, const RgbaImage& image) {
        if (!writeFile(folder / name, writePng(image))) {
            report.error((folder / name).string(), "cannot be written");
            ok = false;
        }
    };
    // The atlases of each screen family, by registry id, one under another under their titles.
    std::map<std::string, std::vector<std::pair<int, RgbaImage>>> families;
    for (const ContentFile& file : files) {
        const std::string& path = file.path;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".atl") == 0) {
            const std::string name = std::filesystem::path(path).stem().string();
            const auto named = names.find(name);
            // The row limit shrinks by the zoom so that the enlarged sheet keeps to about
            // kMaxRowWidth: at zoom 2, rows of 640 become 1280.
            const RgbaImage sheet = atlasSheet(file, files, kMaxRowWidth / std::max(zoom, 1),
                                               named == names.end() ? nullptr : &named->second);
            if (sheet.width == 0) {
                report.error(path, "has no sheet: the atlas or its image cannot be read");
            } else {
                write(name + ".png", enlarged(sheet, zoom));
                const int id = atlasIdOf(name);
                const std::string title = name + (id >= 0 ? "  (atlas " + std::to_string(id) + ")" : "");
                RgbaImage titled{std::max(sheet.width, 400), sheet.height + kCaption + 4, {}};
                titled.pixels.assign(size_t(titled.width) * size_t(titled.height) * 4, 255);
                const RgbaImage heading = caption(title, 400, 13);
                blit(heading, 0, 0, heading.width, heading.height, titled, kGap, 2);
                blit(sheet, 0, 0, sheet.width, sheet.height, titled, 0, kCaption + 4);
                // Kept at its original size, because the finished stack of the family is enlarged
                // as a whole.
                families[screenFamily(id)].push_back({id, std::move(titled)});
            }
        }
        // A background: an upper image whose strip is built too.
        for (const auto& [folderName, rows] : {std::pair<std::string, int>{"bg768/", 768}, {"bg600/", 600}}) {
            if (path.rfind(folderName, 0) != 0 || path.size() < 5 || path.compare(path.size() - 5, 5, "B.tex") == 0)
                continue;
            // For "bg768/City.tex" the stem is "bg768/City", the strip "bg768/CityB.tex" and the
            // picture "bg768_City.png".
            const std::string stem = path.substr(0, path.size() - 4);
            const ContentFile* strip = find(files, stem + "B.tex");
            RgbaImage upper, lower;
            std::string error;
            // Without a readable strip there is no screen to show, and the file is passed over
            // without a message.
            if (!strip || !readPng(file.bytes, upper, error) || !readPng(strip->bytes, lower, error))
                continue;
            // The height is fixed by the display: put cuts off what lies below it, and rows that
            // neither image reaches stay transparent.
            RgbaImage screen{upper.width, rows, std::vector<uint8_t>(size_t(upper.width) * size_t(rows) * 4, 0)};
            blit(upper, 0, 0, upper.width, upper.height, screen, 0, 0);
            blit(lower, 0, 0, lower.width, lower.height, screen, 0, upper.height);
            write(folderName.substr(0, 5) + "_" + stem.substr(folderName.size()) + ".png", screen);
        }
    }
    for (auto& [family, sheets] : families) {
        // Stable, so atlases without a registry id, which all share -1, keep the order of files.
        std::stable_sort(sheets.begin(), sheets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        int width = 0, height = 0;
        for (const auto& sheet : sheets) {
            width = std::max(width, sheet.second.width);
            height += sheet.second.height + kGap;
        }
        RgbaImage stacked{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 255)};
        int y = 0;
        for (const auto& sheet : sheets) {
            blit(sheet.second, 0, 0, sheet.second.width, sheet.second.height, stacked, 0, y);
            y += sheet.second.height + kGap;
        }
        write("family-" + family + ".png", enlarged(stacked, zoom));
    }
    // Only a build of the whole game holds every atlas the catalogue names.
    if (find(files, GameData::atlasFile(6)))
        for (const std::string& frame : framesMissingFromSheets(files)) {
            report.error(frame, "is drawn by the game but on no contact sheet");
            ok = false;
        }
    return ok;
}

}  // namespace Content
