// Contact sheets: atlas frames on a grid with captions, and backgrounds stacked as shown.
#include "tools/content/ContactSheets.h"

#include "engine/graphics2d/AtlasFormat.h"
#include "tools/content/image/Texgen.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace Content {

namespace {

constexpr int kMaxRowWidth = 1280;
constexpr int kGap = 6;
constexpr int kCaption = 16;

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
            if (px < 0 || py < 0 || px >= source.width || py >= source.height)
                continue;
            put(image, x + col, y + row, &source.pixels[(size_t(py) * size_t(source.width) + size_t(px)) * 4]);
        }
}

void checkerboard(RgbaImage& image, int x, int y, int w, int h)
{
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const uint8_t v = ((col / 8 + row / 8) % 2) ? 150 : 200;
            const uint8_t grey[4] = {v, v, v, 255};
            put(image, x + col, y + row, grey);
        }
}

RgbaImage caption(const std::string& text)
{
    GeneratedImage out;
    std::string error;
    const std::string script = "size 200 " + std::to_string(kCaption) + "\ntext 1 12 11 left 30 30 30 255 " + text;
    generateImage(texgenLines(script), TexgenLibrary{}, out, error);
    return out.image;
}

const ContentFile* find(const std::vector<ContentFile>& files, const std::string& path)
{
    auto it = std::find_if(files.begin(), files.end(), [&](const ContentFile& f) { return f.path == path; });
    return it == files.end() ? nullptr : &*it;
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && out.good();
}

}  // namespace

RgbaImage atlasSheet(const ContentFile& atlas, const std::vector<ContentFile>& files, int rowWidth)
{
    Kestra::Atlas::Contents contents;
    const ContentFile* texture = nullptr;
    RgbaImage page;
    std::string error;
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
        const int sx = int(std::lround(r.left * float(page.width))), sy = int(std::lround(r.top * float(page.height)));
        const int w = i < contents.sizes.size() ? int(contents.sizes[i].width) : 0;
        const int h = i < contents.sizes.size() ? int(contents.sizes[i].height) : 0;
        const int cellWidth = std::max(w, 84);
        if (x > kGap && x + cellWidth > rowWidth) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        cells.push_back({x, y, sx, sy, w, h});
        x += cellWidth + kGap;
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, h + kCaption);
    }
    RgbaImage sheet{width, y + rowHeight + kGap, {}};
    sheet.pixels.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 255);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        const RgbaImage label = caption(std::to_string(i) + "  " + std::to_string(c.w) + "x" + std::to_string(c.h));
        blit(label, 0, 0, label.width, label.height, sheet, c.x, c.y);
        checkerboard(sheet, c.x, c.y + kCaption, c.w, c.h);
        blit(page, c.sx, c.sy, c.w, c.h, sheet, c.x, c.y + kCaption);
    }
    return sheet;
}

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
                        int zoom)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = true;
    auto write = [&](const std::string& name, const RgbaImage& image) {
        if (!writeFile(folder / name, writePng(image))) {
            report.error((folder / name).string(), "cannot be written");
            ok = false;
        }
    };
    for (const ContentFile& file : files) {
        const std::string& path = file.path;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".atl") == 0) {
            const RgbaImage sheet = atlasSheet(file, files, kMaxRowWidth / std::max(zoom, 1));
            const std::string name = std::filesystem::path(path).stem().string();
            if (sheet.width == 0)
                report.error(path, "has no sheet: the atlas or its image cannot be read");
            else
                write(name + ".png", enlarged(sheet, zoom));
        }
        // A background: an upper image whose strip is built too.
        for (const auto& [folderName, rows] : {std::pair<std::string, int>{"bg768/", 768}, {"bg600/", 600}}) {
            if (path.rfind(folderName, 0) != 0 || path.size() < 5 || path.compare(path.size() - 5, 5, "B.tex") == 0)
                continue;
            const std::string stem = path.substr(0, path.size() - 4);
            const ContentFile* strip = find(files, stem + "B.tex");
            RgbaImage upper, lower;
            std::string error;
            if (!strip || !readPng(file.bytes, upper, error) || !readPng(strip->bytes, lower, error))
                continue;
            RgbaImage screen{upper.width, rows, std::vector<uint8_t>(size_t(upper.width) * size_t(rows) * 4, 0)};
            blit(upper, 0, 0, upper.width, upper.height, screen, 0, 0);
            blit(lower, 0, 0, lower.width, lower.height, screen, 0, upper.height);
            write(folderName.substr(0, 5) + "_" + stem.substr(folderName.size()) + ".png", screen);
        }
    }
    return ok;
}

}  // namespace Content
