// The news page: its format, address rules, links, drawing, and downloads over loopback.
#include "launcher/HttpRequestManager.h"
#include "launcher/OnlinePage.h"
#include "launcher/TextRenderer.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/launcher/LoopbackServer.h"
#include "tests/support/Deadlines.h"
#include "tools/launcher/LauncherData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

using namespace LauncherTest;
using Clock = std::chrono::steady_clock;

namespace {

// Runs an OnlinePage through its own calls and compares the items it holds, the pixels it draws,
// the addresses it hands to the browser and the lines it leaves in error.log. Tests of the format
// call Parse directly and need no network. Tests of loading call StartDownloads, then Navigate or
// a click through HitTest, and then PollUntil, whose calls of Poll let finished downloads reach
// the page. The fixture shares two things with the code under test through hooks: the online flag,
// which is read, and the opened list, which is filled.
class LauncherPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        CatchFatalErrors();
        // The hook reads the flag each time it is asked, so a test can go from offline to online
        // halfway without setting it again.
        HttpRequestManager::SetNetState([this] { return online; });
        // Addresses are recorded in the order they are opened, and no browser starts.
        OnlinePage::SetBrowserOpener([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override
    {
        // Both hooks hold a pointer to this fixture, which is destroyed after TearDown. Downloads
        // are therefore stopped first and the hooks emptied next, so that neither is called on a
        // dead object.
        HttpRequestManager::Stop(5000);
        HttpRequestManager::SetNetState({});
        OnlinePage::SetBrowserOpener({});
    }
    // Appends nothing of its own: the text goes in by pointer and length. The local flag decides
    // which addresses the page may name, and a test gets the stricter web rules unless it asks
    // otherwise.
    bool Parse(const std::string& text, bool local = false) { return page.Parse(text.data(), text.size(), local); }
    std::string Log() { return ReadFile(work.Path() / "error.log"); }
    // Polls the page until the condition holds; false after timeoutMs.
    template <typename Condition>
    bool PollUntil(Condition condition, int timeoutMs = TestSupport::kStepMs)
    {
        // A steady clock keeps the limit right when the system time is changed during a run.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            // Poll comes before the condition, so the condition sees what has just arrived. The
            // condition is not asked again after the deadline, and a timeout of 0 gives false
            // without a single Poll.
            page.Poll();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void StartDownloads()
    {
        HttpSettings settings;
        // Requests go straight to the loopback server, whatever proxy the machine is set up with.
        settings.bypassProxy = true;
        HttpRequestManager::Start(settings);
    }

    // Declared before the page, so it is built first and destroyed last: the folder outlives the
    // page that works in it.
    WorkFolder work;
    // Off at the start, so a test that wants web pages has to set it before it calls Navigate.
    bool online = false;
    std::vector<std::string> opened;
    // The same width and height as the surface and the rectangle that the paint tests use. Change
    // them together.
    OnlinePage page{345, 423};
};

TEST_F(LauncherPage, ParsesItemsAndSkipsWhatItCannotUse)
{
    // The TEXT line here is well formed, so only the missing first word can refuse it. It is not
    // among the four texts counted below. The next case is the magic word short of its last
    // letter.
    EXPECT_FALSE(Parse("no magic line\nTEXT 1 2 3 4 [a] f 10\n"));
    EXPECT_FALSE(Parse("VORT_FIL"));
    // TEXT needs seven words after it and LINK eight, where a bracketed phrase is one word even
    // across a line end. [seven] and [eight] each lack the size at the end. In the last TEXT but
    // one, vertical tab and form feed part the words just as blanks do.
    EXPECT_TRUE(Parse("vort_file lower case\n"
                      "   / a comment after blanks: TEXT 1 1 1 1 x f 1\n"
                      "TEXT 10 20 100 40 [Hello world] Arial 16 BOLD #FF0000\n"
                      "TEXT 1 2 3 4 a/b f 12 italics underline center right #ZZ0000 #12 unknown\n"
                      "TEXT 1 2 3 4 [seven] f\n"
                      "link x 1 2 3 4 [eight] f\n"
                      "LINK http://example.org/next 1 2 3 4 [a link\nover two lines] [DejaVu Sans] 14\n"
                      "IMAGE 1 2 http://example.org/a.png extra\n"
                      "INCLUDE http://example.org/a http://example.org/b\n"
                      "META PAGEVERSION 3\n"
                      "META ONLY\n"
                      "UNKNOWN command\n"
                      "TEXT 1 2 3 4 x\vf\f9 [an unclosed bracket\nTEXT 1 2 3 4 y f 9\n"));
    const auto& texts = page.GetTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Hello world");
    EXPECT_EQ(texts[0].face, "Arial");
    EXPECT_EQ(texts[0].size, 16);
    EXPECT_EQ(texts[0].colour, 0xFF0000u);
    EXPECT_TRUE(texts[0].bold);
    EXPECT_FALSE(texts[0].underline);
    EXPECT_TRUE(texts[0].target.empty());
    EXPECT_EQ(texts[1].text, "a/b");
    EXPECT_EQ(texts[1].colour, 0x000012u);  // the bad colour is ignored, the next one counts
    // The style words may be in lower case and in any order, and centre and right do not cancel
    // each other: both flags stay set.
    EXPECT_TRUE(texts[1].italic && texts[1].underline && texts[1].centre && texts[1].right);
    EXPECT_EQ(texts[2].target, "http://example.org/next");
    EXPECT_EQ(texts[2].text, "a link\nover two lines");
    // The LINK line has no UNDERLINE word: a link is underlined by itself.
    EXPECT_TRUE(texts[2].underline);
    EXPECT_EQ(texts[3].text, "x");  // the unclosed bracket ran to the end of the text
    EXPECT_TRUE(page.GetImages().empty());
    // Two META lines give a count of 1: a name without a value, like ONLY, does not count.
    EXPECT_EQ(GetOnlineMetaTagCount(), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("WARNING: Too Few Params for TEXT\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Too Few Params for link\n"), std::string::npos);  // as the page wrote it
    EXPECT_EQ(log.find("IMAGE"), std::string::npos);  // a wrong count is ignored without a word
}

TEST_F(LauncherPage, AColourIsTheHexDigitsAtTheStartOfItsToken)
{
    // Reading stops at the first character that is no hexadecimal digit, so #80G000 is 0x80. Of a
    // longer number the low 24 bits stay: 0x1FF0000 becomes 0xFF0000. Without any digit the text
    // keeps its default, 0xFFFFFF.
    const std::pair<const char*, uint32_t> cases[] = {
        {"#FF0000", 0xFF0000u},   {"#00ff00", 0x00FF00u},  {"#12", 0x000012u},
        {"#0000FFx", 0x0000FFu},  {"#FF8000;", 0xFF8000u}, {"#80G000", 0x000080u},
        {"#1FF0000", 0xFF0000u},  {"#ZZ0000", 0xFFFFFFu},  {"#", 0xFFFFFFu},
    };
    for (const auto& [token, colour] : cases) {
        // Parse adds to what the page holds. Without Clear the second case would find two texts,
        // and index 0 would still be the first case's.
        page.Clear();
        ASSERT_TRUE(Parse(std::string("VORT_FILE\nTEXT 1 2 3 4 x f 10 ") + token + "\n")) << token;
        ASSERT_EQ(page.GetTexts().size(), 1u) << token;
        EXPECT_EQ(page.GetTexts()[0].colour, colour) << token;
    }
}

TEST_F(LauncherPage, LongLinesAndManyItemsAreBounded)
{
    // Eight words here and forty more below make 48, past what one line may have. The surplus is
    // dropped with a warning, and the words before it still count.
    std::string line = "TEXT 1 2 3 4 [x] f 10";
    for (int i = 0; i < 40; ++i)
        line += " BOLD";
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "TEXT 1 2 3 4 [t] f 10\n";
    // One TEXT, one LINK and 300 more make 302 items, so the list has to stop at MAX_TEXTS. The
    // 5001-character address is dropped, but its link stays in the list as text without a target.
    EXPECT_TRUE(Parse("VORT_FILE\n" + line + "\nLINK #" + std::string(5000, 'a') + " 1 2 3 4 x f 1\n" + many));
    EXPECT_EQ(page.GetTexts().size(), static_cast<size_t>(OnlinePage::MAX_TEXTS));
    EXPECT_TRUE(page.GetTexts()[0].bold);
    EXPECT_TRUE(page.GetTexts()[1].target.empty());
    // An address too long to request leaves the page as it is rather than blank.
    online = true;
    // The page is online here, so it is the length of the address, 619 characters, that stops the
    // request and not the offline rule.
    page.Navigate("http://example.org/" + std::string(600, 'a'));
    EXPECT_EQ(page.GetTexts().size(), static_cast<size_t>(OnlinePage::MAX_TEXTS));
    EXPECT_NE(Log().find("WARNING: Too many tokens on a page line"), std::string::npos);
}

TEST_F(LauncherPage, PagesNameOnlyWebAddressesAndLocalPagesTheirOwnFolder)
{
    // The nine links lie in rows ten pixels high, so link i covers y from 10 * i to 10 * i + 9,
    // and a click at 10 * i + 5 hits it alone. A leading # marks an address for the browser;
    // without it the address is a page to load here.
    const std::string links =
        "VORT_FILE\n"
        "LINK #file:///etc/passwd 0 0 10 10 a f 9\n"
        "LINK #/usr/bin/xterm 0 10 10 10 b f 9\n"
        "LINK #javascript:alert(1) 0 20 10 10 c f 9\n"
        "LINK # 0 30 10 10 d f 9\n"
        "LINK #https://ok.example/news 0 40 10 10 e f 9\n"
        "LINK FILE://LAUNCHER//ABOUT.TXT 0 50 10 10 f f 9\n"
        "LINK FILE://LAUNCHER//../secret 0 60 10 10 g f 9\n"
        "LINK dict://127.0.0.1:1/ 0 70 10 10 h f 9\n"
        "LINK https://example.org/page 0 80 10 10 i f 9\n"
        "IMAGE 0 0 FILE://LAUNCHER//NEWS.BMP\n"
        "IMAGE 0 0 file:///etc/passwd\n";
    // An address that is not allowed becomes an empty target and the link stays as text, so the
    // index still matches the row. The two lists differ in one place: a local page may name a file
    // in its own folder, but not climb out of it with "..".
    const std::string web[] = {"", "", "", "", "#https://ok.example/news", "", "", "", "https://example.org/page"};
    const std::string local[] = {"", "", "", "", "#https://ok.example/news", "FILE://LAUNCHER//ABOUT.TXT", "", "",
                                 "https://example.org/page"};
    // The web pass has to come last, because the clicks after the loop act on the page it leaves
    // behind.
    for (bool isLocal : {true, false}) {
        page.Clear();
        ASSERT_TRUE(Parse(links, isLocal));
        ASSERT_EQ(page.GetTexts().size(), 9u);
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(page.GetTexts()[i].target, (isLocal ? local : web)[i]) << i << (isLocal ? " local" : " web");
        // Unlike a link, a picture with an address that is not allowed leaves no entry at all.
        EXPECT_EQ(page.GetImages().size(), isLocal ? 1u : 0u);
    }
    // Only the web address reaches the browser, as one argument.
    for (int i = 0; i < 9; ++i)
        page.HitTest(5, 10 * i + 5, true);
    // The # is cut off before the address is opened. The last link names a page to load, and as
    // the fixture is offline nothing is requested for it.
    EXPECT_EQ(opened, std::vector<std::string>{"https://ok.example/news"});
}

TEST_F(LauncherPage, AClickOnOverlappingLinksFollowsTheOneLaterInThePage)
{
    // The first link covers 10 to 59 on both axes and the second 30 to 79, so they share 30 to 59.
    // The point 40 lies in both, 20 in the first alone and 70 in the second alone.
    ASSERT_TRUE(Parse("VORT_FILE\n"
                      "TEXT 0 0 100 100 [plain] f 10\n"
                      "LINK #https://first.example/ 10 10 50 50 [first] f 10\n"
                      "LINK #https://second.example/ 30 30 50 50 [second] f 10\n"));
    EXPECT_FALSE(page.HitTest(5, 5, false));  // plain text is no link
    EXPECT_TRUE(page.HitTest(40, 40, false));
    EXPECT_TRUE(page.HitTest(79, 79, false));
    // The far edge is outside the box: 30 + 50 = 80 misses where 79 hits.
    EXPECT_FALSE(page.HitTest(80, 80, false));
    // Where the two overlap, the later link of the page takes the click; each takes its own part.
    EXPECT_FALSE(page.HitTest(40, 40, true));
    // With true as the last argument a link is followed, and the answer is false even though the
    // link was hit. The calls with false only ask, which is why the list below has three entries
    // and not five.
    EXPECT_FALSE(page.HitTest(20, 20, true));
    EXPECT_FALSE(page.HitTest(70, 70, true));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://second.example/", "https://first.example/",
                                                "https://second.example/"}));
}

// The page drawn by SDL's software renderer into a picture in memory.
class LauncherPagePaint : public LauncherPage {
protected:
    void SetUp() override
    {
        // A failed ASSERT returns only from the function it stands in, so after the base SetUp the
        // failure has to be asked for before going on.
        LauncherPage::SetUp();
        if (HasFatalFailure())
            return;
        // RGBA32 puts red, green, blue and alpha in this order in memory on any byte order, and
        // Pixel relies on that.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 345, 423, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_TRUE(renderer);
    }
    void TearDown() override
    {
        // SDL destroys a renderer's textures along with it, so whatever the page and the text
        // renderer made with it has to go first. The surface goes after the renderer that draws
        // into it.
        page.Clear();
        text.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        LauncherPage::TearDown();
    }
    uint32_t Pixel(int x, int y)
    {
        // Rows are stepped by pitch, as SDL may pad them. The result is 0xRRGGBB without alpha.
        // Nothing checks the range: x must be 0 to 344 and y 0 to 422.
        const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
    void Paint()
    {
        page.Paint(renderer, *text, SDL_Rect{0, 0, 345, 423});
        // SDL may queue drawing calls until the frame is presented, so Pixel is right only after
        // this.
        SDL_RenderPresent(renderer);
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextRenderer> text = std::make_unique<TextRenderer>();
};

TEST_F(LauncherPagePaint, TextsWrapInsideTheirBoxAndTheFirstIsOnTop)
{
    // The first box covers x 10 to 109 and y 20 to 59. The two block texts have the same box and
    // differ only in colour, so the colour seen there tells which was drawn last.
    ASSERT_TRUE(Parse("VORT_FILE\n"
                      "TEXT 10 20 100 40 [Hello world wide] [DejaVu Sans] 16 BOLD #FF0000\n"
                      "TEXT 200 200 60 60 [\xE2\x96\x88] [DejaVu Sans] 40 #FF0000\n"
                      "TEXT 200 200 60 60 [\xE2\x96\x88] [DejaVu Sans] 40 #0000FF\n"));
    Paint();
    std::set<int> redRows;
    int outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x)
            if (Pixel(x, y) == 0xFF0000) {
                if (x < 10 || x >= 110 || y < 20 || y >= 60)
                    ++outside;
                // Rows are gathered in bands of ten: the box spans bands 2 to 5, and a single line
                // of text would not fill three of them.
                redRows.insert(y / 10);
            }
    EXPECT_EQ(outside, 0);
    EXPECT_GE(redRows.size(), 3u) << "two lines of text, each more than ten pixels high";
    // Drawing and clicking go opposite ways: the earlier text is drawn on top, while the later of
    // two overlapping links takes the click.
    EXPECT_EQ(Pixel(215, 220), 0xFF0000u);  // the first of the two blocks is on top
    EXPECT_EQ(Pixel(5, 5), 0x000000u);
}

TEST_F(LauncherPagePaint, PicturesAreClippedToThePage)
{
    LauncherData::Picture picture(200, 200, 0x40A0E0);
    const std::string bmp = LauncherData::EncodeBmp(picture);
    WriteFile("LAUNCHER/PIC.BMP", bmp);
    StartDownloads();
    // The fixture is still offline here, which does not hinder pages and pictures from the
    // launcher's own folder.
    page.Navigate("FILE://LAUNCHER//PAGE.TXT");  // missing: falls back to the local page
    // Written after Navigate and before the first Poll, so the page appears only if the fallback
    // reads its file later than this line.
    WriteFile("LAUNCHER/START.TXT", "VORT_FILE\nIMAGE 200 300 FILE://LAUNCHER//PIC.BMP\n");
    // The list is checked for being empty before index 0 is used. The entry exists as soon as the
    // page is parsed, and its pixels come later.
    ASSERT_TRUE(PollUntil([&] { return !page.GetImages().empty() && !page.GetImages()[0].rgba.empty(); }));
    EXPECT_EQ(page.GetUrl(), OnlinePage::LOCAL_PAGE);
    Paint();
    EXPECT_EQ(Pixel(200, 300), 0x40A0E0u);
    // The picture would reach to 399, 499. Of its 200 x 200 pixels 145 x 123 fit, and the last of
    // them is the page's own corner.
    EXPECT_EQ(Pixel(344, 422), 0x40A0E0u);
    EXPECT_EQ(Pixel(199, 300), 0x000000u);
}

TEST_F(LauncherPage, NewsPageOverLoopback)
{
    LoopbackServer server;
    LauncherData::Picture picture(20, 10, 0xFF8000);
    server.Add("/news.txt", {200,
                             "VORT_FILE news\n"
                             "TEXT 10 10 325 30 [Server news] [DejaVu Sans] 20 BOLD #FF0000\n"
                             "IMAGE 10 60 {BASE}/pic.bmp\n"
                             "INCLUDE {BASE}/footer.txt\n"
                             "LINK {BASE}/second.txt 10 300 150 20 [Next page] [DejaVu Sans] 14\n"
                             "LINK #https://example.org/news 170 300 165 20 [Open in browser] [DejaVu Sans] 14\n"});
    server.Add("/footer.txt", {200, "VORT_FILE\nTEXT 10 400 300 20 [Footer] [DejaVu Sans] 12\n"});
    server.Add("/pic.bmp", {200, LauncherData::EncodeBmp(picture)});
    server.Add("/second.txt", {200, "VORT_FILE\nTEXT 10 10 300 20 [Second page] [DejaVu Sans] 12\n"});
    online = true;
    StartDownloads();
    page.Navigate(server.Base() + "/news.txt");
    // The two links count as texts, so the page has three of its own and the included footer makes
    // four. It lands at index 3 because an included page is added behind what is already there.
    ASSERT_TRUE(PollUntil([&] { return page.GetTexts().size() == 4 && page.GetImages().size() == 1 &&
                                       !page.GetImages()[0].rgba.empty(); }));
    EXPECT_TRUE(page.HasValidPage());
    EXPECT_EQ(page.GetImages()[0].width, 20);
    EXPECT_EQ(page.GetTexts()[3].text, "Footer");
    // Inside the first link, which covers x 10 to 159 and y 300 to 319. The new page replaces the
    // four texts and the picture, so the count falls to 1.
    page.HitTest(20, 305, true);
    ASSERT_TRUE(PollUntil([&] { return page.GetTexts().size() == 1; }));
    EXPECT_EQ(page.GetTexts()[0].text, "Second page");
    EXPECT_TRUE(page.GetImages().empty());
}

TEST_F(LauncherPage, OnlyTheFirstPageIsAbandonedAtItsDeadline)
{
    // The server answers these well after the first page's deadline would have run out.
    const int late = OnlinePage::PAGE_DEADLINE_MS + 500;
    LoopbackServer server;
    server.Add("/news.txt", {200, "VORT_FILE\nTEXT 1 1 1 1 [news] f 9\nINCLUDE {BASE}/part.txt\n"
                                  "LINK {BASE}/next.txt 0 100 50 20 [next] f 9\n"});
    server.Add("/part.txt", {200, "VORT_FILE\nTEXT 1 1 1 1 [part] f 9\n", late});
    server.Add("/next.txt", {200, "VORT_FILE\nTEXT 1 1 1 1 [next page] f 9\n", late});
    // Gives a wrongly abandoned page something to fall back to, so the failure would show as
    // "local" in place of the expected texts.
    WriteFile("LAUNCHER/START.TXT", "VORT_FILE\nTEXT 1 1 1 1 [local] f 9\n");
    online = true;
    StartDownloads();
    // Ends a wait as soon as the log tells of a failure, rather than after the whole timeout.
    const auto givenUp = [&] {
        const std::string log = Log();
        return log.find("Download failed") != std::string::npos || log.find("deadline") != std::string::npos;
    };
    page.Navigate(server.Base() + "/news.txt");
    // An included page is no first page: it is waited for.
    ASSERT_TRUE(PollUntil([&] { return page.GetTexts().size() == 3 || givenUp(); })) << Log();
    EXPECT_EQ(page.GetTexts().back().text, "part") << Log();
    // Nor is a page a link leads to.
    page.HitTest(10, 110, true);
    ASSERT_TRUE(PollUntil([&] { return page.HasValidPage(); })) << Log();
    // A valid page alone could also be the one clicked on, so the address is compared as well.
    EXPECT_EQ(page.GetUrl(), server.Base() + "/next.txt") << Log();
    EXPECT_EQ(page.GetTexts()[0].text, "next page");
    EXPECT_FALSE(givenUp()) << Log();
}

TEST_F(LauncherPage, PicturesThatDoNotDecodeStayEmptyWithTheirReason)
{
    // A whole PNG, the same cut after 50 bytes (locally and over HTTP), a BMP too wide, and junk.
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 20 * 10; ++i)
        rgba.insert(rgba.end(), {0x10, 0x80, 0xF0, 0xFF});
    std::filesystem::create_directories(work.Path() / "LAUNCHER");
    ASSERT_TRUE(SavePng(work.Path() / "LAUNCHER/WHOLE.PNG", 20, 10, rgba));
    const std::string png = ReadFile(work.Path() / "LAUNCHER/WHOLE.PNG");
    WriteFile("LAUNCHER/CUT.PNG", png.substr(0, 50));
    // One pixel past the limit and one pixel high: the side is too long while the file stays
    // small, so no limit on bytes can be the cause.
    const LauncherData::Picture wide(OnlinePage::MAX_PICTURE_SIDE + 1, 1, 0);
    WriteFile("LAUNCHER/WIDE.BMP", LauncherData::EncodeBmp(wide));
    WriteFile("LAUNCHER/JUNK.BMP", "BM junk");
    LoopbackServer server;
    server.Add("/cut.png", {200, png.substr(0, 50)});
    online = true;
    StartDownloads();
    // Parsed as a local page, since a web page may not name files in the launcher's folder. The
    // web address in the last line is allowed in both.
    ASSERT_TRUE(Parse("VORT_FILE\n"
                      "IMAGE 0 0 FILE://LAUNCHER//WHOLE.PNG\n"
                      "IMAGE 0 0 FILE://LAUNCHER//CUT.PNG\n"
                      "IMAGE 0 0 FILE://LAUNCHER//WIDE.BMP\n"
                      "IMAGE 0 0 FILE://LAUNCHER//JUNK.BMP\n"
                      "IMAGE 0 0 " + server.Base() + "/cut.png\n",
                      true));
    auto refusals = [&] {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find("Picture refused"); at != std::string::npos; at = log.find("Picture refused", at + 1))
            ++count;
        return count;
    };
    // Five pictures, one of them whole, leave four refusals. Index 0 needs no check here because
    // Parse has already made the entries.
    ASSERT_TRUE(PollUntil([&] { return !page.GetImages()[0].rgba.empty() && refusals() == 4; })) << Log();
    const auto& images = page.GetImages();
    EXPECT_EQ(images[0].width, 20);
    // The third byte is the blue of 0x10, 0x80, 0xF0, so the decoded pixels are in red, green,
    // blue order.
    EXPECT_EQ(images[0].rgba[2], 0xF0);
    // A refused picture keeps its place in the list with width 0 and no pixels.
    for (size_t i = 1; i < images.size(); ++i) {
        EXPECT_TRUE(images[i].rgba.empty()) << i;
        EXPECT_EQ(images[i].width, 0) << i;
    }
    const std::string log = Log();
    EXPECT_NE(log.find("WARNING: Picture refused: PNG: the file is cut short\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: Picture refused: BMP: larger than 2048 pixels a side\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: Picture refused: BMP: the file is cut short\n"), std::string::npos) << log;
}

TEST_F(LauncherPage, ResultsOfAnEarlierPageAreDropped)
{
    LoopbackServer server;
    LauncherData::Picture picture(20, 10, 0xFF8000);
    server.Add("/news.txt", {200, "VORT_FILE\nIMAGE 10 60 {BASE}/slow.bmp\nINCLUDE {BASE}/slow.txt\n"});
    server.Add("/slow.bmp", {200, LauncherData::EncodeBmp(picture), 600});
    server.Add("/slow.txt", {200, "VORT_FILE\nTEXT 1 1 1 1 [old] f 9\n", 600});
    // This page has a picture at index 0 too, and the server has nothing to give for it. A late
    // slow.bmp stored by index alone would fill it.
    server.Add("/second.txt", {200, "VORT_FILE\nTEXT 1 1 1 1 [new] f 9\nIMAGE 1 1 {BASE}/none.bmp\n"});
    online = true;
    StartDownloads();
    page.Navigate(server.Base() + "/news.txt");
    // Leaves the first page only once its picture request has reached the server, so that an
    // answer really is on its way.
    ASSERT_TRUE(PollUntil([&] { return server.HitCount("/slow.bmp") == 1; }));
    page.Navigate(server.Base() + "/second.txt");
    ASSERT_TRUE(PollUntil([&] { return server.HitCount("/slow.txt") == 1 && server.HitCount("/none.bmp") == 1; }));
    // Longer than the 600 the server holds the slow answers back, so they have arrived by the last
    // Poll and must have been dropped there.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    page.Poll();
    ASSERT_EQ(page.GetTexts().size(), 1u);
    EXPECT_EQ(page.GetTexts()[0].text, "new");
    ASSERT_EQ(page.GetImages().size(), 1u);
    EXPECT_TRUE(page.GetImages()[0].rgba.empty());
}

TEST_F(LauncherPage, IncludeLoopsAreCut)
{
    LoopbackServer server;
    // The page includes itself directly and again through other.txt, so both the short and the
    // long way round are tried.
    server.Add("/loop.txt", {200, "VORT_FILE\nTEXT 1 1 1 1 [loop] f 9\nINCLUDE {BASE}/loop.txt\nINCLUDE {BASE}/other.txt\n"});
    server.Add("/other.txt", {200, "VORT_FILE\nINCLUDE {BASE}/loop.txt\n"});
    // Has to stay above MAX_INCLUDES, or the limit would never be reached.
    std::string fan = "VORT_FILE\n";
    for (int i = 0; i < 20; ++i)
        fan += "INCLUDE {BASE}/part" + std::to_string(i) + ".txt\n";
    server.Add("/fan.txt", {200, fan});
    online = true;
    StartDownloads();
    page.Navigate(server.Base() + "/loop.txt");
    ASSERT_TRUE(PollUntil([&] { return server.HitCount("/other.txt") == 1 && page.GetTexts().size() == 1; }));
    // A moment more for a request the loop would wrongly make.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    page.Poll();
    EXPECT_EQ(server.HitCount("/loop.txt"), 1);
    EXPECT_EQ(server.HitCount("/other.txt"), 1);
    EXPECT_EQ(page.GetTexts().size(), 1u);

    page.Navigate(server.Base() + "/fan.txt");
    ASSERT_TRUE(PollUntil([&] { return page.HasValidPage(); }));
    // The server has none of the parts, but it records each request, and the requests are what is
    // counted. Searching backwards from position 0 matches only at the start of the path, so
    // /fan.txt is left out.
    const auto parts = [&] {
        int count = 0;
        for (const auto& hit : server.Hits())
            count += hit.path.rfind("/part", 0) == 0;
        return count;
    };
    EXPECT_TRUE(PollUntil([&] { return parts() >= OnlinePage::MAX_INCLUDES; }));
    // A moment more for a part past the limit that would wrongly be asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    page.Poll();
    EXPECT_EQ(parts(), OnlinePage::MAX_INCLUDES);
}

TEST_F(LauncherPage, OfflineWebPagesAreNotRequestedAndFailedPagesFallBack)
{
    LoopbackServer server;
    server.Add("/news.txt", {200, "VORT_FILE\nTEXT 1 1 1 1 [news] f 9\n"});
    WriteFile("LAUNCHER/START.TXT", "VORT_FILE\nTEXT 1 1 1 1 [local] f 9\n");
    StartDownloads();
    page.Navigate("FILE://LAUNCHER//START.TXT");
    ASSERT_TRUE(PollUntil([&] { return page.GetTexts().size() == 1; }));
    page.Navigate(server.Base() + "/news.txt");  // offline: the page stays
    // Time for a request that should not be made to show up among the server's hits.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    page.Poll();
    EXPECT_EQ(server.Hits().size(), 0u);
    ASSERT_EQ(page.GetTexts().size(), 1u);
    EXPECT_EQ(page.GetTexts()[0].text, "local");

    online = true;
    // The two fail at different steps: the server has no such page as the first, while the second
    // arrives with status 200 and is refused for lacking the magic word.
    for (const char* path : {"/missing.txt", "/not-a-page.txt"}) {
        server.Add("/not-a-page.txt", {200, "<html>an error page</html>"});
        page.Navigate(server.Base() + path);
        ASSERT_TRUE(PollUntil([&] { return page.GetUrl() == OnlinePage::LOCAL_PAGE && page.HasValidPage(); }))
            << path;
        EXPECT_EQ(page.GetTexts()[0].text, "local");
    }
}

}  // namespace
