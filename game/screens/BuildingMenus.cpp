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
void card(TextId::Message id, const wchar_t* name = nullptr)
{
    std::vector<wchar_t> buffer(512, L'\0');
    if (name)
        TextsManager::instance()->formatMessage(buffer.data(), buffer.size(), id, name);
    else
        TextsManager::instance()->formatMessage(buffer.data(), buffer.size(), id);
    RUSureDialog::instance()->showCard({.text = std::wstring(buffer.data())});
}

using Action = ContextMenuOption::Action;

// What the rows do, each bound to its building or city.
Action explainUpgrade(const Building* b)
{
    return [b] { CityView::of(*b->city()).showUpgradeRequirements(*b); };
}
Action demolish(Building* b)
{
    return [b] {
        CityView& view = CityView::of(*b->city());
        view.askDemolish(b);
        view.refreshInfoPanel();
    };
}
Action explainDemolish(const Building* b)
{
    return [b] { card(TextId::Message::CannotDemolish, TextsManager::instance()->buildingName(uint8_t(b->kind()))); };
}
Action spyGarrison(City* c)
{
    return [c] {
        c->setArmyScreenRequest(true);
        c->setSpyScreenRequest(true);
    };
}
Action cardOf(TextId::Message id)
{
    return [id] { card(id); };
}
// The city screen's choice panels: kinds 0 and 1 choose a building, 2 to 5 a unit.
void openChoice(Building* building, uint8_t kind)
{
    if (CityStatsController* panels = CityView::of(*building->city()).statsController())
        panels->openChoiceKind(kind);
}
// A closed menu takes the choice panels down with it.
Action hidePanels(const Building* b)
{
    return [b] {
        if (CityStatsController* panels = CityView::of(*b->city()).statsController())
            panels->hidePanels();
    };
}
// Hovers: the caption and the stats panels describe what a row would do.
Action showNextLevel(const Building* b)
{
    return [b] { CityView::of(*b->city()).showUpgradeCaption(b); };
}
Action showWithRefund(const Building* b)
{
    return [b] { CityView::of(*b->city()).showBuildingCaption(b, true); };
}
Action showItself(const Building* b)
{
    return [b] { CityView::of(*b->city()).showBuildingCaption(b, false); };
}
Action showStats(const Building* b)
{
    return [b] { CityView::of(*b->city()).showBuildingStats(b); };
}
void showCityText(Building* b, TextId::City id) { CityView::of(*b->city()).showTextCaption(id); }
Action showWonder(const Building* slot)
{
    return [slot] { CityView::of(*slot->city()).showKindCaption(wonderKindForNation(slot->city()->ownerKey())); };
}
Action buildWonder(Building* slot)
{
    return [slot] {
        CityView::of(*slot->city()).orderBuild(wonderKindForNation(slot->city()->ownerKey()), slot->slotIndex());
    };
}
Action explainWonder(const Building* b)
{
    return [city = b->city()] { CityView::of(*city).showBuildingRequirements(wonderKindForNation(city->ownerKey())); };
}

}  // namespace

void BuildingMenus::addUpgradeRow(Building& building, ContextMenuLevel& level)
{
    CitiesManager* cities = CitiesManager::instance();
    const int kind = building.kind();
    if (building.level() + 1 >= cities->levelCount(kind))
        return;
    const uint8_t next = uint8_t(building.level() + 1);
    const std::wstring price = std::to_wstring(cities->buildingCost(kind, next, false).gold);
    ContextMenuManager* menus = ContextMenuManager::instance();
    const std::wstring label = uiTextOrEmpty(TextId::Ui::Upgrade);
    Building* b = &building;
    level.addOption(cities->canBuild(*building.city(), kind, next, true)
                        ? menus->makeOption({.text = label.c_str(),
                                             .secondText = price.c_str(),
                                             .choice = [b] { b->startUpgrade(); },
                                             .hover = showNextLevel(b)})
                        : menus->makeGreyedOption({.text = label.c_str(),
                                                   .secondText = price.c_str(),
                                                   .choice = explainUpgrade(b),
                                                   .hover = showNextLevel(b)}));
}

void BuildingMenus::addDemolishRow(Building& building, ContextMenuLevel& level)
{
    const int kind = building.kind();
    if (kind == KindTownHall)
        return;
    CitiesManager* cities = CitiesManager::instance();
    uint16_t sum = 0;
    for (uint8_t l = 0; l <= building.level(); ++l)
        sum = uint16_t(sum + cities->buildingCost(kind, l, false).gold);
    const std::wstring estimate = std::to_wstring(truncatedProduct(sum, 0.7f));
    ContextMenuManager* menus = ContextMenuManager::instance();
    const std::wstring label = uiTextOrEmpty(TextId::Ui::Demolish);
    Building* b = &building;
    level.addOption(building.city()->isUnneeded(kind, building.level(), true)
                        ? menus->makeOption({.text = label.c_str(),
                                             .secondText = estimate.c_str(),
                                             .choice = demolish(b),
                                             .hover = showWithRefund(b)})
                        : menus->makeGreyedOption({.text = label.c_str(),
                                                   .secondText = estimate.c_str(),
                                                   .choice = explainDemolish(b),
                                                   .hover = showWithRefund(b)}));
}

void BuildingMenus::openMenu(Building& building, float x, float y)
{
    switch (building.kind()) {
    case KindTownHall: openTownHallMenu(building, x, y); break;
    case KindBarracks: openBarracksMenu(building, x, y); break;
    case KindEmptySlot: openEmptySlotMenu(building, x, y); break;
    default: openBuildingMenu(building, x, y); break;
    }
}

void BuildingMenus::openBuildingMenu(Building& building, float x, float y)
{
    const wchar_t* title = TextsManager::instance()->buildingName(uint8_t(building.kind()));
    ContextMenuLevel* level = ContextMenuManager::instance()->open(x, y, title ? title : L"", 0);
    addUpgradeRow(building, *level);
    addDemolishRow(building, *level);
    ContextMenuManager::instance()->show(nullptr, hidePanels(&building));
}

void BuildingMenus::openTownHallMenu(Building& townHall, float x, float y)
{
    Building* const self = &townHall;
    ContextMenuManager* menus = ContextMenuManager::instance();
    const wchar_t* title = TextsManager::instance()->buildingName(KindTownHall);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = townHall.city();
    if (!c->hasTask())
        addUpgradeRow(townHall, *level);
    const std::wstring size = std::to_wstring(c->garrisonSize());
    const std::wstring garrison = uiTextOrEmpty(TextId::Ui::Garrison), raise = uiTextOrEmpty(TextId::Ui::RaiseArmy);
    level->addOption(c->isGarrisonEmpty() ? menus->makeGreyedOption({.text = garrison.c_str(),
                                                                     .secondText = size.c_str(),
                                                                     .choice = cardOf(TextId::Message::GarrisonEmpty),
                                                                     .hover = showItself(self)})
                                          : menus->makeOption({.text = garrison.c_str(),
                                                               .secondText = size.c_str(),
                                                               .choice = [c] { c->setArmyScreenRequest(true); },
                                                               .hover = showItself(self)}));
    if (!c->isGarrisonEmpty() && ArmiesManager::instance()->canRaiseArmy(c->ownerKey()))
        level->addOption(menus->makeOption({.text = raise.c_str(),
                                            .choice = [c] { c->setModeActionRequest(true); },
                                            .hover = showItself(self),
                                            .keepOpen = true}));
    else
        level->addOption(menus->makeGreyedOption({.text = raise.c_str(),
                                                  .choice = cardOf(c->isGarrisonEmpty() ? TextId::Message::GarrisonEmpty : TextId::Message::NoFurtherArmy),
                                                  .hover = showItself(self),
                                                  .keepOpen = true}));
    menus->show(nullptr, hidePanels(self));
}

void BuildingMenus::openSpyMenu(Building& townHall, float x, float y)
{
    Building* const self = &townHall;
    ContextMenuManager* menus = ContextMenuManager::instance();
    const wchar_t* title = TextsManager::instance()->buildingName(KindTownHall);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = self->city();
    const std::wstring size = std::to_wstring(c->garrisonSize());
    const std::wstring garrison = uiTextOrEmpty(TextId::Ui::Garrison);
    level->addOption(c->isGarrisonEmpty() ? menus->makeGreyedOption({.text = garrison.c_str(),
                                                                     .secondText = size.c_str(),
                                                                     .choice = cardOf(TextId::Message::GarrisonEmpty)})
                                          : menus->makeOption({.text = garrison.c_str(),
                                                               .secondText = size.c_str(),
                                                               .choice = spyGarrison(c)}));
    menus->show(nullptr, hidePanels(self));
}

void BuildingMenus::openBarracksMenu(Building& barracks, float x, float y)
{
    Building* const self = &barracks;
    ContextMenuManager* menus = ContextMenuManager::instance();
    const wchar_t* title = TextsManager::instance()->buildingName(KindBarracks);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = self->city();
    const std::wstring recruit = uiTextOrEmpty(TextId::Ui::Recruit);
    if (c->isRecentlyCaptured())
        level->addOption(menus->makeGreyedOption(
            {.text = recruit.c_str(), .choice = [] {}, .hover = showItself(self), .keepOpen = true}));
    else if (c->isGarrisonFull())
        level->addOption(menus->makeGreyedOption(
            {.text = recruit.c_str(), .choice = cardOf(TextId::Message::GarrisonFull), .hover = showItself(self), .keepOpen = true}));
    else
        level->addOption(menus->makeOption({.text = recruit.c_str(),
                                            .choice = [self] { BuildingMenus::openRecruitMenu(*self); },
                                            .hover = showStats(self),
                                            .keepOpen = true}));
    addUpgradeRow(*self, *level);
    addDemolishRow(*self, *level);
    menus->show(nullptr, hidePanels(self));
}

void BuildingMenus::openRecruitMenu(Building& barracks)
{
    Building* const self = &barracks;
    TutorialHintsManager::instance()->showOnce(TextId::Tutorial::Recruiting, false);
    ContextMenuManager* menus = ContextMenuManager::instance();
    ContextMenuLevel* level = menus->openSubmenu(0);
    if (!level)
        return;
    const City* c = self->city();
    // Each row opens its choice panel (2 to 5) and its hover shows its city caption.
    struct Row {
        TextId::Ui text;
        int kind;
        uint8_t choice;
        TextId::City caption;
    };
    const Row rows[] = {{TextId::Ui::Infantry, -1, 2, TextId::City::Infantry},
                        {TextId::Ui::HeavyInfantry, KindArmoury, 3, TextId::City::HeavyInfantry},
                        {TextId::Ui::MountedTroops, KindStables, 4, TextId::City::MountedTroops},
                        {TextId::Ui::Archers, KindPractiseRange, 5, TextId::City::MissileTroops}};
    for (const Row& row : rows)
        if (row.kind < 0 || c->hasBuilding(row.kind, 0))
            level->addOption(
                menus->makeOption({.text = uiTextOrEmpty(row.text),
                                   .choice = [self, kind = row.choice] { openChoice(self, kind); },
                                   .hover = [self, id = row.caption] { showCityText(self, id); }}));
    menus->show();
}

void BuildingMenus::openEmptySlotMenu(Building& slot, float x, float y)
{
    Building* const self = &slot;
    TutorialHintsManager::instance()->showOnce(TextId::Tutorial::ChoosingBuilding, false);
    ContextMenuManager* menus = ContextMenuManager::instance();
    const wchar_t* title = TextsManager::instance()->buildingName(KindEmptySlot);
    ContextMenuLevel* level = menus->open(x, y, title ? title : L"", 0);
    City* c = self->city();
    CitiesManager* cities = CitiesManager::instance();
    // Civil buildings (choice 0) and military ones (choice 1), with their captions.
    const TextId::Ui rows[2] = {TextId::Ui::CivilBuilding, TextId::Ui::MilitaryBuilding};
    const TextId::City captions[2] = {TextId::City::CivilBuildings, TextId::City::MilitaryBuildings};
    for (uint8_t choice = 0; choice < 2; ++choice) {
        const std::wstring text = uiTextOrEmpty(rows[choice]);
        MenuRow row{.text = text.c_str(), .hover = [self, id = captions[choice]] { showCityText(self, id); }};
        if (c->isRecentlyCaptured()) {
            row.choice = [] { card(TextId::Message::CityTakenRecently); };
            level->addOption(menus->makeGreyedOption(std::move(row)));
        } else {
            row.choice = [self, choice] { openChoice(self, choice); };
            level->addOption(menus->makeOption(std::move(row)));
        }
    }
    const int wonder = wonderKindForNation(c->ownerKey());
    const wchar_t* name = TextsManager::instance()->buildingName(uint8_t(wonder));
    const std::wstring price = std::to_wstring(cities->buildingCost(wonder, 0, false).gold);
    const bool buildable = cities->canBuild(*c, wonder, 0, true) && !cities->playerCities(c->ownerKey()).ownsWonder;
    if (buildable && !c->isRecentlyCaptured())
        level->addOption(menus->makeOption({.text = name ? name : L"",
                                            .secondText = price.c_str(),
                                            .choice = buildWonder(self),
                                            .hover = showWonder(self)}));
    else
        level->addOption(menus->makeGreyedOption({.text = name ? name : L"",
                                                  .secondText = price.c_str(),
                                                  .choice = buildable ? cardOf(TextId::Message::CityTakenRecently) : explainWonder(self),
                                                  .hover = showWonder(self)}));
    menus->show(nullptr, hidePanels(self));
}
