// The options screen in the game's window: the choices it shows on entering, what each widget
// sets, the settings file it writes when left (and a restart reading it back), and a failed write.
#include "game/framework/GameModeSettings.h"
#include "game/framework/SoundsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/OptionsScreen.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "tests/game/screens/MenuScreensKit.h"
#include "tests/support/FigureIcons.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using MenuScreens::Fixture;
using TestSupport::Frame;

// A field of the settings record, most significant bit first.
uint32_t field(const std::vector<uint8_t>& bytes, unsigned first, unsigned width)
{
    // Bits count from the top of byte 0, and each one read shifts the earlier ones up. Bit 366,
    // for example, is in byte 45 (45 * 8 = 360) at offset 6, so it is shifted down by 1. at()
    // throws on a record that is too short, which fails the test instead of reading past the end.
    uint32_t value = 0;
    for (unsigned bit = first; bit < first + width; ++bit)
        value = value << 1 | ((bytes.at(bit / 8) >> (7 - bit % 8)) & 1u);
    return value;
}

class Options : public Fixture {
protected:
    // Reads the file afresh on each call. A missing file gives the same empty vector as an empty
    // one, so a test that must tell them apart checks exists() as well.
    std::vector<uint8_t> settingsFile() const
    {
        std::ifstream in(folder() / "settings.sav", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Takes the getter as a member pointer, so one helper serves both radio rows. Returns the
    // index of the checked button, or -1 when none is. The row must exist: a screen opened from a
    // campaign has null difficulty buttons, which would be dereferenced here.
    static int checkedOf(MenuRadioButton* (OptionsScreen::*button)(int) const, const OptionsScreen& screen)
    {
        int checked = -1;
        for (int i = 0; i < 3; ++i)
            if ((screen.*button)(i)->isChecked()) {
                EXPECT_EQ(checked, -1) << "two buttons of a row are checked";
                checked = i;
            }
        return checked;
    }
};

TEST_F(Options, EnteringChecksTheStoredDifficultyAndMoveDisplay)
{
    // For the move display the stored value and the button index differ: value 1 is the third
    // button and value 2 the second. The last case stores values that no button stands for, 7 and
    // 5, and expects the first button of each row.
    const struct {
        int difficulty, difficultyButton;
        int display, displayButton;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 2}, {2, 2, 2, 1}, {7, 0, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", move display " << c.display);
        GameModeSettings::instance()->setDifficulty(c.difficulty);
        GameModeSettings::instance()->setMoveDisplay(c.display);
        auto* options = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
        EXPECT_EQ(checkedOf(&OptionsScreen::difficultyButton, *options), c.difficultyButton);
        EXPECT_EQ(checkedOf(&OptionsScreen::moveDisplayButton, *options), c.displayButton);
        // Matters most for the out-of-range case: the first button shows as checked, yet the
        // stored 7 must stay until the player chooses.
        EXPECT_EQ(GameModeSettings::instance()->difficultyLevel(), Difficulty(c.difficulty)) << "entering changes nothing";
        GameStateStack::instance()->pop(1);
    }
}

TEST_F(Options, FromACampaignThereIsNoDifficultyAndTheMoveDisplayRowMovesUp)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        // Set again on each pass, so that the check after the three clicks below can tell whether
        // one of them reached the difficulty.
        GameModeSettings::instance()->setDifficulty(2);
        auto* fromMenu = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
        // Copied out as a number, since this screen is popped before the campaign's row is
        // compared with it.
        const float menuRow = fromMenu->moveDisplayButton(0)->y();
        EXPECT_NEAR(fromMenu->difficultyButton(0)->y(), layers().designY(100) - layers().toCameraY(300), 1e-6);
        EXPECT_NEAR(menuRow, layers().designY(160) - layers().toCameraY(300), 1e-6);
        // Two sliders, three difficulty buttons, three move display buttons and two check boxes.
        // From a campaign the three difficulty buttons are absent, which leaves 7.
        EXPECT_EQ(fromMenu->group()->widgets().size(), 10u);
        GameStateStack::instance()->pop(1);

        auto* fromCampaign = open(new OptionsScreen(services(), OptionsScreen::kFromCampaign));
        EXPECT_EQ(fromCampaign->difficultyButton(0), nullptr);
        EXPECT_EQ(fromCampaign->difficultyHeading(), nullptr);
        EXPECT_EQ(fromCampaign->group()->widgets().size(), 7u);
        EXPECT_NEAR(menuRow - fromCampaign->moveDisplayButton(0)->y(), layers().designY(30), 1e-6);
        // The reference line is 300 pixels above the centre: 84 rows below the top at 768.
        EXPECT_EQ(pixelY(fromCampaign->moveDisplayButton(0)->y()), (height - 600) / 2 + int(130 * 1.875f));
        // Every move display button is clicked in its higher place; none of the clicks may alter
        // the difficulty, which has no row here.
        for (int i = 0; i < 3; ++i)
            click(*fromCampaign->moveDisplayButton(i)->box());
        EXPECT_EQ(GameModeSettings::instance()->difficultyLevel(), Difficulty::Hard);
        GameStateStack::instance()->pop(1);
    }
}

TEST_F(Options, EachWidgetSetsItsOptionAtOnce)
{
    auto* options = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
    GameModeSettings* settings = GameModeSettings::instance();
    // Neighbouring entries differ, so from the second click on each one has to move the choice; a
    // click without effect cannot pass.
    for (int i : {2, 0, 1}) {
        click(*options->difficultyButton(i)->box());
        EXPECT_EQ(settings->difficultyLevel(), Difficulty(i));
        EXPECT_EQ(checkedOf(&OptionsScreen::difficultyButton, *options), i);
    }
    for (int i : {1, 2, 0}) {
        click(*options->moveDisplayButton(i)->box());
        EXPECT_EQ(settings->moveDisplay(), OptionsScreen::kMoveDisplayOfButton[i]);
    }
    // The loop above compares with the table itself, so one entry is pinned to a plain number
    // here: the second button stands for value 2.
    EXPECT_EQ(OptionsScreen::kMoveDisplayOfButton[1], 2);
    // Each click toggles its box, and both options start switched on: the first click must give
    // false and the second true, which also puts them back.
    for (bool on : {false, true}) {
        click(*options->autoSaveBox()->box());
        EXPECT_EQ(settings->isAutoSave(), on);
        click(*options->moveRangeBox()->box());
        EXPECT_EQ(settings->showMoveRange(), on);
    }

    // Dragging the knob to the track's right end: the volume follows on every held frame.
    MenuSoundSlider* music = options->musicSlider();
    pointTo(*music->knob());
    pressFrame();
    // The last pixel of the track is 242 + 205 - 1 = 446 pixels from the left edge, converted to
    // camera units because pointTo takes those.
    const float trackEnd = layers().leftEdge() + layers().toCameraX(242 + 205 - 1);
    pointTo(trackEnd, music->knob()->y() + music->knob()->height() / 2);
    // The drag needs this order: the press on the knob takes hold of it, pointTo only reports the
    // new position, and this frame runs the update with the button still down.
    holdFrame();
    EXPECT_GT(music->value(), 0.95f);
    EXPECT_FLOAT_EQ(SoundsManager::instance()->musicVolume(), music->value());
    releaseFrame();
    // The effects volume still has its default, so the drag moved the music slider alone.
    EXPECT_FLOAT_EQ(SoundsManager::instance()->effectVolume(), SoundsManager::kEffectVolume);
}

TEST_F(Options, UpAndDownWalkTheWidgetsLeftAndRightStepTheFocusedSlider)
{
    auto* options = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
    const SoundsManager* sounds = SoundsManager::instance();
    const float music = sounds->musicVolume(), effects = sounds->effectVolume();
    // Left takes 0.1 off, so a lower starting volume could not give the exact difference expected
    // below.
    ASSERT_GE(effects, 0.1f);
    // The pointer away from every widget; the music slider has the focus.
    pointTo(layers().leftEdge() + layers().toCameraX(20), 0.0f);
    ASSERT_TRUE(options->musicSlider()->isFocused());
    // The action codes used here are 1 for Up, 2 for Down, 3 for Left and 4 for Right.
    keyFrame(2);
    EXPECT_FLOAT_EQ(sounds->musicVolume(), music) << "Down changed the music volume";
    EXPECT_TRUE(options->effectsSlider()->isFocused()) << "Down moves on to the effects";
    keyFrame(3);
    EXPECT_NEAR(sounds->effectVolume(), effects - 0.1f, 1e-5f) << "Left lowers the focused volume";
    keyFrame(4);
    EXPECT_NEAR(sounds->effectVolume(), effects, 1e-5f) << "Right raises it";
    EXPECT_TRUE(options->effectsSlider()->isFocused());
    keyFrame(2);
    EXPECT_TRUE(options->difficultyButton(0)->isFocused()) << "on to the difficulty";
    keyFrame(1);
    EXPECT_TRUE(options->effectsSlider()->isFocused()) << "Up goes back";
    keyFrame(1);
    EXPECT_TRUE(options->musicSlider()->isFocused());
    EXPECT_FLOAT_EQ(sounds->musicVolume(), music);
}

TEST_F(Options, LeavingWritesTheOptionsAndARestartShowsThemWithTheVolumes)
{
    // The screen has no widget for the hints, so this is set on the manager; bit 372 then shows
    // that leaving the screen also writes a setting it does not offer.
    TutorialHintsManager::instance()->setEnabled(false);
    auto* options = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
    click(*options->autoSaveBox()->box());
    click(*options->moveRangeBox()->box());
    click(*options->difficultyButton(2)->box());
    click(*options->moveDisplayButton(2)->box());
    SoundsManager::instance()->setMusicVolume(0.9f);
    EXPECT_TRUE(std::filesystem::exists(folder() / "LAUNCHER.INI"));
    // The start made the missing file, empty.
    EXPECT_TRUE(std::filesystem::exists(folder() / "settings.sav"));
    // Four options have been clicked by now, yet the file is still empty: the widgets change the
    // settings in memory, and only leaving writes them.
    EXPECT_TRUE(settingsFile().empty());
    keyFrame(12);
    // From here the old pointer is only compared as an address, never followed, until a new screen
    // is assigned to it after the restart.
    ASSERT_NE(top(), options) << "Escape leaves";

    std::vector<uint8_t> bytes = settingsFile();
    // Fatal on a mismatch, because the bit positions below mean nothing in a record of another
    // size.
    ASSERT_EQ(bytes.size(), GameModeSettings::kRecordSize);
    // Bits 366 and 367 are the two lowest of byte 45, and the rest start byte 46: difficulty 10,
    // move display 01 and hints 0 make its top five bits 10010.
    EXPECT_EQ(field(bytes, 366, 1), 0u) << "autosave";
    EXPECT_EQ(field(bytes, 367, 1), 0u) << "move range";
    EXPECT_EQ(field(bytes, 368, 2), 2u) << "difficulty";
    EXPECT_EQ(field(bytes, 370, 2), 1u) << "move display of the third button";
    EXPECT_EQ(field(bytes, 372, 1), 0u) << "hints as they were";

    // The volumes, which the record has no room for, beside it.
    EXPECT_EQ(TestSupport::readBytes(folder() / SavesManager::kVolumesFile).size(), SavesManager::kVolumesSize);

    restart();
    EXPECT_FLOAT_EQ(SoundsManager::instance()->musicVolume(), 0.9f) << "the music volume is kept";
    options = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
    EXPECT_FALSE(options->autoSaveBox()->isChecked());
    EXPECT_FALSE(options->moveRangeBox()->isChecked());
    EXPECT_EQ(checkedOf(&OptionsScreen::difficultyButton, *options), 2);
    // The stored value 1 has to come back as button 2, so the mapping is checked in both
    // directions.
    EXPECT_EQ(checkedOf(&OptionsScreen::moveDisplayButton, *options), 2);
    EXPECT_FLOAT_EQ(options->musicSlider()->value(), 0.9f);
    EXPECT_FLOAT_EQ(options->effectsSlider()->value(), SoundsManager::kEffectVolume);

    // Leaving without a change writes the file again; the bottom bar's button leaves too.
    std::filesystem::remove(folder() / "settings.sav");
    // With the old file removed, the equal bytes below can only come from a new write.
    click(*BottomMenu::instance()->button(2)->face());
    EXPECT_NE(top(), options);
    EXPECT_EQ(settingsFile(), bytes);
}

TEST_F(Options, AWriteThatFailsIsSaidOnACard)
{
    // A folder where the file should go cannot be replaced by it, nor kept aside as a damaged
    // list is (the nine names for that are taken).
    std::filesystem::remove(folder() / "settings.sav");
    // The file made at the start has to be gone before a folder can take its name. The inner
    // folder keeps this one from being empty, so a plain remove cannot clear it away.
    std::filesystem::create_directories(folder() / "settings.sav" / "in the way");
    for (const char* n : {"", "2", "3", "4", "5", "6", "7", "8", "9"})
        std::filesystem::create_directories(folder() / (std::string("settings.sav.damaged") + n));
    open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
    // No request may be waiting beforehand, so the single one found afterwards comes from the
    // failed write.
    ASSERT_TRUE(RUSureDialog::instance()->requests().empty());
    keyFrame(12);
    const auto& requests = RUSureDialog::instance()->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto* card = dynamic_cast<const BasicTextCard*>(requests.front().card.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(), OptionsScreen::kNotSavedText);
    EXPECT_EQ(requests.front().mode, RUSureDialogRequest::OkOnly);
}

TEST_F(Options, ScreenshotsAtBothHeights)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        GameModeSettings::instance()->setDifficulty(1);
        // One box on and the other off, so a single frame shows both states.
        GameModeSettings::instance()->setAutoSave(true);
        GameModeSettings::instance()->setShowMoveRange(false);
        auto* options = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
        const Frame frame = shot();
        keep(frame, "options-" + std::to_string(height));
        // The checked box shows its green tick, the unchecked one none.
        auto tickIn = [&](const SpriteHandle& s) {
            // Green must exceed red and blue by more than 40: (60, 160, 60) counts, white or grey
            // does not. The box's right and bottom are its last pixels, hence the - 1.
            return frame.boundingBox([](const TestSupport::Rgb& c) { return c.g > c.r + 40 && c.g > c.b + 40; },
                {pixelX(s.x()), pixelY(s.y()), pixelX(s.x() + s.width()) - 1, pixelY(s.y() + s.height()) - 1});
        };
        EXPECT_TRUE(tickIn(*options->autoSaveBox()->box())) << TestSupport::saveFailedFrame(frame);
        EXPECT_FALSE(tickIn(*options->moveRangeBox()->box())) << TestSupport::saveFailedFrame(frame);
        // The checked radio shows its dot, the unchecked ones do not.
        auto centre = [&](const SpriteHandle& s) {
            return frame.at(pixelX(s.x() + s.width() / 2), pixelY(s.y() + s.height() / 2));
        };
        const TestSupport::Rgb checked = centre(*options->difficultyButton(1)->box());
        const TestSupport::Rgb unchecked = centre(*options->difficultyButton(0)->box());
        EXPECT_GT(
            std::abs(checked.r - unchecked.r) + std::abs(checked.g - unchecked.g) + std::abs(checked.b - unchecked.b),
            60)
            << TestSupport::saveFailedFrame(frame);
        // The two unchecked buttons must match in red, so the difference measured above belongs to
        // the dot and not to the place in the row.
        EXPECT_EQ(centre(*options->difficultyButton(2)->box()).r, unchecked.r);
        // The headings' white text lies above the rows.
        const auto text =
            frame.boundingBox([](const TestSupport::Rgb& c) { return c.r > 235 && c.g > 235 && c.b > 235; },
                {0, pixelY(options->difficultyHeading()->position().y), 1023,
                    pixelY(options->difficultyButton(0)->y()) - 1});
        EXPECT_TRUE(text) << TestSupport::saveFailedFrame(frame);
        GameStateStack::instance()->pop(1);
    }
}

TEST_F(Options, EachVolumeSliderShowsItsWordAGrooveAndAKnobAtBothHeights)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto* options = open(new OptionsScreen(services(), OptionsScreen::kFromMainMenu));
        // At 0 both knobs stand at the left end, which leaves the groove to their right uncovered
        // for the samples below.
        options->musicSlider()->setValue(0.0f);
        options->effectsSlider()->setValue(0.0f);
        // The focus, always marked, on the last widget: the sliders as they show without it.
        options->group()->focusBefore(options->musicSlider());
        const Frame frame = shot();
        keep(frame, "options-sliders-" + std::to_string(height));
        for (const MenuSoundSlider* slider : {options->musicSlider(), options->effectsSlider()}) {
            const SpriteHandle& knob = *slider->knob();
            const int left = pixelX(knob.x()), top = pixelY(knob.y());
            const int right = pixelX(knob.x() + knob.width()) - 1, bottom = pixelY(knob.y() + knob.height()) - 1;
            const int middle = (top + bottom) / 2;
            // At 0 the knob stands at the start of its line; its word in white lies before it.
            const auto word = frame.boundingBox([](const TestSupport::Rgb& c) { return c.r > 230 && c.g > 230 && c.b > 220; },
                TestSupport::Box{pixelX(slider->frame()->x()), middle - 14, left - 4, middle + 14});
            EXPECT_TRUE(word) << "no word before the slider " << TestSupport::saveFailedFrame(frame);
            // The knob is the bronze grip, not a red cross.
            EXPECT_FALSE(frame.boundingBox([](const TestSupport::Rgb& c) { return c.r > 170 && c.g < 90 && c.b < 80; },
                TestSupport::Box{left, top, right, bottom}))
                << TestSupport::saveFailedFrame(frame);
            // More than 10 pixels near the light bronze are asked for, so a few stray ones do not
            // pass as a knob.
            EXPECT_GT(TestSupport::pixelsNear(frame, {240, 214, 140}, TestSupport::Box{left, top, right, bottom}, 40), 10)
                << TestSupport::saveFailedFrame(frame);
            // The groove runs on beside the knob: dark under a gold line, where the knob is not.
            const int grooveX = right + 40;
            // Three channels under 3 * 110 = 330 together means an average below 110, dark enough
            // for the groove whatever its tint.
            const TestSupport::Rgb groove = frame.at(grooveX, middle + 3);
            EXPECT_LT(groove.r + groove.g + groove.b, 3 * 110) << groove << " " << TestSupport::saveFailedFrame(frame);
            // Gold here means red more than 70 above blue: (200, 160, 90) passes, a grey of (150,
            // 150, 150) does not. The search spans 12 pixels to each side because the marks stand
            // apart and one column could fall between two.
            EXPECT_TRUE(frame.boundingBox([](const TestSupport::Rgb& c) { return c.r > 140 && c.g > 110 && c.r > c.b + 70; },
                TestSupport::Box{grooveX - 12, middle + 6, grooveX + 12, middle + 16}))
                << "no tenth marks under the groove " << TestSupport::saveFailedFrame(frame);
        }
        GameStateStack::instance()->pop(1);
    }
}

}  // namespace
