// The launcher data tool: its pictures read back through the launcher's bitmap loader, and its string tables.
#include "launcher/StringStore.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tools/launcher/LauncherData.h"

#include <gtest/gtest.h>

#include <SDL.h>

using namespace LauncherTest;
using namespace LauncherData;

namespace {

TEST(LauncherData, PicturesReadBackPixelForPixel)
{
    WorkFolder work;
    const std::pair<const char*, std::pair<int, int>> sizes[] = {
        {"BACK.BMP", {690, 458}},     {"UNCHECKED.BMP", {28, 28}}, {"CHECKED.BMP", {28, 28}},
        {"HIGHLIGHT.BMP", {28, 28}},  {"BUTTON.BMP", {75, 26}},    {"BUTTONDOWN.BMP", {75, 26}},
        {"NEWS.BMP", {325, 200}},
    };
    const auto pictures = LauncherPictures();
    ASSERT_EQ(pictures.size(), std::size(sizes));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, picture] = pictures[i];
        EXPECT_EQ(name, sizes[i].first);
        WriteFile(name, EncodeBmp(picture));
        SDL_Surface* loaded = SDL_LoadBMP(name.c_str());
        ASSERT_TRUE(loaded) << name << ": " << SDL_GetError();
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_TRUE(rgb);
        EXPECT_EQ(rgb->w, sizes[i].second.first) << name;
        EXPECT_EQ(rgb->h, sizes[i].second.second) << name;
        int wrong = 0;
        for (int y = 0; y < rgb->h; ++y)
            for (int x = 0; x < rgb->w; ++x)
                wrong += (static_cast<const uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x] & 0xFFFFFF) !=
                         picture.At(x, y);
        EXPECT_EQ(wrong, 0) << name;
        SDL_FreeSurface(rgb);
    }
    // The colours the screenshot checks rely on.
    EXPECT_EQ(pictures[0].second.At(345, 200), BACK_COLOUR);
    EXPECT_EQ(pictures[1].second.At(4, 4), UNCHECKED_COLOUR);
    EXPECT_EQ(pictures[2].second.At(4, 4), CHECKED_COLOUR);
    EXPECT_EQ(pictures[3].second.At(4, 4), HIGHLIGHT_COLOUR);
    EXPECT_EQ(pictures[4].second.At(4, 4), BUTTON_COLOUR);
    EXPECT_EQ(pictures[5].second.At(4, 4), BUTTONDOWN_COLOUR);
    EXPECT_EQ(pictures[6].second.At(10, 10), NEWS_COLOUR);
}

TEST(LauncherData, StringTablesAreUtf16WithMarkAndCrlf)
{
    std::string table, error;
    ASSERT_TRUE(EncodeStringTable("\xEF\xBB\xBF" "A,\"\xC3\xA9\"\nB,x\r\n", table, error));
    EXPECT_EQ(table, std::string("\xFF\xFE" "A\0,\0\"\0\xE9\0\"\0\r\0\n\0B\0,\0x\0\r\0\n\0", 26));
    EXPECT_FALSE(EncodeStringTable("A,\xC3(\n", table, error));
    EXPECT_EQ(error, "invalid UTF-8 at byte 2");
    EXPECT_FALSE(EncodeStringTable("A,\xE2\x82", table, error));
}

TEST(LauncherData, TheShippedTableHasTheDialogsTexts)
{
    StringStore store(LAUNCHER_DATA_DIR);
    for (const char* tag : {"IDS_LAUNCHER_TITLE", "IDS_LAUNCHER_OK", "IDS_LAUNCHER_CANCEL", "IDS_LAUNCHER_FULLSCREEN",
                            "IDS_LAUNCHER_ENABLESOUND"})
        EXPECT_EQ(store.GetStringUtf8(tag).rfind("MISSING_", 0), std::string::npos) << tag;
    EXPECT_EQ(store.GetStringUtf8("IDS_LAUNCHER_OK"), "Play");
}

}  // namespace
