// Writers of the launcher's data: 24-bit BMP pictures and UTF-16 string tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace LauncherData {

// A 24-bit picture in memory, rows top to bottom, each pixel 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Picture(int w, int h, uint32_t colour) : width(w), height(h), pixels(static_cast<size_t>(w) * h, colour) {}
    void Fill(int x, int y, int w, int h, uint32_t colour);
    void Frame(int x, int y, int w, int h, uint32_t colour);  // one pixel wide
    void Line(int x0, int y0, int x1, int y1, int thickness, uint32_t colour);
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An uncompressed 24-bit BMP (BI_RGB, bottom-up rows padded to four bytes).
std::string EncodeBmp(const Picture& picture);

// A string table from UTF-8 text: the byte-order mark FF FE, then UTF-16LE with CRLF line ends.
// False (with the reason) when the text is not valid UTF-8.
bool EncodeStringTable(const std::string& utf8, std::string& out, std::string& error);

// The launcher's pictures: BACK, UNCHECKED, CHECKED, HIGHLIGHT, BUTTON, BUTTONDOWN and NEWS,
// by file name. Their main colours are the ones below.
std::vector<std::pair<std::string, Picture>> LauncherPictures();

constexpr uint32_t BACK_COLOUR = 0x203040;
constexpr uint32_t UNCHECKED_COLOUR = 0x101820;  // the empty box: darker than the back, under a light rim
constexpr uint32_t CHECKED_COLOUR = 0x20C020;
constexpr uint32_t HIGHLIGHT_COLOUR = 0xE0E020;
constexpr uint32_t BUTTON_COLOUR = 0x606060;
constexpr uint32_t BUTTONDOWN_COLOUR = 0x303030;
constexpr uint32_t NEWS_COLOUR = 0x3070B0;  // the sky of the news picture, its top 100 rows

}  // namespace LauncherData
