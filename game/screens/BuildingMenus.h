// The buildings' context menus in the city view: upgrade and demolish rows, the TownHall's
// garrison rows, the Barracks' recruitment and a free slot's building choices.
#pragma once

class Building;
class ContextMenuLevel;

class BuildingMenus {
public:
    // The building's context menu at (x, y): the upgrade row and, but for the TownHall, the
    // demolish row; TownHall, Barracks and free slots have their own.
    static void openMenu(Building& building, float x, float y);
    // The TownHall's garrison row alone, for looking at the garrison as a spy would.
    static void openSpyMenu(Building& townHall, float x, float y);
    // The kinds of recruitment the Barracks' city allows, below the recruit row.
    static void openRecruitMenu(Building& barracks);

private:
    static void openBuildingMenu(Building& building, float x, float y);
    static void openTownHallMenu(Building& townHall, float x, float y);
    static void openBarracksMenu(Building& barracks, float x, float y);
    static void openEmptySlotMenu(Building& slot, float x, float y);
    // Rows every building shares.
    static void addUpgradeRow(Building& building, ContextMenuLevel& level);
    static void addDemolishRow(Building& building, ContextMenuLevel& level);
};
