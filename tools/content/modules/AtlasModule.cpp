// Texture atlases: the packer, generated frames, the ".atl" writer and the archive check.
#include "tools/content/modules/AtlasModule.h"

#include "tools/content/modules/TextureModule.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

namespace Content {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put32(out, bits);
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail;
}

constexpr int kBorder = 1;
constexpr int kMaxSide = 4096;

int nextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

struct Placement {
    int x = 0;
    int y = 0;
};

// Shelf packing of the padded frames, tallest first, into rows of the given width. The height
// used, or -1 when a frame is wider than the row.
int shelfPack(const std::vector<AtlasFrame>& frames, const std::vector<size_t>& order, int width,
              std::vector<Placement>& at)
{
    at.assign(frames.size(), Placement{});
    int x = 0, y = 0, rowHeight = 0;
    for (size_t i : order) {
        int w = frames[i].image.width + 2 * kBorder;
        int h = frames[i].image.height + 2 * kBorder;
        if (w > width)
            return -1;
        if (x + w > width) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        at[i] = {x, y};
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
    return y + rowHeight;
}

// Copies the frame into the image at (x, y) inside a border made of its own edge pixels.
void blit(const RgbaImage& frame, RgbaImage& image, int x, int y)
{
    for (int row = -kBorder; row < frame.height + kBorder; ++row) {
        int sourceRow = std::clamp(row, 0, frame.height - 1);
        for (int column = -kBorder; column < frame.width + kBorder; ++column) {
            int sourceColumn = std::clamp(column, 0, frame.width - 1);
            const uint8_t* from = &frame.pixels[(size_t(sourceRow) * frame.width + sourceColumn) * 4];
            uint8_t* to = &image.pixels[(size_t(y + kBorder + row) * image.width + (x + kBorder + column)) * 4];
            std::memcpy(to, from, 4);
        }
    }
}

// Digits 0-9 on a 3 x 5 grid, a row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

bool parseNumber(const std::string& word, long limit, long& value)
{
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stol(word);
    return value <= limit;
}

bool parseColour(const std::string& word, uint32_t& rgb)
{
    if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    rgb = uint32_t(std::stoul(word, nullptr, 16));
    return true;
}

// A frame's picture from a PNG or a generator script among the sources.
bool frameImage(const std::string& path, const std::vector<ContentFile>& sources, RgbaImage& image,
                std::string& error)
{
    auto it = std::find_if(sources.begin(), sources.end(), [&](const ContentFile& f) { return f.path == path; });
    if (it == sources.end()) {
        error = "frame image \"" + path + "\" is not in the source tree";
        return false;
    }
    bool ok = false;
    if (endsWith(path, ".png"))
        ok = readPng(it->bytes, image, error);
    else if (endsWith(path, ".texgen"))
        ok = generateImage(std::string(it->bytes.begin(), it->bytes.end()), image, error);
    else
        error = "a frame image is a \".png\" or \".texgen\" file";
    if (!ok)
        error = "frame image \"" + path + "\": " + error;
    return ok && image.width > 0 && image.height > 0;
}

}  // namespace

std::vector<uint8_t> writeAtlas(const Kestra::Atlas::Contents& contents)
{
    if (contents.textureName.size() > 255)
        return {};
    std::vector<uint8_t> out(Kestra::Atlas::kSignature, Kestra::Atlas::kSignature + 3);
    out.push_back(1);
    uint32_t n = uint32_t(contents.frames.size());
    put32(out, n);
    out.push_back(uint8_t(contents.textureName.size()));
    out.insert(out.end(), contents.textureName.begin(), contents.textureName.end());
    for (uint32_t i = 0; i < n; ++i) {
        const Kestra::FrameRect& r = contents.frames[i];
        put32(out, i);
        putFloat(out, r.left);
        putFloat(out, r.top);
        putFloat(out, r.right);
        putFloat(out, r.bottom);
    }
    out.insert(out.end(), Kestra::Atlas::kSizeSignature, Kestra::Atlas::kSizeSignature + 3);
    out.push_back(1);
    put32(out, n);
    for (uint32_t i = 0; i < n; ++i) {
        Kestra::FrameSize size = i < contents.sizes.size() ? contents.sizes[i] : Kestra::FrameSize{};
        put32(out, i);
        put32(out, size.width);
        put32(out, size.height);
    }
    return out;
}

bool packAtlas(const std::vector<AtlasFrame>& frames, RgbaImage& image,
               std::vector<Kestra::FrameRect>& rects, std::vector<Kestra::FrameSize>& sizes)
{
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return frames[a].image.height > frames[b].image.height;
    });

    // The smallest power-of-two image that holds every frame; the squarer one on a tie.
    int bestWidth = 0, bestHeight = 0;
    std::vector<Placement> at, bestAt;
    for (int width = 1; width <= kMaxSide; width *= 2) {
        int used = shelfPack(frames, order, width, at);
        if (used < 0)
            continue;
        int height = nextPowerOfTwo(std::max(used, 1));
        if (height > kMaxSide)
            continue;
        long area = long(width) * height, bestArea = long(bestWidth) * bestHeight;
        if (bestWidth == 0 || area < bestArea ||
            (area == bestArea && std::max(width, height) < std::max(bestWidth, bestHeight))) {
            bestWidth = width;
            bestHeight = height;
            bestAt = at;
        }
    }
    if (bestWidth == 0)
        return false;

    image.width = bestWidth;
    image.height = bestHeight;
    image.pixels.assign(size_t(bestWidth) * bestHeight * 4, 0);
    rects.assign(frames.size(), Kestra::FrameRect{});
    sizes.assign(frames.size(), Kestra::FrameSize{});
    for (size_t i = 0; i < frames.size(); ++i) {
        const RgbaImage& frame = frames[i].image;
        uint32_t index = frames[i].index;
        if (index >= frames.size() || frame.width <= 0 || frame.height <= 0 ||
            frame.pixels.size() != size_t(frame.width) * frame.height * 4)
            return false;
        blit(frame, image, bestAt[i].x, bestAt[i].y);
        float left = float(bestAt[i].x + kBorder), top = float(bestAt[i].y + kBorder);
        rects[index] = {left / float(bestWidth), top / float(bestHeight),
                        (left + float(frame.width)) / float(bestWidth),
                        (top + float(frame.height)) / float(bestHeight)};
        sizes[index] = {uint32_t(frame.width), uint32_t(frame.height)};
    }
    return true;
}

RgbaImage numberedFrame(int width, int height, uint32_t rgb, const std::string& label)
{
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    auto set = [&](int x, int y, uint32_t colour) {
        uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
        p[0] = uint8_t(colour >> 16);
        p[1] = uint8_t(colour >> 8);
        p[2] = uint8_t(colour);
        p[3] = 255;
    };
    uint32_t edge = (rgb >> 1) & 0x7F7F7F;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set(x, y, (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? edge : rgb);

    int columns = int(label.size()) * 4 - 1;
    if (columns <= 0)
        return image;
    int block = std::min((width - 4) / columns, (height * 3 / 5) / 5);
    if (block < 1)
        return image;
    int left = (width - columns * block) / 2, top = (height - 5 * block) / 2;
    for (size_t c = 0; c < label.size(); ++c) {
        if (label[c] < '0' || label[c] > '9')
            continue;
        const uint8_t* glyph = kDigits[label[c] - '0'];
        for (int row = 0; row < 5; ++row)
            for (int bit = 0; bit < 3; ++bit)
                if (glyph[row] & (4 >> bit))
                    for (int y = 0; y < block; ++y)
                        for (int x = 0; x < block; ++x)
                            set(left + (int(c) * 4 + bit) * block + x, top + row * block + y, 0xFFFFFF);
    }
    return image;
}

bool AtlasModule::handles(std::string_view path) const
{
    return endsWith(path, ".atlas");
}

bool AtlasModule::compile(const ContentFile& source, std::vector<ContentFile>& out,
                          Report& report) const
{
    return compileWithSources(source, {}, out, report);
}

bool AtlasModule::compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                                     std::vector<ContentFile>& out, Report& report) const
{
    std::string stem = source.path.substr(0, source.path.size() - 6);
    std::vector<AtlasFrame> frames;
    std::set<uint32_t> indices;
    std::istringstream lines(std::string(source.bytes.begin(), source.bytes.end()));
    std::string line;
    bool ok = true;
    for (int number = 1; std::getline(lines, line); ++number) {
        auto fail = [&](const std::string& message) {
            report.error(source.path, "line " + std::to_string(number) + ": " + message);
            ok = false;
        };
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string keyword, indexWord, widthWord, heightWord, colourWord, label, extra;
        if (!(words >> keyword))
            continue;
        if (keyword != "frame") {
            fail("unknown keyword \"" + keyword + "\"");
            continue;
        }
        words >> indexWord >> widthWord >> heightWord >> colourWord >> label >> extra;
        long index = 0, width = 0, height = 0;
        uint32_t rgb = 0;
        if (widthWord == "image") {
            RgbaImage picture;
            std::string error;
            if (!parseNumber(indexWord, 65535, index) || heightWord.empty() || !colourWord.empty()) {
                fail("expected \"frame <index> image <source path>\"");
            } else if (!frameImage(heightWord, sources, picture, error)) {
                fail(error);
            } else if (!indices.insert(uint32_t(index)).second) {
                fail("frame " + indexWord + " given twice");
            } else {
                frames.push_back({uint32_t(index), std::move(picture)});
            }
            continue;
        }
        if (!parseNumber(indexWord, 65535, index) || !parseNumber(widthWord, 2048, width) ||
            !parseNumber(heightWord, 2048, height) || width < 1 || height < 1 ||
            !parseColour(colourWord, rgb) || !extra.empty()) {
            fail("expected \"frame <index> <width 1-2048> <height 1-2048> <RRGGBB> [digits]\"");
            continue;
        }
        if (label.empty())
            label = indexWord;
        if (label.find_first_not_of("0123456789") != std::string::npos) {
            fail("a frame label holds digits only");
            continue;
        }
        if (!indices.insert(uint32_t(index)).second) {
            fail("frame " + indexWord + " given twice");
            continue;
        }
        frames.push_back({uint32_t(index), numberedFrame(int(width), int(height), rgb, label)});
    }
    if (!ok)
        return false;
    if (frames.empty() || *indices.rbegin() != frames.size() - 1) {
        report.error(source.path, "frames must be numbered from 0 without gaps");
        return false;
    }

    Kestra::Atlas::Contents contents;
    contents.textureName = stem + ".tex";
    RgbaImage image;
    if (contents.textureName.size() > 255 ||
        !packAtlas(frames, image, contents.frames, contents.sizes)) {
        report.error(source.path, "the frames do not fit one 4096 x 4096 image, or the name is too long");
        return false;
    }
    std::vector<uint8_t> png = writePng(image);
    if (png.empty()) {
        report.error(source.path, "the packed image cannot be written");
        return false;
    }
    out.push_back({stem + ".atl", writeAtlas(contents)});
    out.push_back({contents.textureName, std::move(png)});
    return true;
}

bool checkAtlasTextures(const std::vector<ContentFile>& files, Report& report)
{
    std::set<std::string> paths;
    for (const ContentFile& file : files)
        paths.insert(file.path);
    bool ok = true;
    for (const ContentFile& file : files) {
        if (!endsWith(file.path, ".atl"))
            continue;
        Kestra::Atlas::Contents contents;
        if (!Kestra::Atlas::parse(file.bytes.data(), file.bytes.size(), contents)) {
            report.error(file.path, "is not a readable atlas");
            ok = false;
        } else if (!paths.count(contents.textureName)) {
            report.error(file.path, "names the texture \"" + contents.textureName +
                                        "\", which no archive holds");
            ok = false;
        }
    }
    return ok;
}

}  // namespace Content
