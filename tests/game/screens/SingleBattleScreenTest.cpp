// The single battle's set-up and its unit popup in the game's window: the armies, descriptor and
// players a seeded start makes, the nation, slot and preset menus, the popup's cells for every
// nation and its hit tests, a city's building popup, the return from the battle, the screen whole
// under its menus, and screenshots.
#include "engine/core/GameRandom.h"
#include "engine/render/TextureMaterial.h"
#include "game/battle/BattleScreen.h"
#include "game/framework/AtlasesManager.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/TextsManager.h"
#include "game/screens/CityChoicePopup.h"
#include "game/screens/SingleBattleScreen.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "tests/game/screens/MenuScreensKit.h"
#include "tests/support/FramePieces.h"
#include "tests/support/IdleScreen.h"
// The X server's headers last, and their None macro gone: the saves' result and the texts have a None.
#include "tests/game/framework/PlayerPointerKit.h"
#undef None

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using MenuScreens::Fixture;
using TestSupport::Rgb;

constexpr int kRandom = SingleBattleScreen::kRandom, kEmpty = SingleBattleScreen::kEmpty;

// A screen that stands for the battle: the set-up under it is left and entered again.
using StandIn = TestSupport::IdleScreen;

class SingleBattle : public Fixture {
protected:
    SingleBattleScreen* openScreen() { return open(new SingleBattleScreen(services())); }
    // Slot `slot` holds code, as the slot menu's choices set it.
    static void setSlot(SingleBattleScreen& screen, int slot, int code)
    {
        screen.openSlotMenu(slot / 6, slot % 6);
        ContextMenuManager::instance()->closeAll();
        screen.setSelectedSlot(code);
    }
    static std::vector<std::wstring> menuRows()
    {
        std::vector<std::wstring> rows;
        const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
        for (size_t i = 0; level && i < level->rowCount(); ++i)
            rows.push_back(level->row(i)->text()->text());
        return rows;
    }
    static std::wstring ui(TextId::Ui id) { return TextsManager::instance()->uiText(id); }
    static std::wstring nation(int code) { return TextsManager::instance()->nationName(uint8_t(code)); }
    static std::vector<int> typesOf(const Army& army)
    {
        std::vector<int> types;
        for (const auto& unit : army.units()) {
            EXPECT_EQ(unit->experience, 0);
            EXPECT_EQ(unit->men, 10);
            EXPECT_EQ(unit->owner, army.owner());
            types.push_back(unit->type);
        }
        return types;
    }
    static void seed() { Kestra::GameRandom::setState(1234, 77, 4321, 99); }
    // The icon's texture is that atlas's.
    static bool fromAtlas(const SpriteHandle* icon, uint8_t atlas)
    {
        return icon && icon->textureMaterial() &&
            icon->textureMaterial()->texture.get() == AtlasesManager::instance()->atlasTexture(atlas).get();
    }
};

TEST_F(SingleBattle, OpeningShowsRandomSlotsTheTwoNationsAndAPreset)
{
    auto* screen = openScreen();
    EXPECT_EQ(GameModeSettings::instance()->sessionKind(), 2);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(screen->slot(i), kRandom);
    EXPECT_EQ(screen->nationButton(0)->caption()->text(), nation(15));
    EXPECT_EQ(screen->nationButton(1)->caption()->text(), nation(13));
    EXPECT_EQ(screen->presetButton()->caption()->text(), ui(TextId::Ui::Random));
    const auto& quotas = screen->descriptor().quotas;
    bool isPreset = false;
    for (int preset = 1; preset <= 3; ++preset) {
        const auto expected = SingleBattleScreen::presetQuotas(preset);
        isPreset |= quotas.size() == 3 &&
            std::equal(quotas.begin(), quotas.end(), expected.begin(),
                [](auto a, auto b) { return a.terrain == b.terrain && a.percent == b.percent; });
    }
    EXPECT_TRUE(isPreset);
    EXPECT_EQ(screen->riverBox()->caption()->text(), ui(TextId::Ui::River));
    EXPECT_EQ(screen->presetHeading()->text(), TextsManager::instance()->labelText(TextId::Label::Terrain));
    EXPECT_EQ(screen->group()->focused(), screen->startButton());
}

TEST_F(SingleBattle, AStartBuildsBothArmiesInReverseSlotOrderAndTheDescriptor)
{
    auto* screen = openScreen();
    const struct {
        const char* name;
        std::map<int, int> slots;
        bool river;
        std::vector<int> a, b;  // kRandom: a draw
    } cases[] = {
        {"all random", {}, false, {kRandom, kRandom, kRandom, kRandom, kRandom, kRandom},
            {kRandom, kRandom, kRandom, kRandom, kRandom, kRandom}},
        {"fixed types",
            {{0, 1}, {1, 3}, {2, 6}, {3, 7}, {4, 11}, {5, 12}, {6, 0}, {7, 2}, {8, 5}, {9, 8}, {10, 13}, {11, 16}},
            true, {12, 11, 7, 6, 3, 1}, {16, 13, 8, 5, 2, 0}},
        {"slots 1 to 5 empty",
            {{0, 4}, {1, kEmpty}, {2, kEmpty}, {3, kEmpty}, {4, kEmpty}, {5, kEmpty}, {7, kEmpty}, {8, kEmpty},
                {9, kEmpty}, {10, kEmpty}, {11, kEmpty}},
            false, {4}, {kRandom}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 12; ++i)
            setSlot(*screen, i, c.slots.count(i) ? c.slots.at(i) : kRandom);
        if (screen->riverBox()->isChecked() != c.river)
            click(*screen->riverBox()->box());
        screen->choosePreset(2);
        PlayersManager::instance()->clear();
        seed();
        // The draws in the order the start makes them: side B's slots 11 to 6, then side A's.
        std::vector<int> b = c.b, a = c.a;
        for (auto* side : {&b, &a})
            for (int& type : *side)
                if (type == kRandom)
                    type = int(Kestra::GameRandom::next() % 28u);
        const uint8_t mode = uint8_t(Kestra::GameRandom::next() & 1u);
        seed();
        screen->prepareBattle();

        ASSERT_NE(screen->army(0), nullptr);
        EXPECT_EQ(screen->army(0)->owner(), 15);
        EXPECT_EQ(screen->army(1)->owner(), 13);
        EXPECT_EQ(typesOf(*screen->army(0)), a);
        EXPECT_EQ(typesOf(*screen->army(1)), b);
        EXPECT_EQ(screen->descriptor().mode, mode);
        EXPECT_EQ(screen->descriptor().rivers, c.river);
        ASSERT_EQ(screen->descriptor().quotas.size(), 3u);
        EXPECT_EQ(screen->descriptor().quotas[0].terrain, 1);
        EXPECT_EQ(screen->descriptor().quotas[0].percent, 80);
        ASSERT_NE(screen->creator(), nullptr);
        const auto& humans = PlayersManager::instance()->humanPlayers();
        ASSERT_EQ(humans.size(), 2u);
        EXPECT_TRUE(PlayersManager::instance()->isHumanKey(GameData::TribeKey(15)));
        EXPECT_TRUE(PlayersManager::instance()->isHumanKey(GameData::TribeKey(13)));
    }
}

TEST_F(SingleBattle, MenusOfferOnlyWhatFits)
{
    auto* screen = openScreen();
    screen->openNationMenu(0);
    EXPECT_EQ(menuRows(), (std::vector<std::wstring> {nation(16), nation(11), nation(12), nation(3)}));
    screen->setNation(3);
    screen->openNationMenu(1);
    EXPECT_EQ(menuRows(), (std::vector<std::wstring> {nation(15), nation(16), nation(11), nation(12)}));
    ContextMenuManager::instance()->closeAll();

    screen->openSlotMenu(0, 0);
    EXPECT_EQ(menuRows(), (std::vector<std::wstring> {ui(TextId::Ui::Infantry), ui(TextId::Ui::HeavyInfantry), ui(TextId::Ui::MountedTroops), ui(TextId::Ui::Archers)}))
        << "a random first slot: neither random nor empty";
    screen->openSlotMenu(1, 1);
    EXPECT_EQ(menuRows(), (std::vector<std::wstring> {ui(TextId::Ui::Infantry), ui(TextId::Ui::HeavyInfantry), ui(TextId::Ui::MountedTroops), ui(TextId::Ui::Archers), ui(TextId::Ui::None)}));
    ContextMenuManager::instance()->closeAll();
    screen->setSelectedSlot(3);
    screen->openSlotMenu(1, 1);
    EXPECT_EQ(menuRows(), (std::vector<std::wstring> {ui(TextId::Ui::Infantry), ui(TextId::Ui::HeavyInfantry), ui(TextId::Ui::MountedTroops), ui(TextId::Ui::Archers), ui(TextId::Ui::Random), ui(TextId::Ui::None)}));

    // Escape with a menu open stays; without one it leaves.
    keyFrame(12);
    EXPECT_EQ(top(), screen);
    ContextMenuManager::instance()->closeAll();
    keyFrame(12);
    EXPECT_NE(top(), screen);
}

// The keys the screen takes: Down and Right step the focus on through its widgets in their order
// (start, terrain, river, side A's six slots, its nation, side B's six slots, its nation, round to
// start), Up and Left step it back, and Enter activates the focused widget. A slot's Enter opens its
// unit menu, which is the mouse's: Up, Down and Enter leave it as it is; Escape closes it and does
// not leave the screen, which a second Escape does. Enter on Start battle starts the battle.
TEST_F(SingleBattle, TheKeysStepTheFocusInTheWidgetsOrderAndEnterActivatesIt)
{
    auto* screen = openScreen();
    // The pointer at rest in the middle, over no widget.
    pointTo(0.0f, 0.0f);
    game.update();
    std::vector<IMenuWidget*> order = {screen->startButton(), screen->presetButton(), screen->riverBox()};
    for (int slot = 0; slot < 6; ++slot)
        order.push_back(screen->slotButton(slot));
    order.push_back(screen->nationButton(0));
    for (int slot = 6; slot < 12; ++slot)
        order.push_back(screen->slotButton(slot));
    order.push_back(screen->nationButton(1));
    const auto focusedAt = [&] {
        const auto found = std::find(order.begin(), order.end(), screen->group()->focused());
        return found == order.end() ? -1 : int(found - order.begin());
    };
    ASSERT_EQ(focusedAt(), 0);
    const int count = int(order.size());
    for (int step = 1; step <= count; ++step) {
        keyFrame(step % 2 ? 2 : 4);  // Down, Right
        EXPECT_EQ(focusedAt(), step % count) << "step " << step;
    }
    for (int step = 1; step <= 3; ++step) {
        keyFrame(step % 2 ? 1 : 3);  // Up, Left
        EXPECT_EQ(focusedAt(), count - step) << "back " << step;
    }

    // Side A's third slot (the sixth widget), from the start button.
    for (int step = 0; step < 3; ++step)
        keyFrame(2);
    for (int step = 0; step < 5; ++step)
        keyFrame(2);
    ASSERT_EQ(focusedAt(), 5);
    keyFrame(11);
    ASSERT_TRUE(ContextMenuManager::instance()->isOpen()) << "Enter opened no unit menu";
    EXPECT_EQ(menuRows().front(), ui(TextId::Ui::Infantry));
    for (uint8_t action : {2, 1, 11})
        keyFrame(action);
    EXPECT_TRUE(ContextMenuManager::instance()->isOpen()) << "the unit menu took a key";
    EXPECT_EQ(screen->popup(), nullptr);
    EXPECT_EQ(screen->slot(2), kRandom);
    EXPECT_EQ(focusedAt(), 5);
    keyFrame(12);
    EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
    ASSERT_EQ(top(), screen) << "Escape with the menu open left the screen";

    for (int step = 0; step < 5; ++step)
        keyFrame(1);
    ASSERT_EQ(focusedAt(), 0);
    keyFrame(11);
    EXPECT_NE(dynamic_cast<BattleScreen*>(top()), nullptr) << "Enter on Start battle started no battle";
}

TEST_F(SingleBattle, ANewNationSendsTheUnitsItCannotFieldBackToRandom)
{
    auto* screen = openScreen();
    const int sideA[6] = {4, 8, 13, 1, 5, 9};
    const int sideB[6] = {13, 15, 17, 4, 27, 26};
    for (int i = 0; i < 6; ++i) {
        setSlot(*screen, i, sideA[i]);
        setSlot(*screen, 6 + i, sideB[i]);
    }
    screen->openNationMenu(0);
    screen->setNation(3);
    ContextMenuManager::instance()->closeAll();
    const int afterA[6] = {kRandom, kRandom, 13, 1, 5, 9};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(screen->slot(i), afterA[i]) << i;
        EXPECT_EQ(screen->slot(6 + i), sideB[i]) << "side B is untouched";
    }
    EXPECT_EQ(screen->nationButton(0)->caption()->text(), nation(3));
    // Nation 16 may not field 13 but may field 15 and 17, as its popup offers them.
    screen->openNationMenu(1);
    screen->setNation(16);
    const int afterB[6] = {kRandom, 15, 17, kRandom, kRandom, 26};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(screen->slot(6 + i), afterB[i]) << i;
}

TEST_F(SingleBattle, ThePopupOffersEachNationOneUnitPerCell)
{
    openScreen();
    const std::map<int, std::vector<std::vector<int>>> expected = {
        {15, {{1, 3, 6, 7, 11, 12}, {0, 2, 4, 8}, {13, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26}}},
        {13, {{1, 3, 6, 7, 11, 12}, {0, 2, 5, 8}, {13, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 27}}},
        {16, {{1, 3, 6, 7, 11, 12}, {0, 2, 5, 8}, {15, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26}}},
        {11, {{1, 3, 6, 7, 11, 12}, {0, 2, 5, 8}, {14, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26}}},
        {12, {{1, 3, 6, 7, 11, 12}, {0, 2, 5, 10}, {13, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26}}},
        {3, {{1, 3, 6, 7, 11, 12}, {0, 2, 5, 9}, {13, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26}}},
        {0, {{1, 3, 6, 7, 11, 12}, {0, 2, 5, 8}, {13, 16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26}}},
    };
    for (const auto& [key, kinds] : expected)
        for (int kind = 2; kind <= 5; ++kind) {
            SCOPED_TRACE(testing::Message() << "nation " << key << ", kind " << kind);
            CityChoicePopup popup(services(), key, kind, 8);
            popup.attach(1);
            const std::vector<uint8_t>& codes = popup.codes();
            EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), kinds[size_t(kind - 2)]);
            EXPECT_EQ(popup.cells().size(), size_t(CityChoicePopup::cellCount(kind)));
            for (const auto& cell : popup.cells())
                EXPECT_TRUE(cell.frame && cell.picture);
            popup.close();
        }
}

TEST_F(SingleBattle, ThePopupsHitTestsAndItsHighlight)
{
    openScreen();
    CityChoicePopup popup(services(), 15, 2, 8);
    popup.attach(1);
    const auto& cells = popup.cells();
    const auto centre = [](const CityChoicePopup::Cell& c) {
        return Kestra::Vec2 {c.frame->x() + c.frame->width() / 2, c.frame->y() + c.frame->height() / 2};
    };
    EXPECT_EQ(popup.highlighted(), 0);
    // The pointer moved there: one resting since the screen came up points at no cell.
    EXPECT_EQ(popup.hover(centre(cells[3]).x, centre(cells[3]).y), CityChoicePopup::kNoCell);
    pointTo(centre(cells[3]).x, centre(cells[3]).y);
    EXPECT_EQ(popup.hover(centre(cells[3]).x, centre(cells[3]).y), 7);
    EXPECT_EQ(popup.highlighted(), 0) << "hovering does not move the highlight";
    EXPECT_EQ(popup.pick(centre(cells[3]).x, centre(cells[3]).y), 7);
    EXPECT_EQ(popup.highlighted(), 3);
    EXPECT_FLOAT_EQ(popup.marker()->x(), cells[3].x + layers().toCameraX(13));
    // Inside the frame between cells, and outside it.
    const SpritePanel& frame = popup.frame();
    EXPECT_EQ(popup.pick(frame.x() + frame.width() - layers().toCameraX(2),
                  frame.y() + frame.height() - layers().toCameraY(2)),
        CityChoicePopup::kNoCell);
    EXPECT_EQ(popup.pick(frame.x() - 0.01f, frame.y()), CityChoicePopup::kNoUnit);
    EXPECT_EQ(popup.highlighted(), 3);
    popup.close();

    City* city = nullptr;
    PlayersManager::instance()->addPlayer(12, true);
    std::array<City::Slot, City::kSlotCount> slots;
    slots.fill({KindNone, 0});
    slots[0] = {KindTownHall, 0};
    slots[1] = {KindWell, 0};
    slots[2] = {KindMine, 0};
    for (int i = 3; i < 6; ++i)
        slots[size_t(i)] = {KindEmptySlot, 0};
    city =
        CitiesManager::instance()->addCity(12, std::make_unique<City>("Test", 12, slots, std::vector<uint16_t> {}), 0);
    ASSERT_NE(city, nullptr);
    CitiesManager::instance()->playerCities(12).gold = 0;
    AtlasesManager::instance()->load(0);
    CityChoicePopup buildings(services(), city, 0);
    EXPECT_EQ(buildings.armyAtlas(), 8 + PlayersManager::instance()->idOfKey(GameData::TribeKey(12)));
    buildings.attach(1);
    // Without gold nothing can be built: the kinds it lacks (grey), then those it has (dark).
    EXPECT_EQ(std::vector<int>(buildings.codes().begin(), buildings.codes().end()),
        (std::vector<int> {KindHouses, KindInn, KindMarket, KindQuarry, KindVault, KindWell, KindMine}));
    const auto greyOf = [](const CityChoicePopup::Cell& c) { return int(c.picture->material()->colour.r); };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(greyOf(buildings.cells()[i]), CityChoicePopup::kGrey) << i;
    EXPECT_EQ(greyOf(buildings.cells()[5]), CityChoicePopup::kDark);
    EXPECT_EQ(greyOf(buildings.cells()[6]), CityChoicePopup::kDark);
    EXPECT_EQ(buildings.pick(-5.0f, 0.0f), CityChoicePopup::kNoBuilding);
    buildings.close();

    // With gold, whatever the city may build comes first, in its own colours.
    CitiesManager::instance()->playerCities(12).gold = 60000;
    CityChoicePopup rich(services(), city, 0);
    rich.attach(1);
    bool groupEnded = false;
    for (size_t i = 0; i < rich.codes().size(); ++i) {
        const int kind = rich.codes()[i];
        const bool buildable = !city->hasBuilding(kind, 0) && CitiesManager::instance()->canBuild(*city, kind, 0, true);
        EXPECT_FALSE(buildable && groupEnded) << "buildable kinds come first";
        groupEnded |= !buildable;
        EXPECT_EQ(greyOf(rich.cells()[i]), buildable ? 255 : city->hasBuilding(kind, 0) ? 10 : 100) << kind;
    }
    EXPECT_EQ(greyOf(rich.cells()[0]), 255) << "something is buildable with gold";
    rich.close();
}

TEST_F(SingleBattle, ChoosingAUnitThroughThePopupSetsTheSlotWithItsSidesPicture)
{
    auto* screen = openScreen();
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const int slot = side * 6;
        // A click on the slot opens its menu; a click on its first row, the light foot's popup.
        click(*screen->slotButton(slot)->focusHighlight());
        const ContextMenuLevel* level = ContextMenuManager::instance()->topLevel();
        ASSERT_NE(level, nullptr);
        const SpritePanel* row = level->row(0)->background();
        pointTo(row->x() + row->width() / 2, row->y() + row->height() / 2);
        game.update();
        pressFrame();
        releaseFrame();
        EXPECT_FALSE(ContextMenuManager::instance()->isOpen());
        CityChoicePopup* popup = screen->popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->armyAtlas(), side == 0 ? 8 : 9);
        EXPECT_EQ(screen->infoText(0)->text(), TextsManager::instance()->unitName(1)) << "the highlighted unit";
        // A click on the third cell, then on the confirm button.
        click(*popup->cells()[2].frame);
        EXPECT_EQ(popup->highlighted(), 2);
        pointTo(*popup->confirmButton()->face());
        pressFrame();
        releaseFrame();
        EXPECT_EQ(screen->popup(), nullptr);
        EXPECT_EQ(screen->slot(slot), 6);
        EXPECT_TRUE(fromAtlas(screen->slotButton(slot)->icon(), side == 0 ? 8 : 9));
        // The values in the order of their tooltips: melee, second, movement, ranged; men,
        // defence, range, ammunition.
        const UnitTypeStats* stats = ArmiesManager::instance()->unitTypeStats(6);
        ASSERT_NE(stats, nullptr);
        const int values[8] = {stats->meleeAttack, stats->secondAttack, stats->movement, stats->rangedAttack, 10,
            stats->defence, stats->range, stats->ammunition};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(screen->infoText(k + 1)->text(), std::to_wstring(values[k])) << k;
    }
    // Escape closes an open popup without a choice, and the screen stays.
    screen->openSlotMenu(0, 1);
    screen->openUnitChoice(5);
    keyFrame(12);
    EXPECT_EQ(screen->popup(), nullptr);
    EXPECT_EQ(screen->slot(1), kRandom);
    EXPECT_EQ(top(), screen);
}

TEST_F(SingleBattle, AfterTheBattleTheArmiesGoAndANewPresetIsDrawn)
{
    auto* screen = openScreen();
    setSlot(*screen, 3, 7);
    screen->openNationMenu(1);
    screen->setNation(11);
    screen->prepareBattle();
    ASSERT_NE(screen->army(0), nullptr);
    open(new StandIn());
    seed();
    const int preset = int(Kestra::GameRandom::next() % 3u) + 1;
    seed();
    GameStateStack::instance()->pop(1);
    ASSERT_EQ(top(), screen);
    EXPECT_EQ(screen->army(0), nullptr);
    EXPECT_EQ(screen->army(1), nullptr);
    EXPECT_EQ(screen->slot(3), 7);
    EXPECT_EQ(screen->nation(1), 11);
    EXPECT_EQ(screen->descriptor().quotas[0].terrain, SingleBattleScreen::presetQuotas(preset)[0].terrain);
    EXPECT_EQ(screen->descriptor().quotas[1].percent, SingleBattleScreen::presetQuotas(preset)[1].percent);
    EXPECT_EQ(PlayersManager::instance()->playerCount(), 0);
}

TEST_F(SingleBattle, StartPushesTheBattleOfBothHumansOverTheScreen)
{
    auto* screen = openScreen();
    setSlot(*screen, 0, 6);
    setSlot(*screen, 7, kEmpty);
    click(*screen->startButton()->face());
    auto* battle = dynamic_cast<BattleScreen*>(top());
    ASSERT_NE(battle, nullptr);
    EXPECT_TRUE(battle->singleBattle());
    EXPECT_EQ(battle->ownerA(), 15);
    EXPECT_EQ(battle->ownerB(), 13);
    EXPECT_EQ(screen->creator(), nullptr) << "the battle has the creator";
    ASSERT_NE(screen->army(0), nullptr);
    EXPECT_EQ(screen->army(0)->unitCount(), 6u);
    EXPECT_EQ(screen->army(1)->unitCount(), 5u);
    EXPECT_EQ(screen->army(0)->units().back()->type, 6) << "slot 0 is given last";
    EXPECT_EQ(PlayersManager::instance()->humanPlayers().size(), 2u);
    const TestSupport::Frame frame = shot();
    keep(frame, "single-battle-started");

    GameStateStack::instance()->pop(1);
    ASSERT_EQ(top(), screen);
    EXPECT_EQ(screen->army(0), nullptr);
    EXPECT_EQ(screen->slot(0), 6);
    EXPECT_EQ(screen->slot(7), kEmpty);
}

// The box around the pixels where two frames of the window differ; none when they are alike.
std::optional<TestSupport::Box> whereFramesDiffer(const TestSupport::Frame& a, const TestSupport::Frame& b)
{
    std::optional<TestSupport::Box> box;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) < 40)
                continue;
            if (!box)
                box = TestSupport::Box {x, y, x, y};
            box = TestSupport::Box {std::min(box->left, x), std::min(box->top, y), std::max(box->right, x),
                                    std::max(box->bottom, y)};
        }
    return box;
}

// The river box's caption reads whole left of the unit card at the top right (its rim at x 562 in
// the screen's art), at both display heights, and the bottom bar's Back button stands clear of side
// B's nation plate on the 600-row display, where the plate comes down within 31 rows of the
// bottom (768 rows leave it 137). The bar lays itself out once, for the display it is made on:
// the 600-row display comes first.
TEST_F(SingleBattle, TheRiverCaptionAndTheNationPlatesStandClearOfTheUnitCardAndTheBackButton)
{
    constexpr int kUnitCardLeft = 562;
    for (int height : {600, 768}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto* screen = openScreen();
        const TestSupport::Frame frame = shot();
        if (height == 600)
            keep(frame, "single-battle-600");

        // The caption's pixels: where the frame changes once it is blank.
        Kestra::Graphics2D::String2D& caption = *screen->riverBox()->caption();
        const std::wstring words = caption.text();
        caption.setText(L"");
        const TestSupport::Frame blank = shot();
        caption.setText(words.c_str());
        const std::optional<TestSupport::Box> drawn = whereFramesDiffer(frame, blank);
        ASSERT_TRUE(drawn) << "no river caption drawn: " << TestSupport::saveFailedFrame(frame);
        const int laidOutEnd = pixelX(caption.position().x + caption.width() * caption.scale().x);
        EXPECT_GE(drawn->right, laidOutEnd - 12) << "the caption is cut at x " << drawn->right << " of "
                                                 << laidOutEnd << ": " << TestSupport::saveFailedFrame(frame);
        EXPECT_LT(laidOutEnd, kUnitCardLeft) << "the caption runs under the unit card: "
                                             << TestSupport::saveFailedFrame(frame);

        if (height != 600) {
            GameStateStack::instance()->pop(1);
            continue;
        }
        // The Back button's pixels against side B's plate.
        const SpriteHandle& back = *services().bottomMenu.button(2)->face();
        const SpriteHandle& plate = *screen->nationButton(1)->face();
        const int backLeft = pixelX(back.x()), backTop = pixelY(back.y());
        const int plateRight = pixelX(plate.x() + plate.width()) - 1, plateBottom = pixelY(plate.y() + plate.height()) - 1;
        EXPECT_GE(plateRight, pixelX(plate.x()) + 100);
        services().bottomMenu.reset();
        const TestSupport::Frame bare = shot();
        const std::optional<TestSupport::Box> button = whereFramesDiffer(frame, bare);
        ASSERT_TRUE(button) << "no Back button drawn: " << TestSupport::saveFailedFrame(frame);
        EXPECT_NEAR(button->left, backLeft, 2);
        EXPECT_NEAR(button->top, backTop, 2);
        EXPECT_TRUE(button->left > plateRight || button->top > plateBottom)
            << "the Back button " << *button << " covers the nation plate's corner (" << plateRight << ", "
            << plateBottom << "): " << TestSupport::saveFailedFrame(frame);
        GameStateStack::instance()->pop(1);
    }
}

TEST_F(SingleBattle, ScreenshotsWithThePopupOpen)
{
    for (int height : {768, 600}) {
        SCOPED_TRACE(height);
        useHeight(height);
        auto* screen = openScreen();
        const TestSupport::Frame closed = shot();
        // A random icon in each slot frame: the slot's centre differs from the background's there
        // once the popup covers the grid.
        const int shift = height > 600 ? 61 : 0;
        EXPECT_NEAR(pixelX(screen->slotButton(0)->x()), 51, 1);
        EXPECT_NEAR(pixelY(screen->slotButton(0)->y()), 243 + shift, 1);
        EXPECT_NEAR(pixelX(screen->slotButton(7)->x()), 571 + 148, 1);
        screen->openSlotMenu(0, 0);
        screen->openUnitChoice(3);
        const TestSupport::Frame frame = shot();
        keep(frame, "single-battle-popup-" + std::to_string(height));
        const SpritePanel& panel = screen->popup()->frame();
        const int inX = pixelX(panel.x()) + 3, inY = pixelY(panel.y() + panel.height()) - 3;
        const Rgb before = closed.at(inX, inY), after = frame.at(inX, inY);
        EXPECT_GT(std::abs(before.r - after.r) + std::abs(before.g - after.g) + std::abs(before.b - after.b), 30)
            << "the popup's frame covers the screen there: " << TestSupport::saveFailedFrame(frame);
        const SpriteHandle& picture = *screen->popup()->cells()[0].picture;
        const Rgb unit =
            frame.at(pixelX(picture.x() + picture.width() / 2), pixelY(picture.y() + picture.height() / 2));
        const Rgb cell = frame.at(pixelX(screen->popup()->cells()[0].x) + 2, pixelY(screen->popup()->cells()[0].y) + 2);
        EXPECT_NE(unit.r * 65536 + unit.g * 256 + unit.b, cell.r * 65536 + cell.g * 256 + cell.b)
            << TestSupport::saveFailedFrame(frame);
        GameStateStack::instance()->pop(1);
    }
}

// Nothing of the set-up goes while one of its menus is open over it: the pictures of its backdrop
// the menu does not cover (the blue and the red banner and their poles, the two figures, "VS")
// stay as before the menu opened, frame after frame: the menus of a slot, a nation and the terrain,
// opened by the pointer through the X server, as the screen first comes up and once a battle over
// it was left.
TEST_F(SingleBattle, NothingOfTheScreenGoesWhileAMenuIsOpen)
{
    SingleBattleScreen* screen = openScreen();
    PlayerPointer::Pointer mouse([this] { shot(); });
    ASSERT_TRUE(mouse.ok());
    struct Case {
        const char* name;
        std::function<const MenuWidgetBase*()> widget;
        bool afterBattle;
    };
    const Case cases[] = {
        {"a slot's menu", [&] { return screen->slotButton(1); }, false},
        {"a nation's menu", [&] { return screen->nationButton(0); }, false},
        {"the terrain's menu", [&] { return screen->presetButton(); }, false},
        {"a slot's menu, back from a battle", [&] { return screen->slotButton(1); }, true},
        {"a slot's menu of the other side, back from a battle", [&] { return screen->slotButton(7); }, true},
    };
    // The pictures of the set-up's backdrop, in window pixels: what a menu must leave as it was.
    struct Piece {
        const char* name;
        TestSupport::Box box;
    };
    const Piece pieces[] = {
        {"the blue banner", {128, 340, 200, 370}}, {"the red banner", {812, 340, 874, 370}},
        {"the blue figure", {446, 366, 494, 454}}, {"the red figure", {530, 366, 578, 454}},
        {"VS", {468, 254, 554, 302}},              {"the blue banner's pole", {116, 400, 123, 465}},
        {"the red banner's pole", {901, 400, 908, 465}},
    };
    ContextMenuManager* menus = ContextMenuManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.afterBattle) {
            open(new StandIn());
            shot();
            GameStateStack::instance()->pop(1);
            ASSERT_EQ(top(), screen);
        }
        // The pointer away from every widget, over the ground between the figures.
        ASSERT_TRUE(mouse.moveTo(512, 560));
        shot();
        const TestSupport::Frame before = shot();
        const MenuWidgetBase& widget = *c.widget();
        const SDL_Point at{pixelX(widget.x()) + 24, pixelY(widget.y()) + 20};
        TestSupport::commandOutput("xdotool mousemove --window " + mouse.window() + " " + std::to_string(at.x) + " " +
                                   std::to_string(at.y) + " click 1");
        ASSERT_TRUE(mouse.until([&] { return menus->isOpen() && menus->topLevel()->row(0); })) << "no menu";
        std::vector<TestSupport::Frame> drawn;
        this->screen().run(game, 12, &drawn);
        ASSERT_FALSE(drawn.empty());
        keep(drawn.back(), "single-battle-menu-" + std::to_string(&c - cases));
        const ContextMenuLevel& level = *menus->topLevel();
        const SpritePanel& row = *level.row(0)->background();
        const TestSupport::Box menuBox{pixelX(row.x()) - 8, pixelY(level.y) - 40, pixelX(row.x() + row.width()) + 8,
                                       pixelY(level.y + menus->rowHeight() * float(level.rowCount())) + 8};
        int compared = 0;
        for (const Piece& piece : pieces) {
            if (TestSupport::overlaps(piece.box, menuBox) ||
                TestSupport::overlaps(piece.box, {at.x - 30, at.y - 30, at.x + 30, at.y + 30}))
                continue;
            ++compared;
            for (const TestSupport::Frame& frame : drawn) {
                const bool kept = TestSupport::differingPixels(frame, before, piece.box) * 10 < TestSupport::pixelCount(piece.box);
                EXPECT_TRUE(kept) << piece.name << " " << piece.box << " is not drawn as before the menu opened "
                                  << TestSupport::saveFailedFrame(frame);
                if (!kept)
                    break;
            }
        }
        EXPECT_GE(compared, 4) << "the menu covers the screen's pictures";
        menus->closeAll();
        shot();
    }
}

}  // namespace
