// The campaign map's two hover cursor rules.
#include "game/campaign/CampaignCursorRules.h"

#include "game/world/Army.h"
#include "game/world/City.h"
#include "game/world/HexNode.h"
#include "game/world/Player.h"

namespace {

// The mark outranks visibility: a marked hex gives 6 even when its holder is hidden, and an
// unmarked one gives 7 or 9.
uint8_t foreign(const HoveredHex& hex, bool visible) { return hex.marked ? 6 : visible ? 7 : 9; }

}  // namespace

HoveredHex HoveredHex::of(const HexNode& node, const HexNode* selected, const Player* player)
{
    HoveredHex hex;
    // Without a player the key is -1, and both ownership tests below compare with it.
    const int key = player ? player->tribeKey() : -1;
    if (const City* city = node.city()) {
        hex.city = true;
        hex.cityOwn = city->ownerKey() == key;
        // An own city or army counts as visible without asking isVisibleTo, so the rules below
        // need no extra test.
        hex.cityVisible = hex.cityOwn || city->isVisibleTo(player);
    }
    if (const Army* army = node.army()) {
        hex.army = true;
        hex.armyOwn = army->owner() == key;
        hex.armyVisible = hex.armyOwn || army->isVisibleTo(player);
    }
    hex.marked = node.isMarked();
    hex.selected = &node == selected;
    return hex;
}

uint8_t hoverCursor(HoverInteraction interaction, const HoveredHex& hex)
{
    switch (interaction) {
    case HoverInteraction::ActionPosition:
        // Visibility plays no part here: an unmarked own army gives 1, a marked one 0.
        if (hex.city)
            return !hex.marked ? 1 : hex.cityOwn ? 5 : 6;
        if (hex.army)
            return !hex.marked ? 1 : hex.armyOwn ? 0 : 6;
        return 1;
    case HoverInteraction::Army:
        if (hex.city)
            return hex.cityOwn ? (hex.marked ? 5 : 10) : foreign(hex, hex.cityVisible);
        if (hex.army)
            return hex.armyOwn ? 0 : foreign(hex, hex.armyVisible);
        return hex.marked ? 8 : 1;
    case HoverInteraction::Other:
        break;
    }
    if (hex.city)
        return hex.cityOwn ? 10 : hex.cityVisible ? 7 : 9;
    if (hex.army)
        return hex.armyOwn ? 10 : hex.armyVisible ? 7 : 9;
    return 1;
}

uint8_t hoverCursorWithSelection(HoverInteraction interaction, bool selectedArmy, const HoveredHex& hex)
{
    if (selectedArmy) {
        if (hex.city) {
            // An unmarked own city falls back to the plain rule, so the interaction decides: 1 for
            // ActionPosition, 10 for Army and Other.
            if (hex.cityOwn)
                return hex.marked ? 5 : hoverCursor(interaction, hex);
            return foreign(hex, hex.cityVisible);
        }
        if (hex.army)
            return hex.armyOwn ? 0 : foreign(hex, hex.armyVisible);
        return hex.marked ? 8 : 1;
    }
    if (hex.city) {
        // Tested before ownership, so the selected city's hex gives 5 and not 10.
        if (hex.selected)
            return 5;
        return hex.cityOwn ? 10 : foreign(hex, hex.cityVisible);
    }
    // Unlike a city just above, a foreign army ignores the mark here and gives 7 or 9.
    if (hex.army)
        return hex.armyOwn ? 10 : hex.armyVisible ? 7 : 9;
    return 1;
}
