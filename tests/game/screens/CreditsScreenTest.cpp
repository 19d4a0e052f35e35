// The credits screen in the game's window: the texts the lines take, their fade, the drag speeds,
// the pitch kept where one pass over the texts meets the next, and its way out.
#include "engine/text/TextStore.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/CreditsScreen.h"
#include "game/ui/BottomMenu.h"
#include "tests/game/screens/MenuScreensKit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using MenuScreens::Fixture;
using TestSupport::Rgb;

// Opens the credits screen on the game's state stack, steps it by updates or by whole frames, and
// reads the outcome back from its lines or from the pixels drawn. The texts live in the store that
// TextsManager shares, and the lines hold their first texts as soon as the screen is open, so a
// test sets the texts and the window height before opening. A test that goes through both heights
// pops its screen at the end of each round, so that the next one is laid out afresh. Where time
// matters the frame step is fixed at 40 ms, which turns frame counts into seconds.
class Credits : public Fixture {
protected:
    // Group 13 replaced by "Credit 0" .. "Credit k-1".
    static void useCredits(int k)
    {
        Kestra::TextStore& store = TextsManager::instance()->textStore();
        // Emptied before anything else, so each call starts from nothing whatever an earlier call
        // left there. With k of 0 this is all that happens: the group stays without texts and
        // nothing is parsed.
        store.freeGroup(13);
        if (k == 0)
            return;
        std::string xml = "<texts><textgroup id=\"13\" count=\"" + std::to_string(k) + "\">";
        for (int i = 0; i < k; ++i)
            xml += "<text id=\"" + std::to_string(i) + "\">Credit " + std::to_string(i) + "</text>";
        xml += "</textgroup></texts>";
        ASSERT_TRUE(store.parse(xml.data(), xml.size()));
        ASSERT_EQ(TextsManager::instance()->creditsCount(), size_t(k));
    }
    static std::wstring credit(int i) { return L"Credit " + std::to_wstring(i); }
    static std::vector<float> heights(const CreditsScreen& credits)
    {
        std::vector<float> ys;
        for (const auto& line : credits.lines())
            ys.push_back(line.text->position().y);
        // Sorted by height so that neighbours in the result are neighbours on the screen, whatever
        // order the lines are stored in.
        std::sort(ys.begin(), ys.end());
        return ys;
    }
};

TEST_F(Credits, TheLinesRunThroughTheTextsThenOneEmptyLine)
{
    // No texts, one, and more than a screen holds. With 0 each call must give the empty line; with
    // 20 the 21st call gives it and the 22nd starts again at "Credit 0", which the second pass
    // checks.
    for (int k : {0, 1, 20}) {
        SCOPED_TRACE(k);
        useCredits(k);
        CreditsScreen credits(services());
        credits.create();
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < k; ++i)
                EXPECT_EQ(credits.nextLine(), credit(i));
            EXPECT_STREQ(credits.nextLine(), L"");
        }
    }
    // Entered at 600 rows: twelve lines with the first twelve texts, one pitch apart from where a
    // line comes onto the backing down, transparent.
    useHeight(600);
    // The 20 texts of the loop's last round are still in the store, so twelve lines fill without
    // the list starting over.
    auto* credits = open(new CreditsScreen(services()));
    ASSERT_EQ(credits->lines().size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(credits->lines()[i].text->text(), credit(int(i)));
        EXPECT_NEAR(credits->lines()[i].text->position().y, credits->entry() + float(i) * credits->pitch(), 1e-6);
        EXPECT_EQ(credits->lines()[i].alpha, 0);
    }
    // Twelve texts are taken, "Credit 0" to "Credit 11", so the counter stands at the next one.
    EXPECT_EQ(credits->lineCounter(), 12);
    GameStateStack::instance()->pop(1);
    useHeight(768);
    credits = open(new CreditsScreen(services()));
    EXPECT_EQ(credits->lines().size(), 15u);
}

TEST_F(Credits, ALineIsOpaqueBetweenTheFadeMarks)
{
    auto* credits = open(new CreditsScreen(services()));
    CreditsScreen::Line& line = credits->lines()[0];
    const float top = layers().topEdge(), height = layers().viewHeight(), pitch = credits->pitch();
    // The line is opaque from 0.4 to 0.6 of the view's height and fades to nothing at the entry
    // below and at the band's top above. Halfway along either fade the alpha is 255 / 2 = 127.5,
    // so 127 is expected with a tolerance of 1.
    const struct {
        float y;
        int alpha;
    } cases[] = {
        {layers().bottomEdge() + pitch, 0},
        {layers().bottomEdge(), 0},
        {credits->bandBottom(), 0},
        {credits->entry(), 0},
        {(top + 0.6f * height + credits->entry()) / 2, 127},
        {top + 0.6f * height, 255},
        {top + 0.5f * height, 255},
        {top + 0.4f * height, 255},
        {(top + 0.4f * height + credits->bandTop()) / 2, 127},
        {credits->bandTop(), 0},
        {top - pitch, 0},
    };
    for (const auto& c : cases) {
        line.text->setPosition(line.text->position().x, c.y);
        // The step is 0, so the alpha answers to the height just set and not to a scroll.
        credits->scrollLine(0.0f, line);
        EXPECT_NEAR(line.alpha, c.alpha, 1) << "at " << (c.y - top) / height << " of the height";
    }
}

TEST_F(Credits, ADragOnTheRightPartSetsTheSpeed)
{
    auto* credits = open(new CreditsScreen(services()));
    EXPECT_FLOAT_EQ(credits->speed(), 0.00005f);
    // The drag area begins 180 design units from the view's left edge. The presses below land 4
    // units left of this border and 40 units right of it.
    const float margin = layers().leftEdge() + layers().designX(180);
    const float y = layers().topEdge() + 0.3f * layers().viewHeight();

    pointTo(margin - layers().toCameraX(4), y);
    pressFrame();
    EXPECT_FALSE(credits->isDragging()) << "the left part does not drag";
    releaseFrame();

    pointTo(margin + layers().toCameraX(40), y);
    pressFrame();
    ASSERT_TRUE(credits->isDragging());
    // The speed is read after a held frame, once the drag has had a frame to act. The pointer's x
    // stays the same from here on, so only its vertical travel changes the speed.
    holdFrame();
    EXPECT_FLOAT_EQ(credits->speed(), 0.00001f) << "held still: a fifth of the speed";
    pointTo(margin + layers().toCameraX(40), y - 0.2f);
    holdFrame();
    EXPECT_FLOAT_EQ(credits->speed(), 0.00001f) << "upwards: no slower";
    pointTo(margin + layers().toCameraX(40), y + 0.2f);
    holdFrame();
    EXPECT_NEAR(credits->dragSpeed(), 6.0f, 0.05f);
    pointTo(margin + layers().toCameraX(40), y + 0.4f);
    holdFrame();
    EXPECT_FLOAT_EQ(credits->speed(), 0.00051f) << "the fastest";
    releaseFrame();
    EXPECT_FALSE(credits->isDragging());
    EXPECT_FLOAT_EQ(credits->speed(), 0.00005f);
}

TEST_F(Credits, WherePassesMeetTheLinesKeepTheirPitch)
{
    for (int height : {600, 768}) {
        SCOPED_TRACE(height);
        useHeight(height);
        // Fifteen texts and the empty line make a cycle of 16, longer than the 12 or 15 lines on
        // the screen, so the list starts over again and again during the run.
        useCredits(15);
        auto* credits = open(new CreditsScreen(services()));
        screen().setFrameDelta(40.0f);
        shot();
        // 120 seconds: six passes of the view, several over the whole list of texts.
        for (int frame = 0; frame < 3000; ++frame) {
            credits->update();
            const std::vector<float> ys = heights(*credits);
            // Only the lower bound is checked: lines that crowd or overlap fail, a wider gap
            // passes. The factor 0.999 leaves room for float rounding that builds up over
            // thousands of small steps.
            for (size_t i = 1; i < ys.size(); ++i)
                ASSERT_GT(ys[i] - ys[i - 1], credits->pitch() * 0.999f) << "frame " << frame;
        }
        GameStateStack::instance()->pop(1);
    }
}

// From the first frame the credits show, at both heights: the first text within the first second,
// on the backing, and no letter of any line below the backing's bottom edge while the lines come up
// (each frame against itself drawn without the lines).
TEST_F(Credits, TheLinesStartOnTheBackingAndShowNothingBelowIt)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto* credits = open(new CreditsScreen(services()));
        screen().setFrameDelta(40.0f);
        const SpriteHandle& backing = *credits->backing();
        // The far edges are inclusive: x plus width is the first pixel past the backing, hence the
        // 1 taken off here and for the bottom.
        const int left = pixelX(backing.x()), right = pixelX(backing.x() + backing.width()) - 1;
        const int top = pixelY(backing.y()), bottom = pixelY(backing.y() + backing.height()) - 1;
        // Draws the same moment again with the lines hidden. It only renders and never updates, so
        // nothing scrolls between the two pictures and what differs is the lines. They are made
        // visible again before it returns, or the next frame would show none.
        const auto withoutLines = [&] {
            for (auto& line : credits->lines())
                line.text->visible = false;
            TestSupport::Frame frame = screen().run([&] { game.render(); }, 1);
            for (auto& line : credits->lines())
                line.text->visible = true;
            return frame;
        };
        const auto lettersIn = [](const TestSupport::Frame& with, const TestSupport::Frame& without, TestSupport::Box area,
                                  TestSupport::Box& first) {
            int count = 0;
            // The area is clipped to the picture, so one that lies wholly outside counts 0 instead
            // of reading past the edge.
            for (int y = std::max(area.top, 0); y <= std::min(area.bottom, with.height - 1); ++y)
                for (int x = std::max(area.left, 0); x <= std::min(area.right, with.width - 1); ++x) {
                    const Rgb p = with.at(x, y), q = without.at(x, y);
                    // A pixel counts when any channel differs by more than 8: 20 against 28 does
                    // not, 20 against 29 does. The count is raised only for such pixels, and the
                    // first one found, going row by row, is kept for the failure message.
                    if (std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 8 && count++ == 0)
                        first = {x, y, x, y};
                }
            return count;
        };
        int firstShown = -1;
        // Five seconds: three lines come onto the backing.
        for (int frame = 0; frame < 125; ++frame) {
            const TestSupport::Frame with = shot();
            // Has to follow the shot directly, since the two are compared as one moment.
            const TestSupport::Frame without = withoutLines();
            TestSupport::Box first{};
            const int below = lettersIn(with, without, {left, bottom + 1, right, height - 1}, first);
            ASSERT_EQ(below, 0) << "letters below the backing at frame " << frame << ", the first at " << first << " "
                                << TestSupport::saveFailedFrame(with);
            // Once a line has shown, the first test fails and the second scan of the pixels is
            // skipped.
            if (firstShown < 0 && lettersIn(with, without, {left, top, right, bottom}, first) > 0)
                firstShown = frame;
        }
        // Needed beside the upper limit, because the -1 of a run where nothing showed would pass
        // it. The limit of 25 frames at 40 ms is one second.
        EXPECT_GE(firstShown, 0) << "no line showed";
        EXPECT_LE(firstShown, 25) << "the backing stood empty for " << firstShown * 40 << " ms";
        GameStateStack::instance()->pop(1);
    }
}

TEST_F(Credits, EscapeAndTheBottomButtonLeave)
{
    for (bool byKey : {true, false}) {
        auto* credits = open(new CreditsScreen(services()));
        // Loaded here so that the count of 0 below shows that leaving released it, not that it had
        // never been loaded.
        AtlasesManager::instance()->load(39);
        if (byKey)
            keyFrame(12);
        else
            click(*BottomMenu::instance()->button(2)->face());
        // The pointer is only compared, not followed, as the screen may be gone by now.
        EXPECT_NE(top(), credits);
        EXPECT_EQ(AtlasesManager::instance()->loadCount(39), 0u);
    }
}

TEST_F(Credits, ScreenshotsAtBothHeights)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto* credits = open(new CreditsScreen(services()));
        screen().setFrameDelta(40.0f);
        shot();
        // 300 steps of 40 ms are 12 seconds of scrolling, run without drawing; only the result is
        // drawn.
        for (int frame = 0; frame < 300; ++frame)
            credits->update();
        const TestSupport::Frame frame = shot();
        keep(frame, "credits-" + std::to_string(height));
        // White text in the middle band, right of the margin; none left of it.
        const int margin = pixelX(layers().leftEdge() + layers().designX(180));
        const auto white = [](const Rgb& c) { return c.r > 240 && c.g > 240 && c.b > 240; };
        // The rows searched are those where a line is opaque: 307 to 460 at a height of 768, 240
        // to 360 at 600.
        EXPECT_TRUE(frame.boundingBox(white, {margin, int(height * 0.4), 1023, int(height * 0.6)}))
            << TestSupport::saveFailedFrame(frame);
        int opaque = 0;
        for (const auto& line : credits->lines())
            opaque += line.alpha == 255;
        EXPECT_GE(opaque, 2);
        // The lines stand on a dark backing that ends under the title and over the bottom bar's
        // button, and show nothing outside it.
        const SpriteHandle* backing = credits->backing();
        ASSERT_NE(backing, nullptr);
        EXPECT_GE(pixelY(backing->y()), 170) << "under the title";
        const SpriteHandle* back = BottomMenu::instance()->button(2)->face();
        EXPECT_LT(backing->y() + backing->height(), back->y()) << "over the Back button";
        const TestSupport::Rgb inside = frame.at(pixelX(backing->x()) + 4, pixelY(backing->y()) + 4);
        // The three channels together stay under 240, an average below 80: (70, 70, 70) sums to
        // 210 and passes.
        EXPECT_LT(inside.r + inside.g + inside.b, 3 * 80) << inside << " " << TestSupport::saveFailedFrame(frame);
        for (const auto& line : credits->lines()) {
            const float y = line.text->position().y;
            // Outside the band the alpha must be exactly 0, as even a faint line would show beyond
            // the backing.
            if (y < credits->bandTop() || y > credits->bandBottom()) {
                EXPECT_EQ(line.alpha, 0) << "a line outside the band at " << pixelY(y);
            }
        }
        GameStateStack::instance()->pop(1);
    }
}

}  // namespace
