// The campaign map's hover cursors: which frame of the cursor atlas the pointer shows over a hex,
// by the active interaction, what the hex holds and what is selected.
#pragma once
#include <cstdint>

class HexNode;
class Player;

// What a hovered hex holds as the current player sees it; a city is looked at before an army.
struct HoveredHex {
    bool city = false, cityOwn = false, cityVisible = false;
    bool army = false, armyOwn = false, armyVisible = false;
    bool marked = false;
    // The hovered hex is the selected one.
    bool selected = false;

    static HoveredHex of(const HexNode& node, const HexNode* selected, const Player* player);
};

enum class HoverInteraction : uint8_t { ActionPosition, Army, Other };

// No own army or city is selected.
uint8_t hoverCursor(HoverInteraction interaction, const HoveredHex& hex);
// An own army (selectedArmy) or an own city is selected.
uint8_t hoverCursorWithSelection(HoverInteraction interaction, bool selectedArmy, const HoveredHex& hex);
