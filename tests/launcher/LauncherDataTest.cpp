// The launcher's data: the tool's pictures read back through the bitmap loader, its string tables, and the shipped pages.
#include "launcher/Address.h"
#include "launcher/LauncherApp.h"
#include "launcher/OnlinePage.h"
#include "launcher/StringStore.h"
#include "launcher/TextRenderer.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tools/launcher/LauncherData.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cctype>
#include <filesystem>

using namespace LauncherTest;
using namespace LauncherData;

namespace {

// Each picture is encoded, written to disk, loaded by SDL and converted to one fixed pixel format,
// so the comparison does not depend on the format the loader picks.
TEST(LauncherData, PicturesReadBackPixelForPixel)
{
    // The pictures are written under bare file names, so this has to exist before the first
    // WriteFile to send them to a temporary folder.
    WorkFolder work;
    const std::pair<const char*, std::pair<int, int>> sizes[] = {
        {"BACK.BMP", {690, 458}},     {"UNCHECKED.BMP", {28, 28}}, {"CHECKED.BMP", {28, 28}},
        {"HIGHLIGHT.BMP", {28, 28}},  {"BUTTON.BMP", {75, 26}},    {"BUTTONDOWN.BMP", {75, 26}},
        {"NEWS.BMP", {325, 200}},
    };
    const auto pictures = LauncherPictures();
    // Entries are paired by index, which makes the order of the pictures part of the check. A
    // differing count stops the test here, before sizes[i] could run past its end.
    ASSERT_EQ(pictures.size(), std::size(sizes));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, picture] = pictures[i];
        EXPECT_EQ(name, sizes[i].first);
        WriteFile(name, EncodeBmp(picture));
        SDL_Surface* loaded = SDL_LoadBMP(name.c_str());
        ASSERT_TRUE(loaded) << name << ": " << SDL_GetError();
        // This format uses 32 bits per pixel, which is what lets the loop below read the pixels as
        // uint32_t.
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_TRUE(rgb);
        EXPECT_EQ(rgb->w, sizes[i].second.first) << name;
        EXPECT_EQ(rgb->h, sizes[i].second.second) << name;
        int wrong = 0;
        // The pitch is a row's length in bytes and may include padding, so pitch / 4 is the step
        // between rows, not the width. The mask drops the unused top byte. Counting mismatches
        // gives one failure per picture instead of up to 690 * 458 = 316020.
        for (int y = 0; y < rgb->h; ++y)
            for (int x = 0; x < rgb->w; ++x)
                wrong += (static_cast<const uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x] & 0xFFFFFF) !=
                         picture.At(x, y);
        EXPECT_EQ(wrong, 0) << name;
        SDL_FreeSurface(rgb);
    }
    // The colours the screenshot checks rely on.
    EXPECT_EQ(pictures[0].second.At(345, 200), BACK_COLOUR);
    // The indices follow the sizes table above, so reordering the pictures means changing these
    // lines too.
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
    // The input mixes a bare LF with a CRLF, and both must come out as CRLF; its UTF-8 mark must
    // become a single UTF-16 one. The literal is split before the A because A is a hex digit and
    // would be read as part of the escape.
    ASSERT_TRUE(EncodeStringTable("\xEF\xBB\xBF" "A,\"\xC3\xA9\"\nB,x\r\n", table, error));
    // The length is given because the text is full of zero bytes and would otherwise end at the
    // first. It is 2 bytes of mark, 7 units for the first line and 5 for the second: 2 + 14 + 10 =
    // 26.
    EXPECT_EQ(table, std::string("\xFF\xFE" "A\0,\0\"\0\xE9\0\"\0\r\0\n\0B\0,\0x\0\r\0\n\0", 26));
    // C3 opens a two-byte sequence, but "(" cannot continue it. The error gives the zero-based
    // offset of the opening byte: A is 0, the comma 1, C3 2.
    EXPECT_FALSE(EncodeStringTable("A,\xC3(\n", table, error));
    EXPECT_EQ(error, "invalid UTF-8 at byte 2");
    // A three-byte sequence cut off by the end of the input must be refused as well.
    EXPECT_FALSE(EncodeStringTable("A,\xE2\x82", table, error));
}

// The pages that ship speak of this game and show whole: every text fits its box and the page,
// every local address names a file that ships, and nothing speaks of a server never asked.
TEST(LauncherData, TheShippedPagesSpeakOfThisGameAndShowWhole)
{
    TextRenderer renderer;
    std::string words;
    for (const char* name : {"START.TXT", "ABOUT.TXT"}) {
        const std::string text = ReadFile(std::filesystem::path(LAUNCHER_DATA_DIR) / name);
        OnlinePage page(LauncherApp::PAGE.w, LauncherApp::PAGE.h);
        ASSERT_TRUE(page.Parse(text.data(), text.size(), true)) << name;
        EXPECT_FALSE(page.GetTexts().empty()) << name;
        for (const OnlineText& item : page.GetTexts()) {
            // Texts of both pages are gathered for the word checks after the loop; the newline
            // keeps a phrase from matching across two items.
            words += item.text + "\n";
            EXPECT_TRUE(item.x >= 0 && item.y >= 0 && item.x + item.width <= LauncherApp::PAGE.w &&
                        item.y + item.height <= LauncherApp::PAGE.h)
                << name << ": " << item.text;
            TextStyle style;
            style.face = item.face;
            style.height = item.size;
            style.bold = item.bold;
            style.italic = item.italic;
            TTF_Font* font = renderer.Font(style);
            ASSERT_TRUE(font);
            const std::vector<std::string> lines = renderer.Layout(item.text, item.width, style);
            // Every line but the last advances by the line skip, and the last needs the full font
            // height. With a skip of 20 and a height of 18, three lines take 2 * 20 + 18 = 58.
            const int height = static_cast<int>(lines.size() - 1) * TTF_FontLineSkip(font) + TTF_FontHeight(font);
            EXPECT_LE(height, item.height) << name << ": " << item.text;
            for (const std::string& line : lines) {
                int w = 0, h = 0;
                TTF_SizeUTF8(font, line.c_str(), &w, &h);
                // Height alone would not show a line that wrapping left wider than its box, so
                // each line is measured again in the same font.
                EXPECT_LE(w, item.width) << name << ": " << line;
            }
        }
        // Links and pictures alike.
        for (size_t at = text.find("FILE://"); at != std::string::npos; at = text.find("FILE://", at + 1)) {
            // An address ends at the next white space. When it runs to the end of the file, the
            // count is oversized and substr cuts it to what is left.
            const std::string url = text.substr(at, text.find_first_of(" \t\r\n", at) - at);
            std::string path;
            ASSERT_TRUE(LocalAddressPath(url, path)) << url;
            // The path is resolved from the parent of the data folder, so it has to name the
            // folder as well as the file.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(LAUNCHER_DATA_DIR) / ".." / path)) << url;
        }
    }
    EXPECT_NE(words.find("MERIDAN Velmo Dunmarrow"), std::string::npos);
    std::string lower = words;
    // The cast matters because tolower is undefined for negative values, which UTF-8 bytes above
    // 0x7F become where char is signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // These are substring searches in lower-cased text: entries must be lower case themselves, and
    // "reach" also rejects "reaches".
    for (const char* word : {"server", "reach", "offline", "network", "rebuild", "windows", "demo content"})
        EXPECT_EQ(lower.find(word), std::string::npos) << word << " in\n" << words;
}

TEST(LauncherData, TheShippedTableHasTheDialogsTexts)
{
    StringStore store(LAUNCHER_DATA_DIR);
    // Searching backwards from position 0 can only match at the very start, so this rejects texts
    // that begin with the prefix, not those that contain it later.
    for (const char* tag : {"IDS_LAUNCHER_TITLE", "IDS_LAUNCHER_OK", "IDS_LAUNCHER_CANCEL", "IDS_LAUNCHER_FULLSCREEN",
                            "IDS_LAUNCHER_ENABLESOUND"})
        EXPECT_EQ(store.GetStringUtf8(tag).rfind("MISSING_", 0), std::string::npos) << tag;
    EXPECT_EQ(store.GetStringUtf8("IDS_LAUNCHER_OK"), "Play");
}

}  // namespace
