// The check every launcher picture passes before it is decoded: sizes, depths and pixels that the file really holds.
#include "launcher/OnlinePage.h"
#include "launcher/PictureHeader.h"
#include "tools/launcher/LauncherData.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace LauncherData;

namespace {

void Put(std::string& bytes, size_t at, uint32_t value, int size = 4)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 24-bit BMP of the size, changed by the edit.
std::string Bmp(int width, int height, const std::function<void(std::string&)>& edit = {})
{
    std::string bytes = EncodeBmp(Picture(width, height, 0x808080));
    if (edit)
        edit(bytes);
    return bytes;
}

bool Fits(const std::string& bytes)
{
    return PictureFits(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), OnlinePage::MAX_PICTURE_BYTES,
                       OnlinePage::MAX_PICTURE_SIDE);
}

TEST(LauncherPictureHeader, ForgedSizesDepthsAndShortPixelsAreRefused)
{
    // The forged button: a 6 KB file whose header claims 65535 x 65535 pixels.
    const std::string forged = Bmp(75, 26, [](std::string& b) {
        Put(b, 18, 65535);
        Put(b, 22, 65535);
    });
    const std::string core = std::string("BM") + std::string(8, '\0') + std::string("\x1a\0\0\0\x0c\0\0\0", 8) +
                             std::string("\x02\0\x02\0\x01\0\x18\0", 8) + std::string(16, '\x7f');
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string("\0\0\0\x0a\0\0\0\x0a", 8);
    std::string widePng = png;
    widePng[17] = '\x01';  // 65,546 pixels wide
    const std::pair<std::string, bool> table[] = {
        {Bmp(75, 26), true},
        {Bmp(2048, 1), true},
        {Bmp(75, 26, [](std::string& b) { Put(b, 22, static_cast<uint32_t>(-26)); }), true},  // rows top-down
        {core, true},                                                                            // 12-byte header
        {png, true},
        {forged, false},
        {Bmp(2049, 1), false},
        {Bmp(75, 26, [](std::string& b) { Put(b, 22, static_cast<uint32_t>(INT_MIN)); }), false},
        {Bmp(75, 26, [](std::string& b) { Put(b, 18, 0); }), false},
        {Bmp(75, 26, [](std::string& b) { b.pop_back(); }), false},                 // the last row cut short
        {Bmp(75, 26, [](std::string& b) { Put(b, 10, 200); }), false},              // pixels said to start later
        {Bmp(75, 26, [](std::string& b) { Put(b, 28, 32, 2); }), false},            // 32 bits claimed, 24 given
        {Bmp(75, 26, [](std::string& b) { Put(b, 28, 7, 2); }), false},             // no such depth
        {Bmp(75, 26, [](std::string& b) { Put(b, 30, 4); }), false},                // a JPEG inside
        {Bmp(75, 26, [](std::string& b) { Put(b, 30, 1); }), false},                // RLE8 of 24 bits
        {Bmp(75, 26, [](std::string& b) { Put(b, 30, 1), Put(b, 28, 8, 2); }), true},  // RLE8 of 8 bits
        {Bmp(75, 26, [](std::string& b) { Put(b, 14, 20); }), false},               // unknown header size
        {Bmp(75, 26).substr(0, 40), false},
        {widePng, false},
        {Bmp(1200, 1200), false},  // more bytes than a picture may have
        {"BM", false},
        {"", false},
    };
    for (size_t row = 0; row < std::size(table); ++row)
        EXPECT_EQ(Fits(table[row].first), table[row].second) << "row " << row;
}

TEST(LauncherPictureHeader, TheShippedPicturesPass)
{
    for (const auto& [name, picture] : LauncherPictures())
        EXPECT_TRUE(Fits(EncodeBmp(picture))) << name;
}

}  // namespace
