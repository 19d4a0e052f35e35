// The buildings' context menus in the city view: upgrade and demolish rows, the TownHall's garrison rows, the
// Barracks' recruitment and a free slot's building choices; greyed rows explain with a card.
#include "game/screens/BuildingMenus.h"

#include "game/framework/TextsManager.h"
#include "game/framework/TutorialHintsManager.h"
#include "game/screens/CityStatsController.h"
#include "game/screens/CityView.h"
#include "game/ui/BasicTextCard.h"
#include "game/ui/ContextMenuManager.h"
#include "game/ui/RUSureDialog.h"
#include "game/world/ArmiesManager.h"
#include "game/world/Building.h"
#include "game/world/CitiesManager.h"
#include "game/world/City.h"
#include "game/world/Quantity.h"

#include <string>
#include <vector>

namespace {

// An OK card with message id (the building's name where the message takes one).
void card(const BattleServices& services, TextId::Message id, const wchar_t* name = nullptr)
{
    // The zeroed buffer is read as a terminated string. The name is passed on only when there is
    // one, so a null name takes the call without an argument.
    std::vector<wchar_t> buffer(512, L'\0');
    if (name)
        services.texts.formatMessage(buffer.data(), buffer.size(), id, name);
    else
        services.texts.formatMessage(buffer.data(), buffer.size(), id);
    services.dialog.showCard({.text = std::wstring(buffer.data())});
}

using Action = ContextMenuOption::Action;

// What the rows do, each bound to its building or city.
Action explainUpgrade(const BattleServices& services, const Building* b)
{
    // The action runs later, when the row is chosen, so it captures its own copy of services and
    // not the caller's reference. The building is held as a plain pointer and must outlive the
    // menu; its view is looked up at the time of the click.
    return [services, b] { CityView::of(services, *b->city()).showUpgradeRequirements(*b); };
}
Action demolish(const BattleServices& services, Building* b)
{
    return [services, b] {
        CityView& view = CityView::of(services, *b->city());
        view.askDemolish(b);
        view.refreshInfoPanel();
    };
}
Action explainDemolish(const BattleServices& services, const Building* b)
{
    return [services, b] { card(services, TextId::Message::CannotDemolish, services.texts.buildingName(uint8_t(b->kind()))); };
}
Action spyGarrison(City* c)
{
    // Nothing is opened here: the two requests are left on the city. The TownHall's own garrison
    // row sets the first without the second, so the second is what marks a visit as spying.
    return [c] {
        c->setArmyScreenRequest(true);
        c->setSpyScreenRequest(true);
    };
}
Action cardOf(const BattleServices& services, TextId::Message id)
{
    return [services, id] { card(services, id); };
}
// The city screen's choice panels: kinds 0 and 1 choose a building, 2 to 5 a unit.
void openChoice(const BattleServices& services, Building* building, uint8_t kind)
{
    // Kinds 2 to 5 list units to recruit: the hint on unit classes comes with the first list.
    if (kind >= 2)
        services.hints.showOnce(TextId::Tutorial::UnitClasses, false);
    // The stats controller can be null, in which case choosing the row opens no panel; hidePanels
    // makes the same test.
    if (CityStatsController* panels = CityView::of(services, *building->city()).statsController())
        panels->openChoiceKind(kind);
}
// A closed menu takes the choice panels down with it.
Action hidePanels(const BattleServices& services, const Building* b)
{
    return [services, b] {
        if (CityStatsController* panels = CityView::of(services, *b->city()).statsController())
            panels->hidePanels();
    };
}
// Hovers: the caption and the stats panels describe what a row would do.
Action showNextLevel(const BattleServices& services, const Building* b)
{
    return [services, b] { CityView::of(services, *b->city()).showUpgradeCaption(b); };
}
Action showWithRefund(const BattleServices& services, const Building* b)
{
    return [services, b] { CityView::of(services, *b->city()).showBuildingCaption(b, true); };
}
Action showItself(const BattleServices& services, const Building* b)
{
    return [services, b] { CityView::of(services, *b->city()).showBuildingCaption(b, false); };
}
Action showStats(const BattleServices& services, const Building* b)
{
    return [services, b] { CityView::of(services, *b->city()).showBuildingStats(b); };
}
void showCityText(const BattleServices& services, Building* b, TextId::City id)
{
    CityView::of(services, *b->city()).showTextCaption(id);
}
Action showWonder(const BattleServices& services, const Building* slot)
{
    // The wonder's kind is worked out from the city's owner when the row is hovered, not when the
    // menu is built. buildWonder does the same on choice, and explainWonder keeps the city instead
    // of the slot but also reads the owner late.
    return [services, slot] { CityView::of(services, *slot->city()).showKindCaption(wonderKindForNation(slot->city()->ownerKey())); };
}
Action buildWonder(const BattleServices& services, Building* slot)
{
    return [services, slot] {
        CityView::of(services, *slot->city()).orderBuild(wonderKindForNation(slot->city()->ownerKey()), slot->slotIndex());
    };
}
Action explainWonder(const BattleServices& services, const Building* b)
{
    return [services, city = b->city()] { CityView::of(services, *city).showBuildingRequirements(wonderKindForNation(city->ownerKey())); };
}

}  // namespace

void BuildingMenus::addUpgradeRow(const BattleServices& services, Building& building, ContextMenuLevel& level)
{
    CitiesManager* cities = &services.cities;
    const int kind = building.kind();
    // Levels count from 0, so the highest is levelCount - 1. With three levels, a building at
    // level 1 is offered level 2, while one at level 2 gives 2 + 1 >= 3 and gets no upgrade row.
    if (building.level() + 1 >= cities->levelCount(kind))
        return;
    const uint8_t next = uint8_t(building.level() + 1);
    const std::wstring price = std::to_wstring(cities->buildingCost(kind, next, false).gold);
    ContextMenuManager* menus = &services.menus;
    const std::wstring label = orEmpty(services.texts.uiText(TextId::Ui::Upgrade));
    Building* b = &building;
    // Both variants show the same label, price and hover, so the player can see what the next
    // level brings even when it can't be built yet. What differs is the choice: the normal row
    // starts the upgrade, the greyed one shows the requirements. The check is made when the menu
    // is built, not again on the click.
    level.addOption(cities->canBuild(*building.city(), kind, next, true)
                        ? menus->makeOption({.text = label.c_str(),
                                             .secondText = price.c_str(),
                                             .choice = [b] { b->startUpgrade(); },
                                             .hover = showNextLevel(services, b)})
                        : menus->makeGreyedOption({.text = label.c_str(),
                                                   .secondText = price.c_str(),
                                                   .choice = explainUpgrade(services, b),
                                                   .hover = showNextLevel(services, b)}));
}

// The TownHall gets no such row, whatever its level. For other kinds the row shows a refund
// estimate made from the gold of each level built so far, and is greyed when the city reports that
// it still needs the building.
void BuildingMenus::addDemolishRow(const BattleServices& services, Building& building, ContextMenuLevel& level)
{
    const int kind = building.kind();
    if (kind == KindTownHall)
        return;
    CitiesManager* cities = &services.cities;
    uint16_t sum = 0;
    // The loop includes level 0 and the current level, so a level 1 building adds up two prices.
    // If those were 105 and 250 gold, the sum would be 355, and seven tenths of it, 248.5, would
    // be shown as +248.
    for (uint8_t l = 0; l <= building.level(); ++l)
        sum = uint16_t(sum + cities->buildingCost(kind, l, false).gold);
    // Signed as a gain: beside the upgrade's price, a bare figure read as what demolishing costs.
    const std::wstring estimate = L"+" + std::to_wstring(truncatedProduct(sum, 0.7f));
    ContextMenuManager* menus = &services.menus;
    const std::wstring label = orEmpty(services.texts.uiText(TextId::Ui::Demolish));
    Building* b = &building;
    // Choosing the normal row asks before anything is demolished and then refreshes the info
    // panel; choosing the greyed one shows a card naming the building.
    level.addOption(building.city()->isUnneeded(kind, building.level(), true)
                        ? menus->makeOption({.text = label.c_str(),
                                             .secondText = estimate.c_str(),
                                             .choice = demolish(services, b),
                                             .hover = showWithRefund(services, b)})
                        : menus->makeGreyedOption({.text = label.c_str(),
                                                   .secondText = estimate.c_str(),
                                                   .choice = explainDemolish(services, b),
                                                   .hover = showWithRefund(services, b)}));
}

// Kinds without a menu of their own share the plain one with upgrade and demolish rows.
// openSpyMenu is not reached from here, so a caller that wants the view-only TownHall menu has to
// call it directly.
void BuildingMenus::openMenu(const BattleServices& services, Building& building, float x, float y)
{
    switch (building.kind()) {
    case KindTownHall: openTownHallMenu(services, building, x, y); break;
    case KindBarracks: openBarracksMenu(services, building, x, y); break;
    case KindEmptySlot: openEmptySlotMenu(services, building, x, y); break;
    default: openBuildingMenu(services, building, x, y); break;
    }
}

void BuildingMenus::openBuildingMenu(const BattleServices& services, Building& building, float x, float y)
{
    const wchar_t* title = services.texts.buildingName(uint8_t(building.kind()));
    ContextMenuLevel* level = services.menus.open(x, y, title ? title : L"", 0);
    addUpgradeRow(services, building, *level);
    addDemolishRow(services, building, *level);
    // Rows have to be added before the menu is shown. The action passed here runs on closing and
    // hides a choice panel that a row may have opened.
    services.menus.show(nullptr, hidePanels(services, &building));
}

void BuildingMenus::openTownHallMenu(const BattleServices& services, Building& townHall, float x, float y)
{
    Building* const self = &townHall;
    ContextMenuManager* menus = &services.menus;
    const wchar_t* title = services.texts.buildingName(KindTownHall);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = townHall.city();
    // While the city has a task the upgrade row is left out altogether, not greyed. The garrison
    // and raise rows below don't depend on this and are added either way.
    if (!c->hasTask())
        addUpgradeRow(services, townHall, *level);
    const std::wstring size = std::to_wstring(c->garrisonSize());
    const std::wstring garrison = orEmpty(services.texts.uiText(TextId::Ui::Garrison)), raise = orEmpty(services.texts.uiText(TextId::Ui::RaiseArmy));
    // An empty garrison greys the row, and choosing it explains why with a card. Otherwise the
    // choice leaves a request on the city for the army screen; the menu itself doesn't switch
    // screens.
    level->addOption(c->isGarrisonEmpty() ? menus->makeGreyedOption({.text = garrison.c_str(),
                                                                     .secondText = size.c_str(),
                                                                     .choice = cardOf(services, TextId::Message::GarrisonEmpty),
                                                                     .hover = showItself(services, self)})
                                          : menus->makeOption({.text = garrison.c_str(),
                                                               .secondText = size.c_str(),
                                                               .choice = [c] { c->setArmyScreenRequest(true); },
                                                               .hover = showItself(services, self)}));
    // Raising an army takes both a garrison with units and an owner who may have another army.
    // When both fail, the greyed row below names the empty garrison, since that is tested first;
    // the message about no further army appears only when there are units to raise.
    if (!c->isGarrisonEmpty() && services.armies.canRaiseArmy(c->ownerKey()))
        level->addOption(menus->makeOption({.text = raise.c_str(),
                                            .choice = [c] { c->setModeActionRequest(true); },
                                            .hover = showItself(services, self),
                                            .keepOpen = true}));
    else
        level->addOption(menus->makeGreyedOption({.text = raise.c_str(),
                                                  .choice = cardOf(services, c->isGarrisonEmpty() ? TextId::Message::GarrisonEmpty : TextId::Message::NoFurtherArmy),
                                                  .hover = showItself(services, self),
                                                  .keepOpen = true}));
    menus->show(nullptr, hidePanels(services, self));
}

// The view-only counterpart of the TownHall menu: it has the garrison row alone, with no upgrade
// or raise row, so nothing in it changes the city's buildings or armies. The row has no hover
// action, and its choice asks for the spy screen through spyGarrison.
void BuildingMenus::openSpyMenu(const BattleServices& services, Building& townHall, float x, float y)
{
    Building* const self = &townHall;
    ContextMenuManager* menus = &services.menus;
    const wchar_t* title = services.texts.buildingName(KindTownHall);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = self->city();
    const std::wstring size = std::to_wstring(c->garrisonSize());
    const std::wstring garrison = orEmpty(services.texts.uiText(TextId::Ui::Garrison));
    level->addOption(c->isGarrisonEmpty() ? menus->makeGreyedOption({.text = garrison.c_str(),
                                                                     .secondText = size.c_str(),
                                                                     .choice = cardOf(services, TextId::Message::GarrisonEmpty)})
                                          : menus->makeOption({.text = garrison.c_str(),
                                                               .secondText = size.c_str(),
                                                               .choice = spyGarrison(c)}));
    menus->show(nullptr, hidePanels(services, self));
}

void BuildingMenus::openBarracksMenu(const BattleServices& services, Building& barracks, float x, float y)
{
    Building* const self = &barracks;
    ContextMenuManager* menus = &services.menus;
    const wchar_t* title = services.texts.buildingName(KindBarracks);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = self->city();
    const std::wstring recruit = orEmpty(services.texts.uiText(TextId::Ui::Recruit));
    // The order of the tests matters: a recently captured city gets a greyed row whose choice does
    // nothing, even if its garrison is also full. The card about a full garrison appears only once
    // the capture no longer counts as recent. Both greyed rows keep the menu open.
    if (c->isRecentlyCaptured())
        level->addOption(menus->makeGreyedOption(
            {.text = recruit.c_str(), .choice = [] {}, .hover = showItself(services, self), .keepOpen = true}));
    else if (c->isGarrisonFull())
        level->addOption(menus->makeGreyedOption(
            {.text = recruit.c_str(), .choice = cardOf(services, TextId::Message::GarrisonFull), .hover = showItself(services, self), .keepOpen = true}));
    else
        level->addOption(menus->makeOption({.text = recruit.c_str(),
                                            .choice = [services, self] { BuildingMenus::openRecruitMenu(services, *self); },
                                            .hover = showStats(services, self),
                                            .keepOpen = true}));
    addUpgradeRow(services, *self, *level);
    addDemolishRow(services, *self, *level);
    menus->show(nullptr, hidePanels(services, self));
}

void BuildingMenus::openRecruitMenu(const BattleServices& services, Building& barracks)
{
    Building* const self = &barracks;
    services.hints.showOnce(TextId::Tutorial::Recruiting, false);
    ContextMenuManager* menus = &services.menus;
    // There may be no submenu to fill, and then nothing is added or shown. The recruiting hint has
    // been requested by that point all the same.
    ContextMenuLevel* level = menus->openSubmenu(0);
    if (!level)
        return;
    const City* c = self->city();
    // Each row opens its choice panel (2 to 5) and its hover shows its city caption.
    struct Row {
        // A kind of -1 means that no further building is needed, so infantry is listed in every
        // case. The choice number is the panel kind handed to openChoice, and being 2 or more it
        // also brings up the hint on unit classes.
        TextId::Ui text;
        int kind;
        uint8_t choice;
        TextId::City caption;
    };
    const Row rows[] = {{TextId::Ui::Infantry, -1, 2, TextId::City::Infantry},
                        {TextId::Ui::HeavyInfantry, KindArmoury, 3, TextId::City::HeavyInfantry},
                        {TextId::Ui::MountedTroops, KindStables, 4, TextId::City::MountedTroops},
                        {TextId::Ui::Archers, KindPractiseRange, 5, TextId::City::MissileTroops}};
    // A row whose building is absent is skipped, not greyed. With stables but no armoury or
    // practise range, the submenu holds infantry and mounted troops. The actions copy the choice
    // and caption out of the row because the table is gone once this method returns.
    for (const Row& row : rows)
        if (row.kind < 0 || c->hasBuilding(row.kind, 0))
            level->addOption(
                menus->makeOption({.text = orEmpty(services.texts.uiText(row.text)),
                                   .choice = [services, self, kind = row.choice] { openChoice(services, self, kind); },
                                   .hover = [services, self, id = row.caption] { showCityText(services, self, id); }}));
    menus->show();
}

void BuildingMenus::openEmptySlotMenu(const BattleServices& services, Building& slot, float x, float y)
{
    Building* const self = &slot;
    services.hints.showOnce(TextId::Tutorial::ChoosingBuilding, false);
    ContextMenuManager* menus = &services.menus;
    const wchar_t* title = services.texts.buildingName(KindEmptySlot);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = self->city();
    CitiesManager* cities = &services.cities;
    // Civil buildings (choice 0) and military ones (choice 1), with their captions.
    const TextId::Ui rows[2] = {TextId::Ui::CivilBuilding, TextId::Ui::MilitaryBuilding};
    const TextId::City captions[2] = {TextId::City::CivilBuildings, TextId::City::MilitaryBuildings};
    // The counter serves both as the index into the two tables and as the panel kind, so the order
    // of the tables must match the kinds: 0 civil, 1 military. Both are below 2, so openChoice
    // shows no hint on unit classes for them.
    for (uint8_t choice = 0; choice < 2; ++choice) {
        const std::wstring text = orEmpty(services.texts.uiText(rows[choice]));
        MenuRow row{.text = text.c_str(), .hover = [services, self, id = captions[choice]] { showCityText(services, self, id); }};
        // The hover is already set, so a greyed row still describes its group of buildings. After
        // a recent capture both rows explain themselves with a card instead of opening a panel.
        // The row is moved into the menu, so it must not be used after that call.
        if (c->isRecentlyCaptured()) {
            row.choice = [services] { card(services, TextId::Message::CityTakenRecently); };
            level->addOption(menus->makeGreyedOption(std::move(row)));
        } else {
            row.choice = [services, self, choice] { openChoice(services, self, choice); };
            level->addOption(menus->makeOption(std::move(row)));
        }
    }
    // The wonder has a row of its own because its kind follows from the city's owner and there is
    // nothing to pick. Its price is that of level 0, the level a new building starts at.
    const int wonder = wonderKindForNation(c->ownerKey());
    const wchar_t* name = services.texts.buildingName(uint8_t(wonder));
    const std::wstring price = std::to_wstring(cities->buildingCost(wonder, 0, false).gold);
    // Owning a wonder in one city rules out another for the same player, even where canBuild would
    // agree. The recent capture is kept out of this flag so that the greyed row can tell the two
    // reasons apart.
    const bool buildable = cities->canBuild(*c, wonder, 0, true) && !cities->playerCities(c->ownerKey()).ownsWonder;
    if (buildable && !c->isRecentlyCaptured())
        level->addOption(menus->makeOption({.text = name ? name : L"",
                                            .secondText = price.c_str(),
                                            .choice = buildWonder(services, self),
                                            .hover = showWonder(services, self)}));
    else
        level->addOption(menus->makeGreyedOption({.text = name ? name : L"",
                                                  .secondText = price.c_str(),
                                                  .choice = buildable ? cardOf(services, TextId::Message::CityTakenRecently) : explainWonder(services, self),
                                                  .hover = showWonder(services, self)}));
    menus->show(nullptr, hidePanels(services, self));
}
