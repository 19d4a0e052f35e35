// A test screen of the city view in the engine's window: a city with a stone Fortification, its
// walls, the pictures of its eight slots, the info labels and the caption, and the TownHall's menu;
// then the pointer over and clicking on the buildings. Building pictures and walls are plain boxes
// of known colours; the menus, fonts and texts are the shipped ones. The frame with the menu is
// written as "screenshots/world-city-view.png".
#include "engine/assets/AssetLoader.h"
#include "engine/base/Base.h"
#include "engine/files/CompressedFilesystemManager.h"
#include "engine/graphics2d/Font.h"
#include "engine/graphics2d/TextureAtlasData.h"
#include "engine/render/BitmapTextureData.h"
#include "engine/render/RendererWin.h"
#include "game/app/Game.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GInputManager.h"
#include "game/framework/LayersManager.h"
#include "game/battle/BattleServices.h"
#include "game/screens/CityView.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/ContextMenuManager.h"
#include "game/screens/CityStatsController.h"
#include "tests/game/ai/AIWorldFixture.h"
#include "tests/game/world/CitiesFixture.h"
#include "tests/support/Screen.h"
#include "tests/support/TempFolder.h"
#include "tools/content/ContentCompiler.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace WorldTest;
using TestSupport::Rgb;

namespace {

namespace fs = std::filesystem;

// Building picture f: a 100 x 90 box of its own colour.
Rgb pictureColour(int f) { return {40 + 8 * f, 220 - 7 * f, 60 + (f * 53) % 180}; }
constexpr int kPictureWidth = 100, kPictureHeight = 90;
// Walls: 1024 x 100, stone (0 back, 1 front) and wood (2 back, 3 front).
const Rgb kWallColours[4] = {{192, 128, 64}, {160, 96, 48}, {64, 192, 128}, {48, 160, 96}};
// Where each slot's picture stands: the centre of its lower edge, in pixels.
constexpr int kSlots[8][2] = {{147, 410}, {360, 385}, {560, 390}, {760, 380}, {230, 530}, {470, 535}, {680, 520}, {905, 435}};
// The selection marker over black: white at alpha 64.
constexpr Rgb kMarkerOverBlack{64, 64, 64};

std::string hexColour(Rgb c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

std::string shipped(const std::string& name)
{
    std::ifstream in(std::string(MERIDAN_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The archives: the test's buildings and walls, the shipped interface, cursors, fonts and texts.
class ViewData {
public:
    ViewData()
    {
        const fs::path tree = scratch.path() / "data";
        std::string buildings, walls;
        for (int f = 0; f < 26; ++f)
            buildings += "frame " + std::to_string(f) + " " + std::to_string(kPictureWidth) + " " +
                         std::to_string(kPictureHeight) + " " + hexColour(pictureColour(f)) + "\n";
        for (int f = 0; f < 4; ++f)
            walls += "frame " + std::to_string(f) + " 1024 100 " + hexColour(kWallColours[f]) + "\n";
        TestSupport::writeText(tree / "atlas/CityBuildings.atlas", buildings);
        TestSupport::writeText(tree / "atlas/CityBG.atlas", walls);
        for (const char* file : {"atlas/Interface.atlas", "atlas/Cursors.atlas"})
            TestSupport::writeText(tree / file, shipped(file));
        for (const char* folder : {"font", "lang", "art"})
            fs::copy(fs::path(MERIDAN_DATA_DIR) / folder, tree / folder, fs::copy_options::recursive);
        Content::Report report(false);
        built = Content::buildRunFolder(tree, folder(), report);
    }
    fs::path folder() const { return scratch.path() / "run"; }
    bool built = false;

private:
    TestSupport::TempFolder scratch;
};

struct RecordingPanels : CityStatsController {
    void openChoiceKind(uint8_t) override {}
    void hidePanels() override { ++hidden; }
    void showSelectedBuilding() override { ++selectedShown; }
    void showBuildingStats(const Building*, BuildingShown) override {}
    void showBuildingKind(int) override {}
    void showUnitStats(int) override {}
    void dockForSlot(uint8_t slot) override { docked.push_back(slot); }
    int hidden = 0, selectedShown = 0;
    std::vector<uint8_t> docked;
};

class CityViewScreen : private WithTheAI, public CitiesFixture {
protected:
    // The services a city view is made with, as the test has them.
    static BattleServices services() { return BattleServices::fromSingletons(); }
    void SetUp() override
    {
        ASSERT_TRUE(data.built);
        ASSERT_TRUE(screen.ok()) << "no window or OpenGL context";
        screen.renderer().setDisplayMode(1024, 768, false);
        static_cast<Kestra::CompressedFilesystemManager*>(Kestra::getBase()->filesystem)
            ->setArchiveFolder(data.folder().string());
        Kestra::AssetLoader* loader = Kestra::getBase()->assetLoader;
        loader->fonts()->purgeUnused();
        loader->atlases()->purgeUnused();
        loader->textures()->purgeUnused();
        LayersManager::instance()->createCamera();
        AtlasesManager::instance()->reset();
        AtlasesManager::instance()->load(0);
        ASSERT_TRUE(AtlasesManager::instance()->isLoaded(0));
        TextsManager::instance()->setLanguage(2);
        TextsManager::instance()->loadSections();
        ContextMenuManager::instance()->setFont(LayersManager::instance()->mainFont());
        LayersManager::instance()->createLayers(6);
        adopt();
    }
    void TearDown() override
    {
        for (City* city : cities().allCities()) {
            CityView::of(services(), *city).releaseInfoShapes();
            CityView::of(services(), *city).releaseCityViewSprites();
            CityView::of(services(), *city).setStatsController(nullptr);
        }
        ContextMenuManager::destroy();
        cities().clearCities();
        LayersManager::instance()->clearLayers();
        AtlasesManager::instance()->unloadAll();
        for (const Game::ServiceRank& service : Game::serviceRanks())
            service.destroy();
    }

    TestSupport::Frame shoot()
    {
        Kestra::Renderer* renderer = Kestra::getBase()->renderer;
        return screen.run(
            [renderer] {
                renderer->clear();
                LayersManager::instance()->submitLayers();
                ContextMenuManager::instance()->render();
            },
            2);
    }
    // A pixel of the 1024 x 768 view in camera units.
    static Kestra::Vec2 point(int x, int y)
    {
        const LayersManager* layers = LayersManager::instance();
        return {layers->leftEdge() + layers->toCameraX(x), layers->topEdge() + layers->toCameraY(y)};
    }
    // The pointer moved to the pixel, then the view's hover there.
    static bool hover(City& city, int x, int y)
    {
        const Kestra::Vec2 p = point(x, y);
        const LayersManager* layers = LayersManager::instance();
        Kestra::PointerState pointer{true, float(layers->toPixelsX(p.x)), float(layers->toPixelsY(p.y))};
        GInputManager::instance()->onPointerMove(pointer);
        return CityView::of(services(), city).hoverBuildingAt(p.x, p.y);
    }
    static bool click(City& city, int x, int y, bool alternative = false)
    {
        const Kestra::Vec2 p = point(x, y);
        return CityView::of(services(), city).clickBuildingAt(p.x, p.y, {.alternative = alternative, .press = true});
    }
    static int cursor() { return GInputManager::instance()->cursorFrame(); }
    static bool menuOpen() { return ContextMenuManager::instance()->isOpen(); }
    // A point of the picture away from its number (the content tool writes each frame's number in
    // white in its middle).
    static std::pair<int, int> insideOf(int slot) { return {kSlots[slot][0] - 40, kSlots[slot][1] - 75}; }

    ViewData data;
    TestSupport::Screen screen;
    RecordingPanels panels;
};

TEST_F(CityViewScreen, WallsSlotPicturesLabelsCaptionAndTheTownHallsMenu)
{
    City* city = cityWith(kHuman, {{KindTownHall, 2}, {KindBarracks, 0}, {KindFortification, 1}, {KindHouses, 0},
                                   {KindWell, 1}, {KindMarket, 0}});
    city->setBuildingInSlot(KindInn, 6);
    city->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
    setGold(kHuman, 150);
    CityView::of(services(), *city).setStatsController(&panels);
    CityView::of(services(), *city).createCityViewSprites();
    CityView::of(services(), *city).buildInfoLabels();
    CityView::of(services(), *city).refreshInfoPanel();
    CityView::of(services(), *city).selectTownHall();

    const TestSupport::Frame frame = shoot();
    // Every slot's picture at its place, the selected TownHall under the marker's light.
    for (int slot = 0; slot < 8; ++slot) {
        const auto [x, y] = insideOf(slot);
        Rgb expected = pictureColour(city->buildingInSlot(uint8_t(slot))->spriteFrame());
        if (slot == 0)
            for (int* c : {&expected.r, &expected.g, &expected.b})
                *c += (255 - *c) * 64 / 255;
        EXPECT_TRUE(TestSupport::pixelIs(frame, x, y, expected, 3)) << "slot " << slot;
        EXPECT_TRUE(TestSupport::pixelIs(frame, kSlots[slot][0] + kPictureWidth / 2 - 2, kSlots[slot][1] - 2,
                                         expected, 3))
            << "slot " << slot << ": the lower right corner stands on the ground line";
    }
    EXPECT_TRUE(TestSupport::pixelIs(frame, kSlots[0][0] - 70, kSlots[0][1] - 10, kMarkerOverBlack, 3))
        << "the marker covers the hit box beside the picture";
    // The stone walls: behind the buildings from row 169, before them from row 544.
    EXPECT_TRUE(TestSupport::pixelIs(frame, 10, 200, kWallColours[0], 2));
    EXPECT_TRUE(TestSupport::pixelIs(frame, 10, 600, kWallColours[1], 2));
    EXPECT_TRUE(TestSupport::pixelIs(frame, 10, 150, Rgb{0, 0, 0}, 2));

    // The labels: name, population, the nation's population, gold with the net, the city's net,
    // and the caption describing the selected TownHall.
    EXPECT_EQ(CityView::of(services(), *city).infoLabel(0)->text(), L"City");
    EXPECT_EQ(CityView::of(services(), *city).infoLabel(1)->text(), L"20");
    EXPECT_EQ(CityView::of(services(), *city).infoLabel(2)->text(), L"20");
    EXPECT_EQ(CityView::of(services(), *city).infoLabel(3)->text(), city->infoTexts()[3]);
    EXPECT_TRUE(CityView::of(services(), *city).infoLabel(3)->text().starts_with(L"150\n"));
    EXPECT_EQ(CityView::of(services(), *city).infoLabel(5)->text(), std::to_wstring(city->netIncome()));
    const wchar_t* description = TextsManager::instance()->buildingDescription(KindTownHall, 2);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(CityView::of(services(), *city).infoLabel(4)->text(), description);
    auto bright = [](const Rgb& c) { return c.r > 150 && c.g > 150 && c.b > 150; };
    const struct {
        const char* what;
        TestSupport::Box area;
    } texts[] = {
        {"the name", {270, 5, 420, 45}},
        {"the population", {720, 5, 800, 45}},
        {"the city's net", {612, 5, 700, 45}},
        {"the nation's population", {635, 700, 720, 740}},
        {"the gold and net", {720, 700, 820, 768}},
        {"the caption", {40, 670, 560, 768}},
    };
    for (const auto& t : texts)
        EXPECT_TRUE(frame.boundingBox(bright, t.area).has_value()) << t.what;

    // A press on the selected TownHall opens its menu: garrison and raise-army rows.
    const auto [tx, ty] = insideOf(0);
    ASSERT_TRUE(click(*city, tx, ty));
    ASSERT_TRUE(menuOpen());
    EXPECT_EQ(ContextMenuManager::instance()->topLevel()->rowCount(), 2u);
    EXPECT_EQ(panels.selectedShown, 1);
    const TestSupport::Frame withMenu = shoot();
    fs::create_directories("screenshots");
    withMenu.savePng("screenshots/world-city-view.png");
    int changed = 0;
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
        changed += frame.pixels[i] != withMenu.pixels[i] || frame.pixels[i + 1] != withMenu.pixels[i + 1];
    EXPECT_GT(changed, 2000) << "the menu's rows are drawn";

    // Releasing the view closes the menu whose rows point into it, and takes every picture away.
    CityView::of(services(), *city).releaseCityViewSprites();
    CityView::of(services(), *city).releaseInfoShapes();
    EXPECT_FALSE(menuOpen());
    EXPECT_GT(panels.hidden, 0) << "closing the building menu hides the panels";
    const TestSupport::Frame empty = shoot();
    EXPECT_FALSE(empty.boundingBox([](const Rgb& c) { return c.r + c.g + c.b > 30; }).has_value());
    EXPECT_FALSE(hover(*city, tx, ty)) << "no picture, no hit";
}

TEST_F(CityViewScreen, ALongCaptionWrapsAtItsWordsAndIsShownWhole)
{
    // The small TownHall's description is wider than the caption's box.
    City* city = cityWith(kHuman, {{KindTownHall, 0}, {KindBarracks, 0}});
    CityView::of(services(), *city).setStatsController(&panels);
    CityView::of(services(), *city).createCityViewSprites();
    CityView::of(services(), *city).buildInfoLabels();
    CityView::of(services(), *city).refreshInfoPanel();
    CityView::of(services(), *city).selectTownHall();
    Kestra::Graphics2D::String2D& caption = *CityView::of(services(), *city).infoLabel(4);
    const std::wstring text = TextsManager::instance()->buildingDescription(KindTownHall, 0);
    ASSERT_EQ(caption.text(), text);

    const TestSupport::Frame frame = shoot();
    ASSERT_FALSE(caption.lines().empty());
    EXPECT_GE(caption.lines().size(), 2u) << "the text goes on on a second line";
    EXPECT_EQ(caption.lines().back().end, text.size()) << "every letter is laid out, none cut at the box's edge";
    for (size_t i = 0; i + 1 < caption.lines().size(); ++i) {
        const size_t end = caption.lines()[i].end;
        EXPECT_EQ(text[end], L' ') << "line " << i << " ends inside a word: " << std::string(text.begin(), text.begin() + long(end));
    }
    // Drawn: letters on the caption's second line, below the first.
    const int lineHeight = int(0.75f * float(caption.font()->lineHeight));
    auto bright = [](const Rgb& c) { return c.r > 150 && c.g > 150 && c.b > 150; };
    EXPECT_TRUE(frame.boundingBox(bright, {40, 673 + lineHeight + 2, 400, 673 + 2 * lineHeight}).has_value())
        << TestSupport::saveFailedFrame(frame);
    // Inside the panel's first cell: nothing where the task's picture and icon stand.
    EXPECT_FALSE(frame.boundingBox(bright, {403, 668, 585, 767}).has_value()) << TestSupport::saveFailedFrame(frame);
}

TEST_F(CityViewScreen, ThePointerSelectsHigherSlotsFirstAndClicksOpenMenusOrPulse)
{
    City* city = cityWith(kHuman, {{KindTownHall, 2}, {KindBarracks, 0}, {KindFortification, 0}, {KindHouses, 0},
                                   {KindWell, 0}});
    city->garrison().addUnit(std::make_unique<UnitLite>(kHuman, 0, 0, 10), true);
    setGold(kHuman, 1000);
    CityView::of(services(), *city).setStatsController(&panels);
    CityView::of(services(), *city).createCityViewSprites();
    CityView::of(services(), *city).buildInfoLabels();
    CityView::of(services(), *city).refreshInfoPanel();
    CityView::of(services(), *city).selectTownHall();

    // Wooden walls for a Fortification of level 0.
    TestSupport::Frame frame = shoot();
    EXPECT_TRUE(TestSupport::pixelIs(frame, 10, 200, kWallColours[2], 2));
    EXPECT_TRUE(TestSupport::pixelIs(frame, 10, 600, kWallColours[3], 2));

    // Cursors: 3 over a free slot, 2 over a building; nothing hit, nothing set.
    EXPECT_TRUE(hover(*city, insideOf(5).first, insideOf(5).second));
    EXPECT_EQ(cursor(), 3);
    EXPECT_EQ(city->selectedSlot(), 5);
    EXPECT_TRUE(hover(*city, insideOf(3).first, insideOf(3).second));
    EXPECT_EQ(cursor(), 2);
    EXPECT_FALSE(hover(*city, 500, 100));
    EXPECT_EQ(city->selectedSlot(), 3);
    // Where two hit boxes overlap the higher slot wins: 4 over 0, 6 over 3.
    EXPECT_TRUE(hover(*city, 190, 395));
    EXPECT_EQ(city->selectedSlot(), 4);
    EXPECT_TRUE(hover(*city, 720, 375));
    EXPECT_EQ(city->selectedSlot(), 6);
    // The box reaches 75 pixels each side of the picture's middle, above its lower edge only.
    EXPECT_TRUE(hover(*city, kSlots[7][0] - 74, kSlots[7][1] - 1));
    EXPECT_EQ(city->selectedSlot(), 7);
    EXPECT_FALSE(hover(*city, kSlots[7][0] + 77, kSlots[7][1] - 1));
    EXPECT_FALSE(hover(*city, kSlots[7][0], kSlots[7][1] + 2));
    frame = shoot();
    EXPECT_TRUE(TestSupport::pixelIs(frame, kSlots[7][0] - 70, kSlots[7][1] - 10, kMarkerOverBlack, 3))
        << "the marker follows the selection";
    EXPECT_TRUE(TestSupport::pixelIs(frame, kSlots[0][0] - 70, kSlots[0][1] - 10, Rgb{0, 0, 0}, 2));
    // The hovered free slot's caption describes it.
    const wchar_t* freeSlot = TextsManager::instance()->buildingDescription(KindEmptySlot, 0);
    ASSERT_NE(freeSlot, nullptr);
    EXPECT_EQ(CityView::of(services(), *city).infoLabel(4)->text(), freeSlot);

    // A click on nothing hides the panels; on another building it selects it and docks the panel.
    const int hidden = panels.hidden;
    EXPECT_FALSE(click(*city, 500, 100));
    EXPECT_EQ(panels.hidden, hidden + 1);
    const auto [bx, by] = insideOf(1);
    EXPECT_TRUE(click(*city, bx, by));
    EXPECT_EQ(city->selectedSlot(), 1);
    EXPECT_EQ(panels.docked, std::vector<uint8_t>{1});
    EXPECT_FALSE(menuOpen());

    // While the Barracks trains, a press on it only pulses; the TownHall still opens its menu.
    city->orderRecruit(0);
    ASSERT_TRUE(city->hasTask());
    EXPECT_FALSE(CityView::of(services(), *city).infoLabel(4)->visible) << "the order hides the caption";
    EXPECT_TRUE(click(*city, bx, by));
    EXPECT_TRUE(CityView::of(services(), *city).selectionPulse());
    EXPECT_FALSE(menuOpen());
    CityView::of(services(), *city).clearSelectionPulse();
    const auto [tx, ty] = insideOf(0);
    EXPECT_TRUE(click(*city, tx, ty));
    EXPECT_TRUE(click(*city, tx, ty));
    ASSERT_TRUE(menuOpen());
    EXPECT_EQ(ContextMenuManager::instance()->topLevel()->rowCount(), 2u) << "no upgrade row while a task runs";
    ContextMenuManager::instance()->closeAll();
    // Seen through spying: the TownHall offers its garrison row alone, any other building pulses.
    city->cancelTask();
    EXPECT_TRUE(click(*city, tx, ty, true));
    ASSERT_TRUE(menuOpen());
    EXPECT_EQ(ContextMenuManager::instance()->topLevel()->rowCount(), 1u);
    ContextMenuManager::instance()->closeAll();
    EXPECT_TRUE(click(*city, bx, by, true));
    EXPECT_TRUE(click(*city, bx, by, true));
    EXPECT_TRUE(CityView::of(services(), *city).selectionPulse());
    EXPECT_FALSE(menuOpen());

    // The Fortification demolished on the card's OK: the walls go and a free slot stands there.
    CityView::of(services(), *city).askDemolish(city->buildingInSlot(2));
    const RUSureDialogRequest& card = RUSureDialog::instance()->requests().back();
    card.okCallback();
    EXPECT_TRUE(city->buildingInSlot(2)->isEmptySlot());
    EXPECT_EQ(CityView::of(services(), *city).wallSprite(0), nullptr);
    frame = shoot();
    EXPECT_TRUE(TestSupport::pixelIs(frame, 10, 200, Rgb{0, 0, 0}, 2));
    const auto [fx, fy] = insideOf(2);
    Rgb lit = pictureColour(4);
    for (int* c : {&lit.r, &lit.g, &lit.b})
        *c += (255 - *c) * 64 / 255;
    EXPECT_TRUE(TestSupport::pixelIs(frame, fx, fy, lit, 3)) << "the selected free slot";
    EXPECT_EQ(panels.selectedShown, 4) << "three clicks selecting a building, and the demolition";
}

}  // namespace
