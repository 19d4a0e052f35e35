// The campaign list and the menus' keys as a player gives them, in the real game under an X server of the test's own driven by xdotool: the list moved by the pointer, the keys, the wheel and its scroll arrow always lights one row, the one beside it describes; and a way through the menus by keys alone, with the keys each screen takes (the window's PNG at each step in keys/ here).
// The game's headers before Xlib's, whose macros clash with their names.
#include "tests/game/screens/ProgramSettings.h"
#include "tests/support/LauncherIni.h"
#include "tests/game/screens/ProgramKit.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace ProgramKit;

namespace {

// The campaign list's window of five rows: banners from x 76 to 474, the first with its top edge at
// y 131, 64 pixels apart; the bar's down arrow below them.
constexpr int kRowLeft = 76, kRowRight = 474, kFirstRowTop = 131, kRowPitch = 64, kWindowRows = 5;
constexpr int kRowX = 275;
constexpr int rowMiddleY(int row) { return kFirstRowTop + kRowPitch * row + 31; }
constexpr int kDownArrowX = 506, kDownArrowY = 444;
// The description beside the list.
constexpr int kDescriptionLeft = 528, kDescriptionTop = 100, kDescriptionWidth = 470, kDescriptionHeight = 140;

// The mean lightness (r + g + b) of the band along the top edge of a window row's banner, where
// the lit row's highlight lays its light frame over the banner's dark rim.
double rimLightness(const TestSupport::Frame& frame, int row)
{
    double sum = 0;
    int count = 0;
    const int top = kFirstRowTop + kRowPitch * row;
    for (int y = top; y <= top + 2; ++y)
        for (int x = kRowLeft + 20; x <= kRowRight - 20; ++x) {
            const TestSupport::Rgb c = frame.at(x, y);
            sum += c.r + c.g + c.b;
            ++count;
        }
    return sum / count;
}

// The window rows drawn lit: those whose rim stands clearly above the darkest row's (at most one
// row of the five is lit, so the darkest is an unlit one). The highlight at rest lightens the rim
// by about 250; at a fifth of its alpha, where a row can hardly be told from the others, by 100.
std::vector<int> litRows(const TestSupport::Frame& frame)
{
    std::vector<int> lit;
    if (frame.pixels.empty())
        return lit;
    std::vector<double> light;
    for (int row = 0; row < kWindowRows; ++row)
        light.push_back(rimLightness(frame, row));
    const double unlit = *std::min_element(light.begin(), light.end());
    for (int row = 0; row < kWindowRows; ++row)
        if (light[size_t(row)] - unlit > 100.0)
            lit.push_back(row);
    return lit;
}

std::string rowsText(const std::vector<int>& rows)
{
    std::string text = "{";
    for (int row : rows)
        text += (text.size() > 1 ? ", " : "") + std::to_string(row);
    return text + "}";
}

// The list's first row in the window, read from the knob of its bar; -1 when no knob shows.
int firstRow(const TestSupport::Frame& frame)
{
    for (int y = kListKnobTop - 10; y < kDownArrowY && !frame.pixels.empty(); ++y)
        if (GameWindow::near(frame.at(kListKnobX, y), kListKnob, 12))
            return ((y - kListKnobTop) * kListSteps + kListKnobTravel / 2) / kListKnobTravel;
    return -1;
}

// The list scrolled on by `scroll` (a wheel notch, a click on the arrow), sent again while the
// window shows the knob where it was, since a step within a tenth of a second of the last is
// refused; the first row in the window once the knob stands lower, -1 when it never did.
int scrollOn(const GameWindow& game, const std::function<void()>& scroll)
{
    const int before = firstRow(game.capture());
    int after = before;
    TestSupport::waitUntil(
        [&] {
            scroll();
            return TestSupport::waitUntil([&] { return (after = firstRow(game.capture())) > before; }, 1000, 50);
        },
        kStepSeconds * 1000, 0);
    return after > before ? after : -1;
}

// The window row that shows the campaign lit (counted from the list's top, `lit`), the list
// scrolled as the frame shows it: a row scrolled out of the window hands the light to the row at
// the window's edge, however many steps the list took.
int litWindowRow(const TestSupport::Frame& frame, int lit)
{
    const int first = std::max(0, firstRow(frame));
    return std::max(lit, first) - first;
}

// The list at rest after it was moved: exactly the row of the campaign lit drawn lit, in every look
// over a second and a half (which takes in the pulse of its highlight at its faintest), and the
// text beside the list that row's description: the pointer brought onto the row changes neither the
// text nor the row lit. `lit` follows a light handed to the window's edge.
::testing::AssertionResult litAndDescribed(const GameWindow& game, int& lit, const std::string& step)
{
    TestSupport::Frame frame;
    int wanted = 0;
    const auto holds = [&] {
        frame = game.capture();
        wanted = litWindowRow(frame, lit);
        return litRows(frame) == std::vector<int>{wanted};
    };
    const bool shown = TestSupport::waitUntil(holds, kStepSeconds * 1000, 100);
    game.save(frame, step);
    if (!shown)
        return ::testing::AssertionFailure() << "waited " << kStepSeconds << " s for window row " << wanted
                                             << " alone lit (step \"" << step << "\"); lit: " << rowsText(litRows(frame))
                                             << "; the window is in " << game.shot(step).string();
    const auto end = Clock::now() + std::chrono::milliseconds(1500);
    for (int look = 0; look < 8 || Clock::now() < end; ++look) {
        if (!holds()) {
            game.save(frame, step + "-faded");
            return ::testing::AssertionFailure() << "window row " << wanted << " lit, then lit: " << rowsText(litRows(frame))
                                                 << " (step \"" << step << "\"); the window is in "
                                                 << game.shot(step + "-faded").string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    lit = std::max(lit, firstRow(frame));
    const auto described = [&] {
        return game.grab(kDescriptionLeft, kDescriptionTop, kDescriptionWidth, kDescriptionHeight);
    };
    const TestSupport::Frame before = described();
    game.hoverAt(kRowX, rowMiddleY(wanted));
    const TestSupport::Frame after = described();
    frame = game.capture();
    game.save(frame, step + "-pointed");
    const int changed = before.pixels.size() == after.pixels.size() ? GameWindow::changedPixels(before, after) : -1;
    if (changed != 0 || litRows(frame) != std::vector<int>{wanted})
        return ::testing::AssertionFailure() << "the pointer brought onto the lit window row " << wanted << " changed "
                                             << changed << " pixels of the description and left lit: "
                                             << rowsText(litRows(frame)) << " (step \"" << step
                                             << "\"); the window is in " << game.shot(step + "-pointed").string();
    return ::testing::AssertionSuccess();
}

// The game from a data folder of its own without hints, in a window; its window id.
std::string startWithoutHints(const GameRun& session)
{
    writeSettingsWithoutHints(session);
    bool created = false;
    if (!TestSupport::writeLauncherIni(session.gameFolder().string(), created,
                                       TestSupport::launcherIniText(false, false)))
        return {};
    session.startGame();
    return GameRun::gameWindow();
}

}  // namespace

// The game started from a data folder of its own without hints, past its logos to the main menu,
// under an X server of the test's own; its frames in keys/.
class KeysProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestSupport::commandOutput("command -v xdotool").empty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(display.ok()) << "no X server";
        windowId = startWithoutHints(session);
        ASSERT_FALSE(windowId.empty()) << GameRun::noGameWindow("the game was started");
        window.emplace(windowId, fs::path(OUTPUT_DIR) / "keys");
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(window->waitFor(kLogo, test + "-1-logo"));
        ASSERT_TRUE(window->skipLogos());
        ASSERT_TRUE(window->waitFor(kMainMenu, test + "-2-main-menu"));
    }

    LauncherTest::PrivateDisplay display;
    GameRun session{RUN_DIR};
    std::string windowId;
    std::optional<GameWindow> window;
};

namespace {

// The main menu's six buttons down the middle, 88 pixels apart from Campaign's; their faces'
// lightness measured over a patch inside each, left of its caption, where the focus lays its light.
constexpr int kMenuButtonX = 710, kFirstMenuButtonY = 171, kMenuButtonPitch = 88, kExitButton = 5;
double menuButtonLightness(const TestSupport::Frame& frame, int button)
{
    double sum = 0;
    int count = 0;
    const int middle = kFirstMenuButtonY + kMenuButtonPitch * button;
    for (int y = middle - 18; y <= middle + 18; y += 2)
        for (int x = kMenuButtonX - 180; x <= kMenuButtonX - 70; x += 2) {
            const TestSupport::Rgb c = frame.at(x, y);
            sum += c.r + c.g + c.b;
            ++count;
        }
    return sum / count;
}

}  // namespace

// The pointer left resting on the place of the main menu's Exit while the logos show (as the
// launcher's Play leaves it): the main menu comes up with Campaign marked, not Exit, and the Space
// after the three that skipped the logos opens the save slots; the game goes on.
TEST(KeysProgramPointer, APointerRestingWhereExitComesUpMarksNothingOnTheMainMenu)
{
    if (TestSupport::commandOutput("command -v xdotool").empty())
        GTEST_SKIP() << "needs xdotool";
    LauncherTest::PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "no X server";
    GameRun session(RUN_DIR);
    const std::string windowId = startWithoutHints(session);
    ASSERT_FALSE(windowId.empty()) << GameRun::noGameWindow("the game was started");
    GameWindow game(windowId, fs::path(OUTPUT_DIR) / "keys");
    ASSERT_TRUE(game.waitFor(kLogo, "p1-logo"));
    game.hoverAt(kMenuButtonX, kFirstMenuButtonY + kMenuButtonPitch * kExitButton);
    ASSERT_TRUE(game.skipLogos());
    ASSERT_TRUE(game.waitFor(kMainMenu, "p2-main-menu"));
    // Credits (button 4) is drawn plain: Exit below it looks the same, Campaign is lit.
    EXPECT_TRUE(game.waitForSign(
        "Campaign marked, Exit drawn as plain as Credits",
        [](const TestSupport::Frame& frame) {
            const double plain = menuButtonLightness(frame, 4);
            return std::abs(menuButtonLightness(frame, kExitButton) - plain) < 10.0 &&
                   menuButtonLightness(frame, 0) > plain + 30.0;
        },
        "p2-campaign-marked"));
    game.key("space");
    EXPECT_TRUE(game.waitFor(kSlots, "p3-slots")) << "the fourth Space";
    EXPECT_EQ(waitForAnyExit(0), -1) << "the game ended";
}

// Entered, the list lights its first row. The pointer lights the row it comes onto; Down, with the
// pointer resting there, the row below; the wheel slides the rows under the resting pointer, which
// lights the row now under it; a click on the scroll arrow slides them with the lit row keeping its
// campaign until it would leave the window, when the row at the window's edge takes its place.
// After each, one row is lit, in every look, and the text beside the list describes it. Last, a
// wheel step back and one click where the pointer rests start the campaign the click is on.
TEST_F(KeysProgram, TheCampaignListLightsTheRowItDescribesHoweverItIsMoved)
{
    GameWindow& game = *window;
    game.click(710, 171);
    ASSERT_TRUE(game.waitFor(kSlots, "l3-slots"));
    game.click(512, 125);
    game.park();
    ASSERT_TRUE(game.waitFor(kCampaignList, "l4-campaign-list"));
    // The campaign lit, counted from the list's top, and the list's first row in its window.
    int lit = 0, first = 0;
    ASSERT_TRUE(litAndDescribed(game, lit, "l4-first-row-lit"));

    const auto wheel = [&] { TestSupport::commandOutput("xdotool click 5"); };
    const auto arrow = [&] { game.click(kDownArrowX, kDownArrowY); };
    struct Way {
        const char* name;
        std::function<bool()> move;
    };
    const Way ways[] = {
        {"pointer", [&] { return game.hoverAt(kRowX, rowMiddleY(2)), lit = first + 2, true; }},
        {"keys", [&] { return game.key("Down"), ++lit, true; }},
        // Two notches under the pointer resting on the row the keys lit (each step leaves it on the
        // lit row), so that the row lit before has slid two rows up from under it.
        {"wheel",
         [&] {
             const int pointerRow = lit - first;
             while (first < 2)
                 if ((first = scrollOn(game, wheel)) < 0)
                     return false;
             return lit = first + pointerRow, true;
         }},
        {"arrow", [&] { return (first = scrollOn(game, arrow)) >= 0; }},
    };
    int step = 5;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string name = "l" + std::to_string(step++) + "-" + way.name;
        ASSERT_TRUE(way.move()) << "the list did not move by the " << way.name;
        EXPECT_TRUE(litAndDescribed(game, lit, name));
    }

    // The rows slide down a notch under the pointer resting on window row 2: one click there starts
    // a campaign (the list leaves the screen).
    game.hoverAt(kRowX, rowMiddleY(2));
    const int before = firstRow(game.capture());
    TestSupport::waitUntil(
        [&] {
            TestSupport::commandOutput("xdotool click 4");
            return TestSupport::waitUntil([&] { return firstRow(game.capture()) < before; }, 1000, 50);
        },
        kStepSeconds * 1000, 0);
    ASSERT_LT(firstRow(game.capture()), before) << "the wheel did not move the list back";
    TestSupport::commandOutput("xdotool click 1");
    EXPECT_TRUE(game.waitForSign(
        "the campaign list gone after one click on the row under the pointer",
        [](const TestSupport::Frame& frame) { return !GameWindow::matches(frame, kCampaignList); },
        "l9-one-click-starts"));
}

namespace {

// The two-player screen (its map frame, its Back, no Details); Single battle (its sky over the
// battlefield and side B's nation button).
const std::vector<Probe> kTwoPlayersScreen = {
    {5, 5, {23, 16, 10}}, {940, 740, {67, 147, 72}}, {940, 640, {32, 22, 15}}};
const std::vector<Probe> kSingleBattle = {{300, 240, {191, 201, 198}}, {740, 606, {58, 48, 38}}};
// The unit menu opened with the pointer resting at (700, 660): its rows' dark body, held inside
// the view's bottom.
constexpr int kRestX = 700, kRestY = 660;
const std::vector<Probe> kUnitMenu = {{790, 690, {40, 33, 28}}, {790, 750, {40, 33, 28}}};
// The top left corner of each unit slot's picture, side A's three columns then side B's, two rows.
constexpr int kSlotColumns[6] = {62, 210, 358, 582, 730, 878};
constexpr int kSlotRows[2] = {322, 470};

// The mean lightness of the ring round a unit slot's picture, where its focus frame lies.
double slotRing(const TestSupport::Frame& frame, int column, int row)
{
    const int x0 = kSlotColumns[column], y0 = kSlotRows[row];
    double sum = 0;
    int count = 0;
    for (int y = y0 - 8; y < y0 + 82; ++y)
        for (int x = x0 - 8; x < x0 + 70; ++x) {
            if (x >= x0 - 1 && x <= x0 + 62 && y >= y0 - 1 && y <= y0 + 74)
                continue;
            const TestSupport::Rgb c = frame.at(x, y);
            sum += c.r + c.g + c.b;
            ++count;
        }
    return sum / count;
}

// The unit slots whose ring differs from the picture before any slot had the focus.
std::vector<int> framedSlots(const TestSupport::Frame& frame, const TestSupport::Frame& before)
{
    std::vector<int> framed;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 6; ++column)
            if (std::abs(slotRing(frame, column, row) - slotRing(before, column, row)) > 15.0)
                framed.push_back(row * 6 + column);
    return framed;
}

}  // namespace

// By keys alone, with the pointer resting where it is: the main menu's Down and Enter open Two
// players, whose Enter opens Single battle; there Down steps the focus through the widgets in their
// order, onto side A's third slot (start, terrain, river, then the slots), and Enter opens its
// unit menu, a mouse's menu that Escape closes without leaving the screen; Escape then goes back to
// Two players and to the main menu, whose Up and Enter open the save slots, which Escape leaves.
TEST_F(KeysProgram, TheMenusByKeysAloneWithTheKeysEachScreenTakes)
{
    GameWindow& game = *window;
    game.hoverAt(kRestX, kRestY);

    game.key("Down");
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kTwoPlayersScreen, "k3-two-players"));
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kSingleBattle, "k4-single-battle"));
    ASSERT_TRUE(game.waitForStill());
    const TestSupport::Frame unfocused = game.capture();
    for (int step = 0; step < 5; ++step)
        game.key("Down");
    EXPECT_TRUE(game.waitForSign(
        "side A's third slot framed by the focus, alone",
        [&](const TestSupport::Frame& frame) { return framedSlots(frame, unfocused) == std::vector<int>{2}; },
        "k5-third-slot-focused"));
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kUnitMenu, "k6-unit-menu"));
    game.key("Escape");
    EXPECT_TRUE(game.waitForSign(
        "the unit menu closed over Single battle",
        [](const TestSupport::Frame& frame) {
            return GameWindow::matches(frame, kSingleBattle) && !GameWindow::matches(frame, kUnitMenu);
        },
        "k7-menu-closed"));

    game.key("Escape");
    ASSERT_TRUE(game.waitFor(kTwoPlayersScreen, "k8-two-players-again"));
    game.key("Escape");
    ASSERT_TRUE(game.waitFor(kMainMenu, "k9-main-menu-again"));
    game.key("Up");
    game.key("Return");
    ASSERT_TRUE(game.waitFor(kSlots, "k10-slots"));
    game.key("Escape");
    ASSERT_TRUE(game.waitFor(kMainMenu, "k11-main-menu-from-the-slots"));
}
