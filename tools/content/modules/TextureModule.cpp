// Texture sources: PNG files and generator scripts, written as 8-bit RGBA PNG and checked.
#include "tools/content/modules/TextureModule.h"

#include "engine/platform/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace Content {

namespace {

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

struct Colour {
    uint8_t r, g, b, a;
};

class Canvas {
public:
    explicit Canvas(RgbaImage& image) : image(image) {}

    // Paints every pixel whose centre passes inside(x, y).
    void paint(const Colour& c, const std::function<bool(double, double)>& inside)
    {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (inside(x + 0.5, y + 0.5))
                    set(x, y, c);
    }
    void set(int x, int y, const Colour& c)
    {
        uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

private:
    RgbaImage& image;
};

bool insideRect(double px, double py, double x, double y, double w, double h)
{
    return px >= x && px < x + w && py >= y && py < y + h;
}

// A hexagon pointed at top and bottom, radius from the centre to a corner.
bool insideHex(double px, double py, double cx, double cy, double radius)
{
    const double dx = std::fabs(px - cx);
    const double dy = std::fabs(py - cy);
    return dx <= radius * std::sqrt(3.0) / 2.0 && dy <= radius - dx / std::sqrt(3.0);
}

// Reads one command's numbers, with the reason when they do not fit.
class Arguments {
public:
    Arguments(std::istringstream& in, std::string& error) : in(in), error(error) {}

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
        if (!word(text))
            return false;
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e6) {
            error = "\"" + text + "\" is not a number";
            return false;
        }
        return true;
    }
    bool numbers(std::initializer_list<double*> values)
    {
        for (double* v : values)
            if (!number(*v))
                return false;
        return true;
    }
    bool colour(Colour& c)
    {
        uint8_t* channels[4] = {&c.r, &c.g, &c.b, &c.a};
        for (uint8_t* channel : channels) {
            double v = 0;
            if (!number(v))
                return false;
            if (v < 0 || v > 255 || v != std::floor(v)) {
                error = "colour values are whole numbers from 0 to 255";
                return false;
            }
            *channel = static_cast<uint8_t>(v);
        }
        return true;
    }
    bool end()
    {
        std::string extra;
        if (in >> extra) {
            error = "too many values";
            return false;
        }
        return true;
    }

private:
    std::istringstream& in;
    std::string& error;
};

bool runCommand(const std::string& command, Arguments& args, RgbaImage& image, std::string& error)
{
    Canvas canvas(image);
    Colour c{};
    if (command == "fill") {
        if (!args.colour(c) || !args.end())
            return false;
        canvas.paint(c, [](double, double) { return true; });
    } else if (command == "gradient") {
        std::string direction;
        Colour from{};
        Colour to{};
        if (!args.word(direction) || !args.colour(from) || !args.colour(to) || !args.end())
            return false;
        if (direction != "vertical" && direction != "horizontal") {
            error = "the direction is \"vertical\" or \"horizontal\"";
            return false;
        }
        const bool vertical = direction == "vertical";
        const int steps = (vertical ? image.height : image.width) - 1;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const double t = steps > 0 ? double(vertical ? y : x) / steps : 0.0;
                auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * t)); };
                canvas.set(x, y, {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)});
            }
        }
    } else if (command == "rect" || command == "frame") {
        double x, y, w, h, t = 0;
        if (!args.numbers({&x, &y, &w, &h}) || (command == "frame" && !args.number(t)) || !args.colour(c) ||
            !args.end())
            return false;
        if (command == "rect")
            canvas.paint(c, [&](double px, double py) { return insideRect(px, py, x, y, w, h); });
        else
            canvas.paint(c, [&](double px, double py) {
                return insideRect(px, py, x, y, w, h) && !insideRect(px, py, x + t, y + t, w - 2 * t, h - 2 * t);
            });
    } else if (command == "circle") {
        double cx, cy, r;
        if (!args.numbers({&cx, &cy, &r}) || !args.colour(c) || !args.end())
            return false;
        canvas.paint(c, [&](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; });
    } else if (command == "hex" || command == "hexframe") {
        double cx, cy, r, t = 0;
        if (!args.numbers({&cx, &cy, &r}) || (command == "hexframe" && !args.number(t)) || !args.colour(c) ||
            !args.end())
            return false;
        // The inner edge lies t pixels in from the outer one: its corner radius is 2t/sqrt(3) less.
        const double inner = r - 2.0 * t / std::sqrt(3.0);
        canvas.paint(c, [&](double px, double py) {
            return insideHex(px, py, cx, cy, r) && !(command == "hexframe" && insideHex(px, py, cx, cy, inner));
        });
    } else {
        error = "unknown command \"" + command + "\"";
        return false;
    }
    return true;
}

}  // namespace

bool generateImage(const std::string& script, RgbaImage& image, std::string& error)
{
    image = RgbaImage{};
    std::istringstream lines(script);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string command;
        if (!(in >> command))
            continue;
        std::string reason;
        Arguments args(in, reason);
        bool ok = true;
        if (command == "size") {
            double w = 0;
            double h = 0;
            ok = args.numbers({&w, &h}) && args.end();
            if (ok && image.width > 0) {
                ok = false;
                reason = "the size is given twice";
            }
            if (ok && (w < 1 || h < 1 || w > 4096 || h > 4096 || w != std::floor(w) || h != std::floor(h))) {
                ok = false;
                reason = "width and height are whole numbers from 1 to 4096";
            }
            if (ok) {
                image.width = static_cast<int>(w);
                image.height = static_cast<int>(h);
                image.pixels.assign(size_t(image.width) * size_t(image.height) * 4, 0);
            }
        } else if (image.width == 0) {
            ok = false;
            reason = "\"size\" must come first";
        } else {
            ok = runCommand(command, args, image, reason);
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    if (image.width == 0) {
        error = "no \"size\" command";
        return false;
    }
    return true;
}

bool validateTexture(const std::vector<uint8_t>& bytes, std::string& error)
{
    PngHeader header;
    if (!readPngHeader(bytes, header)) {
        error = "is not a PNG image";
        return false;
    }
    if (header.bitDepth != 8 || header.colourType != 6 || header.interlace != 0) {
        error = "is not an 8-bit RGBA non-interlaced PNG (depth " + std::to_string(header.bitDepth) + ", colour type " +
                std::to_string(header.colourType) + ", interlace " + std::to_string(header.interlace) + ")";
        return false;
    }
    Kestra::DecodedImage image;
    std::string reason;
    if (!Kestra::decodeImage(bytes.data(), bytes.size(), Kestra::ImageDecodeOptions{}, image, reason)) {
        error = "does not decode: " + reason;
        return false;
    }
    if (image.fileChannels != 4 || uint32_t(image.width) != header.width || uint32_t(image.height) != header.height) {
        error = "decodes to " + std::to_string(image.width) + " x " + std::to_string(image.height) + " with " +
                std::to_string(image.fileChannels) + " channels, not the RGBA image its header gives";
        return false;
    }
    return true;
}

bool TextureModule::handles(std::string_view path) const
{
    return endsWith(path, ".png") || endsWith(path, ".texgen") || endsWith(path, ".tex");
}

bool TextureModule::compile(const ContentFile& source, std::vector<ContentFile>& out, Report& report) const
{
    const std::string& path = source.path;
    ContentFile texture{path.substr(0, path.rfind('.')) + ".tex", {}};
    std::string error;
    if (endsWith(path, ".tex")) {
        texture.bytes = source.bytes;
    } else {
        RgbaImage image;
        const bool made = endsWith(path, ".png") ? readPng(source.bytes, image, error)
                                                 : generateImage(std::string(source.bytes.begin(), source.bytes.end()), image, error);
        if (!made) {
            report.error(path, error);
            return false;
        }
        texture.bytes = writePng(image);
    }
    if (!validateTexture(texture.bytes, error)) {
        report.error(texture.path, error);
        return false;
    }
    out.push_back(std::move(texture));
    return true;
}

}  // namespace Content
