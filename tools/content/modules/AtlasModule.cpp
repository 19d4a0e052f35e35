// Texture atlases: the packer, generated frames, the ".atl" writer and the archive check.
#include "tools/content/modules/AtlasModule.h"

#include "tools/content/modules/TextureModule.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

namespace Content {

namespace {

// Compiles an atlas description into one packed PNG and an ".atl" index saying where each frame
// lies in it. DescriptionReader gathers the statements of the description and its includes into a
// Description; only then does frameImage make the pictures, so drawings and colours may stand
// after the frames that use them. packAtlas tries several orders and widths with skylinePack,
// copies the pictures in with blit and returns their rectangles, which writeAtlas stores in frame
// order. Frames that are "like" another add no picture and reuse its rectangle. Two more functions
// list the sources a description names and check that finished atlases name textures that exist.
void appendWord(std::vector<uint8_t>& out, uint32_t value)
{
    // Least significant byte first whatever the host's byte order: 0x01020304 is stored as 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    // Copies the bit pattern, as reading the float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&bits, &value, 4);
    appendWord(out, bits);
}


// Pixels added on each side of a frame, so a 30 x 14 frame takes up 32 x 16. They repeat the
// frame's edge, so that filtered sampling at the rim does not mix in a neighbour.
constexpr int kBorder = 1;
constexpr int kMaxAtlasSide = 4096;

// The smallest power of two not below value: 5 gives 8, 8 stays 8, and 0 gives 1.
int nextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

// The top left corner of a padded frame; the picture itself starts kBorder further right and down.
struct Placement {
    int x = 0;
    int y = 0;
};

// Skyline packing of the padded frames into a strip of the given width: each frame, in the given
// order, goes where its top edge lies highest; on a tie leftmost, or where it leaves the least
// room unused under it when leastWaste is set. The height used, or -1 when a frame is wider than
// the strip.
int skylinePack(const std::vector<AtlasFrame>& frames, const std::vector<size_t>& order, int width, bool leastWaste,
                std::vector<Placement>& at)
{
    // A stretch of the strip whose free space begins at row y, with y growing downwards. The
    // segments run left to right without gaps or overlaps and together span the strip; the search
    // and the rebuild below both rely on that.
    struct Segment {
        int x, y, width;
    };
    std::vector<Segment> skyline = {{0, 0, width}};
    at.assign(frames.size(), Placement{});
    int used = 0;
    for (size_t i : order) {
        const int w = frames[i].image.width + 2 * kBorder;
        const int h = frames[i].image.height + 2 * kBorder;
        if (w > width)
            return -1;
        // The segment count stands for "none found yet". Since w is at most width, the segment at
        // x = 0 can be tried, so best is a real index once the loop ends.
        size_t best = skyline.size();
        int bestY = 0;
        long bestWaste = 0;
        for (size_t s = 0; s < skyline.size(); ++s) {
            const int x = skyline[s].x;
            // Segments are sorted by x, so those further right cannot fit either.
            if (x + w > width)
                break;
            // The skyline covers the whole strip, so the segments from s reach x + w.
            int y = 0;
            // The frame has to clear the deepest reaching segment it spans, hence the largest y.
            for (size_t t = s; t < skyline.size() && skyline[t].x < x + w; ++t)
                y = std::max(y, skyline[t].y);
            // The area shut in between the frame's top and the segments it spans. With segments
            // {0, 4, 3} and {3, 2, 5} and w = 6 the top is 4, and the waste is 3 * 0 + 3 * (4 - 2)
            // = 6.
            long waste = 0;
            for (size_t t = s; t < skyline.size() && skyline[t].x < x + w; ++t)
                waste += long(std::min(skyline[t].x + skyline[t].width, x + w) - skyline[t].x) * (y - skyline[t].y);
            // Strict comparisons let the earlier candidate win a full tie, and that is the
            // leftmost one.
            if (best == skyline.size() || y < bestY || (leastWaste && y == bestY && waste < bestWaste)) {
                best = s;
                bestY = y;
                bestWaste = waste;
            }
        }
        const int x = skyline[best].x;
        at[i] = {x, bestY};
        used = std::max(used, bestY + h);
        // The new segment covers [x, x + w); segments under it shrink or go.
        std::vector<Segment> next;
        bool placed = false;
        for (const Segment& seg : skyline) {
            const int end = seg.x + seg.width;
            if (end <= x || seg.x >= x + w) {
                if (!placed && seg.x >= x + w) {
                    next.push_back({x, bestY + h, w});
                    placed = true;
                }
                next.push_back(seg);
                continue;
            }
            // The part of a segment left of the frame keeps its old height; the part to the right
            // is kept the same way further down.
            if (seg.x < x)
                next.push_back({seg.x, seg.y, x - seg.x});
            if (!placed) {
                next.push_back({x, bestY + h, w});
                placed = true;
            }
            if (end > x + w)
                next.push_back({x + w, seg.y, end - (x + w)});
        }
        if (!placed)
            next.push_back({x, bestY + h, w});
        // Merge neighbours of equal height.
        skyline.clear();
        // Joined segments offer one starting place instead of several at the same height, and keep
        // the list short. Comparing with the last one is enough, as next is in order of x.
        for (const Segment& seg : next) {
            if (!skyline.empty() && skyline.back().y == seg.y && skyline.back().x + skyline.back().width == seg.x)
                skyline.back().width += seg.width;
            else
                skyline.push_back(seg);
        }
    }
    return used;
}

// Copies the frame into the image at (x, y) inside a border made of its own edge pixels.
void blit(const RgbaImage& frame, RgbaImage& image, int x, int y)
{
    for (int row = -kBorder; row < frame.height + kBorder; ++row) {
        // Rows outside the frame fall back to the nearest one: -1 reads row 0, and row height
        // reads height - 1. Columns do the same, so a corner of the border repeats the corner
        // pixel.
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

// Takes plain decimal digits, so signs and spaces are refused. Nine digits at most keep the value
// within a 32-bit long, so stol cannot throw. A value over the limit is still stored, but the
// result is false.
bool parseNumber(const std::string& word, long limit, long& value)
{
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stol(word);
    return value <= limit;
}

// Exactly six hex digits, red in the high byte: "FF8000" gives 0xFF8000.
bool parseColour(const std::string& word, uint32_t& rgb)
{
    if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    rgb = uint32_t(std::stoul(word, nullptr, 16));
    return true;
}

// The result points into sources, so it holds only while that vector is left unchanged. The path
// must match in full; null when there is none.
const ContentFile* findSource(const std::string& path, const std::vector<ContentFile>& sources)
{
    auto it = std::find_if(sources.begin(), sources.end(), [&](const ContentFile& f) { return f.path == path; });
    return it == sources.end() ? nullptr : &*it;
}

// A power of two has one bit set, so value - 1 clears it: 8 & 7 is 0, but 6 & 5 is 4. Zero needs
// the separate test.
bool isPowerOfTwo(long value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// One frame as the description gives it.
struct FrameSource {
    // Numbered frames are plain boxes with digits, Image frames come from a source file, Drawn
    // ones from the lines kept here, and Like ones have no picture of their own.
    enum class Kind { Numbered, Image, Drawn, Like } kind = Kind::Numbered;
    uint32_t index = 0;
    uint32_t like = 0;       // like: the frame whose picture it shows
    // Set for numbered and drawn frames; an image frame takes its size from the picture that is
    // read.
    int width = 0, height = 0;
    uint32_t rgb = 0;
    std::string label;       // numbered
    std::string path;        // image
    std::vector<TexgenLine> lines;  // drawn: the size line, then the body
    // Laid over the shared library for this frame alone; filled by the "frames" statement, where
    // each frame differs in one colour.
    std::map<std::string, TexgenColour> colours;  // drawn: this frame's own colours
    std::string file;        // the description the frame stands in
};

// Everything a description and its includes say.
struct Description {
    // Both stay 0 without a "page" statement, which leaves the size to packAtlas. A later
    // statement replaces an earlier one.
    int pageWidth = 0, pageHeight = 0;
    TexgenLibrary library;
    std::map<std::string, std::vector<TexgenColour>> lists;
    // In the order of the statements, duplicates included; compileWithSources checks the indices.
    std::vector<FrameSource> frames;
};

// Reads a description, following its includes; each mistake goes to report under the atlas's
// path, naming the included file it stands in.
class DescriptionReader {
public:
    // Keeps references, so the path, sources, report and description must outlive the reader.
    // Includes are read by the same object into the same description.
    DescriptionReader(const std::string& atlasPath, const std::vector<ContentFile>& sources, Report& report,
                      Description& description)
        : atlasPath(atlasPath), sources(sources), report(report), description(description)
    {
    }

    // Goes on after a faulty statement so that one run can report several mistakes, and returns
    // false if there was one. depth is 0 for the atlas's own file and grows by one with each
    // include.
    bool read(const std::string& file, const std::string& text, int depth)
    {
        std::vector<TexgenLine> lines = texgenLines(text, 1, file == atlasPath ? std::string() : file);
        bool ok = true;
        for (size_t i = 0; i < lines.size(); ++i) {
            const TexgenLine& line = lines[i];
            auto fail = [&](const std::string& message) {
                report.error(atlasPath, lineName(line) + ": " + message);
                ok = false;
            };
            // Everything from "#" on is a comment. Without one, find gives npos and substr keeps
            // the whole line.
            std::istringstream in(line.text.substr(0, line.text.find('#')));
            std::vector<std::string> words;
            for (std::string w; in >> w;)
                words.push_back(w);
            if (words.empty())
                continue;
            const std::string& keyword = words[0];
            // Statements with a body take the lines up to "end".
            const bool drawn = (keyword == "frame" && words.size() > 2 && words[2] == "draw") ||
                               keyword == "frames" || keyword == "define";
            // Body lines are kept unparsed for the image generator. They are collected before the
            // statement is checked, so a mistake in its first line does not make the body read as
            // statements.
            std::vector<TexgenLine> body;
            if (drawn) {
                size_t j = i + 1;
                for (; j < lines.size(); ++j) {
                    std::istringstream bodyIn(lines[j].text.substr(0, lines[j].text.find('#')));
                    std::string first, extra;
                    bodyIn >> first >> extra;
                    // Only "end" alone closes the body; with another word after it, the line
                    // belongs to the body.
                    if (first == "end" && extra.empty())
                        break;
                    body.push_back(lines[j]);
                }
                // The search has used up the rest of the file, so there is nothing left to go on
                // with.
                if (j == lines.size()) {
                    fail("\"" + keyword + "\" has no \"end\"");
                    return false;
                }
                // Moves to the "end" line, which the loop's own step then passes.
                i = j;
            }
            std::string error;
            if (!statement(file, line.number, words, body, depth, error))
                fail(error);
        }
        return ok;
    }

private:
    // Carries out one statement, adding what it says to the description. Statements take effect in
    // order: a colour list must be given before the line that names it.
    bool statement(const std::string& file, int number, const std::vector<std::string>& words,
                   std::vector<TexgenLine>& body, int depth, std::string& error)
    {
        const std::string& keyword = words[0];
        long a = 0, b = 0;
        if (keyword == "page") {
            // Zero passes parseNumber but is no power of two, so a page side is at least 1.
            if (words.size() != 3 || !parseNumber(words[1], 4096, a) || !parseNumber(words[2], 4096, b) ||
                !isPowerOfTwo(a) || !isPowerOfTwo(b)) {
                error = "expected \"page <width> <height>\", powers of two up to 4096";
                return false;
            }
            description.pageWidth = int(a);
            description.pageHeight = int(b);
            return true;
        }
        if (keyword == "colour")
            return colour(words, error);
        if (keyword == "colours") {
            std::vector<TexgenColour> list;
            for (size_t i = 2; i < words.size(); ++i) {
                const std::string& hex = words[i];
                uint32_t rgb = 0;
                // substr accepts words shorter than six characters, and parseColour then refuses
                // them. The last test catches seven characters or more than eight. "FF800040"
                // gives red 255, green 128, blue 0 and alpha 64; six digits give alpha 255.
                if (!parseColour(hex.substr(0, 6), rgb) ||
                    (hex.size() == 8 && hex.substr(6).find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) ||
                    (hex.size() != 6 && hex.size() != 8)) {
                    error = "\"" + hex + "\" is not a colour RRGGBB or RRGGBBAA";
                    return false;
                }
                const uint8_t alpha = hex.size() == 8 ? uint8_t(std::stoul(hex.substr(6), nullptr, 16)) : 255;
                list.push_back({uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), alpha});
            }
            if (words.size() < 3) {
                error = "expected \"colours <name> <RRGGBB>...\"";
                return false;
            }
            // Giving a name again replaces the list. Colours and frames made from the old one keep
            // their values, as they hold copies.
            description.lists[words[1]] = list;
            return true;
        }
        if (keyword == "define") {
            if (words.size() != 2) {
                error = "expected \"define <name>\"";
                return false;
            }
            // emplace leaves an existing drawing alone and says so in second, which makes a
            // repeated name an error instead of a replacement.
            if (!description.library.drawings.emplace(words[1], body).second) {
                error = "the drawing \"" + words[1] + "\" is defined twice";
                return false;
            }
            return true;
        }
        if (keyword == "include") {
            // The path is looked up as a full source path, not relative to the including file.
            const ContentFile* included = words.size() == 2 ? findSource(words[1], sources) : nullptr;
            if (words.size() != 2) {
                error = "expected \"include <source path>\"";
                return false;
            }
            if (!included) {
                error = "\"" + words[1] + "\" is not in the source tree";
                return false;
            }
            // The atlas itself is at depth 0, so a file at depth 8 can still be read but may not
            // include another. This also ends a file that includes itself.
            if (depth >= 8) {
                error = "includes nested more than 8 deep";
                return false;
            }
            return read(words[1], std::string(included->bytes.begin(), included->bytes.end()), depth + 1);
        }
        if (keyword == "frames") {
            long first = 0, last = 0, width = 0, height = 0;
            if (words.size() != 8 || !parseNumber(words[1], 65535, first) || !parseNumber(words[2], 65535, last) ||
                words[3] != "draw" || !parseNumber(words[4], 2048, width) || !parseNumber(words[5], 2048, height) ||
                width < 1 || height < 1 || last < first) {
                error = "expected \"frames <first> <last> draw <width 1-2048> <height 1-2048> <colour> <list>\"";
                return false;
            }
            auto list = description.lists.find(words[7]);
            // The list needs a colour for each index, and extra ones are ignored. "frames 10 12
            // draw 16 16 tint set" needs three, and frame 11 takes entry 11 - 10 = 1 as its own
            // "tint".
            if (list == description.lists.end() || list->second.size() < size_t(last - first + 1)) {
                error = "the list \"" + words[7] + "\" is not given before or has fewer than " +
                        std::to_string(last - first + 1) + " colours";
                return false;
            }
            for (long index = first; index <= last; ++index) {
                FrameSource frame = drawnFrame(file, number, uint32_t(index), int(width), int(height), body);
                frame.colours[words[6]] = list->second[size_t(index - first)];
                description.frames.push_back(std::move(frame));
            }
            return true;
        }
        if (keyword != "frame") {
            error = "unknown keyword \"" + keyword + "\"";
            return false;
        }
        long index = 0;
        if (words.size() > 2 && words[2] == "draw") {
            long width = 0, height = 0;
            if (words.size() != 5 || !parseNumber(words[1], 65535, index) || !parseNumber(words[3], 2048, width) ||
                !parseNumber(words[4], 2048, height) || width < 1 || height < 1) {
                error = "expected \"frame <index> draw <width 1-2048> <height 1-2048>\"";
                return false;
            }
            description.frames.push_back(drawnFrame(file, number, uint32_t(index), int(width), int(height), body));
            return true;
        }
        // The other frame may come later in the description, so whether it has a picture is
        // checked once everything has been read.
        if (words.size() > 2 && words[2] == "like") {
            long other = 0;
            if (words.size() != 4 || !parseNumber(words[1], 65535, index) || !parseNumber(words[3], 65535, other)) {
                error = "expected \"frame <index> like <other index>\"";
                return false;
            }
            FrameSource frame;
            frame.kind = FrameSource::Kind::Like;
            frame.index = uint32_t(index);
            frame.like = uint32_t(other);
            frame.file = file;
            description.frames.push_back(std::move(frame));
            return true;
        }
        if (words.size() > 2 && words[2] == "image") {
            if (words.size() != 4 || !parseNumber(words[1], 65535, index)) {
                error = "expected \"frame <index> image <source path>\"";
                return false;
            }
            FrameSource frame;
            frame.kind = FrameSource::Kind::Image;
            frame.index = uint32_t(index);
            frame.path = words[3];
            frame.file = file;
            description.frames.push_back(std::move(frame));
            return true;
        }
        long width = 0, height = 0;
        uint32_t rgb = 0;
        if (words.size() < 5 || words.size() > 6 || !parseNumber(words[1], 65535, index) ||
            !parseNumber(words[2], 2048, width) || !parseNumber(words[3], 2048, height) || width < 1 || height < 1 ||
            !parseColour(words[4], rgb)) {
            error = "expected \"frame <index> <width 1-2048> <height 1-2048> <RRGGBB> [digits]\"";
            return false;
        }
        FrameSource frame;
        frame.index = uint32_t(index);
        frame.width = int(width);
        frame.height = int(height);
        frame.rgb = rgb;
        // Without a label the index is shown as it was written, so "007" keeps its zeros.
        frame.label = words.size() == 6 ? words[5] : words[1];
        if (frame.label.find_first_not_of("0123456789") != std::string::npos) {
            error = "a frame label holds digits only";
            return false;
        }
        frame.file = file;
        description.frames.push_back(std::move(frame));
        return true;
    }

    // Defines a named colour from a list entry, an earlier colour or four channels, tried in that
    // order, so a list hides a colour of the same name.
    bool colour(const std::vector<std::string>& words, std::string& error)
    {
        const char* usage =
            "expected \"colour <name> <R G B A | name> [percent]\" or \"colour <name> <list> <entry> [percent]\"";
        if (words.size() < 3) {
            error = usage;
            return false;
        }
        auto& colours = description.library.colours;
        const std::string& name = words[1];
        long entry = 0;
        TexgenColour c{};
        // The position of the optional percentage, which depends on the form: 3 after a colour
        // name, 4 after a list and entry, 6 after R G B A. "colour dark wood 2 50" with a list
        // "wood" takes entry 2 and reads 50 from position 4.
        size_t next = 3;
        if (auto list = description.lists.find(words[2]); list != description.lists.end()) {
            if (words.size() < 4 || !parseNumber(words[3], 65535, entry) || size_t(entry) >= list->second.size()) {
                error = "the list \"" + words[2] + "\" has no entry \"" + (words.size() > 3 ? words[3] : "") + "\"";
                return false;
            }
            c = list->second[size_t(entry)];
            next = 4;
        } else if (auto named = colours.find(words[2]); named != colours.end()) {
            c = named->second;
        } else {
            long channels[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k)
                if (words.size() < size_t(3 + k) || !parseNumber(words[size_t(2 + k)], 255, channels[k])) {
                    error = "\"" + words[2] + "\" is neither a colour named before nor R G B A";
                    return false;
                }
            c = {uint8_t(channels[0]), uint8_t(channels[1]), uint8_t(channels[2]), uint8_t(channels[3])};
            next = 6;
        }
        long percent = 100;
        // At most one word may follow the colour, a number from 0 to 200.
        if (words.size() > next + 1 || (words.size() == next + 1 && !parseNumber(words[next], 200, percent))) {
            error = usage;
            return false;
        }
        // c is a copy, so a colour may be defined anew from its own earlier value.
        colours[name] = shadeColour(c, double(percent));
        return true;
    }

    static FrameSource drawnFrame(const std::string& file, int number, uint32_t index, int width, int height,
                                  const std::vector<TexgenLine>& body)
    {
        FrameSource frame;
        frame.kind = FrameSource::Kind::Drawn;
        frame.index = index;
        frame.width = width;
        frame.height = height;
        frame.file = file;
        // The generator gets the size as a first line in front of the body. It carries the number
        // of the frame statement and the file of the body, so it can be located like the lines
        // after it.
        frame.lines.push_back({number, "size " + std::to_string(width) + " " + std::to_string(height),
                               body.empty() ? std::string() : body.front().file});
        frame.lines.insert(frame.lines.end(), body.begin(), body.end());
        return frame;
    }

    const std::string& atlasPath;
    const std::vector<ContentFile>& sources;
    Report& report;
    Description& description;
};

// A frame's picture: generated, a PNG or script among the sources, or drawn by its lines.
bool frameImage(const FrameSource& frame, const Description& description, const std::vector<ContentFile>& sources,
                RgbaImage& image, std::string& error)
{
    if (frame.kind == FrameSource::Kind::Numbered) {
        image = numberedFrame(frame.width, frame.height, frame.rgb, frame.label);
        return true;
    }
    // A copy for this frame, so that its own colours replace shared ones without reaching the
    // frames that follow.
    TexgenLibrary library = description.library;
    for (const auto& [name, colour] : frame.colours)
        library.colours[name] = colour;
    GeneratedImage generated;
    if (frame.kind == FrameSource::Kind::Drawn) {
        if (!generateImage(frame.lines, library, generated, error))
            return false;
        image = std::move(generated.image);
        return true;
    }
    const ContentFile* source = findSource(frame.path, sources);
    if (!source) {
        error = "frame image \"" + frame.path + "\" is not in the source tree";
        return false;
    }
    bool ok = false;
    if (hasSuffix(frame.path, ".png")) {
        ok = readPng(source->bytes, image, error);
    } else if (hasSuffix(frame.path, ".texgen")) {
        // A script among the sources is given the description's drawings and colours as well.
        ok = generateImage(texgenLines(std::string(source->bytes.begin(), source->bytes.end())), library, generated,
                           error);
        image = std::move(generated.image);
    } else {
        error = "a frame image is a \".png\" or \".texgen\" file";
    }
    if (!ok)
        error = "frame image \"" + frame.path + "\": " + error;
    // An image without pixels counts as a failure, since blit has no edge to repeat.
    return ok && image.width > 0 && image.height > 0;
}

}  // namespace

// Two blocks: first the texture name and 20 bytes per frame (index and four floats), then 12 bytes
// per frame for the pixel sizes. A name of 8 characters with 2 frames makes 9 + 8 + 40 + 8 + 24 =
// 89 bytes. The name's length is stored in one byte, so a longer name than 255 gives an empty
// result.
std::vector<uint8_t> writeAtlas(const Kestra::Atlas::Contents& contents)
{
    if (contents.textureName.size() > 255)
        return {};
    std::vector<uint8_t> out(Kestra::Atlas::kSignature, Kestra::Atlas::kSignature + 3);
    out.push_back(1);
    uint32_t n = uint32_t(contents.frames.size());
    appendWord(out, n);
    out.push_back(uint8_t(contents.textureName.size()));
    out.insert(out.end(), contents.textureName.begin(), contents.textureName.end());
    for (uint32_t i = 0; i < n; ++i) {
        const Kestra::FrameRect& r = contents.frames[i];
        appendWord(out, i);
        putFloat(out, r.left);
        putFloat(out, r.top);
        putFloat(out, r.right);
        putFloat(out, r.bottom);
    }
    out.insert(out.end(), Kestra::Atlas::kSizeSignature, Kestra::Atlas::kSizeSignature + 3);
    out.push_back(1);
    appendWord(out, n);
    for (uint32_t i = 0; i < n; ++i) {
        // A frame without an entry in sizes gets a default one, so both blocks hold n records.
        Kestra::FrameSize size = i < contents.sizes.size() ? contents.sizes[i] : Kestra::FrameSize{};
        appendWord(out, i);
        appendWord(out, size.width);
        appendWord(out, size.height);
    }
    return out;
}

// The rectangles and sizes are stored under each frame's index, so the indices must be distinct
// and below the frame count. On false the outputs may be partly filled and are not to be used.
bool packAtlas(const std::vector<AtlasFrame>& frames, RgbaImage& image,
               std::vector<Kestra::FrameRect>& rects, std::vector<Kestra::FrameSize>& sizes,
               int pageWidth, int pageHeight)
{
    // Packing orders to try, largest first by height, area, longer side and width, each with both
    // ways of breaking ties; the first that packs lowest wins.
    std::vector<std::vector<size_t>> orders;
    for (int key = 0; key < 4; ++key) {
        auto measure = [&](size_t i) {
            const long w = frames[i].image.width, h = frames[i].image.height;
            return key == 0 ? h : key == 1 ? w * h : key == 2 ? std::max(w, h) : w;
        };
        std::vector<size_t> order(frames.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // A stable sort keeps frames of equal measure in their given order, so the same input
        // gives the same layout.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return measure(a) > measure(b); });
        orders.push_back(std::move(order));
    }
    // The height the best order uses in a strip of the given width, or -1.
    std::vector<Placement> at;
    // Tries eight layouts, four orders with two ways of breaking ties. best is written only when a
    // layout is lower than those before it, while at is overwritten by each try.
    auto pack = [&](int width, std::vector<Placement>& best) {
        int lowest = -1;
        for (const std::vector<size_t>& order : orders) {
            for (bool leastWaste : {false, true}) {
                const int used = skylinePack(frames, order, width, leastWaste, at);
                if (used >= 0 && (lowest < 0 || used < lowest)) {
                    lowest = used;
                    best = at;
                }
            }
        }
        return lowest;
    };

    // The page given, or the smallest power-of-two image that holds every frame, the squarer one
    // on a tie.
    int bestWidth = 0, bestHeight = 0;
    std::vector<Placement> placed, bestAt;
    if (pageWidth > 0 && pageHeight > 0) {
        if (pageWidth > kMaxAtlasSide || pageHeight > kMaxAtlasSide)
            return false;
        // With a fixed page its width is the strip, and the height used, borders included, must
        // not exceed the page.
        const int used = pack(pageWidth, bestAt);
        if (used < 0 || used > pageHeight)
            return false;
        bestWidth = pageWidth;
        bestHeight = pageHeight;
    }
    // Tries strips from 1 to 4096 wide when no page is given. A strip narrower than the widest
    // padded frame gives -1 and is passed over.
    for (int width = 1; width <= kMaxAtlasSide && pageWidth == 0; width *= 2) {
        int used = pack(width, placed);
        if (used < 0)
            continue;
        int height = nextPowerOfTwo(std::max(used, 1));
        if (height > kMaxAtlasSide)
            continue;
        // If 256 wide uses 130 rows, it becomes 256 x 256; if 512 wide uses 100, it becomes 512 x
        // 128. Both have 65536 pixels, and the first wins as its longer side is shorter. On a full
        // tie the narrower one stays, being tried first.
        long area = long(width) * height, bestArea = long(bestWidth) * bestHeight;
        if (bestWidth == 0 || area < bestArea ||
            (area == bestArea && std::max(width, height) < std::max(bestWidth, bestHeight))) {
            bestWidth = width;
            bestHeight = height;
            bestAt = placed;
        }
    }
    if (bestWidth == 0)
        return false;

    image.width = bestWidth;
    image.height = bestHeight;
    // Places no frame covers stay zero in all four channels, thus fully transparent.
    image.pixels.assign(size_t(bestWidth) * bestHeight * 4, 0);
    rects.assign(frames.size(), Kestra::FrameRect{});
    sizes.assign(frames.size(), Kestra::FrameSize{});
    for (size_t i = 0; i < frames.size(); ++i) {
        const RgbaImage& frame = frames[i].image;
        uint32_t index = frames[i].index;
        // Checked before blit, which reads and writes without checks of its own.
        if (index >= frames.size() || frame.width <= 0 || frame.height <= 0 ||
            frame.pixels.size() != size_t(frame.width) * frame.height * 4)
            return false;
        blit(frame, image, bestAt[i].x, bestAt[i].y);
        // The rectangle leaves the border out and is given as fractions of the image. A 30 x 14
        // frame at (0, 0) in a 32 x 16 image runs from 1/32 to 31/32 across and from 1/16 to 15/16
        // down.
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
    // Halves the three channels at once; the mask removes the bit that each shifts into the one
    // below. 0xFF8040 becomes 0x7F4020.
    uint32_t edge = (rgb >> 1) & 0x7F7F7F;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set(x, y, (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? edge : rgb);

    // A digit takes three columns and a gap, with no gap after the last: two digits need 7. An
    // empty label gives -1 and leaves the box plain.
    int columns = int(label.size()) * 4 - 1;
    if (columns <= 0)
        return image;
    // The side of one grid cell in pixels, leaving 4 pixels of the width free and using at most
    // three fifths of the height. For 32 x 32 and two digits it is min(28 / 7, 19 / 5) = 3, which
    // puts the label at (5, 8).
    int block = std::min((width - 4) / columns, (height * 3 / 5) / 5);
    // The frame is too small for readable digits, so it stays without them.
    if (block < 1)
        return image;
    int left = (width - columns * block) / 2, top = (height - 5 * block) / 2;
    for (size_t c = 0; c < label.size(); ++c) {
        if (label[c] < '0' || label[c] > '9')
            continue;
        const uint8_t* glyph = kDigits[label[c] - '0'];
        // The highest of the three bits is the left column, so 4 >> bit picks them from left to
        // right.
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
    return hasSuffix(path, ".atlas");
}

bool AtlasModule::compile(const ContentFile& source, std::vector<ContentFile>& out,
                          Report& report) const
{
    // Without other sources, a description that includes a file or names an image fails here.
    return compileWithSources(source, {}, out, report);
}

bool AtlasModule::compileWithSources(const ContentFile& source, const std::vector<ContentFile>& sources,
                                     std::vector<ContentFile>& out, Report& report) const
{
    // Cuts the six characters of ".atlas", so the path must have that ending, as handles demands:
    // "ui/icons.atlas" gives "ui/icons".
    const std::string stem = source.path.substr(0, source.path.size() - 6);
    Description description;
    description.library.fontFolder = fontFolder;
    DescriptionReader reader(source.path, sources, report, description);
    if (!reader.read(source.path, std::string(source.bytes.begin(), source.bytes.end()), 0))
        return false;

    // The pictures to pack, numbered in the order they come; frames "like" another share its place.
    std::vector<AtlasFrame> pictures;
    // From frame index to position in pictures. The two differ when frames are out of order or
    // some are "like" others.
    std::map<uint32_t, uint32_t> pictureOf;
    // Points into description.frames, which no longer changes once reading is done.
    std::map<uint32_t, const FrameSource*> likes;
    std::set<uint32_t> indices;
    bool ok = true;
    for (const FrameSource& frame : description.frames) {
        const std::string at = frame.file == source.path ? std::string() : "in " + frame.file + ", ";
        RgbaImage image;
        std::string error;
        if (!indices.insert(frame.index).second) {
            report.error(source.path, at + "frame " + std::to_string(frame.index) + " given twice");
            ok = false;
        } else if (frame.kind == FrameSource::Kind::Like) {
            likes[frame.index] = &frame;
        } else if (!frameImage(frame, description, sources, image, error)) {
            report.error(source.path, "frame " + std::to_string(frame.index) + ": " + error);
            ok = false;
        } else {
            pictureOf[frame.index] = uint32_t(pictures.size());
            pictures.push_back({uint32_t(pictures.size()), std::move(image)});
        }
    }
    for (const auto& [index, frame] : likes) {
        // The frame referred to must have a picture itself, so a chain of "like" frames, or one
        // like itself, is refused.
        if (!pictureOf.count(frame->like)) {
            report.error(source.path, (frame->file == source.path ? std::string() : "in " + frame->file + ", ") +
                                          "frame " + std::to_string(index) + " is like frame " +
                                          std::to_string(frame->like) + ", which has no picture of its own");
            ok = false;
        }
    }
    if (!ok)
        return false;
    // The set is sorted and free of duplicates, so a largest index of size - 1 means 0 to size - 1
    // are all there. For {0, 1, 3} the largest is 3 but size - 1 is 2.
    if (indices.empty() || *indices.rbegin() != indices.size() - 1) {
        report.error(source.path, "frames must be numbered from 0 without gaps");
        return false;
    }

    Kestra::Atlas::Contents contents;
    contents.textureName = stem + ".tex";
    RgbaImage image;
    // writeAtlas would return no bytes for such a name, so it is caught here with a message.
    if (contents.textureName.size() > 255) {
        report.error(source.path, "the name is too long");
        return false;
    }
    std::vector<Kestra::FrameRect> rects;
    std::vector<Kestra::FrameSize> sizes;
    if (!packAtlas(pictures, image, rects, sizes, description.pageWidth, description.pageHeight)) {
        report.error(source.path, description.pageWidth > 0
                                      ? "the frames do not fit the " + std::to_string(description.pageWidth) + " x " +
                                            std::to_string(description.pageHeight) + " page"
                                      : "the frames do not fit one 4096 x 4096 image");
        return false;
    }
    // Goes from pictures back to frames: if frame 2 is like frame 0, entries 0 and 2 get the same
    // rectangle and size.
    for (uint32_t index = 0; index < indices.size(); ++index) {
        auto like = likes.find(index);
        const uint32_t picture = pictureOf.at(like == likes.end() ? index : like->second->like);
        contents.frames.push_back(rects[picture]);
        contents.sizes.push_back(sizes[picture]);
    }
    std::vector<uint8_t> png = writePng(image);
    if (png.empty()) {
        report.error(source.path, "the packed image cannot be written");
        return false;
    }
    // Both files are added only after the last check, so a failed atlas leaves out as it was. The
    // texture's name ends in ".tex", but its bytes are a PNG.
    out.push_back({stem + ".atl", writeAtlas(contents)});
    out.push_back({contents.textureName, std::move(png)});
    return true;
}

// Finds the paths that the description and its includes name, without checking the statements. A
// path missing from sources is listed too, but cannot be followed.
std::vector<std::string> AtlasModule::uses(const ContentFile& source, const std::vector<ContentFile>& sources) const
{
    std::vector<std::string> used;
    std::vector<const ContentFile*> pending = {&source};
    std::set<std::string> seen = {source.path};
    while (!pending.empty()) {
        const ContentFile* file = pending.back();
        pending.pop_back();
        std::istringstream lines(std::string(file->bytes.begin(), file->bytes.end()));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream in(line.substr(0, line.find('#')));
            std::vector<std::string> words;
            for (std::string w; in >> w;)
                words.push_back(w);
            std::string path;
            if (words.size() == 2 && words[0] == "include")
                path = words[1];
            else if (words.size() == 4 && words[0] == "frame" && words[2] == "image")
                path = words[3];
            // seen holds the atlas's own path from the start, so files that include each other do
            // not loop and a path is listed once.
            if (path.empty() || !seen.insert(path).second)
                continue;
            used.push_back(path);
            // Only includes are searched further; an image is listed but not opened.
            if (const ContentFile* included = findSource(path, sources); included && words[0] == "include")
                pending.push_back(included);
        }
    }
    return used;
}

bool checkAtlasTextures(const std::vector<ContentFile>& files, Report& report)
{
    // The paths are collected in a first pass because a texture may come after its atlas in files.
    std::set<std::string> paths;
    for (const ContentFile& file : files)
        paths.insert(file.path);
    bool ok = true;
    for (const ContentFile& file : files) {
        if (!hasSuffix(file.path, ".atl"))
            continue;
        Kestra::Atlas::Contents contents;
        // An unreadable atlas has no texture name to look up, so it gets its own message. The loop
        // goes on to report the others as well.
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
