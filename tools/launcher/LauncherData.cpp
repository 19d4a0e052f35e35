// Drawing and encoding the launcher's pictures, and converting string tables to UTF-16.
#include "tools/launcher/LauncherData.h"

#include <algorithm>
#include <cstdlib>

namespace LauncherData {

namespace {

// Paints the launcher's pictures and turns pictures and text into the bytes of BMP files and
// UTF-16 tables. Both encoders append their numbers low byte first through shared helpers, so the
// output does not depend on the machine's byte order. Frames and lines are drawn through one
// clipped rectangle fill, so a shape may run over the picture's edge. Later drawing replaces
// earlier drawing, which makes the order of calls part of each picture.
void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutUnit(std::string& out, char32_t c)
{
    // Characters above 0xFFFF need a surrogate pair, each half carrying ten bits. U+1F600 leaves
    // 0xF600, which splits into 0x3D and 0x200 and is written as D83D DE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        Put16(out, 0xD800 + (c >> 10));
        Put16(out, 0xDC00 + (c & 0x3FF));
    } else {
        Put16(out, c);
    }
}

Picture CheckBox(uint32_t fill, uint32_t inner)
{
    Picture box(28, 28, fill);
    box.Frame(0, 0, 28, 28, 0xFFFFFF);
    // The rim is two pixels wide, white outside and this colour inside, leaving 24 x 24 pixels of
    // fill.
    box.Frame(1, 1, 26, 26, inner);
    return box;
}

// A 75 x 26 button: black frame, lit top and left edges, shaded bottom and right edges.
Picture Button(uint32_t fill, uint32_t lit, uint32_t shade)
{
    Picture button(75, 26, fill);
    button.Frame(0, 0, 75, 26, 0x000000);
    button.Fill(1, 24, 73, 1, shade);
    button.Fill(73, 1, 1, 24, shade);
    // The lit edges come after the shaded ones and so own the two corners they share, top right
    // and bottom left.
    button.Fill(1, 1, 73, 1, lit);
    button.Fill(1, 1, 1, 24, lit);
    return button;
}

}  // namespace

void Picture::Fill(int x, int y, int w, int h, uint32_t colour)
{
    // The limits clip the rectangle to the picture: x -1 with w 3 paints columns 0 and 1, and an
    // empty or outlying rectangle paints nothing.
    for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(width, x + w); ++i)
            pixels[static_cast<size_t>(j) * width + i] = colour;
}

void Picture::Frame(int x, int y, int w, int h, uint32_t colour)
{
    Fill(x, y, w, 1, colour);
    Fill(x, y + h - 1, w, 1, colour);
    Fill(x, y, 1, h, colour);
    Fill(x + w - 1, y, 1, h, colour);
}

void Picture::Line(int x0, int y0, int x1, int y1, int thickness, uint32_t colour)
{
    // One square is stamped per pixel of the longer axis, so the line has no gaps. From (7, 14) to
    // (12, 20) there are 6 steps, and step 3 lands on (9, 17). A line of no length has 0 steps;
    // the tests below then avoid dividing by zero and one square is drawn.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int s = 0; s <= steps; ++s) {
        const int x = x0 + (steps ? (x1 - x0) * s / steps : 0);
        const int y = y0 + (steps ? (y1 - y0) * s / steps : 0);
        Fill(x - thickness / 2, y - thickness / 2, thickness, thickness, colour);
    }
}

std::string EncodeBmp(const Picture& picture)
{
    // Rounds the row up to a multiple of four bytes: 75 pixels take 225 bytes and become 228, so
    // three zero bytes end each row.
    const int rowBytes = (picture.width * 3 + 3) & ~3;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * picture.height;
    std::string out;
    out += "BM";
    // The pixels start after 54 bytes: a file header of 14 and an info header of 40.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(picture.width));
    // A positive height tells readers that the bottom row comes first, so the loop below has to
    // run upwards.
    Put32(out, static_cast<uint32_t>(picture.height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 3780);  // 96 DPI
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t c = picture.At(x, y);
            // BMP stores each pixel as blue, green, red.
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>((c >> 8) & 0xFF);
            out += static_cast<char>((c >> 16) & 0xFF);
        }
        out.append(static_cast<size_t>(rowBytes - picture.width * 3), '\0');
    }
    return out;
}

// Decodes one character at a time and writes it out at once, so on failure out holds the part
// before the bad character.
bool EncodeStringTable(const std::string& utf8, std::string& out, std::string& error)
{
    out = "\xFF\xFE";
    size_t i = 0;
    // A mark at the start of the UTF-8 text is skipped, or it would appear again as a character
    // after FF FE.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The top bits of the first byte give the length. A continuation byte in first place, or a
        // byte from F8 up, gives 0 and is refused.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > utf8.size()) {
            error = "invalid UTF-8 at byte " + std::to_string(i);
            return false;
        }
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) {
                error = "invalid UTF-8 at byte " + std::to_string(i);
                return false;
            }
            // Each further byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            c = (c << 6) | (cont & 0x3F);
        }
        i += n;
        // Dropping every CR and adding one before each LF gives the same result for LF and CRLF
        // input; a lone CR disappears.
        if (c == '\r')
            continue;  // line ends are written as CRLF
        if (c == '\n')
            PutUnit(out, '\r');
        PutUnit(out, c);
    }
    return true;
}

std::vector<std::pair<std::string, Picture>> LauncherPictures()
{
    std::vector<std::pair<std::string, Picture>> pictures;

    // The dialog's background: a frame, a panel behind the options and a band behind the buttons.
    Picture back(690, 458, BACK_COLOUR);
    back.Frame(0, 0, 690, 458, 0xC0A060);
    back.Frame(2, 2, 686, 454, 0x806030);
    back.Frame(12, 12, 353, 431, 0x806030);
    back.Fill(380, 8, 300, 3, 0x806030);
    back.Fill(380, 410, 300, 2, 0x806030);
    pictures.emplace_back("BACK.BMP", back);

    // Check boxes: an empty dark box in a light rim, a green box with a tick, and a yellow pressed
    // box.
    Picture unchecked = CheckBox(UNCHECKED_COLOUR, 0xA0B0C0);
    pictures.emplace_back("UNCHECKED.BMP", unchecked);
    Picture checked = CheckBox(CHECKED_COLOUR, 0x106010);
    checked.Line(7, 14, 12, 20, 3, 0xFFFFFF);
    checked.Line(12, 20, 21, 8, 3, 0xFFFFFF);
    pictures.emplace_back("CHECKED.BMP", checked);
    pictures.emplace_back("HIGHLIGHT.BMP", CheckBox(HIGHLIGHT_COLOUR, 0x808010));

    // Buttons: raised and pressed bevels.
    pictures.emplace_back("BUTTON.BMP", Button(BUTTON_COLOUR, 0xA0A0A0, 0x404040));
    pictures.emplace_back("BUTTONDOWN.BMP", Button(BUTTONDOWN_COLOUR, 0x181818, BUTTONDOWN_COLOUR));

    // The news picture: sky, sun, hills and a walled city.
    Picture news(325, 200, NEWS_COLOUR);
    news.Fill(0, 100, 325, 100, 0x407030);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if ((x - 15) * (x - 15) + (y - 15) * (y - 15) < 200)
                news.Fill(260 + x, 20 + y, 1, 1, 0xF0D060);
    for (int x = 0; x < 325; ++x) {
        // The hills are a zigzag repeating every 80 columns: the top is row 64 at x 0, falls to
        // row 82 at x 40 and is back at 64 at x 80.
        const int top = 100 - static_cast<int>(18 * (1 + ((x / 40) % 2 ? x % 40 : 40 - x % 40) / 40.0));
        news.Fill(x, top, 1, 100 - top, 0x508040);
    }
    news.Fill(90, 110, 140, 60, 0xC8B080);
    // Battlements 10 wide with gaps of 10, ending at row 110 where the wall starts.
    for (int x = 90; x < 230; x += 20)
        news.Fill(x, 102, 10, 8, 0xC8B080);
    news.Fill(148, 135, 24, 35, 0x403020);
    // The frame comes last, since the hills and the ground reach the picture's edges.
    news.Frame(0, 0, 325, 200, 0xFFFFFF);
    pictures.emplace_back("NEWS.BMP", news);
    return pictures;
}

}  // namespace LauncherData
