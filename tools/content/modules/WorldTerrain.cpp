// The world picture's terrain script.
#include "tools/content/modules/WorldTerrain.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Content {

namespace {

// Parsing turns the script into a list of shapes, then samples them once at the centre of each hex
// cell near the picture, so that most hex queries become a table lookup. Pixel queries walk the
// shapes themselves, newest first. A campaign hex is first placed on the world grid and then asked
// for its world hex's terrain. The grid geometry is static and needs no script, while the terrain
// queries need a successful parse; after a failed one the hex table is empty.
constexpr int kTerrains = 6;
constexpr int kMaxWorldSide = 16384;

std::vector<std::string> wordsOf(const std::string& line)
{
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool number(const std::string& word, int& value)
{
    // Six characters at most keep the value between -99999 and 999999, so stoi below cannot
    // overflow.
    if (word.empty() || word.size() > 6)
        return false;
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size())
        return false;
    for (size_t k = i; k < word.size(); ++k)
        if (word[k] < '0' || word[k] > '9')
            return false;
    value = std::stoi(word);
    return true;
}

// The scatter's placing: a 32-bit linear congruential sequence.
uint32_t nextDraw(uint32_t& state)
{
    // Unsigned arithmetic wraps modulo 2^32, as the sequence needs. The low bits of such a
    // sequence repeat after short periods, so the lowest eight are dropped. Other constants or
    // another shift would move the discs of every existing scatter.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

bool WorldTerrain::parse(const std::string& path, const std::string& text, Report& report)
{
    *this = WorldTerrain();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool ok = true;
    auto error = [&](const std::string& message) {
        report.error(path, "line " + std::to_string(lineNumber) + ": " + message);
        ok = false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::vector<std::string> w = wordsOf(line);
        if (w.empty())
            continue;
        std::vector<int> n;
        for (size_t i = 1; i < w.size(); ++i) {
            int value = 0;
            if (!number(w[i], value)) {
                error("\"" + w[i] + "\" is not a whole number");
                n.clear();
                break;
            }
            n.push_back(value);
        }
        // A bad word has emptied n and was already reported, so the line is skipped. A keyword
        // alone passes here (0 + 1 == 1) and is refused by the shape tests below.
        if (n.size() + 1 != w.size())
            continue;
        auto terrain = [&](int t) {
            if (t < 0 || t >= kTerrains) {
                error("terrain " + std::to_string(t) + " is not 0 to 5");
                return false;
            }
            return true;
        };
        const std::string& key = w[0];
        if (key == "size" && n.size() == 2) {
            if (n[0] < 1 || n[1] < 1 || n[0] > kMaxWorldSide || n[1] > kMaxWorldSide)
                error("the picture must be 1 to " + std::to_string(kMaxWorldSide) + " pixels a side");
            width_ = n[0];
            height_ = n[1];
        } else if (key == "fill" && n.size() == 1) {
            if (terrain(n[0])) {
                fill_ = n[0];
                // A fill covers every pixel, so no earlier shape can show any more.
                shapes_.clear();
            }
        } else if (key == "rect" && n.size() == 5) {
            if (terrain(n[4]))
                shapes_.push_back({Shape::Rect, n[0], n[1], n[2], n[3], 0, n[4]});
        } else if (key == "disc" && n.size() == 4) {
            if (terrain(n[3]))
                shapes_.push_back({Shape::Disc, n[0], n[1], n[2], 0, 0, n[3]});
        } else if (key == "band" && n.size() == 6) {
            if (terrain(n[5]))
                shapes_.push_back({Shape::Band, n[0], n[1], n[2], n[3], n[4], n[5]});
        } else if (key == "scatter" && (n.size() == 5 || n.size() == 9)) {
            if (!terrain(n[4]))
                continue;
            // RMAX >= RMIN also keeps the modulus of the radius draw below at 1 or more.
            if (n[1] < 0 || n[1] > 10000 || n[2] < 1 || n[3] < n[2]) {
                error("scatter takes a count of 0 to 10000 and radii 1 <= RMIN <= RMAX");
                continue;
            }
            // Without a rectangle the scatter takes the size read so far, which is why the size
            // line has to come first.
            const int x0 = n.size() == 9 ? n[5] : 0, y0 = n.size() == 9 ? n[6] : 0;
            const int w0 = n.size() == 9 ? n[7] : width_, h0 = n.size() == 9 ? n[8] : height_;
            if (w0 < 1 || h0 < 1) {
                error("scatter needs a rectangle (or a size line before it)");
                continue;
            }
            // Each disc takes three draws in the order x, y, radius, so a seed gives the same
            // discs on every run. With radii 3 to 5 the last draw is taken modulo 3, giving 3 + 0,
            // 1 or 2.
            uint32_t state = uint32_t(n[0]);
            for (int i = 0; i < n[1]; ++i) {
                const int x = x0 + int(nextDraw(state) % uint32_t(w0));
                const int y = y0 + int(nextDraw(state) % uint32_t(h0));
                const int r = n[2] + int(nextDraw(state) % uint32_t(n[3] - n[2] + 1));
                shapes_.push_back({Shape::Disc, x, y, r, 0, 0, n[4]});
            }
        } else {
            error("\"" + line + "\" is not a shape (size, fill, rect, disc, band, scatter with their numbers)");
        }
    }
    if (width_ == 0 && ok)
        error("the script gives no size");
    if (!ok)
        return false;
    // The three extra cells make a margin round the picture and cover the part cell at its far
    // edge. A width of 3584 gives 47 + 3 = 50 columns, numbered -1 to 48.
    hexColumns_ = width_ / kCellWidth + 3;
    hexRows_ = height_ / kCellHeight + 3;
    hexTerrains_.assign(size_t(hexColumns_) * size_t(hexRows_), 0);
    for (int r = 0; r < hexRows_; ++r)
        for (int c = 0; c < hexColumns_; ++c) {
            // Table row 0 is world row -1, which counts as odd (-1 & 1 is 1) and is shifted like
            // the other odd rows.
            const int row = r - 1;
            hexTerrains_[size_t(r) * size_t(hexColumns_) + size_t(c)] =
                uint8_t(at((c - 1) * kCellWidth + (row & 1) * (kCellWidth / 2) + kCellWidth / 2,
                           row * kCellHeight + kCellHeight / 2));
        }
    return true;
}

bool WorldTerrain::covers(const Shape& s, int x, int y) const
{
    switch (s.kind) {
    case Shape::Rect:
        // The right and bottom edges are left out, so rectangles side by side neither overlap nor
        // leave a gap: X 10 with W 5 covers 10 to 14.
        return x >= s.a && x < s.a + s.c && y >= s.b && y < s.b + s.d;
    case Shape::Disc: {
        const long dx = x - s.a, dy = y - s.b;
        return dx * dx + dy * dy <= long(s.c) * s.c;
    }
    case Shape::Band: {
        const double ax = s.a, ay = s.b, bx = s.c, by = s.d;
        const double vx = bx - ax, vy = by - ay, length = vx * vx + vy * vy;
        // t is the place along the segment nearest the point, 0 at one end and 1 at the other.
        // Clamping it gives the band round ends: for a band from (0, 0) to (10, 0) of width 4, the
        // point (13, 0) has t 1.3, cut to 1, and lies 3 away, outside the half width of 2. A
        // segment of no length acts as a disc.
        double t = length > 0 ? ((x - ax) * vx + (y - ay) * vy) / length : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
        const double half = s.e / 2.0;
        return dx * dx + dy * dy <= half * half;
    }
    }
    return false;
}

int WorldTerrain::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return fill_;
    // The search runs from the last shape back, so the first hit is the one painted on top.
    for (auto it = shapes_.rbegin(); it != shapes_.rend(); ++it)
        if (covers(*it, x, y))
            return it->terrain;
    return fill_;
}

WorldTerrain::Hex WorldTerrain::hexContaining(double x, double y)
{
    // The nearest centre lies in one of the two rows whose centres bracket y.
    const int first = int(std::floor((y - kCentreY) / kCellHeight));
    Hex best;
    double bestDistance = -1.0;
    for (int row = first; row <= first + 1; ++row) {
        const double offset = 38.0 * (row & 1) + kCentreX;
        // Rounds to the nearest centre in this row. For the point (100, 60), row 0 offers column 1
        // at a squared distance of 14² + 16² = 452 and row 1 offers column 0 at 24² + 50² = 3076,
        // so hex (1, 0) wins. On a tie the upper row stays.
        const Hex hex{int(std::floor((x - offset) / kCellWidth + 0.5)), row};
        const double dx = x - centreX(hex), dy = y - centreY(hex);
        const double distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance)
            best = hex, bestDistance = distance;
    }
    return best;
}

std::array<WorldTerrain::Hex, 6> WorldTerrain::neighbours(Hex h)
{
    // Odd rows sit half a cell to the right, so the diagonal columns depend on the row: hex (3, 2)
    // touches columns 2 and 3 above and below, hex (3, 3) touches columns 3 and 4.
    const int left = h.column - 1 + (h.row & 1);  // the column of the upper and lower left neighbours
    return {Hex{h.column + 1, h.row}, Hex{h.column - 1, h.row},   Hex{left + 1, h.row - 1},
            Hex{left, h.row - 1},     Hex{left + 1, h.row + 1},   Hex{left, h.row + 1}};
}

WorldTerrain::Hex WorldTerrain::worldHexOf(int originX, int originY, int x, int y)
{
    // The added 0.5 aims at the middle of the pixel. The cell's centre lies 11 pixels above the
    // hexagon's centre but still inside it: with origin (0, 0), hex (0, 0) gives the point (38.5,
    // 33.5) and so world hex (0, 0).
    return hexContaining(originX + x * kCellWidth + (y & 1) * (kCellWidth / 2) + kCellWidth / 2 + 0.5,
                         originY + y * kCellHeight + kCellHeight / 2 + 0.5);
}

int WorldTerrain::terrainOf(Hex hex) const
{
    const int c = hex.column + 1, r = hex.row + 1;
    if (c >= 0 && r >= 0 && c < hexColumns_ && r < hexRows_)
        return hexTerrains_[size_t(r) * size_t(hexColumns_) + size_t(c)];
    // Hexes beyond the table are sampled directly. The formula has to match the one in parse, or
    // terrain would change at the table's edge.
    return at(hex.column * kCellWidth + (hex.row & 1) * (kCellWidth / 2) + kCellWidth / 2,
              hex.row * kCellHeight + kCellHeight / 2);
}

}  // namespace Content
