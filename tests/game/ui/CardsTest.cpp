// Tests of the card dialog and its text cards: the queue, keys, buttons, the box, paging, and the
// "End Turn?" card on the screen.
#include "engine/base/Base.h"
#include "engine/platform/Presentation.h"
#include "engine/render/Renderer.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/PagedTextCard.h"
#include "game/ui/RUSureDialog.h"
#include "tests/game/framework/ReadingClockKit.h"
#include "tests/game/ui/ToolkitFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ToolkitTest;
using Log = std::vector<std::string>;

// Records what the dialog asks of it; may take the input or the pointer.
class RecordingCard : public RUSureDialogCard {
public:
    RecordingCard(std::string name, Log& log) : name(std::move(name)), log(log) {}
    // The log is written even here, so it must outlive the card, which the dialog owns once it is
    // queued.
    ~RecordingCard() override { log.push_back(name + ".delete"); }
    void attach(Layer) override { log.push_back(name + ".attach"); }
    void detach(Layer) override { log.push_back(name + ".detach"); }
    // A held pointer is refused whatever the flag says, so a press still passes to the dialog and
    // only the release can be taken from its buttons.
    bool onPointer(float, float, bool held) override { return held ? false : takesPointer; }
    // Takes Enter alone; any other key falls through to the dialog even when the flag is set.
    bool onInput() override { return takesInput && GInputManager::instance()->isPressed(InputAction::Enter); }
    void update() override { log.push_back(name + ".update"); }
    void layout(float, float, float, float) override { log.push_back(name + ".layout"); }
    std::pair<float, float> size() override { return {width, 0.3f}; }

    std::string name;
    Log& log;
    bool takesInput = false;
    bool takesPointer = false;
    float width = 0.5f;
};

// Queues recording cards in the one shared dialog and reads the result from a single log. The
// cards and the answer callbacks write to the same list, so a test can check the order between
// them, such as the callback running before the card is detached.
class Cards : public Fixture {
protected:
    static RUSureDialog& dialog() { return *RUSureDialog::instance(); }
    // Queues a card and returns a plain pointer to it for setting its flags. The dialog owns the
    // card, so the pointer is good only until the card is answered or the dialog destroyed. Mode 0
    // shows OK alone, mode 1 OK and Cancel.
    RecordingCard* queue(const std::string& name, int mode, bool ok = false, bool cancel = false,
                         bool destroysSave = false)
    {
        auto card = std::make_unique<RecordingCard>(name, log_);
        RecordingCard* raw = card.get();
        // These stay empty unless asked for, so a card can also be queued with no callback behind
        // its buttons.
        RUSureDialogRequest::Callback onOk, onCancel;
        if (ok)
            onOk = [this] { log_.push_back("OK"); };
        if (cancel)
            onCancel = [this] { log_.push_back("Cancel"); };
        dialog().showCard({.card = std::move(card),
                           .buttons = RUSureDialogRequest::Mode(mode),
                           .onOk = std::move(onOk),
                           .onCancel = std::move(onCancel),
                           .owner = this,
                           .okDestroysSave = destroysSave});
        return raw;
    }
    static Kestra::Vec2 centreOf(const TexButton& b) { return {b.x() + b.width() / 2, b.y() + b.height() / 2}; }

public:
    Log log_;
};

TEST_F(Cards, KeysAnswerByModeAndEveryAnswerSoundsOnce)
{
    struct Case {
        int mode;
        uint8_t key;
        bool cardTakesEnter;
        const char* answer;
        // OK destroys a saved game.
        bool destroys = false;
    };
    // Space (13) answers as Enter (11) does, but not a card whose OK destroys a saved game.
    const Case cases[] = {
        {0, 11, false, "OK"},     {0, 12, false, "OK"}, {1, 11, false, "OK"},
        {1, 12, false, "Cancel"}, {1, 11, true, ""},   {1, 4, false, ""},
        {0, 13, false, "OK"},     {1, 13, false, "OK"}, {1, 13, false, "", true},
        {1, 11, false, "OK", true}, {1, 12, false, "Cancel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key " << int(c.key) << (c.destroys ? " destroying" : ""));
        log_.clear();
        RecordingCard* card = queue("A", c.mode, true, true, c.destroys);
        card->takesInput = c.cardTakesEnter;
        // Drops the sounds made so far, so that the check below counts only those of the answer.
        takeEffects();
        frame();
        key(c.key);
        // The dialog reports the input as taken even for a key that answers nothing: while a card
        // is up, no key may reach the screen behind it.
        EXPECT_TRUE(dialog().handleInput());
        const bool answered = *c.answer != 0;
        EXPECT_EQ(dialog().shown, !answered);
        if (answered) {
            // The callback runs while its card is still attached; only then is the card detached
            // and deleted. The answer makes one sound, the click.
            EXPECT_EQ(log_, (Log{"A.attach", "A.layout", c.answer, "A.detach", "A.delete"}));
            EXPECT_EQ(takeEffects(), Effects{1});
        } else {
            // The unanswered card is still up and would stand in front of the next case's card.
            RUSureDialog::destroy();
        }
    }
    frame();
    EXPECT_FALSE(dialog().handleInput()) << "nothing shown: the input is not taken";
}

TEST_F(Cards, EnterAnswersOkWhicheverButtonThePointerRestsOn)
{
    for (bool overCancel : {true, false}) {
        SCOPED_TRACE(overCancel ? "the pointer on Cancel" : "the pointer on OK");
        log_.clear();
        queue("A", 1, true, true);
        // The position can be read only after queueing, since the buttons are placed when the card
        // is laid out.
        const Kestra::Vec2 at = centreOf(overCancel ? *dialog().cancelButton() : *dialog().okButton());
        pointTo(at.x, at.y);
        frame();
        dialog().handleInput();
        ASSERT_TRUE(dialog().shown) << "resting on a button answers nothing";
        frame();
        key(11);
        dialog().handleInput();
        EXPECT_FALSE(dialog().shown);
        // The first two entries are the attach and the layout, so the third is the answer.
        EXPECT_EQ(log_.at(2), "OK");
        RUSureDialog::destroy();
    }
}

// A card that comes up under the pointer left where the player answered the one before lights no
// button and sounds nothing: the pointer was left there for the card before. Moved, it lights OK.
TEST_F(Cards, APointerRestingWhereTheCardBeforeWasAnsweredLightsNoButtonUntilItMoves)
{
    queue("A", 0, true);
    queue("B", 0, true);
    // Read while A is up; the same point is used for B below, which works because both cards have
    // the same size and mode.
    const Kestra::Vec2 ok = centreOf(*dialog().okButton());
    pointTo(ok.x, ok.y);
    frame();
    dialog().handleInput();
    ASSERT_TRUE(dialog().okButton()->isHighlighted()) << "the pointer moved onto A's OK lights it";
    frame();
    key(11);
    dialog().handleInput();
    ASSERT_EQ(log_.back(), "B.layout") << "Enter answered A and B came up";
    ASSERT_TRUE(dialog().okButton()->hitTest(ok.x, ok.y)) << "B's OK stands where A's was";
    // Clears away A's hover and the sound of its answer, leaving only what B's card makes.
    takeEffects();
    for (int i = 0; i < 3; ++i) {
        frame();
        dialog().handleInput();
    }
    EXPECT_FALSE(dialog().okButton()->isHighlighted()) << "the pointer resting where A was answered lit B's OK";
    EXPECT_TRUE(takeEffects().empty()) << "the resting pointer sounded a hover over B's OK";
    // A step of 0.01 is enough to count as a move and small enough to stay on the button.
    pointTo(ok.x + 0.01f, ok.y);
    frame();
    dialog().handleInput();
    EXPECT_TRUE(dialog().okButton()->isHighlighted()) << "moved over B's OK, the pointer lights it";
    EXPECT_EQ(takeEffects().size(), 1u) << "one hover sound";
    RUSureDialog::destroy();
}

// The pointer moved onto OK while the card waits to be read: grey, OK neither lights nor sounds;
// once the card takes input OK lights under the still pointer and sounds the hover once.
TEST_F(Cards, APointerMovedOntoOkWhileTheCardWaitsLightsAndSoundsItOnceWhenTheCardTakesInput)
{
    // The clock stands still until told to pass, so the card's wait can't run out on a slow
    // machine in the middle of the test.
    ReadingClock::StillReadingClock clock(500);
    // A frame of the game, put on the screen here: the card's input, then its drawing.
    const auto shownFrame = [&] {
        frame();
        dialog().handleInput();
        dialog().render();
        // Nothing is drawn here, so the layers queued for the renderer are dropped by hand;
        // otherwise they would pile up from frame to frame.
        Kestra::getBase()->renderer->scenes2D.clear();
        Kestra::Platform::framePresented();
    };
    queue("A", 0, true);
    // The card is shown once before the pointer moves, so the move belongs to this card and is not
    // a pointer left from earlier.
    shownFrame();
    takeEffects();
    const Kestra::Vec2 ok = centreOf(*dialog().okButton());
    pointTo(ok.x, ok.y);
    shownFrame();
    shownFrame();
    ASSERT_FALSE(input().takingInput()) << "the card's wait ended with its clock standing still";
    EXPECT_TRUE(dialog().okButton()->isGreyed());
    EXPECT_TRUE(takeEffects().empty()) << "a grey OK sounded the hover";
    // Until now no time has passed for the card; this single step carries it beyond its wait.
    clock.pass(600);
    shownFrame();
    ASSERT_TRUE(input().takingInput());
    // Two more frames with the pointer still: the first chance for OK to light, and a check that
    // the hover isn't sounded again in the next frame.
    shownFrame();
    shownFrame();
    EXPECT_FALSE(dialog().okButton()->isGreyed());
    EXPECT_TRUE(dialog().okButton()->isHighlighted()) << "OK under the pointer did not light with the card";
    EXPECT_EQ(takeEffects(), Effects{0}) << "OK lit under the pointer sounds the hover once";
    RUSureDialog::destroy();
}

TEST_F(Cards, CardsComeOneAtATimeInTheOrderQueuedAndACardQueuedByACallbackWaits)
{
    queue("A", 1, true);
    queue("B", 0);
    // B leaves no trace in the log yet: a waiting card is neither attached nor laid out until it
    // comes to the front.
    EXPECT_EQ(log_, (Log{"A.attach", "A.layout"}));
    // Runs in the middle of A's answer, while A is still at the front of the queue. C must go to
    // the back, behind B and D, and must not disturb the change from A to B.
    const auto queueC = [this] {
        log_.push_back("OK A");
        auto card = std::make_unique<RecordingCard>("C", log_);
        dialog().showCard({.card = std::move(card)});
    };
    dialog().showCard({.card = std::make_unique<RecordingCard>("D", log_)});
    // Replace A's OK callback by one that queues a card from inside it.
    const_cast<RUSureDialogRequest&>(dialog().requests().front()).okCallback = queueC;
    log_.clear();
    frame();
    key(11);
    dialog().handleInput();
    EXPECT_EQ(log_, (Log{"OK A", "A.detach", "A.delete", "B.attach", "B.layout"}));
    // B, D and C are left, in that order; the destroy below deletes them in the same order.
    ASSERT_EQ(dialog().requests().size(), 3u);
    log_.clear();
    RUSureDialog::destroy();
    EXPECT_EQ(log_, (Log{"B.detach", "B.delete", "D.delete", "C.delete"})) << "one detach, for the front card only";
}

TEST_F(Cards, ButtonsAnswerOnReleaseOverThemUnlessTheCardTakesTheRelease)
{
    struct Case {
        const char* what;
        bool pressOnOk;
        bool releaseOnOk;
        bool cardTakesRelease;
        bool answered;
    };
    // The third case shows that a dialog button needs no press of its own: a release over it is
    // enough, unlike on the bottom bar, where the press must fall in the bar's area.
    const Case cases[] = {
        {"press and release on OK", true, true, false, true},
        {"press on OK, release outside", true, false, false, false},
        {"press elsewhere, release on OK", false, true, false, true},
        {"the card takes the release", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        // The card is in mode 1 with both callbacks, so a wrong answer by Cancel would show in the
        // log as well.
        RecordingCard* card = queue("A", 1, true, true);
        card->takesPointer = c.cardTakesRelease;
        const Kestra::Vec2 ok = centreOf(*dialog().okButton());
        // A point just inside the window's top left corner, well away from the centred box and its
        // buttons.
        const Kestra::Vec2 away{layers().leftEdge() + 0.05f, layers().topEdge() + 0.05f};
        frame();
        const Kestra::Vec2 at = c.pressOnOk ? ok : away;
        pointTo(at.x, at.y);
        press();
        dialog().handleInput();
        EXPECT_TRUE(dialog().shown) << "nothing answers on the press";
        frame();
        const Kestra::Vec2 to = c.releaseOnOk ? ok : away;
        pointTo(to.x, to.y);
        release();
        dialog().handleInput();
        EXPECT_EQ(!dialog().shown, c.answered);
        if (c.answered) {
            EXPECT_EQ(log_.at(2), "OK");
        }
        RUSureDialog::destroy();
    }
}

TEST_F(Cards, TheBoxFitsTheCardWithinTheFrameAndGrowsForBothButtons)
{
    const Kestra::Vec2 frameBox = frameSize(53);
    struct Case {
        const char* what;
        int mode;
        float cardWidth;
        float width;  // expected, camera units
    };
    // The box leaves 70 px on each side of the card, so a card 0.3 wide gives a box of 0.3 plus
    // 140 px in camera units.
    const float margin = 2 * layers().toCameraX(70);
    const float button = frameSize(30).x;
    const Case cases[] = {
        {"a small card", 0, 0.3f, 0.3f + margin},
        {"a card wider than the frame is capped", 0, 5.0f, frameBox.x},
        {"mode 1 with buttons wider than the card", 1, 0.01f,
         std::max(0.01f + margin, 2 * button + layers().toCameraX(100))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = std::make_unique<RecordingCard>("A", log_);
        card->width = c.cardWidth;
        dialog().showCard({.card = std::move(card), .buttons = RUSureDialogRequest::Mode(c.mode)});
        // The box is laid out as soon as the card is queued, so its size can be checked without
        // running a frame.
        const SpritePanel& panel = *dialog().boxPanel();
        const float width = panel.width();
        EXPECT_NEAR(width, c.width, 1e-4f);
        EXPECT_NEAR(panel.x(), -width / 2, 1e-4f) << "the frame is centred";
        const TexButton& ok = *dialog().okButton();
        // The box may be drawn smaller than its picture, and the buttons' distance from the bottom
        // shrinks with it: at half height the 35 px become 17.5.
        const float sy = panel.height() / frameBox.y;
        EXPECT_NEAR(ok.y() + ok.height(), panel.y() + panel.height() - layers().toCameraY(35) * sy, 1e-4f)
            << "the buttons stand 35 px (scaled) above the frame's bottom";
        if (c.mode == 1) {
            const TexButton& cancel = *dialog().cancelButton();
            // Camera x is 0 at the centre, so if OK ends at -0.1, Cancel must start at 0.1.
            EXPECT_NEAR(ok.x() + ok.width(), -cancel.x(), 1e-4f) << "OK and Cancel symmetric about the centre";
            EXPECT_FLOAT_EQ(ok.y(), cancel.y());
            EXPECT_TRUE(cancel.isVisible());
        } else {
            EXPECT_NEAR(ok.x(), -ok.width() / 2, 1e-4f);
            EXPECT_FALSE(dialog().cancelButton()->isVisible());
        }
        RUSureDialog::destroy();
    }
}

TEST_F(Cards, PagesTurnWithKeysAndArrowsWithoutWrappingAndAnEmptyTutorialShowsOneEmptyPage)
{
    const wchar_t* pages[] = {L"one", L"two", L"three"};
    auto owned = std::make_unique<PagedTextCard>(GameServices::fromSingletons(),
                                                 L"Title", std::vector<const wchar_t*>(pages, pages + 3));
    // Kept for looking into the card after the dialog takes it over; it must not be used after the
    // destroy further down.
    PagedTextCard* card = owned.get();
    dialog().showCard({.card = std::move(owned)});
    EXPECT_EQ(card->counterShape()->text(), L"1/3");
    // An arrow with no page to turn to is faded, the other one drawn in full.
    auto alphaOf = [](const TexButton* arrow) { return int(arrow->face()->material()->colour.a); };
    EXPECT_EQ(alphaOf(card->previousButton()), PagedTextCard::kSpentArrowAlpha) << "nothing before the first page";
    EXPECT_EQ(alphaOf(card->nextButton()), 255);
    takeEffects();
    // The third press finds no page to turn to, so the counter stays at 3/3 instead of going round
    // to 1/3.
    const wchar_t* counters[] = {L"2/3", L"3/3", L"3/3"};
    for (const wchar_t* expected : counters) {
        frame();
        key(4);
        EXPECT_TRUE(dialog().handleInput());
        EXPECT_EQ(card->counterShape()->text(), expected);
    }
    EXPECT_EQ(card->pageShape()->text(), L"three");
    EXPECT_EQ(alphaOf(card->previousButton()), 255);
    EXPECT_EQ(alphaOf(card->nextButton()), PagedTextCard::kSpentArrowAlpha) << "nothing after the last page";
    // One sound for each of the three presses, the last one included, although it turned no page.
    EXPECT_EQ(takeEffects(), (Effects{0, 0, 0}));
    EXPECT_TRUE(dialog().shown) << "Right is the card's, not an answer";
    // An arrow press turns back.
    frame();
    const TexButton& previous = *card->previousButton();
    pointTo(previous.x() + 2 * previous.width() / 3, previous.y() + previous.height() / 2);
    press();
    // The arrow acts on the press, not on the release as the dialog's own buttons do, so the later
    // release must not turn a second page.
    dialog().handleInput();
    EXPECT_EQ(card->counterShape()->text(), L"2/3");
    frame();
    release();
    dialog().handleInput();
    EXPECT_EQ(card->counterShape()->text(), L"2/3") << "the release turns nothing";
    RUSureDialog::destroy();

    auto empty = std::make_unique<PagedTextCard>(GameServices::fromSingletons(),
                                                 L"Title", std::vector<const wchar_t*>{});
    PagedTextCard* lone = empty.get();
    dialog().showCard({.card = std::move(empty)});
    EXPECT_EQ(lone->counterShape()->text(), L"1/1");
    frame();
    key(4);
    // Asked of the card directly, because the dialog takes every input while a card is up and
    // would return true here whatever the card said.
    EXPECT_FALSE(lone->onInput()) << "with one page Right is not taken";
}

TEST_F(Cards, ALongNoticeKeepsEveryWordInsideTheFrame)
{
    std::wstring text;
    for (int i = 0; i < 60; ++i)
        text += L"word" + std::to_wstring(i) + L" ";
    BasicTextCard card(GameServices::fromSingletons(), text);
    size_t glyphs = 0;
    for (const Kestra::Graphics2D::TextLine& line : card.shape()->lines())
        glyphs += line.end - line.first;
    // Spaces are left out, so the check holds whether or not a line counts the space it breaks at.
    // Words 0 to 9 have 5 letters and 10 to 59 have 6, so 50 + 300 = 350 glyphs are the least
    // expected.
    size_t letters = 0;
    for (wchar_t c : text)
        letters += c != L' ';
    EXPECT_GE(glyphs, letters) << "no word is cut";
    EXPECT_GT(card.shape()->lines().size(), 3u);
    EXPECT_LE(card.size().first, frameSize(53).x);
    // The height must leave room for 50 px above and below the text and for the row of buttons.
    EXPECT_LE(card.size().second + 2 * layers().toCameraY(50) + frameSize(30).y, frameSize(53).y)
        << "every line stands inside the frame";

    BasicTextCard shortCard(GameServices::fromSingletons(), L"End Turn?");
    EXPECT_EQ(shortCard.shape()->lines().size(), 1u);

    // A campaign's intro card: short lines and two long ones take the frame's width before any
    // text is drawn smaller.
    BasicTextCard intro(GameServices::fromSingletons(), L"Your nation: Persia\nCities: Susa\n \nObjectives: \n"
                        L"Hold more cities than any other nation when the year 850 B.C. comes.\n"
                        L"Survive until the year 850 B.C.\n");
    EXPECT_GT(intro.scale(), 0.7f) << "readable";
    EXPECT_LE(intro.size().first, frameSize(53).x);
    EXPECT_LE(intro.size().second + 2 * layers().toCameraY(50) + frameSize(30).y, frameSize(53).y);
}

TEST_F(Cards, EndTurnCardOverAUniformScreen)
{
    Kestra::CountedRef<Kestra::Graphics2D::Scene2D> scene = new Kestra::Graphics2D::Scene2D();
    // The ground fills the whole view with one colour, so the colour of a pixel under the dimming
    // or the box can be worked out exactly.
    SpriteHandle ground(layers().leftEdge(), layers().topEdge(), layers().viewWidth(), layers().viewHeight());
    ground.material()->colour = {40, 120, 60, 255};
    scene->addChild(ground.node());
    dialog().showCard({.card = std::make_unique<BasicTextCard>(GameServices::fromSingletons(),
                                                               L"End Turn?"), .buttons = RUSureDialogRequest::OkAndCancel});
    // The ground is queued before the dialog, which puts it underneath. The scene must stay alive
    // until the run ends, as the renderer is handed a plain pointer.
    const TestSupport::Frame shot = screen().run([&] {
        Kestra::getBase()->renderer->clear();
        Kestra::getBase()->renderer->scenes2D.push_back(scene.get());
        dialog().render();
    });
    shot.savePng("screenshots/EndTurnCard.png");
    // The corner: (100,100,100) at 150/255 over the ground.
    auto blend = [](int over, int under) { return (over * 150 + under * 105) / 255; };
    // Worked out, red is (100 * 150 + 40 * 105) / 255 = 75, green 108 and blue 83, each allowed to
    // be 3 off for rounding.
    EXPECT_TRUE(TestSupport::pixelIs(shot, 2, 2, {blend(100, 40), blend(100, 120), blend(100, 60)}, 3));
    // The frame is centred.
    const auto frameBox = shot.boundingBox({0x20, 0x28, 0x60}, 3);
    ASSERT_TRUE(frameBox);
    // The window is 1024 x 768 with pixels counted from 0, so the middle lies between columns 511
    // and 512, and between rows 383 and 384.
    EXPECT_NEAR((frameBox->left + frameBox->right) / 2.0, 511.5, 1.0);
    EXPECT_NEAR((frameBox->top + frameBox->bottom) / 2.0, 383.5, 1.0);
    // Two green buttons, symmetric about the centre line: the face (0x80,0x60,0x40) tinted (0,255,0)
    // at 200/255 over the frame (0x20,0x28,0x60). The faces alone: their captions differ in width.
    auto tint = [](int face, int under) { return (face * 200 + under * 55) / 255; };
    // This comes to (6, 83, 20), dark enough not to be mistaken for the ground or for the white
    // text.
    const TestSupport::Rgb green{tint(0, 0x20), tint(0x60, 0x28), tint(0, 0x60)};
    const auto buttons = shot.boundingBox(green, 3);
    ASSERT_TRUE(buttons);
    EXPECT_NEAR((buttons->left + buttons->right) / 2.0, 511.5, 1.0);
    // The search stops at column 511, the last one left of the centre line, so Cancel's face can't
    // widen the box found.
    const auto okFace = shot.boundingBox(
        [&](const TestSupport::Rgb& c) {
            return std::abs(c.r - green.r) <= 3 && std::abs(c.g - green.g) <= 3 && std::abs(c.b - green.b) <= 3;
        },
        {buttons->left, buttons->top, 511, buttons->bottom});
    ASSERT_TRUE(okFace);
    EXPECT_NEAR(okFace->right - okFace->left + 1, 64, 1) << "the OK face whole, left of the centre line";
    // The text: white in the middle of the frame.
    const auto text = shot.boundingBox([](const TestSupport::Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; },
                                       {frameBox->left, frameBox->top, frameBox->right, buttons->top - 1});
    // The area searched ends one row above the buttons, so bright pixels in their captions are not
    // taken for the card's text.
    ASSERT_TRUE(text);
    // The tolerance is wider than for the box, because the letters' visible pixels need not fill
    // their line evenly at both ends.
    EXPECT_NEAR((text->left + text->right) / 2.0, 511.5, 3.0);
}

}  // namespace
