// The options dialog in a real window under Xvfb: what it shows, clicks, keys, LAUNCHER.INI and starting the game.
#include "launcher/HttpRequestManager.h"
#include "launcher/LauncherApp.h"
#include "launcher/Process.h"
#include "launcher/StringStore.h"
#include "tests/launcher/LauncherTestSupport.h"
#include "tests/launcher/LoopbackServer.h"
#include "tests/support/Deadlines.h"
#include "tools/launcher/LauncherData.h"

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace LauncherTest;
namespace fs = std::filesystem;
using namespace LauncherData;

namespace {

// Stands in for the game and writes down its folder, arguments, standard streams and inherited
// files. The stream targets are read before the braces, because inside them the output already
// goes to the record. The record is written under a temporary name and then renamed, so a test
// waiting for game-record.txt never reads half of it.
const char* const FAKE_GAME =
    "#!/bin/sh\n"
    "# Records how it was started.\n"
    "in=$(readlink /proc/$$/fd/0)\n"
    "out=$(readlink /proc/$$/fd/1)\n"
    "err=$(readlink /proc/$$/fd/2)\n"
    "leak=$(for f in /proc/$$/fd/*; do readlink \"$f\"; done | grep -c leak-marker)\n"
    "{\n"
    "  echo \"cwd=$PWD\"\n"
    "  for a in \"$@\"; do echo \"arg=$a\"; done\n"
    "  echo \"stdin=$in\"\n"
    "  echo \"stdout=$out\"\n"
    "  echo \"stderr=$err\"\n"
    "  echo \"leaked=$leak\"\n"
    "} > game-record.tmp\n"
    "mv game-record.tmp game-record.txt\n";

// Three FOLDER lines give three nested folders, and only one coordinate of each button is
// overridden. The options cover the three forms of a default: none means off, a bare DEF means on,
// DEF FALSE means off.
const char* const THREE_OPTIONS =
    "FOLDER My Games\n"
    "FOLDER Studio\n"
    "FOLDER MERIDAN Velmo Dunmarrow Demo\n"
    "COMMAND ./fakegame.sh A \"B C\"\n"
    "FONTCOLOUR F0E0C0\n"
    "OK_X 600\n"
    "CANCEL_Y 380\n"
    "[NoDef]\n"
    "[BareDef]\nDEF\n"
    "[DefFalse]\nDEF FALSE\n";

// Runs the real dialog on a private display, with a copy of the launcher's data in a work folder.
// Open creates the string store and then the app; Mouse, Click and Key hand events straight to the
// app; Screenshot and the getters show the effect. Pages load through the download worker, so
// tests wait with TickUntil or PollPageUntil. Before another Open, the app has to be reset and the
// store deleted, in that order.
class LauncherDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
        CatchFatalErrors();
        Boxes().clear();
        // A copy, so that tests can replace or damage single files.
        fs::copy(LAUNCHER_DATA_DIR, work.Path() / "LAUNCHER", fs::copy_options::recursive);
        // Sends the settings folders into the work folder; Settings() builds the same path.
        setenv("XDG_DATA_HOME", (work.Path() / "data").c_str(), 1);
        // The member is read on each call, so a test goes online just by setting it. Tests are
        // offline unless they do.
        HttpRequestManager::SetNetState([this] { return online; });
        // Addresses meant for the browser are collected here; no browser is started.
        OnlinePage::SetBrowserOpener([this](const std::string& url) { opened.push_back(url); });
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        TTF_Init();
        HttpSettings settings;
        settings.bypassProxy = true;
        HttpRequestManager::Start(settings);
    }
    void TearDown() override
    {
        // The app goes first, while the string store and SDL, which it was opened with, still
        // exist.
        app.reset();
        delete gStringStore;
        gStringStore = nullptr;
        HttpRequestManager::Stop(5000);
        // The net state and the browser opener both point into this fixture, so they are dropped
        // before it is destroyed; the worker has been stopped already.
        HttpRequestManager::SetNetState({});
        OnlinePage::SetBrowserOpener({});
        unsetenv("XDG_DATA_HOME");
        SDL_Quit();
    }
    void Open()
    {
        // The store has to exist before the app opens. The pointer is a plain global, so opening
        // twice without deleting it would leak the first store.
        gStringStore = new StringStore("LAUNCHER");
        app = std::make_unique<LauncherApp>();
        app->Open();
        app->Render();
    }
    std::vector<unsigned char> Screenshot()
    {
        // Draws a fresh frame first, so the picture shows the state after the latest event.
        app->Render();
        // Four bytes per pixel in the order red, green, blue, alpha, with no padding between rows.
        std::vector<unsigned char> pixels(LauncherApp::WIDTH * LauncherApp::HEIGHT * 4);
        SDL_RenderReadPixels(app->GetRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                             LauncherApp::WIDTH * 4);
        return pixels;
    }
    // Returns the colour as 0xRRGGBB and leaves out alpha. With a width of 690, the pixel at x 2,
    // y 1 starts at byte (690 + 2) * 4 = 2768. The coordinates are not checked and must lie inside
    // the dialog.
    static uint32_t Pixel(const std::vector<unsigned char>& shot, int x, int y)
    {
        const unsigned char* p = &shot[(static_cast<size_t>(y) * LauncherApp::WIDTH + x) * 4];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
    // Pixels of the rectangle within a small distance of the colour (text edges are blended).
    static int Count(const std::vector<unsigned char>& shot, const SDL_Rect& r, uint32_t colour, int near = 24)
    {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const uint32_t p = Pixel(shot, x, y);
                bool close = true;
                // Every channel is compared by itself. For 0xF0E0C0 and a distance of 24, red may
                // run from 216 to 255, green from 200 to 248 and blue from 168 to 216.
                for (int shift : {0, 8, 16})
                    close = close && std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                              static_cast<int>((colour >> shift) & 0xFF)) <= near;
                n += close;
            }
        return n;
    }
    // Calls the app directly instead of going through SDL's queue, so the effect is there on
    // return. Motion and button data share storage in SDL_Event, so only the part that fits the
    // type is filled; clicks counts for buttons only.
    void Mouse(Uint32 type, int x, int y, int clicks = 1)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
            event.button.clicks = static_cast<Uint8>(clicks);
        }
        app->HandleEvent(event);
    }
    // Press and release at the same point, which is what the dialog takes as a click; clicks = 2
    // marks the second half of a double click.
    void Click(int x, int y, int clicks = 1)
    {
        Mouse(SDL_MOUSEBUTTONDOWN, x, y, clicks);
        Mouse(SDL_MOUSEBUTTONUP, x, y, clicks);
    }
    void Key(SDL_Keycode key)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        app->HandleEvent(event);
    }
    // Runs the dialog's timer until the condition holds; false after timeoutMs.
    template <typename Condition>
    bool TickUntil(Condition condition, int timeoutMs = TestSupport::kStepMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            // The timer runs before the condition is looked at, so something that is already true
            // still costs one tick. Ticks also move the dialog towards its start-up fallback.
            app->Tick();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Polls the page, without running the dialog's timer, until the condition holds; false after
    // timeoutMs.
    template <typename Condition>
    bool PollPageUntil(Condition condition, int timeoutMs = TestSupport::kStepMs)
    {
        return TestSupport::waitUntil(
            [&] {
                app->GetPage()->Poll();
                return condition();
            },
            timeoutMs);
    }
    // A page lists its picture before, or even without, having pixels for it, so the entry alone
    // is not enough.
    bool PictureShown()
    {
        const auto& images = app->GetPage()->GetImages();
        return !images.empty() && !images[0].rgba.empty();
    }
    // Follows the two FOLDER lines of the shipped OPTIONS.TXT; a test with other FOLDER lines has
    // to build its own path.
    fs::path Settings() const { return work.Path() / "data" / "My Games" / "MERIDAN Velmo Dunmarrow Demo"; }
    // Opens the dialog and returns the text of the fatal error without its "(0)" line, or an empty
    // string if it opened. The app and the store are cleaned up either way, so it can be called
    // repeatedly. It hides the exception type of the same name inside the fixture, hence the full
    // name in the catch.
    std::string Fatal()
    {
        gStringStore = new StringStore("LAUNCHER");
        app = std::make_unique<LauncherApp>();
        try {
            app->Open();
        } catch (const LauncherTest::Fatal& fatal) {
            const std::string message = fatal.what();
            app.reset();
            delete gStringStore;
            gStringStore = nullptr;
            return message.substr(0, message.find("\n(0)"));
        }
        app.reset();
        delete gStringStore;
        gStringStore = nullptr;
        return "";
    }

    // Declared first so that the display is up before SDL starts and is taken down after the other
    // members.
    PrivateDisplay display;
    WorkFolder work;
    bool online = false;
    std::vector<std::string> opened;
    std::unique_ptr<LauncherApp> app;
};

TEST_F(LauncherDialog, ShowsOptionsButtonsAndTheLocalPage)
{
    Open();
    // The page and its picture arrive from the worker some time after Open.
    ASSERT_TRUE(TickUntil([&] { return PictureShown(); }));
    const auto shot = Screenshot();
    // Saved before the checks, so a failing run leaves a picture to look at.
    SavePng(fs::path(TEST_OUTPUT_DIR) / "launcher-dialog.png", LauncherApp::WIDTH, LauncherApp::HEIGHT, shot);

    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(app->GetWindow(), &w, &h);
    EXPECT_EQ(w, 690);
    EXPECT_EQ(h, 458);
    SDL_GetWindowPosition(app->GetWindow(), &x, &y);
    // Centred on a screen of 1024 x 768: x is 334 / 2 = 167 and y is 310 / 2 = 155.
    EXPECT_EQ(x, (1024 - 690) / 2);
    EXPECT_EQ(y, (768 - 458) / 2);
    EXPECT_TRUE(SDL_GetWindowFlags(app->GetWindow()) & SDL_WINDOW_BORDERLESS);
    EXPECT_STREQ(SDL_GetWindowTitle(app->GetWindow()), "MERIDAN Velmo Dunmarrow Demo");

    EXPECT_EQ(Pixel(shot, 660, 300), BACK_COLOUR);
    // The check boxes are sampled at x 394 in rows 32 pixels apart, so y is 20 for the first
    // option and 52 for the second.
    EXPECT_EQ(Pixel(shot, 394, 20), UNCHECKED_COLOUR);  // Fullscreen, DEF FALSE
    EXPECT_EQ(Pixel(shot, 394, 52), CHECKED_COLOUR);    // EnableSound, DEF
    for (int row = 0; row < 2; ++row)
        EXPECT_GT(Count(shot, SDL_Rect{422, 16 + 32 * row, 218, 28}, 0xF0E0C0), 10) << "label " << row;
    // Four pixels in from the corner there is button picture only; the caption sits in the middle.
    EXPECT_EQ(Pixel(shot, 593 + 4, 421 + 4), BUTTON_COLOUR);
    EXPECT_EQ(Pixel(shot, 507 + 4, 421 + 4), BUTTON_COLOUR);
    EXPECT_GT(Count(shot, SDL_Rect{593, 421, 75, 26}, 0xF0E0C0), 10) << "OK caption";
    // The page: the news picture, its heading, black where nothing is.
    EXPECT_EQ(Pixel(shot, 16 + 20, 16 + 150), NEWS_COLOUR);
    // The page begins at 16, 16 in the window, so the first number of each sum is that offset and
    // the second the place on the page.
    EXPECT_GT(Count(shot, SDL_Rect{16 + 10, 16 + 8, 325, 30}, 0xFFD080), 20) << "heading";
    EXPECT_EQ(Pixel(shot, 16 + 5, 16 + 135), 0x000000u);
}

TEST_F(LauncherDialog, ClicksToggleOptionsAndOkWritesTheSettingsAndStartsTheGame)
{
    WriteFile("LAUNCHER/OPTIONS.TXT", THREE_OPTIONS);
    WriteFile("fakegame.sh", FAKE_GAME);
    // The file has to be executable, because it is started as a program.
    chmod("fakegame.sh", 0755);
    Open();
    // Overrides move single fields of the buttons.
    EXPECT_EQ(app->GetOkRect().x, 600);
    EXPECT_EQ(app->GetOkRect().y, 421);
    EXPECT_EQ(app->GetCancelRect().x, 507);
    EXPECT_EQ(app->GetCancelRect().y, 380);
    // The FOLDER lines nest in the order of the file, and the folders exist as soon as the dialog
    // is open, before OK is pressed.
    const fs::path deepest = work.Path() / "data" / "My Games" / "Studio" / "MERIDAN Velmo Dunmarrow Demo";
    EXPECT_TRUE(fs::is_directory(deepest));
    ASSERT_EQ(app->GetOptions().size(), 3u);
    EXPECT_FALSE(app->GetOptions()[0].checked);
    EXPECT_TRUE(app->GetOptions()[1].checked);
    EXPECT_FALSE(app->GetOptions()[2].checked);

    // Pressed looks show only while the pointer stays on the item; a release elsewhere does nothing.
    Mouse(SDL_MOUSEBUTTONDOWN, 400, 20);
    // Pressing only highlights the box; the option changes on release.
    EXPECT_EQ(Pixel(Screenshot(), 394, 20), HIGHLIGHT_COLOUR);
    Mouse(SDL_MOUSEMOTION, 300, 300);
    EXPECT_EQ(Pixel(Screenshot(), 394, 20), UNCHECKED_COLOUR);
    Mouse(SDL_MOUSEBUTTONUP, 300, 300);
    EXPECT_FALSE(app->GetOptions()[0].checked);
    // Four pixels inside the OK button, which the options file moved to x 600.
    Mouse(SDL_MOUSEBUTTONDOWN, 604, 425);
    EXPECT_EQ(Pixel(Screenshot(), 604, 425), BUTTONDOWN_COLOUR);
    Mouse(SDL_MOUSEBUTTONUP, 10, 10);
    EXPECT_FALSE(app->IsDone());

    Click(400, 20);
    Click(400, 20, 2);  // the second click of a double click does not count
    EXPECT_EQ(Pixel(Screenshot(), 394, 20), CHECKED_COLOUR);
    // The third row, 20 + 2 * 32 = 84. Two separate single clicks switch it on and off again, so
    // it is saved as FALSE.
    Click(400, 84);
    Click(400, 84);
    // Return does the same as a click on OK.
    Key(SDLK_RETURN);
    ASSERT_TRUE(app->IsDone());
    EXPECT_FALSE(app->IsCancelled());
    EXPECT_EQ(ReadFile(deepest / "LAUNCHER.INI"), "NoDef TRUE\nBareDef TRUE\nDefFalse FALSE\n");
    // The settings are written under this temporary name first, and nothing of it may stay behind.
    EXPECT_FALSE(fs::exists(deepest / "LAUNCHER.INI.tmp"));

    // A descriptor without the close-on-exec flag would normally pass to the started program; the
    // script counts what it inherited under this name and has to report 0.
    const int leak = open("leak-marker", O_CREAT | O_RDONLY, 0600);  // not close-on-exec
    ASSERT_TRUE(StartGame(app->GetCommand()));
    close(leak);
    // The game runs as a process of its own, so its record may appear only after StartGame has
    // returned.
    EXPECT_TRUE(TestSupport::waitUntil([] { return fs::exists("game-record.txt"); }, TestSupport::kStepMs))
        << "waited " << TestSupport::kStepMs / 1000 << " s for the started game's record";
    // The game reads nothing, and its output goes where the launcher's does, never to the null device.
    EXPECT_EQ(ReadFile("game-record.txt"), "cwd=" + work.Path().string() + "\narg=A\narg=B C\nstdin=/dev/null\nstdout=" +
                                               fs::read_symlink("/proc/self/fd/1").string() + "\nstderr=" +
                                               fs::read_symlink("/proc/self/fd/2").string() + "\nleaked=0\n");
}

// Button numbers far outside the dialog are brought to its bounds when read: the button still
// takes clicks and draws, and no edge computed from it overflows.
TEST_F(LauncherDialog, ButtonGeometryIsClampedWhenRead)
{
    WriteFile("LAUNCHER/OPTIONS.TXT", "FOLDER My Games\nFOLDER MERIDAN Velmo Dunmarrow Demo\nCOMMAND ./game\n"
                                      "FONTCOLOUR F0E0C0\n"
                                      "OK_X 10\nOK_Y 10\nOK_W 2147483647\nOK_H 2147483646\n"
                                      "CANCEL_X -2147483648\nCANCEL_Y 2147483647\nCANCEL_W -5\nCANCEL_H 99999999999\n"
                                      "[Fullscreen]\n");
    Open();
    const SDL_Rect ok = app->GetOkRect(), cancel = app->GetCancelRect();
    // The position 10, 10 is within bounds and stays, while the huge sizes come down to the
    // dialog's 690 x 458.
    EXPECT_EQ(std::vector<int>({ok.x, ok.y, ok.w, ok.h}), std::vector<int>({10, 10, 690, 458}));
    // X is raised to minus one dialog width, y lowered to the dialog's height, and the negative
    // width becomes 0.
    EXPECT_EQ(std::vector<int>({cancel.x, cancel.y, cancel.w, cancel.h}), std::vector<int>({-690, 458, 0, 458}));
    const auto shot = Screenshot();
    EXPECT_EQ(Pixel(shot, 14, 14), BUTTON_COLOUR);
    // The button's centre is at 10 + 345 = 355 and 10 + 229 = 239, inside the rectangle searched
    // here.
    EXPECT_GT(Count(shot, SDL_Rect{300, 220, 110, 40}, 0xF0E0C0), 10) << "OK caption, centred in the button";
    const std::string log = ReadFile("error.log");
    // 99999999999 does not fit an int and is read as the largest one, so the warning for CANCEL_H
    // shows 2147483647 and not the digits of the file.
    for (const char* line : {"WARNING: Button OK_W out of range in the OPTIONS.TXT file: 2147483647, using 690\n",
                             "WARNING: Button CANCEL_X out of range in the OPTIONS.TXT file: -2147483648, using -690\n",
                             "WARNING: Button CANCEL_H out of range in the OPTIONS.TXT file: 2147483647, using 458\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    // A value within its bounds is used without a warning.
    EXPECT_EQ(log.find("OK_X"), std::string::npos);
    Click(200, 300);  // on the page, inside the stretched OK button
    EXPECT_TRUE(app->IsDone());
    EXPECT_FALSE(app->IsCancelled());
}

TEST_F(LauncherDialog, CancelEscapeAndClosingWriteNothing)
{
    for (int way = 0; way < 3; ++way) {
        Open();
        if (way == 0) {
            // Inside the Cancel button, whose corner is at 507, 421.
            Click(510, 425);
        } else if (way == 1) {
            Key(SDLK_ESCAPE);
        } else {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            app->HandleEvent(event);
        }
        EXPECT_TRUE(app->IsDone()) << way;
        EXPECT_TRUE(app->IsCancelled()) << way;
        EXPECT_FALSE(fs::exists(Settings() / "LAUNCHER.INI")) << way;
        // Every round opens a new dialog, so the old app and its store have to go first.
        app.reset();
        delete gStringStore;
        gStringStore = nullptr;
    }
}

TEST_F(LauncherDialog, ReadsSettingsBackAndSurvivesADamagedFile)
{
    // Names match whatever their case, and 0 is read as FALSE. Both values are the reverse of the
    // defaults, so the picture shows that they came from the file.
    WriteFile(Settings() / "LAUNCHER.INI", "fullscreen true\nENABLESOUND 0\n");
    Open();
    auto shot = Screenshot();
    EXPECT_EQ(Pixel(shot, 394, 20), CHECKED_COLOUR);
    EXPECT_EQ(Pixel(shot, 394, 52), UNCHECKED_COLOUR);
    Key(SDLK_KP_ENTER);
    // Saving writes the names in the spelling and order of OPTIONS.TXT, not those of the file that
    // was read.
    EXPECT_EQ(ReadFile(Settings() / "LAUNCHER.INI"), "Fullscreen TRUE\nEnableSound FALSE\n");
    app.reset();
    delete gStringStore;
    gStringStore = nullptr;

    WriteFile(Settings() / "LAUNCHER.INI", "Fullscreen TRUE\n[broken\n");
    Open();
    EXPECT_FALSE(app->GetOptions()[0].checked);  // the defaults
    EXPECT_TRUE(app->GetOptions()[1].checked);
    Key(SDLK_RETURN);
    // OK then saves the defaults over the damaged file.
    EXPECT_EQ(ReadFile(Settings() / "LAUNCHER.INI"), "Fullscreen FALSE\nEnableSound TRUE\n");
    EXPECT_NE(ReadFile("error.log").find("WARNING: Invalid Chunk Header on line 2 in "), std::string::npos);
}

TEST_F(LauncherDialog, SettingsThatCannotBeWrittenAreReported)
{
    // The settings go to this name first, so a folder of that name makes saving fail.
    fs::create_directories(Settings() / "LAUNCHER.INI.tmp");  // in the way of the new file
    Open();
    Key(SDLK_RETURN);
    EXPECT_TRUE(app->IsDone());
    EXPECT_FALSE(app->IsCancelled());  // the game still starts
    ASSERT_EQ(Boxes().size(), 1u);
    // Only the beginning is compared; the system's reason follows the colon.
    EXPECT_EQ(Boxes()[0].rfind("ERROR: Could not save the options to " + (Settings() / "LAUNCHER.INI").string() + ": ", 0),
              0u);
    EXPECT_FALSE(fs::exists(Settings() / "LAUNCHER.INI"));
}

TEST_F(LauncherDialog, BrokenOptionFilesStopTheLauncher)
{
    // One more than the 13 options allowed.
    std::string options14;
    for (int i = 0; i < 14; ++i)
        options14 += "[Option" + std::to_string(i) + "]\n";
    const std::string head = "FOLDER My Games\nCOMMAND ./game\n";
    // Each row pairs an options file with the error it must stop on. Names may have 18 characters:
    // the one with 19 fails, while the 18 in the last row open normally, which Fatal reports as an
    // empty string. A folder may be neither absolute nor contain a step upwards, and backslashes
    // count as separators, so a\..\.. is reported as a/../.. in the message.
    const std::pair<std::string, std::string> table[] = {
        {"COMMAND ./game\n", "Missing FOLDER tag in the OPTIONS.TXT file"},
        {"FOLDER My Games\n", "Missing COMMAND tag in the OPTIONS.TXT file"},
        {head + options14, "Too many entries in the launcher OPTIONS.TXT file.  Max is 13"},
        {head + "[NineteenCharactersX]\n", "Launcher tag name too long: NineteenCharactersX"},
        {head + "[" + std::string(32, 'N') + "]\n", "Launcher tag name too long: " + std::string(32, 'N')},
        {"FOLDER ../elsewhere\nCOMMAND ./game\n", "Invalid FOLDER entry in the OPTIONS.TXT file: ../elsewhere"},
        {"FOLDER /tmp\nCOMMAND ./game\n", "Invalid FOLDER entry in the OPTIONS.TXT file: /tmp"},
        {"FOLDER My Games\nFOLDER a\\..\\..\nCOMMAND ./game\n", "Invalid FOLDER entry in the OPTIONS.TXT file: a/../.."},
        {head + "[Chunk One]\n", "Invalid Chunk Header on line 3 in LAUNCHER/OPTIONS.TXT"},
        {head + "[EighteenCharacters]\n[EnableSound]\n", ""},
    };
    for (const auto& [options, message] : table) {
        WriteFile("LAUNCHER/OPTIONS.TXT", options);
        EXPECT_EQ(Fatal(), message) << options;
    }
    fs::remove("LAUNCHER/OPTIONS.TXT");
    EXPECT_EQ(Fatal(), "Could not open file LAUNCHER/OPTIONS.TXT to parse");
}

// A dialog picture that cannot be used is not drawn, like a missing one, and error.log says why; a
// forged header never reaches the decoder, for the dialog's pictures as for the news picture.
TEST_F(LauncherDialog, ForgedOrUnreadableBitmapsAreNotDrawn)
{
    std::string forged = EncodeBmp(Picture(75, 26, 0xFF00FF));
    // Width and height are little-endian numbers starting at bytes 18 and 22. Setting the two low
    // bytes of each claims 65535 x 65535 pixels, while the file still holds the data of 75 x 26.
    for (size_t at : {18, 19, 22, 23})
        forged[at] = '\xFF';  // 65535 x 65535 pixels
    WriteFile("LAUNCHER/BUTTON.BMP", forged);
    WriteFile("LAUNCHER/NEWS.BMP", forged);
    fs::remove("LAUNCHER/BUTTONDOWN.BMP");
    fs::remove("LAUNCHER/CHECKED.BMP");
    // A folder under the picture's name has to be told apart from a missing file in the log.
    fs::create_directory("LAUNCHER/CHECKED.BMP");
    // Just the start of a PNG, up to its width and height of 10. The length of 24 is given because
    // the text contains zero bytes and would otherwise end at the first of them.
    WriteFile("LAUNCHER/HIGHLIGHT.BMP", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x0a\0\0\0\x0a", 24));
    Open();
    const auto shot = Screenshot();
    EXPECT_EQ(Pixel(shot, 593 + 4, 421 + 4), BACK_COLOUR);  // no button picture, the background shows
    // The caption is drawn even without the picture below it.
    EXPECT_GT(Count(shot, SDL_Rect{593, 421, 75, 26}, 0xF0E0C0), 10) << "OK caption";
    EXPECT_EQ(Pixel(shot, 394, 20), UNCHECKED_COLOUR);
    EXPECT_EQ(Pixel(shot, 394, 52), BACK_COLOUR);  // checked, without its picture
    // The news picture is handled while the page loads, later than the dialog's own pictures, so
    // its warning has to be waited for.
    ASSERT_TRUE(TickUntil([&] { return ReadFile("error.log").find("WARNING: Picture refused") != std::string::npos; }));
    // A refused picture stays in the page's list, but without pixels.
    ASSERT_EQ(app->GetPage()->GetImages().size(), 1u);
    EXPECT_FALSE(PictureShown());
    const std::string log = ReadFile("error.log");
    for (const char* line :
         {"WARNING: Bitmap LAUNCHER/BUTTON.BMP refused: not a BMP of at most 2048 pixels a side with every pixel in "
          "the file\n",
          "WARNING: Bitmap LAUNCHER/BUTTONDOWN.BMP not loaded: No such file or directory\n",
          "WARNING: Bitmap LAUNCHER/CHECKED.BMP not loaded: a folder, not a file\n",
          "WARNING: Bitmap LAUNCHER/HIGHLIGHT.BMP not loaded: "})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Nothing waits on a pipe or throws on a folder that stands where a file should be.
TEST_F(LauncherDialog, FoldersAndPipesInPlaceOfItsFiles)
{
    for (bool pipe : {false, true}) {
        // Removes the shipped file in the first round and the folder made here in the second.
        fs::remove("LAUNCHER/OPTIONS.TXT");
        if (pipe) {
            ASSERT_EQ(mkfifo("LAUNCHER/OPTIONS.TXT", 0600), 0);
        } else {
            fs::create_directory("LAUNCHER/OPTIONS.TXT");
        }
        EXPECT_EQ(Fatal(), "Could not open file LAUNCHER/OPTIONS.TXT to parse") << pipe;
    }
    // The pipe has to go before the shipped file can be copied back to its name.
    fs::remove("LAUNCHER/OPTIONS.TXT");
    fs::copy_file(fs::path(LAUNCHER_DATA_DIR) / "OPTIONS.TXT", "LAUNCHER/OPTIONS.TXT");

    // A folder as LAUNCHER.INI: the defaults, and saving over it fails with a message.
    const fs::path ini = Settings() / "LAUNCHER.INI";
    fs::create_directories(ini);
    Open();
    EXPECT_FALSE(app->GetOptions()[0].checked);
    EXPECT_TRUE(app->GetOptions()[1].checked);
    // The fatal errors above left their boxes in the list; the count below is about saving only.
    Boxes().clear();
    Key(SDLK_RETURN);
    ASSERT_EQ(Boxes().size(), 1u);
    // The new file cannot take the place of a folder, and the system's reason is passed on to the
    // player.
    EXPECT_EQ(Boxes()[0], "ERROR: Could not save the options to " + ini.string() + ": Is a directory");
    app.reset();
    delete gStringStore;
    gStringStore = nullptr;

    // Pipes as LAUNCHER.INI and FILES.TXT: the defaults, and OK writes a real file in the pipe's place.
    fs::remove(ini);
    ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    fs::remove("LAUNCHER/FILES.TXT");
    ASSERT_EQ(mkfifo("LAUNCHER/FILES.TXT", 0600), 0);
    Open();
    EXPECT_TRUE(app->GetOptions()[1].checked);
    Key(SDLK_RETURN);
    // Reading this back also shows that a regular file is there now; the pipe would have nothing
    // to give.
    EXPECT_EQ(ReadFile(ini), "Fullscreen FALSE\nEnableSound TRUE\n");
    // One log serves all the openings above, so it holds the warnings for both the folder and the
    // pipe.
    const std::string log = ReadFile("error.log");
    EXPECT_NE(log.find("WARNING: Could not read " + ini.string() + ": a folder, not a file\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Could not read " + ini.string() + ": not a regular file\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Could not read LAUNCHER/FILES.TXT: not a regular file\n"), std::string::npos);
}

// The options file is read before any window opens, so this needs no display.
TEST(LauncherDialogDeathTest, MissingOptionsFileEndsTheLauncherWithStatusThree)
{
    WorkFolder work;
    // Runs in a child process because this fatal error really ends the program; the box is printed
    // there so that the pattern can match it.
    EXPECT_EXIT(
        {
            BoxesToStderr();
            LauncherApp app;
            app.Open();
        },
        ::testing::ExitedWithCode(3), "BOX<ERROR>\\[Could not open file LAUNCHER/OPTIONS.TXT to parse\n\\(0\\)\\]");
    EXPECT_EQ(ReadFile("error.log"), "ERROR\nCould not open file LAUNCHER/OPTIONS.TXT to parse\n(0) : Failed\nERROR\n\n");
}

TEST_F(LauncherDialog, LinksNavigateThePageOrOpenTheBrowser)
{
    Open();
    // Past the start-up rule that shows the local page when offline.
    ASSERT_TRUE(TickUntil([&] { return PictureShown() && app->GetTickCount() > LauncherApp::FALLBACK_TICK; }));
    // The link is at 20, 395 on the page, which itself begins at 16, 16 in the window.
    Click(16 + 20, 16 + 395);  // "About the game"
    ASSERT_TRUE(TickUntil([&] { return app->GetPage()->HasValidPage() && !app->GetPage()->GetTexts().empty(); }));
    EXPECT_EQ(app->GetPage()->GetUrl(), "FILE://LAUNCHER//ABOUT.TXT");
    EXPECT_EQ(app->GetPage()->GetTexts()[0].text, "About the game");
    Click(16 + 20, 16 + 395);  // "Back"
    ASSERT_TRUE(TickUntil([&] { return PictureShown(); }));
    // The shipped pages name no web address: a browser link on a page of the test's own.
    WriteFile("LAUNCHER/LINKS.TXT",
              "VORT_FILE\nLINK #https://example.org/ 175 390 160 20 [Project site] [DejaVu Sans] 14 RIGHT\n");
    // Loads the page directly, since no shipped page links to it.
    app->GetPage()->Navigate("FILE://LAUNCHER//LINKS.TXT");
    ASSERT_TRUE(TickUntil([&] { return app->GetPage()->HasValidPage() && !app->GetPage()->GetTexts().empty(); }));
    // The link covers x 175 to 335 and y 390 to 410 on the page, so the point 300, 395 hits it.
    Click(16 + 300, 16 + 395);  // "Project site"
    // The "#" marks the address as one for the browser and is not passed on with it.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
    EXPECT_FALSE(app->IsDone());
}

TEST_F(LauncherDialog, LocalPageReplacesAMissingNewsPage)
{
    LoopbackServer server;
    server.Add("/news.txt", {200, "VORT_FILE\nTEXT 10 10 300 30 [Server news] [DejaVu Sans] 20 #FF0000\n"});
    // The two blanks after the address must not become part of it; the online half of the test
    // fetches the page through this same line.
    WriteFile("LAUNCHER/FILES.TXT", server.Base() + "/news.txt  \n");
    // Offline: the news server is never asked, and the local page comes on the eleventh tick.
    Open();
    for (int tick = 0; tick < LauncherApp::FALLBACK_TICK; ++tick)
        app->Tick();
    // Time for the worker to contact the server, if it wrongly tried to while offline.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // The tick after FALLBACK_TICK, on which the local page takes over.
    app->Tick();
    ASSERT_TRUE(TickUntil([&] { return PictureShown(); }));
    EXPECT_EQ(server.Hits().size(), 0u);
    app.reset();
    delete gStringStore;
    gStringStore = nullptr;

    // Online: the news page shows; a missing one gives way to the local page at once.
    // The page is polled without running the dialog's timer, whose start-up fallback would show the
    // local page in place of a page that a loaded machine has not fetched yet.
    online = true;
    Open();
    ASSERT_TRUE(PollPageUntil([&] { return app->GetPage()->HasValidPage(); })) << "waited for the news page";
    EXPECT_EQ(app->GetPage()->GetTexts()[0].text, "Server news");
    // The text stands at 10, 10 on the page and so at 26, 26 in the window.
    EXPECT_EQ(Count(Screenshot(), SDL_Rect{26, 26, 300, 30}, 0xFF0000) > 10, true);
    app.reset();
    delete gStringStore;
    gStringStore = nullptr;
    // The server has nothing under this path, so the download brings no page.
    WriteFile("LAUNCHER/FILES.TXT", server.Base() + "/gone.txt\n");
    Open();
    const std::string gone = "WARNING: No page at " + server.Base() + "/gone.txt, showing the local page";
    // The log line is what shows that the change came from the failed download: no tick has run
    // since Open, so the start-up fallback cannot be the cause.
    ASSERT_TRUE(PollPageUntil([&] { return ReadFile("error.log").find(gone) != std::string::npos; }))
        << "waited for: " << gone;
    ASSERT_TRUE(TickUntil([&] { return PictureShown(); }));
}

TEST_F(LauncherDialog, ANewsServerThatNeverAnswersGivesWayToTheLocalPageOnTime)
{
    LoopbackServer server;
    server.SetSilent(true);
    WriteFile("LAUNCHER/FILES.TXT", server.Base() + "/news.txt\n");
    online = true;
    Open();
    // The dialog runs as for the player; its frames are looked at until the local page's picture
    // shows. The bound is far past the promised 2.2 s (a loaded machine draws slowly) and short of
    // the transfer's own 30 s time-out.
    const auto opened = std::chrono::steady_clock::now();
    bool shown = false;
    std::vector<unsigned char> shot;
    while (!shown && std::chrono::steady_clock::now() - opened < std::chrono::seconds(25)) {
        // Runs the dialog for one timer interval, its events and its timer included.
        app->Pump(LauncherApp::TICK_MS);
        shot = Screenshot();
        // Judged by the drawn frame and not by the page's state, because the player has to see the
        // picture.
        shown = Pixel(shot, 16 + 20, 16 + 150) == NEWS_COLOUR;
    }
    // Saved before the assertion below, so that a failure can be looked at.
    SavePng(fs::path(TEST_OUTPUT_DIR) / "launcher-silent-news-server.png", LauncherApp::WIDTH, LauncherApp::HEIGHT,
            shot);
    // The news address was asked for once and not tried again.
    EXPECT_EQ(server.HeldConnections(), 1);
    ASSERT_TRUE(shown) << "the news area stayed without the local page";
    EXPECT_EQ(app->GetPage()->GetUrl(), OnlinePage::LOCAL_PAGE);
    // The worker is free: the next page is served (asked for past the start-up rule that shows the
    // local page in place of a page still on its way).
    ASSERT_TRUE(TickUntil([&] { return PictureShown() && app->GetTickCount() > LauncherApp::FALLBACK_TICK; }));
    // The silent server must not keep the download worker busy, or this page would never arrive.
    Click(16 + 20, 16 + 395);  // "About the game"
    ASSERT_TRUE(TickUntil([&] { return app->GetPage()->HasValidPage() && !app->GetPage()->GetTexts().empty(); }));
    EXPECT_EQ(app->GetPage()->GetTexts()[0].text, "About the game");
}

TEST_F(LauncherDialog, GamesThatCannotStartAreReported)
{
    // The failure to run the program has to come back to the launcher as false, with the system's
    // reason in the box and in the log.
    EXPECT_FALSE(StartGame("./no-such-game --flag"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "ERROR: Could not start the game: No such file or directory");
    EXPECT_NE(ReadFile("error.log").find("System error: No such file or directory\n"), std::string::npos);

    // "$": the same program without the "$", sharing the launcher's output.
    WriteFile("fakegame.sh", FAKE_GAME);
    chmod("fakegame.sh", 0755);
    ASSERT_TRUE(StartGame("$./fakegame.sh X"));
    EXPECT_TRUE(TestSupport::waitUntil([] { return fs::exists("game-record.txt"); }, TestSupport::kStepMs))
        << "waited " << TestSupport::kStepMs / 1000 << " s for the started game's record";
    const std::string record = ReadFile("game-record.txt");
    // The argument X follows a line break and stands directly before the stdin line, so it is the
    // last argument and arrived unchanged.
    EXPECT_NE(record.find("\narg=X\nstdin="), std::string::npos) << record;
    EXPECT_NE(record.find("\nstdout=" + fs::read_symlink("/proc/self/fd/1").string() + "\nstderr=" +
                          fs::read_symlink("/proc/self/fd/2").string() + "\n"),
              std::string::npos)
        << record;
    EXPECT_EQ(record.find("stdout=/dev/null"), std::string::npos) << record;
}

TEST(LauncherCommandLine, SplitsOnBlanksWithQuotesGrouping)
{
    // Runs of blanks and tabs separate arguments. Quotes group without ending the word, so x"y z"w
    // becomes xy zw, and an empty pair gives an empty argument. Characters that mean something to
    // a shell stay plain text, because no shell reads the line; an empty command gives no
    // arguments at all.
    const std::pair<std::string, std::vector<std::string>> table[] = {
        {"./game", {"./game"}},
        {"  ./game   -a\t-b  ", {"./game", "-a", "-b"}},
        {"./fakegame.sh A \"B C\"", {"./fakegame.sh", "A", "B C"}},
        {"\"./my game\" x\"y z\"w \"\"", {"./my game", "xy zw", ""}},
        {"./game ; rm -rf / $(id) `id` | cat", {"./game", ";", "rm", "-rf", "/", "$(id)", "`id`", "|", "cat"}},
        {"", {}},
    };
    for (const auto& [command, args] : table)
        EXPECT_EQ(SplitCommandLine(command), args) << command;
}

}  // namespace
