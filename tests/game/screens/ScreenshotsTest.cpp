// The way in as it is drawn, at 768 and 600 rows: the main menu, the two-player screen, the save
// slots of a fixture "settings.sav", the campaign list and the "Loading..." splash. Each is saved
// under screenshots/, and where a part is drawn is found by drawing the frame with and without it.
// The bottom bar and the volume sliders lie clear of the backgrounds' frames and bands. Every screen
// of the way in, every hint's card and every message's card stands whole inside the window.
#include "game/screens/CampaignSetupScreens.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/screens/TutorialsScreen.h"
#include "game/ui/PagedTextCard.h"
#include "game/screens/SingleBattleScreen.h"
#include "tests/game/screens/FrontEndFixture.h"
#include "tests/game/screens/WindowEdgesKit.h"

#include <optional>

using namespace FrontEndTest;
using TestSupport::Box;
using TestSupport::Frame;

namespace {

// The box around every pixel that differs between the two frames by more than a little.
std::optional<Box> changed(const Frame& a, const Frame& b)
{
    std::optional<Box> box;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const TestSupport::Rgb p = a.at(x, y);
            const TestSupport::Rgb q = b.at(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 24)
                continue;
            if (!box)
                box = Box{x, y, x, y};
            box->left = std::min(box->left, x);
            box->top = std::min(box->top, y);
            box->right = std::max(box->right, x);
            box->bottom = std::max(box->bottom, y);
        }
    return box;
}

::testing::AssertionResult startsAt(const std::optional<Box>& box, int left, int top, int tolerance = 3)
{
    if (!box)
        return ::testing::AssertionFailure() << "nothing drawn";
    if (std::abs(box->left - left) > tolerance || std::abs(box->top - top) > tolerance)
        return ::testing::AssertionFailure() << "drawn at " << *box << ", expected from (" << left << ", " << top << ")";
    return ::testing::AssertionSuccess();
}

// A sprite's rectangle in the window's pixels.
Box pixelsOf(const SpriteHandle& sprite)
{
    const LayersManager& layers = *LayersManager::instance();
    return {layers.toPixelsX(sprite.x() - layers.leftEdge()), layers.toPixelsY(sprite.y() - layers.topEdge()),
            layers.toPixelsX(sprite.x() + sprite.width() - layers.leftEdge()) - 1,
            layers.toPixelsY(sprite.y() + sprite.height() - layers.topEdge()) - 1};
}

// Whether the pixel differs sharply from the one right of it or below it: the edge of a drawn line
// or band, where a plain ground or a gradient changes only a little from pixel to pixel.
bool onAnEdge(const Frame& frame, int x, int y)
{
    const TestSupport::Rgb p = frame.at(x, y);
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (x + dx >= frame.width || y + dy >= frame.height)
            continue;
        const TestSupport::Rgb q = frame.at(x + dx, y + dy);
        if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60)
            return true;
    }
    return false;
}

// The edges of the background inside a rectangle widened by a margin: none where the background is
// plain there.
int edgesIn(const Frame& background, Box box, int margin = 3)
{
    int edges = 0;
    for (int y = std::max(0, box.top - margin); y <= std::min(background.height - 1, box.bottom + margin); ++y)
        for (int x = std::max(0, box.left - margin); x <= std::min(background.width - 1, box.right + margin); ++x)
            edges += onAnEdge(background, x, y);
    return edges;
}

}  // namespace

class FrontEndShots : public FrontEnd, public ::testing::WithParamInterface<int> {
protected:
    // The frame with a part shown, after the frame without it.
    std::optional<Box> partOf(const std::function<void(bool)>& show)
    {
        show(false);
        const Frame without = frames(1);
        show(true);
        const Frame with = frames(1);
        return changed(with, without);
    }
    std::string shot(const std::string& name) const { return name + "-" + std::to_string(GetParam()); }
    // A fixture: slot 0 used in the campaign, slot 3 in two players, each with its file, the rest
    // empty.
    void useTwoSlots()
    {
        GameModeSettings::Slot campaign;
        campaign.campaignId = 28;
        campaign.campaignMode = 1;
        GameModeSettings::Slot twoPlayer;
        twoPlayer.campaignId = 11;
        twoPlayer.campaignMode = 3;
        twoPlayer.humans[1] = 1;  // two players lead different nations
        settings().setSlot(0, campaign);
        settings().setSlot(3, twoPlayer);
        // A slot shows as used only with its file there.
        writeSlotFile(0);
        writeSlotFile(3);
        ASSERT_TRUE(SavesManager::instance()->saveSettings());
        SavesManager::instance()->loadSettings();
    }
};

TEST_P(FrontEndShots, TheWayInIsDrawnWhereItsPartsBelong)
{
    const int height = GetParam();
    const int reference = height == 768 ? 84 : 0;
    MainMenuScreen* menu = startAtMainMenu(height);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(screen().renderer().height(), float(height));

    Frame frame = frames(2);
    saveShot(frame, shot("main-menu"));
    for (int i : {0, 5}) {
        SCOPED_TRACE(i);
        const std::optional<Box> face = partOf([&](bool on) { menu->button(i)->face()->setVisible(on); });
        // Left edge at design x 239.5, tops at design y 30 + 47 i below the reference line.
        EXPECT_TRUE(startsAt(face, 511, reference + int(MainMenuScreen::kButtonTops[i] * 1.875f + 0.5f)));
    }
    EXPECT_NE(frame.at(512, 200).r + frame.at(512, 200).g, 0) << "the background is drawn";

    menu->button(1)->activate();
    auto* twoPlayers = dynamic_cast<MultiCampaignSelectionScreen*>(top());
    ASSERT_NE(twoPlayers, nullptr);
    frame = frames(2);
    saveShot(frame, shot("campaign-type"));
    // 82.5 design units left of the centre, 50 and 125 design units from the top at either height.
    EXPECT_TRUE(startsAt(partOf([&](bool on) { twoPlayers->button(0)->face()->setVisible(on); }), 336, 94));
    EXPECT_TRUE(startsAt(partOf([&](bool on) { twoPlayers->button(1)->face()->setVisible(on); }), 336, 234));
    const std::optional<Box> title = partOf([&](bool on) { twoPlayers->title()->visible = on; });
    ASSERT_TRUE(title);
    EXPECT_NEAR((title->left + title->right) / 2, 512, 6) << "the title is centred";
    EXPECT_LT(title->bottom, 19 + 38);
    popToMainMenu();

    ASSERT_NO_FATAL_FAILURE(useTwoSlots());
    menu->button(0)->activate();
    auto* slots = dynamic_cast<SlotSelectionScreen*>(top());
    ASSERT_NE(slots, nullptr);
    frame = frames(2);
    saveShot(frame, shot("slots"));
    const int slotLeft = 512 - int(AtlasesManager::instance()->frameSize(AtlasesManager::kInterface, 18).x /
                                   LayersManager::instance()->viewWidth() * 1024.0f / 2.0f + 0.5f);
    for (int i : {0, 3, 5}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(startsAt(partOf([&](bool on) { slots->button(i)->face()->setVisible(on); }), slotLeft,
                             int(SlotSelectionScreen::kSlotTops[i] * 1.875f + 0.5f)));
        const std::optional<Box> text = partOf([&](bool on) { slots->button(i)->caption()->visible = on; });
        ASSERT_TRUE(text);
        EXPECT_NEAR((text->left + text->right) / 2, 512, 8) << "the slot's text is centred on it";
    }

    // An empty slot opens the campaign list.
    slots->selectSlot(1);
    auto* large = dynamic_cast<LargeCampaignScreen*>(top());
    ASSERT_NE(large, nullptr);
    const Frame list = frames(2);
    saveShot(list, shot("campaign-list"));
    const std::optional<Box> row = partOf([&](bool on) { large->rows()[1]->banner()->setVisible(on); });
    // Rows from x 35 design units, the list's top 25 design units below the reference line.
    ASSERT_TRUE(row);
    EXPECT_NEAR(row->left, 75, 3);
    EXPECT_GT(row->top, reference + 47 + 10) << "the second row lies below the first";
    const std::optional<Box> description = partOf([&](bool on) { large->description()->visible = on; });
    ASSERT_TRUE(description) << "no description";
    EXPECT_NEAR(description->top, reference + 30, 12);
    // Right of the list's bar and arrows, and inside the view.
    const LayersManager& layers = *LayersManager::instance();
    const int barRight = layers.toPixelsX(large->list()->right() - layers.leftEdge());
    EXPECT_GT(barRight, row->right) << "the bar stands right of the rows";
    EXPECT_GT(description->left, barRight) << "the description lies over the list's bar "
                                          << TestSupport::saveFailedFrame(list);
    EXPECT_LT(description->right, 1024 - 8);

    large->startCampaign();
    frame = frames(1);
    saveShot(frame, shot("loading"));
    EXPECT_EQ(top(), large);
    const std::optional<Box> splash = changed(frame, list);
    ASSERT_TRUE(splash);
    EXPECT_LE(splash->left, 2);
    EXPECT_LE(splash->top, 2);
    EXPECT_GE(splash->right, 1021);
    EXPECT_GE(splash->bottom, height - 3) << "the splash covers the view";
    // "Loading..." in white, its lower right corner 100 design units in from the view's corner.
    const std::optional<Box> words = frame.boundingBox(
        [](const TestSupport::Rgb& c) { return c.r > 220 && c.g > 220 && c.b > 220; }, Box{512, height / 2, 1023, height - 1});
    ASSERT_TRUE(words) << "no \"Loading...\"";
    EXPECT_NEAR(words->right, 1024 - 213, 8);
    EXPECT_NEAR(words->bottom, height - 188, 10);
}

INSTANTIATE_TEST_SUITE_P(Heights, FrontEndShots, ::testing::Values(768, 600));

// The bottom bar's buttons over the save slots, the two-player screen and the options, and the
// options' volume sliders, each drawn where its background is plain: the background, drawn alone,
// has no edge of a frame, band or line under the bar's buttons, the map's frame runs clear of the
// screen's title, and the options' top band (its rows at the middle column, where neither slider
// reaches) runs clear of the sliders' rows.
TEST_P(FrontEndShots, TheBarAndTheVolumeSlidersLieClearOfTheFramesAndBands)
{
    const int height = GetParam();
    MainMenuScreen* menu = startAtMainMenu(height);
    ASSERT_NE(menu, nullptr);
    BottomMenu* bar = BottomMenu::instance();
    auto barButtons = [&] {
        std::vector<TexButton*> shown;
        for (int i = 0; i < 3; ++i)
            if (bar->isUsed(i))
                shown.push_back(bar->button(i));
        return shown;
    };
    // The frame with the bar (and whatever else) hidden, then shown again.
    auto backgroundWithout = [&](const std::function<void(bool)>& show) {
        for (TexButton* button : barButtons())
            button->setVisible(false);
        show(false);
        const Frame background = frames(1);
        show(true);
        for (TexButton* button : barButtons())
            button->setVisible(true);
        return background;
    };
    auto barIsClear = [&](const std::string& name, const std::function<void(bool)>& show) -> Frame {
        SCOPED_TRACE(name);
        const Frame drawn = frames(2);
        saveShot(drawn, shot(name + "-bar"));
        const std::vector<TexButton*> buttons = barButtons();
        EXPECT_FALSE(buttons.empty()) << "no bar";
        const Frame background = backgroundWithout(show);
        for (TexButton* button : buttons) {
            const Box face = pixelsOf(*button->face());
            EXPECT_EQ(edgesIn(background, face), 0) << "the bar's button at " << face << " lies over the background's lines "
                                                    << TestSupport::saveFailedFrame(drawn);
        }
        return background;
    };

    // The title over the map: its letters clear of the map's frame (the rows of the frame at the
    // middle column, with the title hidden).
    auto titleIsClear = [&](Kestra::Graphics2D::String2D& title) {
        const std::optional<Box> letters = partOf([&](bool on) { title.visible = on; });
        ASSERT_TRUE(letters) << "no title";
        title.visible = false;
        const Frame background = frames(1);
        title.visible = true;
        for (int y = std::max(0, letters->top - 2); y <= letters->bottom + 2; ++y)
            EXPECT_FALSE(onAnEdge(background, 512, y)) << "the frame at row " << y << " runs through the title " << *letters;
    };
    menu->button(0)->activate();
    auto* slots = dynamic_cast<SlotSelectionScreen*>(top());
    ASSERT_NE(slots, nullptr);
    barIsClear("slots", [](bool) {});
    titleIsClear(*slots->title());
    popToMainMenu();
    menu->button(1)->activate();
    auto* twoPlayers = dynamic_cast<MultiCampaignSelectionScreen*>(top());
    ASSERT_NE(twoPlayers, nullptr);
    barIsClear("campaign-type", [](bool) {});
    titleIsClear(*twoPlayers->title());
    popToMainMenu();

    menu->button(3)->activate();
    auto* options = dynamic_cast<OptionsScreen*>(top());
    ASSERT_NE(options, nullptr);
    const std::vector<MenuSoundSlider*> sliders = {options->musicSlider(), options->effectsSlider()};
    // The focus on the music slider shows its frame.
    options->group()->focus(options->musicSlider());
    const Frame background = barIsClear("options", [&](bool on) {
        for (MenuSoundSlider* slider : sliders)
            slider->setVisible(on);
    });
    std::vector<int> bandRows;
    for (int y = 0; y < 160; ++y)
        if (onAnEdge(background, 512, y))
            bandRows.push_back(y);
    ASSERT_FALSE(bandRows.empty()) << "no band or frame found at the top";
    for (MenuSoundSlider* slider : sliders)
        for (const SpriteHandle* sprite : {slider->frame(), slider->knob()}) {
            const Box box = pixelsOf(*sprite);
            for (int row : bandRows)
                EXPECT_FALSE(row >= box.top - 2 && row <= box.bottom + 2)
                    << "the background's band or frame at row " << row << " runs under the slider's " << box;
        }
}

// Every screen of the way in and beside it, at either height, as the player reaches it from the
// main menu: each rectangle and text it drew (its buttons, slots, rows, boxes, bar and cards) whole
// inside the window, with no letters on its edge; the campaign lists with each row's description.
// Written as "screenshots/edges-<screen>-<height>.png".
TEST_P(FrontEndShots, EveryScreenOfTheWayInStandsWholeInsideTheWindow)
{
    MainMenuScreen* menu = startAtMainMenu(GetParam());
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(useTwoSlots());
    const auto slots = [] { return dynamic_cast<SlotSelectionScreen*>(top()); };
    const auto twoPlayers = [] { return dynamic_cast<MultiCampaignSelectionScreen*>(top()); };
    const struct {
        const char* name;
        std::function<void()> reach;
        std::function<bool()> there;
    } screens[] = {
        {"main-menu", [] {}, [] { return dynamic_cast<MainMenuScreen*>(top()) != nullptr; }},
        {"slots", [&] { menu->button(0)->activate(); }, [&] { return slots() != nullptr; }},
        {"slot-details",
         [&] {
             menu->button(0)->activate();
             slots()->selectSlot(0);
             slots()->showSlotInfo();
         },
         [&] { return slots() && !RUSureDialog::instance()->requests().empty(); }},
        {"campaign-list",
         [&] {
             menu->button(0)->activate();
             slots()->selectSlot(1);
         },
         [] { return dynamic_cast<LargeCampaignScreen*>(top()) != nullptr; }},
        {"campaign-type", [&] { menu->button(1)->activate(); }, [&] { return twoPlayers() != nullptr; }},
        {"single-battle",
         [&] {
             menu->button(1)->activate();
             twoPlayers()->button(0)->activate();
         },
         [] { return dynamic_cast<SingleBattleScreen*>(top()) != nullptr; }},
        {"two-player-slots",
         [&] {
             menu->button(1)->activate();
             twoPlayers()->button(1)->activate();
         },
         [&] { return slots() != nullptr; }},
        {"two-player-campaigns",
         [&] {
             menu->button(1)->activate();
             twoPlayers()->button(1)->activate();
             slots()->selectSlot(4);
         },
         [] { return dynamic_cast<MultiCampaignScreen*>(top()) != nullptr; }},
        {"tutorials", [&] { menu->button(2)->activate(); }, [] { return dynamic_cast<TutorialsScreen*>(top()) != nullptr; }},
        {"options", [&] { menu->button(3)->activate(); }, [] { return dynamic_cast<OptionsScreen*>(top()) != nullptr; }},
        {"credits", [&] { menu->button(4)->activate(); }, [] { return dynamic_cast<CreditsScreen*>(top()) != nullptr; }},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        s.reach();
        ASSERT_TRUE(s.there()) << "not reached";
        WindowEdges::expectWholeInside(screen(), game, "edges-" + shot(s.name));
        // A campaign list shows each row's description in turn, the longest among them.
        if (auto* setup = dynamic_cast<CampaignSetupScreen*>(top()))
            for (size_t row = 1; row < setup->rows().size(); ++row) {
                SCOPED_TRACE(row);
                setup->showDescription(*setup->rows()[row]);
                WindowEdges::expectWholeInside(screen(), game, "edges-" + shot(std::string(s.name) + "-" + std::to_string(row)));
            }
        answerCards(false);
        popToMainMenu();
        frames(1);
    }
}

// Every tutorial hint's card over the main menu, each of its pages in turn, stands whole inside the
// window at either height. Written as
// "screenshots/edges-hint-<topic>-<height>.png" (the first page).
TEST_P(FrontEndShots, EveryHintCardStandsWholeInsideTheWindow)
{
    ASSERT_NE(startAtMainMenu(GetParam()), nullptr);
    for (unsigned topic = 0; topic < TutorialHintsManager::kTopicCount; ++topic) {
        SCOPED_TRACE(topic);
        TutorialHintsManager::instance()->show(topic, false);
        const auto& requests = RUSureDialog::instance()->requests();
        ASSERT_FALSE(requests.empty()) << "no card";
        auto* card = dynamic_cast<PagedTextCard*>(requests.front().card.get());
        ASSERT_NE(card, nullptr);
        for (size_t page = 0; page < card->pageCount(); ++page) {
            SCOPED_TRACE(page);
            if (page > 0)
                card->nextPage();
            WindowEdges::expectWholeInside(screen(), game, page == 0 ? "edges-" + shot("hint-" + std::to_string(topic)) : "", 1,
                                           WindowEdges::Check::BoxesOnly);
        }
        answerCards(true);
    }
}

// Every message the game may put on a card, its names and figures filled in with long ones, stands
// whole inside the window over the main menu at either height with both buttons. The longest is
// written as "screenshots/edges-message-<height>.png".
TEST_P(FrontEndShots, EveryMessageCardStandsWholeInsideTheWindow)
{
    ASSERT_NE(startAtMainMenu(GetParam()), nullptr);
    int shown = 0;
    size_t longest = 0;
    for (uint32_t id = 0; id < 256; ++id) {
        const wchar_t* format = TextsManager::instance()->text(GameData::kMessages, id);
        if (!format || !*format)
            continue;
        std::wstring text = format;
        for (const auto& [conversion, filled] : {std::pair{L"%ls", L"Mitanni of the Two Rivers"}, std::pair{L"%d", L"60000"}})
            for (size_t at = text.find(conversion); at != std::wstring::npos; at = text.find(conversion, at))
                text.replace(at, std::wcslen(conversion), filled);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        RUSureDialog::instance()->showCard({.text = text, .buttons = RUSureDialogRequest::OkAndCancel});
        WindowEdges::expectWholeInside(screen(), game, text.size() > longest ? "edges-" + shot("message") : "", 1,
                                       WindowEdges::Check::BoxesOnly);
        longest = std::max(longest, text.size());
        answerCards(false);
        ++shown;
    }
    EXPECT_GE(shown, 100) << "the game's messages";
}
