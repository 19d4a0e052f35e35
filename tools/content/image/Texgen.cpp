// The picture language: parsing, the painter with its blending, clipping and transforms, and text
// through FreeType.
#include "tools/content/image/Texgen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

namespace Content {

namespace {

// Paints an image from a script of one command a line. generateImage first has collectDrawings
// lift the named drawings out of the lines; a Script then runs what is left in order, reading
// values through Arguments and painting through Painter. The use command runs a drawing's lines by
// recursion with a combined Transform, so shapes reach the painter already in image pixels.
// Smoothing, blending, clip, font and colours are state that earlier lines set for later ones, so
// the order of lines matters, and the size has to come first. Any failure stops the run and
// travels up with its line's name.
constexpr int kMaxSide = 4096;
constexpr int kMaxDepth = 16;
constexpr double kPi = 3.14159265358979323846;

// Where a drawing's coordinates land: x' = sx x + dx, y' = s y + dy, with sx = s or -s (mirrored).
struct Transform {
    // Only sx may be negative. The use command refuses scales of 0 or less, so length() never
    // changes a sign and y is never flipped.
    double sx = 1, s = 1, dx = 0, dy = 0;

    double x(double v) const { return sx * v + dx; }
    double y(double v) const { return s * v + dy; }
    double length(double v) const { return s * v; }
    bool mirrored() const { return sx < 0; }
    // This transform applied after inner.
    Transform after(const Transform& inner) const
    {
        // With an outer scale of 2 moved by 10 and an inner scale of 3 moved by 5, x lands at 2 *
        // (3x + 5) + 10 = 6x + 20. Two mirrors cancel, as the signs multiply.
        return {sx * inner.sx, s * inner.s, sx * inner.dx + dx, s * inner.dy + dy};
    }
};

using Inside = std::function<bool(double, double)>;

// Paints shapes into the image: edges by sampling, colours by replacing or laying over.
class Painter {
public:
    explicit Painter(RgbaImage& image) : image(image) {}

    bool smooth = false;
    bool over = false;
    // Tested in image pixels, after any transform. Empty means that nothing is clipped.
    Inside clip;

    // Paints c over the pixels of the box [x0, x1) x [y0, y1) whose samples pass inside().
    template <typename InsideTest>
    void paint(double x0, double y0, double x1, double y1, const TexgenColour& c, const InsideTest& inside)
    {
        // The box only limits the work, so it has to hold the whole shape: whatever inside() would
        // accept beyond it stays unpainted. It is cut to the image here, which lets blend index
        // without checks.
        const int left = std::max(0, int(std::floor(x0))), right = std::min(image.width, int(std::ceil(x1)));
        const int top = std::max(0, int(std::floor(y0))), bottom = std::min(image.height, int(std::ceil(y1)));
        auto test = [&](double px, double py) { return inside(px, py) && (!clip || clip(px, py)); };
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                // Without smoothing the centre alone decides. With it, only a pixel whose corners
                // disagree with its centre gets the 4 x 4 samples, so even areas cost five tests a
                // pixel.
                const bool centre = test(x + 0.5, y + 0.5);
                double coverage = centre ? 1.0 : 0.0;
                if (smooth && (test(x, y) != centre || test(x + 1, y) != centre || test(x, y + 1) != centre ||
                               test(x + 1, y + 1) != centre)) {
                    int hits = 0;
                    for (int sy = 0; sy < 4; ++sy)
                        for (int sx = 0; sx < 4; ++sx)
                            hits += test(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
                    // 5 hits of 16 give a coverage of 0.3125.
                    coverage = hits / 16.0;
                }
                if (coverage > 0)
                    blend(x, y, c, coverage);
            }
        }
    }

    // Mixes c into one pixel by coverage (0 to 1).
    void blend(int x, int y, const TexgenColour& c, double coverage)
    {
        uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        // At full coverage an opaque colour, or any colour in replace mode, is stored as it is,
        // alpha included. Painting with alpha 0 in replace mode therefore erases.
        if (coverage >= 1.0 && (!over || c.a == 255)) {
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
            return;
        }
        const double da = p[3] / 255.0, sa = c.a / 255.0;
        const double src[3] = {double(c.r), double(c.g), double(c.b)};
        double outA = 0, out[3];
        if (over) {
            // Lays the colour over the pixel with straight, not premultiplied, alpha. Opaque red
            // at coverage 0.5 over opaque blue gives alpha 1 and 127.5 in both channels, stored as
            // 128.
            const double a = sa * coverage;
            outA = a + da * (1 - a);
            for (int k = 0; k < 3; ++k)
                out[k] = outA > 0 ? (src[k] * a + p[k] * da * (1 - a)) / outA : src[k];
        } else {
            // Replacing a share of the pixel: mix with premultiplied colours, so that a transparent
            // pixel takes the shape's colour at a lower alpha rather than a darker colour.
            outA = da + (sa - da) * coverage;
            // Opaque red at coverage 0.25 on an empty pixel gives outA = 0.25 and red 255 * 0.25 /
            // 0.25 = 255, so the edge stays pure red with alpha 64. When outA is 0 the shape's
            // colour is kept instead of dividing by zero.
            for (int k = 0; k < 3; ++k)
                out[k] = outA > 0 ? (p[k] * da + (src[k] * sa - p[k] * da) * coverage) / outA : src[k];
        }
        for (int k = 0; k < 3; ++k)
            p[k] = toByte(out[k]);
        p[3] = toByte(outA * 255);
    }

    // A channel value rounded to the nearest whole number and kept within 0 to 255.
    static uint8_t toByte(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(int(v + 0.5)); }

    RgbaImage& image;
};

// A hexagon pointed at top and bottom, radius from the centre to a corner.
bool insideHex(double px, double py, double cx, double cy, double radius)
{
    // Symmetry folds the point into one quadrant, where one upright side and one slanted side
    // remain to test. With radius 10 the height allowed is 10 at the middle and 5 at the upright
    // side, 8.66 out. A negative radius holds no point.
    const double dx = std::fabs(px - cx);
    const double dy = std::fabs(py - cy);
    return dx <= radius * std::sqrt(3.0) / 2.0 && dy <= radius - dx / std::sqrt(3.0);
}

// Even-odd rule: a ray to the right of the point flips the answer at each edge it crosses, so
// doubly covered parts of a self-crossing outline are holes. The list holds x and y in turn, and j
// starts at the last point to close the outline.
bool insidePolygon(double px, double py, const std::vector<double>& points)
{
    bool inside = false;
    const size_t n = points.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = points[2 * i], yi = points[2 * i + 1], xj = points[2 * j], yj = points[2 * j + 1];
        // Comparing with > at both ends counts a corner shared by two edges once. It also passes
        // over level edges, for which the division would be by zero.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// Projects the point on the line and clamps to the ends, which gives thick lines round caps. When
// both ends coincide t stays 0 and the result is the distance to that point, so such a line is a
// dot.
double distanceToSegment(double px, double py, double x1, double y1, double x2, double y2)
{
    const double vx = x2 - x1, vy = y2 - y1;
    const double length2 = vx * vx + vy * vy;
    double t = length2 > 0 ? ((px - x1) * vx + (py - y1) * vy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = x1 + t * vx - px, ey = y1 + t * vy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Also the list of names the font command accepts; Faces::face looks names up with at(), which
// throws for one that is not here.
const std::map<std::string, const char*>& faceFiles()
{
    static const std::map<std::string, const char*> files = {
        {"sans", "DejaVuSans.ttf"},           {"bold", "DejaVuSans-Bold.ttf"},
        {"serif", "DejaVuSerif.ttf"},         {"serifbold", "DejaVuSerif-Bold.ttf"},
        {"condensed", "DejaVuSansCondensed.ttf"}, {"condensedbold", "DejaVuSansCondensed-Bold.ttf"},
    };
    return files;
}

// The faces a script uses, opened on first use.
class Faces {
public:
    explicit Faces(std::filesystem::path folder) : folder(std::move(folder)) {}
    ~Faces()
    {
        // Faces belong to the library, so they are closed before it.
        for (auto& [name, face] : faces)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // The handles are owned; a copy would release them a second time.
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;

    // Returns a face that this object keeps and closes. Later calls get the same handle, with
    // whatever size was last set on it, so the caller sets the size before each use. Null means
    // failure, with the reason in error.
    FT_Face face(const std::string& name, std::string& error)
    {
        auto found = faces.find(name);
        if (found != faces.end())
            return found->second;
        const std::filesystem::path file = folder / faceFiles().at(name);
        // FreeType starts with the first face asked for, so a script without text never touches
        // it.
        if ((!library && FT_Init_FreeType(&library) != 0) || !library) {
            error = "FreeType cannot start";
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
            error = "the face " + file.string() + " cannot be opened";
            return nullptr;
        }
        faces[name] = face;
        return face;
    }

private:
    std::filesystem::path folder;
    FT_Library library = nullptr;
    std::map<std::string, FT_Face> faces;
};

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<uint32_t> codePoints(const std::string& text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        // The lead byte tells how many bytes follow, and the masks below keep its payload bits. C3
        // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        uint32_t code = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : extra == 1 ? b & 0x1Fu : b;
        for (size_t k = 1; k <= extra; ++k) {
            // A sequence cut short falls back to the lead byte alone. Resetting extra makes the
            // step below move on by one byte, so the byte that broke the sequence is decoded
            // afresh.
            if (i + k >= text.size() || (uint8_t(text[i + k]) & 0xC0) != 0x80) {
                extra = 0;
                code = b;
                break;
            }
            code = (code << 6) | (uint8_t(text[i + k]) & 0x3Fu);
        }
        codes.push_back(code);
        i += extra + 1;
    }
    return codes;
}

// Reads one command's values, with the reason when they do not fit.
class Arguments {
public:
    // Keeps references only: the stream, the colours and the error text have to outlive it. Values
    // are taken from the stream left to right, so methods must be called in the order in which the
    // command writes its values.
    Arguments(std::istringstream& in, const std::map<std::string, TexgenColour>& colours, std::string& error)
        : in(in), colours(colours), error(error)
    {
    }

    bool word(std::string& text)
    {
        if (!(in >> text)) {
            error = "too few values";
            return false;
        }
        return true;
    }
    bool number(double& value)
    {
        std::string text;
        return word(text) && parse(text, value);
    }
    // Stops at the first value that fails; those before it are already stored.
    bool numbers(std::initializer_list<double*> values)
    {
        for (double* v : values)
            if (!number(*v))
                return false;
        return true;
    }
    bool colour(TexgenColour& c)
    {
        std::string first;
        return word(first) && colourFrom(first, c);
    }
    // The colour that starts with the word already read.
    bool colourFrom(const std::string& first, TexgenColour& c)
    {
        // The first word decides the form. If it is a number it is the red channel and three more
        // numbers follow; otherwise it names a colour. This is why the colour command refuses a
        // number as a name.
        char* end = nullptr;
        const double probe = std::strtod(first.c_str(), &end);
        if (first.empty() || *end != '\0') {
            auto named = colours.find(first);
            if (named == colours.end()) {
                error = "\"" + first + "\" is neither a number nor a colour named before";
                return false;
            }
            c = named->second;
            return true;
        }
        uint8_t* channels[4] = {&c.r, &c.g, &c.b, &c.a};
        for (int i = 0; i < 4; ++i) {
            double v = probe;
            if (i > 0 && !number(v))
                return false;
            // "nan" is caught here too, as it is not equal to its own floor.
            if (v < 0 || v > 255 || v != std::floor(v)) {
                error = "colour values are whole numbers from 0 to 255";
                return false;
            }
            *channels[i] = static_cast<uint8_t>(v);
        }
        return true;
    }
    // Every word left on the line.
    std::vector<std::string> rest()
    {
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        return words;
    }
    // The rest of the line as it stands, without the blanks before it.
    std::string restOfLine()
    {
        std::string text;
        std::getline(in, text);
        const size_t first = text.find_first_not_of(" \t");
        const size_t last = text.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    // Called after the last value so that leftovers on the line are an error instead of being
    // ignored.
    bool end()
    {
        std::string extra;
        if (in >> extra) {
            error = "too many values";
            return false;
        }
        return true;
    }
    bool parse(const std::string& text, double& value)
    {
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        // Besides "nan" and "inf", anything beyond a million either way is refused, which bounds
        // every coordinate and size before scaling.
        if (text.empty() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e6) {
            error = "\"" + text + "\" is not a number";
            return false;
        }
        return true;
    }

private:
    std::istringstream& in;
    const std::map<std::string, TexgenColour>& colours;
    std::string& error;
};

// Looks at the form alone, without the range limits of Arguments::parse, so it can tell a numeric
// colour from a named one before the values are checked.
bool isNumber(const std::string& word)
{
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return !word.empty() && *end == '\0';
}

// The state of one painting: the image, the drawing state and the names known so far.
class Script {
public:
    // The maps are copied, so colours named by the script do not reach the caller's library. The
    // output is held by reference and painted in place, which means a failed run leaves whatever
    // was painted before the bad line.
    Script(const TexgenLibrary& library, GeneratedImage& out)
        : out(out), colours(library.colours), drawings(library.drawings), painter(out.image),
          faces(library.fontFolder)
    {
    }

    bool run(const std::vector<TexgenLine>& lines, const Transform& at, int depth, std::string& error)
    {
        for (const TexgenLine& line : lines) {
            std::string reason;
            if (!runLine(line.text, at, depth, reason)) {
                error = lineName(line) + ": " + reason;
                return false;
            }
        }
        return true;
    }

private:
    bool runLine(std::string text, const Transform& at, int depth, std::string& error)
    {
        text = text.substr(0, text.find('#'));
        std::istringstream in(text);
        std::string command;
        // Blank lines and lines holding only a comment succeed without doing anything, even before
        // the size.
        if (!(in >> command))
            return true;
        Arguments args(in, colours, error);
        if (command == "size")
            return size(args, depth, error);
        // A width of 0 marks an image without a size; size refuses to set 0, so the mark is
        // reliable.
        if (out.image.width == 0) {
            error = "\"size\" must come first";
            return false;
        }
        if (command == "use")
            return use(args, at, depth, error);
        // collectDrawings has taken out well-formed definitions before the run, so either word met
        // here stands outside one.
        if (command == "define" || command == "end") {
            error = "\"" + command + "\" out of place (a drawing is \"define NAME\", its lines, then \"end\")";
            return false;
        }
        return draw(command, args, at, depth, error);
    }

    bool size(Arguments& args, int depth, std::string& error)
    {
        double w = 0, h = 0;
        if (!args.numbers({&w, &h}) || !args.end())
            return false;
        // A second size would throw away what is painted, and a drawing has no size of its own.
        if (out.image.width > 0 || depth > 0) {
            error = "the size is given twice";
            return false;
        }
        if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w != std::floor(w) || h != std::floor(h)) {
            error = "width and height are whole numbers from 1 to 4096";
            return false;
        }
        out.image.width = int(w);
        out.image.height = int(h);
        // All zero bytes: the image starts fully transparent.
        out.image.pixels.assign(size_t(out.image.width) * size_t(out.image.height) * 4, 0);
        return true;
    }

    bool use(Arguments& args, const Transform& at, int depth, std::string& error)
    {
        std::string name;
        if (!args.word(name))
            return false;
        const std::vector<std::string> words = args.rest();
        // DX, DY and SCALE when left out: no move, natural size.
        double values[3] = {0, 0, 1};
        bool mirror = false;
        for (size_t i = 0; i < words.size(); ++i) {
            // The word counts only at the end of the line and after both offsets, so "use tree 10
            // 20 mirror" is accepted and keeps the scale at 1.
            if (i == words.size() - 1 && words[i] == "mirror" && i >= 2) {
                mirror = true;
            } else if (i >= 3 || !args.parse(words[i], values[i])) {
                error = "expected \"use NAME [DX DY [SCALE [mirror]]]\"";
                return false;
            }
        }
        // A single word would be DX without DY.
        if (words.size() == 1 || values[2] <= 0) {
            error = "expected \"use NAME [DX DY [SCALE [mirror]]]\" with a scale above 0";
            return false;
        }
        auto drawing = drawings.find(name);
        if (drawing == drawings.end()) {
            error = "no drawing named \"" + name + "\"";
            return false;
        }
        // A drawing that uses itself, directly or through others, would otherwise recurse without
        // end.
        if (depth >= kMaxDepth) {
            error = "drawings used more than 16 deep (does \"" + name + "\" use itself?)";
            return false;
        }
        // The drawing is scaled and mirrored about its own origin and then moved by DX and DY,
        // which are in the coordinates of the line that uses it.
        const Transform inner{mirror ? -values[2] : values[2], values[2], values[0], values[1]};
        // A drawing's own settings end with it.
        const bool smooth = painter.smooth, over = painter.over;
        const Inside clip = painter.clip;
        const std::string font = fontName;
        std::string reason;
        const bool ok = run(drawing->second, at.after(inner), depth + 1, reason);
        // Put back on failure as well as on success. Colours are not among the saved settings: one
        // named inside a drawing stays known after it.
        painter.smooth = smooth;
        painter.over = over;
        painter.clip = clip;
        fontName = font;
        if (!ok)
            error = "in \"" + name + "\", " + reason;
        return ok;
    }

    // Runs one command. Shapes read and check their values before painting, so a bad line leaves
    // no part of its shape behind, then pass the painter a box and a test in image pixels that
    // hold copies of the transformed values.
    bool draw(const std::string& command, Arguments& args, const Transform& at, int depth, std::string& error)
    {
        RgbaImage& image = out.image;
        TexgenColour c{};
        if (command == "fill") {
            if (!args.colour(c) || !args.end())
                return false;
            // Covers the whole image whatever the transform, even inside a drawing, though the
            // clip still applies.
            painter.paint(0, 0, image.width, image.height, c, [](double, double) { return true; });
        } else if (command == "gradient") {
            return gradient(args, at, error);
        } else if (command == "rect" || command == "frame") {
            double x, y, w, h, t = 0;
            if (!args.numbers({&x, &y, &w, &h}) || (command == "frame" && !args.number(t)) || !args.colour(c) ||
                !args.end())
                return false;
            // A mirror swaps left and right, so the ends are put in order again; y keeps its
            // order.
            const double x0 = std::min(at.x(x), at.x(x + w)), x1 = std::max(at.x(x), at.x(x + w));
            const double y0 = at.y(y), y1 = at.y(y + h);
            const double tt = at.length(t);
            const bool outline = command == "frame";
            painter.paint(x0, y0, x1, y1, c, [=](double px, double py) {
                // The left and top edges belong to the rectangle and the right and bottom do not,
                // so rectangles that share an edge neither overlap nor leave a gap.
                const bool in = px >= x0 && px < x1 && py >= y0 && py < y1;
                return in && !(outline && px >= x0 + tt && px < x1 - tt && py >= y0 + tt && py < y1 - tt);
            });
        } else if (command == "circle" || command == "ellipse") {
            double cx, cy, rx, ry;
            if (!args.numbers({&cx, &cy, &rx}))
                return false;
            ry = rx;
            if ((command == "ellipse" && !args.number(ry)) || !args.colour(c) || !args.end())
                return false;
            const double x = at.x(cx), y = at.y(cy), a = at.length(rx), b = at.length(ry);
            // An empty shape is no error, and returning here keeps the test below from dividing by
            // zero.
            if (a <= 0 || b <= 0)
                return true;
            painter.paint(x - a, y - b, x + a, y + b, c, [=](double px, double py) {
                const double u = (px - x) / a, v = (py - y) / b;
                return u * u + v * v <= 1.0;
            });
        } else if (command == "arc") {
            double cx, cy, r, t, from, to;
            if (!args.numbers({&cx, &cy, &r, &t, &from, &to}) || !args.colour(c) || !args.end())
                return false;
            const double x = at.x(cx), y = at.y(cy), outer = at.length(r), inner = outer - at.length(t);
            if (to < from) {
                error = "an arc runs from its first angle to a larger one";
                return false;
            }
            const double span = std::min(to - from, 360.0);
            // A mirror turns angle a into 180 - a, which also reverses the direction, so the old
            // end becomes the new start: 0 to 90 becomes 90 to 180. The span stays the same.
            if (at.mirrored())
                from = 180 - to;
            // Two steps because fmod keeps the sign of its argument: -90 becomes 270.
            from = std::fmod(std::fmod(from, 360) + 360, 360);
            painter.paint(x - outer, y - outer, x + outer, y + outer, c, [=](double px, double py) {
                const double d2 = (px - x) * (px - x) + (py - y) * (py - y);
                if (d2 > outer * outer || d2 < inner * inner)
                    return false;
                if (span >= 360)
                    return true;
                // Angles grow clockwise on screen, as y points down. Adding 720 keeps the argument
                // of fmod positive. For an arc from 350 spanning 20, a pixel at 5 degrees gives 5
                // - 350 + 720 = 375, then 15, and is inside.
                const double angle = std::fmod(std::atan2(py - y, px - x) * 180 / kPi - from + 720, 360);
                return angle <= span;
            });
        } else if (command == "hex" || command == "hexframe") {
            double cx, cy, r, t = 0;
            if (!args.numbers({&cx, &cy, &r}) || (command == "hexframe" && !args.number(t)) || !args.colour(c) ||
                !args.end())
                return false;
            const double x = at.x(cx), y = at.y(cy), radius = at.length(r);
            // The inner edge lies t pixels in from the outer one: its corner radius is 2t/sqrt(3) less.
            const double inner = radius - 2.0 * at.length(t) / std::sqrt(3.0);
            // When the thickness passes the distance from centre to side, the inner radius is
            // negative, insideHex refuses every point and the frame becomes a full hexagon.
            const bool outline = command == "hexframe";
            painter.paint(x - radius, y - radius, x + radius, y + radius, c, [=](double px, double py) {
                return insideHex(px, py, x, y, radius) && !(outline && insideHex(px, py, x, y, inner));
            });
        } else if (command == "poly") {
            std::vector<std::string> words = args.rest();
            if (words.empty()) {
                error = "too few values";
                return false;
            }
            // The colour is the last word (a name) or the last four.
            const size_t colourWords = isNumber(words.back()) ? 4 : 1;
            // A triangle takes 7 words with a named colour and 10 with a numeric one.
            if (words.size() < 6 + colourWords || (words.size() - colourWords) % 2 != 0) {
                error = "a polygon is three points or more (X Y pairs), then a colour";
                return false;
            }
            // The colour's words go through a stream of their own so that Arguments reads them by
            // the same rules as for other commands; both readers write to the same error text.
            std::istringstream colourText(
                [&] {
                    std::string joined;
                    for (size_t i = words.size() - colourWords; i < words.size(); ++i)
                        joined += words[i] + " ";
                    return joined;
                }());
            Arguments colourArgs(colourText, colours, error);
            if (!colourArgs.colour(c))
                return false;
            std::vector<double> points;
            // Starts inside out so that the first point sets all four sides.
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (size_t i = 0; i + colourWords < words.size(); i += 2) {
                double px, py;
                if (!args.parse(words[i], px) || !args.parse(words[i + 1], py))
                    return false;
                px = at.x(px);
                py = at.y(py);
                points.push_back(px);
                points.push_back(py);
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
            }
            painter.paint(x0, y0, x1, y1, c, [points = std::move(points)](double px, double py) {
                return insidePolygon(px, py, points);
            });
        } else if (command == "line") {
            double ax, ay, bx, by, t;
            if (!args.numbers({&ax, &ay, &bx, &by, &t}) || !args.colour(c) || !args.end())
                return false;
            // Thickness is spread evenly on both sides, and the box grows by the same half to make
            // room for the round ends.
            const double x1 = at.x(ax), y1 = at.y(ay), x2 = at.x(bx), y2 = at.y(by), half = at.length(t) / 2;
            painter.paint(std::min(x1, x2) - half, std::min(y1, y2) - half, std::max(x1, x2) + half,
                          std::max(y1, y2) + half, c, [=](double px, double py) {
                              return distanceToSegment(px, py, x1, y1, x2, y2) <= half;
                          });
        } else if (command == "scatter") {
            double x, y, w, h, n, r, seed;
            if (!args.numbers({&x, &y, &w, &h, &n, &r, &seed}) || !args.colour(c) || !args.end())
                return false;
            if (n < 0 || n > 10000 || n != std::floor(n) || seed < 0 || seed != std::floor(seed)) {
                error = "the count is a whole number up to 10000 and the seed a whole number";
                return false;
            }
            // The generator is plain 32-bit arithmetic that wraps, so a seed gives the same dots
            // on every platform. Raising the count keeps the earlier dots where they were and adds
            // more after them.
            uint32_t state = uint32_t(seed) * 2654435761u + 12345u;
            auto next = [&state] {
                state = state * 1664525u + 1013904223u;
                // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1.
                return (state >> 8) / double(1u << 24);
            };
            const double radius = at.length(r);
            for (int i = 0; i < int(n); ++i) {
                // Each dot draws twice, x before y. One more draw in this loop would move the dots
                // of existing scripts.
                const double px = at.x(x + next() * w), py = at.y(y + next() * h);
                painter.paint(px - radius, py - radius, px + radius, py + radius, c, [=](double qx, double qy) {
                    return (qx - px) * (qx - px) + (qy - py) * (qy - py) <= radius * radius;
                });
            }
        } else if (command == "text") {
            return textCommand(args, at, error);
        } else if (command == "font") {
            std::string name;
            if (!args.word(name) || !args.end())
                return false;
            if (!faceFiles().count(name)) {
                error = "the font is sans, bold, serif, serifbold, condensed or condensedbold";
                return false;
            }
            fontName = name;
        } else if (command == "colour") {
            std::string name;
            double percent = 100;
            if (!args.word(name) || !args.colour(c))
                return false;
            const std::vector<std::string> words = args.rest();
            if (words.size() > 1) {
                error = "too many values";
                return false;
            }
            if (words.size() == 1 && !args.parse(words[0], percent))
                return false;
            if (percent < 0 || percent > 200) {
                error = "the percentage runs from 0 to 200";
                return false;
            }
            if (isNumber(name)) {
                error = "a colour's name is not a number";
                return false;
            }
            // Naming a colour again replaces it for later lines; what is already painted keeps the
            // old one.
            colours[name] = shadeColour(c, percent);
        } else if (command == "smooth" || command == "blend") {
            std::string mode;
            if (!args.word(mode) || !args.end())
                return false;
            const char* first = command == "smooth" ? "on" : "over";
            const char* second = command == "smooth" ? "off" : "replace";
            if (mode != first && mode != second) {
                error = "\"" + command + "\" is followed by \"" + first + "\" or \"" + second + "\"";
                return false;
            }
            (command == "smooth" ? painter.smooth : painter.over) = mode == first;
        } else if (command == "outline") {
            double t;
            if (!args.number(t) || !args.colour(c) || !args.end())
                return false;
            if (t <= 0 || t > 16) {
                error = "an outline is more than 0 and at most 16 pixels thick";
                return false;
            }
            // The limit of 16 applies to the number as written; inside a scaled drawing the rim is
            // scaled after the check.
            outline(at.length(t), c);
        } else if (command == "clip") {
            return clipCommand(args, at, error);
        } else if (command == "slice") {
            return slice(args, depth, error);
        } else {
            error = "unknown command \"" + command + "\"";
            return false;
        }
        return true;
    }

    bool gradient(Arguments& args, const Transform& at, std::string& error)
    {
        std::string direction;
        TexgenColour from{}, to{};
        if (!args.word(direction) || !args.colour(from) || !args.colour(to))
            return false;
        if (direction != "vertical" && direction != "horizontal") {
            error = "the direction is \"vertical\" or \"horizontal\"";
            return false;
        }
        const std::vector<std::string> words = args.rest();
        // Without a rectangle the gradient fills the whole image and ignores the transform.
        double box[4] = {0, 0, double(out.image.width), double(out.image.height)};
        if (!words.empty()) {
            if (words.size() != 4) {
                error = "a gradient's rectangle is X Y W H";
                return false;
            }
            for (int i = 0; i < 4; ++i)
                if (!args.parse(words[size_t(i)], box[i]))
                    return false;
            const double x0 = at.x(box[0]), x1 = at.x(box[0] + box[2]);
            // Under a mirror the left edge lands on the right, so the colours change places to
            // follow it.
            if (at.mirrored() && direction == "horizontal")
                std::swap(from, to);
            box[0] = std::min(x0, x1);
            box[2] = std::fabs(x1 - x0);
            box[1] = at.y(box[1]);
            box[3] = at.length(box[3]);
        }
        const bool vertical = direction == "vertical";
        const int left = std::max(0, int(std::lround(box[0]))), top = std::max(0, int(std::lround(box[1])));
        const int right = std::min(out.image.width, int(std::lround(box[0] + box[2])));
        const int bottom = std::min(out.image.height, int(std::lround(box[1] + box[3])));
        // Taken before cutting to the image, so a box that starts off the edge shows the middle of
        // its ramp there instead of starting over.
        const int first = vertical ? int(std::lround(box[1])) : int(std::lround(box[0]));
        // One less than the count, so that the first row has the first colour and the last row the
        // second. Five rows give shares of 0, 0.25, 0.5, 0.75 and 1; a single row takes the first
        // colour.
        const int steps = int(std::lround(vertical ? box[3] : box[2])) - 1;
        // The colour of each row (vertical) or column (horizontal) of the box.
        std::vector<TexgenColour> shades;
        for (int i = vertical ? top : left; i < (vertical ? bottom : right); ++i) {
            const double t = steps > 0 ? std::clamp(double(i - first) / steps, 0.0, 1.0) : 0.0;
            auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * t)); };
            shades.push_back({mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)});
        }
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                // Gradients have whole-pixel edges, so the clip is tested at the centre only, even
                // when smoothing is on.
                if (painter.clip && !painter.clip(x + 0.5, y + 0.5))
                    continue;
                painter.blend(x, y, shades[size_t(vertical ? y - top : x - left)], 1.0);
            }
        }
        return true;
    }

    // Sets one line of text with its baseline at y. The transform moves the anchor and scales the
    // size, but a mirror does not flip the letters. Glyphs are gone through twice: once to measure
    // the width for the alignment, once to draw.
    bool textCommand(Arguments& args, const Transform& at, std::string& error)
    {
        double x, y, size;
        std::string align;
        TexgenColour c{};
        if (!args.numbers({&x, &y, &size}) || !args.word(align) || !args.colour(c))
            return false;
        if (align != "left" && align != "centre" && align != "right") {
            error = "the alignment is left, centre or right";
            return false;
        }
        const std::string words = args.restOfLine();
        const int pixels = int(std::lround(at.length(size)));
        if (words.empty() || pixels < 4 || pixels > 400) {
            error = words.empty() ? "the text is missing" : "the text size runs from 4 to 400 pixels";
            return false;
        }
        FT_Face face = faces.face(fontName, error);
        if (!face)
            return false;
        // Needed each time, because the face is shared by all text commands and keeps the size of
        // the last one.
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
            error = "FreeType cannot set the size";
            return false;
        }
        const std::vector<uint32_t> codes = codePoints(words);
        // The glyph of each character and the kerning before it, in 26.6 fixed point.
        std::vector<std::pair<FT_UInt, long>> glyphs;
        long width = 0;
        FT_UInt previous = 0;
        for (uint32_t code : codes) {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            FT_Vector delta{0, 0};
            long kerning = 0;
            // previous is 0 for the first character and after one the face does not have, and no
            // kerning is looked up then.
            if (previous && FT_HAS_KERNING(face) && FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                kerning = delta.x;
            previous = index;
            glyphs.emplace_back(index, kerning);
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0)
                width += kerning + face->glyph->advance.x;
        }
        // Widths are in 64ths of a pixel, so dividing by 64 gives the full width and by 128 half
        // of it: 640 is 10 pixels, which moves centred text left by 5.
        double pen = at.x(x) - (align == "centre" ? width / 128.0 : align == "right" ? width / 64.0 : 0);
        const double baseline = at.y(y);
        for (const auto& [index, kerning] : glyphs) {
            pen += kerning / 64.0;
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            // The pen keeps its fraction and only each glyph's place is rounded, so rounding
            // errors do not add up along the line.
            const int left = int(std::lround(pen)) + slot->bitmap_left;
            // bitmap_top is measured upwards from the baseline, while image rows count downwards.
            const int top = int(std::lround(baseline)) - slot->bitmap_top;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        const int px = left + int(col), py = top + int(row);
                        // Rows lie pitch bytes apart, which may be more than the glyph's width.
                        const uint8_t value = bitmap.buffer[int(row) * bitmap.pitch + int(col)];
                        if (value == 0 || px < 0 || py < 0 || px >= out.image.width || py >= out.image.height)
                            continue;
                        if (painter.clip && !painter.clip(px + 0.5, py + 0.5))
                            continue;
                        // FreeType's grey value serves as the coverage, so letters have soft edges
                        // whether or not smoothing is on.
                        painter.blend(px, py, c, value / 255.0);
                    }
                }
            }
            pen += slot->advance.x / 64.0;
        }
        return true;
    }

    // Puts a rim of colour c, t pixels wide, around everything drawn so far: under every pixel
    // that is not opaque, by its distance from the nearest pixel that is mostly opaque.
    void outline(double t, const TexgenColour& c)
    {
        RgbaImage& image = out.image;
        // Solid pixels are looked up in this copy. Reading the live image would make freshly
        // painted rim count as drawing, and the rim would spread as the scan went on.
        const std::vector<uint8_t> before = image.pixels;
        // Beyond t + 0.5 a solid pixel adds nothing to the share, so the search square need not be
        // larger.
        const int reach = int(std::ceil(t + 0.5));
        auto solid = [&](int x, int y) { return before[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + 3] >= 128; };
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
                if (p[3] == 255)
                    continue;
                // Stays huge when no solid pixel is within reach, which makes the share 0 and
                // leaves the pixel alone.
                double nearest = 1e9;
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int qx = x + dx, qy = y + dy;
                        if (qx >= 0 && qy >= 0 && qx < image.width && qy < image.height && solid(qx, qy))
                            nearest = std::min(nearest, std::sqrt(double(dx * dx + dy * dy)));
                    }
                // For t = 2 the share is 1 up to a distance of 1.5, 0.5 at 2 and 0 from 2.5 on.
                // Without smoothing, half or more counts as full. The clip is not consulted, so
                // the rim may go beyond it.
                double share = std::clamp(t + 0.5 - nearest, 0.0, 1.0);
                if (!painter.smooth)
                    share = share >= 0.5 ? 1.0 : 0.0;
                if (share <= 0)
                    continue;
                // The pixel lies over the rim.
                const double ra = c.a / 255.0 * share, pa = p[3] / 255.0;
                // The pixel covers its own share and the rim fills what is left: an alpha of 0.5
                // over a full rim gives 1, with both colours mixed evenly.
                const double a = pa + ra * (1 - pa);
                const uint8_t rim[3] = {c.r, c.g, c.b};
                for (int k = 0; k < 3; ++k)
                    p[k] = uint8_t(std::clamp(std::lround((p[k] * pa + rim[k] * ra * (1 - pa)) / a), 0L, 255L));
                p[3] = uint8_t(std::clamp(std::lround(a * 255), 0L, 255L));
            }
        }
    }

    // A new clip replaces the one before; the two are not intersected. Shapes are stored in image
    // pixels under the current transform, and use restores the earlier clip when a drawing ends.
    bool clipCommand(Arguments& args, const Transform& at, std::string& error)
    {
        std::string shape;
        if (!args.word(shape))
            return false;
        if (shape == "off") {
            if (!args.end())
                return false;
            painter.clip = nullptr;
        } else if (shape == "hex") {
            double cx, cy, r;
            if (!args.numbers({&cx, &cy, &r}) || !args.end())
                return false;
            const double x = at.x(cx), y = at.y(cy), radius = at.length(r);
            painter.clip = [=](double px, double py) { return insideHex(px, py, x, y, radius); };
        } else if (shape == "rect") {
            double x, y, w, h;
            if (!args.numbers({&x, &y, &w, &h}) || !args.end())
                return false;
            const double x0 = std::min(at.x(x), at.x(x + w)), x1 = std::max(at.x(x), at.x(x + w));
            const double y0 = at.y(y), y1 = at.y(y + h);
            painter.clip = [=](double px, double py) { return px >= x0 && px < x1 && py >= y0 && py < y1; };
        } else if (shape == "poly") {
            const std::vector<std::string> words = args.rest();
            std::vector<double> points;
            for (const std::string& word : words) {
                double v;
                if (!args.parse(word, v))
                    return false;
                // Words come as x and y in turn, so an even number of stored values means that the
                // next one is an x.
                points.push_back(points.size() % 2 == 0 ? at.x(v) : at.y(v));
            }
            if (points.size() < 6 || points.size() % 2 != 0) {
                error = "a clipping polygon is three points or more (X Y pairs)";
                return false;
            }
            painter.clip = [points](double px, double py) { return insidePolygon(px, py, points); };
        } else {
            error = "expected \"clip hex CX CY R\", \"clip rect X Y W H\", \"clip poly X1 Y1 ...\" or \"clip off\"";
            return false;
        }
        return true;
    }

    // Paints nothing: it records a named rectangle in the output for the caller to use.
    bool slice(Arguments& args, int depth, std::string& error)
    {
        TexgenSlice slice;
        double x, y, w, h;
        if (!args.word(slice.path) || !args.numbers({&x, &y, &w, &h}) || !args.end())
            return false;
        if (depth > 0) {
            error = "a slice is given at the top of a script, not in a drawing";
            return false;
        }
        // Five characters are the least that leave a name before the ending; the length is tested
        // first so that compare does not start before the text.
        if (slice.path.size() < 5 || slice.path.compare(slice.path.size() - 4, 4, ".tex") != 0 ||
            slice.path.front() == '/') {
            error = "a slice's path is a game path ending in \".tex\"";
            return false;
        }
        // Requiring the rectangle to lie wholly inside the image, at least one pixel each way, is
        // what cropImage needs from its caller.
        if (x < 0 || y < 0 || w < 1 || h < 1 || x + w > out.image.width || y + h > out.image.height ||
            x != std::floor(x) || y != std::floor(y) || w != std::floor(w) || h != std::floor(h)) {
            error = "a slice is a whole-pixel rectangle inside the image";
            return false;
        }
        slice.x = int(x), slice.y = int(y), slice.width = int(w), slice.height = int(h);
        out.slices.push_back(slice);
        return true;
    }

    GeneratedImage& out;
    std::map<std::string, TexgenColour> colours;
    // A run holds a reference to a body in this map while nested uses go on, so no command may
    // change the map.
    std::map<std::string, std::vector<TexgenLine>> drawings;
    Painter painter;
    Faces faces;
    // Always a key of faceFiles(), since the font command checks a name before storing it.
    std::string fontName = "sans";
};

}  // namespace

TexgenColour shadeColour(const TexgenColour& colour, double percent)
{
    auto shade = [percent](uint8_t v) {
        // Up to 100 scales towards black, above it moves towards white: a channel of 100 becomes
        // 50 at 50 percent, 178 at 150 and 255 at 200. Alpha is not touched.
        const double out = percent <= 100 ? v * percent / 100 : v + (255 - v) * (percent - 100) / 100;
        return uint8_t(std::clamp(std::lround(out), 0L, 255L));
    };
    return {shade(colour.r), shade(colour.g), shade(colour.b), colour.a};
}

// Each line keeps its number and file, so that errors still name the right place after drawings
// have been moved out of the sequence.
std::vector<TexgenLine> texgenLines(const std::string& script, int firstNumber, const std::string& file)
{
    std::vector<TexgenLine> lines;
    std::istringstream in(script);
    std::string line;
    for (int number = firstNumber; std::getline(in, line); ++number)
        lines.push_back({number, line, file});
    return lines;
}

std::string lineName(const TexgenLine& line)
{
    return (line.file.empty() ? std::string() : "in " + line.file + ", ") + "line " + std::to_string(line.number);
}

// Splits the lines into drawing bodies and the commands around them, both in their old order.
// Bodies are stored unread, so a mistake inside one shows only when it is used. Drawings completed
// before an error stay in the map.
bool collectDrawings(const std::vector<TexgenLine>& lines, std::map<std::string, std::vector<TexgenLine>>& drawings,
                     std::vector<TexgenLine>& rest, std::string& error)
{
    std::string open;
    TexgenLine openLine;
    std::vector<TexgenLine> body;
    for (const TexgenLine& line : lines) {
        std::istringstream in(line.text.substr(0, line.text.find('#')));
        std::string command, name, extra;
        in >> command >> name >> extra;
        if (command == "define") {
            if (!open.empty() || name.empty() || !extra.empty()) {
                error = lineName(line) + (open.empty() ? ": expected \"define NAME\"" : ": a drawing cannot hold a define");
                return false;
            }
            // Names already in the map on entry count as well, not just those from these lines.
            if (drawings.count(name)) {
                error = lineName(line) + ": the drawing \"" + name + "\" is defined twice";
                return false;
            }
            open = name;
            openLine = line;
            body.clear();
        } else if (command == "end" && !open.empty()) {
            if (!name.empty()) {
                error = lineName(line) + ": too many values";
                return false;
            }
            drawings[open] = body;
            open.clear();
        } else if (!open.empty()) {
            body.push_back(line);
        } else {
            rest.push_back(line);
        }
    }
    if (!open.empty()) {
        error = lineName(openLine) + ": the drawing \"" + open + "\" has no \"end\"";
        return false;
    }
    return true;
}

bool generateImage(const std::vector<TexgenLine>& lines, const TexgenLibrary& library, GeneratedImage& out,
                   std::string& error)
{
    out = GeneratedImage{};
    TexgenLibrary withOwn = library;
    // Emptied first so that a script may define a drawing under a name the library has; with the
    // library's entries present, collectDrawings would call it defined twice.
    withOwn.drawings.clear();
    std::vector<TexgenLine> commands;
    if (!collectDrawings(lines, withOwn.drawings, commands, error))
        return false;
    // emplace leaves existing names alone, so the script's own drawings win over those of the
    // library.
    for (const auto& [name, body] : library.drawings)
        withOwn.drawings.emplace(name, body);
    Script script(withOwn, out);
    if (!script.run(commands, Transform{}, 0, error))
        return false;
    // Reached when a script has no commands at all, as any other command before the size has
    // already failed.
    if (out.image.width == 0) {
        error = "no \"size\" command";
        return false;
    }
    return true;
}

// For a script on its own, without a library. The image is handed over even on failure and may
// then be empty or partly painted.
bool generateImage(const std::string& script, RgbaImage& image, std::string& error)
{
    GeneratedImage out;
    const bool ok = generateImage(texgenLines(script), TexgenLibrary{}, out, error);
    image = std::move(out.image);
    return ok;
}

// The rectangle has to lie inside the image and be at least one pixel each way; nothing is checked
// here. Rows are copied one by one because the source rows are as long as the full image.
RgbaImage cropImage(const RgbaImage& image, int x, int y, int width, int height)
{
    RgbaImage part{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    for (int row = 0; row < height; ++row)
        std::copy_n(&image.pixels[(size_t(y + row) * size_t(image.width) + size_t(x)) * 4], size_t(width) * 4,
                    &part.pixels[size_t(row) * size_t(width) * 4]);
    return part;
}

}  // namespace Content
