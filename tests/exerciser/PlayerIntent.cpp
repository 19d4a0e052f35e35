// The exerciser's player with a purpose: what it does on each screen, as input.
#include "tests/exerciser/PlayerIntent.h"

#include "game/battle/BattleBoard.h"
#include "game/battle/BattleController.h"
#include "game/battle/BattleGrid.h"
#include "game/battle/BattleScreen.h"
#include "game/battle/BattleUnit.h"
#include "game/campaign/CampaignInteractionModes.h"
#include "game/campaign/CampaignMapInput.h"
#include "game/campaign/CampaignMapPanels.h"
#include "game/campaign/CampaignMapScreen.h"
#include "game/campaign/CampaignMapScreenModes.h"
#include "game/campaign/CampaignMenu.h"
#include "game/data/CampaignTypes.h"
#include "game/campaign/Minimap.h"
#include "game/framework/GameModeSettings.h"
#include "game/framework/GameStateStack.h"
#include "game/framework/LayersManager.h"
#include "game/framework/TextsManager.h"
#include "game/screens/ArmiesManagementScreen.h"
#include "game/screens/ArmiesSpyScreen.h"
#include "game/screens/CampaignSetupScreens.h"
#include "game/screens/CityScreen.h"
#include "game/screens/DiplomacyScreen.h"
#include "game/screens/LogoScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/MultiCampaignSelectionScreen.h"
#include "game/screens/SingleBattleScreen.h"
#include "game/screens/SlotSelectionScreen.h"
#include "game/ui/BottomMenu.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/ListItem.h"
#include "game/ui/MenuButton.h"
#include "game/ui/MenuCheckbox.h"
#include "game/ui/RUSureDialog.h"
#include "game/ui/TexButton.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Army.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/HexGrid.h"
#include "game/world/HexMap.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"
#include "game/world/PlayersManager.h"
#include "tests/exerciser/Coverage.h"

#include <algorithm>
#include <climits>

namespace Exerciser {

namespace {

// The map's campaign menu: the buttons of the panel at the top right.
constexpr uint8_t kDiplomacyButton = 5;
constexpr uint8_t kObjectivesButton = 6;
constexpr uint8_t kOptionsButton = 7;
constexpr uint8_t kSaveButton = 8;
constexpr uint8_t kExitButton = 9;
// The battle's bar: the second button (Exit or Auto-resolve) and the third (Ready or End turn).
constexpr int kBarSecond = 1;
constexpr int kBarThird = 2;
// The campaign played to its last year, turn after turn: the one with the fewest years.
constexpr const char* kHurriedCampaign = "Macedonia";
// A screen that has taken this many steps of intent is left by its own way out.
constexpr int kStepsBeforeLeaving = 6;

const wchar_t* ui(TextId::Ui id)
{
    const TextsManager* texts = TextsManager::existing();
    const wchar_t* text = texts ? texts->uiText(id) : nullptr;
    return text ? text : L"";
}

// Steps between two hexes of the map (column in the low byte, row in the high byte).
int hexDistance(uint16_t a, uint16_t b)
{
    return HexGrid::distance({a & 0xFF, a >> 8}, {b & 0xFF, b >> 8});
}

IGameState* topScreen()
{
    GameStateStack* stack = GameStateStack::existing();
    return stack ? stack->current() : nullptr;
}

// The other human at the machine when two play against each other, not as allies: its tribe key,
// else -1.
int rivalOf(const Player& player)
{
    const GameModeSettings* settings = GameModeSettings::instance();
    const PlayersManager* players = PlayersManager::existing();
    if (!settings || !players || !settings->isHotSeat() || settings->isCooperative())
        return -1;
    for (const Player* human : players->humanPlayers())
        if (human && human != &player && players->isAlive(human))
            return human->tribeKey().value;
    return -1;
}

}  // namespace

void PlayerIntent::order(const std::string& name)
{
    coverage.order(name);
}

std::string PlayerIntent::goal() const
{
    const std::string missing = coverage.notReached(goals_);
    return missing.substr(0, missing.find(','));
}

bool PlayerIntent::stillToReach(const std::string& name) const
{
    return ("," + goals_ + ",").find("," + name + ",") != std::string::npos && !coverage.notReached(name).empty();
}

bool PlayerIntent::clickOn(const std::function<bool(float, float)>& hit, long button)
{
    const std::optional<Point> p = pixelOn(hit, input.below(1 << 30));
    if (p)
        input.click(*p, button);
    return p.has_value();
}

std::optional<Point> PlayerIntent::hexPoint(CampaignMapScreen& map, uint16_t position) const
{
    HexMap* hexes = map.hexMap();
    const HexNode* node = hexes ? hexes->nodeAtPos(position) : nullptr;
    if (!node)
        return std::nullopt;
    const MapPoint at = node->screenPosition();
    const MapGeometry& g = hexes->geometry();
    const float x = at.x + g.pitchX / 2, y = at.y + g.pitchY / 2;
    if (map.panels() && map.panels()->cover(x, y))
        return std::nullopt;
    // Not in the strips by the window's edges, where a pointer left at rest scrolls the map and
    // the next step's hexes would have moved before its click.
    const Point p = toPixels(x, y);
    constexpr int kMarginX = CampaignMapInput::kEdgeMarginX + 8, kMarginY = CampaignMapInput::kEdgeMarginY + 8;
    if (p.x < kMarginX || p.y < kMarginY || p.x >= 1024 - kMarginX || p.y >= 768 - kMarginY)
        return std::nullopt;
    // The hex the game would pick there.
    if (hexes->nodeAtScreenPoint({x, y}) != node)
        return std::nullopt;
    return p;
}

bool PlayerIntent::plan()
{
    IGameState* top = topScreen();
    if (!top)
        return false;
    const std::string name = Coverage::topName();
    if (name != lastTop) {
        lastTop = name;
        stepsHere = 0;
    }
    ++stepsHere;
    if (RUSureDialog* dialog = RUSureDialog::existing(); dialog && dialog->shown)
        return chance(85) && answerCard(*dialog);
    if (ContextMenuManager* menus = ContextMenuManager::existing(); menus && menus->isOpen())
        return chance(85) && chooseMenuRow(*menus);
    // Some steps are the random base's; not those of a placing the intent is to end by the menu.
    auto* mapOnTop = dynamic_cast<CampaignMapScreen*>(top);
    const bool placingAimed =
        mapOnTop && mapOnTop->currentMode() == &mapOnTop->positioningMode() && stillToReach("placing-by-menu");
    if (chance(15) && !placingAimed)
        return false;
    if (dynamic_cast<LogoScreen*>(top)) {
        input.press(XK_space);
        return true;
    }
    const std::string aim = goal();
    if (auto* main = dynamic_cast<MainMenuScreen*>(top)) {
        // Mostly the campaign; now and then the two players' menu, the others, rarely Exit. Goals
        // are reached in a campaign: the two players' one while a battle between them is one.
        const int pick = input.below(100);
        int button = pick < 74 ? 0 : pick < 88 ? 1 : pick < 99 ? 2 + input.below(3) : 5;
        if (!aim.empty() && chance(90))
            button = stillToReach("hotseat-battle") ? 1 : 0;
        glance();
        order("main menu: button " + std::to_string(button));
        MenuButton* b = main->button(button);
        return b && clickOn([b](float x, float y) { return b->hitTest(x, y); });
    }
    if (auto* two = dynamic_cast<MultiCampaignSelectionScreen*>(top)) {
        // The two-player campaign mostly; a single battle now and then.
        const int button = chance(90) || !aim.empty() ? 1 : 0;
        glance();
        order(button ? "two players: campaign" : "two players: single battle");
        MenuButton* b = two->button(button);
        return b && clickOn([b](float x, float y) { return b->hitTest(x, y); });
    }
    if (dynamic_cast<SlotSelectionScreen*>(top))
        return onSlots();
    if (auto* setup = dynamic_cast<CampaignSetupScreen*>(top)) {
        if (setup->loadState() != CampaignSetupScreen::Idle)
            return false;
        // The two humans play as allies when the box is ticked: a battle between them is a goal
        // only without it.
        if (auto* two = dynamic_cast<MultiCampaignScreen*>(setup);
            two && two->cooperative() && two->cooperative()->isChecked() && stillToReach("hotseat-battle")) {
            MenuCheckbox* box = two->cooperative();
            glance();
            order("campaign for two: as allies no longer");
            return clickOn([box](float x, float y) { return box->hitTest(x, y); });
        }
        // QBabylon, the first, mostly: small, its enemies near. One campaign in five is Macedonia,
        // the one with the fewest years, played to its last year turn after turn (not while a goal
        // is aimed at; the two players' list has no Macedonia).
        const bool toTheLastYear = aim.empty() && chance(20);
        // While a battle is a goal, always the first: its enemies are the nearest.
        const bool battleAimed = stillToReach("campaign-battle") || stillToReach("hotseat-battle");
        int row = battleAimed || chance(aim.empty() ? 70 : 90) ? 0 : -1;
        if (toTheLastYear)
            for (size_t i = 0; i < setup->rows().size(); ++i)
                if (GameData::campaignName(setup->rows()[i]->campaignId()) == kHurriedCampaign)
                    row = int(i);
        return onListScreen(*setup, row);
    }
    if (auto* single = dynamic_cast<SingleBattleScreen*>(top)) {
        // A battle started now and then; mostly back (the campaign's battles are where the rules
        // live, and a single battle's end comes back here).
        glance();
        if (aim.empty() && chance(30) && single->startButton()) {
            order("single battle: start");
            MenuButton* b = single->startButton();
            return clickOn([b](float x, float y) { return b->hitTest(x, y); });
        }
        input.press(XK_Escape);
        return true;
    }
    if (auto* map = dynamic_cast<CampaignMapScreen*>(top))
        return onMap(*map);
    if (auto* battle = dynamic_cast<BattleScreen*>(top))
        return inBattle(*battle);
    if (auto* diplomacy = dynamic_cast<DiplomacyScreen*>(top)) {
        if (stepsHere < (aim.empty() ? kStepsBeforeLeaving : 2) && chance(75)) {
            order("diplomacy: a nation's actions");
            // A row marked by the first click, its actions opened by the second.
            std::vector<ListItem*>& rows = diplomacy->items();
            if (rows.empty())
                return false;
            ListItem* row = rows[size_t(input.below(int(rows.size())))];
            const std::optional<Point> p = pixelOn([row](float x, float y) { return row->containsPoint(x, y); }, input.below(1 << 30));
            if (!p)
                return false;
            glance();
            input.click(*p);
            input.pause(20 + input.below(20));
            input.click(*p);
            return true;
        }
        order("diplomacy: leave");
        glance();
        input.press(XK_Escape);
        return true;
    }
    if (dynamic_cast<CityScreen*>(top) || dynamic_cast<ArmiesManagementScreen*>(top)) {
        // The random base clicks the buildings, sites and units; the bar's buttons and the way
        // out are the intent's.
        if (stepsHere > (aim.empty() ? kStepsBeforeLeaving : 2) || chance(20)) {
            order(std::string(dynamic_cast<CityScreen*>(top) ? "city" : "army management") + ": leave");
            glance();
            input.press(XK_Escape);
            return true;
        }
        if (chance(35))
            return clickBar();
        return false;
    }
    // Every other screen (options, tutorials, credits, the spy's view): back after a look.
    if (stepsHere > 3 || chance(40)) {
        glance();
        input.press(XK_Escape);
        return true;
    }
    return false;
}

bool PlayerIntent::answerCard(RUSureDialog& dialog)
{
    settle();
    const bool cancel = dialog.mode == RUSureDialogRequest::OkAndCancel && chance(goal().empty() ? 12 : 4);
    TexButton* button = cancel ? dialog.cancelButton() : dialog.okButton();
    if (chance(30) && button && button->isVisible() &&
        clickOn([button](float x, float y) { return button->hitTest(x, y); })) {
        order(cancel ? "card: Cancel clicked" : "card: OK clicked");
        return true;
    }
    order(cancel ? "card: Escape" : "card: Return");
    input.press(cancel ? XK_Escape : XK_Return);
    return true;
}

bool PlayerIntent::chooseMenuRow(ContextMenuManager& menus)
{
    ContextMenuLevel* level = menus.topLevel();
    if (!level || level->rowCount() == 0)
        return false;
    int pick = -1;
    for (const std::wstring& wanted : wantedRows) {
        for (size_t i = 0; i < level->rowCount() && pick < 0; ++i)
            if (level->row(i)->text() && level->row(i)->text()->text() == wanted)
                pick = int(i);
        if (pick >= 0)
            break;
    }
    if (pick < 0 && wantedSlot >= 0) {
        const std::wstring start = std::to_wstring(wantedSlot + 1) + L". ";
        for (size_t i = 0; i < level->rowCount() && pick < 0; ++i)
            if (level->row(i)->text() && level->row(i)->text()->text().rfind(start, 0) == 0)
                pick = int(i);
        if (pick >= 0) {
            coverage.savingFromTheMenu(uint8_t(wantedSlot));
            order("save menu: another slot");
        }
    }
    wantedRows.clear();
    wantedSlot = -1;
    if (pick < 0) {
        // A row at random; the last (Cancel, mostly) seldom.
        const int rows = int(level->rowCount());
        pick = rows > 1 && chance(88) ? input.below(rows - 1) : rows - 1;
    }
    const SpritePanel* area = level->rows.back()->background();
    if (!area)
        return false;
    const float x = area->x() + area->width() / 2;
    const float y = level->y + (float(pick) + 0.5f) * menus.rowHeight();
    const Point p = toPixels(x, y);
    if (const auto* caption = level->row(size_t(pick))->text()) {
        std::string row;
        for (wchar_t c : caption->text().substr(0, 20))
            if (c < 128 && (c < L'0' || c > L'9'))
                row += char(c);
        order("menu row: " + row);
    }
    settle();
    // The pointer onto the row lights it; the click chooses it.
    input.moveTo(p);
    input.pause(3 + input.below(4));
    input.click(p);
    return true;
}

bool PlayerIntent::onSlots()
{
    auto* slots = dynamic_cast<SlotSelectionScreen*>(topScreen());
    const GameModeSettings* settings = GameModeSettings::instance();
    if (!slots || !settings || slots->loadState() != SlotSelectionScreen::Idle)
        return false;
    // A new campaign in an empty slot, or a used one of this list played (chosen, then played).
    std::vector<int> empty, used;
    for (int slot = 0; slot < int(GameModeSettings::kSlotCount); ++slot) {
        const auto& description = settings->slot(uint8_t(slot));
        if (settings->slotCampaignId(uint8_t(slot)) == GameModeSettings::kNoCampaign)
            empty.push_back(slot);
        else if (description.campaignMode == slots->mode())
            used.push_back(slot);
    }
    const bool playUsed = !used.empty() && (empty.empty() || chance(45));
    const std::vector<int>& from = playUsed ? used : empty;
    if (from.empty()) {
        glance();
        input.press(XK_Escape);
        return true;
    }
    const int slot = from[size_t(input.below(int(from.size())))];
    MenuButton* b = slots->button(slot);
    if (!b)
        return false;
    const std::optional<Point> p = pixelOn([b](float x, float y) { return b->hitTest(x, y); }, input.below(1 << 30));
    if (!p)
        return false;
    order(playUsed ? "slots: a used slot played" : "slots: a new campaign");
    glance();
    input.click(*p);
    if (playUsed) {
        input.pause(20 + input.below(20));
        input.click(*p);
    }
    return true;
}

bool PlayerIntent::onListScreen(IListItemCollection& rows, int preferred)
{
    std::vector<ListItem*>& items = rows.items();
    if (items.empty())
        return false;
    const int index = preferred >= 0 && preferred < int(items.size()) ? preferred : input.below(int(items.size()));
    ListItem* row = items[size_t(index)];
    const std::optional<Point> p = pixelOn([row](float x, float y) { return row->isVisible() && row->containsPoint(x, y); },
                                           input.below(1 << 30));
    glance();
    if (!p) {
        // A row scrolled out of the list: the keys reach it.
        for (int i = 0; i < index; ++i)
            input.press(XK_Down);
        input.press(XK_Return);
        order("campaign list: a row by the keys");
        return true;
    }
    order("campaign list: a row clicked");
    input.moveTo(*p);
    input.pause(10 + input.below(10));
    input.click(*p);
    return true;
}

bool PlayerIntent::clickBar()
{
    BottomMenu* bar = BottomMenu::existing();
    if (!bar || !bar->shown)
        return false;
    std::vector<int> slots;
    for (int slot = 0; slot < 3; ++slot)
        if (bar->isUsed(slot) && bar->button(slot) && bar->button(slot)->isVisible() && !bar->button(slot)->isGreyed())
            slots.push_back(slot);
    if (slots.empty())
        return false;
    TexButton* b = bar->button(slots[size_t(input.below(int(slots.size())))]);
    glance();
    order("bar: a button");
    return clickOn([b](float x, float y) { return b->hitTest(x, y); });
}

bool PlayerIntent::menuButton(CampaignMapScreen& map, uint8_t index, const std::string& name)
{
    TexButton& b = map.panels()->menu().button(index);
    glance();
    order(name);
    return clickOn([&b](float x, float y) { return b.hitTest(x, y); });
}

bool PlayerIntent::endTurn(CampaignMapScreen& map)
{
    // By its button or by Enter; the question follows.
    if (chance(50))
        return menuButton(map, CampaignMenu::kEndTurnButton, "map: End turn");
    glance();
    order("map: Enter (end turn)");
    input.press(XK_Return);
    return true;
}

bool PlayerIntent::saveIntoAnotherSlot(CampaignMapScreen& map)
{
    // Another slot than the campaign's own: the way back into it follows.
    const GameModeSettings* settings = GameModeSettings::instance();
    const int own = settings ? settings->currentSlot() : 0;
    do
        wantedSlot = input.below(int(GameModeSettings::kSlotCount));
    while (wantedSlot == own);
    return menuButton(map, kSaveButton, "map: Save menu");
}

std::optional<Point> PlayerIntent::cityShown(CampaignMapScreen& map, const Player& player, bool withGarrison)
{
    CitiesManager* cities = CitiesManager::existing();
    std::vector<Point> shown;
    for (City* city : cities ? cities->allCities() : std::vector<City*>{})
        if (city->ownerKey() == player.tribeKey() && !(withGarrison && city->isGarrisonEmpty()))
            if (const auto p = hexPoint(map, city->position()))
                shown.push_back(*p);
    if (!shown.empty())
        return shown[size_t(input.below(int(shown.size())))];
    // None on the screen: the keys bring one into view, seen on the next step.
    order("map: a city brought into view");
    input.press(chance(50) ? XK_Home : XK_End);
    input.pause(30 + input.below(10));
    return std::nullopt;
}

bool PlayerIntent::cityOrders(CampaignMapScreen& map, Player& player, std::vector<std::wstring> rows)
{
    // One with its garrison when the army it holds is wanted.
    const bool raising = std::find(rows.begin(), rows.end(), ui(TextId::Ui::RaiseArmy)) != rows.end();
    const std::optional<Point> p = cityShown(map, player, raising);
    if (!p)
        return true;
    glance();
    order("map: a city's orders");
    wantedRows = std::move(rows);
    input.click(*p, kRightButton);
    return true;
}

bool PlayerIntent::towardGoal(CampaignMapScreen& map, Player& player)
{
    // A turn costs the most frames (the computers' turns follow it): every goal not reached takes
    // its step in this turn, in an order drawn from the seed, and the turn ends when none has one.
    // A battle comes after the others' steps: one fought by hand may take the frames that are left.
    std::string missing = coverage.notReached(goals_) + ",";
    std::vector<std::string> aims;
    for (size_t from = 0, comma; (comma = missing.find(',', from)) != std::string::npos; from = comma + 1)
        if (comma > from)
            aims.push_back(missing.substr(from, comma - from));
    for (size_t i = aims.size(); i > 1; --i)
        std::swap(aims[i - 1], aims[size_t(input.below(int(i)))]);
    std::stable_partition(aims.begin(), aims.end(),
                          [](const std::string& aim) { return aim.find("battle") == std::string::npos; });
    bool endsTurn = false;
    for (const std::string& aim : aims) {
        if (aim == "hotseat-battle" && rivalOf(player) < 0) {
            // No other human to fight at this machine: the campaign is left for one of two.
            if (chance(30))
                return menuButton(map, kExitButton, "map: Exit (for a campaign of two)");
        } else if (aim == "campaign-battle" || aim == "hotseat-battle") {
            if (moveOrAttack(map, player, aim == "hotseat-battle"))
                return true;
            // Every army of the player's has marched, or none shows.
            endsTurn = true;
        } else if (aim == "turn") {
            endsTurn = true;
        } else if (aim == "menu-save-loaded-back") {
            // Another slot than the campaign's own: the way back into it follows.
            return saveIntoAnotherSlot(map);
        } else if (aim == "placing-by-menu" && !placingTried) {
            // Once a turn: a city's garrison raised is the army of that turn.
            placingTried = true;
            return cityOrders(map, player, {ui(TextId::Ui::RaiseArmy)});
        }
    }
    return endsTurn && endTurn(map);
}

bool PlayerIntent::onMap(CampaignMapScreen& map)
{
    if (!map.hexMap() || !map.panels() || !map.turns().humanPlays() || !map.actionQueue().empty() ||
        map.hexMap()->movingArmy())
        return false;
    if (map.currentMode() == &map.positioningMode())
        return placing(map);
    if (map.currentMode() != &map.defaultMode())
        return false;
    Player* player = map.turns().currentPlayer();
    if (!player)
        return false;
    // Two humans against each other: in most of their turns they march on each other.
    if (player != turnOf || coverage.turnsEnded() != turnNumber) {
        turnOf = player;
        turnNumber = coverage.turnsEnded();
        rivalry = rivalOf(*player) >= 0 && chance(70);
        placingTried = false;
    }
    if (!goal().empty() && chance(90) && towardGoal(map, *player))
        return true;
    // The campaign played to its last year (whichever way it was started, from its list or from
    // its slot): the turn ends at once, mostly.
    const GameModeSettings* settings = GameModeSettings::instance();
    const bool hurry = settings && settings->campaignMode() == GameModeSettings::kLargeCampaign &&
                       GameData::campaignName(settings->campaignId()) == kHurriedCampaign && goal().empty();
    if (hurry && chance(85)) {
        glance();
        order("map: Enter (end turn, to the last year)");
        input.press(XK_Return);
        return true;
    }
    const bool march = chance(75);
    if (march && moveOrAttack(map, *player, rivalry))
        return true;
    // The turn's other things; its end seldom while an army may still march.
    const int pick = input.below(march ? 100 : 60);
    if (pick < 15) {
        // A city's orders (its garrison raised as an army, mostly), or the city entered by a
        // click on it.
        if (chance(55))
            return cityOrders(map, *player, {chance(30) ? ui(TextId::Ui::Garrison) : ui(TextId::Ui::RaiseArmy)});
        const std::optional<Point> p = cityShown(map, *player, false);
        if (!p)
            return true;
        glance();
        order("map: a city entered");
        input.click(*p);
        input.pause(20 + input.below(10));
        input.click(*p);
        return true;
    }
    if (pick < 25)
        return saveIntoAnotherSlot(map);
    if (pick < 32)
        return menuButton(map, kDiplomacyButton, "map: Diplomacy");
    if (pick < 34)
        return menuButton(map, kObjectivesButton, "map: Objectives");
    if (pick < 36)
        return menuButton(map, kOptionsButton, "map: Options");
    if (pick < 37) {
        if (chance(50))
            return menuButton(map, kExitButton, "map: Exit");
        glance();
        order("map: Escape");
        input.press(XK_Escape);
        return true;
    }
    if (pick < 47) {
        // An army of the player's: its orders (view, manage, split, merge, reinforce).
        Army* army = map.interaction().selectedArmy();
        if (!army || army->owner() != player->tribeKey()) {
            input.press(chance(50) ? XK_Prior : XK_Next);
            input.pause(30 + input.below(10));
            return true;
        }
        if (const auto p = hexPoint(map, army->position())) {
            order("map: an army's orders");
            glance();
            input.click(*p, kRightButton);
            return true;
        }
        return false;
    }
    return endTurn(map);
}

bool PlayerIntent::moveOrAttack(CampaignMapScreen& map, Player& player, bool rivalOnly)
{
    ArmiesManager* armies = ArmiesManager::existing();
    CitiesManager* cities = CitiesManager::existing();
    HexMap* hexes = map.hexMap();
    if (!armies || !cities)
        return false;
    const int own = player.tribeKey().value;
    const int rival = rivalOnly ? rivalOf(player) : -1;
    // The enemies: foreign armies and cities (the other human's only, when it is the one marched on).
    const auto enemy = [own, rival](int owner) { return rival >= 0 ? owner == rival : owner != own; };
    std::vector<uint16_t> enemies;
    for (const Army* army : armies->allArmies())
        if (enemy(army->owner().value) && !army->isGarrison())
            enemies.push_back(army->position());
    for (const City* city : cities->allCities())
        if (enemy(city->ownerKey().value))
            enemies.push_back(city->position());
    const auto isEnemy = [&enemies](uint16_t hex) {
        return std::find(enemies.begin(), enemies.end(), hex) != enemies.end();
    };
    Army* selected = map.interaction().selectedArmy();
    // After a march beside something to act on, the hexes there are offered: an enemy attacked.
    if (map.interaction().currentInteraction() == &map.interaction().actionPositionInteraction()) {
        std::vector<Point> offered;
        for (int y = 0; y < hexes->height(); ++y)
            for (int x = 0; x < hexes->width(); ++x)
                if (const HexNode* node = hexes->nodeAt(x, y); node && node->isMarked() && (rival < 0 || isEnemy(node->position())))
                    if (const auto p = hexPoint(map, node->position()))
                        offered.push_back(*p);
        if (!offered.empty() && chance(85)) {
            order(rival >= 0 ? "map: attack on the other human after a march" : "map: attack after a march");
            glance();
            input.click(offered[size_t(input.below(int(offered.size())))], chance(15) ? kRightButton : kLeftButton);
            return true;
        }
    }
    if (!selected || selected->owner().value != own || !selected->canMove()) {
        // An army of the player's that can still move: clicked where it shows, else the keys
        // bring the next one into view.
        std::vector<Point> shown;
        bool any = false;
        for (const Army* army : armies->allArmies())
            if (army->owner().value == own && !army->isGarrison() && army->canMove()) {
                any = true;
                if (const auto p = hexPoint(map, army->position()))
                    shown.push_back(*p);
            }
        if (!any)
            return false;
        glance();
        if (!shown.empty() && chance(80)) {
            order("map: an army chosen");
            input.click(shown[size_t(input.below(int(shown.size())))]);
        } else {
            order("map: the next army");
            input.press(chance(70) ? XK_Prior : XK_Next);
            input.pause(30 + input.below(10));
        }
        return true;
    }
    std::vector<uint16_t> marked;
    for (int y = 0; y < hexes->height(); ++y)
        for (int x = 0; x < hexes->width(); ++x)
            if (const HexNode* node = hexes->nodeAt(x, y); node && node->isMarked())
                marked.push_back(node->position());
    // A marked foreign army or city is an attack.
    std::vector<uint16_t> targets;
    for (uint16_t hex : marked)
        if (isEnemy(hex))
            targets.push_back(hex);
    if (!targets.empty() && chance(85)) {
        const uint16_t target = targets[size_t(input.below(int(targets.size())))];
        if (const auto p = hexPoint(map, target)) {
            order(rival >= 0 ? "map: attack on the other human" : "map: attack");
            glance();
            input.click(*p);
            return true;
        }
    }
    if (marked.empty())
        return false;
    // A march: mostly toward the nearest enemy, else anywhere it reaches.
    std::vector<std::pair<int, uint16_t>> byDistance;
    for (uint16_t hex : marked) {
        if (hex == selected->position() || isEnemy(hex))
            continue;
        int nearest = INT_MAX;
        for (uint16_t enemy : enemies)
            nearest = std::min(nearest, hexDistance(hex, enemy));
        byDistance.push_back({nearest, hex});
    }
    if (byDistance.empty())
        return false;
    std::sort(byDistance.begin(), byDistance.end());
    // While a battle is a goal, one of the two nearest nine times in ten.
    const bool straight = chance(stillToReach("campaign-battle") || stillToReach("hotseat-battle") ? 90 : 70);
    const size_t index = straight ? size_t(input.below(std::min(2, int(byDistance.size()))))
                                    : size_t(input.below(int(byDistance.size())));
    for (size_t i = index; i < byDistance.size(); ++i)
        if (const auto p = hexPoint(map, byDistance[i].second)) {
            order("map: march");
            glance();
            input.click(*p, chance(10) ? kRightButton : kLeftButton);
            return true;
        }
    return false;
}

bool PlayerIntent::placing(CampaignMapScreen& map)
{
    HexMap* hexes = map.hexMap();
    CampaignMenu& menu = map.panels()->menu();
    glance();
    int pick = input.below(100);
    // A placing to end by the menu's panel: one of its buttons.
    if (stillToReach("placing-by-menu"))
        pick = 40 + input.below(30);
    if (pick < 40) {
        std::vector<Point> free;
        for (int y = 0; y < hexes->height(); ++y)
            for (int x = 0; x < hexes->width(); ++x)
                if (const HexNode* node = hexes->nodeAt(x, y); node && node->isMarked())
                    if (const auto p = hexPoint(map, node->position()))
                        free.push_back(*p);
        if (!free.empty()) {
            coverage.endingPlacingBy("on a free hex");
            order("placing: a free hex");
            input.click(free[size_t(input.below(int(free.size())))]);
            return true;
        }
    }
    if (pick < 70) {
        const uint8_t index = uint8_t(input.below(int(CampaignMenu::kButtonCount)));
        TexButton& b = menu.button(index);
        coverage.endingPlacingBy("menu button " + std::to_string(index));
        order("placing: a menu button");
        return clickOn([&b](float x, float y) { return b.hitTest(x, y); });
    }
    if (pick < 80) {
        Minimap& minimap = map.panels()->minimap();
        coverage.endingPlacingBy("minimap");
        order("placing: the minimap");
        return clickOn([&minimap](float x, float y) { return minimap.contains(x, y); });
    }
    if (pick < 95) {
        constexpr KeySymbol keys[] = {XK_Escape, XK_Return, XK_Home, XK_End, XK_Prior, XK_Next, XK_Left, XK_space};
        const KeySymbol key = keys[input.below(int(std::size(keys)))];
        coverage.endingPlacingBy(std::string("key ") + keyName(key));
        order("placing: a key");
        input.press(key);
        return true;
    }
    coverage.endingPlacingBy("right click");
    order("placing: a right click");
    input.click({100 + input.below(700), 100 + input.below(500)}, kRightButton);
    return true;
}

bool PlayerIntent::inBattle(BattleScreen& battle)
{
    BattleController& controller = battle.controller();
    BattleBoard& board = controller.board();
    BottomMenu* bar = BottomMenu::existing();
    const auto barButton = [this, bar](int slot, const std::string& name) {
        TexButton* b = bar ? bar->button(slot) : nullptr;
        if (!b || !bar->isUsed(slot) || !b->isVisible() || b->isGreyed())
            return false;
        glance();
        order(name);
        return clickOn([b](float x, float y) { return b->hitTest(x, y); });
    };
    if (board.turn().battleOver()) {
        // The banner: any key or click goes back.
        glance();
        order("battle: the result taken");
        input.press(XK_space);
        return true;
    }
    if (battle.singleBattle() && chance(70)) {
        // Single battles are left soon: the campaign's are what the rules live in.
        if (!barButton(kBarSecond, "single battle: Exit"))
            input.press(XK_Escape);
        return true;
    }
    const uint8_t side = board.turn().currentSide();
    const bool hotSeat = board.turn().hotSeat();
    const uint8_t human = hotSeat ? side : uint8_t(!board.turn().computerSide());
    std::vector<BattleUnit*> mine, theirs;
    for (BattleUnit* unit : board.allUnits())
        if (unit && unit->alive() && unit->hex)
            (unit->side == human ? mine : theirs).push_back(unit);
    // The middle of the part of a hex that takes the pointer.
    const auto hexPixel = [&board](const BattleHex& hex) {
        return toPixels(hex.x + board.hexWidth() * hex.scale / 2, hex.y + board.hexHeight() * hex.scale * 5 / 6);
    };
    if (controller.state == BattleController::Deployment) {
        if (chance(30) && !mine.empty()) {
            // A unit dragged to another hex of the zone.
            std::vector<BattleHex*> zone;
            for (int row = 0; row < BattleGrid::kRows; ++row)
                for (int column = 0; column < 12; ++column)
                    if (BattleHex* hex = board.hexAt(row, column); hex && hex->inZone)
                        zone.push_back(hex);
            if (!zone.empty()) {
                BattleUnit* unit = mine[size_t(input.below(int(mine.size())))];
                glance();
                order("battle: a unit deployed");
                input.drag(hexPixel(*unit->hex), hexPixel(*zone[size_t(input.below(int(zone.size())))]), kLeftButton);
                return true;
            }
        }
        if (chance(50) && barButton(kBarThird, "battle: Ready"))
            return true;
        glance();
        order("battle: Enter (ready)");
        input.press(XK_Return);
        return true;
    }
    if (controller.state != BattleController::HumanPlays)
        return false;
    const int pick = input.below(100);
    // Fought out soon while a goal is still to reach.
    const int autoResolve = goal().empty() ? 8 : 30;
    if (pick < autoResolve && !battle.singleBattle() && !hotSeat && barButton(kBarSecond, "battle: Auto-resolve"))
        return true;
    if (pick < 18) {
        if (chance(50) && barButton(kBarThird, "battle: End turn"))
            return true;
        glance();
        order("battle: Enter (end turn)");
        input.press(XK_Return);
        return true;
    }
    if (pick < 24) {
        order("battle: a unit by the keys");
        input.press(chance(50) ? XK_Left : XK_Right);
        return true;
    }
    if (mine.empty())
        return false;
    // A unit chosen, then an enemy (hand to hand or a shot) or a hex it reaches.
    BattleUnit* unit = mine[size_t(input.below(int(mine.size())))];
    glance();
    input.click(hexPixel(*unit->hex));
    input.pause(15 + input.below(15));
    if (pick < 34) {
        // A right click for the menu of orders there.
        std::vector<BattleHex*> near;
        for (BattleHex* hex : board.neighbours(*unit->hex))
            if (hex)
                near.push_back(hex);
        if (!theirs.empty())
            near.push_back(theirs[size_t(input.below(int(theirs.size())))]->hex);
        if (!near.empty()) {
            order("battle: a right-click order");
            input.click(hexPixel(*near[size_t(input.below(int(near.size())))]), kRightButton);
            return true;
        }
    }
    if (!theirs.empty() && chance(70)) {
        // The nearest enemy.
        BattleUnit* target = theirs.front();
        for (BattleUnit* enemy : theirs)
            if (board.hexDistance(*unit->hex, *enemy->hex) < board.hexDistance(*unit->hex, *target->hex))
                target = enemy;
        order("battle: an enemy attacked");
        input.click(hexPixel(*target->hex));
        return true;
    }
    std::vector<BattleHex*> lit;
    for (int row = 0; row < BattleGrid::kRows; ++row)
        for (int column = 0; column < 12; ++column)
            if (BattleHex* hex = board.hexAt(row, column); hex && hex->highlighted && !hex->unit)
                lit.push_back(hex);
    if (lit.empty())
        return true;
    order("battle: a unit moved");
    input.click(hexPixel(*lit[size_t(input.below(int(lit.size())))]));
    return true;
}

}  // namespace Exerciser
