// The way into the game in the engine's window: the logos' phases, the main menu and the two-player
// screen's buttons, the save slots' flow over a fixture "settings.sav" (a damaged one told), and the
// campaign set-up screens and the slots refusing a campaign whose map is missing by its name; the
// main menu's focus always marked, and Space refused by the question that deletes a saved game; a
// second copy of the game told at the main menu, its hints kept at once and its slots read again.
#include "engine/files/FolderLock.h"
#include "engine/platform/Display.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CampaignSetupScreens.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/ScreenRenders.h"
#include "game/screens/SingleBattleScreen.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/screens/TutorialsScreen.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/ShapeSite.h"
#include "tests/game/screens/FrontEndFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/SavesPeer.h"

#include <algorithm>
#include <utility>
#include <optional>
#include <vector>

using namespace FrontEndTest;

namespace {

using Slot = GameModeSettings::Slot;

// A used slot's row on the slot screen: its label and campaign, its year, and "(Autosave)" (none of
// these slots is a copy saved by hand).
std::wstring usedRow(const GameServices& services, uint8_t slot, uint8_t label, uint8_t campaign)
{
    const TextsManager* texts = TextsManager::instance();
    std::wstring row = std::wstring(texts->labelText(label)) + L": " + texts->campaignTitle(campaign);
    if (const std::optional<int> year = SlotSelectionScreen::slotYear(services, slot))
        row += L", " + std::to_wstring(*year) + L" B.C.";
    return row + L" (" + texts->uiText(TextId::Ui::Autosave) + L")";
}

Slot usedSlot(int campaignId, int mode)
{
    Slot slot;
    slot.campaignId = campaignId;
    slot.campaignMode = mode;
    slot.record.year = 321;
    // Two players lead different nations.
    if (mode == 3)
        slot.humans[1] = 1;
    return slot;
}

size_t cardsQueued()
{
    return RUSureDialog::instance()->requests().size();
}

std::wstring chooseSavedGameText()
{
    wchar_t text[256];
    TextsManager::instance()->formatMessage(text, 256, TextId::Message::ChooseSavedGame);
    return text;
}

std::wstring frontCardText()
{
    const auto& requests = RUSureDialog::instance()->requests();
    const auto* card = requests.empty() ? nullptr : dynamic_cast<const BasicTextCard*>(requests.front().card.get());
    return card ? card->text() : L"";
}

// The mouse to a pixel of the window, as the X server moves it; frames run until the game sees it.
void pointAtPixel(TestSupport::Screen& screen, Kestra::IGame& game, int x, int y)
{
    SDL_WarpMouseInWindow(Kestra::Platform::display().window(), x, y);
    SdlEvents::push(SdlEvents::motion(x, y));
    const LayersManager& layers = *LayersManager::instance();
    const Kestra::Vec2 wanted = {layers.toCameraX(x - 512), layers.toCameraY(y - 384)};
    const GInputManager& input = *GInputManager::instance();
    screen.run(game, 1);
    for (int pass = 0; pass < 200 && !(input.pointerPosition == wanted); ++pass) {
        SDL_Delay(10);
        screen.run(game, 1);
    }
    ASSERT_TRUE(input.pointerPosition == wanted) << "the mouse did not reach (" << x << ", " << y << ")";
}

// The mean lightness (r + g + b) of the band along the top edge of a button's face (or a list
// row's banner), where the focus mark draws its white frame over the face's dark rim.
double rimLightness(const TestSupport::Frame& frame, const SpriteHandle& face)
{
    const LayersManager& layers = *LayersManager::instance();
    const int left = layers.toPixelsX(face.x() - layers.leftEdge());
    const int right = layers.toPixelsX(face.x() + face.width() - layers.leftEdge());
    const int top = layers.toPixelsY(face.y() - layers.topEdge());
    double sum = 0;
    int count = 0;
    for (int y = top + 1; y <= top + 2; ++y)
        for (int x = left + 16; x <= right - 16; ++x) {
            const TestSupport::Rgb p = frame.at(x, y);
            sum += p.r + p.g + p.b;
            ++count;
        }
    return count ? sum / count : 0.0;
}

double rimLightness(const TestSupport::Frame& frame, const MenuButton& button)
{
    return rimLightness(frame, *button.face());
}

// The one main-menu button drawn with the focus mark, -1 when none or more than one stands out.
int markedButton(const TestSupport::Frame& frame, const MainMenuScreen& menu)
{
    std::vector<double> light;
    for (int i = 0; i < MainMenuScreen::kButtonCount; ++i)
        light.push_back(rimLightness(frame, *menu.button(i)));
    const auto brightest = std::max_element(light.begin(), light.end());
    for (size_t i = 0; i < light.size(); ++i)
        if (int(i) != brightest - light.begin() && *brightest - light[i] < 30.0)
            return -1;
    return int(brightest - light.begin());
}

// A frame drawn and presented: what the test has just opened (a card, a screen) is on the screen
// before the player's next key or click, which a card or screen shown later would not take.
void showWhatIsThere(TestSupport::Screen& screen, Kestra::IGame& game)
{
    screen.run(game, 1);
}

// Space pressed and let go as the window reports it, over the two frames the game sees it in.
void pressSpace(TestSupport::Screen& screen, Kestra::IGame& game)
{
    showWhatIsThere(screen, game);
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    screen.run(game, 2);
}

// The pixel at the middle of a sprite of the view.
std::pair<int, int> middleOf(const SpriteHandle& sprite)
{
    const LayersManager& layers = *LayersManager::instance();
    return {layers.toPixelsX(sprite.x() + sprite.width() / 2 - layers.leftEdge()),
            layers.toPixelsY(sprite.y() + sprite.height() / 2 - layers.topEdge())};
}

// A left click where the window's pointer is, as the window reports it, over the frames the game
// sees it in.
void clickHere(TestSupport::Screen& screen, Kestra::IGame& game)
{
    showWhatIsThere(screen, game);
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    SdlEvents::push(SdlEvents::button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    screen.run(game, 3);
}

// A key pressed and let go as the window reports it.
void pressKeyOf(TestSupport::Screen& screen, Kestra::IGame& game, SDL_Scancode code)
{
    showWhatIsThere(screen, game);
    SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, code));
    SdlEvents::push(SdlEvents::key(SDL_KEYUP, code));
    screen.run(game, 2);
}

// The slots drawn marked (by the focus's light frame or the chosen slot's green), found by the
// band along the top of each slot's face against the middle one of the six, as a player sees them.
std::vector<int> slotsDrawnMarked(const TestSupport::Frame& frame, const SlotSelectionScreen& slots)
{
    std::vector<double> light, green;
    const LayersManager& layers = *LayersManager::instance();
    for (int i = 0; i < SlotSelectionScreen::kSlotCount; ++i) {
        const SpriteHandle& face = *slots.button(i)->face();
        const int left = layers.toPixelsX(face.x() - layers.leftEdge());
        const int right = layers.toPixelsX(face.x() + face.width() - layers.leftEdge());
        const int top = layers.toPixelsY(face.y() - layers.topEdge());
        double sum = 0, greener = 0;
        int count = 0;
        for (int y = top + 1; y <= top + 2; ++y)
            for (int x = left + 16; x <= right - 16; ++x) {
                const TestSupport::Rgb p = frame.at(x, y);
                sum += p.r + p.g + p.b;
                greener += p.g - (p.r + p.b) / 2.0;
                ++count;
            }
        light.push_back(sum / count);
        green.push_back(greener / count);
    }
    auto middle = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return (values[2] + values[3]) / 2;
    };
    const double usualLight = middle(light), usualGreen = middle(green);
    std::vector<int> marked;
    for (int i = 0; i < SlotSelectionScreen::kSlotCount; ++i)
        if (std::abs(light[size_t(i)] - usualLight) > 30.0 || green[size_t(i)] - usualGreen > 8.0)
            marked.push_back(i);
    return marked;
}

// The visible rows of a campaign list drawn highlighted, found by the band along the top of each
// row's banner (where the highlight's light frame lies over the dark rim) against the usual one.
std::vector<int> rowsDrawnHighlighted(const TestSupport::Frame& frame, const CampaignSetupScreen& setup)
{
    std::vector<std::pair<int, double>> light;
    for (size_t i = 0; i < setup.rows().size(); ++i) {
        const CampaignListItem& row = *setup.rows()[i];
        if (!row.isVisible() || !row.banner())
            continue;
        light.emplace_back(int(i), rimLightness(frame, *row.banner()));
    }
    std::vector<double> sorted;
    for (const auto& [row, value] : light)
        sorted.push_back(value);
    std::sort(sorted.begin(), sorted.end());
    const double usual = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    std::vector<int> marked;
    for (const auto& [row, value] : light)
        if (std::abs(value - usual) > 30.0)
            marked.push_back(row);
    return marked;
}

}  // namespace

TEST_F(FrontEnd, TheLogosFadeInTurnAndEachPressSkipsOne)
{
    game.init();
    ASSERT_FALSE(game.initFailed);
    screen().setFrameDelta(16.0f);
    frames(1);
    auto* logo = dynamic_cast<LogoScreen*>(top());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->phase(), LogoScreen::FadeIn);
    // Without input: 1 s in, 2 s held, 1 s out, 1 s dark, one frame per phase change, per logo.
    int count = 1;
    uint8_t lastAlpha = 0;
    while (top() == logo && count < 2000) {
        const int32_t before = logo->phase();
        const uint8_t shownLogo = logo->currentLogo();
        logo->update();
        ++count;
        if (top() != logo)
            break;
        const uint8_t alpha = logo->logo(shownLogo)->material()->colour.a;
        const int32_t now = logo->phase();
        if (now != LogoScreen::FadeIn && now != LogoScreen::FadeOut && now == before) {
            EXPECT_EQ(alpha, lastAlpha) << "phase " << now << " wrote the alpha at frame " << count;
        }
        if (before == LogoScreen::Hold && now == LogoScreen::FadeOut) {
            EXPECT_EQ(alpha, 255) << "the frame entering the fade-out shows the logo whole";
        }
        lastAlpha = logo->logo(logo->currentLogo())->material()->colour.a;
    }
    EXPECT_NEAR(count, 951, 4) << "about 15 s at 16 ms a frame";
    EXPECT_NE(dynamic_cast<MainMenuScreen*>(top()), nullptr);
    EXPECT_EQ(logo->phase(), LogoScreen::Done);
    EXPECT_EQ(GameStateStack::instance()->size(), 2u);
}

// Each logo comes up out of black and goes back into it: the screen has no ground of its own.
TEST_F(FrontEnd, TheLogosStandOnBlack)
{
    game.init();
    ASSERT_FALSE(game.initFailed);
    screen().setFrameDelta(16.0f);
    auto* logo = dynamic_cast<LogoScreen*>(top());
    ASSERT_NE(logo, nullptr);
    // The first logo held, whole.
    TestSupport::Frame frame = frames(1);
    for (int i = 0; i < 200 && logo->phase() != LogoScreen::Hold; ++i)
        frame = frames(1);
    ASSERT_EQ(logo->phase(), LogoScreen::Hold);
    saveShot(frame, "logo-held");
    for (const auto& [x, y] : {std::pair{2, 2}, {frame.width - 3, 2}, {2, frame.height - 3}, {frame.width / 2, 40}})
        EXPECT_TRUE(TestSupport::pixelIs(frame, x, y, {0, 0, 0}, 0)) << TestSupport::saveFailedFrame(frame);
    const TestSupport::Box middle{frame.width / 2 - 40, frame.height / 2 - 40, frame.width / 2 + 40, frame.height / 2 + 40};
    EXPECT_TRUE(frame.boundingBox([](const TestSupport::Rgb& c) { return c.r + c.g + c.b > 60; }, middle))
        << "no logo in the middle " << TestSupport::saveFailedFrame(frame);
}

TEST_F(FrontEnd, APressSkipsOneLogoAndAPressInTheLastDarkPhaseOpensTheMenu)
{
    game.init();
    ASSERT_FALSE(game.initFailed);
    screen().setFrameDelta(16.0f);
    frames(10);
    auto* logo = dynamic_cast<LogoScreen*>(top());
    ASSERT_NE(logo, nullptr);
    ASSERT_EQ(logo->currentLogo(), 0);
    pressKey();
    EXPECT_EQ(logo->currentLogo(), 1) << "one press, one logo";
    EXPECT_EQ(logo->phase(), LogoScreen::Start);
    frames(3);
    EXPECT_EQ(logo->currentLogo(), 1);
    EXPECT_LT(logo->logo(1)->material()->colour.a, 20) << "the second logo fades in from dark";
    pressKey();
    ASSERT_EQ(logo->currentLogo(), 2);
    // Into the last logo's dark phase.
    for (int i = 0; i < 400 && logo->phase() != LogoScreen::Dark; ++i)
        logo->update();
    ASSERT_EQ(logo->phase(), LogoScreen::Dark);
    ASSERT_EQ(top(), logo);
    pressKey();
    EXPECT_NE(dynamic_cast<MainMenuScreen*>(top()), nullptr);
    EXPECT_EQ(logo->phase(), LogoScreen::Done);
}

TEST_F(FrontEnd, TheLayoutConvertsPixelsAndDesignUnitsAtBothHeights)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        screen().renderer().setDisplayMode(1024, height, false);
        LayersManager::instance()->createCamera();
        const LayersManager* layers = LayersManager::instance();
        const float pixel = layers->viewHeight() / float(height);
        EXPECT_NEAR(ScreenLayout::px(1024), layers->viewWidth(), 1e-5);
        EXPECT_NEAR(ScreenLayout::py(float(height)), layers->viewHeight(), 1e-5);
        EXPECT_NEAR(ScreenLayout::dx(480), layers->viewWidth(), 1e-4);
        EXPECT_NEAR(ScreenLayout::dy(320), 600 * pixel, 1e-4) << "320 design units span 600 rows";
        EXPECT_NEAR((ScreenLayout::referenceLine() - layers->topEdge()) / pixel, height == 768 ? 84 : 0, 0.01);
        EXPECT_FLOAT_EQ(ScreenLayout::left(), layers->leftEdge());
        EXPECT_FLOAT_EQ(ScreenLayout::top(), layers->topEdge());
        LayersManager::destroy();
    }
    screen().renderer().setDisplayMode(1024, 768, false);
}

TEST_F(FrontEnd, TheMainMenuButtonsOpenTheirScreensAndExitEndsTheGame)
{
    MainMenuScreen* menu = startAtMainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(BottomMenu::instance()->isUsed(2), false) << "no bottom bar on the main menu";
    // Escape does nothing here.
    Kestra::PointerState pointer{};
    GInputManager::instance()->onKeyDown(12, pointer);
    game.update();
    EXPECT_EQ(top(), menu);

    settings().disableHotSeat();
    menu->button(1)->activate();
    auto* twoPlayers = dynamic_cast<MultiCampaignSelectionScreen*>(top());
    ASSERT_NE(twoPlayers, nullptr);
    EXPECT_TRUE(settings().isHotSeat());
    EXPECT_TRUE(BottomMenu::instance()->isUsed(2));
    twoPlayers->button(1)->activate();
    auto* slots = dynamic_cast<SlotSelectionScreen*>(top());
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots->mode(), 3);
    EXPECT_EQ(settings().campaignMode(), 3);
    EXPECT_TRUE(settings().isHotSeat()) << "mode 3 leaves hot seat on";
    popTopScreen(*GameStateStack::instance());
    // Escape on the two-player screen goes back, hot seat still on.
    GInputManager::instance()->onKeyDown(12, pointer);
    game.update();
    EXPECT_EQ(top(), menu);
    EXPECT_TRUE(settings().isHotSeat());

    menu->button(0)->activate();
    slots = dynamic_cast<SlotSelectionScreen*>(top());
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots->mode(), 1);
    EXPECT_FALSE(settings().isHotSeat()) << "the campaign's slots turn hot seat off";
    popTopScreen(*GameStateStack::instance());
    ASSERT_EQ(top(), menu);

    // Tutorials, options (from the menu) and credits; the two-player screen's single battle.
    menu->button(2)->activate();
    EXPECT_NE(dynamic_cast<TutorialsScreen*>(top()), nullptr);
    popTopScreen(*GameStateStack::instance());
    menu->button(3)->activate();
    auto* options = dynamic_cast<OptionsScreen*>(top());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->mode(), OptionsScreen::kFromMainMenu);
    popTopScreen(*GameStateStack::instance());
    menu->button(4)->activate();
    EXPECT_NE(dynamic_cast<CreditsScreen*>(top()), nullptr);
    popTopScreen(*GameStateStack::instance());
    menu->button(1)->activate();
    twoPlayers = dynamic_cast<MultiCampaignSelectionScreen*>(top());
    ASSERT_NE(twoPlayers, nullptr);
    twoPlayers->button(0)->activate();
    EXPECT_NE(dynamic_cast<SingleBattleScreen*>(top()), nullptr);
    EXPECT_EQ(settings().sessionKind(), 2);
    popTopScreen(*GameStateStack::instance());
    popTopScreen(*GameStateStack::instance());
    ASSERT_EQ(top(), menu);

    menu->button(5)->activate();
    EXPECT_FALSE(game.isRunning());
    EXPECT_EQ(game.getExitCode(), 0);
}

TEST_F(FrontEnd, TheMainMenuAlwaysMarksTheButtonEnterChooses)
{
    MainMenuScreen* menu = startAtMainMenu();
    ASSERT_NE(menu, nullptr);
    // Away from every button: Campaign, the focus the menu starts with, shows its mark.
    pointAtPixel(screen(), game, 100, 700);
    TestSupport::Frame frame = frames(3);
    EXPECT_EQ(markedButton(frame, *menu), 0) << "at the start " << TestSupport::saveFailedFrame(frame);

    // The pointer rests on Exit, then leaves the buttons: Exit keeps its mark, and Enter takes it.
    const SpriteHandle& exit = *menu->button(5)->face();
    const LayersManager& layers = *LayersManager::instance();
    pointAtPixel(screen(), game, layers.toPixelsX(exit.x() + exit.width() / 2 - layers.leftEdge()),
                 layers.toPixelsY(exit.y() + exit.height() / 2 - layers.topEdge()));
    frames(3);
    pointAtPixel(screen(), game, 100, 700);
    frame = frames(3);
    EXPECT_EQ(markedButton(frame, *menu), 5) << "after the pointer left Exit " << TestSupport::saveFailedFrame(frame);
    pressKey();
    EXPECT_FALSE(game.isRunning()) << "Enter chose the marked button";
}

// The main menu's buttons are solid: drawn over a white sheet laid on the skyline, every pixel
// inside each button's face is the one drawn over the skyline itself.
TEST_F(FrontEnd, TheMainMenuButtonsHideTheBackdropBehindThem)
{
    MainMenuScreen* menu = startAtMainMenu();
    ASSERT_NE(menu, nullptr);
    pointAtPixel(screen(), game, 100, 700);
    frames(2);
    LayersManager& layers = *LayersManager::instance();
    ASSERT_NE(layers.background(), nullptr);
    const auto render = [&] { return screen().run([&] { game.render(); }, 1); };
    const TestSupport::Frame overSkyline = render();
    SpriteHandle white(layers.leftEdge(), layers.topEdge(), layers.rightEdge() - layers.leftEdge(),
                       layers.bottomEdge() - layers.topEdge());
    Toolkit::setColour(white, 255, 255, 255, 255);
    layers.background()->addChild(white.node());
    const TestSupport::Frame overWhite = render();
    layers.background()->removeChild(white.node());
    saveShot(overWhite, "main-menu-over-white");
    for (int i = 0; i < MainMenuScreen::kButtonCount; ++i) {
        const SpriteHandle& face = *menu->button(i)->face();
        int most = 0;
        TestSupport::Box at{};
        for (int y = layers.toPixelsY(face.y() - layers.topEdge()) + 3;
             y < layers.toPixelsY(face.y() + face.height() - layers.topEdge()) - 3; ++y)
            for (int x = layers.toPixelsX(face.x() - layers.leftEdge()) + 3;
                 x < layers.toPixelsX(face.x() + face.width() - layers.leftEdge()) - 3; ++x) {
                const TestSupport::Rgb p = overSkyline.at(x, y), q = overWhite.at(x, y);
                const int difference = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
                if (difference > most)
                    most = difference, at = {x, y, x, y};
            }
        EXPECT_LE(most, 1) << "button " << i << " lets what lies behind it show, most at " << at << " "
                           << TestSupport::saveFailedFrame(overWhite);
    }
}

// Slot 1 of a fixture, activated once or twice, on the slot screen of each mode.
TEST_F(FrontEnd, TheSlotFlowTable)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    enum Kind { Empty, Used, OtherMode, Damaged };
    const struct {
        int mode;
        Kind kind;
        int activations;
        const char* pushed;  // "" none, "large", "multi", "map"
        bool card;
    } cases[] = {
        {1, Empty, 1, "large", false},    {3, Empty, 1, "multi", false},
        {1, Used, 1, "", false},          {3, Used, 1, "", false},
        // A continued game starts its turn with the intro card.
        {1, Used, 2, "map", true},        {3, Used, 2, "map", true},
        // A game of the other list is not opened here: a card says where it opens.
        {1, OtherMode, 1, "", false},     {1, OtherMode, 2, "", true},
        {3, OtherMode, 2, "", true},      {1, Damaged, 1, "", false},
        {1, Damaged, 2, "", true},        {3, Damaged, 2, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.kind << " activations " << c.activations);
        popToMainMenu();
        const int ownCampaign = c.mode == 1 ? 28 : 10;
        Slot slot;
        if (c.kind == Used || c.kind == Damaged)
            slot = usedSlot(ownCampaign, c.mode);
        else if (c.kind == OtherMode)
            slot = usedSlot(c.mode == 1 ? 10 : 28, c.mode == 1 ? 3 : 1);
        settings().setSlot(1, slot);
        fs::remove(SavesManager::instance()->slotPath(1));
        if (c.kind == Used)
            writeSavedGame(1);
        else if (c.kind == OtherMode)
            writeSlotFile(1);
        else if (c.kind == Damaged)
            writeSlotFile(1, SavesManager::kSlotSize / 2);
        settings().setLoadingSave(false);
        settings().setCurrentSlot(5);
        settings().setCampaignId(0);
        settings().setYear(0);
        // The two-player screen turns hot seat on before its slots.
        c.mode == 3 ? settings().enableHotSeat() : settings().disableHotSeat();
        const size_t cardsBefore = cardsQueued();

        auto* slots = new SlotSelectionScreen(services(), c.mode);
        GameStateStack::instance()->push(slots);
        for (int i = 0; i < c.activations; ++i)
            slots->selectSlot(1);
        if (slots->loadState() != 0) {
            EXPECT_EQ(settings().year(), 321) << "the slot's settings are loaded";
        }
        if (top() == slots) {
            frames(1);
            if (top() == slots && slots->loadState() != 0) {
                EXPECT_EQ(BusyStateNotifier::instance()->state, BusyStateNotifier::Picture);
                EXPECT_STREQ(BusyStateNotifier::instance()->text->text().c_str(), L"Loading...");
                EXPECT_EQ(slots->loadState(), SlotSelectionScreen::Starting) << "drawn one frame before the push";
                frames(1);
            }
        }
        const std::string pushed = dynamic_cast<LargeCampaignScreen*>(top())  ? "large"
                                   : dynamic_cast<MultiCampaignScreen*>(top()) ? "multi"
                                   : dynamic_cast<CampaignMapScreen*>(top())   ? "map"
                                                                               : "";
        EXPECT_EQ(pushed, c.pushed);
        const std::wstring card = frontCardText();
        EXPECT_EQ(cardsQueued() > cardsBefore, c.card) << std::string(card.begin(), card.end());
        if (pushed == "large" || pushed == "multi") {
            EXPECT_FALSE(settings().isLoadingSave());
            EXPECT_EQ(settings().currentSlot(), 1);
            EXPECT_EQ(settings().campaignId(), 0) << "the id is the set-up screen's";
        } else if (pushed == "map") {
            EXPECT_TRUE(settings().isLoadingSave());
            EXPECT_EQ(settings().currentSlot(), 1);
            EXPECT_EQ(settings().campaignId(), ownCampaign);
            EXPECT_EQ(settings().sessionKind(), 0);
            // Back on the slot screen nothing starts again, and the banner is gone.
            popTopScreen(*GameStateStack::instance());
            frames(3);
            EXPECT_EQ(top(), slots);
            EXPECT_EQ(slots->loadState(), 0);
            EXPECT_FALSE(BusyStateNotifier::instance()->blocksInput());
        } else {
            EXPECT_EQ(top(), slots);
            EXPECT_EQ(slots->loadState(), 0);
            EXPECT_EQ(settings().currentSlot(), 5);
        }
        if (top() == slots && c.kind != Empty && pushed.empty()) {
            EXPECT_EQ(slots->markedSlot(), 1);
        }
        answerCards(true);
    }
}

// Slot 0, the one marked when the screen opens, holding a two-player game in the one-player list:
// the first click chooses it, the second tells where it opens, and Details describes it.
TEST_F(FrontEnd, ATwoPlayerGameInTheOnePlayerListSaysWhereItOpens)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    settings().setSlot(0, usedSlot(10, 3));
    writeSlotFile(0);
    auto* slots = new SlotSelectionScreen(services(), 1);
    GameStateStack::instance()->push(slots);
    slots->selectSlot(0);
    EXPECT_EQ(top(), slots);
    EXPECT_EQ(slots->markedSlot(), 0);
    EXPECT_EQ(cardsQueued(), 0u) << "the first click only chooses it";
    slots->selectSlot(0);
    EXPECT_EQ(top(), slots);
    EXPECT_EQ(slots->markedSlot(), 0);
    ASSERT_EQ(cardsQueued(), 1u) << "a card says where the game opens";
    wchar_t where[256];
    TextsManager::instance()->formatMessage(where, 256, TextId::Message::OpensWithTwoPlayers);
    EXPECT_EQ(frontCardText(), where);
    answerCards(true);
    slots->showSlotInfo();
    ASSERT_EQ(cardsQueued(), 1u);
    EXPECT_EQ(frontCardText().rfind(TextsManager::instance()->campaignTitle(10), 0), 0u) << "its description";
    answerCards(true);
    // The same game in the two-player list opens.
    popToMainMenu();
    settings().enableHotSeat();
    auto* twoPlayers = new SlotSelectionScreen(services(), 3);
    GameStateStack::instance()->push(twoPlayers);
    twoPlayers->selectSlot(0);
    EXPECT_EQ(twoPlayers->loadState(), SlotSelectionScreen::Idle);
    twoPlayers->selectSlot(0);
    EXPECT_EQ(twoPlayers->loadState(), SlotSelectionScreen::NoticeShown);
    EXPECT_EQ(cardsQueued(), 0u);
}

// A slot screen opens on a saved game when there is one of its mode: the one last played or saved,
// else the first; Details then describes it rather than asking for a choice.
TEST_F(FrontEnd, TheSlotScreenOpensOnTheGameLastPlayedElseTheFirstSavedGameOfItsMode)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    const struct {
        const char* what;
        std::vector<std::pair<uint8_t, Slot>> saved;
        uint8_t current;
        uint8_t marked;
    } cases[] = {
        {"the first slot empty", {{3, usedSlot(9, 1)}}, GameModeSettings::kNoSlot, 3},
        {"the game last played", {{1, usedSlot(28, 1)}, {4, usedSlot(9, 1)}}, 4, 4},
        {"the current slot emptied", {{2, usedSlot(9, 1)}}, 5, 2},
        {"only another mode's game", {{2, usedSlot(10, 3)}}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        popToMainMenu();
        for (uint8_t slot = 0; slot < GameModeSettings::kSlotCount; ++slot)
            settings().clearSlot(slot);
        for (const auto& [slot, described] : c.saved) {
            settings().setSlot(slot, described);
            writeSlotFile(slot);
        }
        ASSERT_TRUE(SavesManager::instance()->saveSettings());
        settings().setCurrentSlot(c.current);
        auto* slots = new SlotSelectionScreen(services(), 1);
        GameStateStack::instance()->push(slots);
        EXPECT_EQ(slots->markedSlot(), c.marked);
        slots->showSlotInfo();
        ASSERT_EQ(cardsQueued(), 1u);
        const int id = settings().slotCampaignId(c.marked);
        if (settings().slotCampaignMode(c.marked) == 1)
            EXPECT_EQ(frontCardText().rfind(TextsManager::instance()->campaignTitle(uint8_t(id)), 0), 0u)
                << "Details describes the slot drawn marked";
        else
            EXPECT_EQ(frontCardText(), chooseSavedGameText());
        answerCards(true);
    }
}

TEST_F(FrontEnd, DetailsAndDeleteTakeOnlyTheMarkedUsedSlotAndDeleteRewritesTheFile)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    settings().setSlot(0, usedSlot(28, 1));
    Slot fifthTurn = usedSlot(10, 3);
    fifthTurn.record.year = 4;
    settings().setSlot(2, fifthTurn);
    writeSlotFile(0);
    writeSlotFile(2);
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    auto* slots = new SlotSelectionScreen(services(), 1);
    GameStateStack::instance()->push(slots);
    EXPECT_EQ(slots->markedSlot(), 0) << "the selected slot is marked at entry";
    EXPECT_EQ(SlotSelectionScreen::slotText(services(), 0), usedRow(services(), 0, 41, 28));
    EXPECT_EQ(SlotSelectionScreen::slotText(services(), 2), usedRow(services(), 2, 40, 10));
    EXPECT_EQ(SlotSelectionScreen::slotText(services(), 1), TextsManager::instance()->uiText(TextId::Ui::EmptySlot));

    // Details and delete take the slot marked at entry: its description, and the question.
    slots->showSlotInfo();
    slots->requestDelete();
    ASSERT_EQ(cardsQueued(), 2u);
    EXPECT_EQ(frontCardText().rfind(TextsManager::instance()->campaignTitle(28), 0), 0u) << "slot 0's description";
    pressKey();
    ASSERT_EQ(cardsQueued(), 1u);
    wchar_t deleteQuestion[256];
    TextsManager::instance()->formatMessage(deleteQuestion, 256, TextId::Message::DeleteSavedGame);
    EXPECT_EQ(frontCardText(), std::wstring(deleteQuestion) + L"\n" + SlotSelectionScreen::slotText(services(), 0))
        << "the question does not name the game it deletes";
    answerCards(false);
    EXPECT_EQ(settings().slotCampaignId(0), 28);
    // Another used slot, chosen by one activation.
    slots->selectSlot(2);
    EXPECT_EQ(slots->markedSlot(), 2);
    slots->showSlotInfo();
    ASSERT_EQ(cardsQueued(), 1u);
    const std::wstring info = frontCardText();
    EXPECT_EQ(info.rfind(TextsManager::instance()->campaignTitle(10), 0), 0u) << "the campaign's title first";
    EXPECT_NE(info.find(TextsManager::instance()->labelText(4)), std::wstring::npos) << "two players' line";
    EXPECT_NE(info.find(TextsManager::instance()->slotDifficultyText(2)), std::wstring::npos) << "the difficulty";
    EXPECT_NE(info.find(L"Turn 5, 696 B.C."), std::wstring::npos) << "the turn and its year (UAssyria starts in 700)";
    // Space answers a card as Enter does.
    pressSpace(screen(), game);
    EXPECT_EQ(cardsQueued(), 0u) << "Space answered the details";

    // Delete: the question, which Space does not answer; Cancel keeps the slot, OK empties it
    // and rewrites the file.
    slots->requestDelete();
    ASSERT_EQ(cardsQueued(), 1u);
    wchar_t question[256];
    TextsManager::instance()->formatMessage(question, 256, 15);
    EXPECT_EQ(frontCardText(), std::wstring(question) + L"\n" + SlotSelectionScreen::slotText(services(), 2));
    pressSpace(screen(), game);
    EXPECT_EQ(settings().slotCampaignId(2), 10) << "Space deleted the saved game";
    EXPECT_EQ(cardsQueued(), 1u) << "the question is still up";
    answerCards(false);
    EXPECT_EQ(settings().slotCampaignId(2), 10);
    slots->requestDelete();
    answerCards(true);
    EXPECT_EQ(settings().slotCampaignId(2), 31);
    EXPECT_STREQ(slots->button(2)->caption()->text().c_str(), TextsManager::instance()->uiText(TextId::Ui::EmptySlot));
    EXPECT_EQ(slots->markedSlot(), 2) << "the marker stays";
    // The slot file is kept aside, where no rebuild of the list finds it again.
    EXPECT_FALSE(fs::exists(SavesManager::instance()->slotPath(2)));
    EXPECT_TRUE(fs::exists(SavesManager::instance()->slotPath(2) + ".bak")) << "the slot file is kept";
    settings().setSlot(2, usedSlot(3, 1));
    SavesManager::instance()->loadSettings();
    EXPECT_EQ(settings().slotCampaignId(2), 31) << "the file was rewritten";
    EXPECT_EQ(settings().slotCampaignId(0), 28);
    // Details and delete of the now empty slot ask for a saved game too.
    slots->showSlotInfo();
    slots->requestDelete();
    EXPECT_EQ(cardsQueued(), 2u);
    EXPECT_EQ(frontCardText(), chooseSavedGameText());
}

// While every slot is empty, Details and Delete, with nothing to act on, are drawn greyed and take
// no click; once a slot holds a game they are lit and act on it, and deleting the last game greys
// them again. Back stays lit throughout.
TEST_F(FrontEnd, DetailsAndDeleteAreGreyedAndTakeNoClickWhileEverySlotIsEmpty)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    const BottomMenu& bar = *BottomMenu::instance();
    const LayersManager& layers = *LayersManager::instance();
    // The mean lightness of a bar button's face inside its rim, left of its caption, as drawn.
    const auto faceLight = [&](const TestSupport::Frame& frame, int slot) {
        const TexButton& button = *bar.button(slot);
        const int left = layers.toPixelsX(button.x() - layers.leftEdge()) + 8;
        const int top = layers.toPixelsY(button.y() - layers.topEdge()) + 8;
        const int right = left + 24, bottom = top + 12;
        double sum = 0;
        int count = 0;
        for (int y = top; y < bottom; y += 2)
            for (int x = left; x < right; x += 2) {
                const TestSupport::Rgb c = frame.at(x, y);
                sum += c.r + c.g + c.b;
                ++count;
            }
        return count ? sum / count : 0.0;
    };
    const auto clickBar = [&](int slot) {
        const TexButton& button = *bar.button(slot);
        pointAtPixel(screen(), game, layers.toPixelsX(button.x() + button.width() / 2 - layers.leftEdge()),
                     layers.toPixelsY(button.y() + button.height() / 2 - layers.topEdge()));
        clickHere(screen(), game);
    };
    const auto expectCommands = [&](bool lit, const char* when) {
        // The pointer off the bar, whose button under it it would light.
        pointAtPixel(screen(), game, 60, 740);
        const TestSupport::Frame frame = frames(2);
        const double back = faceLight(frame, 2);
        for (int slot : {0, 1}) {
            if (lit)
                EXPECT_NEAR(faceLight(frame, slot), back, 40.0) << when << ": button " << slot + 1 << " greyed "
                                                                << TestSupport::saveFailedFrame(frame);
            else
                EXPECT_LT(faceLight(frame, slot), back - 60.0) << when << ": button " << slot + 1 << " lit "
                                                               << TestSupport::saveFailedFrame(frame);
        }
    };

    GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
    expectCommands(false, "every slot empty");
    clickBar(0);
    clickBar(1);
    EXPECT_EQ(cardsQueued(), 0u) << "a greyed Details or Delete answered the click";

    popToMainMenu();
    settings().setSlot(0, usedSlot(28, 1));
    writeSlotFile(0);
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
    expectCommands(true, "a saved game in slot 0");
    clickBar(0);
    ASSERT_EQ(cardsQueued(), 1u) << "Details described no game";
    EXPECT_EQ(frontCardText().rfind(TextsManager::instance()->campaignTitle(28), 0), 0u);
    answerCards(true);
    clickBar(1);
    ASSERT_EQ(cardsQueued(), 1u) << "Delete asked nothing";
    answerCards(true);
    ASSERT_EQ(settings().slotCampaignId(0), 31) << "the game was not deleted";
    expectCommands(false, "the last game deleted");
}

// The slot drawn marked is the one Details and Delete take and a second activation plays, by the
// mouse and by the keys: when the screen opens, after one activation, after another slot is chosen,
// after the pointer has passed over other slots, and when the screen comes back from a campaign
// map. One activation of a used slot only chooses it, even of the slot marked from the start.
TEST_F(FrontEnd, TheSlotDrawnMarkedIsTheOneDetailsDeleteAndASecondActivationTake)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    settings().setSlot(0, usedSlot(28, 1));
    writeSavedGame(0);
    settings().setSlot(2, usedSlot(3, 1));
    writeSlotFile(2);
    const std::wstring firstSteps = TextsManager::instance()->campaignTitle(28);
    const std::wstring third = TextsManager::instance()->campaignTitle(3);
    wchar_t question[256];
    TextsManager::instance()->formatMessage(question, 256, TextId::Message::DeleteSavedGame);
    const LayersManager& layers = *LayersManager::instance();
    const int awayX = layers.toPixelsX(layers.designX(20)), awayY = 700;

    enum By { Mouse, Keys };
    for (By by : {Mouse, Keys}) {
        SCOPED_TRACE(by == Mouse ? "by the mouse" : "by the keys");
        popToMainMenu();
        settings().disableHotSeat();
        pointAtPixel(screen(), game, awayX, awayY);
        auto* slots = new SlotSelectionScreen(services(), 1);
        GameStateStack::instance()->push(slots);
        // Details and Delete from the bar, as the player clicks them; their cards are read and
        // answered (Delete's with Cancel).
        auto detailsSay = [&](const std::wstring& opening) {
            const auto [x, y] = middleOf(*BottomMenu::instance()->button(0)->face());
            pointAtPixel(screen(), game, x, y);
            clickHere(screen(), game);
            const std::wstring card = frontCardText();
            EXPECT_EQ(card.rfind(opening, 0), 0u) << "Details: " << std::string(card.begin(), card.end());
            answerCards(true);
        };
        auto deleteAsks = [&] {
            const auto [x, y] = middleOf(*BottomMenu::instance()->button(1)->face());
            pointAtPixel(screen(), game, x, y);
            clickHere(screen(), game);
            const auto* shown = dynamic_cast<const SlotSelectionScreen*>(GameStateStack::instance()->current());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(frontCardText(), std::wstring(question) + L"\n" + SlotSelectionScreen::slotText(services(), shown->markedSlot()));
            answerCards(false);
        };
        auto drawnMarked = [&](const std::string& shotName = "") {
            pointAtPixel(screen(), game, awayX, awayY);
            const TestSupport::Frame frame = frames(2);
            if (!shotName.empty())
                saveShot(frame, shotName + (by == Mouse ? "-mouse" : "-keys"));
            const std::vector<int> marked = slotsDrawnMarked(frame, *slots);
            if (marked.size() != 1)
                ADD_FAILURE() << marked.size() << " slots drawn marked " << TestSupport::saveFailedFrame(frame);
            return marked.size() == 1 ? marked[0] : -1;
        };
        // A slot activated as the player does: clicked, or reached by Up and Down and chosen by Enter.
        auto activate = [&](int slot) {
            if (by == Mouse) {
                const auto [x, y] = middleOf(*slots->button(slot)->face());
                pointAtPixel(screen(), game, x, y);
                clickHere(screen(), game);
                return;
            }
            const int focused = slots->group()->focusedIndex();
            for (int i = focused; i < slot; ++i)
                pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
            for (int i = focused; i > slot; --i)
                pressKeyOf(screen(), game, SDL_SCANCODE_UP);
            pressKeyOf(screen(), game, SDL_SCANCODE_RETURN);
        };

        // Opened: slot 0 is drawn marked and is the one Details and Delete take.
        EXPECT_EQ(drawnMarked("slots-opened"), 0) << "when the screen opens";
        detailsSay(firstSteps);
        deleteAsks();
        EXPECT_EQ(settings().slotCampaignId(0), 28);
        // One activation of it chooses it and plays nothing; the second plays it.
        activate(0);
        EXPECT_EQ(top(), slots);
        EXPECT_EQ(slots->loadState(), SlotSelectionScreen::Idle) << "one activation played the slot marked at the start";
        EXPECT_EQ(drawnMarked(), 0);
        detailsSay(firstSteps);
        activate(0);
        frames(2);
        ASSERT_NE(dynamic_cast<CampaignMapScreen*>(top()), nullptr) << "the second activation plays it";
        // Back from the map (as when it refuses its files): the slot played is still drawn marked
        // and taken by Details, and a single activation does not play it again.
        popTopScreen(*GameStateStack::instance());
        answerCards(true);
        ASSERT_EQ(top(), slots);
        EXPECT_EQ(drawnMarked(), 0) << "back from the map";
        detailsSay(firstSteps);
        activate(0);
        EXPECT_EQ(top(), slots);
        EXPECT_EQ(slots->loadState(), SlotSelectionScreen::Idle);

        // Another used slot: the first activation moves the mark there, and Details follows it,
        // also after the pointer has passed over other slots.
        activate(2);
        EXPECT_EQ(slots->loadState(), SlotSelectionScreen::Idle);
        EXPECT_EQ(drawnMarked("slots-another-chosen"), 2);
        detailsSay(third);
        const auto [x4, y4] = middleOf(*slots->button(4)->face());
        pointAtPixel(screen(), game, x4, y4);
        frames(2);
        EXPECT_EQ(drawnMarked(), 2) << "after the pointer rested on slot 4";
        detailsSay(third);
        answerCards(true);
    }
}

// The keys act on the slot drawn marked: Enter takes it wherever the pointer rests (a pointer left
// over an empty slot does not start a new campaign there), and Up and Down move the mark itself,
// so that one slot is drawn marked, not the mark and a second highlight beside it.
TEST_F(FrontEnd, TheKeysAndEnterTakeTheSlotDrawnMarkedWhereverThePointerRests)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    settings().setSlot(2, usedSlot(28, 1));
    writeSavedGame(2);
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    // The pointer rests over the empty slot 1, as it may after the main menu's button.
    auto* slots = new SlotSelectionScreen(services(), 1);
    GameStateStack::instance()->push(slots);
    const auto [x1, y1] = middleOf(*slots->button(1)->face());
    pointAtPixel(screen(), game, x1, y1);
    frames(2);
    ASSERT_EQ(slots->markedSlot(), 2) << "the game last played is drawn marked";

    // Enter twice: the game of the slot drawn marked is continued.
    pressKeyOf(screen(), game, SDL_SCANCODE_RETURN);
    EXPECT_EQ(top(), slots) << "Enter opened a new campaign in the slot under the pointer";
    EXPECT_EQ(slots->markedSlot(), 2);
    if (top() != slots)
        return;
    pressKeyOf(screen(), game, SDL_SCANCODE_RETURN);
    frames(2);
    ASSERT_NE(dynamic_cast<CampaignMapScreen*>(top()), nullptr) << "the second Enter plays the slot drawn marked";
    EXPECT_EQ(settings().currentSlot(), 2);
    popTopScreen(*GameStateStack::instance());
    answerCards(true);
    ASSERT_EQ(top(), slots);

    // Down, with the pointer off the slots and left there: the mark itself moves, alone.
    const LayersManager& layers = *LayersManager::instance();
    pointAtPixel(screen(), game, layers.toPixelsX(layers.designX(20)), 700);
    frames(2);
    pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
    const TestSupport::Frame frame = frames(2);
    const std::vector<int> marked = slotsDrawnMarked(frame, *slots);
    EXPECT_EQ(marked, std::vector<int>{3}) << TestSupport::saveFailedFrame(frame);
    EXPECT_EQ(slots->markedSlot(), 3);
    // Enter on that empty slot opens the set-up of a new campaign in it.
    pressKeyOf(screen(), game, SDL_SCANCODE_RETURN);
    EXPECT_NE(dynamic_cast<LargeCampaignScreen*>(top()), nullptr);
    EXPECT_EQ(settings().currentSlot(), 3);
}

TEST_F(FrontEnd, DeletingASlotAnotherCopyChangedSinceItWasShownDeletesNothingAndShowsTheRowAfresh)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    const Slot shown = usedSlot(28, 1);
    settings().setSlot(2, shown);
    writeSlotFile(2);
    ASSERT_TRUE(SavesManager::instance()->saveSettings());
    auto* slots = new SlotSelectionScreen(services(), 1);
    GameStateStack::instance()->push(slots);
    slots->selectSlot(2);
    answerCards(true);
    ASSERT_EQ(slots->markedSlot(), 2);

    // Meanwhile another copy of the game saves there: the list on disk says so.
    Slot theirs = shown;
    theirs.record.year = 400;
    settings().setSlot(2, theirs);
    const std::vector<uint8_t> list = settings().record();
    settings().setSlot(2, shown);
    {
        std::ofstream out(SavesManager::instance()->settingsPath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(list.data()), std::streamsize(list.size()));
    }

    TestSupport::LogCapture log;
    slots->requestDelete();
    // Enter answers the question once; the card that follows stays up.
    Kestra::PointerState pointer{};
    GInputManager::instance()->onKeyDown(11, pointer);
    game.update();
    ASSERT_EQ(cardsQueued(), 1u);
    wchar_t refused[256];
    TextsManager::instance()->formatMessage(refused, 256, TextId::Message::DeleteSlotChanged, 3);
    EXPECT_EQ(frontCardText(), refused);
    EXPECT_EQ(settings().slot(2), theirs) << "the row shows the game that is there";
    EXPECT_EQ(slots->button(2)->caption()->text(), SlotSelectionScreen::slotText(services(), 2));
    EXPECT_TRUE(fs::exists(SavesManager::instance()->slotPath(2))) << "nothing deleted";
}

// The campaign lists by keys, with the pointer resting over the first row: Down and Up step the
// row drawn highlighted and the description with it, Enter starts the row drawn highlighted, and
// past the list's end the keys reach the two-player check boxes, where Enter ticks one.
TEST_F(FrontEnd, TheKeysStepTheCampaignListAndReachTheCheckBoxes)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    for (int mode : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        popToMainMenu();
        settings().enableHotSeat();
        settings().setCurrentSlot(3);
        CampaignSetupScreen* setup = mode == 1 ? static_cast<CampaignSetupScreen*>(new LargeCampaignScreen(services()))
                                               : new MultiCampaignScreen(services());
        GameStateStack::instance()->push(setup);
        const auto [x0, y0] = middleOf(*setup->rows()[0]->banner());
        pointAtPixel(screen(), game, x0, y0);
        frames(2);
        auto campaignOf = [&](size_t row) { return setup->rows()[row]->campaignId(); };
        auto described = [&](size_t row) {
            const wchar_t* text = TextsManager::instance()->campaignDescription(uint8_t(campaignOf(row)));
            return std::wstring(text ? text : L"");
        };

        pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
        pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
        pressKeyOf(screen(), game, SDL_SCANCODE_UP);
        TestSupport::Frame frame = frames(2);
        EXPECT_EQ(rowsDrawnHighlighted(frame, *setup), std::vector<int>{1}) << TestSupport::saveFailedFrame(frame);
        EXPECT_EQ(setup->description()->text(), described(1));

        if (auto* multi = dynamic_cast<MultiCampaignScreen*>(setup)) {
            // Down to the last row, then on to the first box, whose tick Enter turns on; Up goes
            // back to the list, on the row left.
            const size_t last = setup->rows().size() - 1;
            for (size_t row = 1; row < last; ++row)
                pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
            EXPECT_EQ(setup->description()->text(), described(last));
            pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
            EXPECT_TRUE(multi->cooperative()->isFocused());
            pressKeyOf(screen(), game, SDL_SCANCODE_RETURN);
            EXPECT_TRUE(multi->cooperative()->isChecked());
            EXPECT_EQ(top(), setup) << "Enter on a check box started a campaign";
            pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
            EXPECT_TRUE(multi->secondOption()->isFocused());
            pressKeyOf(screen(), game, SDL_SCANCODE_UP);
            pressKeyOf(screen(), game, SDL_SCANCODE_UP);
            frame = frames(2);
            EXPECT_EQ(rowsDrawnHighlighted(frame, *setup), std::vector<int>{int(last)})
                << TestSupport::saveFailedFrame(frame);
            pressKeyOf(screen(), game, SDL_SCANCODE_UP);
        }

        // Enter starts the row drawn highlighted, not the first one under the pointer.
        SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
        SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_RETURN));
        frames(1);
        EXPECT_NE(setup->loadState(), CampaignSetupScreen::Idle);
        const size_t started = mode == 1 ? 1 : setup->rows().size() - 2;
        EXPECT_EQ(settings().campaignId(), campaignOf(started));
        EXPECT_EQ(settings().isCooperative(), mode == 3);
        popToMainMenu();
        BusyStateNotifier::instance()->hide();
        answerCards(true);
        frames(1);
    }
}

// However the campaign list was moved (the wheel under a resting pointer, its scroll arrow, the
// keys, the pointer), the one row drawn lit is the campaign the text beside the list describes and
// the one Enter starts, wherever the pointer rests: a row the wheel or the arrow slides out of the
// window hands the light to the row at the window's edge.
TEST_F(FrontEnd, EveryWayOfMovingTheCampaignListLightsTheRowItDescribesAndEnterStarts)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    enum class Way { Wheel, Arrow, Keys, Pointer };
    for (Way way : {Way::Wheel, Way::Arrow, Way::Keys, Way::Pointer}) {
        SCOPED_TRACE(testing::Message() << "way " << int(way));
        popToMainMenu();
        settings().setCurrentSlot(3);
        auto* setup = new LargeCampaignScreen(services());
        GameStateStack::instance()->push(setup);
        const auto [x0, y0] = middleOf(*setup->rows()[0]->banner());
        pointAtPixel(screen(), game, x0, y0);
        frames(2);
        ASSERT_EQ(setup->list()->selectedIndex(), 0);
        ASSERT_GT(setup->rows().size(), size_t(setup->list()->list().span()) + 1) << "a list that does not scroll";
        // Steps, notch after notch or click after click, until the first row has left the window
        // (the list takes a step at most every tenth of a second of frames with the pointer over it).
        const auto stepUntilTheFirstRowHasLeft = [&](const auto& step) {
            for (int i = 0; i < 400 && setup->rows()[0]->isVisible(); ++i) {
                step();
                for (int pause = 0; pause < 4; ++pause) {
                    SDL_Delay(10);
                    frames(1);
                }
            }
            ASSERT_FALSE(setup->rows()[0]->isVisible()) << "the list did not scroll";
        };
        size_t lit = 0;
        if (way == Way::Wheel || way == Way::Arrow) {
            if (way == Way::Wheel) {
                stepUntilTheFirstRowHasLeft([&] {
                    SdlEvents::push(SdlEvents::wheel(-1));
                    frames(1);
                });
            } else {
                const TexButton& arrow = *setup->list()->list().downButton();
                const LayersManager& layers = *LayersManager::instance();
                pointAtPixel(screen(), game, layers.toPixelsX(arrow.x() + arrow.width() / 2 - layers.leftEdge()),
                             layers.toPixelsY(arrow.y() + arrow.height() / 2 - layers.topEdge()));
                stepUntilTheFirstRowHasLeft([&] { clickHere(screen(), game); });
            }
            while (!setup->rows()[lit]->isVisible())
                ++lit;
        } else if (way == Way::Keys) {
            pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
            pressKeyOf(screen(), game, SDL_SCANCODE_DOWN);
            lit = 2;
        } else {
            const auto [x3, y3] = middleOf(*setup->rows()[3]->banner());
            pointAtPixel(screen(), game, x3, y3);
            lit = 3;
        }
        const TestSupport::Frame frame = frames(2);
        EXPECT_EQ(rowsDrawnHighlighted(frame, *setup), std::vector<int>{int(lit)}) << TestSupport::saveFailedFrame(frame);
        const int campaign = setup->rows()[lit]->campaignId();
        const wchar_t* text = TextsManager::instance()->campaignDescription(uint8_t(campaign));
        EXPECT_EQ(setup->description()->text(), std::wstring(text ? text : L""));

        SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
        SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_RETURN));
        frames(1);
        EXPECT_NE(setup->loadState(), CampaignSetupScreen::Idle);
        EXPECT_EQ(settings().campaignId(), campaign);
        popToMainMenu();
        BusyStateNotifier::instance()->hide();
        answerCards(true);
        frames(1);
    }
}

// On the two-player list the pointer on a check box takes the focus there (the box lit, Enter
// ticks it); the pointer leaving it for a place with no widget hands the focus back to the list,
// whose campaign described is lit again and is the one Enter starts.
TEST_F(FrontEnd, ThePointerLeavingTheCheckBoxesHandsTheFocusBackToTheList)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    settings().enableHotSeat();
    settings().setCurrentSlot(3);
    auto* setup = new MultiCampaignScreen(services());
    GameStateStack::instance()->push(setup);
    const auto [x1, y1] = middleOf(*setup->rows()[1]->banner());
    pointAtPixel(screen(), game, x1, y1);
    frames(2);
    ASSERT_EQ(setup->list()->selectedIndex(), 1);
    const auto [bx, by] = middleOf(*setup->cooperative()->box());
    pointAtPixel(screen(), game, bx, by);
    frames(2);
    ASSERT_TRUE(setup->cooperative()->isFocused());
    TestSupport::Frame frame = frames(2);
    EXPECT_TRUE(rowsDrawnHighlighted(frame, *setup).empty()) << TestSupport::saveFailedFrame(frame);

    // Away from every widget, below the boxes.
    pointAtPixel(screen(), game, bx, 700);
    frame = frames(2);
    EXPECT_TRUE(setup->list()->isFocused()) << "the focus stayed on the check box";
    EXPECT_EQ(rowsDrawnHighlighted(frame, *setup), std::vector<int>{1}) << TestSupport::saveFailedFrame(frame);
    pressKeyOf(screen(), game, SDL_SCANCODE_RETURN);
    EXPECT_FALSE(setup->cooperative()->isChecked()) << "Enter ticked the box the pointer had left";
    EXPECT_NE(setup->loadState(), CampaignSetupScreen::Idle);
    EXPECT_EQ(settings().campaignId(), setup->rows()[1]->campaignId());
    popToMainMenu();
    BusyStateNotifier::instance()->hide();
    answerCards(true);
    frames(1);
}

// Two presses of Enter made while a card is shown, both still in the window's queue when it is
// answered, answer that card only: the card behind it, first drawn after they were made, waits
// for a press made while it is on the screen.
TEST_F(FrontEnd, KeysTypedAheadAnswerNoCardBeforeItIsDrawn)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    RUSureDialog& dialog = *RUSureDialog::instance();
    dialog.showCard({.text = L"Turn of Persia"});
    dialog.showCard({.text = L"The campaign is lost."});
    frames(2);
    for (int press = 0; press < 2; ++press) {
        SdlEvents::push(SdlEvents::key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
        SdlEvents::push(SdlEvents::key(SDL_KEYUP, SDL_SCANCODE_RETURN));
    }
    frames(6);
    EXPECT_EQ(frontCardText(), L"The campaign is lost.") << "a key typed ahead answered a card never seen";
    pressKeyOf(screen(), game, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(dialog.requests().empty()) << "a press made while the card is drawn answers it";
}

TEST_F(FrontEnd, TheSetUpScreensStartANewCampaignInTheCurrentSlot)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    const struct {
        int mode;
        bool hotSeatBefore;
        bool checkBoxes;
        int row;
        int campaign;
    } cases[] = {
        {1, true, false, 0, 28},
        {3, true, true, 0, 10},
        {3, false, false, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " hot seat " << c.hotSeatBefore);
        popToMainMenu();
        c.hotSeatBefore ? settings().enableHotSeat() : settings().disableHotSeat();
        settings().setCurrentSlot(3);
        settings().setSessionKind(2);
        // What a new game resets.
        settings().setAutoCityManagement(false);
        settings().setCooperative(!c.checkBoxes);
        settings().setMultiCampaignOption2(!c.checkBoxes);
        settings().setCampaignMode(0);
        CampaignSetupScreen* setup = c.mode == 1 ? static_cast<CampaignSetupScreen*>(new LargeCampaignScreen(services()))
                                                 : new MultiCampaignScreen(services());
        GameStateStack::instance()->push(setup);
        EXPECT_EQ(settings().sessionKind(), 0);
        EXPECT_EQ(settings().isHotSeat(), c.mode == 1 ? false : c.hotSeatBefore);
        ASSERT_NE(setup->list()->selectedItem(), nullptr);
        EXPECT_EQ(static_cast<CampaignListItem*>(setup->list()->selectedItem())->campaignId(), c.campaign);
        EXPECT_EQ(setup->description()->text(), TextsManager::instance()->campaignDescription(uint8_t(c.campaign)));
        // Both boxes are ticked as the player does: clicked where they are drawn.
        if (auto* multi = dynamic_cast<MultiCampaignScreen*>(setup); multi && c.checkBoxes) {
            for (const MenuCheckbox* box : {multi->cooperative(), multi->secondOption()}) {
                ASSERT_NE(box->box(), nullptr) << "a check box that is not drawn";
                const auto [x, y] = middleOf(*box->box());
                pointAtPixel(screen(), game, x, y);
                clickHere(screen(), game);
                EXPECT_TRUE(box->isChecked());
            }
            saveShot(frames(1), "campaign-for-two-ticked");
        }
        setup->startCampaign();
        EXPECT_EQ(setup->loadState(), CampaignSetupScreen::NoticeShown);
        EXPECT_TRUE(settings().isAutoCityManagement()) << "a new game manages cities itself";
        EXPECT_EQ(settings().isCooperative(), c.checkBoxes);
        EXPECT_EQ(settings().multiCampaignOption2(), c.checkBoxes);
        EXPECT_EQ(settings().campaignId(), c.campaign);
        const Slot committed = settings().slot(3);
        EXPECT_EQ(committed.record.cooperative, c.checkBoxes) << "committed to the current slot";
        EXPECT_EQ(committed.record.multiOption2, c.checkBoxes);
        EXPECT_TRUE(committed.record.autoCityManagement);
        EXPECT_EQ(settings().campaignMode(), 0) << "the mode is set at the push";
        if (!c.hotSeatBefore) {
            // A two-player campaign with hot seat off is the map's to refuse; not played here.
            answerCards(true);
            continue;
        }
        frames(1);
        EXPECT_EQ(top(), setup) << "\"Loading...\" is drawn for a frame first";
        EXPECT_EQ(BusyStateNotifier::instance()->state, BusyStateNotifier::Picture);
        frames(1);
        const std::wstring card = frontCardText();
        auto* map = dynamic_cast<CampaignMapScreen*>(top());
        ASSERT_NE(map, nullptr) << std::string(card.begin(), card.end());
        EXPECT_TRUE(map->isLoaded()) << map->loadError();
        EXPECT_EQ(BusyStateNotifier::instance()->state, BusyStateNotifier::Hidden) << "the map shows, not \"Loading...\"";
        EXPECT_EQ(settings().campaignMode(), c.mode);
        EXPECT_FALSE(settings().isLoadingSave());
        // The first turn opens on the intro card; while a card is up the screens below wait.
        answerCards(true);
        GameStateStack::instance()->lockInput(false);
    }
}

TEST_F(FrontEnd, ACampaignWhoseMapIsMissingIsNotStarted)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    // A saved game of the campaign, made while its map is there.
    settings().setSlot(2, usedSlot(28, 1));
    writeSavedGame(2);
    // The archives without the campaign maps' pack, in a folder named in UTF-8 (a player's own).
    TestSupport::TempFolder partialRoot;
    const fs::path partial = partialRoot.path() / "Donn\xC3\xA9" "es \xE6\x97\xA5\xE6\x9C\xAC";
    fs::create_directories(partial);
    std::string mapsPack;
    for (const auto& entry : fs::directory_iterator(MERIDAN_RUN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "game" || name == "BrannLaunch")
            continue;
        fs::copy_file(entry.path(), partial / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(partial)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find("QBabylon.dsm") != std::string::npos)
            mapsPack = entry.path().string();
    }
    ASSERT_FALSE(mapsPack.empty()) << "no pack holds QBabylon.dsm";
    fs::remove(mapsPack);
    static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)
        ->setArchiveFolder(partial.string());

    std::string missing;
    EXPECT_FALSE(SlotSelectionScreen::campaignFilesPresent(28, missing));
    EXPECT_EQ(missing, "QBabylon.dsm");
    EXPECT_FALSE(SlotSelectionScreen::campaignFilesPresent(16, missing)) << "a quick campaign ships no map";

    settings().setCurrentSlot(4);
    const Slot before = settings().slot(4);
    auto* large = new LargeCampaignScreen(services());
    GameStateStack::instance()->push(large);
    settings().setCampaignId(7);
    large->startCampaign();
    EXPECT_EQ(large->loadState(), 0);
    EXPECT_EQ(settings().slot(4), before) << "nothing committed";
    EXPECT_EQ(settings().campaignId(), 7);
    EXPECT_EQ(BusyStateNotifier::instance()->state, BusyStateNotifier::Hidden);
    EXPECT_NE(frontCardText().find(L"QBabylon.dsm"), std::wstring::npos) << "the card names the file";
    answerCards(true);
    frames(2);
    EXPECT_EQ(top(), large);

    // Continuing the saved game names the same file; the save is not blamed.
    popToMainMenu();
    auto* slots = new SlotSelectionScreen(services(), 1);
    GameStateStack::instance()->push(slots);
    slots->selectSlot(2);
    slots->selectSlot(2);
    EXPECT_EQ(slots->loadState(), 0);
    const std::wstring card = frontCardText();
    EXPECT_NE(card.find(L"QBabylon.dsm"), std::wstring::npos) << std::string(card.begin(), card.end());
    EXPECT_EQ(card.find(TextsManager::instance()->text(GameData::kMessages, 78)), std::wstring::npos);
    // The card names the archive in its folder as the player reads the folder's name.
    const std::wstring archive = fs::path(mapsPack).filename().wstring();
    EXPECT_EQ(card, L"This campaign cannot be started: " + partialRoot.path().wstring() + L"/Donn\u00E9" L"es \u65E5\u672C/" +
                        archive + L" (the archive that holds QBabylon.dsm) is missing.");
    saveShot(frames(2), "slots-campaign-file-missing");
    answerCards(true);
    EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 2), SavesManager::LoadResult::Ok) << "the save itself is whole";
}

TEST_F(FrontEnd, ADamagedSettingsFileIsKeptAsideAndToldOnTheSlotScreen)
{
    // A settings file cut short, and a save in slot 3 that its stamp describes.
    TestSupport::writeText(gameFolder() / "settings.sav", "cut short");
    ASSERT_NE(startAtMainMenu(), nullptr);
    EXPECT_TRUE(fs::exists(gameFolder() / "settings.sav.damaged"));
    settings().setSlot(3, usedSlot(28, 1));
    writeSavedGame(3);
    fs::remove(gameFolder() / "settings.sav");
    TestSupport::writeText(gameFolder() / "settings.sav", "cut short again");
    SavesManager::instance()->loadSettings();
    EXPECT_EQ(settings().slotCampaignId(3), 28);

    auto* slots = new SlotSelectionScreen(services(), 1);
    GameStateStack::instance()->push(slots);
    wchar_t told[256];
    TextsManager::instance()->formatMessage(told, 256, 76, L"settings.sav.damaged2", 1);
    EXPECT_EQ(frontCardText(), told);
    saveShot(frames(2), "slots-settings-damaged");
    answerCards(true);
    EXPECT_EQ(cardsQueued(), 0u) << "told once";
    EXPECT_EQ(SlotSelectionScreen::slotText(services(), 3), usedRow(services(), 3, 41, 28));
    EXPECT_EQ(TestSupport::readBytes(gameFolder() / "settings.sav.damaged2"), TestSupport::bytesOf("cut short again"));
    popToMainMenu();
}

TEST_F(FrontEnd, ALockFileTheGameCannotUseIsKeptAsideAndToldOnTheSlotScreen)
{
    // A folder where "saves.lock" should be, at the start and again while the game runs.
    const fs::path lock = gameFolder() / SavesManager::kLockFile;
    fs::create_directories(lock / "inside");
    ASSERT_NE(startAtMainMenu(), nullptr);
    const auto told = [](const wchar_t* keptAs) {
        wchar_t text[256];
        TextsManager::instance()->formatMessage(text, 256, TextId::Message::LockFileKeptAside, keptAs);
        return std::wstring(text);
    };
    GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
    frames(1);
    EXPECT_EQ(frontCardText(), told(L"saves.lock.damaged"));
    saveShot(frames(2), "slots-lock-file-kept-aside");
    answerCards(true);
    EXPECT_EQ(cardsQueued(), 0u);
    EXPECT_TRUE(fs::is_directory(gameFolder() / "saves.lock.damaged" / "inside"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    popToMainMenu();
    GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
    frames(1);
    EXPECT_EQ(cardsQueued(), 0u) << "told once";
    popToMainMenu();

    fs::remove(lock);
    fs::create_directories(lock);
    GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
    frames(1);
    EXPECT_EQ(frontCardText(), told(L"saves.lock.damaged2"));
    answerCards(true);
    popToMainMenu();
}

TEST_F(FrontEnd, BesideACopyThatHoldsTheFolderTheWayToTheMainMenuWaitsForItOnce)
{
    // Another copy holds the folder all the while; the welcome hint is unread, and its reading
    // is a write of "settings.sav" the moment the main menu shows.
    fs::create_directories(gameFolder());
    Kestra::FolderLock holder;
    holder.join((gameFolder() / SavesManager::kLockFile).string());
    ASSERT_EQ(holder.hold(0), Kestra::FolderLock::State::Held);
    TestSupport::LogCapture log;
    ASSERT_TRUE(startPastTheLogos());
    ASSERT_NE(dynamic_cast<MainMenuScreen*>(top()), nullptr);
    // Each wait says so in the log.
    const std::string waitSaid = "for " + std::to_string(SavesManager::kLockWaitMs) + " ms";
    size_t waits = 0;
    for (size_t at = log.error.find(waitSaid); at != std::string::npos; at = log.error.find(waitSaid, at + 1))
        ++waits;
    EXPECT_EQ(waits, 1u) << log.error;
    answerCards(true);
    popToMainMenu();
}

TEST_F(FrontEnd, BesideAnotherCopyTheMainMenuSaysSoAHintReadIsKeptAtOnceAndTheSlotsAreReadAgain)
{
    // Another copy of the game runs on the folder (its mark on the lock file).
    fs::create_directories(gameFolder());
    Kestra::FolderLock otherCopy;
    otherCopy.join((gameFolder() / SavesManager::kLockFile).string());
    ASSERT_TRUE(startPastTheLogos());
    ASSERT_NE(dynamic_cast<MainMenuScreen*>(top()), nullptr);
    // The first hint, then the word of the other copy.
    ASSERT_EQ(cardsQueued(), 2u);
    const auto* notice = dynamic_cast<const BasicTextCard*>(RUSureDialog::instance()->requests().back().card.get());
    ASSERT_NE(notice, nullptr);
    wchar_t told[256];
    TextsManager::instance()->formatMessage(told, 256, TextId::Message::AnotherCopyRunning);
    EXPECT_EQ(notice->text(), told);
    saveShot(frames(2), "main-menu-another-copy");
    answerCards(true);

    // The hint read is in "settings.sav" already, though nothing was saved and no option left.
    constexpr unsigned kWelcomeBit = GameModeSettings::kUsedBits - TutorialHintsManager::kTopicCount;
    const std::vector<uint8_t> written = TestSupport::readBytes(gameFolder() / "settings.sav");
    ASSERT_EQ(written.size(), 60u);
    EXPECT_TRUE(written[kWelcomeBit / 8] & (0x80 >> (kWelcomeBit % 8))) << "the welcome hint is marked read";

    // The other copy saves in slot 2: this copy's slot screen lists it.
    const Slot before = settings().slot(2);
    settings().setSlot(2, usedSlot(28, 1));
    const std::vector<uint8_t> theirs = settings().record();
    settings().setSlot(2, before);
    TestSupport::writeBytes(gameFolder() / "settings.sav", theirs);
    writeSlotFile(2);
    GameStateStack::instance()->push(new SlotSelectionScreen(services(), 1));
    EXPECT_EQ(SlotSelectionScreen::slotText(services(), 2), usedRow(services(), 2, 41, 28));
    popToMainMenu();
}

TEST_F(FrontEnd, TheRowsShowTheSavesStampsAndARowThatChangedUnderTheScreenSaysSoWhenPlayed)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    settings().setSlot(2, usedSlot(28, 1));
    writeSavedGame(2);
    settings().setSlot(4, usedSlot(9, 1));
    writeSavedGame(4);
    // "settings.sav" names another campaign for slot 2 (a few flipped bits can) and lists slot 4
    // empty (the write of the list after that save was lost): the saves' stamps are the rows.
    const Slot stamped2 = settings().slot(2), stamped4 = settings().slot(4);
    settings().setSlot(2, usedSlot(9, 1));
    settings().clearSlot(4);
    const std::vector<uint8_t> misdescribing = settings().record();
    TestSupport::writeBytes(gameFolder() / "settings.sav", misdescribing);
    auto* slots = new SlotSelectionScreen(services(), 1);
    GameStateStack::instance()->push(slots);
    EXPECT_EQ(cardsQueued(), 0u) << "the rows are the saves: nothing to correct";
    EXPECT_EQ(settings().slot(2), stamped2);
    EXPECT_EQ(settings().slot(4), stamped4);
    EXPECT_EQ(slots->button(2)->caption()->text(), usedRow(services(), 2, 41, 28));
    EXPECT_EQ(slots->button(4)->caption()->text(), usedRow(services(), 4, 41, 9));
    saveShot(frames(2), "slots-from-stamps");

    // While the list is shown the slot's file changes under it (another copy of the game saved
    // there): continuing it follows the file, says so and waits for the next click; so does a
    // row shown empty whose slot another copy saved into.
    wchar_t told[256];
    TextsManager::instance()->formatMessage(told, 256, TextId::Message::SlotListCorrected, 1);
    settings().setSlot(2, usedSlot(9, 1));
    writeSavedGame(2);
    settings().setSlot(2, usedSlot(28, 1));
    slots->selectSlot(2);
    slots->selectSlot(2);
    EXPECT_EQ(slots->loadState(), 0);
    EXPECT_EQ(frontCardText(), told);
    EXPECT_EQ(settings().slotCampaignId(2), 9);
    EXPECT_EQ(slots->button(2)->caption()->text(), usedRow(services(), 2, 41, 9));
    saveShot(frames(2), "slots-row-changed");
    answerCards(true);
    EXPECT_EQ(SavesPeer::checkSlotFile(*SavesManager::instance(), 2), SavesManager::LoadResult::Ok);

    settings().setSlot(5, usedSlot(28, 1));
    writeSavedGame(5);
    settings().clearSlot(5);
    slots->button(5)->setText(SlotSelectionScreen::slotText(services(), 5).c_str());
    slots->selectSlot(5);
    EXPECT_EQ(dynamic_cast<SlotSelectionScreen*>(top()), slots) << "no new campaign over the other copy's save";
    EXPECT_EQ(frontCardText(), told);
    EXPECT_EQ(slots->button(5)->caption()->text(), usedRow(services(), 5, 41, 28));
    answerCards(true);
    popToMainMenu();
}

TEST_F(FrontEnd, TheQuickCampaignKeepsItsLimitsAndRefusesACampaignWithoutMap)
{
    ASSERT_NE(startAtMainMenu(), nullptr);
    settings().setCurrentSlot(2);
    settings().setTurnTimeLimit(30);  // not offered: the button shows "no limit" and the value stays
    settings().setBattleTimeLimit(0);
    settings().setActionLimit(4);
    settings().setAutoCityManagement(true);
    auto* quick = new QuickCampaignScreen(services());
    GameStateStack::instance()->push(quick);
    EXPECT_EQ(settings().sessionKind(), 1);
    EXPECT_STREQ(quick->button(QuickCampaignScreen::TurnTime)->caption()->text().c_str(),
                 TextsManager::instance()->uiText(TextId::Ui::Unlimited));
    EXPECT_EQ(settings().turnTimeLimit(), 30);
    EXPECT_STREQ(quick->button(QuickCampaignScreen::Actions)->caption()->text().c_str(),
                 TextsManager::instance()->uiText(TextId::Ui::FourActions));
    quick->openMenu(QuickCampaignScreen::TurnTime);
    ASSERT_TRUE(ContextMenuManager::instance()->isOpen());
    ContextMenuManager::instance()->closeAll();
    quick->choose(QuickCampaignScreen::TurnTime, 2);
    EXPECT_EQ(settings().turnTimeLimit(), 100);
    // Shown again after a screen above it has gone.
    GameStateStack::instance()->push(new LargeCampaignScreen(services()));
    popTopScreen(*GameStateStack::instance());
    ASSERT_EQ(top(), quick);
    EXPECT_STREQ(quick->button(QuickCampaignScreen::TurnTime)->caption()->text().c_str(), L"100s");

    // Row 0, QAssyria, ships no map.
    quick->startCampaign();
    EXPECT_EQ(quick->loadState(), 0);
    EXPECT_NE(frontCardText().find(L"QAssyria.dsm"), std::wstring::npos);
    answerCards(true);
    quick->list()->select(1);
    quick->startCampaign();
    EXPECT_EQ(quick->loadState(), CampaignSetupScreen::NoticeShown);
    EXPECT_FALSE(settings().isAutoCityManagement()) << "the check box, unticked";
    EXPECT_EQ(settings().turnTimeLimit(), 100) << "a quick start keeps the limits";
    EXPECT_EQ(settings().actionLimit(), 4);
    EXPECT_EQ(settings().campaignId(), 17);
    EXPECT_FALSE(settings().slot(2).record.autoCityManagement) << "committed to the current slot";
    EXPECT_EQ(settings().slot(2).record.turnTimeLimit, 100);
}
