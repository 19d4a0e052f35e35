// The buildings' context menus in the city view: upgrade and demolish rows, the TownHall's
// garrison rows, the Barracks' recruitment and a free slot's building choices.
#pragma once

struct BattleServices;
class Building;
class ContextMenuLevel;

class BuildingMenus {
public:
    // The building's context menu at (x, y): the upgrade row and, but for the TownHall, the
    // demolish row; TownHall, Barracks and free slots have their own.
    static void openMenu(const BattleServices& services, Building& building, float x, float y);
    // The TownHall's garrison row alone, for looking at the garrison as a spy would.
    static void openSpyMenu(const BattleServices& services, Building& townHall, float x, float y);
    // The kinds of recruitment the Barracks' city allows, below the recruit row.
    static void openRecruitMenu(const BattleServices& services, Building& barracks);

private:
    static void openBuildingMenu(const BattleServices& services, Building& building, float x, float y);
    static void openTownHallMenu(const BattleServices& services, Building& townHall, float x, float y);
    static void openBarracksMenu(const BattleServices& services, Building& barracks, float x, float y);
    static void openEmptySlotMenu(const BattleServices& services, Building& slot, float x, float y);
    // Rows every building shares.
    static void addUpgradeRow(const BattleServices& services, Building& building, ContextMenuLevel& level);
    static void addDemolishRow(const BattleServices& services, Building& building, ContextMenuLevel& level);
};
